// The lines of the list windows, built from raw records, and their order.
#include "core/listlines.h"
#include "storage/codepage.h"
#include "storage/records.h"

#include <QTest>

using namespace campionix;
using namespace Qt::StringLiterals;

class TestListLines : public QObject {
    Q_OBJECT
  private slots:
    void lines();
    void order_data();
    void order();
};

// The client line cuts the 33-character name to its first 25 characters, "Società Agricola
// Fratelli", and trims the blanks around "  chiamare  ". The Questioni text does not appear on
// this line.
void TestListLines::lines() {
    TSchedaCliente c;
    c.setText(u"Cliente", QStringLiteral("Società Agricola Fratelli Bianchi"));
    c.setText(u"Recapito", QStringLiteral("333 1234567"));
    c.setText(u"Occupazione", QStringLiteral("Viticoltore"));
    c.setText(u"Prodotti", QStringLiteral("Analisi vini"));
    c.setText(u"Note", QStringLiteral("  chiamare  "));
    c.setText(u"Questioni", QStringLiteral("Fattura"));
    QCOMPARE(clientLine(c.data()), u"Società Agricola Fratelli   Tel. 333 1234567      Viticoltore"
                                   u"                Prod. Analisi vini                    chiamare"_s);
    // Only the tail is checked. The recontact line ends with the products and then the Questioni
    // text, which the client line leaves out.
    QVERIFY(recontactLine(c.data()).endsWith(u"Analisi vini                    Fattura"_s));

    TSchedaModello m;
    m.setText(u"Analisi", QStringLiteral("Analisi chimica completa delle acque potabili"));
    m.setText(u"Campione", QStringLiteral("Acqua"));
    // The analysis is cut to its first 40 characters, ending "acque pot", before two blanks and
    // the sample.
    QCOMPARE(modelLine(m.data()), u"Analisi chimica completa delle acque pot  Campione: Acqua"_s);

    TSchedaRapporto r;
    r.setText(u"NumRap", QStringLiteral("12/2024"));
    r.setText(u"Data", QStringLiteral("03/02/2024"));
    r.setText(u"Analisi", QStringLiteral("Potabilità"));
    r.setText(u"Campione", QStringLiteral("Acqua di pozzo"));
    // Fields left unset still take their full width as blanks, 30 at the head here. "Potabilità"
    // has 10 characters and is followed by 25 blanks.
    QCOMPARE(reportLine(r.data()), QString(30, u' ') + u"  N. 12/2024       Data: 03/02/2024  Potabilità"_s +
                                       QString(25, u' ') + u"  Campione: Acqua di pozzo"_s);
}

void TestListLines::order_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("sorted");
    // Alfa, alfa and ALFA tie once folded, so the expected result also shows that the sort keeps
    // tied lines in their input order.
    QTest::newRow("a-z folded, equal lines keep their order")
        << QStringList{u"zeta"_s, u"Alfa"_s, u"alfa"_s, u"ALFA"_s}
        << QStringList{u"Alfa"_s, u"alfa"_s, u"ALFA"_s, u"zeta"_s};
    // Compared as capitals, "a" ranks as 'A' (0x41), ahead of '[' (0x5B) and '_' (0x5F). Compared
    // as it stands, 'a' (0x61) would come after both.
    QTest::newRow("small letters compare as capitals")
        << QStringList{u"[x"_s, u"a"_s, u"_"_s, u"B"_s} << QStringList{u"a"_s, u"B"_s, u"[x"_s, u"_"_s};
    QTest::newRow("accented letters by their own codes")
        << QStringList{u"Èrba"_s, u"erba"_s, u"èrba"_s, u"Erba"_s, u"zeta"_s}
        << QStringList{u"erba"_s, u"Erba"_s, u"zeta"_s, u"Èrba"_s, u"èrba"_s};
    // By their Windows-1252 codes: € 80, Š 8A, Œ 8C, Ž 8E, “ 93, – 96, š 9A, à E0, ÿ FF.
    QTest::newRow("code page order: 0x80-0x9F before the accented letters")
        << QStringList{u"ÿ"_s, u"š"_s, u"à"_s,   u"–"_s, u"“x”"_s, u"Ž"_s,
                       u"Œ"_s, u"Š"_s, u"€ 5"_s, u"z"_s, u"5"_s}
        << QStringList{u"5"_s,   u"z"_s, u"€ 5"_s, u"Š"_s, u"Œ"_s, u"Ž"_s,
                       u"“x”"_s, u"–"_s, u"š"_s,   u"à"_s, u"ÿ"_s};
    QTest::newRow("prefix first") << QStringList{u"Rossi Mario"_s, u"Rossi"_s, u"rossi "_s}
                                  << QStringList{u"Rossi"_s, u"rossi "_s, u"Rossi Mario"_s};
    // All five lines agree on "Bianchi " once folded, so what follows decides. The two spellings
    // of "Bianchi Marco" tie and keep their order.
    QTest::newRow("alike in their first eight letters")
        << QStringList{u"Bianchi Marco"_s, u"BIANCHI Aldo"_s, u"bianchi marco"_s, u"Bianchi"_s,
                       u"Bianchi M"_s}
        << QStringList{u"Bianchi"_s, u"BIANCHI Aldo"_s, u"Bianchi M"_s, u"Bianchi Marco"_s,
                       u"bianchi marco"_s};
    QTest::newRow("empty") << QStringList{} << QStringList{};
}

// The same order on the texts and on lines kept as the code page's bytes (the list windows).
void TestListLines::order() {
    QFETCH(QStringList, lines);
    QFETCH(QStringList, sorted);
    // The lines are packed end to end with no separator, and starts keeps each line's offset. In
    // the first row "zeta" starts at 0 and "Alfa" at 4.
    QByteArray bytes;
    std::vector<qsizetype> starts;
    for (const QString& l : std::as_const(lines)) {
        starts.push_back(bytes.size());
        bytes += toCp1252(l);
    }
    QStringList byBytes;
    // listOrder yields indexes into the input in sorted order, which are mapped back to the texts
    // here.
    for (const qint32 n : listOrder(bytes, starts))
        byBytes << lines.at(n);
    // sortListLines sorts in place, so it has to run after the byte pass has read lines in their
    // input order.
    sortListLines(lines);
    QCOMPARE(lines, sorted);
    QCOMPARE(byBytes, sorted);
}

QTEST_GUILESS_MAIN(TestListLines)
#include "tst_listlines.moc"
