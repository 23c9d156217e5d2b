#include "storage/inifile.h"

#include "storage/durablefile.h"

#include "storage/codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace campionix {

IniError::IniError(const QString& what) : std::runtime_error(what.toStdString()) {}

namespace {

QString stripBlanks(QStringView s) {
    return s.trimmed().toString();
}

// The lines of the file, without their line ends; a missing file has none.
QStringList readLines(const QString& path, bool* exists = nullptr) {
    QFile file(path);
    if (exists) *exists = file.exists();
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly))
        throw IniError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw IniError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    QStringList lines = fromCp1252(data).split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r')) l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// "[name]" -> name, or a null string when the line is no section header.
QString sectionOf(const QString& line) {
    const QString t = stripBlanks(line);
    if (!t.startsWith(u'[')) return {};
    const qsizetype close = t.indexOf(u']');
    if (close < 0) return {};
    return stripBlanks(QStringView(t).sliced(1, close - 1));
}

// The key of a "key=value" line, or a null string.
QString keyOf(const QString& line, QString* value = nullptr) {
    const QString t = stripBlanks(line);
    if (t.startsWith(u';') || t.startsWith(u'[')) return {};
    const qsizetype eq = t.indexOf(u'=');
    if (eq <= 0) return {};
    if (value) *value = stripBlanks(QStringView(t).sliced(eq + 1));
    return stripBlanks(QStringView(t).first(eq));
}

bool sameName(const QString& a, const QString& b) {
    return lowerAscii(a) == lowerAscii(b);
}

QString unquoted(const QString& v) {
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.sliced(1, v.size() - 2);
    return v;
}

// A value always stays on its own line: control characters (a line break
// typed into a field or read from a damaged card) become blanks.
QString oneLine(const QString& value) {
    QString v = value;
    for (QChar& c : v)
        if (c.unicode() < 32 || c.unicode() == 127) c = u' ';
    return v;
}

void setKey(QStringList& lines, const QString& section, const QString& key, const QString& value) {
    const QString entry = oneLine(key) + u'=' + oneLine(value);
    qsizetype sectionStart = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString s = sectionOf(lines[i]);
        if (s.isNull() || !sameName(s, section)) continue;
        sectionStart = i;
        break;
    }
    if (sectionStart < 0) {
        if (!lines.isEmpty() && !stripBlanks(lines.last()).isEmpty()) lines << QString();
        lines << u'[' + section + u']' << entry;
        return;
    }
    qsizetype lastEntry = sectionStart;
    for (qsizetype i = sectionStart + 1; i < lines.size(); ++i) {
        if (!sectionOf(lines[i]).isNull()) break;
        const QString k = keyOf(lines[i]);
        if (!k.isNull() && sameName(k, key)) {
            lines[i] = entry;
            return;
        }
        if (!stripBlanks(lines[i]).isEmpty()) lastEntry = i;
    }
    lines.insert(lastEntry + 1, entry);
}

void replaceFile(const QString& path, const QStringList& lines) {
    QByteArray data;
    for (const QString& l : lines)
        data += toCp1252(l) + "\r\n";
    // Replaced only once the disk has the whole new file; otherwise the old one stays as it was.
    QString error;
    if (!replaceFileDurably(path, data, &error)) throw IniError(error);
}

} // namespace

// The value of `key` in `section` of the lines, or `fallback`.
static QString valueIn(const QStringList& lines, const QString& section, const QString& key,
                       const QString& fallback) {
    bool inSection = false;
    for (const QString& line : lines) {
        const QString s = sectionOf(line);
        if (!s.isNull()) {
            inSection = sameName(s, section);
            continue;
        }
        if (!inSection) continue;
        QString value;
        const QString k = keyOf(line, &value);
        if (!k.isNull() && sameName(k, key)) return unquoted(value);
    }
    return fallback;
}

QString iniRead(const QString& path, const QString& section, const QString& key, const QString& fallback) {
    return valueIn(readLines(path), section, key, fallback);
}

QStringList iniRead(const QString& path, const QString& section, const QStringList& keys) {
    const QStringList lines = readLines(path);
    QStringList values;
    for (const QString& key : keys)
        values << valueIn(lines, section, key, QString());
    return values;
}

void iniWrite(const QString& path, const QString& section, const QString& key, const QString& value) {
    iniWrite(path, section, {{key, value}});
}

void iniWrite(const QString& path, const QString& section, const QList<QPair<QString, QString>>& values) {
    QStringList lines = readLines(path);
    for (const auto& [key, value] : values)
        setKey(lines, section, key, value);
    replaceFile(path, lines);
}

} // namespace campionix
