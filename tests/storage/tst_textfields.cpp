// Store and load conversions of the text fields and the code page.
#include "storage/codepage.h"
#include "storage/shorttext.h"

#include <QTest>

using namespace campionix;

class TestTextFields : public QObject {
    Q_OBJECT
  private slots:
    void store_data();
    void store();
    void load_data();
    void load();
    void codePageRoundTrip();
    void caseChangesTouchOnlyAsciiLetters();
};

// A field of the given capacity after storing `text`: its length byte and its characters.
static QByteArray stored(const QString& text, int capacity) {
    // The field is first filled with 0x55, so any byte the writer leaves alone shows up, and the
    // test can check that the bytes after the text become zeros.
    QByteArray field(capacity + 1, '\x55');
    writeShortText(field.data(), capacity, text);
    return field;
}

// Storing trims blanks, tabs and line breaks at the two ends only and encodes to the code page. A
// character with no byte becomes its base letter, or '?' when it has none. The text is cut to the
// capacity after trimming, and the length byte counts what is kept.
void TestTextFields::store_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QByteArray>("bytes"); // length byte and characters

    // clang-format off
    QTest::newRow("blanks around a name") << QStringLiteral("  Rossi Mario  ") << 50 << QByteArray("\x0b" "Rossi Mario");
    QTest::newRow("tab inside kept") << QStringLiteral("a\tb") << 50 << QByteArray("\x03" "a\tb");
    QTest::newRow("tab and line break at the ends removed")
        << QStringLiteral("\t\r\nab\t\n") << 50 << QByteArray("\x02" "ab");
    QTest::newRow("e grave is E8") << QStringLiteral("è") << 5 << QByteArray("\x01\xE8");
    QTest::newRow("euro is 80") << QStringLiteral("€") << 5 << QByteArray("\x01\x80");
    QTest::newRow("Sì") << QStringLiteral("Sì") << 2 << QByteArray("\x02\x53\xEC");
    QTest::newRow("letter outside the code page: base letter") << QStringLiteral("Ćā") << 5 << QByteArray("\x02" "Ca");
    QTest::newRow("letters with no decomposition: base letter")
        << QStringLiteral("ŁłĐđıĦħŦŧŀƶ") << 20 << QByteArray("\x0b" "LlDdiHhTtlz");
    QTest::newRow("no base letter: question mark") << QStringLiteral("≤Ω→") << 5 << QByteArray("\x03???");
    // The emoji is a surrogate pair, that is two UTF-16 units, yet it becomes one '?'.
    QTest::newRow("a character beyond the BMP is one substitute") << QStringLiteral("a\U0001F600b") << 5
                                                                     << QByteArray("\x03" "a?b");
    // 60 characters into capacity 50 keep 50, so the length byte is 0x32, which is 50.
    QTest::newRow("60 characters into 50") << QString(60, u'x') << 50 << (QByteArray(1, '\x32') + QByteArray(50, 'x'));
    QTest::newRow("cut after trimming") << (QStringLiteral("   ") + QString(52, u'y')) << 50
                                        << (QByteArray(1, '\x32') + QByteArray(50, 'y'));
    // The largest capacity, 255, fills the length byte completely with 0xFF.
    QTest::newRow("never more than 255") << QString(300, u'z') << 255 << (QByteArray(1, '\xFF') + QByteArray(255, 'z'));
    QTest::newRow("empty") << QString() << 30 << QByteArray(1, '\0');
    QTest::newRow("only blanks") << QStringLiteral(" \t ") << 30 << QByteArray(1, '\0');
    // clang-format on
}

void TestTextFields::store() {
    QFETCH(QString, text);
    QFETCH(int, capacity);
    QFETCH(QByteArray, bytes);
    const QByteArray field = stored(text, capacity);
    QCOMPARE(field.size(), capacity + 1);
    QCOMPARE(field.left(bytes.size()), bytes);
    // The bytes after the text are written as zeros.
    QCOMPARE(field.mid(bytes.size()), QByteArray(capacity + 1 - bytes.size(), '\0'));
}

// Loading takes the length from the first byte, ignores the bytes past it, decodes the code page
// and trims. A length above the capacity is limited to the capacity, so 0xC8, which is 200, reads
// the 5 bytes "abcde".
void TestTextFields::load_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("text");

    // clang-format off
    QTest::newRow("leftovers after the length") << QByteArray("\x03" "abcdefgh", 9) << QStringLiteral("abc");
    QTest::newRow("code page decoded") << QByteArray("\x04" "\xE8\x80\x9C\xEC", 5) << QStringLiteral("è€œì");
    QTest::newRow("trimmed on load") << QByteArray("\x05  ab ", 6) << QStringLiteral("ab");
    QTest::newRow("damaged length reads the capacity") << QByteArray("\xC8" "abcde", 6) << QStringLiteral("abcde");
    QTest::newRow("zero length") << QByteArray("\x00zzzzz", 6) << QString();
    // clang-format on
}

void TestTextFields::load() {
    QFETCH(QByteArray, field);
    QFETCH(QString, text);
    // The capacity is the field size less its length byte.
    QCOMPARE(readShortText(field.constData(), static_cast<int>(field.size()) - 1), text);
}

void TestTextFields::codePageRoundTrip() {
    // Every byte but the five undefined ones decodes to a character that encodes back to it.
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, static_cast<char>(b));
        QCOMPARE(toCp1252(fromCp1252(one)), one);
    }
}

void TestTextFields::caseChangesTouchOnlyAsciiLetters() {
    // Only a-z and A-Z change; accented letters, blanks and digits stay as they are.
    QCOMPARE(upperAscii(u"abz àé 1"), QStringLiteral("ABZ àé 1"));
    QCOMPARE(lowerAscii(u"ABZ ÀÉ"), QStringLiteral("abz ÀÉ"));
    // The sorting key of the lists: both steps in one.
    for (const QString& t : {QStringLiteral("abz àé € š 1"), QStringLiteral("łz ≤ a\U0001F600b"), QString()})
        QCOMPARE(toCp1252UpperAscii(t), toCp1252(upperAscii(t)));
    // "š" keeps its small-letter byte because only A-Z are folded; "€" becomes 0x80.
    QCOMPARE(toCp1252UpperAscii(u"aš€"), QByteArray("A\x9a\x80"));
}

QTEST_GUILESS_MAIN(TestTextFields)
#include "tst_textfields.moc"
