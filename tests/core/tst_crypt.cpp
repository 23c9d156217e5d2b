// Scrambling of the stored password and the comparison rule.
#include "core/crypt.h"

#include <QTest>

using namespace campionix;

class TestCrypt : public QObject {
    Q_OBJECT
  private slots:
    void roundTripOfEveryByte();
    void storedForm();
    void decodingEdgeCases_data();
    void decodingEdgeCases();
    void comparisonRule();
};

// Code points 0 to 255, each stored as two hex digits, so 256 characters give 512.
void TestCrypt::roundTripOfEveryByte() {
    QString all;
    for (int c = 0; c < 256; ++c)
        all += QChar(static_cast<char16_t>(c));
    const QString stored = Crypt::Codifica(all);
    QCOMPARE(stored.size(), 512);
    QCOMPARE(Crypt::Decodifica(stored), all);
    // Every single character on its own, and in reverse order (the running key depends on what came before).
    for (int c = 0; c < 256; ++c)
        QCOMPARE(Crypt::Decodifica(Crypt::Codifica(all.mid(c, 1))), all.mid(c, 1));
    QString reversed;
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        reversed += *it;
    QCOMPARE(Crypt::Decodifica(Crypt::Codifica(reversed)), reversed);
}

void TestCrypt::storedForm() {
    // normalized drops the surrounding blanks and upper-cases the plain letters, so the stored
    // form equals that of the bare upper-case word; 14 letters give 28 hex digits.
    const QString stored = Crypt::Codifica(PasswordStore::normalized(QStringLiteral("  girasolefresco ")));
    QCOMPARE(stored, Crypt::Codifica(QStringLiteral("GIRASOLEFRESCO")));
    QCOMPARE(stored.size(), 28);
    for (QChar c : stored)
        QVERIFY(QStringLiteral("0123456789ABCDEF").contains(c));
    // Accented letters keep their case, so their two cases are stored differently.
    QVERIFY(Crypt::Codifica(PasswordStore::normalized(QStringLiteral("è"))) !=
            Crypt::Codifica(PasswordStore::normalized(QStringLiteral("È"))));
    // € is above code 255 and makes Codifica throw CryptError. 256 letters are one too many for
    // storable, while 255 copies of ÿ, code 255, pass.
    QVERIFY_THROWS_EXCEPTION(Crypt::CryptError, Crypt::Codifica(QStringLiteral("€")));
    QVERIFY(!Crypt::storable(QStringLiteral("€")));
    QVERIFY(!Crypt::storable(QString(256, u'a')));
    QVERIFY(Crypt::storable(QString(255, u'ÿ')));
}

void TestCrypt::decodingEdgeCases_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("plain");
    const QString abc = Crypt::Codifica(QStringLiteral("ABC"));
    // An odd trailing hex digit is dropped, lower-case digits are read, and an empty stored form
    // decodes to empty text.
    QTest::newRow("odd trailing digit ignored") << (abc + u'7') << QStringLiteral("ABC");
    QTest::newRow("lower-case hex") << abc.toLower() << QStringLiteral("ABC");
    QTest::newRow("empty") << QString() << QString();
}

void TestCrypt::decodingEdgeCases() {
    QFETCH(QString, stored);
    QFETCH(QString, plain);
    QCOMPARE(Crypt::Decodifica(stored), plain);
}

void TestCrypt::comparisonRule() {
    // Both sides are normalized before comparing, so case, blanks and a tab don't matter, but a
    // prefix of the password doesn't match.
    QVERIFY(PasswordStore::matches(QStringLiteral(" girasoleFresco\t"), QStringLiteral("GIRASOLEFRESCO ")));
    QVERIFY(!PasswordStore::matches(QStringLiteral("girasole"), QStringLiteral("GIRASOLEFRESCO")));
    // A non-hex digit (G) or a blank makes Decodifica throw instead of being skipped.
    QVERIFY_THROWS_EXCEPTION(Crypt::CryptError, Crypt::Decodifica(QStringLiteral("0G")));
    QVERIFY_THROWS_EXCEPTION(Crypt::CryptError, Crypt::Decodifica(QStringLiteral("12 4")));
}

QTEST_GUILESS_MAIN(TestCrypt)
#include "tst_crypt.moc"
