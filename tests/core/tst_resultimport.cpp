// Instrument files and pasted blocks: the file's dialect, its rows and columns,
// which card line each value goes to, the value as stored, the reasons for what
// is left out, the summary, and the columns remembered per instrument.
#include "core/delimitedfile.h"
#include "core/resultimport.h"
#include "storage/inifile.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace campionix;
using namespace campionix::ResultImport;
using namespace Qt::StringLiterals;

namespace {

// The report card the values go to: 13 lines, the sodium twice.
Card card() {
    // Placements number card lines from 1, so Nitrati, the third entry here, shows as "→3". "
    // sodio" differs from "Sodio" only in case and a leading blank, so both lines answer to one
    // name.
    const std::pair<QString, QString> lines[] = {
        {u"pH"_s, u"unità pH"_s},
        {u"Conducibilità a 20 °C"_s, u"µS/cm"_s},
        {u"Nitrati"_s, u"mg/l"_s},
        {u"Nitriti"_s, u"mg/l"_s},
        {u"Ammonio"_s, u"mg/l"_s},
        {u"Ferro"_s, u"µg/l"_s},
        {u"Manganese"_s, u"µg/l"_s},
        {u"Durezza totale"_s, u"°F"_s},
        {u"Coliformi totali"_s, u"UFC/100 ml"_s},
        {u"Escherichia coli"_s, u"UFC/100 ml"_s},
        {u"Torbidità"_s, QString()},
        {u"Sodio"_s, u"mg/l"_s},
        {u" sodio"_s, u"mg/l"_s},
    };
    Card c;
    // The card has 30 lines, and those after the thirteenth are empty. The paste tests use this to
    // reach the last line and go past it.
    c.lines.resize(30);
    for (size_t i = 0; i < std::size(lines); ++i)
        c.lines[i] = {lines[i].first, lines[i].second, {}};
    // Because this line already holds a value, placing over it is reported as replacing 17.
    c.lines[2].result = u"17"_s; // Nitrati holds a value already
    // The card's number and sample decide which rows of a sample column belong to this card.
    c.number = u"25/2026"_s;
    c.sample = u"Acqua di rete"_s;
    return c;
}

// Each placement as the preview shows it: "file row -> card line value" or "file row reason".
QStringList described(const std::vector<Placement>& placements) {
    // Each placement becomes "row→line value" when placed, or the row and the outcome's text when
    // left out.
    QStringList out;
    for (const Placement& p : placements) {
        if (p.outcome == Outcome::Placed)
            out << u"%1→%2 %3"_s.arg(p.row).arg(p.line).arg(p.value);
        else
            out << u"%1 %2"_s.arg(p.row).arg(outcomeText(p));
    }
    return out;
}

// Puts the FF FE byte-order mark before the text encoded as UTF-16 little-endian.
QByteArray utf16le(const QString& text) {
    QStringEncoder e(QStringEncoder::Utf16LE);
    return QByteArray("\xFF\xFE", 2) + QByteArray(e.encode(text));
}

} // namespace

class TestResultImport : public QObject {
    Q_OBJECT
  private slots:
    void files_data();
    void files();
    void fields();
    void namesAndUnits_data();
    void namesAndUnits();
    void blocks_data();
    void blocks();
    void summaries();
    void mappings();
};

void TestResultImport::files_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<QStringList>("placed");
    QTest::addColumn<QString>("summary");

    // Row numbers count file lines from 1, header included, so the first value is row 2.
    QTest::newRow("semicolon, decimal comma, header, CR LF")
        << QByteArray("Parametro;Risultato;U.M.\r\nNitrati;18,5;mg/l\r\npH;7,4;unit\xC3\xA0 pH\r\n")
        << u"UTF-8, punto e virgola, intestazione"_s << QStringList{u"2→3 18,5"_s, u"3→1 7,4"_s}
        << u"2 valori inseriti."_s;
    // With no header the rows start at 1. The unit column is told by "mg/l" and the result column
    // by its numbers, wherever they stand.
    QTest::newRow("comma, decimal point, no header: columns by their values")
        << QByteArray("Nitrati,mg/l,18.5\nAmmonio,mg/l,0.05\n") << u"UTF-8, virgola"_s
        << QStringList{u"1→3 18.5"_s, u"2→5 0.05"_s} << u"2 valori inseriti."_s;
    // Quoting keeps "32,5" whole although the comma is the separator.
    QTest::newRow("comma, quoted fields holding the separator")
        << QByteArray("\"Parametro\",\"Risultato\",\"U.M.\"\n\"Durezza totale\",\"32,5\",\"\xC2\xB0"
                      "F\"\n\"Nitrati\",\"18,2\",\"mg/l\"\n")
        << u"UTF-8, virgola, intestazione"_s << QStringList{u"2→8 32,5"_s, u"3→3 18,2"_s}
        << u"2 valori inseriti."_s;
    QTest::newRow("tab, heading with its unit in brackets")
        << QByteArray("Analyte\tConc. (mg/l)\nNitrati\t18\nNitriti\t< 0,02\n")
        << u"UTF-8, tabulazione, intestazione"_s << QStringList{u"2→3 18"_s, u"3→4 < 0,02"_s}
        << u"2 valori inseriti."_s;
    // None of these headings is a known one. The first row is taken as a header because it holds
    // words where the next row holds a number.
    QTest::newRow("header told by words over numbers")
        << QByteArray("Voce;Lettura;Dimensione\nNitrati;18;mg/l\n")
        << u"UTF-8, punto e virgola, intestazione"_s << QStringList{u"2→3 18"_s} << u"1 valore inserito."_s;
    // The sample numbers in the first column are passed over, and the numbers after the name are
    // taken as the result. No sample column is recognised, so 24/2026 is not refused as another
    // sample. Instead the second Nitrati is a repeat, and row 1 wins.
    QTest::newRow("no header, numbered samples first: the result is the numbers after the name")
        << QByteArray("25/2026;Nitrati;18,5;mg/l\n24/2026;Nitrati;22;mg/l\n") << u"UTF-8, punto e virgola"_s
        << QStringList{u"1→3 18,5"_s, u"2 Parametro ripetuto: vale la riga 1"_s}
        << u"1 valore inserito; 1 parametro ripetuto: Nitrati."_s;
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBFParametro;Risultato\nTorbidit\xC3\xA0;0,4\n")
                                    << u"UTF-8 con BOM, punto e virgola, intestazione"_s
                                    << QStringList{u"2→11 0,4"_s} << u"1 valore inserito."_s;
    QTest::newRow("Windows-1252 accents")
        << QByteArray("Parametro;Risultato;U.M.\r\nConducibilit\xE0 a 20 \xB0"
                      "C;612;\xB5S/cm\r\nTorbidit\xE0;0,4;NTU\r\n")
        << u"Windows-1252, punto e virgola, intestazione"_s << QStringList{u"2→2 612"_s, u"3→11 0,4"_s}
        << u"2 valori inseriti."_s;
    QTest::newRow("UTF-16 with its mark")
        << utf16le(u"Parametro\tRisultato\r\nFerro\t20\r\n"_s) << u"UTF-16 LE, tabulazione, intestazione"_s
        << QStringList{u"2→6 20"_s} << u"1 valore inserito."_s;
    // "ACQUA DI RETE" matches the card's sample in any letter case, and 25/2026 matches its
    // number. An empty sample cell is refused rather than assumed to be this card's.
    QTest::newRow("a sample column takes this card's rows")
        << QByteArray("Campione;Parametro;Risultato\n25/2026;Nitrati;18\n24/2026;Nitrati;22\n"
                      "ACQUA DI RETE;Ammonio;0,03\n;Ferro;20\n")
        << u"UTF-8, punto e virgola, intestazione"_s
        << QStringList{u"2→3 18"_s, u"3 Altro campione: 24/2026"_s, u"4→5 0,03"_s,
                       u"5 Campione non indicato"_s}
        << u"2 valori inseriti; 2 righe di altri campioni."_s;
    // Leading, trailing and doubled blanks, letter case and accents are all ignored when a name is
    // matched to a card line.
    QTest::newRow("names differing in case, accents and blanks")
        << QByteArray("Parametro;Risultato\n  conducibilita a 20 \xC2\xB0"
                      "c ;612\nNITR\xC3\x80TI;18\n"
                      "Durezza   totale;30\n")
        << u"UTF-8, punto e virgola, intestazione"_s << QStringList{u"2→2 612"_s, u"3→3 18"_s, u"4→8 30"_s}
        << u"3 valori inseriti."_s;
    QTest::newRow("an unknown parameter")
        << QByteArray("Parametro;Risultato\nNitrati;18\nCloruri;41\n")
        << u"UTF-8, punto e virgola, intestazione"_s
        << QStringList{u"2→3 18"_s, u"3 Parametro non presente nella scheda"_s}
        << u"1 valore inserito; 1 parametro non trovato: Cloruri."_s;
    // "≤" is stored as "<=": 29 characters written, 30 stored, still in the box.
    QTest::newRow("a value of 31 characters")
        << QByteArray("Parametro;Risultato\nNitrati;1234567890123456789012345678901\n"
                      "Ammonio;\xE2\x89\xA4 0,05 (letture ripetute: 3x)\n")
        << u"UTF-8, punto e virgola, intestazione"_s
        << QStringList{u"2 Valore troppo lungo (31 caratteri)"_s, u"3→5 <= 0,05 (letture ripetute: 3x)"_s}
        << u"1 valore inserito; 1 valore troppo lungo alla riga 3."_s;
    QTest::newRow("a unit that differs")
        << QByteArray(
               "Parametro;Risultato;UM\nFerro;0,02;mg/l\nManganese;12;ug/L\nTorbidit\xC3\xA0;0,4;NTU\n")
        << u"UTF-8, punto e virgola, intestazione"_s
        << QStringList{u"2 Unità diversa: mg/l nel file, µg/l nella scheda"_s, u"3→7 12"_s, u"4→11 0,4"_s}
        << u"2 valori inseriti; 1 unità diversa alla riga 6."_s;
    // The two preamble lines are skipped, so the header is row 3 and the value is row 4.
    QTest::newRow("an instrument's preamble before the header")
        << QByteArray(
               "Strumento: ICP-OES\nData: 12/03/2026\nElemento;Conc.;Unit\xC3\xA0\nFerro;20;\xC2\xB5g/l\n")
        << u"UTF-8, punto e virgola, intestazione"_s << QStringList{u"4→6 20"_s} << u"1 valore inserito."_s;
    // Sodio matches two card lines and is refused rather than put on either. The repeat is named
    // in the summary as the file spells it, "nitrati".
    QTest::newRow("a name on two lines of the card, a name given twice, empty cells")
        << QByteArray("Parametro;Risultato\nSodio;12\nNitrati;18\nnitrati;19\nNitriti;\n;7\n")
        << u"UTF-8, punto e virgola, intestazione"_s
        << QStringList{u"2 Parametro presente su più righe della scheda: 12, 13"_s, u"3→3 18"_s,
                       u"4 Parametro ripetuto: vale la riga 3"_s, u"5 Nessun valore"_s,
                       u"6 Parametro mancante"_s}
        << u"1 valore inserito; 1 parametro presente su più righe della scheda: Sodio; 1 parametro "
           u"ripetuto: nitrati."_s;
    QTest::newRow("a line break inside a quoted field counts in the row numbers")
        << QByteArray("\"Parametro\";\"Risultato\";\"Nota\"\n\"Nitrati\";\"18\";\"letto\ndue volte\"\n"
                      "\"Ammonio\";\"0,03\";\"\"\n")
        << u"UTF-8, punto e virgola, intestazione"_s << QStringList{u"2→3 18"_s, u"4→5 0,03"_s}
        << u"2 valori inseriti."_s;
}

void TestResultImport::files() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, dialect);
    QFETCH(QStringList, placed);
    QFETCH(QString, summary);

    // Every file in these rows has to pass as text before it is read.
    QVERIFY(!Delimited::looksBinary(bytes));
    const Delimited::Table table = Delimited::read(bytes);
    // firstRow finds where the table starts after any preamble, and isHeader then judges only that
    // row.
    const int first = firstRow(table);
    const bool header = isHeader(table, first);
    QStringList said{Delimited::encodingName(table.encoding), Delimited::separatorName(table.separator)};
    if (header) said << u"intestazione"_s;
    QCOMPARE(said.join(u", "_s), dialect);

    // guessColumns gets the header row, or -1 when there is none, and the first data row.
    // placeRows starts at that same data row.
    const Columns columns = guessColumns(table, header ? first : -1, first + (header ? 1 : 0));
    const std::vector<Placement> placements = placeRows(table, first + (header ? 1 : 0), columns, card());
    QCOMPARE(described(placements), placed);
    // The summary is built from the placements alone and does not look at the table again.
    QCOMPARE(ResultImport::summary(placements), summary);
}

void TestResultImport::fields() {
    std::vector<int> lines;
    // Doubled quotes, a separator and line ends inside quotes, blanks before a quote, CR alone, blank lines.
    const auto rows =
        Delimited::split(u"a;\"b \"\"x\"\";c\";  \"d\"\r\n\r\n\"e\r\nf\";g\rh;;\n"_s, u';', &lines);
    QCOMPARE(rows.size(), size_t(3));
    QCOMPARE(rows[0], QStringList({u"a"_s, u"b \"x\";c"_s, u"d"_s}));
    QCOMPARE(rows[1], QStringList({u"e\r\nf"_s, u"g"_s}));
    QCOMPARE(rows[2], QStringList({u"h"_s, QString(), QString()}));
    QCOMPARE(lines, std::vector<int>({1, 3, 5}));
    // Blank lines kept where a pasted column needs them.
    QCOMPARE(Delimited::split(u"1\n\n3"_s, u'\t', nullptr, true).size(), size_t(3));

    // Separators: the one that gives the same fields on every row, the one giving more on a tie.
    QCOMPARE(Delimited::findSeparator(u"Nitrati;18,5;mg/l\nFerro;20;µg/l\n"_s), QChar(u';'));
    // Both ';' and ',' give two fields on each row here, and the expected ';' shows how that tie
    // is settled.
    QCOMPARE(Delimited::findSeparator(u"Nitrati;18,5\nFerro;2,2\n"_s), QChar(u';'));
    QCOMPARE(Delimited::findSeparator(u"Nitrati,18.5\nFerro,2.2\n"_s), QChar(u','));
    // Tab, ';' and ',' each give two fields on both rows, and tab is chosen.
    QCOMPARE(Delimited::findSeparator(u"a b\tc;d,e\nf g\th;i,j\n"_s), QChar(u'\t'));
    // When no candidate separator appears in the text, ';' is returned.
    QCOMPARE(Delimited::findSeparator(u"solo testo\n"_s), QChar(u';'));

    // A spreadsheet's own file is no text.
    QVERIFY(Delimited::looksBinary(QByteArray("PK\x03\x04\x00\x00", 6)));
    // UTF-16 text holds zero bytes, yet it is not taken as binary.
    QVERIFY(!Delimited::looksBinary(utf16le(u"a;b"_s)));
}

void TestResultImport::namesAndUnits_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("sameName");
    QTest::addColumn<bool>("sameUnit");
    QTest::newRow("case and blanks") << u"  Coliformi  TOTALI "_s << u"coliformi totali"_s << true << true;
    QTest::newRow("accents") << u"Torbidità"_s << u"TORBIDITA"_s << true << true;
    QTest::newRow("different words") << u"Nitrati"_s << u"Nitriti"_s << false << false;
    // In units a plain u stands for micro, and in names it does not. So "µS/cm" and "uS/cm" match
    // only as units.
    QTest::newRow("micro sign, Greek mu, u") << u"µS/cm"_s << u"uS/cm"_s << false << true;
    QTest::newRow("Greek mu") << u"μg/L"_s << u"µg/l"_s << true << true;
    // Blanks inside a unit are ignored, while in a name they still separate words, so these match
    // only as units.
    QTest::newRow("blanks inside a unit") << u"UFC/100 ml"_s << u"ufc / 100ml"_s << false << true;
    QTest::newRow("milli and micro differ") << u"mg/l"_s << u"µg/l"_s << false << false;
    // Two empty names match, but an empty unit matches nothing, not even another empty one.
    QTest::newRow("nothing to compare") << QString() << QString() << true << false;
}

void TestResultImport::namesAndUnits() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, sameName);
    QFETCH(bool, sameUnit);
    QCOMPARE(nameKey(a) == nameKey(b), sameName);
    QCOMPARE(ResultImport::sameUnit(a, b), sameUnit);
    // Unit comparison must give the same answer in either order.
    QCOMPARE(ResultImport::sameUnit(b, a), sameUnit);

    for (const QString& unit : {u"mg/l"_s, u"µS/cm"_s, u"%"_s, u"°C"_s, u"UFC/100 ml"_s, u"unità pH"_s,
                                u"NTU"_s, u"mg/kg s.s."_s, u"log UFC/g"_s})
        QVERIFY2(looksLikeUnit(unit), qPrintable(unit));
    for (const QString& other :
         {u"18,5"_s, u"< 0,5"_s, u"Nitrati"_s, u"assente"_s, u"APAT CNR IRSA 2060"_s, u"1/2"_s, QString()})
        QVERIFY2(!looksLikeUnit(other), qPrintable(other));
    for (const QString& number : {u"18"_s, u"-0,5"_s, u"< 0,02"_s, u",5"_s, u"<= 3"_s, u" 1.200,5"_s})
        QVERIFY2(looksLikeNumber(number), qPrintable(number));
    for (const QString& word : {u"n.r."_s, u"assente"_s, u"pH"_s, u"-"_s, QString()})
        QVERIFY2(!looksLikeNumber(word), qPrintable(word));
}

void TestResultImport::blocks_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<int>("startLine");
    QTest::addColumn<QStringList>("placed");
    QTest::addColumn<QString>("summary");

    QTest::newRow("one column down from line 28, past the last line")
        << u"1\n2\n3\n4\n5\n"_s << 28
        << QStringList{u"1→28 1"_s, u"2→29 2"_s, u"3→30 3"_s, u"4 Oltre l'ultima riga della scheda"_s,
                       u"5 Oltre l'ultima riga della scheda"_s}
        << u"3 valori inseriti; 2 valori oltre l'ultima riga."_s;
    QTest::newRow("one column with blank lines and CR LF")
        << u"7,4\r\n\r\n18\r\n"_s << 1 << QStringList{u"1→1 7,4"_s, u"2 Nessun valore"_s, u"3→3 18"_s}
        << u"2 valori inseriti."_s;
    QTest::newRow("one column, a value too long")
        << u"1234567890123456789012345678901\n≤ 2\n"_s << 4
        << QStringList{u"1 Valore troppo lungo (31 caratteri)"_s, u"2→5 <= 2"_s}
        << u"1 valore inserito; 1 valore troppo lungo alla riga 4."_s;
    // With a name column the start line plays no part, and each value goes to its parameter's
    // line.
    QTest::newRow("two columns by name, wherever the paste started")
        << u"Ammonio\t0,03\nnitrati\t18\nCloruri\t41\n"_s << 20
        << QStringList{u"1→5 0,03"_s, u"2→3 18"_s, u"3 Parametro non presente nella scheda"_s}
        << u"2 valori inseriti; 1 parametro non trovato: Cloruri."_s;
    // The header is row 1 and the blank line is row 3. The method column is ignored, and Ferro's
    // mg/l clashes with the card's µg/l.
    QTest::newRow("name, method, unit, result: the unit told by its values, the result by its numbers")
        << u"Parametro\tMetodo\tU.M.\tRisultato\nFerro\tUNI EN ISO 11885\tmg/l\t0,02\n\n"
           u"Manganese\tUNI EN ISO 11885\tµg/l\t12\n"_s
        << 1
        << QStringList{u"2 Unità diversa: mg/l nel file, µg/l nella scheda"_s, u"3 Parametro mancante"_s,
                       u"4→7 12"_s}
        << u"1 valore inserito; 1 unità diversa alla riga 6."_s;
}

void TestResultImport::blocks() {
    QFETCH(QString, clipboard);
    QFETCH(int, startLine);
    QFETCH(QStringList, placed);
    QFETCH(QString, summary);
    QVERIFY(isBlock(clipboard));
    const std::vector<Placement> placements = placeBlock(clipboard, startLine, card());
    QCOMPARE(described(placements), placed);
    QCOMPARE(ResultImport::summary(placements), summary);
    // Only what the user must hear about asks before anything changes.
    QCOMPARE(somethingLeftOut(placements), summary.contains(u';'));
}

void TestResultImport::summaries() {
    // A single cell, with or without the line break a spreadsheet adds, pastes as any text.
    for (const QString& single : {u"18"_s, u"18\n"_s, u"18\r\n"_s, QString()})
        QVERIFY(!isBlock(single));
    // Two line breaks make a block even when the second line is empty.
    for (const QString& block : {u"18\n19"_s, u"Nitrati\t18"_s, u"18\n\n"_s})
        QVERIFY(isBlock(block));

    // What a placed value replaces is said in the preview.
    const std::vector<Placement> over = placeBlock(u"Nitrati\t18\nNitriti\t0,01\n"_s, 1, card());
    QCOMPARE(outcomeText(over[0]), u"Inserito (sostituisce 17)"_s);
    QCOMPARE(outcomeText(over[1]), u"Inserito"_s);

    // Plurals, and long lists of names cut.
    QString names;
    // Eight names the card does not have, each with the value 1.
    for (int i = 1; i <= 8; ++i)
        names += u"X%1\t1\n"_s.arg(i);
    // Of the eight unknown names, the first six are listed and the rest are only counted.
    QCOMPARE(ResultImport::summary(placeBlock(names, 1, card())),
             u"Nessun valore inserito; 8 parametri non trovati: X1, X2, X3, X4, X5, X6 e altri 2."_s);
    QCOMPARE(ResultImport::summary(placeBlock(u"1234567890123456789012345678901\n"
                                              u"1234567890123456789012345678901\n"_s,
                                              7, card())),
             u"Nessun valore inserito; 2 valori troppo lunghi alle righe 7, 8."_s);
}

void TestResultImport::mappings() {
    // A fresh temporary folder, so the settings file starts out absent.
    QTemporaryDir dir;
    const QString ini = dir.filePath(u"Campionix.ini"_s);
    // Nothing saved yet: nothing to propose.
    QVERIFY(readMappings(ini).empty());
    QCOMPARE(lastInstrument(ini), QString());

    const Delimited::Table icp =
        Delimited::read("Sample ID;Analyte;Conc.;Unit\n25/2026;Ferro;20;\xC2\xB5g/l\n");
    // Columns are given in the order name, result, unit, sample and count from 0. The saved
    // mapping counts from 1 and keeps each heading, so column 1 is saved as "2 Analyte".
    const Columns icpColumns{1, 2, 3, 0};
    QCOMPARE(guessColumns(icp, 0, 1), icpColumns);
    saveMapping(ini, mappingOf(u"ICP"_s, icp, 0, icpColumns));
    const Delimited::Table plain = Delimited::read("Nitrati,mg/l,18.5\n");
    // With no header the headings stay empty, and the missing sample column (-1) is saved as 0.
    saveMapping(ini, mappingOf(u"Cromatografo 2"_s, plain, -1, {0, 2, 1, -1}));
    // A second section, written so the file can show that mapping saves leave it alone.
    iniWrite(ini, u"Laboratorio"_s, u"Denominazione"_s, u"Laboratorio Alfa"_s);

    const std::vector<Mapping> saved = readMappings(ini);
    QCOMPARE(saved.size(), size_t(2));
    QCOMPARE(saved[0],
             (Mapping{u"ICP"_s, {2, u"Analyte"_s}, {3, u"Conc."_s}, {4, u"Unit"_s}, {1, u"Sample ID"_s}}));
    QCOMPARE(saved[1], (Mapping{u"Cromatografo 2"_s, {1, {}}, {3, {}}, {2, {}}, {}}));
    // The last instrument is the one saved most recently.
    QCOMPARE(lastInstrument(ini), u"Cromatografo 2"_s);
    // As the settings file keeps it: one key a line, CR LF, Windows-1252, the other sections left alone.
    QFile f(ini);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.contains("[Importazione Risultati]\r\nStrumento1=ICP\r\nStrumento1 Parametro=2 Analyte\r\n"
                           "Strumento1 Risultato=3 Conc.\r\nStrumento1 UM=4 Unit\r\nStrumento1 Campione=1 "
                           "Sample ID\r\n"));
    QVERIFY(bytes.contains("Strumento2 Campione=0\r\n"));
    QVERIFY(bytes.contains("[Laboratorio]\r\nDenominazione=Laboratorio Alfa\r\n"));
    f.close();

    // The instrument moved its columns: found again by their headings.
    const Delimited::Table moved =
        Delimited::read("Analyte;Unit;Conc.;Sample ID;Operatore\nFerro;\xC2\xB5g/l;20;25/2026;MR\n");
    // The same headings are found at their new positions: Analyte 0, Conc. 2, Unit 1, Sample ID 3.
    QCOMPARE(resolve(saved[0], moved, 0), (Columns{0, 2, 1, 3}));
    // A mapping whose headings fit the file is preferred over the last instrument used.
    QCOMPARE(fittingMapping(saved, u"Cromatografo 2"_s, moved, 0), &saved[0]);
    // A file without those headings is not the ICP's; a headerless one gets the last instrument used.
    const Delimited::Table other = Delimited::read("Parametro;U.M.;Risultato\nFerro;\xC2\xB5g/l;20\n");
    QVERIFY(!resolve(saved[0], other, 0));
    // No saved headings fit, so the last instrument's mapping, which has no headings, is used by
    // position.
    QCOMPARE(fittingMapping(saved, u"Cromatografo 2"_s, other, 0), &saved[1]);
    // With ICP as the last instrument and its headings absent, nothing is proposed.
    QCOMPARE(fittingMapping(saved, u"ICP"_s, other, 0), nullptr);
    // A mapping without headings resolves to its saved positions, with the missing sample column
    // back to -1.
    QCOMPARE(resolve(saved[1], plain, -1), (Columns{0, 2, 1, -1}));
    // Three columns are needed by the chromatograph's mapping.
    QVERIFY(!resolve(saved[1], Delimited::read("Nitrati;18\n"), -1));

    // Saving a known instrument (any letter case) replaces its columns.
    saveMapping(ini, mappingOf(u"icp"_s, moved, 0, {0, 2, 1, -1}));
    // Saving "icp" replaced ICP rather than adding a third entry. The new spelling is kept, and
    // the missing sample column is stored empty.
    const std::vector<Mapping> again = readMappings(ini);
    QCOMPARE(again.size(), size_t(2));
    QCOMPARE(again[0], (Mapping{u"icp"_s, {1, u"Analyte"_s}, {3, u"Conc."_s}, {2, u"Unit"_s}, {}}));
    QCOMPARE(lastInstrument(ini), u"icp"_s);

    saveLastFolder(ini, u"/media/chiavetta/ICP"_s);
    // The folder is saved in the same settings file and read back unchanged.
    QCOMPARE(lastFolder(ini), u"/media/chiavetta/ICP"_s);
}

QTEST_GUILESS_MAIN(TestResultImport)
#include "tst_resultimport.moc"
