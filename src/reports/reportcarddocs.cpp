// The report card's documents that leave the laboratory: the archival PDF of the stored card,
// its line in the register, sending it by e-mail and the PDFs of the whole year.
#include "reports/frmrapporti.h"

#include "core/archiveindex.h"

#include "core/programfolder.h"
#include "reports/frmfirma.h"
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
#include "ui/textquestion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

namespace campionix {

namespace {

// Shown by issuePdf when the label position does not lead to a stored card, or when the stored
// card's texts differ from the screen. Either way the PDF is made only from what the archive
// holds.
const QString kSaveBeforePdf =
    QStringLiteral("Attenzione: salvare il rapporto di prova prima di crearne il PDF.");
// Shared by issuePdf and cmdVerificaPDFClick whenever reportPdfName gives no file name for the
// report number. Both then switch to the general data and put the focus on txtNumRap.
const QString kNumberMissing = QStringLiteral("Attenzione: per salvare il rapporto di prova è necessario "
                                              "indicare il numero progressivo del documento.");
// Asked only when planIssue returns Revision. The answer becomes the reason recorded with the new
// issue.
const QString kRevisionQuestion = QStringLiteral(
    "Il rapporto è già stato emesso e la scheda è cambiata da allora. Indicare il motivo della revisione:");

// Why the PDF of a card is not made, for the warning of one card and the year's summary.
QString takenCause(const IssuePlan& plan) {
    // Both arguments go into one arg call, so each placeholder is filled in a single pass. Without
    // an owner, the plan's own file name is used and the number is left empty.
    return QStringLiteral("il file %1 è già stato emesso per il rapporto di prova n. %2.")
        .arg(plan.owner ? plan.owner->fileName : plan.fileName, plan.owner ? plan.owner->number : QString());
}
// Used for a single card's warning and as a skip cause in the year's run. Its text tells the user
// that an issued file is never replaced.
QString alteredCause(const IssuePlan& plan) {
    return QStringLiteral("il PDF emesso %1 non corrisponde più a quello registrato (è stato modificato o "
                          "rimosso).")
        .arg(plan.fileName);
}

// Two records hold the same card when every text reads the same (the bytes after a text are not
// significant).
bool sameCard(const Record& a, const Record& b) {
    // Reads both records through a's layout and stops at the first field whose text differs. A
    // difference only in the bytes past a text's end still counts as the same card.
    for (const FieldDef& f : a.layout().fields)
        if (a.text(f) != b.text(f)) return false;
    return true;
}

// The e-mail of the client card of the report's client: the last card of the registry whose name
// is the same (A-Z letter case aside); none when there is none or it has no usable address.
QStringList clientAddresses(const QString& client) {
    // A blank client name gives no addresses, and the registry is never opened.
    if (trimmed(client).isEmpty()) return {};
    const RecordLayout& layout = TSchedaCliente::layoutDef();
    const FieldDef* name = layout.find(u"Cliente");
    const FieldDef* email = layout.find(u"Email");
    // Scans the client registry record by record, with the record size of a client card. Only
    // records whose name passes the sameText filter reach the callback.
    ArchiveIndex::IndexScan scan(app().path(kClientiFile), TSchedaCliente::Size);
    scan.add(FieldFilter::sameText(*name, client));
    QString found;
    try {
        // Each matching record overwrites found, so the last match in the registry wins. The
        // second callback empties found.
        scan.run([&](const char* record,
                     qint64) { found = readShortText(record + email->offset, email->capacity); },
                 [&] { found.clear(); });
    } catch (const ArchiveError&) {
        return {}; // the registry cannot be read: the user types the address
    }
    // Only the last match's address text, trimmed, is turned into the list by plainAddresses.
    return plainAddresses(trimmed(found));
}

} // namespace

// Reads the stored card at the position shown in lblPosizione and requires it to match the screen.
// It then plans the issue against the PDF register and, for a first issue or a revision, writes
// and signs the file. It returns the path, the stored card, whether a file was written and the
// revision. After every warning or cancellation it returns nullopt.
std::optional<TfrmRapporti::IssuedPdf> TfrmRapporti::issuePdf() {
    TSchedaRapporto stored;
    bool storedOnScreen = false;
    try {
        bool ok = false;
        // The label holds a 1-based position. Text that is not a number, or a value below 1,
        // leaves storedOnScreen false and ends in the save-first warning.
        const qint64 position = trimmed(lblPosizione->text()).toLongLong(&ok);
        if (ok && position >= 1) {
            TArchivioSchede archive(archivePath(), TSchedaRapporto::Size);
            // A position past the last card also counts as not saved. For position 3 the archive
            // seeks to record 2.
            if (position <= archive.count()) {
                archive.seek(position - 1);
                archive.readNext(stored);
                archive.close();
                // The screen copy starts from the stored bytes, so collect replaces only what the
                // window shows. sameCard then compares texts alone.
                TSchedaRapporto onScreen;
                onScreen.setBytes(stored.bytes());
                collect(onScreen);
                storedOnScreen = sameCard(stored, onScreen);
            }
        }
    } catch (const ArchiveError&) {
        // An unreadable archive stops here, before any register or PDF work.
        Messages::error(this, archiveAccessMessage());
        return std::nullopt;
    }
    if (!storedOnScreen) {
        Messages::warning(this, kSaveBeforePdf);
        return std::nullopt;
    }
    // Taken from the stored card. Because the texts already match, it equals what txtNumRap shows.
    const QString number = trimmed(stored.text(u"NumRap"));
    if (!reportPdfName(number)) {
        Messages::warning(this, kNumberMissing);
        showGeneral();
        txtNumRap->setFocus(Qt::OtherFocusReason);
        return std::nullopt;
    }
    // The register lives in the PDF folder derived from the archive path. It is loaded before
    // planning so the plan sees every earlier issue.
    ReportRegister reg(reportPdfFolder(archivePath()));
    reg.load();
    // The hash covers the whole stored record, and planIssue compares it with what the register
    // holds for this number.
    const IssuePlan plan = planIssue(reg, number, sha256Hex(stored.bytes()));
    switch (plan.kind) {
    // Nothing is written: the caller receives the already issued file with made set to false.
    case IssuePlan::Kind::UpToDate:
        return IssuedPdf{reg.folder() + u'/' + plan.fileName, stored, false, plan.revision};
    // Another number's PDF already owns this file name. Its file is left untouched and this card
    // gets no PDF.
    case IssuePlan::Kind::Taken:
        Messages::warning(this,
                          QStringLiteral("Attenzione: ") + takenCause(plan) +
                              QStringLiteral("\r\n\r\nIl PDF del rapporto n. %1 non è stato creato: i due "
                                             "numeri danno lo stesso nome di file. Cambiare il numero del "
                                             "rapporto.")
                                  .arg(number));
        return std::nullopt;
    // A registered PDF no longer matches its recorded content, so no new issue is made on top of
    // it.
    case IssuePlan::Kind::Altered:
        Messages::warning(this,
                          QStringLiteral("Attenzione: ") + alteredCause(plan) +
                              QStringLiteral("\r\n\r\nUn PDF emesso non viene mai sostituito: ripristinarlo "
                                             "da una copia di sicurezza."));
        return std::nullopt;
    // Only these two kinds fall through to writing a file.
    case IssuePlan::Kind::First:
    case IssuePlan::Kind::Revision:
        break;
    }
    PdfIssue issue{.fileName = plan.fileName, .revision = plan.revision};
    // A revision needs a reason. Cancelling the question or giving only blanks issues nothing.
    if (plan.kind == IssuePlan::Kind::Revision) {
        const std::optional<QString> reason =
            askText(this, {.name = QStringLiteral("frmMotivoRevisione"),
                           .title = QStringLiteral(" Revisione del rapporto di prova"),
                           .label = kRevisionQuestion,
                           .maxLength = 200});
        if (!reason) return std::nullopt;
        if (reason->simplified().isEmpty()) {
            Messages::warning(this,
                              QStringLiteral("Attenzione: senza il motivo la revisione non viene emessa."));
            return std::nullopt;
        }
        // The revision points at the latest issued entry that it replaces, and simplified
        // collapses runs of whitespace in the reason.
        issue.replaces = plan.latest;
        issue.reason = reason->simplified();
    }
    // One time is used both to choose the signer and to write the PDF, so both agree.
    const QDateTime now = app().now();
    PdfSignature::Outcome outcome;
    // Any problem with the chosen signer stops the issue before a file is touched. The optional
    // signer then moves into the maker.
    std::optional<PdfSignature::Signer> signer = PdfSignature::chosenSigner(now, &outcome);
    if (outcome.problem != PdfSignature::Problem::None) {
        Messages::warning(this, TfrmFirma::problemMessage(outcome) +
                                    QStringLiteral("\r\n\r\nIl PDF non è stato emesso."));
        return std::nullopt;
    }
    ReportPdfMaker maker(readLogo(app().path(kLogoFile)));
    maker.setSigner(std::move(signer));
    try {
        // write receives the register, so the new issue is recorded there. A signature failure is
        // reported here, while any other exception leaves this method.
        const QString path = maker.write(stored, issue, reg, now);
        // made is true: either a first issue (revision 0) or the revision the plan numbered.
        return IssuedPdf{path, stored, true, plan.revision};
    } catch (const SignatureError& e) {
        Messages::warning(this, TfrmFirma::problemMessage(e.outcome()) +
                                    QStringLiteral("\r\n\r\nIl PDF non è stato emesso."));
        return std::nullopt;
    }
}

// Issues the PDF or reuses the current one, then tells which case happened. A file that was not
// written means it was already current. A written file with revision above 0 is a revision, and
// revision 0 a first issue.
void TfrmRapporti::cmdPDFClick() {
    const auto issued = issuePdf();
    if (!issued) return;
    const QString file = QFileInfo(issued->path).fileName();
    QString text;
    if (!issued->made)
        text =
            QStringLiteral("Il PDF del rapporto di prova (%1) è già stato emesso e la scheda non è cambiata "
                           "da allora.")
                .arg(file);
    else if (issued->revision > 0)
        text = QStringLiteral("È stata emessa la revisione %1 del PDF del rapporto di prova (%2).")
                   .arg(issued->revision)
                   .arg(file);
    else
        text = QStringLiteral("Il PDF del rapporto di prova è stato creato.");
    // Declining the question ends here without opening anything.
    if (!Messages::confirm(this, text + QStringLiteral("\r\n\r\nSi vuole aprire il file?"))) return;
    // Without a program for PDFs nothing would open: the user learns where the file is.
    if (!TMisc::OpenDocument(QDir::toNativeSeparators(issued->path)))
        Messages::warning(this,
                          QStringLiteral("Attenzione: non è stato possibile avviare un programma per "
                                         "visualizzare il PDF.\r\n\r\nIl PDF si trova nella cartella: ") +
                              QDir::toNativeSeparators(QFileInfo(issued->path).absolutePath()));
}

// Sends the same file issuePdf returns, whether it was just written or already current. The
// draft's fields come from the stored card, not from the boxes on screen.
void TfrmRapporti::cmdEmailClick() {
    const auto issued = issuePdf();
    if (!issued) return;
    const QString& path = issued->path;
    const TSchedaRapporto& card = issued->card;
    const QString number = trimmed(card.text(u"NumRap"));
    const QString laboratory = trimmed(card.text(u"Laboratorio"));
    MailDraft draft;
    // An empty list leaves the recipient for the user to type.
    draft.to = clientAddresses(card.text(u"Cliente"));
    draft.subject = QStringLiteral("Rapporto di prova n. ") + number;
    // The closing names the laboratory when the card has one; otherwise it is a plain greeting.
    draft.body =
        QStringLiteral("Gentile cliente, in allegato trova il rapporto di prova n. %1.\n").arg(number) +
        (laboratory.isEmpty() ? QStringLiteral("Cordiali saluti.")
                              : QStringLiteral("Cordiali saluti, %1").arg(laboratory));
    draft.attachment = QDir::toNativeSeparators(path);
    // When no mail program starts, the user is told the file's location instead.
    if (!composeMail(draft))
        Messages::warning(this,
                          QStringLiteral("Attenzione: non è stato possibile avviare il programma di posta "
                                         "elettronica.\r\n\r\nIl PDF si trova in: ") +
                              QDir::toNativeSeparators(path));
}

// FormShow prepares the signature window before it runs modally over the report card.
void TfrmRapporti::cmdFirmaClick() {
    TfrmFirma window(this);
    window.FormShow();
    runModal(&window);
}

// Checks the latest issued PDF of the number on screen in three steps: whether the file is there,
// whether its SHA-256 matches the register, and whether its signature verifies. Because it uses
// txtNumRap, it works without saving the card first.
void TfrmRapporti::cmdVerificaPDFClick() {
    const QString number = trimmed(txtNumRap->text());
    const std::optional<QString> first = reportPdfName(number);
    if (!first) {
        Messages::warning(this, kNumberMissing);
        showGeneral();
        txtNumRap->setFocus(Qt::OtherFocusReason);
        return;
    }
    ReportRegister reg(reportPdfFolder(archivePath()));
    reg.load();
    // The register entry with the highest issue for this number and its first file name. Null when
    // nothing was issued yet.
    const ReportRegister::Entry* latest = reg.latestOf(number, *first);
    if (!latest) {
        Messages::info(this,
                       QStringLiteral("Per il rapporto di prova n. %1 non è stato ancora emesso nessun PDF.")
                           .arg(number));
        return;
    }
    QString text =
        QStringLiteral("Rapporto di prova n. %1: ultimo PDF emesso %2").arg(number, latest->fileName);
    // A revision shows its number next to its date; a first issue shows only the date.
    text += latest->revision > 0
                ? QStringLiteral(" (revisione %1, del %2).").arg(latest->revision).arg(latest->when)
                : QStringLiteral(" (del %1).").arg(latest->when);
    // Cleared by each failed check; a cleared flag turns the report into a warning with the
    // "Attenzione" prefix.
    bool sound = true;
    QFile file(reg.folder() + u'/' + latest->fileName);
    QByteArray bytes;
    // A missing or unreadable file skips both the hash check and the signature check.
    if (!file.open(QIODevice::ReadOnly)) {
        sound = false;
        text +=
            QStringLiteral("\r\n\r\nContenuto: il file non si trova più nella cartella dei PDF o non si può "
                           "leggere.");
    } else {
        bytes = file.readAll();
        // The hash is of the file's bytes as read now, compared with the hash recorded at issue
        // time.
        if (sha256Hex(bytes) == latest->pdfHash) {
            text += QStringLiteral("\r\n\r\nContenuto: corrisponde all'impronta SHA-256 del registro.");
        } else {
            sound = false;
            text += QStringLiteral("\r\n\r\nContenuto: NON corrisponde all'impronta SHA-256 del registro: il "
                                   "file è stato modificato dopo l'emissione.");
        }
        // The signature is judged on the same bytes. An unsigned file is a fault only when the
        // register names a signer for that issue.
        const PdfSignature::Verdict verdict = PdfSignature::verify(bytes);
        using S = PdfSignature::Verdict::Status;
        if (verdict.status == S::Changed || verdict.status == S::Invalid || verdict.status == S::Unreadable ||
            (verdict.status == S::Unsigned && !latest->signer.isEmpty()))
            sound = false;
        // The verdict's text is added whether or not it cleared the flag.
        text += QStringLiteral("\r\n") + TfrmFirma::verdictText(verdict);
    }
    if (sound)
        Messages::info(this, text);
    else
        Messages::warning(this, QStringLiteral("Attenzione: ") + text);
}

// Goes through every card of the archive in order and writes only first issues. Current cards are
// counted, and changed cards are listed because each revision needs its own reason from the card.
// Duplicate file names, blank numbers, altered files and engine errors are skipped with a cause. A
// signature failure, cancelling or a read error ends the run.
void TfrmRapporti::cmdPDFAnnoClick() {
    const QString archive = archivePath();
    qint64 total = 0;
    try {
        // Counting the records is the first archive access; if it fails, nothing else starts.
        total = TArchivioSchede(archive, TSchedaRapporto::Size).count();
    } catch (const ArchiveError&) {
        Messages::error(this, archiveAccessMessage());
        return;
    }
    // An empty archive gets the shared empty-archive message, and no register or signer is
    // touched.
    if (total == 0) {
        Messages::info(this, CardArchive::emptyArchiveMessage());
        return;
    }
    ReportRegister reg(reportPdfFolder(archive));
    reg.load();
    PdfSignature::Outcome outcome;
    // The signer is chosen once, before the loop. A problem here means that no card is written.
    std::optional<PdfSignature::Signer> signer = PdfSignature::chosenSigner(app().now(), &outcome);
    if (outcome.problem != PdfSignature::Problem::None) {
        Messages::warning(this, TfrmFirma::problemMessage(outcome) +
                                    QStringLiteral("\r\n\r\nNessun PDF è stato emesso."));
        return;
    }
    ReportPdfMaker maker(readLogo(app().path(kLogoFile)));
    maker.setSigner(std::move(signer));

    // Each examined card adds to exactly one of made, unchanged and notMade, so their sum equals
    // examined when the loop ends.
    int made = 0, unchanged = 0, notMade = 0;
    qint64 examined = 0;
    QString firstCause;
    QStringList changed; // numbers of the cards changed since their issue: each needs its own reason
    QString signatureFailure;
    std::map<QString, std::pair<qint64, QString>> used; // file name (case aside) -> card and its number
    bool readFailed = false;
    {
        // Scoped to this block so the progress window closes before the error and summary
        // messages.
        ProgressSteps progress(this,
                               QStringLiteral(" Creazione dei PDF dei rapporti dell'anno ") +
                                   QFileInfo(archive).completeBaseName(),
                               QStringLiteral("Rapporto"), int(total));
        try {
            TArchivioSchede file(archive, TSchedaRapporto::Size);
            TSchedaRapporto card;
            for (qint64 i = 0; i < total; ++i) {
                // Cards are numbered from 1 for the user and in the causes, while seek takes the
                // 0-based index.
                progress.begin(int(i + 1));
                file.seek(i);
                file.readNext(card);
                ++examined;
                // Each skip raises notMade, but only the first cause is kept, prefixed by its
                // 1-based card number.
                auto skip = [&](const QString& cause) {
                    ++notMade;
                    if (firstCause.isEmpty())
                        firstCause = QStringLiteral("scheda %1: %2").arg(i + 1).arg(cause);
                };
                const QString number = trimmed(card.text(u"NumRap"));
                const std::optional<QString> name = reportPdfName(number);
                if (!name) {
                    skip(QStringLiteral("manca il numero del rapporto."));
                } else if (const auto it = used.find(name->toCaseFolded()); it != used.end()) {
                    if (it->second.second == number)
                        skip(QStringLiteral("il numero %1 è già quello della scheda %2.")
                                 .arg(number)
                                 .arg(it->second.first));
                    else
                        skip(QStringLiteral("il numero %1 dà lo stesso file del numero %2 della scheda %3.")
                                 .arg(number, it->second.second)
                                 .arg(it->second.first));
                } else {
                    // The name is claimed before planning, so a later card with the same name is
                    // skipped even if this one is not written.
                    used.emplace(name->toCaseFolded(), std::pair{i + 1, number});
                    const IssuePlan plan = planIssue(reg, number, sha256Hex(card.bytes()));
                    switch (plan.kind) {
                    case IssuePlan::Kind::UpToDate:
                        ++unchanged;
                        break;
                    // A changed card is not issued in this run; its number joins the list shown in
                    // the summary.
                    case IssuePlan::Kind::Revision:
                        changed << number;
                        skip(QStringLiteral("modificato dopo l'emissione."));
                        break;
                    case IssuePlan::Kind::Altered:
                        skip(alteredCause(plan));
                        break;
                    case IssuePlan::Kind::Taken:
                        skip(takenCause(plan));
                        break;
                    case IssuePlan::Kind::First:
                        // A first issue is written with only its file name set. keepAlive lets the
                        // progress window respond during a long write.
                        try {
                            maker.write(card, {.fileName = plan.fileName}, reg, app().now(),
                                        [&] { progress.keepAlive(); });
                            ++made;
                        } catch (const SignatureError& e) {
                            // Without a signature nothing more can be issued: the run stops here.
                            --examined;
                            signatureFailure = TfrmFirma::problemMessage(e.outcome());
                        } catch (const EngineError& e) {
                            skip(e.cause());
                        }
                        break;
                    }
                }
                // Checked after every card, so a cancel takes effect between cards, never in the
                // middle of one.
                if (!signatureFailure.isEmpty() || progress.cancelled()) break;
            }
        } catch (const ArchiveError&) {
            // A read error ends the loop; the counts gathered so far are still summed up below.
            readFailed = true;
        }
    }
    // Shown before the summary, which then tells how many cards were left unexamined.
    if (readFailed) Messages::error(this, archiveAccessMessage());
    QString summary =
        QStringLiteral("Creati %1 PDF, invariati %2, non creati %3.").arg(made).arg(unchanged).arg(notMade);
    if (!firstCause.isEmpty()) summary += QStringLiteral("\r\n\r\nPrimo non creato: ") + firstCause;
    if (!changed.isEmpty()) {
        // At most 20 numbers are named. With 23 changed cards the list shows 20 and then "e altri
        // 3".
        constexpr int kNamed = 20;
        summary +=
            QStringLiteral("\r\n\r\nModificati dopo l'emissione (la revisione si emette dalla scheda, con "
                           "il suo motivo): n. ") +
            QStringList(changed.mid(0, kNamed)).join(QStringLiteral(", "));
        if (changed.size() > kNamed) summary += QStringLiteral(" e altri %1").arg(changed.size() - kNamed);
        summary += u'.';
    }
    if (!signatureFailure.isEmpty()) summary += QStringLiteral("\r\n\r\n") + signatureFailure;
    // Covers cancelling, a signature failure and a read error. With 50 cards and a signature
    // failure at card 31, examined is 30 and the text reports 20 not examined.
    if (examined < total)
        summary +=
            QStringLiteral("\r\n\r\nCreazione interrotta: %1 rapporti non esaminati.").arg(total - examined);
    // Only a signature failure turns the summary into a warning.
    if (signatureFailure.isEmpty())
        Messages::info(this, summary);
    else
        Messages::warning(this, summary);
}

} // namespace campionix
