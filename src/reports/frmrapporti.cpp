// The report card's behaviour: the card on screen, its settings and its commands.
#include "reports/frmrapporti.h"
#include "output/frmstorico.h"

#include "checks/checkwindows.h"
#include "core/archiveindex.h"
#include "core/numbering.h"
#include "core/programfolder.h"
#include "output/frmallegacartella.h"
#include "output/pageengine.h"
#include "reports/frmandamento.h"
#include "reports/frmcalendario.h"
#include "reports/frmexprapporti.h"
#include "reports/frmimportarisultati.h"
#include "reports/frmlogo.h"
#include "reports/frmnumerazione.h"
#include "reports/frmstamparap.h"
#include "reports/limitflags.h"
#include "reports/reportfields.h"
#include "reports/reportlists.h"
#include "reports/resultpaste.h"
#include "storage/archivio.h"
#include "storage/codepage.h"
#include "storage/inifile.h"
#include "storage/scanner.h"
#include "ui/aids.h"
#include "ui/appcontext.h"
#include "ui/cardarchive.h"
#include "ui/commandkeys.h"
#include "ui/formats.h"
#include "ui/look.h"
#include "ui/messages.h"
#include "ui/recordmapping.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>

#include <algorithm>
#include <map>

namespace campionix {

namespace {

// The nine laboratory keys of the settings file and the fields they fill.
struct LabKey {
    // The settings key under the Laboratorio section.
    const char* key;
    // A pointer to one of the window's QLineEdit* members, read with this->* in FormShow and
    // FormClose.
    QLineEdit* TfrmRapporti::*field;
};
// The order matters: FormShow pairs the i-th value returned by iniRead with the i-th entry here.
const LabKey kLabKeys[] = {
    {"Denominazione", &TfrmRapporti::txtLaboratorio}, {"Indirizzo", &TfrmRapporti::txtIndirizzoLab},
    {"Comune", &TfrmRapporti::txtCittaLab},           {"Partita", &TfrmRapporti::txtPartitaIvaLab},
    {"Codice", &TfrmRapporti::txtCodFiscLab},         {"Email", &TfrmRapporti::txtEmailLab},
    {"Telefono", &TfrmRapporti::txtTelLab},           {"Libero", &TfrmRapporti::txtLiberoLab},
    {"Responsabile", &TfrmRapporti::txtResponsabile},
};
const QString kLabSection = QStringLiteral("Laboratorio");

} // namespace

TfrmRapporti::TfrmRapporti(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmRapporti"));
    setWindowTitle(QStringLiteral(" Campionix - Rapporti di prova"));
    setWindowIcon(Art::icon(QStringLiteral("app_icon")));
    setWindowState(Qt::WindowMaximized);

    build();
    bindMembers();
    // FormCreate looks boxes up by object name, so it comes after build has created them.
    FormCreate();
    wireFields();

    // The path starts empty; pathOf reads lblFile on each access, so the archive follows the year
    // the chooser sets later.
    m_archive = std::make_unique<CardArchive>(this, TSchedaRapporto::layoutDef(), QString(), lblPosizione);
    m_archive->pathOf = [this] { return archivePath(); };
    m_archive->failureKind = MsgKind::Error;
    m_archive->show = [this](const Record& r) { showFields(r); };
    m_archive->collect = [this](Record& r) { collect(r); };
    // checkNumber returns an empty string when the number may be stored, and a question otherwise.
    m_archive->checkBeforeStore = [this](const CardIndex::View& view, qint64 index) {
        return checkNumber(view, index);
    };
    // After a declined store, the general page is shown with the number box focused, since the
    // question was about that number.
    m_archive->storeDeclined = [this] {
        showGeneral();
        txtNumRap->setFocus(Qt::OtherFocusReason);
    };

    wireCommands();
    m_limitFlags = new LimitFlags(this, panInfo, lblFuoriLimite, shpFuoriLimite, btnRisultati_A);
    // Each result line gets its result, limit and unit boxes registered, with lines counted from
    // 1.
    for (int line = 1; line <= kReportLines; ++line)
        m_limitFlags->addLine(txtRisultato(line), txtLimite(line), txtUM(line));
    new ResultPaste(this);
    // The card opens on the general-data page.
    showGeneral();
}

TfrmRapporti::~TfrmRapporti() = default;

QString TfrmRapporti::controlName(const ReportField& f) {
    // Consegnato is the one field shown in a checkbox, so its control name takes the chk prefix;
    // every other field takes txt.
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
    // The line is counted from 1 and the column from 0; at() throws for any position outside
    // m_lines.
    return m_lines.at(static_cast<size_t>(line - 1)).at(static_cast<size_t>(column));
}

QLineEdit* TfrmRapporti::field(const QString& name) const {
    return findChild<QLineEdit*>(QStringLiteral("txt") + name);
}

QString TfrmRapporti::statusSentence(QWidget* control) const {
    return m_status->sentenceOf(control);
}

QString TfrmRapporti::archivePath() const {
    // The path lives in lblFile, where the year chooser puts it; surrounding spaces are dropped.
    return trimmed(lblFile->text());
}

void TfrmRapporti::showFields(const Record& record) {
    campionix::showRecord(this, record);
}

void TfrmRapporti::showRecord(const Record& record, qint64 position) {
    showFields(record);
    // The position is shown exactly as given.
    lblPosizione->setText(QString::number(position));
}

void TfrmRapporti::collect(Record& record) {
    collectRecord(this, record);
}

void TfrmRapporti::cmdStoricoClick() {
    openCardHistory(this, *m_archive, lblPosizione->text(), QStringLiteral("Riga %1 dei risultati"));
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
void TfrmRapporti::cmdImportaRisultatiClick() {
    openResultImport(this);
}
void TfrmRapporti::impClienteClick() {
    // The client search belongs to the clients' area: reached through the start-up's opener.
    app().openWindow(this, QStringLiteral("frmTrovaClienti"), QStringLiteral("rapporti"));
}

void TfrmRapporti::showGeneral() {
    panRisultati->hide();
    panDatiGen->show();
}

// Only pages 1 and 2 exist; any other value shows the results panel with both pages hidden.
void TfrmRapporti::showResults(int page) {
    panDatiGen->hide();
    panRisultati->show();
    panPagina01->setVisible(page == 1);
    panPagina02->setVisible(page == 2);
}

void TfrmRapporti::SvuotaScheda() {
    showGeneral();
    // The laboratory boxes other than txtResponsabile are not in this list, so an emptied card
    // keeps the laboratory's name and details.
    for (QLineEdit* e :
         {txtCliente, txtIndirizzoRes, txtCapRes, txtProvRes, txtComuneRes, txtPartitaIva, txtCodFisc,
          txtAnalisi, txtCampione, txtLuogoPrel, txtDataPrel, txtCura, txtContenitore, txtDataRic, txtOraRic,
          txtDataInizio, txtDataFine, txtResponsabile, txtOsservazioni})
        e->clear();
    for (const auto& line : m_lines)
        for (QLineEdit* e : line)
            e->clear();
    chkConsegnato->setChecked(false);
    // lblFile is not cleared, so the card stays on the same archive.
    for (QLabel* l : {lblFile01, lblFile02, lblFile03, lblDesc01, lblDesc02, lblDesc03, lblPosizione})
        l->clear();
    txtCliente->setFocus(Qt::OtherFocusReason);
}

void TfrmRapporti::FormShow() {
    SvuotaScheda();
    // A freshly shown card has no number proposal for checkNumber to update.
    m_proposal.reset();
    QStringList keys;
    for (const LabKey& k : kLabKeys)
        keys << QLatin1StringView(k.key);
    try {
        const QStringList values = iniRead(app().path(kSettingsFile), kLabSection, keys);
        // Values go to the fields by position; if fewer values come back, the remaining fields
        // keep their text.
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
    // Runs even when the write failed.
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
    // Cleared before anything can fail, so an error leaves no proposal from an earlier New.
    m_proposal.reset();
    try {
        const QStringList rule =
            iniRead(settings, kNumberingSection, {kNumberingStartKey, kNumberingYearKey});
        lblInizio->setText(rule[0]);
        lblSolare->setText(rule[1]);
        // A blank start in the settings is taken as 1.
        if (trimmed(lblInizio->text()).isEmpty()) lblInizio->setText(QStringLiteral("1"));
        // The archive is opened only to count its cards, and it is closed again before the card is
        // touched.
        TArchivioSchede archive(archivePath(), TSchedaRapporto::Size);
        const qint64 cards = archive.count();
        archive.close();
        // The card is cleared only after the settings and the count were read, so a failure before
        // this point leaves the card as it was.
        SvuotaScheda();
        const std::optional<qint64> start = Numbering::parseStart(lblInizio->text());
        const std::optional<QString> number =
            start
                ? Numbering::propose(*start, cards, Numbering::yearSuffixOn(lblSolare->text()), app().today())
                : std::nullopt;
        // A start that does not parse, or a rule that propose rejects, ends in the archive-access
        // message through this exception, with the card already emptied.
        if (!number) throw ArchiveError(QStringLiteral("numerazione non valida"));
        txtNumRap->setText(*number);
        txtData->setText(Formats::shortDate(app().today()));
        // Keeps everything propose used, so checkNumber can apply the same rule again if other
        // cards appear before saving.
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
    // Fields are checked in this order and only the first empty one is reported: with Cliente and
    // Analisi both empty, the warning names the client.
    for (const Required& r : required) {
        if (!trimmed(r.field->text()).isEmpty()) continue;
        Messages::warning(
            this, QStringLiteral("Attenzione: per salvare il rapporto di prova è necessario indicare ") +
                      QString::fromUtf16(r.ending));
        showGeneral();
        r.field->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Emptied before storing; checkNumber fills it if it changes the number during the store.
    m_renumbered.clear();
    // A failed or declined store keeps the proposal, so a later save can still renumber.
    if (!m_archive->store()) return;
    m_proposal.reset();
    if (!m_renumbered.isEmpty())
        Messages::info(this,
                       QStringLiteral("Il numero del rapporto è stato aggiornato a ") + m_renumbered +
                           QStringLiteral(": un'altra postazione ha salvato un rapporto nel frattempo."));
}

QString TfrmRapporti::checkNumber(const CardIndex::View& view, qint64 index) {
    // The number New proposed, still untouched, while another copy appended: the next one is ours.
    if (index < 0 && m_proposal && m_proposal->path == archivePath() &&
        trimmed(txtNumRap->text()) == m_proposal->number) {
        const qint64 cards = view.count();
        // Example: New saw 10 cards; if the view now counts 11, the number is proposed again from
        // the same start with 11 cards, and 11 is kept for any further check.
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
    // The number is compared in its stored form, as the record encodes it, so it matches the bytes
    // held for the other cards.
    const QByteArrayView mine = storedBytes(own.data(), numRap);
    // The other cards' numbers come from what this workstation knows of the archive, brought up
    // to date from the history: no card is read for them.
    qint64 other = -1;
    bool unchanged = false;
    // Each listed index is a card with the same stored number; the loop notes whether the card's
    // own index is among them and remembers the first other one.
    for (const qint64 k : ArchiveIndex::reportsNumbered(view, mine)) {
        if (k == index)
            unchanged = true;
        else if (other < 0)
            other = k;
    }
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
    // "rapporti" makes the dialog read and write the numbering settings; FormShow loads them
    // before the dialog runs.
    window.lblMemory->setText(QStringLiteral("rapporti"));
    window.setWindowTitle(QStringLiteral(" Impostazione inizio numerazione rapporti di prova"));
    window.FormShow();
    runModal(&window);
}

void TfrmRapporti::cmdFileClick() {
    openAttachments(this, QStringLiteral("rapporti"));
}

void TfrmRapporti::cmdEsportaClick() {
    // Held through QPointer: if the window is destroyed while it runs, data() gives null and
    // deleting a null pointer does nothing.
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

void TfrmRapporti::btnLogoClick() {
    TfrmLogo window(this);
    // Loads the current logo into the preview before the dialog runs.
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
    // The second page starts at line kReportLinesPerPage + 1.
    txtParametro(kReportLinesPerPage + 1)->setFocus(Qt::OtherFocusReason);
}

void TfrmRapporti::btnIndietro_BClick() {
    showResults(1);
    txtParametro(1)->setFocus(Qt::OtherFocusReason);
}

void TfrmRapporti::lineBoxKey(QLineEdit* box, int key) {
    // Searches every result box for the one that received the key.
    for (int line = 1; line <= kReportLines; ++line)
        for (int column = 0; column < static_cast<int>(kReportLineColumns.size()); ++column) {
            if (lineBox(line, column) != box) continue;
            // Down goes to the next line and any other key to the previous one, staying in the
            // same column.
            const int to = line + (key == Qt::Key_Down ? 1 : -1);
            if (to < 1 || to > kReportLines) return;
            // Crossing kReportLinesPerPage switches the page before focusing, so the target box is
            // visible.
            showResults(to > kReportLinesPerPage ? 2 : 1);
            // As Tab would: the text is selected, so typing replaces it.
            lineBox(to, column)->setFocus(Qt::TabFocusReason);
            return;
        }
}

void TfrmRapporti::dateFieldKey(QLineEdit* field, int key, const QString& text) {
    guarded(this, [&] {
        // Backspace and Delete empty the date without opening the calendar.
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            field->clear();
            return;
        }
        for (const ReportField& f : kReportFields)
            if (f.aid == ReportAid::Date && controlName(f) == field->objectName()) {
                TfrmCalendario picker(this);
                picker.lblMemory->setText(tableText(f.dateWord));
                // An empty date of an older year's card: the calendar opens on that year.
                const QDate today = app().today();
                const int year = archiveYear();
                // Example: archive 2023.rap, today 29 February 2024, field empty. February 2023
                // has 28 days, so 28 February 2023 is selected; min keeps the day valid.
                if (trimmed(field->text()).isEmpty() && year > 0 && year < today.year()) {
                    const int days = QDate(year, today.month(), 1).daysInMonth();
                    picker.calAppuntamenti->setSelectedDate(
                        QDate(year, today.month(), std::min(today.day(), days)));
                }
                // The typed key's text is handed to the calendar before it runs.
                picker.startTyping(text);
                runModal(&picker);
                return;
            }
    });
}

int TfrmRapporti::archiveYear() const {
    const QString name = QFileInfo(archivePath()).fileName();
    static const QRegularExpression yearArchive(QStringLiteral("^([0-9]{4})\\.rap$"));
    const QRegularExpressionMatch m = yearArchive.match(name);
    // Only a file name of four digits followed by .rap, matched case-sensitively, gives a year:
    // 2023.rap gives 2023, while archivio.rap or 2023.RAP gives 0.
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace campionix
