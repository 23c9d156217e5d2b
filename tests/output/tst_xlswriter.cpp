// The spreadsheet file: its exact bytes, what each cell text becomes, and failed writes.

#include "output/xlswriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace campionix;
using namespace Qt::StringLiterals;

namespace {

// Each column is a caption and a width; headerOfNoRows shows the width written as the width
// attribute of that column's header cell.
const QList<XlsColumn> kColumns = {
    {u"Cognome e nome cliente"_s, 250}, {u"Modalità di pagamento"_s, 200}, {u"Note"_s, 150}};

// Two rows as a grid holds them: untrimmed, with markup characters, an inner tab and line break.
const QList<QStringList> kRows = {
    {u"  Rossi & Figli <Srl> "_s, u"Bonifico € 1.200,00"_s, u"\"urgente\" a\tb\r\n"_s},
    {u""_s, u"Città di Castello"_s, u"   "_s},
};

// Reads a fixture from the CAMPIONIX_FIXTURES folder and returns an empty array when the file
// cannot be opened, so callers can tell a missing fixture apart from a byte mismatch.
QByteArray fixture(const QString& name) {
    QFile f(QStringLiteral(CAMPIONIX_FIXTURES) + u'/' + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A device that accepts `room` bytes and then fails.
class FailingDevice : public QIODevice {
  public:
    // Opens itself write-only in the constructor, so a writer can write to it without opening it
    // first.
    explicit FailingDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
    // Running total of the bytes accepted so far.
    qint64 written = 0;

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override {
        // A write that would pass `room` is refused whole, so the device never keeps part of a
        // chunk. Once the total reaches 2000, every later write fails.
        if (written + len > m_room) return -1;
        written += len;
        return len;
    }

  private:
    qint64 m_room;
};

} // namespace

class TstXlsWriter : public QObject {
    Q_OBJECT

  private slots:
    // Each row goes through beginRow, one cell call per value and endRow, and then finish. The
    // buffer must then equal the fixture byte for byte.
    void twoRowsMatchTheHandWrittenFile() {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        XlsWriter writer(buffer, u"Riepilogo Prove", kColumns);
        for (const QStringList& row : kRows) {
            writer.beginRow();
            for (const QString& cell : row)
                writer.cell(QStringView(cell));
            writer.endRow();
        }
        QVERIFY(writer.finish());
        const QByteArray expected = fixture(u"two_rows.xls"_s);
        // An empty fixture means the file could not be read, and this check names that cause.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(buffer.data(), expected);
        // Neither the tab and line break inside the cells nor any line ending between tags may
        // reach the file.
        QVERIFY(!buffer.data().contains('\n'));
        QVERIFY(!buffer.data().contains('\r'));
    }

    // Each row pairs a cell text with the exact bytes cellText must return for it.
    void cellTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << u""_s << QByteArray();
        // Blanks alone give the same empty result as empty text.
        QTest::newRow("blanks only") << u" \t "_s << QByteArray();
        QTest::newRow("trimmed, inner blanks kept") << u"  Via  Roma 1 "_s << QByteArray("Via  Roma 1");
        QTest::newRow("ampersand and brackets")
            << u"A&B <b>x</b>"_s << QByteArray("A&amp;B &lt;b&gt;x&lt;/b&gt;");
        // Text that already looks like an entity is escaped again, so its ampersand becomes &amp;.
        QTest::newRow("entity text stays text") << u"&amp;"_s << QByteArray("&amp;amp;");
        QTest::newRow("quotes literal") << u"il \"Sole\" d'oro"_s << QByteArray("il \"Sole\" d'oro");
        // Tab, CR, LF, NUL and DEL inside the text each become one space.
        QTest::newRow("inner control characters")
            << u"a\tb\rc\nd"_s + QChar(0) + u"e\x7f"_s + u"f"_s << QByteArray("a b c d e f");
        // At the ends, control characters are dropped together with the trimming, so only "x" is
        // left.
        QTest::newRow("control characters at the ends") << u"\r\n\x01x\x1f\n"_s << QByteArray("x");
        QTest::newRow("accents and euro") << u"perché è 5 €"_s << QByteArray("perch\xe9 \xe8 5 \x80");
        // Characters with no byte of their own come out as a plain near letter, while ó keeps a
        // single byte.
        QTest::newRow("best fit") << u"Łódź ā"_s
                                  << QByteArray("L\xf3"
                                                "dz a");
        // With no near letter, each character becomes one '?', so two characters give two.
        QTest::newRow("outside the code page") << u"日本"_s << QByteArray("??");
    }
    void cellTexts() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(XlsWriter::cellText(QStringView(text)), bytes);
    }

    // With no rows, finish still writes the header row and closes the table. The second
    // constructor argument becomes the worksheet name.
    void headerOfNoRows() {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // Only the first column is passed, so the header holds a single bold cell.
        XlsWriter writer(buffer, u"Modelli Analisi", std::span<const XlsColumn>(kColumns).first(1));
        QVERIFY(writer.finish());
        QVERIFY(buffer.data().endsWith(
            "<table x:str><tr><td style=\"text-align: left; font-weight: bold;\" width=250>Cognome e nome "
            "cliente</td></tr></table></body></html>"));
        QVERIFY(buffer.data().contains("<x:Name>Modelli Analisi</x:Name>"));
    }

    // 5000 rows of "una cella" go far past the 2000 bytes the device takes. The loop checks
    // nothing, so the failure must show in the value finish returns.
    void failedDeviceIsReported() {
        FailingDevice device(2000);
        XlsWriter writer(device, u"Prova", kColumns);
        for (int r = 0; r < 5000; ++r) {
            writer.beginRow();
            writer.cell(QByteArrayView("una cella"));
            writer.endRow();
        }
        QVERIFY(!writer.finish());
    }

    void savedFileReplacesTheOldOne() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Clienti.xls"_s);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old file is much larger than the new content, so any old tail left behind would
        // break the endsWith check below.
        old.write(QByteArray(100000, 'x'));
        old.close();
        const QByteArray cells[] = {"a", "b", "c"};
        QVERIFY(
            saveXls(path, u"Prova", kColumns, 1, [&](qint64, int c) { return QByteArrayView(cells[c]); }));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("<html "));
        QVERIFY(
            bytes.endsWith("<tr><td style=\"text-align: left;\">a</td><td style=\"text-align: left;\">b</td>"
                           "<td style=\"text-align: left;\">c</td></tr></table></body></html>"));
        // Hidden files are listed too, so a temporary file left beside the result would show here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Clienti.xls"_s});
    }

    void directoryInPlaceOfTheFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Clienti.xls"_s);
        QVERIFY(QDir().mkdir(path));
        // A directory at the path makes the save fail. The directory must stay, and no other entry
        // may appear beside it.
        QVERIFY(!saveXls(path, u"Prova", kColumns, 3, [](qint64, int) { return QByteArrayView("x"); }));
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"Clienti.xls"_s});
    }
};

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TstXlsWriter)
#include "tst_xlswriter.moc"
