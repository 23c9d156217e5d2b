#pragma once

#include <QString>
#include <QStringView>

namespace campionix {

// A ShortText of capacity N takes N + 1 bytes of a record: a length byte L,
// then L Windows-1252 characters; the bytes after them carry no meaning and
// are written as zeros.

// Store conversion: trim, code page, at most 255 bytes, at most `capacity` bytes.
void writeShortText(char* field, int capacity, QStringView text);

// Load conversion: decode the first L bytes and trim. A damaged length byte
// above the capacity reads as the first `capacity` bytes.
QString readShortText(const char* field, int capacity);

} // namespace campionix
