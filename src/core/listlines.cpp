/*
 * Builds the lines of the list windows from raw card records, first as Windows-1252 bytes and then
 * as text, and puts such lines in the lists' order. Each builder looks its fields up by name once,
 * into function-local statics, then pads or cuts each stored field to a set width and appends the
 * last field whole. outOfLimitLines judges the thirty result columns of a report with
 * Limits::judge, and nonConformingLine puts the count and the first such parameter in front of the
 * report line. The sorting functions compare bytes after turning a-z into A-Z, and equal lines
 * keep the order they came in.
 */
#include "core/listlines.h"

#include "core/limits.h"
#include "storage/codepage.h"
#include "storage/records.h"
#include "storage/scanner.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <span>
#include <stdexcept>

namespace campionix {

namespace {

// Linear search on prefix and number: number 0 picks a single field, 1-30 a column of the result
// lines. A name the table lacks throws out_of_range, and since callers keep the result in statics,
// this shows up the first time the calling function runs.
const FieldDef& fieldNamed(std::span<const FieldDef> fields, std::string_view prefix, int number = 0) {
    for (const FieldDef& f : fields)
        if (f.prefix == prefix && f.number == number) return f;
    throw std::out_of_range("unknown record field");
}

// Decoded text of the field, read from its offset within at most its capacity in bytes.
QString text(const char* record, const FieldDef& field) {
    return readShortText(record + field.offset, field.capacity);
}

// The field's stored text, trimmed, padded with blanks or cut to `width` characters (one byte each).
void fixed(QByteArray& out, const char* record, const FieldDef& field, int width) {
    const QByteArrayView v = storedBytes(record, field);
    // Cutting to `width` and then padding with `width - n` blanks makes the field take exactly
    // `width` bytes: "Rossi" in 26 places gets 21 blanks.
    const qsizetype n = std::min<qsizetype>(v.size(), width);
    out.append(v.data(), n);
    out.append(width - n, ' ');
}

// No width, so this is only used for the last field of a line, where the length does not shift any
// later column.
void whole(QByteArray& out, const char* record, const FieldDef& field) {
    out.append(storedBytes(record, field));
}

} // namespace

namespace {
// The head is always 26 + 7 + 15 + 2 + 25 + 8 + 30 + 2 = 115 bytes, so the notes or the pending
// issues always start in the same column.
void clientHead(QByteArray& out, const char* r) {
    static const FieldDef& cliente = fieldNamed(kClienteFields, "Cliente");
    static const FieldDef& recapito = fieldNamed(kClienteFields, "Recapito");
    static const FieldDef& occupazione = fieldNamed(kClienteFields, "Occupazione");
    static const FieldDef& prodotti = fieldNamed(kClienteFields, "Prodotti");
    out.reserve(160);
    fixed(out, r, cliente, 26);
    out.append("  Tel. ");
    fixed(out, r, recapito, 15);
    out.append("  ");
    fixed(out, r, occupazione, 25);
    out.append("  Prod. ");
    fixed(out, r, prodotti, 30);
    out.append("  ");
}
} // namespace

QByteArray clientLineBytes(const char* record) {
    // Static reference: the field table is searched only on the first call.
    static const FieldDef& note = fieldNamed(kClienteFields, "Note");
    QByteArray out;
    clientHead(out, record);
    whole(out, record, note);
    return out;
}

QByteArray recontactLineBytes(const char* record) {
    static const FieldDef& questioni = fieldNamed(kClienteFields, "Questioni");
    QByteArray out;
    clientHead(out, record);
    whole(out, record, questioni);
    return out;
}

QString clientLine(const char* record) {
    return fromCp1252(clientLineBytes(record));
}

QString recontactLine(const char* record) {
    return fromCp1252(recontactLineBytes(record));
}

QByteArray modelLineBytes(const char* record) {
    static const FieldDef& analisi = fieldNamed(kModelloFields, "Analisi");
    static const FieldDef& campione = fieldNamed(kModelloFields, "Campione");
    QByteArray out;
    fixed(out, record, analisi, 40);
    out.append("  Campione: ");
    whole(out, record, campione);
    return out;
}

QString modelLine(const char* record) {
    return fromCp1252(modelLineBytes(record));
}

QByteArray reportLineBytes(const char* record) {
    static const FieldDef& cliente = fieldNamed(kRapportoFields, "Cliente");
    static const FieldDef& numRap = fieldNamed(kRapportoFields, "NumRap");
    static const FieldDef& data = fieldNamed(kRapportoFields, "Data");
    static const FieldDef& analisi = fieldNamed(kRapportoFields, "Analisi");
    static const FieldDef& campione = fieldNamed(kRapportoFields, "Campione");
    QByteArray out;
    out.reserve(160);
    fixed(out, record, cliente, 30);
    out.append("  N. ");
    fixed(out, record, numRap, 12);
    out.append("  Data: ");
    fixed(out, record, data, 10);
    out.append("  ");
    fixed(out, record, analisi, 35);
    out.append("  Campione: ");
    whole(out, record, campione);
    return out;
}

QString reportLine(const char* record) {
    return fromCp1252(reportLineBytes(record));
}

namespace {
// The fields of one column of the thirty result lines.
std::array<FieldDef, 30> lineColumn(std::string_view prefix) {
    std::array<FieldDef, 30> out{};
    for (int n = 1; n <= 30; ++n)
        out[static_cast<size_t>(n - 1)] = fieldNamed(kRapportoFields, prefix, n);
    return out;
}
} // namespace

// The three arrays are built once, and index i of each is the same result line. A line counts only
// when both result and limit have stored bytes and judge says OutOfLimit; a line that is NotJudged
// (unreadable text, another unit) is never counted.
OutOfLimit outOfLimitLines(const char* record) {
    static const std::array<FieldDef, 30> results = lineColumn("Risultato");
    static const std::array<FieldDef, 30> limits = lineColumn("Limite");
    static const std::array<FieldDef, 30> units = lineColumn("UM");
    OutOfLimit out;
    for (size_t i = 0; i < results.size(); ++i) {
        const QByteArrayView result = storedBytes(record, results[i]);
        if (result.isEmpty()) continue;
        const QByteArrayView limit = storedBytes(record, limits[i]);
        if (limit.isEmpty() || Limits::judge(result, limit, storedBytes(record, units[i])).verdict !=
                                   Limits::Verdict::OutOfLimit)
            continue;
        if (out.count++ == 0) out.first = static_cast<int>(i) + 1;
    }
    return out;
}

QString nonConformingLine(const char* record) {
    static const std::array<FieldDef, 30> parameters = lineColumn("Parametro");
    const OutOfLimit out = outOfLimitLines(record);
    if (out.count == 0) return {};
    // `first` is 1-30 here because count is above 0; an empty parameter falls back to "riga" and
    // the line number.
    QString parameter = text(record, parameters[static_cast<size_t>(out.first - 1)]);
    if (parameter.isEmpty()) parameter = QStringLiteral("riga ") + QString::number(out.first);
    // First, where the list shows them without scrolling; the count in two places sorts as a number.
    const QString head = QStringLiteral("Fuori limite: %1 (%2)").arg(out.count, 2).arg(parameter.left(30));
    // The head never exceeds 49 characters: 14 for "Fuori limite: ", 2 for the count (at most 30),
    // 2 for " (", 30 for the parameter and 1 for ")"; leftJustified pads it so every report line
    // starts in the same column.
    return head.leftJustified(49) + QStringLiteral("  ") + reportLine(record);
}

QByteArray nonConformingLineBytes(const char* record) {
    // Every character of the line comes from the code page: it goes back to the same bytes.
    return toCp1252(nonConformingLine(record));
}

bool listLineBefore(QByteArrayView a, QByteArrayView b) {
    // Table built once: a-z map to A-Z, the other 256 codes to themselves, so accented letters and
    // 0x80-0x9F keep their codes.
    static const std::array<unsigned char, 256> upper = [] {
        std::array<unsigned char, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - 32 : i);
        return t;
    }();
    // Only the common length is compared byte by byte; when it is all equal the shorter line comes
    // first, "ABC" before "ABCD".
    const qsizetype n = std::min(a.size(), b.size());
    const auto* x = reinterpret_cast<const unsigned char*>(a.data());
    const auto* y = reinterpret_cast<const unsigned char*>(b.data());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char p = upper[x[i]];
        const unsigned char q = upper[y[i]];
        if (p != q) return p < q;
    }
    return a.size() < b.size();
}

std::vector<qint32> listOrder(const QByteArray& bytes, const std::vector<qsizetype>& starts) {
    // Each line's first 24 bytes, a-z turned to A-Z, packed into three numbers so that comparing
    // the numbers compares those bytes: the sort moves small records and reads the lines
    // themselves only for lines that begin alike.
    constexpr int kWords = 3;
    struct Line {
        std::array<quint64, kWords> key;
        qint32 number;
    };
    const size_t n = starts.size();
    auto view = [&](size_t i) {
        // Line i ends where line i+1 starts, the last one at the end of `bytes`, so `starts` must
        // be ascending and within `bytes`.
        const qsizetype to = i + 1 < n ? starts[i + 1] : bytes.size();
        return QByteArrayView(bytes).sliced(starts[i], to - starts[i]);
    };
    std::vector<Line> lines(n);
    for (size_t i = 0; i < n; ++i) {
        const QByteArrayView v = view(i);
        Line& l = lines[i];
        for (int w = 0; w < kWords; ++w) {
            quint64 key = 0;
            // Bytes go in first-to-last from the top bits down, so comparing the numbers compares
            // the bytes in order; past the end of a short line the byte is 0, which sorts below
            // any other, as the shorter line does in listLineBefore.
            for (qsizetype b = w * 8; b < w * 8 + 8; ++b) {
                const unsigned char c = b < v.size() ? static_cast<unsigned char>(v[b]) : 0;
                key = (key << 8) | (c >= 'a' && c <= 'z' ? c - 32 : c);
            }
            l.key[size_t(w)] = key;
        }
        l.number = static_cast<qint32>(i);
    }
    // Equal keys fall back to the full comparison of the lines; stable_sort keeps lines that are
    // equal throughout in their original order.
    std::stable_sort(lines.begin(), lines.end(), [&](const Line& a, const Line& b) {
        if (a.key != b.key) return a.key < b.key;
        return listLineBefore(view(size_t(a.number)), view(size_t(b.number)));
    });
    std::vector<qint32> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = lines[i].number;
    return order;
}

// The same mapping as listLineBefore's table, so text lines and byte lines sort alike.
QByteArray listSortKey(QStringView line) {
    return toCp1252UpperAscii(line);
}

void sortListLines(QStringList& lines) {
    std::vector<QByteArray> keys;
    keys.reserve(static_cast<size_t>(lines.size()));
    // Only a key strictly below the one before it marks the list unsorted; equal keys leave it as
    // it is, since a stable sort would not move them.
    bool sorted = true;
    for (const QString& l : lines) {
        keys.push_back(listSortKey(l));
        if (keys.size() > 1 && keys.back() < keys[keys.size() - 2]) sorted = false;
    }
    if (sorted) return;
    std::vector<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    // Indices are sorted on the precomputed keys, so each line is converted only once; the stable
    // sort keeps equal keys in input order.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)];
    });
    QStringList out;
    out.reserve(lines.size());
    for (qsizetype i : order)
        out.append(std::move(lines[i]));
    lines = std::move(out);
}

} // namespace campionix
