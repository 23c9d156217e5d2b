/*
 * Turns a prepared PageReport into printed sheets, a preview window or the bytes of a PDF file.
 * Every drawing route goes through drawPages, which clamps the requested page range, paints each
 * prepared page on a Qt paged device and turns any device failure into EngineError. print sets up
 * an A4 printer in the report's orientation, lets either the dialog hook or the system dialog
 * configure it, then passes the chosen range to printTo. pdfDocument draws with QPdfWriter into
 * memory, reopens the result with qpdf to rebuild the document information dictionary (and, for
 * archival output, to match it with the XMP packet), then serialises it again; exportPdf writes
 * those bytes to disk with replaceFileDurably.
 */
#include "output/printing.h"

#include "output/frmanteprima.h"
#include "output/pageengine.h"
#include "storage/durablefile.h"
#include "ui/services.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

namespace campionix::Printing {

namespace {

// The hook lives in a function-local static so it exists from its first use; while it holds an
// empty std::function, print shows the system dialog.
std::function<bool(QPrinter&)>& dialogHook() {
    static std::function<bool(QPrinter&)> h;
    return h;
}

QPageLayout::Orientation orientationOf(const PageReport& report) {
    return report.isPortrait() ? QPageLayout::Portrait : QPageLayout::Landscape;
}

// Every page in `from`..`to` of the prepared pages.
void drawPages(QPagedPaintDevice& device, const PageReport& report, int from, int to, const QString& what) {
    const int count = int(report.pages().size());
    // An empty report is an error rather than an empty document, and this is checked before a
    // painter is started on the device.
    if (count == 0) throw EngineError(QStringLiteral("il documento non contiene pagine."));
    // Clamps to the report's 1-based page range: with 5 pages, from=0 and to=9 draw pages 1 to 5,
    // while from=4 and to=2 throw.
    if (from <= 0) from = 1;
    if (to <= 0 || to > count) to = count;
    if (from > to) throw EngineError(QStringLiteral("le pagine richieste non sono nel documento."));
    QPainter painter;
    // `what` names the device in the user-facing messages, for example "la stampante" when
    // printing.
    if (!painter.begin(&device)) throw EngineError(QStringLiteral("%1 non è disponibile.").arg(what));
    for (int i = from; i <= to; ++i) {
        // Starting the painter already opens the first page, so a new page is asked for only from
        // the second drawn page on; the painter is ended before throwing so the device is not left
        // in the middle of a document.
        if (i > from && !device.newPage()) {
            painter.end();
            throw EngineError(QStringLiteral("%1 non accetta una nuova pagina.").arg(what));
        }
        // The range is 1-based but the prepared pages are indexed from 0, hence i - 1.
        paintPage(painter, report.pages()[size_t(i - 1)]);
    }
    if (!painter.end()) throw EngineError(QStringLiteral("%1 non ha completato il documento.").arg(what));
}

} // namespace

void setDialogHook(std::function<bool(QPrinter&)> hook) {
    dialogHook() = std::move(hook);
}

void printTo(QPrinter& printer, const PageReport& report, int from, int to) {
    // Full page puts the painter's origin at the paper's corner instead of the printable area, as
    // the pages are laid out on the whole sheet.
    printer.setFullPage(true);
    drawPages(printer, report, from, to, QStringLiteral("la stampante"));
    // Checked after drawing because a job can fail or be aborted without any painter call having
    // returned false.
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted)
        throw EngineError(QStringLiteral("la stampa non è stata completata dalla stampante."));
}

bool print(QWidget* parent, const PageReport& report) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(report.documentName());
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(orientationOf(report));
    printer.setFullPage(true);
    const int count = int(report.pages().size());
    // (0, 0) clears any page range, so the dialog opens on all pages.
    printer.setFromTo(0, 0);
    // With a hook installed, the hook alone configures the printer and decides whether to print;
    // no dialog is built.
    if (dialogHook()) {
        if (!dialogHook()(printer)) return false;
    } else {
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(QStringLiteral("Stampa"));
        // The limits stay at least 1 even for an empty report; drawPages then throws for it.
        dialog.setMinMax(1, std::max(1, count));
        dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintShowPageSize);
        const int answer = dialog.exec();
        // Called right after the dialog closes, whether or not it was accepted.
        giveBackActivation(parent);
        if (answer != QDialog::Accepted) return false;
    }
    // Both stay 0, meaning all pages, for any range other than an explicit page range.
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    printTo(printer, report, from, to);
    return true;
}

void preview(QWidget* parent, PageReport& report, bool pageNavigation) {
    TfrmAnteprima window(report, pageNavigation, parent);
    runModal(&window);
}

namespace {

// A text as XML character data: markup escaped, control characters as blanks.
QString xmlText(const QString& text) {
    // toHtmlEscaped escapes the markup characters; every code point below 0x20, tab and newline
    // included, then becomes a blank.
    QString out = text.toHtmlEscaped();
    for (QChar& c : out)
        if (c.unicode() < 0x20) c = u' ';
    return out;
}

// The XMP packet of an archival document: the document information again, and the PDF/A-1b claim.
QByteArray xmpPacket(const PdfInfo& info, const QString& producer, const QString& when) {
    // The seven arguments fill %1 to %7 in order; %6 occurs three times and each takes the same
    // date, which is not escaped because it is a formatted timestamp. %7 is either empty or a
    // whole Keywords element line, so the Producer block gains Keywords only when keywords are
    // given.
    const QString xmp =
        QStringLiteral(
            "<?xpacket begin=\"\xFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
            " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
            "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
            "   <dc:format>application/pdf</dc:format>\n"
            "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n"
            "   <dc:description><rdf:Alt><rdf:li "
            "xml:lang=\"x-default\">%2</rdf:li></rdf:Alt></dc:description>\n"
            "   <dc:creator><rdf:Seq><rdf:li>%3</rdf:li></rdf:Seq></dc:creator>\n"
            "  </rdf:Description>\n"
            "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
            "   <xmp:CreatorTool>%4</xmp:CreatorTool>\n"
            "   <xmp:CreateDate>%6</xmp:CreateDate>\n"
            "   <xmp:ModifyDate>%6</xmp:ModifyDate>\n"
            "   <xmp:MetadataDate>%6</xmp:MetadataDate>\n"
            "  </rdf:Description>\n"
            "  <rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
            "   <pdf:Producer>%5</pdf:Producer>\n%7"
            "  </rdf:Description>\n"
            "  <rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
            "   <pdfaid:part>1</pdfaid:part>\n"
            "   <pdfaid:conformance>B</pdfaid:conformance>\n"
            "  </rdf:Description>\n"
            " </rdf:RDF>\n"
            "</x:xmpmeta>\n"
            "<?xpacket end=\"w\"?>")
            .arg(xmlText(info.title), xmlText(info.subject), xmlText(info.author), xmlText(info.creator),
                 xmlText(producer), when,
                 info.keywords.isEmpty()
                     ? QString()
                     : QStringLiteral("   <pdf:Keywords>%1</pdf:Keywords>\n").arg(xmlText(info.keywords)));
    // The begin attribute holds U+FEFF, which toUtf8 writes as its UTF-8 byte sequence.
    return xmp.toUtf8();
}

} // namespace

QByteArray pdfDocument(const PageReport& report, const PdfInfo& info) {
    // An archival document names its maker and its date the same way in both places.
    const QDateTime created = (info.created.isValid() ? info.created : QDateTime::currentDateTime()).toUTC();
    const QString producer =
        QStringLiteral("Qt %1, qpdf %2")
            .arg(QString::fromLatin1(qVersion()), QString::fromStdString(QPDF::QPDFVersion()));
    QByteArray drawn;
    {
        // Buffer and writer live only in this block, so both are destroyed before qpdf reads
        // `drawn`.
        QBuffer buffer(&drawn);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        if (info.archival) {
            writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
            writer.setDocumentXmpMetadata(
                xmpPacket(info, producer, created.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"))));
        }
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(orientationOf(report));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // 1200 units per inch are the device coordinates paintPage draws in.
        writer.setResolution(1200);
        writer.setTitle(info.title);
        writer.setCreator(info.creator);
        drawPages(writer, report, 0, 0, QStringLiteral("il generatore di PDF"));
    }
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        // qpdf parses the drawn bytes from memory; the name only labels its messages, and warnings
        // are suppressed.
        pdf.processMemoryFile("document.pdf", drawn.constData(), size_t(drawn.size()));
        QPDFObjectHandle trailer = pdf.getTrailer();
        QPDFObjectHandle old = trailer.getKey("/Info");
        // A fresh dictionary replaces the old Info, so only keys set here survive: for a
        // non-archival document just CreationDate and Producer are carried over from the drawn
        // one, everything else comes from `info`.
        QPDFObjectHandle fields = QPDFObjectHandle::newDictionary();
        auto set = [&](const char* key, const QString& value) {
            // toStdString yields UTF-8, which newUnicodeString takes as its input.
            fields.replaceKey(key, QPDFObjectHandle::newUnicodeString(value.toStdString()));
        };
        if (info.archival) {
            // The same instant as the XMP dates, in the PDF date syntax with a Z for UTC.
            const QString date = created.toString(QStringLiteral("'D:'yyyyMMddHHmmss'Z'"));
            set("/CreationDate", date);
            set("/ModDate", date);
            set("/Producer", producer);
        } else if (old.isDictionary()) {
            for (const std::string& key : {std::string("/CreationDate"), std::string("/Producer")})
                if (old.hasKey(key)) fields.replaceKey(key, old.getKey(key));
        }
        set("/Title", info.title);
        set("/Subject", info.subject);
        set("/Author", info.author);
        set("/Creator", info.creator);
        if (!info.keywords.isEmpty()) set("/Keywords", info.keywords);
        // The trailer is repointed to a new indirect object, leaving the drawn Info dictionary
        // unreferenced.
        trailer.replaceKey("/Info", pdf.makeIndirectObject(fields));

        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        // A non-archival file is written with generalised stream filters decoded and the streams
        // left uncompressed.
        if (!info.archival) {
            writer.setCompressStreams(false);
            writer.setDecodeLevel(qpdf_dl_generalized);
        }
        // PDF/A wants an end of line before every `endstream`.
        if (info.archival) writer.setNewlineBeforeEndstream(true);
        // Encryption of the drawn file is not carried over, and object streams are not used, so
        // each object is written on its own.
        writer.setPreserveEncryption(false);
        writer.setObjectStreamMode(qpdf_o_disable);
        writer.write();
        const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
        // The bytes are copied into a QByteArray before the qpdf buffer is released with its
        // shared pointer.
        return QByteArray(reinterpret_cast<const char*>(out->getBuffer()), qsizetype(out->getSize()));
    } catch (const std::exception& e) {
        throw EngineError(QStringLiteral("il documento PDF non può essere composto (%1).")
                              .arg(QString::fromUtf8(e.what())));
    }
}

void exportPdf(const PageReport& report, const QString& path, const PdfInfo& info) {
    const QByteArray document = pdfDocument(report, info);
    QString error;
    // The message names the path and the reason replaceFileDurably gave.
    if (!replaceFileDurably(path, document, &error))
        throw EngineError(QStringLiteral("il file %1 non può essere scritto (%2).").arg(path, error));
}

} // namespace campionix::Printing
