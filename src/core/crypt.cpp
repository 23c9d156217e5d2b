/*
 * Scrambles a password of one-byte characters with a running 16-bit key, writes it as hex and
 * reads it back, and stores the result in an ini file. Codifica and Decodifica start from kStart
 * and advance the key by the scrambled byte, which both sides know, so they walk the same key
 * sequence.
 */
#include "core/crypt.h"

#include "storage/codepage.h"
#include "storage/inifile.h"

namespace campionix {

namespace Crypt {

namespace {
inline quint16 advance(quint16 key, quint8 c) {
    // The quint16 casts make both the sum and the product wrap modulo 65536.
    return static_cast<quint16>((static_cast<quint16>(key + c)) * kMultiplier + kAddend);
}
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    return -1;
}
} // namespace

QString Codifica(const QString& plain) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    QString out;
    out.reserve(plain.size() * 2);
    quint16 key = kStart;
    for (QChar ch : plain) {
        if (ch.unicode() > 255) throw CryptError("a character of the password cannot be stored");
        // Only the key's high byte is mixed in.
        const auto c = static_cast<quint8>(ch.unicode() ^ (key >> 8));
        out += QChar(kHex[c >> 4]);
        out += QChar(kHex[c & 0xF]);
        key = advance(key, c);
    }
    return out;
}

QString Decodifica(const QString& stored) {
    // Integer division drops an odd last digit: five digits give two pairs.
    const qsizetype pairs = stored.size() / 2;
    QString out;
    out.reserve(pairs);
    quint16 key = kStart;
    for (qsizetype j = 0; j < pairs; ++j) {
        const int hi = hexDigit(stored[2 * j]);
        const int lo = hexDigit(stored[2 * j + 1]);
        if (hi < 0 || lo < 0) throw CryptError("the stored password is not a hexadecimal text");
        // For example, "4a" gives 4*16+10 = 74.
        const auto c = static_cast<quint8>(hi * 16 + lo);
        out += QChar(static_cast<char16_t>(c ^ (key >> 8)));
        key = advance(key, c);
    }
    return out;
}

bool storable(const QString& plain) {
    // The same limits Codifica enforces by throwing, plus the store's length.
    if (plain.size() > 255) return false;
    for (QChar ch : plain)
        if (ch.unicode() > 255) return false;
    return true;
}

} // namespace Crypt

namespace PasswordStore {

QString read(const QString& path) {
    return iniRead(path, QStringLiteral("Accesso"), QStringLiteral("Valore"));
}

void write(const QString& path, const QString& value) {
    iniWrite(path, QStringLiteral("Accesso"), QStringLiteral("Valore"), value);
}

QString normalized(const QString& typed) {
    return upperAscii(trimmed(typed));
}

bool matches(const QString& typed, const QString& unscrambled) {
    // Only the typed side is upper-cased; the stored side is just trimmed, so a stored lower-case
    // letter never matches.
    return normalized(typed) == trimmed(unscrambled);
}

} // namespace PasswordStore

} // namespace campionix
