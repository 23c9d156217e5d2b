// The three record layouts, byte for byte.
#include "storage/records.h"

#include <QTest>

using namespace campionix;

class TestRecords : public QObject {
    Q_OBJECT
  private slots:
    void offsets_data();
    void offsets();
    void clientRoundTrip();
    void namesAreUnique();
};

// Each row names a layout by its archive name, one of its fields and the exact byte offset the
// layout must give that field. A change to any field that comes before it therefore fails here.
void TestRecords::offsets_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("offset");

    QTest::newRow("client Ricontatta") << QStringLiteral("cliente") << QStringLiteral("Ricontatta") << 1863;
    QTest::newRow("client File01") << QStringLiteral("cliente") << QStringLiteral("File01") << 1866;
    QTest::newRow("model line 7") << QStringLiteral("modello") << QStringLiteral("Parametro07") << 2066;
    QTest::newRow("model unit 7") << QStringLiteral("modello") << QStringLiteral("UM07") << 2066 + 242;
    QTest::newRow("model Desc03") << QStringLiteral("modello") << QStringLiteral("Desc03") << 10617;
    QTest::newRow("report Metodo02") << QStringLiteral("rapporto") << QStringLiteral("Metodo02") << 5435;
    QTest::newRow("report Risultato30")
        << QStringLiteral("rapporto") << QStringLiteral("Risultato30") << 10773;
    QTest::newRow("report Limite30") << QStringLiteral("rapporto") << QStringLiteral("Limite30") << 11703;
    QTest::newRow("report Consegnato") << QStringLiteral("rapporto") << QStringLiteral("Consegnato") << 11985;
}

// Any name other than "cliente" or "modello" selects the report layout, so a misspelled row
// silently tests the report layout.
static const RecordLayout& layoutOf(const QString& record) {
    if (record == u"cliente") return TSchedaCliente::layoutDef();
    if (record == u"modello") return TSchedaModello::layoutDef();
    return TSchedaRapporto::layoutDef();
}

void TestRecords::offsets() {
    QFETCH(QString, record);
    QFETCH(QString, field);
    QFETCH(int, offset);
    const RecordLayout& layout = layoutOf(record);
    const FieldDef* f = layout.find(field);
    // find returns null for an unknown name, and QVERIFY ends the row before f is dereferenced.
    QVERIFY(f);
    QCOMPARE(f->offset, offset);

    // A value written by name lands at that offset.
    Record r(layout);
    r.setText(field, QStringLiteral("Sì"));
    // The three bytes are the length byte 2 and the two code-page bytes of "Sì". Finding them at
    // the offset shows that a field's offset points at its length byte, not at its first
    // character.
    QCOMPARE(r.bytes().mid(offset, 3), QByteArray("\x02\x53\xEC"));
    QCOMPARE(r.text(field), QStringLiteral("Sì"));
}

void TestRecords::clientRoundTrip() {
    TSchedaCliente card;
    // A client card is 3372 bytes and has 36 fields.
    QCOMPARE(card.size(), 3372);
    const QStringList names = card.layout().names();
    QCOMPARE(names.size(), 36);
    // Each value carries its field's index and an accented letter. A field that overwrites its
    // neighbour, or a slip in the code page, therefore shows up as a wrong value.
    for (int i = 0; i < names.size(); ++i)
        card.setText(names[i], QStringLiteral("v%1 è").arg(i));

    TSchedaCliente back;
    back.setBytes(card.bytes());
    // The expected value is cut to the field's capacity because storing keeps only that many
    // characters. For example, "v2 è".left(2) gives "v2" for Ricontatta.
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(back.text(names[i]),
                 QStringLiteral("v%1 è").arg(i).left(back.layout().find(names[i])->capacity));
    // Sesso has capacity 1; Ricontatta 2.
    QCOMPARE(back.text(QStringLiteral("Sesso")), QStringLiteral("v"));
    QCOMPARE(back.text(QStringLiteral("Ricontatta")), QStringLiteral("v2"));
}

void TestRecords::namesAreUnique() {
    for (const RecordLayout* layout :
         {&TSchedaCliente::layoutDef(), &TSchedaModello::layoutDef(), &TSchedaRapporto::layoutDef()}) {
        const QStringList names = layout->names();
        // A set drops duplicates, so equal sizes mean no name appears twice. Each name must also
        // find a field that reports the same name.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        for (const QString& n : names)
            QCOMPARE(layout->find(n)->name(), n);
    }
    // The model layout has exactly 128 fields. Its Parametro numbers are written with two digits
    // and stop before 31, so "Parametro7" without the zero is not found.
    QCOMPARE(TSchedaModello::layoutDef().fields.size(), size_t(128));
    QVERIFY(!TSchedaModello::layoutDef().find(QStringLiteral("Parametro31")));
    QVERIFY(!TSchedaModello::layoutDef().find(QStringLiteral("Parametro7")));
}

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
