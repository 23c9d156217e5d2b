#include "support/pdftools.h"

#include <QWidget>

#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace campionix::test {

QPixmap shot(QWidget* w) {
    w->setWindowState(Qt::WindowNoState);
    w->resize(1366, 768);
    return w->grab();
}

namespace {

QByteArray run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
        return {};
    }
    return p.readAllStandardOutput();
}

} // namespace

QString pdfLayoutText(const QString& path) {
    return QString::fromUtf8(
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}));
}

QList<PdfWord> pdfWords(const QString& path) {
    QList<PdfWord> words;
    QXmlStreamReader xml(
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}));
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"page") ++page;
        if (xml.name() != u"word") continue;
        const auto a = xml.attributes();
        const double x0 = a.value(QStringLiteral("xMin")).toDouble(),
                     top = a.value(QStringLiteral("yMin")).toDouble();
        const double x1 = a.value(QStringLiteral("xMax")).toDouble(),
                     bottom = a.value(QStringLiteral("yMax")).toDouble();
        words.push_back({page, xml.readElementText(), QRectF(QPointF(x0, top), QPointF(x1, bottom))});
    }
    return words;
}

const PdfWord* findWord(const QList<PdfWord>& words, const QString& text, int page) {
    for (const PdfWord& w : words)
        if (w.page == page && w.text == text) return &w;
    return nullptr;
}

QMap<QString, QString> pdfInfo(const QString& path) {
    QMap<QString, QString> info;
    const QStringList lines = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {path})).split(u'\n');
    for (const QString& line : lines) {
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0) info.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return info;
}

QStringList pdfFonts(const QString& path) {
    QStringList lines =
        QString::fromUtf8(run(QStringLiteral("pdffonts"), {path})).split(u'\n', Qt::SkipEmptyParts);
    return lines.mid(2);
}

} // namespace campionix::test
