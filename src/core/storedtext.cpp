/*
 * Gives text as it reads back after storing: a round trip through code page 1252, with ≤ and ≥
 * optionally rewritten first.
 */
#include "core/storedtext.h"

#include "storage/codepage.h"

namespace campionix {

QString storedForm(QStringView text, bool comparisons) {
    if (!comparisons) return fromCp1252(toCp1252(text));
    QString out = text.toString();
    out.replace(u'\u2264', QStringLiteral("<=")).replace(u'\u2265', QStringLiteral(">="));
    return fromCp1252(toCp1252(out));
}

} // namespace campionix
