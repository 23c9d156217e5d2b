#pragma once

#include "storage/shorttext.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <span>
#include <string_view>

namespace campionix {

// One text field of a record: a name (prefix plus, for numbered fields, two
// digits: "Parametro" + 7 -> "Parametro07"), its offset and its capacity.
struct FieldDef {
    std::string_view prefix;
    int number = 0; // 0: the name is the prefix alone
    int offset = 0;
    int capacity = 0;

    constexpr int end() const { return offset + capacity + 1; }
    QString name() const;
};

// A record layout: a name, a size in bytes and its fields in file order.
struct RecordLayout {
    std::string_view name;
    int size;
    std::span<const FieldDef> fields;

    // The field of that name, or nullptr.
    const FieldDef* find(QStringView fieldName) const;
    QStringList names() const;
};

// Compile-time checks of a field table: fields back to back, inside the record.
template <size_t N> constexpr bool fieldsFit(const std::array<FieldDef, N>& fields, int size) {
    for (const FieldDef& f : fields)
        if (f.offset < 0 || f.capacity < 0 || f.capacity > 255 || f.end() > size) return false;
    return true;
}

template <size_t N>
constexpr int offsetOf(const std::array<FieldDef, N>& fields, std::string_view prefix, int number = 0) {
    for (const FieldDef& f : fields)
        if (f.prefix == prefix && f.number == number) return f.offset;
    return -1;
}

// A record buffer: exactly layout.size bytes, zeroed when made.
class Record {
  public:
    explicit Record(const RecordLayout& layout);

    const RecordLayout& layout() const { return *m_layout; }
    int size() const { return m_layout->size; }
    char* data() { return m_bytes.data(); }
    const char* data() const { return m_bytes.constData(); }
    const QByteArray& bytes() const { return m_bytes; }
    void setBytes(const QByteArray& bytes); // must be exactly size() bytes

    QString text(const FieldDef& field) const { return readShortText(data() + field.offset, field.capacity); }
    void setText(const FieldDef& field, QStringView value) {
        writeShortText(data() + field.offset, field.capacity, value);
    }
    // By name; an unknown name throws std::out_of_range.
    QString text(QStringView fieldName) const;
    void setText(QStringView fieldName, QStringView value);

  private:
    const FieldDef& field(QStringView fieldName) const;

    const RecordLayout* m_layout;
    QByteArray m_bytes;
};

// Flags kept as two-character texts.
inline const QString kSi = QStringLiteral(u"Sì");
inline const QString kNo = QStringLiteral(u"No");

} // namespace campionix
