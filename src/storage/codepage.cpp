#include "storage/codepage.h"

#include <array>

namespace campionix {

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 marks the five bytes the code page leaves undefined.
// clang-format off
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
// clang-format on

// The byte of one UTF-16 code unit, or -1 when the code page has no such character.
int byteOf(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c && c != 0) return 0x80 + i;
    // Undefined bytes 0x81, 0x8D, 0x8F, 0x90, 0x9D round-trip as the C1 controls of the same value.
    if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) return c;
    return -1;
}

// Letters with a stroke, bar or hook, the dotless i and the like: Unicode gives
// them no decomposition, yet each has an obvious base letter the code page holds.
// Letters only: a symbol the code page lacks stays "?".
struct BaseLetter {
    char16_t letter;
    char base;
};
// clang-format off
constexpr BaseLetter kBaseLetters[] = {
    {0x0110, 'D'}, {0x0111, 'd'}, // Đ đ
    {0x0126, 'H'}, {0x0127, 'h'}, // Ħ ħ
    {0x0131, 'i'},                // ı
    {0x0138, 'k'},                // ĸ
    {0x013F, 'L'}, {0x0140, 'l'}, // Ŀ ŀ
    {0x0141, 'L'}, {0x0142, 'l'}, // Ł ł
    {0x014A, 'N'}, {0x014B, 'n'}, // Ŋ ŋ
    {0x0166, 'T'}, {0x0167, 't'}, // Ŧ ŧ
    {0x017F, 's'},                // ſ
    {0x0180, 'b'}, {0x0181, 'B'}, {0x0182, 'B'}, {0x0183, 'b'}, // ƀ Ɓ Ƃ ƃ
    {0x0187, 'C'}, {0x0188, 'c'}, // Ƈ ƈ
    {0x0189, 'D'}, {0x018A, 'D'}, {0x018B, 'D'}, {0x018C, 'd'}, // Ɖ Ɗ Ƌ ƌ
    {0x0191, 'F'},                // Ƒ
    {0x0193, 'G'},                // Ɠ
    {0x0197, 'I'},                // Ɨ
    {0x0198, 'K'}, {0x0199, 'k'}, // Ƙ ƙ
    {0x019A, 'l'},                // ƚ
    {0x019D, 'N'}, {0x019E, 'n'}, // Ɲ ƞ
    {0x019F, 'O'},                // Ɵ
    {0x01A4, 'P'}, {0x01A5, 'p'}, // Ƥ ƥ
    {0x01AB, 't'},                // ƫ
    {0x01AC, 'T'}, {0x01AD, 't'}, {0x01AE, 'T'}, // Ƭ ƭ Ʈ
    {0x01B2, 'V'},                // Ʋ
    {0x01B3, 'Y'}, {0x01B4, 'y'}, // Ƴ ƴ
    {0x01B5, 'Z'}, {0x01B6, 'z'}, // Ƶ ƶ
    {0x01E4, 'G'}, {0x01E5, 'g'}, // Ǥ ǥ
    {0x0221, 'd'},                // ȡ
    {0x0234, 'l'}, {0x0235, 'n'}, {0x0236, 't'}, {0x0237, 'j'}, // ȴ ȵ ȶ ȷ
    {0x023A, 'A'},                // Ⱥ
    {0x023B, 'C'}, {0x023C, 'c'}, // Ȼ ȼ
    {0x023D, 'L'}, {0x023E, 'T'}, // Ƚ Ⱦ
    {0x023F, 's'}, {0x0240, 'z'}, // ȿ ɀ
    {0x0243, 'B'}, {0x0244, 'U'}, // Ƀ Ʉ
    {0x0246, 'E'}, {0x0247, 'e'}, // Ɇ ɇ
    {0x0248, 'J'}, {0x0249, 'j'}, // Ɉ ɉ
    {0x024C, 'R'}, {0x024D, 'r'}, // Ɍ ɍ
    {0x024E, 'Y'}, {0x024F, 'y'}, // Ɏ ɏ
};
// clang-format on

int baseLetterOf(char16_t c) {
    for (const BaseLetter& b : kBaseLetters)
        if (b.letter == c) return b.base;
    return -1;
}

} // namespace

QByteArray toCp1252(QStringView text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        const int b = byteOf(ch.unicode());
        if (b >= 0) {
            out.append(static_cast<char>(b));
            continue;
        }
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i; // one character outside the BMP, one substitute
            out.append('?');
            continue;
        }
        if (const int letter = baseLetterOf(ch.unicode()); letter >= 0) {
            out.append(static_cast<char>(letter));
            continue;
        }
        // Best fit: the base letter of the decomposed character, when it is a letter the code page has.
        const QString base = QString(ch).normalized(QString::NormalizationForm_D);
        const int fit = base.isEmpty() ? -1 : byteOf(base.at(0).unicode());
        if (fit >= 0 && base.at(0).isLetter())
            out.append(static_cast<char>(fit));
        else
            out.append('?');
    }
    return out;
}

QByteArray toCp1252UpperAscii(QStringView text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    char* d = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
        const int b = byteOf(c);
        // A character the code page lacks (never in a text read from an archive): the long way.
        if (b < 0) return toCp1252(upperAscii(text));
        d[i] = static_cast<char>(b);
    }
    return out;
}

QString fromCp1252(QByteArrayView bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        char16_t c = b;
        if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0) c = kHigh[b - 0x80];
        d[i] = QChar(c);
    }
    return out;
}

QString trimmed(QStringView text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].unicode() <= 32)
        ++start;
    while (end > start && text[end - 1].unicode() <= 32)
        --end;
    return text.sliced(start, end - start).toString();
}

QString upperAscii(QStringView text) {
    QString out = text.toString();
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
    return out;
}

QString lowerAscii(QStringView text) {
    QString out = text.toString();
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return out;
}

} // namespace campionix
