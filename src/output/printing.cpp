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

// Only the std::shared_ptr interface of qpdf.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

namespace campionix::Printing {

namespace {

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
    if (count == 0) throw EngineError(QStringLiteral("il documento non contiene pagine."));
    if (from <= 0) from = 1;
    if (to <= 0 || to > count) to = count;
    if (from > to) throw EngineError(QStringLiteral("le pagine richieste non sono nel documento."));
    QPainter painter;
    if (!painter.begin(&device)) throw EngineError(QStringLiteral("%1 non è disponibile.").arg(what));
    for (int i = from; i <= to; ++i) {
        if (i > from && !device.newPage()) {
            painter.end();
            throw EngineError(QStringLiteral("%1 non accetta una nuova pagina.").arg(what));
        }
        paintPage(painter, report.pages()[size_t(i - 1)]);
    }
    if (!painter.end()) throw EngineError(QStringLiteral("%1 non ha completato il documento.").arg(what));
}

} // namespace

void setDialogHook(std::function<bool(QPrinter&)> hook) {
    dialogHook() = std::move(hook);
}

void printTo(QPrinter& printer, const PageReport& report, int from, int to) {
    printer.setFullPage(true);
    drawPages(printer, report, from, to, QStringLiteral("la stampante"));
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
    printer.setFromTo(0, 0);
    if (dialogHook()) {
        if (!dialogHook()(printer)) return false;
    } else {
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(QStringLiteral("Stampa"));
        dialog.setMinMax(1, std::max(1, count));
        dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintShowPageSize);
        const int answer = dialog.exec();
        giveBackActivation(parent);
        if (answer != QDialog::Accepted) return false;
    }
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

QByteArray pdfDocument(const PageReport& report, const PdfInfo& info) {
    QByteArray drawn;
    {
        QBuffer buffer(&drawn);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(orientationOf(report));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(1200);
        writer.setTitle(info.title);
        writer.setCreator(info.creator);
        drawPages(writer, report, 0, 0, QStringLiteral("il generatore di PDF"));
    }
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("document.pdf", drawn.constData(), size_t(drawn.size()));
        QPDFObjectHandle trailer = pdf.getTrailer();
        QPDFObjectHandle old = trailer.getKey("/Info");
        QPDFObjectHandle fields = QPDFObjectHandle::newDictionary();
        if (old.isDictionary())
            for (const std::string& key : {std::string("/CreationDate"), std::string("/Producer")})
                if (old.hasKey(key)) fields.replaceKey(key, old.getKey(key));
        auto set = [&](const char* key, const QString& value) {
            fields.replaceKey(key, QPDFObjectHandle::newUnicodeString(value.toStdString()));
        };
        set("/Title", info.title);
        set("/Subject", info.subject);
        set("/Author", info.author);
        set("/Creator", info.creator);
        trailer.replaceKey("/Info", pdf.makeIndirectObject(fields));

        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.setCompressStreams(false);
        writer.setDecodeLevel(qpdf_dl_generalized);
        writer.setPreserveEncryption(false);
        writer.setObjectStreamMode(qpdf_o_disable);
        writer.write();
        const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(out->getBuffer()), qsizetype(out->getSize()));
    } catch (const std::exception& e) {
        throw EngineError(QStringLiteral("il documento PDF non può essere composto (%1).")
                              .arg(QString::fromUtf8(e.what())));
    }
}

void exportPdf(const PageReport& report, const QString& path, const PdfInfo& info) {
    const QByteArray document = pdfDocument(report, info);
    QString error;
    if (!replaceFileDurably(path, document, &error))
        throw EngineError(QStringLiteral("il file %1 non può essere scritto (%2).").arg(path, error));
}

} // namespace campionix::Printing
