/*
 * Turns the raw bytes of a delimited text file into rows of fields. decode picks the encoding from
 * a byte order mark, or else from whether the bytes are valid UTF-8. findSeparator splits the
 * first hundred lines with each candidate separator and scores how consistently they split. split
 * then cuts the whole text into records and keeps the line each one starts on. read chains these
 * three in that order and records the widest row; looksBinary is a separate check on raw bytes
 * that read does not call.
 */
#include "core/delimitedfile.h"

#include "storage/codepage.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <map>

namespace campionix::Delimited {

namespace {

// Only the first 64 KB are searched for a zero byte, so a large file costs the same to check as a
// small one.
constexpr qsizetype kBinaryProbe = 64 * 1024;
// findSeparator stops its sample after this many line feeds.
constexpr int kSeparatorProbeLines = 100;

// A shorter input is rejected first, so the loop never reads past the end of bytes.
bool startsWith(QByteArrayView bytes, std::initializer_list<unsigned char> mark) {
    if (bytes.size() < static_cast<qsizetype>(mark.size())) return false;
    qsizetype i = 0;
    for (unsigned char m : mark)
        if (static_cast<unsigned char>(bytes[i++]) != m) return false;
    return true;
}

// Only a line with no separator and nothing but blanks is blank; a line of ";;" has three empty
// fields and is kept.
bool blankRecord(const QStringList& record) {
    return record.size() == 1 && trimmed(record.front()).isEmpty();
}

} // namespace

// The marks are tested before the UTF-8 trial, so marked UTF-16 is never taken for UTF-8 or
// Windows-1252; found, when not null, is set on every return path through with.
QString decode(QByteArrayView bytes, Encoding* found) {
    auto with = [found](Encoding e, QString text) {
        if (found) *found = e;
        return text;
    };
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF}))
        return with(Encoding::Utf8Bom, QString::fromUtf8(bytes.sliced(3)));
    if (startsWith(bytes, {0xFF, 0xFE})) {
        QStringDecoder utf16(QStringDecoder::Utf16LE);
        return with(Encoding::Utf16Le, utf16.decode(bytes.sliced(2)));
    }
    if (startsWith(bytes, {0xFE, 0xFF})) {
        QStringDecoder utf16(QStringDecoder::Utf16BE);
        return with(Encoding::Utf16Be, utf16.decode(bytes.sliced(2)));
    }
    // A stateless decoder makes hasError describe only this buffer; a single invalid sequence
    // anywhere sends the whole text to Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return with(Encoding::Utf8, std::move(text));
    return with(Encoding::Windows1252, fromCp1252(bytes));
}

bool looksBinary(QByteArrayView bytes) {
    // UTF-16 text of ASCII characters has a zero in every other byte, so a file with a UTF-16 mark
    // is never called binary.
    if (startsWith(bytes, {0xFF, 0xFE}) || startsWith(bytes, {0xFE, 0xFF})) return false;
    return bytes.first(std::min(bytes.size(), kBinaryProbe)).contains('\0');
}

// A character-by-character state machine: quoted makes separators and line breaks literal, and
// pending tells whether the current record has begun, so a final line break adds no empty record.
std::vector<QStringList> split(QStringView text, QChar separator, std::vector<int>* lines, bool keepBlank) {
    std::vector<QStringList> out;
    if (lines) lines->clear();
    QStringList record;
    QString field;
    bool quoted = false;  // inside a quoted part of the field
    bool pending = false; // something read since the record began
    int line = 1;         // line of the character being read
    int recordLine = 1;   // line where the record began
    const qsizetype n = text.size();
    // Blank records are dropped together with their line number, so lines stays parallel to out.
    auto endRecord = [&] {
        record.append(field);
        field.clear();
        if (keepBlank || !blankRecord(record)) {
            out.push_back(std::move(record));
            if (lines) lines->push_back(recordLine);
        }
        record = QStringList();
        pending = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // The line is taken at the record's first character, so a record spanning quoted line
        // breaks reports where it started.
        if (!pending) recordLine = line;
        pending = true;
        if (quoted) {
            if (c == u'"') {
                // Inside quotes a doubled quote is one literal quote: "a""b" gives a"b.
                if (i + 1 < n && text[i + 1] == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
                continue;
            }
            // Line breaks inside quotes stay in the field but are still counted; a CR LF pair
            // counts once, at its LF.
            if (c == u'\n' || (c == u'\r' && !(i + 1 < n && text[i + 1] == u'\n'))) ++line;
            field.append(c);
            continue;
        }
        if (c == separator) {
            record.append(field);
            field.clear();
        } else if (c == u'\r' || c == u'\n') {
            // CR LF is consumed as one break; a lone CR or LF also ends the record.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
            ++line;
            endRecord();
        } else if (c == u'"' &&
                   std::all_of(field.cbegin(), field.cend(), [](QChar f) { return f == u' '; })) {
            // A quoted field; blanks written before its quote are not part of it.
            field.clear();
            // Text after the closing quote is appended, so "ab"cd gives abcd, while a quote in
            // mid-field, as in x"y, stays a literal character.
            quoted = true;
        } else {
            field.append(c);
        }
    }
    // A text not ending in a line break still yields its last record.
    if (pending) endRecord();
    return out;
}

QChar findSeparator(QStringView text) {
    // The first lines are enough to tell; a record cut at the end of the sample is not counted.
    qsizetype end = 0;
    int seen = 0;
    while (end < text.size() && seen < kSeparatorProbeLines)
        if (text[end++] == u'\n') ++seen;
    // When the sample stopped before the end of the text, its last record may be a quoted field
    // cut in half, so it is dropped from the count.
    const bool cut = end < text.size();
    const QStringView sample = text.first(end);

    struct Score {
        int agreeing = 0; // records with the most common number of fields
        int fields = 0;   // that number
    };
    const std::array<QChar, 3> candidates = {u'\t', u';', u','};
    QChar best = u';';
    Score bestScore;
    for (QChar c : candidates) {
        std::vector<QStringList> records = split(sample, c);
        if (cut && !records.empty()) records.pop_back();
        std::map<qsizetype, int> counts;
        for (const QStringList& r : records)
            if (r.size() > 1) ++counts[r.size()];
        Score s;
        // Takes the field count shared by the most records, with ties going to more fields: counts
        // {3:40, 4:40} give agreeing 40 and fields 4.
        for (const auto& [fields, times] : counts)
            if (times > s.agreeing || (times == s.agreeing && fields > s.fields))
                s = {times, static_cast<int>(fields)};
        // A later candidate wins only by more agreement, or by equal nonzero agreement with more
        // fields; otherwise the earlier of tab, ';', ',' stays, and with no agreement at all the
        // answer is ';'.
        if (s.agreeing > bestScore.agreeing ||
            (s.agreeing == bestScore.agreeing && s.agreeing > 0 && s.fields > bestScore.fields)) {
            best = c;
            bestScore = s;
        }
    }
    return best;
}

Table read(QByteArrayView bytes) {
    Table t;
    const QString text = decode(bytes, &t.encoding);
    t.separator = findSeparator(text);
    t.rows = split(text, t.separator, &t.lines);
    // columns is the longest row, so shorter rows are padded only by cell returning empty text.
    for (const QStringList& r : t.rows)
        t.columns = std::max(t.columns, static_cast<int>(r.size()));
    return t;
}

QString encodingName(Encoding encoding) {
    switch (encoding) {
    case Encoding::Utf8:
        return QStringLiteral("UTF-8");
    case Encoding::Utf8Bom:
        return QStringLiteral("UTF-8 con BOM");
    case Encoding::Utf16Le:
        return QStringLiteral("UTF-16 LE");
    case Encoding::Utf16Be:
        return QStringLiteral("UTF-16 BE");
    // Windows1252 and any value outside the enumerators reach the final return, so every path
    // returns a name.
    case Encoding::Windows1252:
        break;
    }
    return QStringLiteral("Windows-1252");
}

QString separatorName(QChar separator) {
    if (separator == u'\t') return QStringLiteral("tabulazione");
    if (separator == u',') return QStringLiteral("virgola");
    if (separator == u';') return QStringLiteral("punto e virgola");
    // Any other separator is shown as the character itself.
    return QString(separator);
}

} // namespace campionix::Delimited
