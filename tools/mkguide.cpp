// Builds the user guide Guida.pdf from its HTML source, with the pages of the online help
// appended, so that the guide ships with every build and always says what the help says:
//   campionix_mkguide <guida.html> <Guida.pdf>
// A4, numbered pages; title, author and subject in the document information.
#include "app/helptexts.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>
#include <exception>

using namespace campionix;
using namespace Qt::StringLiterals;

namespace {

const QString kTitle = u"Campionix - Guida all'utilizzo del software"_s;
const QString kAuthor = u"Campionix Software"_s;
const QString kSubject = u"Manuale d'uso di Campionix: clienti, modelli di analisi e rapporti di prova"_s;

// The help topics as the last chapter of the guide.
QString helpChapter() {
    QString html = u"<h1 style=\"page-break-before: always\">Appendice: la guida in linea</h1>"
                   u"<p>Ogni finestra del programma ha un pulsante di guida che apre una pagina dedicata. "
                   u"Le pagine sono riportate qui per intero.</p>"_s;
    for (const HelpTopic& t : HelpTexts::topics()) {
        html += u"<h2>"_s + t.title.toHtmlEscaped() + u"</h2>"_s;
        for (const QString& p : t.paragraphs)
            html += u"<p>"_s + p.toHtmlEscaped() + u"</p>"_s;
    }
    return html;
}

void setInfo(const QString& in, const QString& out) {
    QPDF pdf;
    const QByteArray inName = QFile::encodeName(in);
    pdf.processFile(inName.constData());
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(kTitle.toStdString()));
    info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(kAuthor.toStdString()));
    info.replaceKey("/Subject", QPDFObjectHandle::newUnicodeString(kSubject.toStdString()));
    // The writer keeps the name's pointer until it has written: the bytes must outlive it.
    const QByteArray outName = QFile::encodeName(out);
    QPDFWriter writer(pdf, outName.constData());
    writer.write();
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <guida.html> <Guida.pdf>\n", argv[0]);
        return 2;
    }
    const QString source = QFile::decodeName(argv[1]);
    const QString target = QFile::decodeName(argv[2]);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QString html = QString::fromUtf8(in.readAll());
    html.replace(u"<!-- GUIDA IN LINEA -->"_s, helpChapter());

    QTextDocument doc;
    // Pictures are found beside the source.
    doc.setBaseUrl(QUrl::fromLocalFile(QFileInfo(source).absolutePath() + u'/'));
    doc.setMetaInformation(QTextDocument::DocumentUrl, doc.baseUrl().toString());
    QFont body;
    body.setFamilies({u"Liberation Sans"_s, u"Arial"_s, u"DejaVu Sans"_s});
    body.setPointSizeF(10.5);
    doc.setDefaultFont(body);
    doc.setHtml(html);

    QTemporaryDir work;
    const QString plain = work.filePath(u"guida.pdf"_s);
    {
        QPdfWriter pdf(plain);
        pdf.setTitle(kTitle);
        pdf.setCreator(u"Campionix"_s);
        pdf.setResolution(300);
        pdf.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        doc.print(&pdf);
    }
    // Written beside the target and renamed over it when whole.
    const QString partial = target + u".part"_s;
    try {
        setInfo(plain, partial);
        QFile::remove(target);
        if (!QFile::rename(partial, target)) {
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& e) {
        QFile::remove(partial);
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
