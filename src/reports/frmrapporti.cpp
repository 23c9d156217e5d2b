// The report card's behaviour: the card on screen, its settings and its commands.
#include "reports/frmrapporti.h"

#include "checks/checkwindows.h"
#include "output/frmallegacartella.h"
#include "output/pageengine.h"
#include "reports/frmandamento.h"
#include "reports/frmcalendario.h"
#include "reports/frmexprapporti.h"
#include "reports/frmlogo.h"
#include "reports/frmnumerazione.h"
#include "reports/frmstamparap.h"
#include "reports/limitflags.h"
#include "reports/numbering.h"
#include "reports/reportfields.h"
#include "reports/reportlists.h"
#include "reports/reportpdf.h"
#include "storage/archivio.h"
#include "storage/codepage.h"
#include "storage/inifile.h"
#include "storage/scanner.h"
#include "ui/aids.h"
#include "ui/appcontext.h"
#include "ui/cardarchive.h"
#include "ui/commandkeys.h"
#include "ui/formats.h"
#include "ui/logofile.h"
#include "ui/look.h"
#include "ui/mail.h"
#include "ui/messages.h"
#include "ui/progress.h"
#include "ui/recordmapping.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>

#include <map>


namespace campionix {

namespace {

// The nine laboratory keys of the settings file and the fields they fill.
struct LabKey {
    const char* key;
    QLineEdit* TfrmRapporti::*field;
};
const LabKey kLabKeys[] = {
    {"Denominazione", &TfrmRapporti::txtLaboratorio}, {"Indirizzo", &TfrmRapporti::txtIndirizzoLab},
    {"Comune", &TfrmRapporti::txtCittaLab},           {"Partita", &TfrmRapporti::txtPartitaIvaLab},
    {"Codice", &TfrmRapporti::txtCodFiscLab},         {"Email", &TfrmRapporti::txtEmailLab},
    {"Telefono", &TfrmRapporti::txtTelLab},           {"Libero", &TfrmRapporti::txtLiberoLab},
    {"Responsabile", &TfrmRapporti::txtResponsabile},
};
const QString kLabSection = QStringLiteral("Laboratorio");
const QString kSettingsFile = QStringLiteral("Campionix.ini");

const QString kSaveBeforePdf =
    QStringLiteral("Attenzione: salvare il rapporto di prova prima di crearne il PDF.");
const QString kNumberMissing = QStringLiteral("Attenzione: per salvare il rapporto di prova è necessario "
                                              "indicare il numero progressivo del documento.");
const QString kReplacePdf =
    QStringLiteral("Attenzione: il PDF di questo rapporto esiste già.\r\n\r\nSi vuole sostituirlo?");

// Two records hold the same card when every text reads the same (the bytes after a text are not
// significant).
bool sameCard(const Record& a, const Record& b) {
    for (const FieldDef& f : a.layout().fields)
        if (a.text(f) != b.text(f)) return false;
    return true;
}

// The e-mail of the client card of the report's client: the last card of the registry whose name
// is the same (A-Z letter case aside); none when there is none or it has no usable address.
QStringList clientAddresses(const QString& client) {
    if (trimmed(client).isEmpty()) return {};
    const RecordLayout& layout = TSchedaCliente::layoutDef();
    const FieldDef* name = layout.find(u"Cliente");
    const FieldDef* email = layout.find(u"Email");
    RecordScan scan(app().path(kClientiFile), TSchedaCliente::Size);
    scan.add(FieldFilter::sameText(*name, client));
    QString found;
    try {
        scan.run([&](const char* record, qint64) {
            found = readShortText(record + email->offset, email->capacity);
        });
    } catch (const ArchiveError&) {
        return {}; // the registry cannot be read: the user types the address
    }
    return plainAddresses(trimmed(found));
}

} // namespace

TfrmRapporti::TfrmRapporti(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmRapporti"));
    setWindowTitle(QStringLiteral(" Campionix - Rapporti di prova"));
    setWindowIcon(Art::icon(QStringLiteral("app_icon")));
    setWindowState(Qt::WindowMaximized);

    build();
    bindMembers();
    FormCreate();
    wireFields();

    m_archive = std::make_unique<CardArchive>(this, TSchedaRapporto::layoutDef(), QString(), lblPosizione);
    m_archive->pathOf = [this] { return archivePath(); };
    m_archive->failureKind = MsgKind::Error;
    m_archive->show = [this](const Record& r) { showFields(r); };
    m_archive->collect = [this](Record& r) { collect(r); };
    m_archive->checkBeforeStore = [this](TArchivioSchede& archive, qint64 index) {
        return checkNumber(archive, index);
    };
    m_archive->storeDeclined = [this] {
        showGeneral();
        txtNumRap->setFocus(Qt::OtherFocusReason);
    };

    wireCommands();
    m_limitFlags = new LimitFlags(this, panInfo, lblFuoriLimite, shpFuoriLimite, btnRisultati_A);
    for (int line = 1; line <= kReportLines; ++line)
        m_limitFlags->addLine(txtRisultato(line), txtLimite(line));
    showGeneral();
}

TfrmRapporti::~TfrmRapporti() = default;

QString TfrmRapporti::controlName(const ReportField& f) {
    return (f.name == "Consegnato" ? QStringLiteral("chk") : QStringLiteral("txt")) + tableText(f.name);
}

// ---- The card on screen ----

void TfrmRapporti::FormCreate() {
    Formats::apply();
    // The boxes hold what their record fields hold.
    for (const ReportField& f : kReportFields)
        if (QLineEdit* e = findChild<QLineEdit*>(controlName(f))) e->setMaxLength(reportCapacity(f.name));
    txtOsservazioni->setMaxLength(reportCapacity("Osservazioni"));
    lblInizio->setText(QStringLiteral("1"));
}

QLineEdit* TfrmRapporti::lineBox(int line, int column) const {
    return m_lines.at(static_cast<size_t>(line - 1)).at(static_cast<size_t>(column));
}

QLineEdit* TfrmRapporti::field(const QString& name) const {
    return findChild<QLineEdit*>(QStringLiteral("txt") + name);
}

QString TfrmRapporti::statusSentence(QWidget* control) const {
    return m_status->sentenceOf(control);
}

int TfrmRapporti::outOfLimitLines() const {
    return m_limitFlags->outOfLimit();
}

QString TfrmRapporti::archivePath() const {
    return trimmed(lblFile->text());
}

void TfrmRapporti::showFields(const Record& record) {
    campionix::showRecord(this, record);
}

void TfrmRapporti::showRecord(const Record& record, qint64 position) {
    showFields(record);
    lblPosizione->setText(QString::number(position));
}

void TfrmRapporti::collect(Record& record) {
    collectRecord(this, record);
}

void TfrmRapporti::cmdTrovaClick() {
    openReportSearch(this);
}
void TfrmRapporti::cmdImportaClick() {
    openModelImport(this);
}
void TfrmRapporti::cmdNonConsegnatiClick() {
    openUndeliveredList(this);
}
void TfrmRapporti::cmdFuoriLimiteClick() {
    openOutOfLimitList(this);
}
void TfrmRapporti::cmdAndamentoClick() {
    openTrend(this);
}
void TfrmRapporti::impClienteClick() {
    // The client search belongs to the clients' area: reached through the start-up's opener.
    app().openWindow(this, QStringLiteral("frmTrovaClienti"), QStringLiteral("rapporti"));
}

void TfrmRapporti::showGeneral() {
    panRisultati->hide();
    panDatiGen->show();
}

void TfrmRapporti::showResults(int page) {
    panDatiGen->hide();
    panRisultati->show();
    panPagina01->setVisible(page == 1);
    panPagina02->setVisible(page == 2);
}

void TfrmRapporti::SvuotaScheda() {
    showGeneral();
    for (QLineEdit* e :
         {txtCliente, txtIndirizzoRes, txtCapRes, txtProvRes, txtComuneRes, txtPartitaIva, txtCodFisc,
          txtAnalisi, txtCampione, txtLuogoPrel, txtDataPrel, txtCura, txtContenitore, txtDataRic, txtOraRic,
          txtDataInizio, txtDataFine, txtResponsabile, txtOsservazioni})
        e->clear();
    for (const auto& line : m_lines)
        for (QLineEdit* e : line)
            e->clear();
    chkConsegnato->setChecked(false);
    for (QLabel* l : {lblFile01, lblFile02, lblFile03, lblDesc01, lblDesc02, lblDesc03, lblPosizione})
        l->clear();
    txtCliente->setFocus(Qt::OtherFocusReason);
}

void TfrmRapporti::FormShow() {
    SvuotaScheda();
    m_proposal.reset();
    QStringList keys;
    for (const LabKey& k : kLabKeys)
        keys << QLatin1StringView(k.key);
    try {
        const QStringList values = iniRead(app().path(kSettingsFile), kLabSection, keys);
        for (qsizetype i = 0; i < values.size(); ++i)
            (this->*kLabKeys[i].field)->setText(trimmed(values[i]));
    } catch (const IniError&) {
        // An unreadable settings file leaves the fields as they are.
    }
}

void TfrmRapporti::FormClose() {
    QList<QPair<QString, QString>> values;
    for (const LabKey& k : kLabKeys)
        values.append({QLatin1StringView(k.key), trimmed((this->*k.field)->text())});
    try {
        iniWrite(app().path(kSettingsFile), kLabSection, values);
    } catch (const IniError&) {
        // The laboratory data are lost; the way back to the menu stays open.
    }
    app().backToMenu(this);
}

void TfrmRapporti::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Every showing from the chooser starts on a new card; a restore by the window system does not.
    if (!e->spontaneous()) guarded(this, [this] { FormShow(); });
}

void TfrmRapporti::closeEvent(QCloseEvent* e) {
    e->accept();
    guarded(this, [this] { FormClose(); });
}

// ---- Commands ----

void TfrmRapporti::cmdNuovoClick() {
    const QString settings = app().path(kSettingsFile);
    m_proposal.reset();
    try {
        const QStringList rule =
            iniRead(settings, kNumberingSection, {kNumberingStartKey, kNumberingYearKey});
        lblInizio->setText(rule[0]);
        lblSolare->setText(rule[1]);
        if (trimmed(lblInizio->text()).isEmpty()) lblInizio->setText(QStringLiteral("1"));
        TArchivioSchede archive(archivePath(), TSchedaRapporto::Size);
        const qint64 cards = archive.count();
        archive.close();
        SvuotaScheda();
        const std::optional<qint64> start = Numbering::parseStart(lblInizio->text());
        const std::optional<QString> number =
            start
                ? Numbering::propose(*start, cards, Numbering::yearSuffixOn(lblSolare->text()), app().today())
                : std::nullopt;
        if (!number) throw ArchiveError(QStringLiteral("numerazione non valida"));
        txtNumRap->setText(*number);
        txtData->setText(Formats::shortDate(app().today()));
        m_proposal = Proposal{
            archivePath(), *number, cards, *start, Numbering::yearSuffixOn(lblSolare->text()), app().today()};
        txtCliente->setFocus(Qt::OtherFocusReason);
    } catch (const ArchiveError&) {
        Messages::error(this, archiveAccessMessage());
    } catch (const IniError&) {
        Messages::error(this, settingsReadMessage());
    }
}

QString TfrmRapporti::settingsReadMessage() {
    return QStringLiteral("Attenzione: il sistema non permette di leggere le impostazioni della numerazione "
                          "dal file ") +
           kSettingsFile +
           QStringLiteral(".\n\r\n\rAccertarsi di possedere i privilegi di lettura nella cartella di "
                          "installazione del programma.");
}

void TfrmRapporti::cmdSalvaClick() {
    struct Required {
        QLineEdit* field;
        const char16_t* ending;
    };
    const Required required[] = {
        {txtLaboratorio, u"la denominazione del Laboratorio."},
        {txtCliente, u"il nome del committente."},
        {txtNumRap, u"il numero progressivo del documento."},
        {txtData, u"la data di emissione del documento."},
        {txtAnalisi, u"la tipologia di analisi effettuata."},
        {txtCampione, u"il campione analizzato."},
    };
    for (const Required& r : required) {
        if (!trimmed(r.field->text()).isEmpty()) continue;
        Messages::warning(
            this, QStringLiteral("Attenzione: per salvare il rapporto di prova è necessario indicare ") +
                      QString::fromUtf16(r.ending));
        showGeneral();
        r.field->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_renumbered.clear();
    if (!m_archive->store()) return;
    m_proposal.reset();
    if (!m_renumbered.isEmpty())
        Messages::info(this,
                       QStringLiteral("Il numero del rapporto è stato aggiornato a ") + m_renumbered +
                           QStringLiteral(": un'altra postazione ha salvato un rapporto nel frattempo."));
}

QString TfrmRapporti::checkNumber(TArchivioSchede& archive, qint64 index) {
    // The number New proposed, still untouched, while another copy appended: the next one is ours.
    if (index < 0 && m_proposal && m_proposal->path == archivePath() &&
        trimmed(txtNumRap->text()) == m_proposal->number) {
        const qint64 cards = archive.count();
        if (cards > m_proposal->cards) {
            if (const std::optional<QString> number =
                    Numbering::propose(m_proposal->start, cards, m_proposal->yearSuffix, m_proposal->day)) {
                txtNumRap->setText(*number);
                m_proposal->number = *number;
                m_proposal->cards = cards;
                m_renumbered = *number;
            }
        }
    }
    // The number as it will be stored, against the stored numbers of the other cards.
    static const FieldDef& numRap = *TSchedaRapporto::layoutDef().find(u"NumRap");
    Record own(TSchedaRapporto::layoutDef());
    own.setText(numRap, txtNumRap->text());
    const QByteArrayView mine = storedBytes(own.data(), numRap);
    qint64 other = -1;
    bool unchanged = false;
    scanField(archive, numRap, [&](QByteArrayView stored, qint64 k) {
        if (stored != mine) return;
        if (k == index)
            unchanged = true;
        else if (other < 0)
            other = k;
    });
    // A stored card keeping its own number is not asked about.
    if (other < 0 || unchanged) return {};
    return QStringLiteral(
               "Attenzione: il numero di rapporto %1 è già presente in archivio (scheda %2).\r\n\r\n"
               "Si vuole salvare comunque?")
        .arg(fromCp1252(mine), QString::number(other + 1));
}

void TfrmRapporti::cmdPrimoClick() {
    m_archive->first();
}
void TfrmRapporti::cmdIndietroClick() {
    m_archive->previous();
}
void TfrmRapporti::cmdAvantiClick() {
    m_archive->next();
}
void TfrmRapporti::cmdUltimoClick() {
    m_archive->last();
}

void TfrmRapporti::cmdNumerazioneClick() {
    TfrmNumerazione window(this);
    window.lblMemory->setText(QStringLiteral("rapporti"));
    window.setWindowTitle(QStringLiteral(" Impostazione inizio numerazione rapporti di prova"));
    window.FormShow();
    runModal(&window);
}

void TfrmRapporti::cmdFileClick() {
    openAttachments(this, QStringLiteral("rapporti"));
}

void TfrmRapporti::cmdEsportaClick() {
    QPointer<TfrmExpRapporti> window = new TfrmExpRapporti(archivePath(), this);
    runModal(window);
    delete window.data();
}

void TfrmRapporti::cmdGuidaClick() {
    showHelp(this, QStringLiteral("Applicazione Rapporti di prova."));
}

void TfrmRapporti::cmdEsciClick() {
    close();
}

void TfrmRapporti::cmdAnteprimaClick() {
    TfrmAnteprimaRap window(this);
    runModal(&window);
}

void TfrmRapporti::cmdStampaClick() {
    TfrmStampaRap window(this);
    runModal(&window);
}

// ---- Documents that leave the laboratory ----

std::optional<std::pair<QString, TSchedaRapporto>> TfrmRapporti::issuePdf(bool keepUpToDate) {
    TSchedaRapporto stored;
    bool storedOnScreen = false;
    try {
        bool ok = false;
        const qint64 position = trimmed(lblPosizione->text()).toLongLong(&ok);
        if (ok && position >= 1) {
            TArchivioSchede archive(archivePath(), TSchedaRapporto::Size);
            if (position <= archive.count()) {
                archive.seek(position - 1);
                archive.readNext(stored);
                archive.close();
                TSchedaRapporto onScreen;
                onScreen.setBytes(stored.bytes());
                collect(onScreen);
                storedOnScreen = sameCard(stored, onScreen);
            }
        }
    } catch (const ArchiveError&) {
        Messages::error(this, archiveAccessMessage());
        return std::nullopt;
    }
    if (!storedOnScreen) {
        Messages::warning(this, kSaveBeforePdf);
        return std::nullopt;
    }
    const std::optional<QString> name = reportPdfName(stored.text(u"NumRap"));
    if (!name) {
        Messages::warning(this, kNumberMissing);
        showGeneral();
        txtNumRap->setFocus(Qt::OtherFocusReason);
        return std::nullopt;
    }
    ReportRegister reg(reportPdfFolder(archivePath()));
    reg.load();
    const QString path = reg.folder() + u'/' + *name;
    if (keepUpToDate && reg.upToDate(*name, sha256Hex(stored.bytes()))) return std::pair{path, stored};
    if (QFileInfo::exists(path) && !Messages::confirm(this, kReplacePdf)) return std::nullopt;
    ReportPdfMaker maker(readLogo(app().path(kLogoFile)));
    maker.write(stored, *name, reg, app().now());
    return std::pair{path, stored};
}

void TfrmRapporti::cmdPDFClick() {
    const auto issued = issuePdf(false);
    if (!issued) return;
    if (Messages::confirm(this, QStringLiteral("Il PDF del rapporto di prova è stato creato.\r\n\r\nSi vuole "
                                               "aprire il file?")))
        TMisc::Open(u'"' + QDir::toNativeSeparators(issued->first) + u'"');
}

void TfrmRapporti::cmdEmailClick() {
    const auto issued = issuePdf(true);
    if (!issued) return;
    const auto& [path, card] = *issued;
    const QString number = trimmed(card.text(u"NumRap"));
    const QString laboratory = trimmed(card.text(u"Laboratorio"));
    MailDraft draft;
    draft.to = clientAddresses(card.text(u"Cliente"));
    draft.subject = QStringLiteral("Rapporto di prova n. ") + number;
    draft.body =
        QStringLiteral("Gentile cliente, in allegato trova il rapporto di prova n. %1.\n").arg(number) +
        (laboratory.isEmpty() ? QStringLiteral("Cordiali saluti.")
                              : QStringLiteral("Cordiali saluti, %1").arg(laboratory));
    draft.attachment = QDir::toNativeSeparators(path);
    if (!composeMail(draft))
        Messages::warning(this,
                          QStringLiteral("Attenzione: non è stato possibile avviare il programma di posta "
                                         "elettronica.\r\n\r\nIl PDF si trova in: ") +
                              QDir::toNativeSeparators(path));
}

void TfrmRapporti::cmdPDFAnnoClick() {
    const QString archive = archivePath();
    qint64 total = 0;
    try {
        total = TArchivioSchede(archive, TSchedaRapporto::Size).count();
    } catch (const ArchiveError&) {
        Messages::error(this, archiveAccessMessage());
        return;
    }
    if (total == 0) {
        Messages::info(this, CardArchive::emptyArchiveMessage());
        return;
    }
    ReportRegister reg(reportPdfFolder(archive));
    reg.load();
    ReportPdfMaker maker(readLogo(app().path(kLogoFile)));

    int made = 0, unchanged = 0, notMade = 0;
    qint64 examined = 0;
    QString firstCause;
    std::map<QString, qint64> used; // file name -> the card that has it in this run
    bool readFailed = false;
    {
        ProgressSteps progress(this,
                               QStringLiteral(" Creazione dei PDF dei rapporti dell'anno ") +
                                   QFileInfo(archive).completeBaseName(),
                               QStringLiteral("Rapporto"), int(total));
        try {
            TArchivioSchede file(archive, TSchedaRapporto::Size);
            TSchedaRapporto card;
            for (qint64 i = 0; i < total; ++i) {
                progress.begin(int(i + 1));
                file.seek(i);
                file.readNext(card);
                ++examined;
                auto skip = [&](const QString& cause) {
                    ++notMade;
                    if (firstCause.isEmpty())
                        firstCause = QStringLiteral("scheda %1: %2").arg(i + 1).arg(cause);
                };
                const std::optional<QString> name = reportPdfName(card.text(u"NumRap"));
                if (!name) {
                    skip(QStringLiteral("manca il numero del rapporto."));
                } else if (const auto it = used.find(*name); it != used.end()) {
                    skip(QStringLiteral("il numero %1 è già quello della scheda %2.")
                             .arg(trimmed(card.text(u"NumRap")))
                             .arg(it->second));
                } else {
                    used.emplace(*name, i + 1);
                    if (reg.upToDate(*name, sha256Hex(card.bytes()))) {
                        ++unchanged;
                    } else {
                        try {
                            maker.write(card, *name, reg, app().now(), [&] { progress.keepAlive(); });
                            ++made;
                        } catch (const EngineError& e) {
                            skip(e.cause());
                        }
                    }
                }
                if (progress.cancelled()) break;
            }
        } catch (const ArchiveError&) {
            readFailed = true;
        }
    }
    if (readFailed) Messages::error(this, archiveAccessMessage());
    QString summary =
        QStringLiteral("Creati %1 PDF, invariati %2, non creati %3.").arg(made).arg(unchanged).arg(notMade);
    if (!firstCause.isEmpty()) summary += QStringLiteral("\r\n\r\nPrimo non creato: ") + firstCause;
    if (examined < total)
        summary +=
            QStringLiteral("\r\n\r\nCreazione interrotta: %1 rapporti non esaminati.").arg(total - examined);
    Messages::info(this, summary);
}

void TfrmRapporti::btnLogoClick() {
    TfrmLogo window(this);
    window.FormShow();
    runModal(&window);
}

void TfrmRapporti::btnOraRicClick() {
    txtOraRic->setText(Formats::shortTime(app().now().time()));
}

void TfrmRapporti::btnPartitaIvaLabClick() {
    openVatCheck(this, txtPartitaIvaLab->text());
}
void TfrmRapporti::btnCodFiscLabClick() {
    openFiscalCodeCheck(this, txtCodFiscLab->text());
}
void TfrmRapporti::btnPartitaIvaClick() {
    openVatCheck(this, txtPartitaIva->text());
}
void TfrmRapporti::btnCodFiscClick() {
    openFiscalCodeCheck(this, txtCodFisc->text());
}

void TfrmRapporti::btnRisultati_AClick() {
    showResults(1);
    txtParametro(1)->setFocus(Qt::OtherFocusReason);
}

void TfrmRapporti::btnDatiGen_BClick() {
    showGeneral();
    txtLaboratorio->setFocus(Qt::OtherFocusReason);
}

void TfrmRapporti::btnAvantiClick() {
    showResults(2);
    txtParametro(kReportLinesPerPage + 1)->setFocus(Qt::OtherFocusReason);
}

void TfrmRapporti::btnIndietro_BClick() {
    showResults(1);
    txtParametro(1)->setFocus(Qt::OtherFocusReason);
}

void TfrmRapporti::dateFieldKey(QLineEdit* field, int key) {
    guarded(this, [&] {
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            field->clear();
            return;
        }
        for (const ReportField& f : kReportFields)
            if (f.aid == ReportAid::Date && controlName(f) == field->objectName()) {
                TfrmCalendario picker(this);
                picker.lblMemory->setText(tableText(f.dateWord));
                runModal(&picker);
                return;
            }
    });
}

} // namespace campionix
