#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace campionix {

// The single-byte code page of every stored text (Windows-1252).
// A character the code page lacks becomes its base letter when the code page
// has that letter ("ā" becomes "a", "ł" becomes "l"), otherwise "?" ("≤", "Ω").
QByteArray toCp1252(QStringView text);
QString fromCp1252(QByteArrayView bytes);
// toCp1252(upperAscii(text)) in one pass: the key the lists sort on.
QByteArray toCp1252UpperAscii(QStringView text);

// Texts as the user sees them move to and from the files trimmed: every leading
// and trailing character whose code is 32 or less goes, inner ones stay.
QString trimmed(QStringView text);

// Case changes touch only the letters a-z / A-Z; accented letters keep their case.
QString upperAscii(QStringView text);
QString lowerAscii(QStringView text);

} // namespace campionix
