#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace campionix {

class PageReport;
class Record;

// The documents a laboratory issues: the PDF of a stored report card under
// Rapporti_PDF/<year>/ and the register of every PDF made there.

// The PDF's file name for a report number: "42/2026" -> "RdP_42-2026.pdf" (every character but
// letters, accented ones included, 0-9, '-' and '_' becomes '-'); no name for an empty number.
std::optional<QString> reportPdfName(const QString& number);

// The folder of a year's PDFs, from the path of the year's archive ("…/2026.rap").
QString reportPdfFolder(const QString& archivePath);

// SHA-256 as sha256sum prints it (64 small hex digits); the file's, or empty when it cannot be read.
QByteArray sha256Hex(const QByteArray& bytes);
QByteArray fileSha256Hex(const QString& path);

// The register of one folder: a UTF-8 CSV file with a byte-order mark, ';' between cells, one
// line per PDF made, only ever appended to.
class ReportRegister {
  public:
    explicit ReportRegister(QString folder);

    // Reads the last line of every file name; a missing register is empty. Throws EngineError when
    // it cannot be read.
    void load();

    struct Entry {
        QByteArray pdfHash;
        QByteArray cardHash;
    };
    const Entry* last(const QString& fileName) const;
    // The PDF exists, its bytes are those of its last line, and that line's card is `cardHash`.
    bool upToDate(const QString& fileName, const QByteArray& cardHash) const;

    // Appends the line of a PDF just made. Throws EngineError when it cannot be written.
    void append(const QDateTime& when, const Record& card, const QString& fileName,
                const QByteArray& pdfHash);

    QString folder() const { return m_folder; }
    QString path() const;
    static QByteArray header();
    // One line of cells, quoted where needed, ended by CR LF.
    static QByteArray csvLine(const QStringList& cells);
    static QStringList splitCsvLine(QStringView line);

  private:
    QString m_folder;
    std::map<QString, Entry> m_last;
};

// Makes the PDFs of stored report cards: the printed page of the card as an archival PDF, written
// durably, then its register line. One page template and one logo serve many cards.
class ReportPdfMaker {
  public:
    explicit ReportPdfMaker(QImage logo);
    ~ReportPdfMaker();

    // The whole document of `card` (its stored record).
    QByteArray document(const Record& card, const QDateTime& when);
    // Writes it as `fileName` in the register's folder and registers it; returns its path.
    // `between`, given by a long run, runs after composing, and the file and its register line are
    // then written on a thread of their own while this one keeps taking its events (the run's
    // window repaints during a slow sync). Throws EngineError when the file or its line cannot be
    // written.
    QString write(const Record& card, const QString& fileName, ReportRegister& reg, const QDateTime& when,
                  const std::function<void()>& between = {});

  private:
    std::unique_ptr<PageReport> m_template;
    QImage m_logo;
};

} // namespace campionix
