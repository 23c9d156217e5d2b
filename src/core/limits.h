#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace campionix::Limits {

// Reading a result and its limit as Italian laboratories write them, and
// judging one against the other. Nothing here guesses: a text that is not
// understood gives no reading, and a line without both readings, or whose
// answer is not certain, is not judged.
//
// Numbers: optional sign, decimal comma ("7,4"), dots as thousands separators
// only together with a comma ("1.200,5"); a dot alone is a decimal point
// ("0.5") except in the shape "1.200" (1-3 digits, dot, 3 digits), which could
// be either and is not understood. A power of ten may follow: a multiplication
// sign ("x", "X", "×", "·", "*", blanks around it allowed) and 10 with its
// exponent in superscript ("2,4 x 10²"), after "^" ("1,2·10^-3") or after "e"
// ("1 x 10e3"); E notation ("2,4E+02", "1,2e-3"); a power of ten by itself
// ("10³", "10^3"). Superscripts are the three Windows-1252 has (¹ ² ³), exponents
// at most three digits; "10e3" alone (ten thousand, or a thousand?) and any other
// shape ("2 x 10", "5²", "UFC x 10²" after the unit) are not understood. A number
// reads the same value in every notation ("2,4 x 10²" is 240 exactly). A unit
// after the last number of a limit is allowed; the limit is then judged only on
// a line in that unit or without one (`inLineUnit`): "200 µg/l" on a line in
// mg/l is not judged.
//
// Limits: a maximum ("50", "<= 50", "< 50", "max 50", "max. 50", "fino a 50"),
// a minimum (">= 10", "> 10", "min 10", "min. 10", "almeno 10"), a range
// ("6,5 - 9,5", "6,5 – 9,5", "6,5 ÷ 9,5", "da 6,5 a 9,5"). Bounds are
// inclusive unless the operator is strict; a bare number is a maximum.
//
// Results: a number, or a censored value ("< 0,5", "<= 0,5", "> 2000"). After
// the number comes nothing or the line's own unit (`sameUnit`): "62 mg/l" on a
// line in mg/l is read, "627,8xx" is not (the letters could be a slip of the
// keyboard as well as a unit).
//
// Texts come either as shown (QStringView) or as the archive's Windows-1252
// bytes (QByteArrayView); both read the same.

enum class Verdict : unsigned char { NotJudged, Conforms, OutOfLimit };

enum class Breach : unsigned char {
    None,
    AboveMaximum, // the result is over the maximum (or reaches a strict one)
    BelowMinimum, // the result is under the minimum (or reaches a strict one)
    OutsideRange, // the result is out of a range, on either side
};

struct Judgement {
    Verdict verdict = Verdict::NotJudged;
    Breach breach = Breach::None;
    // Out of limit only by touching a strict bound ("50" against "< 50").
    bool onStrictBound = false;
};

// Where a number stands in the text it was read from.
struct Span {
    qsizetype from = 0;
    qsizetype length = 0;
};

enum class LimitKind : unsigned char { Maximum, Minimum, Range };

struct Limit {
    LimitKind kind = LimitKind::Maximum;
    double low = 0;  // Minimum and Range
    double high = 0; // Maximum and Range
    bool lowStrict = false;
    bool highStrict = false;
    Span lowText;
    Span highText;
    Span unit; // the unit written after the last number; empty when none
};

enum class Censoring : unsigned char { None, Below, Above };

struct Reading {
    double value = 0;
    Censoring censoring = Censoring::None;
    bool strict = false; // "<" and ">" (the value itself excluded)
    Span number;
};

std::optional<Limit> readLimit(QStringView text);
std::optional<Limit> readLimit(QByteArrayView cp1252);
// `unit` is the unit of measure of the result's line.
std::optional<Reading> readResult(QStringView text, QStringView unit);
std::optional<Reading> readResult(QByteArrayView cp1252, QByteArrayView unit);

// Two units are the same when they differ only in blanks, in the letter case
// of A-Z, or in the micro sign against the Greek mu ("mg/l", "mg / L").
bool sameUnit(QStringView a, QStringView b);
bool sameUnit(QByteArrayView a, QByteArrayView b);

// The limit read from `text` names no unit, or the line's `unit` (`sameUnit`), or the
// line has none.
bool inLineUnit(const Limit& limit, QStringView text, QStringView unit);
bool inLineUnit(const Limit& limit, QByteArrayView cp1252, QByteArrayView unit);

Judgement judge(const Reading& result, const Limit& limit);
Judgement judge(QStringView result, QStringView limit, QStringView unit);
Judgement judge(QByteArrayView result, QByteArrayView limit, QByteArrayView unit);

// Why a line is out of limit, in the words of the status line:
// "Risultato fuori limite: 62 supera il massimo 50." (…"è inferiore al minimo
// 10.", …"è fuori dall'intervallo 6,5 – 9,5."). Empty unless out of limit.
QString outOfLimitSentence(QStringView result, QStringView limit, QStringView unit);

} // namespace campionix::Limits
