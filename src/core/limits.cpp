#include "core/limits.h"

#include "storage/codepage.h"

#include <array>

namespace campionix::Limits {

namespace {

// The characters the reader cares about, as Unicode code points.
constexpr char32_t kEnDash = 0x2013;
constexpr char32_t kEmDash = 0x2014;
constexpr char32_t kDivide = 0xF7;
constexpr char32_t kTimes = 0xD7;
constexpr char32_t kMiddleDot = 0xB7;
constexpr char32_t kPlusMinus = 0xB1;
constexpr char32_t kMinusSign = 0x2212;
constexpr char32_t kMicro = 0xB5;
constexpr char32_t kGreekMu = 0x3BC;
constexpr char32_t kDegree = 0xB0;
constexpr char32_t kPerMille = 0x2030;
constexpr char32_t kNoBreakSpace = 0xA0;
// The superscript digits Windows-1252 has (the same bytes).
constexpr char32_t kSuper1 = 0xB9;
constexpr char32_t kSuper2 = 0xB2;
constexpr char32_t kSuper3 = 0xB3;

// A stored byte as a code point: Windows-1252 differs from Latin-1 only in 0x80-0x9F.
inline char32_t codeOf(char c) {
    const auto b = static_cast<unsigned char>(c);
    switch (b) {
    case 0x96:
        return kEnDash;
    case 0x97:
        return kEmDash;
    case 0x89:
        return kPerMille;
    default:
        return b;
    }
}
inline char32_t codeOf(QChar c) {
    return c.unicode();
}

constexpr bool isDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}
constexpr bool isBlank(char32_t c) {
    return c <= 32 || c == kNoBreakSpace;
}
constexpr char32_t foldAscii(char32_t c) {
    return c >= U'A' && c <= U'Z' ? c + 32 : c;
}
constexpr bool isLetter(char32_t c) {
    const char32_t f = foldAscii(c);
    return (f >= U'a' && f <= U'z') || (c >= 0xC0 && c <= 0x24F && c != kTimes && c != kDivide) ||
           (c >= 0x370 && c <= 0x3FF);
}

constexpr std::array<double, 23> kPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxSignificant = 15; // exact in a double
constexpr int kMaxExponentDigits = 3;

struct Number {
    double value;
    Span text;
};

// One pass over a short text; `Unit` is char (Windows-1252 bytes) or QChar.
template <typename Unit> class Reader {
  public:
    Reader(const Unit* p, qsizetype n) : m_p(p), m_n(n) {}

    char32_t at(qsizetype k) const { return k >= 0 && k < m_n ? codeOf(m_p[k]) : 0; }
    char32_t peek() const { return at(m_i); }
    bool atEnd() const { return m_i >= m_n; }
    qsizetype pos() const { return m_i; }

    void skipBlanks() {
        while (m_i < m_n && isBlank(at(m_i)))
            ++m_i;
    }

    // `s` (ASCII, small letters) at the cursor, letter case of A-Z aside.
    bool literal(const char* s) {
        qsizetype k = m_i;
        for (; *s; ++s, ++k)
            if (k >= m_n || foldAscii(at(k)) != static_cast<char32_t>(*s)) return false;
        m_i = k;
        return true;
    }

    // A word: the letters of `s` not followed by another letter.
    bool word(const char* s) {
        const qsizetype start = m_i;
        if (!literal(s)) return false;
        if (isLetter(peek())) {
            m_i = start;
            return false;
        }
        return true;
    }

    bool one(char32_t c) {
        if (peek() != c) return false;
        ++m_i;
        return true;
    }

    // A number as the laboratories write it (see the header), with its power of ten when it has one.
    std::optional<Number> number() {
        const qsizetype start = m_i;
        bool negative = false;
        if (peek() == U'+' || peek() == U'-' || peek() == kMinusSign) {
            negative = peek() != U'+';
            ++m_i;
        }
        const qsizetype body = m_i;
        if (!isDigit(peek())) return fail(start);
        qsizetype end = body;
        int commas = 0;
        int dots = 0;
        qsizetype comma = -1;
        qsizetype dot = -1;
        while (end < m_n) {
            const char32_t c = at(end);
            if (c == U',') {
                ++commas;
                comma = end;
            } else if (c == U'.') {
                ++dots;
                if (dot < 0) dot = end;
            } else if (!isDigit(c)) {
                break;
            }
            ++end;
        }
        if (!isDigit(at(end - 1)) || commas > 1) return fail(start);
        if (commas == 1) {
            if (dots > 0) {
                // 1.234.567,8: the dots only between groups of three before the comma.
                if (dot > comma) return fail(start);
                const qsizetype lead = dot - body;
                if (lead < 1 || lead > 3) return fail(start);
                for (qsizetype k = dot; k < comma; k += 4)
                    if (at(k) != U'.' || !isDigit(at(k + 1)) || !isDigit(at(k + 2)) || !isDigit(at(k + 3)))
                        return fail(start);
                if ((comma - dot) % 4 != 0) return fail(start);
            }
        } else if (dots == 1) {
            const qsizetype lead = dot - body;
            const qsizetype tail = end - dot - 1;
            // "1.200" is a thousand and two hundred or one point two: not understood.
            if (lead <= 3 && tail == 3 && !(lead == 1 && at(body) == U'0')) return fail(start);
        } else if (dots > 1) {
            return fail(start);
        }
        const qsizetype point = commas == 1 ? comma : (dots == 1 ? dot : -1);
        // The significant digits as an integer and the number of decimals.
        double mantissa = 0;
        int significant = 0;
        int decimals = 0;
        for (qsizetype k = body; k < end; ++k) {
            const char32_t c = at(k);
            if (!isDigit(c)) continue;
            if (point >= 0 && k > point) ++decimals;
            if (significant == 0 && c == U'0') continue;
            if (++significant > kMaxSignificant) return fail(start);
            mantissa = mantissa * 10 + static_cast<double>(c - U'0');
        }

        // The power of ten, in any of its usual forms.
        int exponent = 0;
        const bool bareTen =
            !negative && start == body && end - body == 2 && at(body) == U'1' && at(body + 1) == U'0';
        m_i = end;
        if (bareTen && (isSuperscript(peek()) || peek() == U'^')) {
            // 10³, 10^3: a power of ten by itself.
            m_i = body;
            const std::optional<int> e = tenExponent(false);
            if (!e) return fail(start);
            mantissa = 1;
            decimals = 0;
            exponent = *e;
        } else if (foldAscii(peek()) == U'e' && startsExponent(m_i + 1)) {
            // 2,4E+02. "10e3" could be ten thousand or a thousand: not understood.
            if (bareTen) return fail(start);
            ++m_i;
            const std::optional<int> e = exponentDigits();
            if (!e) return fail(start);
            exponent = *e;
        } else if (const qsizetype times = timesSign(m_i); times >= 0) {
            // 2,4 x 10², 3,5 × 10^3, 1,2·10^-3, 1 X 10e3: what follows the sign must be one of them.
            m_i = times;
            skipBlanks();
            const std::optional<int> e = tenExponent(true);
            if (!e) return fail(start);
            exponent = *e;
        }
        const int scale = exponent - decimals;
        if (scale <= -static_cast<int>(kPowersOfTen.size()) || scale >= static_cast<int>(kPowersOfTen.size()))
            return fail(start);
        // One exact operation on exact operands: the same number reads the same in every notation.
        double value = scale >= 0 ? mantissa * kPowersOfTen[static_cast<size_t>(scale)]
                                  : mantissa / kPowersOfTen[static_cast<size_t>(-scale)];
        if (negative) value = -value;
        return Number{value, Span{start, m_i - start}};
    }

    static constexpr bool isSuperscript(char32_t c) { return c == kSuper1 || c == kSuper2 || c == kSuper3; }

    // Where a multiplication sign before a power of ten ends (after it), or -1: "×", "·", "*",
    // or "x"/"X" when a digit follows; blanks allowed before and after it.
    qsizetype timesSign(qsizetype k) const {
        while (k < m_n && isBlank(at(k)))
            ++k;
        const char32_t c = at(k);
        if (c == kTimes || c == kMiddleDot || c == U'*') return k + 1;
        if (foldAscii(c) != U'x') return -1;
        qsizetype next = k + 1;
        while (next < m_n && isBlank(at(next)))
            ++next;
        return isDigit(at(next)) ? k + 1 : -1;
    }

    // A sign (optional) and a digit at `k`: an exponent starts there.
    bool startsExponent(qsizetype k) const {
        const char32_t c = at(k);
        if (c == U'+' || c == U'-' || c == kMinusSign) return isDigit(at(k + 1));
        return isDigit(c);
    }

    // "10" and its exponent: superscripts (10²), "^" (10^3, 10^-3) or, after a multiplication sign,
    // "e" (10e3). The cursor moves past it, or stays where it was.
    std::optional<int> tenExponent(bool withE) {
        const qsizetype start = m_i;
        if (!one(U'1') || !one(U'0')) {
            m_i = start;
            return std::nullopt;
        }
        std::optional<int> e;
        if (isSuperscript(peek())) {
            int value = 0;
            int digits = 0;
            while (isSuperscript(peek())) {
                const char32_t c = peek();
                value = value * 10 + (c == kSuper1 ? 1 : c == kSuper2 ? 2 : 3);
                ++m_i;
                if (++digits > kMaxExponentDigits) break;
            }
            if (digits <= kMaxExponentDigits) e = value;
        } else if (one(U'^')) {
            e = exponentDigits();
        } else if (withE && foldAscii(peek()) == U'e') {
            ++m_i;
            e = exponentDigits();
        }
        // A digit glued after the exponent is no part of it.
        if (!e || isDigit(peek()) || isSuperscript(peek())) {
            m_i = start;
            return std::nullopt;
        }
        return e;
    }

    // An optional sign and a few digits.
    std::optional<int> exponentDigits() {
        const qsizetype start = m_i;
        bool negative = false;
        if (peek() == U'+' || peek() == U'-' || peek() == kMinusSign) {
            negative = peek() != U'+';
            ++m_i;
        }
        int value = 0;
        int digits = 0;
        while (isDigit(peek())) {
            value = value * 10 + static_cast<int>(peek() - U'0');
            ++m_i;
            if (++digits > kMaxExponentDigits) break;
        }
        if (digits == 0 || digits > kMaxExponentDigits) {
            m_i = start;
            return std::nullopt;
        }
        return negative ? -value : value;
    }

    // What may follow the last number: nothing, or a unit of measure. A unit
    // starts with a letter or a unit sign and holds no number of its own, no
    // power of ten and no comparison.
    bool unitToEnd() {
        skipBlanks();
        if (atEnd()) return true;
        const char32_t first = peek();
        const bool unitSign = first == U'%' || first == kDegree || first == kMicro || first == kGreekMu ||
                              first == kPerMille || first == U'/';
        if (!isLetter(first) && !unitSign) return false;
        const char32_t second = at(m_i + 1);
        const char32_t f = foldAscii(first);
        // 1,2E-3 and 1,2x10^-3 are exponents, not units.
        if ((f == U'e' || f == U'x') && (isDigit(second) || second == U'+' || second == U'-')) return false;
        bool tokenHasDigit = false;
        bool tokenIsNumber = true;
        qsizetype tokenStart = m_i;
        for (qsizetype k = m_i; k <= m_n; ++k) {
            const char32_t c = k < m_n ? at(k) : U' ';
            if (c == U'^' || c == kMiddleDot || c == kTimes || c == U'*' || c == kPlusMinus || c == U'<' ||
                c == U'>' || c == U'=' || c == kDivide || c == kEnDash || c == kEmDash)
                return false;
            // A power of ten inside the unit ("UFC x 10²", "10e3") is a number, not a unit.
            if (isDigit(at(k - 1)) && k - 1 >= tokenStart &&
                (isSuperscript(c) || (foldAscii(c) == U'e' && startsExponent(k + 1))))
                return false;
            if (isBlank(c)) {
                // A number standing alone ("50 o 60") is a second value, not a unit.
                if (tokenHasDigit && tokenIsNumber) return false;
                // Nor is a multiplication sign standing alone.
                if (k - tokenStart == 1 && foldAscii(at(tokenStart)) == U'x') return false;
                tokenHasDigit = false;
                tokenIsNumber = true;
                tokenStart = k + 1;
                continue;
            }
            if (isDigit(c))
                tokenHasDigit = true;
            else if (c != U'.' && c != U',' && c != U'+' && c != U'-')
                tokenIsNumber = false;
        }
        m_i = m_n;
        return true;
    }

  private:
    std::optional<Number> fail(qsizetype start) {
        m_i = start;
        return std::nullopt;
    }

    const Unit* m_p;
    qsizetype m_n;
    qsizetype m_i = 0;
};

template <typename Unit> std::optional<Limit> readLimitOf(const Unit* p, qsizetype n) {
    Reader<Unit> r(p, n);
    r.skipBlanks();
    Limit limit;
    enum class Form { Maximum, Minimum, Between, Bare } form = Form::Bare;
    bool strict = false;
    if (r.literal("<=") || r.literal("=<")) {
        form = Form::Maximum;
    } else if (r.one(U'<')) {
        form = Form::Maximum;
        strict = true;
    } else if (r.literal(">=") || r.literal("=>")) {
        form = Form::Minimum;
    } else if (r.one(U'>')) {
        form = Form::Minimum;
        strict = true;
    } else if (r.word("max")) {
        form = Form::Maximum;
        r.one(U'.');
    } else if (r.word("min")) {
        form = Form::Minimum;
        r.one(U'.');
    } else if (r.word("fino")) {
        r.skipBlanks();
        if (!r.word("a")) return std::nullopt;
        form = Form::Maximum;
    } else if (r.word("almeno")) {
        form = Form::Minimum;
    } else if (r.word("da")) {
        form = Form::Between;
    }
    r.skipBlanks();
    const std::optional<Number> first = r.number();
    if (!first) return std::nullopt;
    // The unit written after the last number, kept to be compared with the line's.
    auto unitToEnd = [&] {
        r.skipBlanks();
        const qsizetype tail = r.pos();
        if (!r.unitToEnd()) return false;
        if (tail < n) limit.unit = {tail, n - tail};
        return true;
    };

    auto secondOfRange = [&]() -> bool {
        r.skipBlanks();
        const std::optional<Number> second = r.number();
        if (!second || second->value < first->value || !unitToEnd()) return false;
        limit.kind = LimitKind::Range;
        limit.low = first->value;
        limit.lowText = first->text;
        limit.high = second->value;
        limit.highText = second->text;
        return true;
    };

    switch (form) {
    case Form::Maximum:
        if (!unitToEnd()) return std::nullopt;
        limit.kind = LimitKind::Maximum;
        limit.high = first->value;
        limit.highStrict = strict;
        limit.highText = first->text;
        return limit;
    case Form::Minimum:
        if (!unitToEnd()) return std::nullopt;
        limit.kind = LimitKind::Minimum;
        limit.low = first->value;
        limit.lowStrict = strict;
        limit.lowText = first->text;
        return limit;
    case Form::Between:
        r.skipBlanks();
        if (!r.word("a")) return std::nullopt;
        return secondOfRange() ? std::optional<Limit>(limit) : std::nullopt;
    case Form::Bare:
        break;
    }
    r.skipBlanks();
    if (r.one(U'-') || r.one(kEnDash) || r.one(kDivide) || r.one(kEmDash))
        return secondOfRange() ? std::optional<Limit>(limit) : std::nullopt;
    // A bare number is a maximum.
    if (!unitToEnd()) return std::nullopt;
    limit.kind = LimitKind::Maximum;
    limit.high = first->value;
    limit.highText = first->text;
    return limit;
}

// The same unit (see the header): blanks left out, A-Z as a-z, the micro sign as the Greek mu.
template <typename Unit> bool sameUnitOf(const Unit* a, qsizetype an, const Unit* b, qsizetype bn) {
    auto next = [](const Unit* p, qsizetype n, qsizetype& k) -> char32_t {
        while (k < n && isBlank(codeOf(p[k])))
            ++k;
        if (k >= n) return 0;
        const char32_t c = foldAscii(codeOf(p[k++]));
        return c == kMicro ? kGreekMu : c;
    };
    qsizetype i = 0;
    qsizetype j = 0;
    for (;;) {
        const char32_t x = next(a, an, i);
        const char32_t y = next(b, bn, j);
        if (x != y) return false;
        if (x == 0) return true;
    }
}

template <typename Unit>
std::optional<Reading> readResultOf(const Unit* p, qsizetype n, const Unit* unit, qsizetype unitSize) {
    Reader<Unit> r(p, n);
    r.skipBlanks();
    Reading result;
    if (r.literal("<=") || r.literal("=<")) {
        result.censoring = Censoring::Below;
    } else if (r.one(U'<')) {
        result.censoring = Censoring::Below;
        result.strict = true;
    } else if (r.literal(">=") || r.literal("=>")) {
        result.censoring = Censoring::Above;
    } else if (r.one(U'>')) {
        result.censoring = Censoring::Above;
        result.strict = true;
    }
    r.skipBlanks();
    const std::optional<Number> value = r.number();
    if (!value) return std::nullopt;
    r.skipBlanks();
    // Nothing after the number, or the line's own unit; anything else is not understood.
    const qsizetype tail = r.pos();
    if (!r.unitToEnd()) return std::nullopt;
    if (tail < n && !sameUnitOf(p + tail, n - tail, unit, unitSize)) return std::nullopt;
    result.value = value->value;
    result.number = value->text;
    return result;
}

// One end of an interval of values; `open` ends are infinite.
struct End {
    bool open;
    double value;
    bool strict;
};

// x >= a.low for every x of the result (a lower end of the result against a lower end of the limit).
bool lowInside(const End& result, const End& limit) {
    if (limit.open) return true;
    if (result.open) return false;
    return result.value > limit.value || (result.value == limit.value && (!limit.strict || result.strict));
}
bool highInside(const End& result, const End& limit) {
    if (limit.open) return true;
    if (result.open) return false;
    return result.value < limit.value || (result.value == limit.value && (!limit.strict || result.strict));
}
// Every value of the result lies above the limit's high end.
bool wholeAbove(const End& resultLow, const End& limitHigh) {
    if (limitHigh.open || resultLow.open) return false;
    return resultLow.value > limitHigh.value ||
           (resultLow.value == limitHigh.value && (resultLow.strict || limitHigh.strict));
}
bool wholeBelow(const End& resultHigh, const End& limitLow) {
    if (limitLow.open || resultHigh.open) return false;
    return resultHigh.value < limitLow.value ||
           (resultHigh.value == limitLow.value && (resultHigh.strict || limitLow.strict));
}

QString slice(QStringView text, Span s) {
    return text.sliced(s.from, s.length).toString();
}

} // namespace

std::optional<Limit> readLimit(QStringView text) {
    return readLimitOf(text.data(), text.size());
}
std::optional<Limit> readLimit(QByteArrayView cp1252) {
    return readLimitOf(cp1252.data(), cp1252.size());
}
std::optional<Reading> readResult(QStringView text, QStringView unit) {
    return readResultOf(text.data(), text.size(), unit.data(), unit.size());
}
std::optional<Reading> readResult(QByteArrayView cp1252, QByteArrayView unit) {
    return readResultOf(cp1252.data(), cp1252.size(), unit.data(), unit.size());
}

bool sameUnit(QStringView a, QStringView b) {
    return sameUnitOf(a.data(), a.size(), b.data(), b.size());
}
bool sameUnit(QByteArrayView a, QByteArrayView b) {
    return sameUnitOf(a.data(), a.size(), b.data(), b.size());
}

Judgement judge(const Reading& result, const Limit& limit) {
    const bool hasLow = limit.kind != LimitKind::Maximum;
    const bool hasHigh = limit.kind != LimitKind::Minimum;
    const End limitLow{!hasLow, limit.low, limit.lowStrict};
    const End limitHigh{!hasHigh, limit.high, limit.highStrict};
    const End resultLow{result.censoring == Censoring::Below, result.value,
                        result.censoring == Censoring::Above && result.strict};
    const End resultHigh{result.censoring == Censoring::Above, result.value,
                         result.censoring == Censoring::Below && result.strict};

    Judgement j;
    if (lowInside(resultLow, limitLow) && highInside(resultHigh, limitHigh)) {
        j.verdict = Verdict::Conforms;
    } else if (wholeAbove(resultLow, limitHigh)) {
        j.verdict = Verdict::OutOfLimit;
        j.breach = limit.kind == LimitKind::Range ? Breach::OutsideRange : Breach::AboveMaximum;
        j.onStrictBound = resultLow.value == limitHigh.value;
    } else if (wholeBelow(resultHigh, limitLow)) {
        j.verdict = Verdict::OutOfLimit;
        j.breach = limit.kind == LimitKind::Range ? Breach::OutsideRange : Breach::BelowMinimum;
        j.onStrictBound = resultHigh.value == limitLow.value;
    }
    return j;
}

// A line whose unit box is empty takes the limit's unit as its own.
bool inLineUnit(const Limit& limit, QStringView text, QStringView unit) {
    return limit.unit.length == 0 || unit.trimmed().isEmpty() ||
           sameUnit(text.sliced(limit.unit.from, limit.unit.length), unit);
}

bool inLineUnit(const Limit& limit, QByteArrayView cp1252, QByteArrayView unit) {
    return limit.unit.length == 0 || unit.trimmed().isEmpty() ||
           sameUnit(cp1252.sliced(limit.unit.from, limit.unit.length), unit);
}

Judgement judge(QStringView result, QStringView limit, QStringView unit) {
    const std::optional<Reading> r = readResult(result, unit);
    if (!r) return {};
    const std::optional<Limit> l = readLimit(limit);
    return l && inLineUnit(*l, limit, unit) ? judge(*r, *l) : Judgement{};
}

Judgement judge(QByteArrayView result, QByteArrayView limit, QByteArrayView unit) {
    const std::optional<Reading> r = readResult(result, unit);
    if (!r) return {};
    const std::optional<Limit> l = readLimit(limit);
    return l && inLineUnit(*l, limit, unit) ? judge(*r, *l) : Judgement{};
}

QString outOfLimitSentence(QStringView result, QStringView limit, QStringView unit) {
    const std::optional<Reading> r = readResult(result, unit);
    const std::optional<Limit> l = readLimit(limit);
    if (!r || !l || !inLineUnit(*l, limit, unit)) return {};
    const Judgement j = judge(*r, *l);
    if (j.verdict != Verdict::OutOfLimit) return {};
    const QString shown = trimmed(result);
    const QString head = QStringLiteral("Risultato fuori limite: ") + shown;
    switch (j.breach) {
    case Breach::AboveMaximum:
        return head +
               (j.onStrictBound ? QStringLiteral(" non è inferiore a ")
                                : QStringLiteral(" supera il massimo ")) +
               slice(limit, l->highText) + u'.';
    case Breach::BelowMinimum:
        return head +
               (j.onStrictBound ? QStringLiteral(" non è superiore a ")
                                : QStringLiteral(" è inferiore al minimo ")) +
               slice(limit, l->lowText) + u'.';
    case Breach::OutsideRange:
        return head + QStringLiteral(" è fuori dall'intervallo ") + slice(limit, l->lowText) +
               QStringLiteral(" – ") + slice(limit, l->highText) + u'.';
    case Breach::None:
        break;
    }
    return {};
}

} // namespace campionix::Limits
