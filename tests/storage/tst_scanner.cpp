// The archive scanner: filters on raw Windows-1252 bytes and their combination.
#include "storage/archivio.h"
#include "storage/records.h"
#include "storage/scanner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace campionix;

namespace {
// The file names the program gives its archives.
const QString kClientiFile = QStringLiteral("Clienti.pro");
} // namespace
using namespace Qt::StringLiterals;

namespace {

// The result of find is dereferenced without a check, so the name must exist in the client layout.
const FieldDef& clientField(QStringView name) {
    return *TSchedaCliente::layoutDef().find(name);
}

// Only Cliente, Zona and Note are set; every other field stays as a new card holds it.
TSchedaCliente client(const QString& name, const QString& zona = {}, const QString& note = {}) {
    TSchedaCliente c;
    c.setText(u"Cliente", name);
    c.setText(u"Zona", zona);
    c.setText(u"Note", note);
    return c;
}

// QVERIFY and QCOMPARE return only from this helper. The failure is still recorded, and the
// calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The names of the records a scan passes, in file order.
QStringList scanNames(const RecordScan& scan) {
    QStringList names;
    // Reads a field of capacity 50 at the very start of each record, which is where the client
    // name is found in these archives.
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
};

// Letter case is folded on A-Z only. Blanks in the filter are kept, so " rossi" needs a blank in
// front of it inside the field. A filter character that has no code-page byte makes the filter
// match nothing, even though the field stores a best-fit letter for it.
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
    // An empty filter matches no card rather than every card.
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
    // The filter is built from the field definition and then matched against the raw bytes of the
    // whole record.
    QCOMPARE(FieldFilter::contains(clientField(u"Cliente"), filter).matches(c.data()), matches);
}

// The whole name, letter case aside on A-Z only, blanks around either side left out.
void TestScanner::sameText_data() {
    // Only the blanks at the two ends are dropped. Inner blanks must agree in number, so two
    // blanks against one do not match.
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
    // DataNasc gets text of its own, so a read that runs past the name field would meet real
    // characters.
    TSchedaCliente c;
    c.setText(u"DataNasc", QStringLiteral("dcba"));
    const FieldDef& cliente = clientField(u"Cliente");
    char* p = c.data() + cliente.offset;
    p[0] = char(0xFF);
    // The 0xFF length is above the capacity, so the field is read as its 50 bytes: 48 'x' followed
    // by "ab".
    std::memset(p + 1, 'x', 48);
    p[49] = 'a';
    p[50] = 'b';
    // "xAB" matches across the last bytes with case folded. "abd" would need a byte beyond the
    // 50th, and matching never reads that far.
    QVERIFY(FieldFilter::contains(cliente, u"xAB").matches(c.data()));
    QVERIFY(!FieldFilter::contains(cliente, u"abd").matches(c.data()));
    QCOMPARE(storedBytes(c.data(), cliente).size(), 50);
}

void TestScanner::combination() {
    QTemporaryDir dir;
    const QString path = dir.filePath(kClientiFile);
    // Four cards written back to back form the archive. Each one is TSchedaCliente::Size bytes,
    // the record size the scans use.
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
    // With no filter, every record passes, in file order.
    QCOMPARE(scanNames(all), QStringList({u"Rossi Mario"_s, u"Bianchi Anna"_s, u"ROSSI Luca"_s, u"Verdi"_s}));

    // A blank-only filter, which would match any field with a blank, is left out.
    RecordScan rossi(path, TSchedaCliente::Size);
    // "rossi" is matched with case folded, so it finds both "Rossi Mario" and "ROSSI Luca".
    rossi.addSearch(cliente, u"rossi");
    rossi.addSearch(zona, u"   ");
    QCOMPARE(scanNames(rossi), QStringList({u"Rossi Mario"_s, u"ROSSI Luca"_s}));

    RecordScan both(path, TSchedaCliente::Size);
    // Filters combine with AND. Zona containing "NORD" keeps Rossi Mario, Bianchi Anna and Verdi
    // ("nord est"). Note containing "vino" keeps Rossi Mario, ROSSI Luca ("vino rosso") and Verdi
    // ("Vino"). Only Rossi Mario and Verdi pass both.
    both.addSearch(zona, u"NORD");
    both.addSearch(note, u"vino");
    QCOMPARE(scanNames(both), QStringList({u"Rossi Mario"_s, u"Verdi"_s}));

    // One filter that cannot match excludes every card, whatever the others do.
    RecordScan impossible(path, TSchedaCliente::Size);
    impossible.addSearch(cliente, u"rossi");
    // "ā" has no code-page byte, so this note filter can never match.
    impossible.addSearch(note, u"vinoā");
    QCOMPARE(scanNames(impossible), QStringList());

    RecordScan flags(path, TSchedaCliente::Size);
    // Unlike the contains filters, equals leaves out Verdi's "nord est", since a whole-value
    // comparison fails on the extra text.
    flags.add(FieldFilter::equals(zona, u"Nord"));
    QCOMPARE(scanNames(flags), QStringList({u"Rossi Mario"_s, u"Bianchi Anna"_s}));
}

void TestScanner::emptyAndFailingArchive() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("2031.rap"));
    int hits = 0;
    // The archive does not exist yet. The run reads zero records, never calls the callback, and
    // leaves the file created behind it.
    QCOMPARE(RecordScan(path, TSchedaRapporto::Size).run([&](const char*, qint64) { ++hits; }), 0);
    QCOMPARE(hits, 0);
    QVERIFY(QFile::exists(path));

    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("cartella")));
    // A folder at the archive's path cannot be read as records, so the run throws ArchiveError
    // instead of reporting zero records.
    QVERIFY_THROWS_EXCEPTION(
        ArchiveError,
        RecordScan(dir.filePath(QStringLiteral("cartella")), 10).run([](const char*, qint64) {}));
}

// More records than one block: every record once, in file order, with its index; a trailing fragment ignored.
void TestScanner::blocksKeepFileOrderAndIndexes() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.pro"));
    const int size = TSchedaModello::Size;
    // Two full blocks plus 7 records make the last block a partial one. The extra 100 bytes form a
    // tail shorter than a model record, and the scan must ignore it.
    const int perBlock = int(RecordScan::kBlockBytes / size);
    const int count = perBlock * 2 + 7;
    QByteArray bytes(qsizetype(count) * size + 100, '\0');
    for (int i = 0; i < count; ++i) {
        char* r = bytes.data() + qsizetype(i) * size;
        const QByteArray n = QByteArray::number(i);
        // Each record's first field holds its own index as decimal text behind a length byte, to
        // be read back with capacity 120.
        r[0] = char(n.size());
        std::memcpy(r + 1, n.constData(), size_t(n.size()));
    }
    writeFile(path, bytes);
    qint64 expected = 0;
    bool inOrder = true;
    RecordScan scan(path, size);
    // notBlank on the first model field lets every record through, including record 0, whose text
    // is "0".
    scan.add(FieldFilter::notBlank(kModelloFields[0]));
    const qint64 read = scan.run([&](const char* r, qint64 index) {
        // Once one record comes out of order or with the wrong index, inOrder stays false for the
        // rest of the run.
        inOrder = inOrder && index == expected && readShortText(r, 120).toLongLong() == index;
        ++expected;
    });
    // Every record passes the filter here, so run's count equals count, and the trailing 100 bytes
    // add nothing.
    QCOMPARE(read, count);
    QCOMPARE(expected, count);
    QVERIFY(inOrder);
}

QTEST_GUILESS_MAIN(TestScanner)
#include "tst_scanner.moc"
