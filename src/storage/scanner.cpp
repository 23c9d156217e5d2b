/*
 * Filters archive records on their raw Windows-1252 bytes without decoding them. A search text is
 * converted once into code-page bytes, folded for the case-blind kinds, and stored in a
 * FieldFilter. matches then compares those bytes with a record's significant field bytes: the
 * length byte capped at the capacity, and blanks trimmed. RecordScan::run reads the archive in
 * record-aligned blocks and applies every filter and then every test to each record. scanField
 * reads only one field per record.
 */
#include "storage/scanner.h"

#include "storage/archivio.h"
#include "storage/codepage.h"
#include "storage/records.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <span>
#include <stdexcept>

namespace campionix {

namespace {

// Only bytes 65–90 (A–Z) move up by 32 to a–z; bytes above 127 stay as they are, so accented
// letters keep their case.
constexpr std::array<unsigned char, 256> makeFold() {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
    return t;
}
constexpr std::array<unsigned char, 256> kFold = makeFold();

// The filter in the code page, exactly; false when a character has no byte of its own.
bool exactCp1252(QStringView text, QByteArray& out) {
    // The text must survive encoding and decoding back unchanged; a character the code page lacks
    // comes back different.
    out = toCp1252(text);
    return fromCp1252(out) == text;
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
    // Only the record side is folded here, so folded must already hold a–z.
    if (bytes.size() != folded.size()) return false;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (kFold[static_cast<unsigned char>(bytes[i])] != static_cast<unsigned char>(folded[i]))
            return false;
    return true;
}

namespace {
// The significant bytes of a stored text that starts at `p`.
QByteArrayView significant(const char* p, int capacity) {
    // The length byte is capped at the capacity, then bytes of code 32 or less are dropped from
    // both ends. Length 6 over " Rossi" gives the 5 bytes "Rossi".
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
    // An empty needle becomes Never because the search in matches reads its first byte; the text
    // is otherwise used untrimmed.
    if (text.isEmpty() || !exactCp1252(text, bytes)) return FieldFilter(Kind::Never, field, {});
    for (char& c : bytes)
        c = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
    return FieldFilter(Kind::Contains, field, bytes);
}

FieldFilter FieldFilter::equals(const FieldDef& field, QStringView text) {
    QByteArray bytes;
    // Neither trimmed nor folded: the bytes must equal the trimmed stored bytes exactly, and an
    // empty text matches blank fields.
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
    // A nameless FieldDef rebuilt from the stored offset and capacity, so storedBytes can be
    // reused.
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
    // last is the final possible start. When the field is shorter than the needle it is negative
    // and the loop never runs; with hay "Rossi" and needle "ss", last = 3.
    const qsizetype last = hay.size() - n;
    const auto* h = reinterpret_cast<const unsigned char*>(hay.data());
    const auto* needle = reinterpret_cast<const unsigned char*>(m_bytes.constData());
    const unsigned char first = needle[0];
    for (qsizetype i = 0; i <= last; ++i) {
        // The first byte is tested alone to skip most positions; the needle is already folded, so
        // only record bytes pass through kFold.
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
    // Whole records per read: 4 MiB / 13494 gives 310 report records, and a record larger than 4
    // MiB is read one at a time.
    const qint64 perBlock = std::max<qint64>(1, kBlockBytes / m_recordSize);
    QByteArray block;
    qint64 index = 0;
    while (const qint64 n = archive.readBlock(block, perBlock)) {
        const char* p = block.constData();
        // index counts every record read, passing or not, and is what run returns.
        for (qint64 i = 0; i < n; ++i, ++index, p += m_recordSize) {
            bool pass = true;
            for (const FieldFilter& f : m_filters)
                if (!f.matches(p)) {
                    pass = false;
                    break;
                }
            // Tests run only when every field filter passed, and they stop at the first false.
            for (size_t t = 0; pass && t < m_tests.size(); ++t)
                pass = m_tests[t](p);
            // record points into this call's local block buffer, so hit must copy anything it
            // keeps after run returns.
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
    // Each record contributes its length byte plus capacity bytes, which is the loop's stride
    // through the block.
    const int size = field.capacity + 1;
    // Rewinds so the scan starts at the first record wherever the archive stood.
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

} // namespace campionix
