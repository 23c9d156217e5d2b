/*
 * Reads and tidies the start number of report numbering kept in the settings, and proposes the
 * number of a new report card from it and the count of cards.
 */
#include "core/numbering.h"

#include "storage/codepage.h"
#include "storage/record.h"

#include <cmath>
#include <limits>

namespace campionix::Numbering {

std::optional<qint64> parseStart(const QString& text) {
    const QString t = trimmed(text);
    if (t.isEmpty()) return 1;
    QStringView digits(t);
    // The sign is checked apart so the loop sees only digits: "+" or "-" alone has no value, and
    // toLongLong still refuses numbers past 64 bits.
    if (digits.startsWith(u'+') || digits.startsWith(u'-')) digits = digits.sliced(1);
    if (digits.isEmpty()) return std::nullopt;
    for (QChar c : digits)
        if (c < u'0' || c > u'9') return std::nullopt;
    bool ok = false;
    const qint64 value = t.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<QString> propose(qint64 start, qint64 cards, bool yearSuffix, const QDate& today) {
    qint64 number = 0;
    // A sum that overflows qint64 gives no value; start 1 with 41 cards gives "42", followed by
    // "/" and the four-digit year when asked.
    if (__builtin_add_overflow(start, cards, &number)) return std::nullopt;
    QString text = QString::number(number);
    if (yearSuffix) text += u'/' + QStringLiteral("%1").arg(today.year(), 4, 10, QLatin1Char('0'));
    return text;
}

bool yearSuffixOn(const QString& text) {
    return trimmed(text) == kSi;
}

QString normaliseStart(const QString& typed) {
    const QString t = trimmed(typed);
    if (t.isEmpty()) return QStringLiteral("1");
    QString number = t;
    // A decimal comma becomes a point, so "7,5" reads as 7.5.
    number.replace(u',', u'.');
    // Plain decimal notation only: digits, one decimal point, an optional sign.
    bool seenDigit = false;
    bool seenPoint = false;
    for (qsizetype i = 0; i < number.size(); ++i) {
        const QChar c = number[i];
        if (c >= u'0' && c <= u'9')
            seenDigit = true;
        else if (c == u'.' && !seenPoint)
            seenPoint = true;
        else if ((c == u'+' || c == u'-') && i == 0)
            continue;
        else
            return QStringLiteral("1");
    }
    if (!seenDigit) return QStringLiteral("1");
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return QStringLiteral("1");
    // Halves go up: 2.5 gives 3, -2.5 gives -2.
    const double rounded = std::floor(value + 0.5);
    // The bound stays under the largest qint64 (about 9.22e18), so the cast cannot overflow.
    if (std::fabs(rounded) >= 9.0e18) return QStringLiteral("1");
    return QString::number(static_cast<qint64>(rounded));
}

} // namespace campionix::Numbering
