#pragma once

#include <QMap>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QWidget;

namespace campionix::test {

// A print or preview window as it looks on a 1366 x 768 screen.
QPixmap shot(QWidget* w);

// A word of a PDF page as pdftotext -bbox finds it, in points from the page's top-left corner.
struct PdfWord {
    int page = 0; // 1-based
    QString text;
    QRectF box;
};

// The text of the whole document laid out as on the page (pdftotext -layout).
QString pdfLayoutText(const QString& path);
// Every word with its box.
QList<PdfWord> pdfWords(const QString& path);
// The first word equal to `text` on or after the given position in the word list, or nullptr.
const PdfWord* findWord(const QList<PdfWord>& words, const QString& text, int page = 1);
// pdfinfo's fields ("Title", "Pages", "Page size", ...).
QMap<QString, QString> pdfInfo(const QString& path);
// pdffonts' table, one line per font (header removed).
QStringList pdfFonts(const QString& path);

// What PDFBox's preflight validator (PDF/A-1b) says of each file, in one run of the Java runtime:
// nothing for a valid file, else its findings ("1.2.2 : Body Syntax error, ..."). A file the
// validator did not report on is listed with "no verdict".
QMap<QString, QStringList> pdfaFindings(const QStringList& paths);

inline constexpr double kPtPerMm = 72.0 / 25.4;

} // namespace campionix::test
