// The report card's documents that leave the laboratory: the archival PDF of the stored card,
// its line in the register, sending it by e-mail and the PDFs of the whole year.
#include "reports/frmrapporti.h"

#include "core/programfolder.h"
#include "reports/frmstamparap.h"
#include "reports/reportpdf.h"
#include "storage/archivio.h"
#include "storage/codepage.h"
#include "storage/scanner.h"
#include "ui/appcontext.h"
#include "ui/cardarchive.h"
#include "ui/logofile.h"
#include "ui/mail.h"
#include "ui/messages.h"
#include "ui/progress.h"
#include "ui/services.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

namespace campionix {

namespace {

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
    if (!Messages::confirm(this,
                           QStringLiteral("Il PDF del rapporto di prova è stato creato.\r\n\r\nSi vuole "
                                          "aprire il file?")))
        return;
    // Without a program for PDFs nothing would open: the user learns where the file is.
    if (!TMisc::OpenDocument(QDir::toNativeSeparators(issued->first)))
        Messages::warning(this,
                          QStringLiteral("Attenzione: non è stato possibile avviare un programma per "
                                         "visualizzare il PDF.\r\n\r\nIl PDF si trova nella cartella: ") +
                              QDir::toNativeSeparators(QFileInfo(issued->first).absolutePath()));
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

} // namespace campionix
