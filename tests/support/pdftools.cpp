/*
 * Test helpers that inspect screenshots and PDF files by running external command-line tools:
 * pdftotext for the layout text and word boxes, pdfinfo for the metadata, pdffonts for the font
 * table, and a Java PDF/A-1b validator. The helper run waits for each of the first three. It turns
 * a timeout or a nonzero exit into empty output and a warning, so callers get empty results rather
 * than an error. pdfWords parses the XML bounding-box output into words numbered by page, and
 * findWord searches those. pdfaFindings runs the validator itself and maps each input path to its
 * complaints.
 */
#include "support/pdftools.h"

#include <QWidget>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace campionix::test {

QPixmap shot(QWidget* w) {
    // The window state is cleared first so that a maximized or full-screen state does not override
    // the fixed 1366×768 size.
    w->setWindowState(Qt::WindowNoState);
    w->resize(1366, 768);
    return w->grab();
}

namespace {

QByteArray run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // The program gets 30 seconds. A timeout or a nonzero exit yields empty output, with its error
    // output sent to the warning.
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
    // The page count goes up at each page element, so words carry 1-based page numbers.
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
        // readElementText consumes the word's text. The rectangle is built from the min and max
        // corners that pdftotext reports.
        words.push_back({page, xml.readElementText(), QRectF(QPointF(x0, top), QPointF(x1, bottom))});
    }
    return words;
}

// Returns the first match as a pointer into `words`, valid only while that list lives unchanged.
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
        // Each line is split at its first colon, so values that contain colons stay whole. Lines
        // with no colon, or with one at the start, are dropped.
        if (colon > 0) info.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return info;
}

QStringList pdfFonts(const QString& path) {
    QStringList lines =
        QString::fromUtf8(run(QStringLiteral("pdffonts"), {path})).split(u'\n', Qt::SkipEmptyParts);
    // mid(2) drops the header line and the dashed line of the pdffonts table, leaving one line per
    // font.
    return lines.mid(2);
}

QMap<QString, QStringList> pdfaFindings(const QStringList& paths) {
    QMap<QString, QStringList> findings;
    // The validator names files without their folder: each goes in as a copy of a name of its own.
    QTemporaryDir dir;
    QStringList list;
    QMap<QString, QString> original;
    // Copies are named document1.pdf, document2.pdf and so on. Each is mapped back to its path,
    // and each path starts at "no verdict" until the validator names it.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString copy = dir.filePath(QStringLiteral("document%1.pdf").arg(i + 1));
        QFile::copy(paths[i], copy);
        list << copy;
        original.insert(QFileInfo(copy).fileName(), paths[i]);
        findings.insert(paths[i], {QStringLiteral("no verdict")});
    }
    QFile listFile(dir.filePath(QStringLiteral("list.txt")));
    listFile.open(QIODevice::WriteOnly);
    listFile.write(list.join(u'\n').toUtf8() + '\n');
    listFile.close();
    const QString jars = QStringLiteral("/usr/share/java/");
    QStringList classPath;
    for (const char* jar : {"preflight.jar", "pdfbox2.jar", "fontbox2.jar", "xmpbox.jar",
                            "commons-logging.jar", "javax.activation.jar", "jaxb-api.jar"})
        classPath << jars + QLatin1StringView(jar);
    QProcess java;
    // Error and normal output are merged, so readAll sees every line of the report.
    java.setProcessChannelMode(QProcess::MergedChannels);
    java.start(QStringLiteral("java"),
               {QStringLiteral("-Djava.util.logging.config.file=/dev/null"),
                // Its font cache goes with the test, not into the home folder.
                QStringLiteral("-Dpdfbox.fontcache=") + dir.path(), QStringLiteral("-cp"),
                classPath.join(u':'), QStringLiteral("org.apache.pdfbox.preflight.Validator_A1b"),
                QStringLiteral("group"), listFile.fileName()});
    // After 120 seconds the result is returned with every path still at "no verdict".
    if (!java.waitForFinished(120000)) {
        qWarning("the PDF/A validator did not finish");
        return findings;
    }
    const QString out = QString::fromUtf8(java.readAll());
    static const QRegularExpression verdict(QStringLiteral("^The file (\\S+) is (a valid|not a valid)"));
    QString current;
    for (const QString& line : out.split(u'\n')) {
        const QRegularExpressionMatch m = verdict.match(line);
        if (m.hasMatch()) {
            // The reported name maps back to the input path, and its list is emptied. A valid
            // verdict clears current, so the lines that follow are not attributed to it. After an
            // invalid verdict, the non-empty lines gather as its findings until the next verdict.
            current = original.value(m.captured(1));
            if (!current.isEmpty()) findings[current] = {};
            if (m.captured(2) == QStringLiteral("a valid")) current.clear();
        } else if (!current.isEmpty() && !line.trimmed().isEmpty()) {
            findings[current] << line.trimmed();
        }
    }
    // If any path is left without a verdict, the whole validator output is printed as a warning.
    if (findings.values().contains({QStringLiteral("no verdict")}))
        qWarning("validator: %s", qPrintable(out));
    return findings;
}

} // namespace campionix::test
