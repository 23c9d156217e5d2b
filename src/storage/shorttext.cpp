/*
 * Converts between Qt text and a record's length-prefixed Windows-1252 field. Writing trims the
 * text, cuts it to min(255, capacity) bytes and zeroes the unused tail; reading caps a damaged
 * length byte.
 */
#include "storage/shorttext.h"

#include "storage/codepage.h"

#include <algorithm>
#include <cstring>

namespace campionix {

void writeShortText(char* field, int capacity, QStringView text) {
    const QByteArray bytes = toCp1252(trimmed(text));
    // "Roma" into a capacity-2 field stores length 2 and the bytes "Ro"; the one trailing byte of
    // the field after them is zeroed.
    const int length = static_cast<int>(std::min<qsizetype>({bytes.size(), 255, capacity}));
    field[0] = static_cast<char>(length);
    std::memcpy(field + 1, bytes.constData(), static_cast<size_t>(length));
    std::memset(field + 1 + length, 0, static_cast<size_t>(capacity - length));
}

QString readShortText(const char* field, int capacity) {
    const int length = std::min<int>(static_cast<unsigned char>(field[0]), capacity);
    return trimmed(fromCp1252(QByteArrayView(field + 1, length)));
}

} // namespace campionix
