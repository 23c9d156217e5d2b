/*
 * Checks Italian identifiers by their check characters. The fiscal code and VAT number use
 * weighted sums over fixed positions, card numbers use the Luhn rule over their digits, and IBANs
 * use a remainder modulo 97 computed in pieces. Each function works alone on its text, borrowing
 * only upper-casing and single-byte conversion from the codepage helpers.
 */
#include "core/identifiers.h"

#include "storage/codepage.h"

#include <algorithm>
#include <array>

namespace campionix::Identifiers {

namespace {

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Fiscal code check tables, indexed from '0' to 'Z'; the punctuation between
// '9' and 'A' counts 0.
constexpr int kFirst = '0';
// Each table holds one entry per code point from '0' to 'Z', 43 in all, indexed by c - kFirst.
constexpr int kLast = 'Z';
constexpr std::array<int, kLast - kFirst + 1> kOddValues = {
    1, 0, 5, 7, 9, 13, 15, 17, 19, 21, // 0-9
    0, 0, 0, 0, 0, 0,  0,              // : ; < = > ? @
    1, 0, 5, 7, 9, 13, 15, 17, 19, 21, 2, 4, 18, 20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23}; // A-Z
constexpr std::array<int, kLast - kFirst + 1> kEvenValues = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, // 0-9
    0, 0, 0, 0, 0, 0, 0,          // : ; < = > ? @
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}; // A-Z

} // namespace

bool fiscalCodeValid(QStringView code) {
    if (code.size() != 16) return false;
    const QString upper = upperAscii(code);
    int sum = 0;
    // The sum modulo 26 names the check letter: a sum of 27 leaves 1, which must be 'B'.
    for (qsizetype i = 0; i < 15; ++i) {
        const char16_t c = upper[i].unicode();
        // Checked before indexing so the lookup stays in range; the 16th character is only
        // compared, never looked up.
        if (c < kFirst || c > kLast) return false;
        // Positions count from 1: the 1st, 3rd, ... are odd.
        sum += (i % 2 == 0) ? kOddValues[c - kFirst] : kEvenValues[c - kFirst];
    }
    return upper[15].unicode() == u'A' + sum % 26;
}

bool vatNumberValid(QStringView number) {
    if (number.size() != 11) return false;
    for (QChar c : number)
        if (!isDigit(c)) return false;
    int sum = 0;
    // Digits at even index are added as they are; those at odd index are doubled and their two
    // digits summed, so 7 gives 14 and adds 5.
    for (qsizetype i = 0; i < 10; ++i) {
        const int d = number[i].unicode() - u'0';
        if (i % 2 == 0) {
            sum += d;
        } else {
            const int twice = 2 * d;
            sum += twice / 10 + twice % 10;
        }
    }
    // The check digit brings the sum to a multiple of ten: a sum of 43 expects 7, and the outer %
    // 10 makes a sum of 40 expect 0.
    const int expected = (10 - sum % 10) % 10;
    return number[10].unicode() - u'0' == expected;
}

QStringView vatOfficeCode(QStringView number) {
    // Characters 8 to 10 need at least ten characters; shorter numbers give an empty view.
    if (number.size() < 10) return {};
    return number.sliced(7, 3);
}

int cardKind(QStringView text) {
    // The number as single bytes; only digits among its first 20 characters count.
    const QByteArray bytes = toCp1252(text).left(20);
    QByteArray digits;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] >= '0' && bytes[i] <= '9') digits.append(bytes[i]);
    if (digits.isEmpty()) return 0;

    // Luhn: from the second-last digit leftwards every other digit is doubled.
    int sum = 0;
    // The last digit is the check digit and stays out of the sum, so the loop starts at the
    // second-last digit with doubling on.
    bool doubled = true;
    for (qsizetype i = digits.size() - 2; i >= 0; --i) {
        int v = digits[i] - '0';
        if (doubled) {
            v *= 2;
            // Subtracting 9 is the same as summing the digits of the doubled value: 8 doubles to
            // 16 and adds 7.
            if (v >= 10) v -= 9;
        }
        sum += v;
        doubled = !doubled;
    }
    const int expected = (10 - sum % 10) % 10;
    if (digits.back() - '0' != expected) return 0;
    // A valid number starting with 4 gives kind 2, which cardNetwork names Visa.
    return (digits.front() - '0') - 2;
}

QString cardNetwork(int kind, QStringView trimmedText) {
    switch (kind) {
    case 1: {
        // Kind 1 covers numbers starting with 3; the first two characters pick the network, and
        // other prefixes give empty text.
        const QStringView head = trimmedText.left(2);
        if (head == u"30" || head == u"36" || head == u"38")
            return QStringLiteral("Diner's Club / Carte Blanche");
        if (head == u"34" || head == u"37") return QStringLiteral("American Express");
        if (head == u"31" || head == u"33" || head == u"35") return QStringLiteral("JCB");
        return {};
    }
    case 2:
        return QStringLiteral("Visa");
    case 3:
        return QStringLiteral("MasterCard");
    case 4:
        return QStringLiteral("Discover");
    default:
        return {};
    }
}

int ibanRemainder(QStringView iban) {
    QString s = upperAscii(iban);
    s.remove(u' ');
    // Only the first "IBAN" is removed, after upper-casing, so a lower-case "iban" prefix is
    // removed too.
    const qsizetype at = s.indexOf(u"IBAN");
    if (at >= 0) s.remove(at, 4);
    // Moves the country code and check digits to the end: IT60X... becomes X...IT60.
    s = s.mid(4) + s.left(4);

    QString digits;
    digits.reserve(s.size() * 2);
    for (QChar c : s) {
        if (c >= u'A' && c <= u'Z')
            digits += QString::number(c.unicode() - u'A' + 10);
        else
            digits += c;
    }
    if (digits.isEmpty()) return 0;

    // Modulo 97 piece by piece: never more than nine digits at a time.
    QString rest;
    qsizetype p = 0;
    while (p < digits.size()) {
        // The remainder so far has at most two digits, and new digits top it up to nine, so
        // toLongLong never overflows.
        const qsizetype take = 9 - rest.size();
        const QStringView piece = QStringView(digits).sliced(p, std::min(take, digits.size() - p));
        for (QChar c : piece)
            if (!isDigit(c)) return 0;
        rest += piece;
        p += piece.size();
        rest = QString::number(rest.toLongLong() % 97);
    }
    // A valid IBAN leaves exactly 1.
    return rest.toInt();
}

} // namespace campionix::Identifiers
