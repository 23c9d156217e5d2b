#pragma once

#include "output/pdfsignature.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace campionix {

class PageReport;
class Record;

// The documents a laboratory issues: the PDF of a stored report card under
// Rapporti_PDF/<year>/ and the register of every PDF made there. An issued PDF is never replaced:
// a card changed since its issue gets a revision beside it, with its reason.

// The PDF's file name for a report number: "42/2026" -> "RdP_42-2026.pdf" (every character but
// letters, accented ones included, 0-9, '-' and '_' becomes '-'); no name for an empty number.
std::optional<QString> reportPdfName(const QString& number);
// The file of revision `revision` beside the first one: "RdP_42-2026.pdf", 2 -> "RdP_42-2026_rev2.pdf".
QString revisionFileName(const QString& firstFile, int revision);

// The folder of a year's PDFs, from the path of the year's archive ("…/2026.rap").
QString reportPdfFolder(const QString& archivePath);

// SHA-256 as sha256sum prints it (64 small hex digits); the file's, or empty when it cannot be read.
QByteArray sha256Hex(const QByteArray& bytes);
QByteArray fileSha256Hex(const QString& path);

// The register of one folder: a UTF-8 CSV file with a byte-order mark, ';' between cells, one
// line per PDF issued, only ever appended to. A register written before revisions existed has
// eight columns; its lines read as first issues.
class ReportRegister {
  public:
    explicit ReportRegister(QString folder);

    // Reads every line; a missing register is empty. Throws EngineError when it cannot be read.
    void load();

    struct Entry {
        QString when; // "dd/MM/yyyy HH:mm:ss"
        QString number;
        QString fileName;
        QByteArray pdfHash;
        QByteArray cardHash;
        int revision = 0;
        QString replaces; // the file this revision replaces
        QByteArray replacesHash;
        QString reason;
        QString signer; // the holder of the certificate that signed it, if signed
    };
    const std::vector<Entry>& entries() const { return m_entries; }
    // The last line of the PDFs of report `number` (its first PDF `firstFile` and its revisions).
    const Entry* latestOf(const QString& number, const QString& firstFile) const;
    // A line of another report whose file is `fileName`, letter case aside (a share that ignores
    // case makes them one file).
    const Entry* otherOwner(const QString& fileName, const QString& number) const;

    // Appends the line of a PDF just issued. Throws EngineError when it cannot be written.
    void append(const QDateTime& when, const Record& card, const Entry& issued);

    QString folder() const { return m_folder; }
    QString path() const;
    static QByteArray header();
    // One line of cells, quoted where needed, ended by CR LF.
    static QByteArray csvLine(const QStringList& cells);
    static QStringList splitCsvLine(QStringView line);

  private:
    QString m_folder;
    std::vector<Entry> m_entries;
};

// What asking for the PDF of a stored card means, from the register.
struct IssuePlan {
    enum class Kind {
        First,    // no PDF of this report yet: `fileName` is made
        UpToDate, // the latest PDF is of this very card and its bytes are those registered
        Revision, // the card changed since the latest PDF: revision `revision` as `fileName`
        Altered,  // the latest PDF of this card is no longer the one registered (changed or removed)
        Taken,    // `fileName` belongs to another report (`owner`)
    };
    Kind kind = Kind::First;
    QString fileName;
    int revision = 0;
    std::optional<ReportRegister::Entry> latest;
    std::optional<ReportRegister::Entry> owner;
};
// `number` must have a file name (reportPdfName).
IssuePlan planIssue(const ReportRegister& reg, const QString& number, const QByteArray& cardHash);

// The line a revision carries in the bottom margin of its page, in its document information and
// its XMP: "Revisione <n> del <date>: sostituisce <file> emesso il <date>. Motivo: <reason>.".
// With `widthMm`, fitted to one line of the margin's font: the reason is cut with "…" if needed.
QString revisionLine(int revision, const QDate& date, const QString& replaced, const QDate& replacedDate,
                     const QString& reason, double widthMm = 0);

// What one PDF is: its file, and for a revision what it replaces and why.
struct PdfIssue {
    QString fileName = {};
    int revision = 0;
    std::optional<ReportRegister::Entry> replaces = {};
    QString reason = {};
};

// A signature could not be made: nothing was issued.
class SignatureError : public std::runtime_error {
  public:
    explicit SignatureError(PdfSignature::Outcome outcome);
    PdfSignature::Outcome outcome() const { return m_outcome; }

  private:
    PdfSignature::Outcome m_outcome;
};

// Makes the PDFs of stored report cards: the printed page of the card as an archival PDF (for a
// revision with its revision line), signed when a signer is set, put in place as a new file (never
// over another), then its register line. One page template and one logo serve many cards.
class ReportPdfMaker {
  public:
    explicit ReportPdfMaker(QImage logo);
    ~ReportPdfMaker();

    void setSigner(std::optional<PdfSignature::Signer> signer) { m_signer = std::move(signer); }
    const std::optional<PdfSignature::Signer>& signer() const { return m_signer; }

    // The whole unsigned document of `card` (its stored record).
    QByteArray document(const Record& card, const QDateTime& when, const PdfIssue& issue = {});
    // Issues it as `issue.fileName` in the register's folder and registers it; returns its path.
    // `between`, given by a long run, runs after composing and signing, and the file and its register
    // line are then written on a thread of their own while this one keeps taking its events (the
    // run's window repaints during a slow sync). Throws SignatureError when the signature fails, and
    // EngineError when the file or its line cannot be written; either way nothing is issued.
    QString write(const Record& card, const PdfIssue& issue, ReportRegister& reg, const QDateTime& when,
                  const std::function<void()>& between = {});

    // Where the bottom margin's lines go, in mm from the paper's top-left corner.
    static QRectF revisionLineBox();
    static QRectF signatureBox();

  private:
    std::unique_ptr<PageReport> m_template;
    QImage m_logo;
    std::optional<PdfSignature::Signer> m_signer;
};

} // namespace campionix
