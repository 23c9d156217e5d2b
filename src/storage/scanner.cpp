#include "storage/scanner.h"

#include "storage/archivio.h"
#include "storage/codepage.h"
#include "storage/limits.h"
#include "storage/records.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <span>
#include <stdexcept>

namespace campionix {

namespace {

constexpr std::array<unsigned char, 256> makeFold() {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
    return t;
}
constexpr std::array<unsigned char, 256> kFold = makeFold();

// The filter in the code page, exactly; false when a character has no byte of its own.
bool exactCp1252(QStringView text, QByteArray& out) {
    out = toCp1252(text);
    return fromCp1252(out) == text;
}

const FieldDef& fieldNamed(std::span<const FieldDef> fields, std::string_view prefix, int number = 0) {
    for (const FieldDef& f : fields)
        if (f.prefix == prefix && f.number == number) return f;
    throw std::out_of_range("unknown record field");
}

QString text(const char* record, const FieldDef& field) {
    return readShortText(record + field.offset, field.capacity);
}

QString fixed(const char* record, const FieldDef& field, int width) {
    return text(record, field).leftJustified(width, u' ', true);
}

} // namespace

const std::array<unsigned char, 256>& asciiFoldTable() {
    return kFold;
}

bool foldedCp1252(QStringView text, QByteArray& out) {
    if (!exactCp1252(text, out)) return false;
    for (char& c : out)
        c = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
    return true;
}

bool equalFolded(QByteArrayView bytes, QByteArrayView folded) {
    if (bytes.size() != folded.size()) return false;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (kFold[static_cast<unsigned char>(bytes[i])] != static_cast<unsigned char>(folded[i]))
            return false;
    return true;
}

namespace {
// The significant bytes of a stored text that starts at `p`.
QByteArrayView significant(const char* p, int capacity) {
    int length = std::min<int>(static_cast<unsigned char>(p[0]), capacity);
    const auto* b = reinterpret_cast<const unsigned char*>(p + 1);
    int start = 0;
    while (start < length && b[start] <= 32)
        ++start;
    while (length > start && b[length - 1] <= 32)
        --length;
    return QByteArrayView(p + 1 + start, length - start);
}
} // namespace

QByteArrayView storedBytes(const char* record, const FieldDef& field) {
    return significant(record + field.offset, field.capacity);
}

FieldFilter::FieldFilter(Kind kind, const FieldDef& field, QByteArray bytes)
    : m_kind(kind), m_offset(field.offset), m_capacity(field.capacity), m_bytes(std::move(bytes)) {}

FieldFilter FieldFilter::contains(const FieldDef& field, QStringView text) {
    QByteArray bytes;
    if (text.isEmpty() || !exactCp1252(text, bytes)) return FieldFilter(Kind::Never, field, {});
    for (char& c : bytes)
        c = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
    return FieldFilter(Kind::Contains, field, bytes);
}

FieldFilter FieldFilter::equals(const FieldDef& field, QStringView text) {
    QByteArray bytes;
    if (!exactCp1252(text, bytes)) return FieldFilter(Kind::Never, field, {});
    return FieldFilter(Kind::Equals, field, bytes);
}

FieldFilter FieldFilter::sameText(const FieldDef& field, QStringView text) {
    QByteArray bytes;
    if (!foldedCp1252(trimmed(text), bytes)) return FieldFilter(Kind::Never, field, {});
    return FieldFilter(Kind::SameText, field, bytes);
}

FieldFilter FieldFilter::notBlank(const FieldDef& field) {
    return FieldFilter(Kind::NotBlank, field, {});
}

bool FieldFilter::isGiven(QStringView text) {
    return !trimmed(text).isEmpty();
}

bool FieldFilter::matches(const char* record) const {
    const FieldDef field{{}, 0, m_offset, m_capacity};
    const QByteArrayView hay = storedBytes(record, field);
    switch (m_kind) {
    case Kind::Never:
        return false;
    case Kind::NotBlank:
        return !hay.isEmpty();
    case Kind::Equals:
        return hay == QByteArrayView(m_bytes);
    case Kind::SameText:
        return equalFolded(hay, m_bytes);
    case Kind::Contains:
        break;
    }
    const qsizetype n = m_bytes.size();
    const qsizetype last = hay.size() - n;
    const auto* h = reinterpret_cast<const unsigned char*>(hay.data());
    const auto* needle = reinterpret_cast<const unsigned char*>(m_bytes.constData());
    const unsigned char first = needle[0];
    for (qsizetype i = 0; i <= last; ++i) {
        if (kFold[h[i]] != first) continue;
        qsizetype j = 1;
        while (j < n && kFold[h[i + j]] == needle[j])
            ++j;
        if (j == n) return true;
    }
    return false;
}

RecordScan::RecordScan(QString path, int recordSize) : m_path(std::move(path)), m_recordSize(recordSize) {}

void RecordScan::addSearch(const FieldDef& field, QStringView text) {
    if (FieldFilter::isGiven(text)) add(FieldFilter::contains(field, text));
}

qint64 RecordScan::run(const std::function<void(const char*, qint64)>& hit) const {
    TArchivioSchede archive(m_path, m_recordSize);
    const qint64 perBlock = std::max<qint64>(1, kBlockBytes / m_recordSize);
    QByteArray block;
    qint64 index = 0;
    while (const qint64 n = archive.readBlock(block, perBlock)) {
        const char* p = block.constData();
        for (qint64 i = 0; i < n; ++i, ++index, p += m_recordSize) {
            bool pass = true;
            for (const FieldFilter& f : m_filters)
                if (!f.matches(p)) {
                    pass = false;
                    break;
                }
            for (size_t t = 0; pass && t < m_tests.size(); ++t)
                pass = m_tests[t](p);
            if (pass) hit(p, index);
        }
    }
    archive.close();
    return index;
}

qint64 scanField(TArchivioSchede& archive, const FieldDef& field,
                 const std::function<void(QByteArrayView, qint64)>& hit) {
    // Small reads cost a call each; 4096 records a block keeps the buffer small.
    constexpr qint64 kPerBlock = 4096;
    const int size = field.capacity + 1;
    archive.seek(0);
    QByteArray block;
    qint64 index = 0;
    while (const qint64 n = archive.readFieldBlock(block, field.offset, size, kPerBlock)) {
        const char* p = block.constData();
        for (qint64 i = 0; i < n; ++i, ++index, p += size)
            hit(significant(p, field.capacity), index);
    }
    return index;
}

// ---- Lines ----

namespace {
QString clientHead(const char* r) {
    static const FieldDef& cliente = fieldNamed(kClienteFields, "Cliente");
    static const FieldDef& recapito = fieldNamed(kClienteFields, "Recapito");
    static const FieldDef& occupazione = fieldNamed(kClienteFields, "Occupazione");
    static const FieldDef& prodotti = fieldNamed(kClienteFields, "Prodotti");
    return fixed(r, cliente, 26) + QStringLiteral("  Tel. ") + fixed(r, recapito, 15) + QStringLiteral("  ") +
           fixed(r, occupazione, 25) + QStringLiteral("  Prod. ") + fixed(r, prodotti, 30) +
           QStringLiteral("  ");
}
} // namespace

QString clientLine(const char* record) {
    static const FieldDef& note = fieldNamed(kClienteFields, "Note");
    return clientHead(record) + text(record, note);
}

QString recontactLine(const char* record) {
    static const FieldDef& questioni = fieldNamed(kClienteFields, "Questioni");
    return clientHead(record) + text(record, questioni);
}

QString modelLine(const char* record) {
    static const FieldDef& analisi = fieldNamed(kModelloFields, "Analisi");
    static const FieldDef& campione = fieldNamed(kModelloFields, "Campione");
    return fixed(record, analisi, 40) + QStringLiteral("  Campione: ") + text(record, campione);
}

QString reportLine(const char* record) {
    static const FieldDef& cliente = fieldNamed(kRapportoFields, "Cliente");
    static const FieldDef& numRap = fieldNamed(kRapportoFields, "NumRap");
    static const FieldDef& data = fieldNamed(kRapportoFields, "Data");
    static const FieldDef& analisi = fieldNamed(kRapportoFields, "Analisi");
    static const FieldDef& campione = fieldNamed(kRapportoFields, "Campione");
    return fixed(record, cliente, 30) + QStringLiteral("  N. ") + fixed(record, numRap, 12) +
           QStringLiteral("  Data: ") + fixed(record, data, 10) + QStringLiteral("  ") +
           fixed(record, analisi, 35) + QStringLiteral("  Campione: ") + text(record, campione);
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

OutOfLimit outOfLimitLines(const char* record) {
    static const std::array<FieldDef, 30> results = lineColumn("Risultato");
    static const std::array<FieldDef, 30> limits = lineColumn("Limite");
    OutOfLimit out;
    for (size_t i = 0; i < results.size(); ++i) {
        const QByteArrayView result = storedBytes(record, results[i]);
        if (result.isEmpty()) continue;
        const QByteArrayView limit = storedBytes(record, limits[i]);
        if (limit.isEmpty() || Limits::judge(result, limit).verdict != Limits::Verdict::OutOfLimit) continue;
        if (out.count++ == 0) out.first = static_cast<int>(i) + 1;
    }
    return out;
}

QString nonConformingLine(const char* record) {
    static const std::array<FieldDef, 30> parameters = lineColumn("Parametro");
    const OutOfLimit out = outOfLimitLines(record);
    if (out.count == 0) return {};
    QString parameter = text(record, parameters[static_cast<size_t>(out.first - 1)]);
    if (parameter.isEmpty()) parameter = QStringLiteral("riga ") + QString::number(out.first);
    return reportLine(record) + QStringLiteral("  Fuori limite: ") + QString::number(out.count) +
           QStringLiteral(" (") + parameter + u')';
}

QByteArray listSortKey(QStringView line) {
    return toCp1252UpperAscii(line);
}

void sortListLines(QStringList& lines) {
    std::vector<QByteArray> keys;
    keys.reserve(static_cast<size_t>(lines.size()));
    bool sorted = true;
    for (const QString& l : lines) {
        keys.push_back(listSortKey(l));
        if (keys.size() > 1 && keys.back() < keys[keys.size() - 2]) sorted = false;
    }
    if (sorted) return;
    std::vector<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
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
