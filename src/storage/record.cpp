/*
 * Resolves field names against a layout's FieldDefs and gives Record its by-name text access. find
 * matches a name to a prefix plus an optional two-digit number. Record::field turns a failed
 * lookup into std::out_of_range. The by-name text and setText then forward to the FieldDef
 * overloads. A Record holds a pointer to its layout and a zero-filled buffer of exactly the
 * layout's size, and setBytes rejects any other size.
 */
#include "storage/record.h"

#include <QHash>

#include <stdexcept>

namespace campionix {

QString FieldDef::name() const {
    QString n = QString::fromLatin1(prefix.data(), static_cast<qsizetype>(prefix.size()));
    if (number > 0) n += QString::number(number).rightJustified(2, u'0');
    return n;
}

const FieldDef* RecordLayout::find(QStringView fieldName) const {
    for (const FieldDef& f : fields) {
        const auto p = QLatin1StringView(f.prefix.data(), static_cast<qsizetype>(f.prefix.size()));
        if (!fieldName.startsWith(p)) continue;
        const QStringView rest = fieldName.sliced(p.size());
        // An unnumbered field needs nothing after the prefix, and a numbered one needs exactly two
        // digits equal to number. So "DataPrel" skips the shorter prefix "Data" and "File1" finds
        // no field.
        if (f.number == 0
                ? rest.isEmpty()
                : (rest.size() == 2 && rest[0].isDigit() && rest[1].isDigit() && rest.toInt() == f.number))
            return &f;
    }
    return nullptr;
}

QStringList RecordLayout::names() const {
    QStringList out;
    out.reserve(static_cast<qsizetype>(fields.size()));
    for (const FieldDef& f : fields)
        out << f.name();
    return out;
}

Record::Record(const RecordLayout& layout) : m_layout(&layout), m_bytes(layout.size, '\0') {}

void Record::setBytes(const QByteArray& bytes) {
    if (bytes.size() != m_layout->size) throw std::length_error("record of the wrong size");
    m_bytes = bytes;
}

const FieldDef& Record::field(QStringView fieldName) const {
    const FieldDef* f = m_layout->find(fieldName);
    if (!f) throw std::out_of_range("unknown record field: " + fieldName.toString().toStdString());
    return *f;
}

QString Record::text(QStringView fieldName) const {
    return text(field(fieldName));
}

void Record::setText(QStringView fieldName, QStringView value) {
    setText(field(fieldName), value);
}

} // namespace campionix
