// Results read against their limits: one table of (limit, result, unit of the line) -> judgement,
// each row read both as typed and as the archive's Windows-1252 bytes.
#include "core/limits.h"
#include "storage/codepage.h"

#include <QTest>

using namespace campionix;
using namespace campionix::Limits;
using namespace Qt::StringLiterals;

namespace {

// "ok", "alto" (above a maximum), "basso" (below a minimum), "fuori" (out of a range), "nv" (not judged).
QString code(const Judgement& j) {
    // The verdict decides first, and a breach is read only for OutOfLimit. An out-of-limit
    // judgement with Breach::None falls through to "?", which no row expects.
    switch (j.verdict) {
    case Verdict::Conforms:
        return u"ok"_s;
    case Verdict::NotJudged:
        return u"nv"_s;
    case Verdict::OutOfLimit:
        break;
    }
    switch (j.breach) {
    case Breach::AboveMaximum:
        return u"alto"_s;
    case Breach::BelowMinimum:
        return u"basso"_s;
    case Breach::OutsideRange:
        return u"fuori"_s;
    case Breach::None:
        break;
    }
    return u"?"_s;
}

} // namespace

class TestLimits : public QObject {
    Q_OBJECT

  private slots:
    void judgement_data() {
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("unit"); // the line's unit of measure
        // The unit defaults to a null string, which is a line without a unit of measure.
        auto row = [](const char* name, const QString& limit, const QString& result, const QString& expected,
                      const QString& unit = QString()) {
            QTest::newRow(name) << limit << result << expected << unit;
        };
        // Maxima, every way of writing them; a bare number is a maximum.
        row("bare over", u"50"_s, u"62"_s, u"alto"_s);
        row("bare equal", u"50"_s, u"50"_s, u"ok"_s);
        row("bare under", u"50"_s, u"12,5"_s, u"ok"_s);
        row("<= equal", u"<= 50"_s, u"50"_s, u"ok"_s);
        // A strict sign turns the bound itself into a breach, while "<=" and a bare number accept
        // it.
        row("< equal (strict)", u"< 50"_s, u"50"_s, u"alto"_s);
        row("< under", u"<50"_s, u"49,9"_s, u"ok"_s);
        row("=< over", u"=< 50"_s, u"50,1"_s, u"alto"_s);
        row("max", u"max 50"_s, u"51"_s, u"alto"_s);
        row("max.", u"max. 50"_s, u"49"_s, u"ok"_s);
        // Keywords are read in any case and need no blank before the number.
        row("MAX.50 no blank", u"MAX.50"_s, u"60"_s, u"alto"_s);
        row("fino a", u"fino a 50"_s, u"50"_s, u"ok"_s);
        row("fino a over", u"Fino a 0,5"_s, u"0,6"_s, u"alto"_s);
        // Minima.
        row(">= equal", u">= 10"_s, u"10"_s, u"ok"_s);
        row("> equal (strict)", u"> 10"_s, u"10"_s, u"basso"_s);
        row("> under", u">10"_s, u"9"_s, u"basso"_s);
        row("min", u"min 10"_s, u"9,99"_s, u"basso"_s);
        row("min.", u"min. 10"_s, u"11"_s, u"ok"_s);
        row("almeno", u"almeno 10"_s, u"10"_s, u"ok"_s);
        // Ranges, inclusive at both ends.
        row("range hyphen inside", u"6,5 - 9,5"_s, u"7,4"_s, u"ok"_s);
        row("range hyphen low end", u"6,5 - 9,5"_s, u"6,5"_s, u"ok"_s);
        row("range hyphen over", u"6,5 - 9,5"_s, u"9,6"_s, u"fuori"_s);
        // The range separator may be a hyphen, an en dash or ÷, with or without blanks, or the
        // words da … a.
        row("range en dash under", u"6,5 – 9,5"_s, u"6,4"_s, u"fuori"_s);
        row("range divide", u"6,5 ÷ 9,5"_s, u"9,5"_s, u"ok"_s);
        row("range no blanks", u"6,5-9,5"_s, u"10"_s, u"fuori"_s);
        row("range da a", u"da 6,5 a 9,5"_s, u"8"_s, u"ok"_s);
        row("range da a out", u"Da 6,5 a 9,5 unità pH"_s, u"5"_s, u"fuori"_s, u"unità pH"_s);
        // The first hyphen is the sign of -5 and the blank-flanked one separates the ends; -6 lies
        // below -5.
        row("range negative low", u"-5 - 5"_s, u"-6"_s, u"fuori"_s);
        // A range whose low end exceeds its high end is not judged.
        row("range upside down", u"9,5 - 6,5"_s, u"7"_s, u"nv"_s);
        // After the limit and after the result comes the line's own unit or nothing.
        row("units both", u"50 mg/l"_s, u"62 mg/l"_s, u"alto"_s, u"mg/l"_s);
        row("unit glued", u"<= 50mg/l"_s, u"40mg/l"_s, u"ok"_s, u"mg/l"_s);
        row("unit with digits", u"0 UFC/100 ml"_s, u"3 UFC/100 ml"_s, u"alto"_s, u"UFC/100 ml"_s);
        row("unit sign", u"max 20 %"_s, u"25%"_s, u"alto"_s, u"%"_s);
        row("unit µS/cm", u"2500 µS/cm"_s, u"2.600,5 µS/cm"_s, u"alto"_s, u"µS/cm"_s);
        // Units match regardless of blanks and the case of A-Z.
        row("unit case and blanks", u"50"_s, u"62 mg / L"_s, u"alto"_s, u" mg/l "_s);
        row("bare result, line with a unit", u"50 mg/l"_s, u"62"_s, u"alto"_s, u"mg/l"_s);
        // Text after the number that isn't the line's unit, or that adds words to it, stops the
        // judgement.
        row("unknown words after the number", u"50"_s, u"627,8xx"_s, u"nv"_s, u"mg/l"_s);
        row("unit of another line", u"50"_s, u"62 µg/l"_s, u"nv"_s, u"mg/l"_s);
        row("unit on a line without one", u"50"_s, u"62 mg/l"_s, u"nv"_s);
        row("line unit and more", u"50"_s, u"62 mg/l circa"_s, u"nv"_s, u"mg/l"_s);
        row("censored with the unit", u"0,5"_s, u"< 0,1 mg/l"_s, u"ok"_s, u"mg/l"_s);
        // A limit must be one value; a second number is not read as a unit.
        row("two values are not a unit", u"50 o 60"_s, u"55"_s, u"nv"_s);
        row("a number is not a unit", u"50"_s, u"62 3"_s, u"nv"_s, u"3"_s);
        // Units are not converted: a limit in µg/l on a mg/l line stays unjudged, yet a limit's
        // unit on a line without one is accepted.
        row("limit in another unit", u"200 µg/l"_s, u"0,5"_s, u"nv"_s, u"mg/l"_s);
        row("range in another unit", u"6,5 - 9,5 mg/l"_s, u"12"_s, u"nv"_s, u"unità pH"_s);
        row("limit with a unit, line without", u"50 mg/l"_s, u"62"_s, u"alto"_s);
        row("limit unit case and blanks", u"max 50 MG / L"_s, u"62"_s, u"alto"_s, u"mg/l"_s);
        row("limit unit µ", u"<= 10 µg/L"_s, u"12 µg/l"_s, u"alto"_s, u"µg/l"_s);
        // Numbers: comma, thousands with a comma, a dot alone, the ambiguous shape.
        row("thousands with comma", u"1.200,5"_s, u"1.200,6"_s, u"alto"_s);
        row("dot decimal", u"0.5"_s, u"0,6"_s, u"alto"_s);
        row("dot decimal 12.25", u"12.25"_s, u"12,25"_s, u"ok"_s);
        // A lone dot is decimal in 0.5, 12.25 and 0.500. 1.200 could be 1200 or 1.2, so it is not
        // judged.
        row("0.500 is a decimal", u"0.500"_s, u"0,5"_s, u"ok"_s);
        row("ambiguous 1.200 limit", u"1.200"_s, u"1300"_s, u"nv"_s);
        row("ambiguous 1.200 result", u"1000"_s, u"1.200"_s, u"nv"_s);
        row("dots without comma", u"1.200.000"_s, u"5"_s, u"nv"_s);
        row("comma then dot", u"1,200.5"_s, u"5"_s, u"nv"_s);
        row("misplaced thousands", u"12.00,5"_s, u"5"_s, u"nv"_s);
        row("trailing comma", u"50,"_s, u"5"_s, u"nv"_s);
        // Values compare as numbers, so trailing zeros don't matter.
        row("equal values differently written", u"6,50"_s, u"6,5"_s, u"ok"_s);
        // Powers of ten, as microbiological results are written; the same number in any notation
        // is the same value (an equal bound conforms).
        row("x 10² against a plain maximum", u"100 UFC/ml"_s, u"2,4 x 10² UFC/ml"_s, u"alto"_s, u"UFC/ml"_s);
        row("x 10² equal", u"240"_s, u"2,4 x 10²"_s, u"ok"_s);
        row("x 10³ under", u"5000"_s, u"3,5 x 10³"_s, u"ok"_s);
        // The power may follow x, X, ×, · or *, with the exponent as a superscript, after ^ or
        // after e. E-notation needs no 10.
        row("X 10³", u"1000"_s, u"2 X 10³"_s, u"alto"_s);
        row("× glued", u"1000"_s, u"1,5×10³"_s, u"alto"_s);
        row("x 10e3", u"1000"_s, u"1,5 x 10e3"_s, u"alto"_s);
        row("·10^3", u"1000"_s, u"1,2·10^3"_s, u"alto"_s);
        row("*10^3", u"1000"_s, u"1,2*10^3"_s, u"alto"_s);
        // 1,2 x 10^-3 is 0.0012, above 0.001.
        row("x 10^-3", u"0,001"_s, u"1,2 x 10^-3"_s, u"alto"_s);
        row("x 10¹", u"12"_s, u"1,2 x 10¹"_s, u"ok"_s);
        row("E notation", u"100"_s, u"2,4E+02"_s, u"alto"_s);
        row("E notation equal", u"240"_s, u"2,4E02"_s, u"ok"_s);
        row("e notation negative", u"1,2E-3"_s, u"0,0012"_s, u"ok"_s);
        row("exponent E", u"1,2E-3"_s, u"0,01"_s, u"alto"_s);
        row("exponent dot ten", u"1,2·10^-3"_s, u"0,0013"_s, u"alto"_s);
        // Limits take powers too: 1 x 10³ and 10³ alone are 1000.
        row("limit x 10³ is a thousand", u"1 x 10³"_s, u"999"_s, u"ok"_s);
        row("limit x 10³ over", u"1 x 10³ UFC/g"_s, u"2,4 x 10³ UFC/g"_s, u"alto"_s, u"UFC/g"_s);
        row("limit x 10³ equal", u"<= 1 x 10³"_s, u"1000"_s, u"ok"_s);
        row("limit 10³ alone", u"10³"_s, u"1001"_s, u"alto"_s);
        row("limit 10^2 alone", u"max 10^2"_s, u"2 x 10¹"_s, u"ok"_s);
        row("range of powers", u"1 x 10² - 1 x 10³"_s, u"5 x 10²"_s, u"ok"_s);
        row("range of powers over", u"da 1 x 10² a 1 x 10³"_s, u"2E3"_s, u"fuori"_s);
        row("censored power", u"100"_s, u"< 1 x 10¹"_s, u"ok"_s);
        row("censored power over", u"100"_s, u"> 1,5 x 10²"_s, u"alto"_s);
        // Of the superscripts only ¹ ² ³ are judged, which Windows-1252 can store; ⁰ here and ⁴
        // below are not.
        row("superscript zero", u">= 1 x 10⁰"_s, u"0,5"_s, u"nv"_s);
        // Shapes not understood are not judged.
        row("x 10 without exponent", u"100"_s, u"2 x 10"_s, u"nv"_s);
        row("x 10 without exponent, unit", u"100"_s, u"2 x 10 UFC"_s, u"nv"_s, u"UFC"_s);
        row("x 10^ without digits", u"100"_s, u"2 x 10^"_s, u"nv"_s);
        row("x 10e without digits", u"100"_s, u"2 x 10e UFC"_s, u"nv"_s, u"UFC"_s);
        row("times another base", u"100"_s, u"2 x 3²"_s, u"nv"_s);
        row("times 100²", u"100"_s, u"2 x 100²"_s, u"nv"_s);
        row("square of five", u"100"_s, u"5²"_s, u"nv"_s);
        row("10e3 alone", u"100"_s, u"10e3"_s, u"nv"_s);
        row("power after the unit", u"100"_s, u"2,4 UFC x 10²"_s, u"nv"_s, u"UFC"_s);
        row("power inside the unit", u"100"_s, u"2,4 UFC/10² ml"_s, u"nv"_s, u"UFC/ml"_s);
        // An exponent of -30 or one written with four digits is refused.
        row("exponent out of range", u"100"_s, u"2 x 10^-30"_s, u"nv"_s);
        row("long exponent", u"100"_s, u"2E0003"_s, u"nv"_s);
        row("superscript four", u"100"_s, u"2 x 10⁴"_s, u"nv"_s);
        // The mantissa follows the number rules above, so 1.200 stays ambiguous.
        row("ambiguous mantissa", u"100"_s, u"1.200 x 10³"_s, u"nv"_s);
        row("E with a blank", u"100"_s, u"2,4 E+02"_s, u"nv"_s);
        // A superscript inside the unit stays part of the unit.
        row("unit m³ stays a unit", u"50 mg/m³"_s, u"62 mg/m³"_s, u"alto"_s, u"mg/m³"_s);
        row("exponent x10", u"1"_s, u"1,2x10^3"_s, u"alto"_s);
        row("too many digits", u"1234567890123456"_s, u"5"_s, u"nv"_s);
        // Censored results: judged only when the answer is certain.
        row("< 0,5 against max 1", u"1"_s, u"< 0,5"_s, u"ok"_s);
        row("<0,5 against max 0,2", u"0,2"_s, u"<0,5"_s, u"nv"_s);
        row("< 0,5 against max 0,5", u"0,5"_s, u"< 0,5"_s, u"ok"_s);
        // <= 0,5 may be exactly 0.5, which breaks a strict < 0,5.
        row("<= 0,5 against strict max 0,5", u"< 0,5"_s, u"<= 0,5"_s, u"nv"_s);
        // Every value below 5 breaks >= 5, while a value below 8 may or may not.
        row("< 5 against min 5", u">= 5"_s, u"< 5"_s, u"basso"_s);
        row("< 8 against min 5", u">= 5"_s, u"< 8"_s, u"nv"_s);
        // > 2000 is surely above 1000 but could fall on either side of 5000; > 20 always meets min
        // 10.
        row("> 2000 against max 1000", u"1000"_s, u"> 2000"_s, u"alto"_s);
        row("> 2000 against max 5000", u"5000"_s, u"> 2000"_s, u"nv"_s);
        row("> 20 against min 10", u"min 10"_s, u"> 20"_s, u"ok"_s);
        // > 10 always meets a strict > 10, but >= 10 may be exactly 10.
        row("> 10 against strict min 10", u"> 10"_s, u"> 10"_s, u"ok"_s);
        row(">= 10 against strict min 10", u"> 10"_s, u">= 10"_s, u"nv"_s);
        // In a range, < 1 is surely below 6,5, while < 7 could lie inside it or below it.
        row("< 1 in a range", u"6,5 - 9,5"_s, u"< 1"_s, u"fuori"_s);
        row("< 7 in a range", u"6,5 - 9,5"_s, u"< 7"_s, u"nv"_s);
        // Anything else is not judged.
        row("stored ≤", u"? 50"_s, u"62"_s, u"nv"_s);
        // A typed ≤ is not read in text either.
        row("typed ≤", u"≤ 50"_s, u"62"_s, u"nv"_s);
        row("empty result", u"50"_s, QString(), u"nv"_s);
        row("empty limit", QString(), u"62"_s, u"nv"_s);
        row("blank result", u"50"_s, u"   "_s, u"nv"_s);
        row("assente", u"0"_s, u"assente"_s, u"nv"_s);
        row("n.r.", u"50"_s, u"n.r."_s, u"nv"_s);
        row("non rilevabile", u"50"_s, u"non rilevabile"_s, u"nv"_s);
        row("text limit", u"assente"_s, u"0"_s, u"nv"_s);
        row("plus minus", u"50"_s, u"62 ± 3"_s, u"nv"_s);
        row("limit note", u"50 (D.Lgs 31/2001)"_s, u"62"_s, u"nv"_s);
        // Blanks around the limit and the result are ignored.
        row("blanks around", u"  50  "_s, u"  62  "_s, u"alto"_s);
        // A negative result is read like any other value.
        row("negative result", u">= 0"_s, u"-0,1"_s, u"basso"_s);
    }

    void judgement() {
        QFETCH(QString, limit);
        QFETCH(QString, result);
        QFETCH(QString, expected);
        QFETCH(QString, unit);
        // The null unit column becomes an empty view, a line without a unit.
        QCOMPARE(code(judge(QStringView(result), QStringView(limit), QStringView(unit))), expected);
        // The stored bytes read the same ("≤" is stored as "?").
        QCOMPARE(code(judge(QByteArrayView(toCp1252(result)), QByteArrayView(toCp1252(limit)),
                            QByteArrayView(toCp1252(unit)))),
                 expected);
    }

    void readings() {
        // The unit after the range is dropped, and both ends are kept.
        const std::optional<Limit> range = readLimit(u"da 6,5 a 9,5 pH");
        QVERIFY(range);
        QCOMPARE(range->kind, LimitKind::Range);
        QCOMPARE(range->low, 6.5);
        QCOMPARE(range->high, 9.5);
        // The thousands dot and the decimal comma give 1200.5, and < sets highStrict.
        const std::optional<Limit> max = readLimit(u"< 1.200,5 mg/l");
        QVERIFY(max);
        QCOMPARE(max->kind, LimitKind::Maximum);
        QCOMPARE(max->high, 1200.5);
        QVERIFY(max->highStrict);
        // The blanks are trimmed, and a plain number has no censoring.
        const std::optional<Reading> r = readResult(u" -0,25 ", u"mg/l");
        QVERIFY(r);
        QCOMPARE(r->value, -0.25);
        QCOMPARE(r->censoring, Censoring::None);
        // The > sign gives Censoring::Above with strict set.
        const std::optional<Reading> c = readResult(QByteArrayView("> 2000"), QByteArrayView());
        QVERIFY(c);
        QCOMPARE(c->censoring, Censoring::Above);
        QVERIFY(c->strict);
        // Units: blanks, the case of A-Z and the two ways of writing micro aside.
        QVERIFY(sameUnit(u"μg/l", u" µg / L"));
        QVERIFY(sameUnit(QByteArrayView("\xB5S/cm"), QByteArrayView("\xB5s/CM")));
        QVERIFY(!sameUnit(u"mg/l", u"mg/kg"));
        // A unit never equals an empty one, yet two blank-only units compare equal.
        QVERIFY(!sameUnit(u"mg/l", u""));
        QVERIFY(sameUnit(u"  ", u""));
        // Powers of ten: the value, and the whole written number as its text.
        const std::optional<Reading> p =
            readResult(QByteArrayView("2,4 x 10\xB2 UFC/ml"), QByteArrayView("UFC/ml"));
        QVERIFY(p);
        QCOMPARE(p->value, 240.0);
        // number spans the written mantissa and power from the start, ending before the blank that
        // precedes the unit.
        QCOMPARE(p->number.from, 0);
        QCOMPARE(p->number.length, 9);
        QCOMPARE(readResult(u"1,2E-3", u"")->value, 0.0012);
        QCOMPARE(readLimit(u"10^3")->high, 1000.0);
    }

    // An empty sentence is expected when the result conforms, isn't judged, or either value is in
    // another unit.
    void sentences_data() {
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("unit"); // the line's
        // The lines are in mg/l unless a row says otherwise.
        QTest::newRow("maximum") << u"50"_s << u"62"_s
                                 << u"Risultato fuori limite: 62 supera il massimo 50."_s << QString();
        QTest::newRow("maximum with unit")
            << u"<= 0,50 mg/l"_s << u" 0,7 mg/l"_s
            << u"Risultato fuori limite: 0,7 mg/l supera il massimo 0,50."_s << QString();
        QTest::newRow("minimum") << u"min. 10"_s << u"9"_s
                                 << u"Risultato fuori limite: 9 è inferiore al minimo 10."_s << QString();
        // The range ends are joined by an en dash, whatever separator the limit used.
        QTest::newRow("range") << u"6,5 ÷ 9,5"_s << u"10,2"_s
                               << u"Risultato fuori limite: 10,2 è fuori dall'intervallo 6,5 – 9,5."_s
                               << QString();
        // A strict bound that is reached gets its own wording.
        QTest::newRow("strict maximum reached")
            << u"< 50"_s << u"50"_s << u"Risultato fuori limite: 50 non è inferiore a 50."_s << QString();
        QTest::newRow("strict minimum reached")
            << u"> 10"_s << u"10"_s << u"Risultato fuori limite: 10 non è superiore a 10."_s << QString();
        // Powers are quoted as written in both the result and the limit.
        QTest::newRow("power of ten")
            << u"1 x 10³ UFC/g"_s << u"2,4 x 10³ UFC/g"_s
            << u"Risultato fuori limite: 2,4 x 10³ UFC/g supera il massimo 1 x 10³."_s << u"UFC/g"_s;
        QTest::newRow("conforming") << u"50"_s << u"40"_s << QString() << QString();
        QTest::newRow("not judged") << u"50"_s << u"assente"_s << QString() << QString();
        QTest::newRow("another unit") << u"50"_s << u"62 µg/l"_s << QString() << QString();
        QTest::newRow("limit in another unit") << u"200 µg/l"_s << u"0,5"_s << QString() << QString();
    }

    void sentences() {
        QFETCH(QString, limit);
        QFETCH(QString, result);
        QFETCH(QString, sentence);
        QFETCH(QString, unit);
        // Only a null unit column is replaced, so a unit given in the row is kept.
        QCOMPARE(outOfLimitSentence(result, limit, unit.isNull() ? u"mg/l"_s : unit), sentence);
    }
};

QTEST_GUILESS_MAIN(TestLimits)
#include "tst_limits.moc"
