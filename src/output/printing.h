#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

class QPrinter;
class QWidget;

namespace campionix {

class PageReport;

namespace Printing {

// Prints the prepared pages of `report` after the system print dialog (printer, copies, pages) on
// the default printer, the document name as the job title. Returns false when the user cancels;
// throws EngineError when the printer fails.
bool print(QWidget* parent, const PageReport& report);

// Draws pages `from`..`to` (1-based, inclusive; 0 for all) on a printer already set up, full page.
// Throws EngineError when the printer does not start, take a page or finish.
void printTo(QPrinter& printer, const PageReport& report, int from = 0, int to = 0);

// Replaces the print dialog: the hook sets up the printer (a PDF file in tests) and returns true to
// print, false to cancel. An empty hook restores the dialog.
void setDialogHook(std::function<bool(QPrinter&)> hook);

// The modal, maximised preview window at 100 %; `pageNavigation` adds page thumbnails and the
// first/previous/next/last commands. Returns when the user closes it.
void preview(QWidget* parent, PageReport& report, bool pageNavigation);

// What the PDF file records about itself.
struct PdfInfo {
    QString title;
    QString subject;
    QString author;
    QString creator;
    QString keywords = {}; // written only when not empty
    // An archival document (PDF/A-1b): fonts embedded, the same information in the document
    // information and in its XMP packet, compressed streams; `created` dates both.
    bool archival = false;
    QDateTime created = {};
};

// The prepared pages as a PDF document: drawn by Qt's PDF writer, then rewritten with `info` in
// the document information, no encryption, all permissions; streams uncompressed unless archival.
QByteArray pdfDocument(const PageReport& report, const PdfInfo& info);

// Writes that document to `path`, replacing the old file only when the new one is whole; throws
// EngineError when the file cannot be written (the old file is then left as it was).
void exportPdf(const PageReport& report, const QString& path, const PdfInfo& info);

} // namespace Printing
} // namespace campionix
