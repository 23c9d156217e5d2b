// Builds the user guide Guida.pdf from its HTML source, with the pages of the online help
// appended, so that the guide ships with every build and always says what the help says:
//   campionix_mkguide <guida.html> <Guida.pdf>
// A4, numbered pages; title, author and subject in the document information.
#include "app/helptexts.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QUrl>

#include <memory>

#include <cstdio>
#include <exception>

using namespace campionix;
using namespace Qt::StringLiterals;

namespace {

const QString kTitle = u"Campionix - Guida all'utilizzo del software"_s;
const QString kAuthor = u"Velmaris Software"_s;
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

// A chapter of the guide: its heading as the index shows it and its first page.
struct Chapter {
    QString title;
    int page = 0;
};

QString plainText(QString html) {
    html.remove(QRegularExpression(u"<[^>]*>"_s));
    QTextDocument d;
    d.setHtml(html);
    return d.toPlainText().simplified();
}

// Every <h1> but the index's own heading.
QList<Chapter> chaptersOf(const QString& html) {
    QList<Chapter> out;
    static const QRegularExpression h1(u"<h1[^>]*>(.*?)</h1>"_s,
                                       QRegularExpression::DotMatchesEverythingOption);
    for (auto it = h1.globalMatch(html); it.hasNext();) {
        const QString title = plainText(it.next().captured(1));
        if (title != u"Indice"_s) out << Chapter{title, 0};
    }
    return out;
}

QString withIndex(QString html, const QList<Chapter>& chapters) {
    QString rows;
    for (const Chapter& c : chapters)
        rows += u"<tr><td>"_s + c.title.toHtmlEscaped() + u"</td><td align=\"right\">"_s +
                (c.page ? QString::number(c.page) : QString()) + u"</td></tr>"_s;
    return html.replace(u"<!-- INDICE -->"_s,
                        u"<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\">"_s + rows +
                            u"</table>"_s);
}

// The guide laid out on A4 pages of the PDF device, with 20 mm margins and a footer.
class Pages {
  public:
    Pages(QPdfWriter& device, const QString& folder) : m_device(device), m_folder(folder) {
        const qreal dpi = device.resolution();
        m_margin = 20.0 / 25.4 * dpi;
        m_page = QSizeF(device.width(), device.height());
    }

    void layOut(const QString& html) {
        m_doc = std::make_unique<QTextDocument>();
        // Pictures are found beside the source.
        m_doc->setBaseUrl(QUrl::fromLocalFile(m_folder + u'/'));
        m_doc->setMetaInformation(QTextDocument::DocumentUrl, m_doc->baseUrl().toString());
        m_doc->documentLayout()->setPaintDevice(&m_device);
        QFont body;
        body.setFamilies({u"Liberation Sans"_s, u"Arial"_s, u"DejaVu Sans"_s});
        body.setPointSizeF(10.5);
        m_doc->setDefaultFont(body);
        m_doc->setHtml(html);
        // Frame margins are given in CSS pixels (96 per inch); the layout scales them to the device.
        const qreal css = m_margin * 96.0 / m_device.resolution();
        QTextFrameFormat frame = m_doc->rootFrame()->frameFormat();
        frame.setMargin(css);
        frame.setBottomMargin(css * 1.4); // room for the footer
        m_doc->rootFrame()->setFrameFormat(frame);
        m_doc->setPageSize(m_page);
    }

    // The page on which each first-level heading after the index starts.
    QList<int> chapterPages() const {
        QList<int> out;
        bool indexSeen = false;
        for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
            if (b.blockFormat().headingLevel() != 1) continue;
            if (!indexSeen && b.text().simplified() == u"Indice"_s) {
                indexSeen = true;
                continue;
            }
            const qreal top = m_doc->documentLayout()->blockBoundingRect(b).top();
            out << int(top / m_page.height()) + 1;
        }
        return out;
    }

    void print(QPdfWriter& device) {
        QPainter painter(&device);
        QFont footer;
        footer.setFamilies({u"Liberation Sans"_s, u"Arial"_s, u"DejaVu Sans"_s});
        footer.setPointSizeF(8.5);
        const int count = m_doc->pageCount();
        for (int page = 1; page <= count; ++page) {
            if (page > 1) device.newPage();
            painter.save();
            const QRectF view(0, (page - 1) * m_page.height(), m_page.width(), m_page.height());
            painter.translate(0, -view.top());
            painter.setClipRect(view);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = view;
            context.palette.setColor(QPalette::Text, Qt::black);
            m_doc->documentLayout()->draw(&painter, context);
            painter.restore();
            if (page == 1) continue; // the cover has no footer
            painter.setFont(footer);
            painter.setPen(QColor(0x55, 0x55, 0x55));
            const qreal y = m_page.height() - m_margin * 0.9;
            painter.drawLine(QPointF(m_margin, y), QPointF(m_page.width() - m_margin, y));
            const QRectF line(m_margin, y + 8, m_page.width() - 2 * m_margin, m_margin * 0.5);
            painter.drawText(line, Qt::AlignLeft | Qt::AlignTop, kTitle);
            painter.drawText(line, Qt::AlignRight | Qt::AlignTop, u"Pagina "_s + QString::number(page));
        }
    }

  private:
    QPdfWriter& m_device;
    QString m_folder;
    std::unique_ptr<QTextDocument> m_doc;
    qreal m_margin = 0;
    QSizeF m_page;
};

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

    QTemporaryDir work;
    const QString plain = work.filePath(u"guida.pdf"_s);
    {
        QPdfWriter pdf(plain);
        pdf.setTitle(kTitle);
        pdf.setCreator(u"Campionix"_s);
        pdf.setResolution(300);
        pdf.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        Pages pages(pdf, QFileInfo(source).absolutePath());

        // The index is laid out twice: once to learn on which page each chapter starts
        // (it has a page of its own, so its numbers do not move the chapters), then for good.
        QList<Chapter> chapters = chaptersOf(html);
        pages.layOut(withIndex(html, chapters));
        const QList<int> starts = pages.chapterPages();
        for (qsizetype i = 0; i < chapters.size() && i < starts.size(); ++i)
            chapters[i].page = starts[i];
        pages.layOut(withIndex(html, chapters));
        pages.print(pdf);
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
