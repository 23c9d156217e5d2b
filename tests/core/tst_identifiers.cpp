/*
 * Checks the identifier routines against tables of cases: the fiscal code check letter, the VAT
 * number check digit and its office table, card kind and network from the digits, and the IBAN
 * remainder modulo 97. Each _data slot fills a table of inputs and expected answers. Its twin slot
 * fetches the table row by row and compares it with one routine. Two slots carry no table: one
 * walks every three-digit office code to count the listed ones, and one recomputes IBAN remainders
 * digit by digit.
 */
#include "core/identifiers.h"

#include <QTest>

using namespace campionix::Identifiers;

class TestIdentifiers : public QObject {
    Q_OBJECT
  private slots:
    void fiscalCode_data();
    void fiscalCode();
    void vatNumber_data();
    void vatNumber();
    void vatOffices_data();
    void vatOffices();
    void vatOfficeTableHas104Codes();
    void card_data();
    void card();
    void iban_data();
    void iban();
    void ibanMatchesWholeNumberModulo();
};

// Exactly sixteen characters are needed, and the last must be a letter. Lower case is judged as
// upper, while blanks, hyphens, accented letters and signs above Z are refused.
void TestIdentifiers::fiscalCode_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("valid");
    QTest::newRow("valid 1") << QStringLiteral("RSSMRA85T10A562S") << true;
    QTest::newRow("valid 2") << QStringLiteral("BNCLRA90A41H501F") << true;
    QTest::newRow("valid 3") << QStringLiteral("VRDGPP13R10B293P") << true;
    QTest::newRow("valid 4") << QStringLiteral("MRTMTT25D09F205Z") << true;
    QTest::newRow("lower case judged as upper") << QStringLiteral("rssmra85t10a562s") << true;
    QTest::newRow("wrong check letter") << QStringLiteral("RSSMRA85T10A562T") << false;
    QTest::newRow("digit as check character") << QStringLiteral("RSSMRA85T10A5621") << false;
    // The seven signs between '9' and 'A' count 0 in both tables.
    QTest::newRow("punctuation counts 0") << QStringLiteral("RSSMRA85T10A56:N") << true;
    // With : counting 0, the check letter moves from S to N, that is from 18 to 13 counting A as
    // 0, so the 2 it replaces counts 5 at that place. The @ row keeps S, which no longer fits.
    QTest::newRow("punctuation, wrong letter") << QStringLiteral("RSSMRA85T10A56@S") << false;
    QTest::newRow("blank inside") << QStringLiteral("RSSMRA85 10A562S") << false;
    QTest::newRow("hyphen inside") << QStringLiteral("RSSMRA85-10A562S") << false;
    QTest::newRow("accented letter") << QStringLiteral("RSSMRÀ85T10A562S") << false;
    QTest::newRow("sign above Z") << QStringLiteral("RSSMRA85T10A56[S") << false;
    QTest::newRow("15 characters") << QStringLiteral("RSSMRA85T10A562") << false;
    QTest::newRow("17 characters") << QStringLiteral("RSSMRA85T10A562SX") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestIdentifiers::fiscalCode() {
    QFETCH(QString, code);
    QFETCH(bool, valid);
    QCOMPARE(fiscalCodeValid(code), valid);
}

// The check digit makes the Luhn sum of all eleven digits a multiple of 10. For 1234567063, the
// odd places give 1+3+5+7+6 = 22 and the even places, doubled and reduced by 9 above 9, give
// 4+8+3+0+6 = 21. The total of 43 makes the eleventh digit 7. Digits eight to ten are the office.
void TestIdentifiers::vatNumber_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("valid");
    QTest::newRow("office 063") << QStringLiteral("12345670637") << true;
    QTest::newRow("office 096") << QStringLiteral("00000010967") << true;
    QTest::newRow("office 120") << QStringLiteral("12345671205") << true;
    QTest::newRow("office 121") << QStringLiteral("01234561213") << true;
    // An office code missing from the table doesn't make the number invalid; only the digits and
    // the check digit count.
    QTest::newRow("unknown office 103") << QStringLiteral("12345671031") << true;
    QTest::newRow("all zeros") << QStringLiteral("00000000000") << true;
    // The names give the sum over the first ten digits. At 40 and at 30 the check digit must be 0,
    // so a final 1 fails.
    QTest::newRow("sum 40 ends in 0") << QStringLiteral("12345070580") << true;
    QTest::newRow("sum 40 not ending in 0") << QStringLiteral("12345070581") << false;
    QTest::newRow("sum 30, check 0") << QStringLiteral("12345070150") << true;
    QTest::newRow("wrong check digit") << QStringLiteral("12345670636") << false;
    QTest::newRow("letter inside") << QStringLiteral("1234567O637") << false;
    QTest::newRow("blank inside") << QStringLiteral("1234567 637") << false;
    QTest::newRow("ten digits") << QStringLiteral("1234567063") << false;
    QTest::newRow("twelve digits") << QStringLiteral("123456706370") << false;
}

void TestIdentifiers::vatNumber() {
    QFETCH(QString, number);
    QFETCH(bool, valid);
    QCOMPARE(vatNumberValid(number), valid);
}

// Two codes can share a name (101 and 120). 000, the gap from 103 to 119, 122, 999 and text with a
// letter all give an empty string.
void TestIdentifiers::vatOffices_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("office");
    QTest::newRow("001") << QStringLiteral("001") << QStringLiteral("Torino");
    QTest::newRow("040") << QStringLiteral("040") << QStringLiteral("Forlì");
    QTest::newRow("063") << QStringLiteral("063") << QStringLiteral("Napoli 1");
    QTest::newRow("096") << QStringLiteral("096") << QStringLiteral("Monza (Milano 2)");
    QTest::newRow("099") << QStringLiteral("099") << QStringLiteral("Chiavari (Genova 2)");
    QTest::newRow("101") << QStringLiteral("101") << QStringLiteral("Bologna 2");
    QTest::newRow("102") << QStringLiteral("102") << QStringLiteral("Napoli 2");
    QTest::newRow("120") << QStringLiteral("120") << QStringLiteral("Bologna 2");
    QTest::newRow("121") << QStringLiteral("121") << QStringLiteral("Napoli 2");
    QTest::newRow("000") << QStringLiteral("000") << QString();
    QTest::newRow("103") << QStringLiteral("103") << QString();
    QTest::newRow("119") << QStringLiteral("119") << QString();
    QTest::newRow("122") << QStringLiteral("122") << QString();
    QTest::newRow("999") << QStringLiteral("999") << QString();
    QTest::newRow("not digits") << QStringLiteral("0A3") << QString();
}

void TestIdentifiers::vatOffices() {
    QFETCH(QString, code);
    QFETCH(QString, office);
    QCOMPARE(vatOffice(code), office);
}

void TestIdentifiers::vatOfficeTableHas104Codes() {
    int listed = 0;
    // Each code is zero-padded to three digits as vatOffice expects. 104 counts codes, not names,
    // since some codes share a name.
    for (int code = 0; code <= 999; ++code)
        if (!vatOffice(QStringLiteral("%1").arg(code, 3, 10, QLatin1Char('0'))).isEmpty()) ++listed;
    QCOMPARE(listed, 104);
}

void TestIdentifiers::card_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("network");
    const QString none;
    // Each short row passes the Luhn sum (42: 2 + 2×4 = 10; 75: 5 + 1+4 = 10). The rows then
    // expect the first digit minus 2 as the kind, while a failing sum, as for 4 alone or the
    // changed Visa number, expects 0.
    QTest::newRow("42") << QStringLiteral("42") << 2 << QStringLiteral("Visa");
    QTest::newRow("34") << QStringLiteral("34") << 1 << QStringLiteral("American Express");
    QTest::newRow("Visa") << QStringLiteral("4111111111111111") << 2 << QStringLiteral("Visa");
    QTest::newRow("Visa, blanks") << QStringLiteral("4111 1111 1111 1111") << 2 << QStringLiteral("Visa");
    QTest::newRow("Visa, hyphens") << QStringLiteral("4111-1111-1111-1111") << 2 << QStringLiteral("Visa");
    // Only the first 20 characters are read: the last digits fall outside.
    QTest::newRow("digits past 20") << QStringLiteral("4111 - 1111 - 1111 - 1111") << 0 << none;
    QTest::newRow("Visa, wrong digit") << QStringLiteral("4111111111111112") << 0 << none;
    QTest::newRow("American Express")
        << QStringLiteral("378282246310005") << 1 << QStringLiteral("American Express");
    QTest::newRow("Diners") << QStringLiteral("30569309025904") << 1
                            << QStringLiteral("Diner's Club / Carte Blanche");
    QTest::newRow("JCB") << QStringLiteral("3530111333300000") << 1 << QStringLiteral("JCB");
    QTest::newRow("MasterCard") << QStringLiteral("5555555555554444") << 3 << QStringLiteral("MasterCard");
    QTest::newRow("Discover") << QStringLiteral("6011111111111117") << 4 << QStringLiteral("Discover");
    // 32 and 39 start with 3 and so get kind 1, but they match no network. Every row whose kind
    // lies outside 1 to 4 expects no name.
    QTest::newRow("prefix 32") << QStringLiteral("323") << 1 << none;
    QTest::newRow("prefix 39") << QStringLiteral("398") << 1 << none;
    QTest::newRow("first digit 2") << QStringLiteral("26") << 0 << none;
    QTest::newRow("first digit 1") << QStringLiteral("18") << -1 << none;
    QTest::newRow("first digit 0") << QStringLiteral("00") << -2 << none;
    QTest::newRow("first digit 7") << QStringLiteral("75") << 5 << none;
    QTest::newRow("first digit 8") << QStringLiteral("83") << 6 << none;
    QTest::newRow("first digit 9") << QStringLiteral("91") << 7 << none;
    QTest::newRow("single 0") << QStringLiteral("0") << -2 << none;
    QTest::newRow("single 4") << QStringLiteral("4") << 0 << none;
    QTest::newRow("no digits") << QStringLiteral("abc") << 0 << none;
    QTest::newRow("empty") << QString() << 0 << none;
    // Characters outside the code page are one substitute byte each.
    QTest::newRow("fullwidth digits") << QStringLiteral("４２") << 0 << none;
}

void TestIdentifiers::card() {
    QFETCH(QString, number);
    QFETCH(int, kind);
    QFETCH(QString, network);
    QCOMPARE(cardKind(number), kind);
    // cardNetwork is fed the kind just computed, so a wrong kind also shows up as a wrong name.
    QCOMPARE(cardNetwork(kind, number), network);
}

void TestIdentifiers::iban_data() {
    QTest::addColumn<QString>("iban");
    QTest::addColumn<int>("remainder");
    // A remainder of 1 marks a valid IBAN. Blanks, lower case and a leading IBAN word are ignored.
    QTest::newRow("Italian") << QStringLiteral("IT60X0542811101000000123456") << 1;
    QTest::newRow("Italian, lower case") << QStringLiteral("it60x0542811101000000123456") << 1;
    QTest::newRow("Italian, blanks") << QStringLiteral("IT60 X054 2811 1010 0000 0123 456") << 1;
    QTest::newRow("with IBAN in front") << QStringLiteral("IBAN IT60X0542811101000000123456") << 1;
    QTest::newRow("Monaco") << QStringLiteral("MC5811222000010123456789030") << 1;
    QTest::newRow("France") << QStringLiteral("FR1420041010050500013M02606") << 1;
    QTest::newRow("two digits swapped") << QStringLiteral("IT60X0542811101000000123465") << 50;
    // A hyphen, an accented letter or no text give 0 instead of a remainder, and ibanValid rejects
    // them because only 1 counts as valid.
    QTest::newRow("hyphen inside") << QStringLiteral("IT60X0542811101000000-23456") << 0;
    QTest::newRow("accented letter") << QStringLiteral("IT60È0542811101000000123456") << 0;
    QTest::newRow("empty") << QString() << 0;
}

void TestIdentifiers::iban() {
    QFETCH(QString, iban);
    QFETCH(int, remainder);
    QCOMPARE(ibanRemainder(iban), remainder);
    QCOMPARE(ibanValid(iban), remainder == 1);
}

// The piecewise remainder equals the remainder of the whole number.
void TestIdentifiers::ibanMatchesWholeNumberModulo() {
    // The texts cover all zeros, a long digit run, letters among the first four, and a text
    // shorter than four.
    const QString texts[] = {QStringLiteral("0000"), QStringLiteral("12345678901234567890"),
                             QStringLiteral("99999999999999999999999999"), QStringLiteral("ZZZZ1"),
                             QStringLiteral("AB")};
    for (const QString& t : texts) {
        // Whole-number remainder of the rearranged digits, digit by digit.
        QString s = t.mid(4) + t.left(4);
        int expected = 0;
        for (QChar c : s) {
            // Letters become 10 to 35, written as two digits. Folding one digit at a time keeps
            // expected below 97, so no number overflows an int. For AB, mid(4) is empty, so s is
            // AB, its digits are 1011, and the fold gives 1, 10, 4 and then 41.
            const QString part = c.isLetter() ? QString::number(c.unicode() - u'A' + 10) : QString(c);
            for (QChar d : part)
                expected = (expected * 10 + (d.unicode() - u'0')) % 97;
        }
        QCOMPARE(ibanRemainder(t), expected);
    }
}

QTEST_GUILESS_MAIN(TestIdentifiers)
#include "tst_identifiers.moc"
