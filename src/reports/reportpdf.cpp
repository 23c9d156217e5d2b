/*
 * Issues stored report cards as PDFs and keeps a CSV register of every PDF issued in a year's
 * folder. Free functions derive the first and revision file names, the year folder and SHA-256 hex
 * digests. ReportRegister loads the register into entries in file order, drops header, cut-short
 * and malformed lines, and searches from the newest entry. planIssue compares the card's hash with
 * the newest entry of its report and picks first issue, up to date, altered, revision or taken.
 * ReportPdfMaker fills one reused page template, may sign the bytes, creates the file without
 * overwriting, then appends the register line; if the append fails, the file is removed again.
 */
#include "reports/reportpdf.h"

#include "core/programfolder.h"
#include "output/pageengine.h"
#include "output/printing.h"
#include "reports/frmstamparap.h"
#include "storage/appendfile.h"
#include "storage/codepage.h"
#include "storage/newfile.h"
#include "storage/posixfile.h"
#include "storage/record.h"
#include "ui/appcontext.h"
#include "ui/formats.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>

#include <exception>
#include <thread>

namespace campionix {

using namespace Qt::StringLiterals;

namespace {

// The register's columns; a register written before revisions has the first eight.
enum Column {
    // kWhenColumn is 0 and kNumberColumn is 1. Columns 2 to 4 (client, analysis, sample) are
    // written but never read back, so they have no names; kFileColumn is 5 and kColumns comes to
    // 13, the header's cell count.
    kWhenColumn,
    kNumberColumn,
    kFileColumn = 5,
    kPdfHashColumn,
    kCardHashColumn,
    kRevisionColumn,
    kReplacesColumn,
    kReplacesHashColumn,
    kReasonColumn,
    kSignerColumn,
    kColumns
};

// Only exactly 64 lowercase hex digits pass, which is the form QByteArray::toHex produces; an
// uppercase digest is rejected.
bool isHexDigest(const QByteArray& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The font of the page's bottom margin lines.
constexpr double kMarginPoints = 7.0;
constexpr double kSignaturePoints = 5.5;

} // namespace

// The number is trimmed first. Any letter passes isLetter, non-Latin ones included. For example "A
// 7" becomes "RdP_A-7.pdf", because the space is replaced.
std::optional<QString> reportPdfName(const QString& number) {
    const QString n = trimmed(number);
    if (n.isEmpty()) return std::nullopt;
    QString name = u"RdP_"_s;
    for (QChar c : n) {
        const char16_t u = c.unicode();
        const bool kept = c.isLetter() || (u >= u'0' && u <= u'9') || u == u'-' || u == u'_';
        name += kept ? c : QChar(u'-');
    }
    return name + u".pdf"_s;
}

QString revisionFileName(const QString& firstFile, int revision) {
    // A revision of 0 or below returns the first file unchanged. ".pdf" is removed only when it
    // matches in that exact case.
    if (revision <= 0) return firstFile;
    QString stem = firstFile;
    if (stem.endsWith(u".pdf"_s)) stem.chop(4);
    return stem + u"_rev"_s + QString::number(revision) + u".pdf"_s;
}

QString reportPdfFolder(const QString& archivePath) {
    // completeBaseName keeps every dot but the last: "…/2026.rap" gives "2026", and "a.b.rap"
    // gives "a.b".
    return app().path(kReportPdfFolder) + u'/' + QFileInfo(archivePath).completeBaseName();
}

QByteArray sha256Hex(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray fileSha256Hex(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read failure returns empty, which never equals a registered digest, so planIssue reports
    // such a file as Altered.
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError) return {};
    return hash.result().toHex();
}

// ---- The register ----

ReportRegister::ReportRegister(QString folder) : m_folder(std::move(folder)) {}

QString ReportRegister::path() const {
    return m_folder + u'/' + kReportRegisterFile;
}

QByteArray ReportRegister::header() {
    // The byte-order mark comes only before the header, so a new register starts with exactly one;
    // load strips it.
    return QByteArrayLiteral("\xEF\xBB\xBF") +
           csvLine({u"Data e ora"_s, u"Numero"_s, u"Committente"_s, u"Analisi"_s, u"Campione"_s, u"File"_s,
                    u"SHA-256 file"_s, u"SHA-256 scheda"_s, u"Revisione"_s, u"Sostituisce"_s,
                    u"SHA-256 sostituito"_s, u"Motivo"_s, u"Firmato da"_s});
}

QByteArray ReportRegister::csvLine(const QStringList& cells) {
    QStringList out;
    for (QString cell : cells) {
        // One line per PDF, and a spreadsheet never reads a name as a formula.
        for (QChar& c : cell)
            if (c.unicode() < 0x20) c = u' ';
        // The apostrophe stays in the file; load removes it again, but only from the number cell.
        if (!cell.isEmpty() && QStringView(u"=+-@").contains(cell.front())) cell.prepend(u'\'');
        // Leading or trailing whitespace also forces quotes. Inner quotes are doubled, so `a"b` is
        // written as `"a""b"`.
        const bool quote = cell.contains(u';') || cell.contains(u'"') || cell.contains(u'\r') ||
                           cell.contains(u'\n') || cell != cell.trimmed();
        out << (quote ? u'"' + QString(cell).replace(u"\""_s, u"\"\""_s) + u'"' : cell);
    }
    return (out.join(u';') + u"\r\n"_s).toUtf8();
}

// Splits one line on ';' outside quotes. Inside quotes a doubled quote is one literal quote, and a
// quote in the middle of a plain cell starts quoting there. The last cell is always added, so n
// separators give n+1 cells: `a;"b;c";""""` gives a, b;c and a lone quote.
QStringList ReportRegister::splitCsvLine(QStringView line) {
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < line.size() && line[i + 1] == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            cells << cell;
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells << cell;
    return cells;
}

void ReportRegister::load() {
    m_entries.clear();
    QFile file(path());
    // A missing register leaves the entry list empty and is not an error.
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly))
        throw EngineError(u"il registro %1 non può essere letto (%2)."_s.arg(path(), file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EngineError(u"il registro %1 non può essere letto (%2)."_s.arg(path(), file.errorString()));
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    // A cell never holds a line break of its own: our cells are single lines.
    const QString text = QString::fromUtf8(bytes);
    // The first non-empty line is the header and is skipped whatever it holds.
    bool header = true;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.isEmpty()) continue;
        if (header) {
            header = false;
            continue;
        }
        const QStringList cells = splitCsvLine(line);
        // At least eight cells are needed, up to the card hash at index 7, which is a whole
        // old-format line.
        if (cells.size() <= kCardHashColumn) continue; // an append cut short
        Entry e;
        e.when = cells[kWhenColumn];
        e.number = cells[kNumberColumn];
        e.fileName = cells[kFileColumn];
        e.pdfHash = cells[kPdfHashColumn].toLatin1();
        e.cardHash = cells[kCardHashColumn].toLatin1();
        // A line whose two digests are not well-formed is dropped.
        if (!isHexDigest(e.pdfHash) || !isHexDigest(e.cardHash)) continue;
        // A line with more than eight cells must reach the reason at index 11. The signer at index
        // 12 is optional. An eight-cell line keeps revision 0 and no replaced file, so it reads as
        // a first issue.
        if (cells.size() > kRevisionColumn) {
            if (cells.size() <= kReasonColumn) continue; // an append cut short
            bool ok = false;
            e.revision = cells[kRevisionColumn].toInt(&ok);
            // A revision that is not a number, or is negative, drops the line.
            if (!ok || e.revision < 0) continue;
            e.replaces = cells[kReplacesColumn];
            e.replacesHash = cells[kReplacesHashColumn].toLatin1();
            e.reason = cells[kReasonColumn];
            if (cells.size() > kSignerColumn) e.signer = cells[kSignerColumn];
        }
        // A number cell a spreadsheet would take for a formula was written with a quote before it.
        if (e.number.startsWith(u'\'') && e.number.size() > 1 && QStringView(u"=+-@").contains(e.number[1]))
            e.number.remove(0, 1);
        // Entries keep file order, so the reverse searches below find the newest line first.
        m_entries.push_back(std::move(e));
    }
}

const ReportRegister::Entry* ReportRegister::latestOf(const QString& number, const QString& firstFile) const {
    // For "RdP_42-2026.pdf" the stem is "RdP_42-2026_rev".
    const QString stem = firstFile.chopped(4) + u"_rev"_s;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->number != number) continue;
        // A line matches its report by the exact first file, by the name its revision number
        // gives, or by any name made of the stem plus ".pdf". The newest match wins.
        if (it->fileName == firstFile ||
            (it->revision > 0 && it->fileName == revisionFileName(firstFile, it->revision)) ||
            (it->fileName.startsWith(stem) && it->fileName.endsWith(u".pdf"_s)))
            return &*it;
    }
    return nullptr;
}

const ReportRegister::Entry* ReportRegister::otherOwner(const QString& fileName,
                                                        const QString& number) const {
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (it->number != number && it->fileName.compare(fileName, Qt::CaseInsensitive) == 0) return &*it;
    return nullptr;
}

void ReportRegister::append(const QDateTime& when, const Record& card, const Entry& issued) {
    // The hash is over the stored record's bytes; planIssue compares it against this value to tell
    // whether the card changed.
    const QByteArray cardHash = sha256Hex(card.bytes());
    // The cells follow the Column order and the header's thirteen titles.
    QStringList cells{when.toString(u"dd/MM/yyyy HH:mm:ss"_s),
                      trimmed(card.text(u"NumRap")),
                      trimmed(card.text(u"Cliente")),
                      trimmed(card.text(u"Analisi")),
                      trimmed(card.text(u"Campione")),
                      issued.fileName,
                      QString::fromLatin1(issued.pdfHash),
                      QString::fromLatin1(cardHash),
                      QString::number(issued.revision),
                      issued.replaces,
                      QString::fromLatin1(issued.replacesHash),
                      issued.reason,
                      issued.signer};
    QString error;
    // If the append fails, m_entries is left as it was, because the entry is added only after the
    // write succeeds.
    if (!appendLineSynced(path(), header(), csvLine(cells), &error))
        throw EngineError(u"il registro dei PDF non può essere aggiornato (%1)."_s.arg(error));
    // The in-memory number is the trimmed text without the formula-guard apostrophe, the same
    // value load restores.
    Entry e = issued;
    e.when = cells[kWhenColumn];
    e.number = cells[kNumberColumn];
    e.cardHash = cardHash;
    m_entries.push_back(std::move(e));
}

// ---- What to issue ----

IssuePlan planIssue(const ReportRegister& reg, const QString& number, const QByteArray& cardHash) {
    IssuePlan plan;
    const QString first = reportPdfName(number).value_or(QString());
    const ReportRegister::Entry* latest = reg.latestOf(number, first);
    // Records the target name and turns the plan into Taken when another report's line already
    // uses it. Otherwise plan.kind keeps the value set before the call.
    auto target = [&](const QString& fileName) {
        plan.fileName = fileName;
        if (const ReportRegister::Entry* other = reg.otherOwner(fileName, number)) {
            plan.kind = IssuePlan::Kind::Taken;
            plan.owner = *other;
        }
    };
    // With no earlier line, the first file name is used, unless another report holds it.
    if (!latest) {
        plan.kind = IssuePlan::Kind::First;
        target(first);
        return plan;
    }
    plan.latest = *latest;
    // For an unchanged card no new PDF is planned. The file on disk is hashed again; a changed,
    // missing or unreadable file gives Altered.
    if (latest->cardHash == cardHash) {
        plan.fileName = latest->fileName;
        plan.revision = latest->revision;
        const bool intact = fileSha256Hex(reg.folder() + u'/' + latest->fileName) == latest->pdfHash;
        plan.kind = intact ? IssuePlan::Kind::UpToDate : IssuePlan::Kind::Altered;
        return plan;
    }
    // Kind is set before target, so a taken name can still override it. For example, latest
    // revision 0 leads to revision 1 as "RdP_42-2026_rev1.pdf".
    plan.kind = IssuePlan::Kind::Revision;
    plan.revision = latest->revision + 1;
    target(revisionFileName(first, plan.revision));
    return plan;
}

QString revisionLine(int revision, const QDate& date, const QString& replaced, const QDate& replacedDate,
                     const QString& reason, double widthMm) {
    const QString head = u"Revisione %1 del %2: sostituisce %3 emesso il %4. Motivo: "_s.arg(
        QString::number(revision), date.toString(u"dd/MM/yyyy"_s), replaced,
        replacedDate.toString(u"dd/MM/yyyy"_s));
    // simplified() collapses inner whitespace runs and trims the reason.
    QString why = reason.simplified();
    // The line ends with one full stop, the reason's own if it has one.
    const QString whole =
        head + why + (why.endsWith(u'.') || why.endsWith(u'!') || why.endsWith(u'?') ? u""_s : u"."_s);
    // Without a width the whole line is returned; document() uses that form for the PDF's subject
    // and keywords.
    if (widthMm <= 0) return whole;
    const QFontMetricsF metrics(PageReport::font(u"Arial"_s, kMarginPoints, false));
    // The width is converted from millimetres into the page engine's units before measuring.
    const double room = widthMm * PageReport::kUnitsPerMm;
    auto fits = [&](const QString& text) { return metrics.horizontalAdvance(text) <= room; };
    if (fits(whole)) return whole;
    // The reason is cut, by whole characters, until the line fits with "…".
    while (!why.isEmpty()) {
        // One character is removed per pass, and the cut reason is ended with an ellipsis and a
        // full stop.
        why.chop(1);
        const QString cut = head + why.trimmed() + u"…."_s;
        if (fits(cut)) return cut;
    }
    // When even an empty reason does not fit, the fixed head itself is elided at the right.
    return metrics.elidedText(head, Qt::ElideRight, room);
}

// The outcome is kept for the caller; what() returns only "signature".
SignatureError::SignatureError(PdfSignature::Outcome outcome)
    : std::runtime_error("signature"), m_outcome(std::move(outcome)) {}

// ---- The documents ----

namespace {

// Runs `work` on a thread of its own while this one keeps taking its events, so a
// progress window repaints and sees Annulla while a slow disk syncs; what `work`
// throws is thrown here once it is over.
void whileResponsive(const std::function<void()>& work) {
    std::exception_ptr failure;
    QEventLoop loop;
    // The quit is queued to the loop's own thread. If the work ends before exec starts, the quit
    // is still delivered once the loop runs.
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The worker is joined only after the loop has quit, so `failure` is read after the worker's
    // last write to it.
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

} // namespace

QRectF ReportPdfMaker::revisionLineBox() {
    // In millimetres from the paper's top-left corner: the revision line spans x 12 to 198 and y
    // 288.4 to 291.6.
    return QRectF(12.0, 288.4, 186.0, 3.2);
}

QRectF ReportPdfMaker::signatureBox() {
    // The signature box spans x 137 to 199 and y 291.8 to 296.6, just below the revision line.
    return QRectF(137.0, 291.8, 62.0, 4.8);
}

ReportPdfMaker::ReportPdfMaker(QImage logo) : m_logo(std::move(logo)) {
    // The bottom margin of the archival page: the revision line, and the box of a visible signature.
    const double margin = 10.0;
    // Both boxes are moved 10 mm up and left, so the template is taken to measure from a 10 mm
    // margin.
    const QRectF line = revisionLineBox().translated(-margin, -margin);
    const QRectF box = signatureBox().translated(-margin, -margin);
    m_template = reportTemplate({TextBox{.name = u"txtRevisione"_s,
                                         .rect = line,
                                         .points = kMarginPoints,
                                         .vAlign = VAlign::Middle,
                                         .wrap = false},
                                 TextBox{.name = u"txtFirma"_s,
                                         .rect = box,
                                         .points = kSignaturePoints,
                                         .hAlign = HAlign::Center,
                                         .vAlign = VAlign::Middle}});
    m_template->setPortrait();
    // An archival PDF holds no transparency: a logo with alpha is laid on the white of the page once.
    if (m_logo.hasAlphaChannel()) {
        QImage flat(m_logo.size(), QImage::Format_RGB32);
        // Copying the resolution keeps the flattened logo printed at the same size.
        flat.setDotsPerMeterX(m_logo.dotsPerMeterX());
        flat.setDotsPerMeterY(m_logo.dotsPerMeterY());
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, m_logo);
        painter.end();
        m_logo = flat;
    }
}

ReportPdfMaker::~ReportPdfMaker() = default;

QByteArray ReportPdfMaker::document(const Record& card, const QDateTime& when, const PdfIssue& issue) {
    // The template is reused from card to card, so the revision line and the signature box are
    // written on every call, and cleared when not needed. Otherwise the last card's text would
    // stay.
    fillReportTemplate(*m_template, card, m_logo);
    QString line;
    QString info;
    // A revision line appears only when a revision number and the entry it replaces are both
    // given.
    if (issue.revision > 0 && issue.replaces) {
        const QDate replacedDate =
            QDateTime::fromString(issue.replaces->when, u"dd/MM/yyyy HH:mm:ss"_s).date();
        // The fitted line goes on the page, and the unfitted `info` goes into the document
        // information.
        line = revisionLine(issue.revision, when.date(), issue.replaces->fileName, replacedDate, issue.reason,
                            revisionLineBox().width());
        info =
            revisionLine(issue.revision, when.date(), issue.replaces->fileName, replacedDate, issue.reason);
    }
    m_template->text(u"txtRevisione"_s).setText(line);
    TextBox& box = m_template->text(u"txtFirma"_s);
    if (m_signer && m_signer->visible) {
        // A visible signer gets a shaded box with the holder, date and time; otherwise the box is
        // emptied and its colour is reset.
        box.background = QColor(0xE6, 0xE6, 0xFA);
        box.setText(u"Firmato digitalmente da %1\nil %2 alle %3"_s.arg(
            m_signer->certificate.holder, when.toString(u"dd/MM/yyyy"_s), when.toString(u"HH:mm"_s)));
    } else {
        box.background = QColor();
        box.setText({});
    }
    // prepare runs only after every text box has its final content.
    m_template->prepare();
    const QString analysis = trimmed(card.text(u"Analisi"));
    // The subject joins analysis and revision line with " - " when both exist, and otherwise uses
    // whichever one is present.
    Printing::PdfInfo pdfInfo{.title = u"Rapporto di prova n. "_s + trimmed(card.text(u"NumRap")),
                              .subject = info.isEmpty()       ? analysis
                                         : analysis.isEmpty() ? info
                                                              : analysis + u" - "_s + info,
                              .author = trimmed(card.text(u"Laboratorio")),
                              .creator = u"Campionix"_s,
                              .keywords = info,
                              .archival = true,
                              .created = when};
    return Printing::pdfDocument(*m_template, pdfInfo);
}

QString ReportPdfMaker::write(const Record& card, const PdfIssue& issue, ReportRegister& reg,
                              const QDateTime& when, const std::function<void()>& between) {
    QByteArray pdf = document(card, when, issue);
    if (m_signer) {
        PdfSignature::Outcome outcome;
        const PdfSignature::Request request{
            .box = m_signer->visible ? signatureBox() : QRectF(),
            .paper = m_template->paperSize(),
            .reason = issue.revision > 0
                          ? u"Revisione %1 del rapporto di prova n. %2"_s.arg(QString::number(issue.revision),
                                                                              trimmed(card.text(u"NumRap")))
                          : u"Emissione del rapporto di prova n. %1"_s.arg(trimmed(card.text(u"NumRap"))),
            .location = trimmed(card.text(u"Laboratorio"))};
        // Signing happens before anything touches the disk, so a failed signature leaves no file
        // and no register line.
        std::optional<QByteArray> signedPdf = PdfSignature::sign(pdf, *m_signer, request, when, &outcome);
        if (!signedPdf) throw SignatureError(outcome);
        pdf = std::move(*signedPdf);
    }
    // `between` runs before the folder is made or any file is written.
    if (between) between();
    const QString folder = reg.folder();
    // Made where missing, never through a symbolic link of the program folder.
    if (!Posix::Descriptor(Posix::openFolder(folder, true)))
        throw EngineError(
            u"la cartella %1 non può essere creata (%2)."_s.arg(folder, Posix::errorText(folder, errno)));
    const QString path = folder + u'/' + issue.fileName;
    ReportRegister::Entry issued;
    issued.fileName = issue.fileName;
    // The registered digest is taken over the final bytes, signed when a signer is set.
    issued.pdfHash = sha256Hex(pdf);
    issued.revision = issue.revision;
    if (issue.replaces) {
        issued.replaces = issue.replaces->fileName;
        issued.replacesHash = issue.replaces->pdfHash;
    }
    issued.reason = issue.reason.simplified();
    if (m_signer) issued.signer = m_signer->certificate.holder;
    const auto store = [&] {
        QString error;
        bool exists = false;
        // An issued PDF is never written over: a name already taken is refused.
        if (!createFileDurably(path, pdf, &error, &exists))
            throw EngineError(
                exists ? u"il file %1 esiste già e un PDF emesso non viene mai sostituito."_s.arg(path)
                       : u"il file %1 non può essere scritto (%2)."_s.arg(path, error));
        try {
            // The register line is written only after the file is in place. Only EngineError
            // triggers removing the file; other exceptions leave it.
            reg.append(when, card, issued);
        } catch (const EngineError&) {
            // Without its line the file was never issued: it goes, and the user is told.
            QFile::remove(path);
            throw;
        }
    };
    // In a long run the window stays alive while the file and its register line reach the disk.
    if (between)
        whileResponsive(store);
    else
        store();
    return path;
}

} // namespace campionix
