// The archive scanner: filters on raw Windows-1252 bytes, their combination,
// the lines of the lists and their order.
#include "storage/archivio.h"
#include "storage/records.h"
#include "storage/scanner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace campionix;
using namespace Qt::StringLiterals;

namespace {

const FieldDef& clientField(QStringView name) {
    return *TSchedaCliente::layoutDef().find(name);
}

TSchedaCliente client(const QString& name, const QString& zona = {}, const QString& note = {}) {
    TSchedaCliente c;
    c.setText(u"Cliente", name);
    c.setText(u"Zona", zona);
    c.setText(u"Note", note);
    return c;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The names of the records a scan passes, in file order.
QStringList scanNames(const RecordScan& scan) {
    QStringList names;
    scan.run([&](const char* r, qint64) { names << readShortText(r, 50); });
    return names;
}

} // namespace

class TestScanner : public QObject {
    Q_OBJECT
  private slots:
    void matching_data();
    void matching();
    void sameText_data();
    void sameText();
    void damagedLengthByte();
    void combination();
    void emptyAndFailingArchive();
    void blocksKeepFileOrderAndIndexes();
    void lines();
    void order_data();
    void order();
};

void TestScanner::matching_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("matches");
    QTest::newRow("small letters find capitals") << "rossi"
                                                 << "Mario ROSSI" << true;
    QTest::newRow("capitals find small letters") << "ROSSI"
                                                 << "mario rossi" << true;
    QTest::newRow("substring inside a word") << "oss"
                                             << "Rossi" << true;
    QTest::newRow("not there") << "bianchi"
                               << "Rossi" << false;
    QTest::newRow("accented small finds itself") << u"è"_s << u"Caffè"_s << true;
    QTest::newRow("accented capital is not folded") << u"È"_s << u"Caffè"_s << false;
    QTest::newRow("accented small misses capital") << u"è"_s << u"CAFFÈ"_s << false;
    QTest::newRow("leading blank inside") << " rossi"
                                          << "Mario Rossi" << true;
    QTest::newRow("leading blank at field start") << " rossi"
                                                  << "Rossi Mario" << false;
    QTest::newRow("trailing blank inside") << "rossi "
                                           << "Rossi Mario" << true;
    QTest::newRow("trailing blank at field end") << "rossi "
                                                 << "Mario Rossi" << false;
    QTest::newRow("euro sign") << u"€"_s << u"Prezzo 10 €"_s << true;
    QTest::newRow("character outside the code page") << u"ā"_s << "a" << false;
    QTest::newRow("outside the code page, best fit stored") << u"Łódź"_s << u"Łódź"_s << false;
    QTest::newRow("whole field") << "Rossi"
                                 << "Rossi" << true;
    QTest::newRow("longer than the field") << "Rossi Mario"
                                           << "Rossi" << false;
    QTest::newRow("empty filter matches nothing") << ""
                                                  << "Rossi" << false;
    QTest::newRow("empty field") << "a"
                                 << "" << false;
}

void TestScanner::matching() {
    QFETCH(QString, filter);
    QFETCH(QString, field);
    QFETCH(bool, matches);
    const TSchedaCliente c = client(field);
    QCOMPARE(FieldFilter::contains(clientField(u"Cliente"), filter).matches(c.data()), matches);
}

// The whole name, letter case aside on A-Z only, blanks around either side left out.
void TestScanner::sameText_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("matches");
    QTest::newRow("same") << u"Rossi Srl"_s << u"Rossi Srl"_s << true;
    QTest::newRow("case on A-Z") << u"ROSSI srl"_s << u"Rossi Srl"_s << true;
    QTest::newRow("blanks around") << u"  Rossi Srl "_s << u"Rossi Srl"_s << true;
    QTest::newRow("part only") << u"Rossi"_s << u"Rossi Srl"_s << false;
    QTest::newRow("longer") << u"Rossi Srl 2"_s << u"Rossi Srl"_s << false;
    QTest::newRow("accented capital is not folded") << u"CAFFÈ"_s << u"Caffè"_s << false;
    QTest::newRow("accented same") << u"CAFFè"_s << u"Caffè"_s << true;
    QTest::newRow("inner blanks count") << u"Rossi  Srl"_s << u"Rossi Srl"_s << false;
    QTest::newRow("outside the code page") << u"Łódź"_s << u"Łódź"_s << false;
}

void TestScanner::sameText() {
    QFETCH(QString, filter);
    QFETCH(QString, field);
    QFETCH(bool, matches);
    const TSchedaCliente c = client(field);
    QCOMPARE(FieldFilter::sameText(clientField(u"Cliente"), filter).matches(c.data()), matches);
}

// A length byte above the capacity reads as the first `capacity` bytes; the next field is not part of it.
void TestScanner::damagedLengthByte() {
    TSchedaCliente c;
    c.setText(u"DataNasc", QStringLiteral("dcba"));
    const FieldDef& cliente = clientField(u"Cliente");
    char* p = c.data() + cliente.offset;
    p[0] = char(0xFF);
    std::memset(p + 1, 'x', 48);
    p[49] = 'a';
    p[50] = 'b';
    QVERIFY(FieldFilter::contains(cliente, u"xAB").matches(c.data()));
    QVERIFY(!FieldFilter::contains(cliente, u"abd").matches(c.data()));
    QCOMPARE(storedBytes(c.data(), cliente).size(), 50);
}

void TestScanner::combination() {
    QTemporaryDir dir;
    const QString path = dir.filePath(kClientiFile);
    writeFile(
        path,
        client(QStringLiteral("Rossi Mario"), QStringLiteral("Nord"), QStringLiteral("vino")).bytes() +
            client(QStringLiteral("Bianchi Anna"), QStringLiteral("Nord"), QStringLiteral("olio")).bytes() +
            client(QStringLiteral("ROSSI Luca"), QStringLiteral("Sud"), QStringLiteral("vino rosso"))
                .bytes() +
            client(QStringLiteral("Verdi"), QStringLiteral("nord est"), QStringLiteral("Vino")).bytes());
    const FieldDef& cliente = clientField(u"Cliente");
    const FieldDef& zona = clientField(u"Zona");
    const FieldDef& note = clientField(u"Note");

    RecordScan all(path, TSchedaCliente::Size);
    QCOMPARE(scanNames(all), QStringList({u"Rossi Mario"_s, u"Bianchi Anna"_s, u"ROSSI Luca"_s, u"Verdi"_s}));

    // A blank-only filter, which would match any field with a blank, is left out.
    RecordScan rossi(path, TSchedaCliente::Size);
    rossi.addSearch(cliente, u"rossi");
    rossi.addSearch(zona, u"   ");
    QCOMPARE(scanNames(rossi), QStringList({u"Rossi Mario"_s, u"ROSSI Luca"_s}));

    RecordScan both(path, TSchedaCliente::Size);
    both.addSearch(zona, u"NORD");
    both.addSearch(note, u"vino");
    QCOMPARE(scanNames(both), QStringList({u"Rossi Mario"_s, u"Verdi"_s}));

    // One filter that cannot match excludes every card, whatever the others do.
    RecordScan impossible(path, TSchedaCliente::Size);
    impossible.addSearch(cliente, u"rossi");
    impossible.addSearch(note, u"vinoā");
    QCOMPARE(scanNames(impossible), QStringList());

    RecordScan flags(path, TSchedaCliente::Size);
    flags.add(FieldFilter::equals(zona, u"Nord"));
    QCOMPARE(scanNames(flags), QStringList({u"Rossi Mario"_s, u"Bianchi Anna"_s}));
}

void TestScanner::emptyAndFailingArchive() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("2031.rap"));
    int hits = 0;
    QCOMPARE(RecordScan(path, TSchedaRapporto::Size).run([&](const char*, qint64) { ++hits; }), 0);
    QCOMPARE(hits, 0);
    QVERIFY(QFile::exists(path));

    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("cartella")));
    QVERIFY_THROWS_EXCEPTION(
        ArchiveError,
        RecordScan(dir.filePath(QStringLiteral("cartella")), 10).run([](const char*, qint64) {}));
}

// More records than one block: every record once, in file order, with its index; a trailing fragment ignored.
void TestScanner::blocksKeepFileOrderAndIndexes() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.pro"));
    const int size = TSchedaModello::Size;
    const int perBlock = int(RecordScan::kBlockBytes / size);
    const int count = perBlock * 2 + 7;
    QByteArray bytes(qsizetype(count) * size + 100, '\0');
    for (int i = 0; i < count; ++i) {
        char* r = bytes.data() + qsizetype(i) * size;
        const QByteArray n = QByteArray::number(i);
        r[0] = char(n.size());
        std::memcpy(r + 1, n.constData(), size_t(n.size()));
    }
    writeFile(path, bytes);
    qint64 expected = 0;
    bool inOrder = true;
    RecordScan scan(path, size);
    scan.add(FieldFilter::notBlank(kModelloFields[0]));
    const qint64 read = scan.run([&](const char* r, qint64 index) {
        inOrder = inOrder && index == expected && readShortText(r, 120).toLongLong() == index;
        ++expected;
    });
    QCOMPARE(read, count);
    QCOMPARE(expected, count);
    QVERIFY(inOrder);
}

void TestScanner::lines() {
    TSchedaCliente c;
    c.setText(u"Cliente", QStringLiteral("Società Agricola Fratelli Bianchi"));
    c.setText(u"Recapito", QStringLiteral("333 1234567"));
    c.setText(u"Occupazione", QStringLiteral("Viticoltore"));
    c.setText(u"Prodotti", QStringLiteral("Analisi vini"));
    c.setText(u"Note", QStringLiteral("  chiamare  "));
    c.setText(u"Questioni", QStringLiteral("Fattura"));
    QCOMPARE(clientLine(c.data()), u"Società Agricola Fratelli   Tel. 333 1234567      Viticoltore"
                                   u"                Prod. Analisi vini                    chiamare"_s);
    QVERIFY(recontactLine(c.data()).endsWith(u"Analisi vini                    Fattura"_s));

    TSchedaModello m;
    m.setText(u"Analisi", QStringLiteral("Analisi chimica completa delle acque potabili"));
    m.setText(u"Campione", QStringLiteral("Acqua"));
    QCOMPARE(modelLine(m.data()), u"Analisi chimica completa delle acque pot  Campione: Acqua"_s);

    TSchedaRapporto r;
    r.setText(u"NumRap", QStringLiteral("12/2024"));
    r.setText(u"Data", QStringLiteral("03/02/2024"));
    r.setText(u"Analisi", QStringLiteral("Potabilità"));
    r.setText(u"Campione", QStringLiteral("Acqua di pozzo"));
    QCOMPARE(reportLine(r.data()), QString(30, u' ') + u"  N. 12/2024       Data: 03/02/2024  Potabilità"_s +
                                       QString(25, u' ') + u"  Campione: Acqua di pozzo"_s);
}

void TestScanner::order_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("sorted");
    QTest::newRow("a-z folded, equal lines keep their order")
        << QStringList{u"zeta"_s, u"Alfa"_s, u"alfa"_s, u"ALFA"_s}
        << QStringList{u"Alfa"_s, u"alfa"_s, u"ALFA"_s, u"zeta"_s};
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
    QTest::newRow("empty") << QStringList{} << QStringList{};
}

void TestScanner::order() {
    QFETCH(QStringList, lines);
    QFETCH(QStringList, sorted);
    sortListLines(lines);
    QCOMPARE(lines, sorted);
}

QTEST_GUILESS_MAIN(TestScanner)
#include "tst_scanner.moc"
