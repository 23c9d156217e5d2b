#pragma once

#include "storage/record.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <functional>
#include <vector>

namespace campionix {

// The significant bytes of a stored text: bytes 1..L of the field (L capped at
// the capacity), trimmed of bytes whose code is 32 or less.
QByteArrayView storedBytes(const char* record, const FieldDef& field);

class TArchivioSchede;

// A test on one field of a raw record, done on its Windows-1252 bytes without decoding.
class FieldFilter {
  public:
    // The text occurs in the field; letter case counts only outside A-Z. The text
    // is used as typed (not trimmed); one with a character the code page lacks
    // matches nothing.
    static FieldFilter contains(const FieldDef& field, QStringView text);
    // The stored text, trimmed, is exactly `text`.
    static FieldFilter equals(const FieldDef& field, QStringView text);
    // The stored text, trimmed, is the trimmed `text`, letter case aside on A-Z only.
    static FieldFilter sameText(const FieldDef& field, QStringView text);
    // The stored text, trimmed, is not empty.
    static FieldFilter notBlank(const FieldDef& field);

    // A search filter is given when its trimmed text is not empty; a filter
    // made only of blanks is left out of a search.
    static bool isGiven(QStringView text);

    bool matches(const char* record) const;
    // The field tested.
    int offset() const { return m_offset; }
    int capacity() const { return m_capacity; }

  private:
    enum class Kind { Contains, Equals, SameText, NotBlank, Never };
    FieldFilter(Kind kind, const FieldDef& field, QByteArray bytes);

    Kind m_kind;
    int m_offset;
    int m_capacity;
    QByteArray m_bytes; // Contains, SameText: folded to small letters a-z
};

// The 256-byte table that turns A-Z into a-z and leaves every other byte alone.
const std::array<unsigned char, 256>& asciiFoldTable();
// `text` in the code page with A-Z folded to a-z; false when a character has no byte of its own.
bool foldedCp1252(QStringView text, QByteArray& out);
// The bytes equal `folded` (already folded) with A-Z and a-z taken as equal.
bool equalFolded(QByteArrayView bytes, QByteArrayView folded);

// One pass over an archive file: large record-aligned block reads, every filter
// tested on the raw bytes, the records that pass them all handed on in file
// order. Failures raise ArchiveError; a missing file is created empty.
class RecordScan {
  public:
    RecordScan(QString path, int recordSize);

    // Every added filter must match (and); none lists every record.
    void add(FieldFilter filter) { m_filters.push_back(std::move(filter)); }
    // Adds a search filter on `field` when its text is given (see FieldFilter::isGiven).
    void addSearch(const FieldDef& field, QStringView text);
    // A test on the whole raw record, run after the field filters.
    void require(std::function<bool(const char* record)> test) { m_tests.push_back(std::move(test)); }

    // Calls `hit(record, index)` (0-based index) for each passing record; returns the records read.
    qint64 run(const std::function<void(const char* record, qint64 index)>& hit) const;

    // Bytes read at a time (rounded down to whole records).
    static constexpr qint64 kBlockBytes = qint64(4) << 20;

  private:
    QString m_path;
    int m_recordSize;
    std::vector<FieldFilter> m_filters;
    std::vector<std::function<bool(const char*)>> m_tests;
};

// One field of every record of an open archive, from its first record: only
// that field's bytes are read, a block of records at a time, and `hit` gets
// its significant bytes (as storedBytes) with the record's 0-based index.
// Returns the records seen. Used where a whole scan would read far more than
// it looks at and the archive's index cannot answer (the report number check at
// Save, under the append lock, when another program keeps writing the archive).
qint64 scanField(TArchivioSchede& archive, const FieldDef& field,
                 const std::function<void(QByteArrayView bytes, qint64 index)>& hit);

} // namespace campionix
