// The archive export windows: the grid filled from the archive, the file they
// write, the questions and failures, and the cards' buttons that open them.

#include "app/windows.h"
#include "clients/frmclienti.h"
#include "clients/frmexpclienti.h"
#include "core/programfolder.h"
#include "models/frmexpparametri.h"
#include "models/frmparametri.h"
#include "output/exportgrid.h"
#include "reports/frmexprapporti.h"
#include "reports/frmrapporti.h"
#include "storage/records.h"
#include "support/testenv.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace campionix;
using namespace campionix::test;
using namespace Qt::StringLiterals;

namespace {

// The question asked before every export. It uses \r\n pairs, while the failure texts below use
// \n\r pairs. The comparisons are exact, so each text must keep its own order.
const QString kDomanda =
    u"L'esportazione dei dati in Excel può richiedere diversi minuti a seconda del numero di "
    u"schede presenti in archivio.\r\n\r\nSi vuole esportare i dati adesso?"_s;
const QString kSuccesso =
    u"Le schede in archivio sono state esportate con successo.\r\n\r\nSi vuole aprire il file di Excel?"_s;
const QString kFallita =
    u"Attenzione: il sistema non permette di esportare i dati.\n\r\n\rAccertarsi che il file di "
    u"Excel non sia già aperto."_s;
const QString kAccesso =
    u"Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\rAccertarsi di "
    u"possedere i privilegi di scrittura nella cartella di installazione del programma."_s;

// Wraps a text as a confirmation box, so it can be compared with what env->takeMessages() returns.
ShownMessage confirmation(const QString& text) {
    return {MsgKind::Confirmation, text};
}

// An exported file read back: the header cells (title, width) and the data rows' cell texts.
struct Sheet {
    // The worksheet name taken from <x:Name>. It stays empty when the tag is absent.
    QString name;
    // One pair per header cell: the cell's text and the number in its width attribute.
    QList<std::pair<QString, int>> header;
    // One list of cell texts per data row, in file order. An empty record still gives a row of
    // empty strings.
    QList<QStringList> rows;
};

// Reads the export back as Latin-1 text and picks it apart with regular expressions. The first
// <tr> is taken as the header row of bold cells with widths, and every later <tr> as a data row of
// plain cells. Without DotMatchesEverythingOption, '.' stops at line breaks, so only rows and
// cells written on one line are matched. A file that cannot be opened gives an empty Sheet, so the
// comparisons that follow fail instead of crashing.
Sheet readSheet(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromLatin1(f.readAll());
    Sheet s;
    // Greedy match, so the name runs to the last </x:Name> on its line.
    s.name = QRegularExpression(u"<x:Name>(.*)</x:Name>"_s).match(text).captured(1);
    // The lazy .*? makes each match stop at the first closing tag, so neighbouring rows and cells
    // are not merged. The expressions are static, so they are compiled once for all calls.
    static const QRegularExpression row(u"<tr>(.*?)</tr>"_s);
    static const QRegularExpression head(
        u"<td style=\"text-align: left; font-weight: bold;\" width=(\\d+)>(.*?)</td>"_s);
    static const QRegularExpression cell(u"<td style=\"text-align: left;\">(.*?)</td>"_s);
    // Only the first row is read as the header. Everything after it is data, even a row that has
    // bold cells.
    bool first = true;
    for (const auto& r : row.globalMatch(text)) {
        if (first) {
            for (const auto& h : head.globalMatch(r.captured(1)))
                s.header.push_back({h.captured(2), h.captured(1).toInt()});
            first = false;
            continue;
        }
        QStringList cells;
        for (const auto& c : cell.globalMatch(r.captured(1)))
            cells << c.captured(1);
        s.rows << cells;
    }
    return s;
}

// Truncate makes a second call replace the archive instead of appending to it, which
// exportingAgainReplacesTheFile relies on. A failed QVERIFY here only leaves this helper, but the
// failure is still recorded for the test.
void writeRecords(const QString& path, const QList<QByteArray>& records) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QByteArray& r : records)
        f.write(r);
}

// Builds one client record from field-name and text pairs. client({}) gives a record with every
// field empty, used below as the empty row.
QByteArray client(const QList<std::pair<QString, QString>>& fields) {
    TSchedaCliente r;
    for (const auto& [name, value] : fields)
        r.setText(name, value);
    return r.bytes();
}

// A report record with one parameter line. A line of 6 fills Parametro06 and Risultato06. The
// result is always "< 0,5", whose '<' must reach the file escaped as "&lt;".
QByteArray report(const QString& number, const QString& cliente, int line, const QString& parametro) {
    TSchedaRapporto r;
    r.setText(u"NumRap", number);
    r.setText(u"Cliente", cliente);
    // The line number is padded to two digits with '0', so 1 becomes "01", matching the field
    // names.
    r.setText(u"Parametro%1"_s.arg(line, 2, 10, QChar(u'0')), parametro);
    r.setText(u"Risultato%1"_s.arg(line, 2, 10, QChar(u'0')), u"< 0,5"_s);
    return r.bytes();
}

// Round-trips a text through Latin-1. Characters inside Latin-1, such as à or ·, come back
// unchanged, while others turn into '?'. It marks the expected cells that the Latin-1 reading in
// readSheet must bring back intact.
QString latin1(const QString& s) {
    return QString::fromLatin1(s.toLatin1());
}

} // namespace

// Drives the three export windows directly, and through their cards, against a fresh TestEnv for
// each test.
class TstExportWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;

    // Shows the window as its card does, which fills the grid.
    template <typename W> std::unique_ptr<W> shown() {
        auto w = std::make_unique<W>();
        w->show();
        return w;
    }
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Hidden entries are included, so a leftover temporary or backup file would make the folder
    // comparisons fail. QDir sorts by name by default, which fixes the order of the expected
    // lists.
    QStringList folderEntries() const {
        return QDir(env->folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

  private slots:
    // Runs before each test slot, and cleanup after it, so no archive, answer or message carries
    // over between tests.
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    void windowLooksAsItsPartSays() {
        auto w = shown<TfrmExpClienti>();
        QCOMPARE(w->objectName(), u"frmExpClienti"_s);
        QCOMPARE(w->windowTitle(), u" Esporta archivio clienti in Microsoft Excel"_s);
        QCOMPARE(w->panInfo->text(), u"Esportazione archivio in Microsoft Excel."_s);
        // Each child is looked up by object name. QVERIFY2 reports the name that was not found.
        for (const char* name :
             {"imgLogo", "cmdEsporta", "icoHand", "cmdGuida", "cmdEsci", "grdRecords", "panInfo"})
            QVERIFY2(w->findChild<QWidget*>(QLatin1StringView(name)), name);
        QCOMPARE(w->cmdEsporta->accessibleName(), u"Esporta l'archivio in formato Microsoft Excel."_s);

        // Over a button its sentence, over the grid nothing.
        const std::pair<QWidget*, QString> hover[] = {
            {w->cmdEsporta, u"Esporta l'archivio in formato Microsoft Excel."_s},
            {w->cmdGuida, u"Visualizza la pagina della guida sensibile al contesto."_s},
            {w->cmdEsci, u"Esci da questo ambiente di lavoro."_s},
            {w->grdRecords->viewport(), QString()},
        };
        // The Enter event is sent straight to each control, so no real mouse movement is needed.
        // The grid viewport comes last, after the three buttons, so it proves that the grid clears
        // the sentence a button left.
        for (const auto& [control, sentence] : hover) {
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(control, &enter);
            QCOMPARE(w->panInfo->text(), sentence);
        }

        // The grid shows the archive and takes no typing.
        const QModelIndex cell = w->grdRecords->model()->index(0, 1);
        QVERIFY(!(w->grdRecords->model()->flags(cell) & Qt::ItemIsEditable));

        QStringList topics;
        // The handler collects the help topic instead of opening help. It is reset right after the
        // click so that no later call reaches a lambda bound to this local list.
        setHelpHandler([&](QWidget*, const QString& topic) { topics << topic; });
        click(w->cmdGuida);
        setHelpHandler({});
        QCOMPARE(topics, QStringList{u"Esportazione archivio clienti in Microsoft Excel."_s});
        // Esci only has to hide the window. The test still owns it through the unique_ptr.
        click(w->cmdEsci);
        QVERIFY(!w->isVisible());
    }

    void clientColumnsInTheirOrder() {
        // One client with every field filled and one with none. Sesso, CapRes, Ricontatta and
        // File01 are filled but are not among the 25 file columns below, so they must stay out of
        // the export.
        writeRecords(env->path(kClientiFile), {client({{u"Cliente"_s, u"Rossi & Figli <Srl>"_s},
                                                       {u"DataNasc"_s, u"01/02/1970"_s},
                                                       {u"ComuneNasc"_s, u"Parigi"_s},
                                                       {u"Recapito"_s, u"Rec"_s},
                                                       {u"IndirizzoRes"_s, u"Via Roma 1"_s},
                                                       {u"ComuneRes"_s, u"Città di Castello"_s},
                                                       {u"ProvRes"_s, u"PG"_s},
                                                       {u"Estremi"_s, u"Bonifico € 1.200"_s},
                                                       {u"TelCasa"_s, u"1"_s},
                                                       {u"TelUff"_s, u"2"_s},
                                                       {u"TelCel"_s, u"3"_s},
                                                       {u"Fax"_s, u"4"_s},
                                                       {u"Email"_s, u"a@b.it"_s},
                                                       {u"CodFisc"_s, u"RSSMRA70B01Z110X"_s},
                                                       {u"PartitaIva"_s, u"12345678903"_s},
                                                       {u"Carta"_s, u"4111"_s},
                                                       {u"ScadeCarta"_s, u"12/30"_s},
                                                       {u"Iban"_s, u"IT60X"_s},
                                                       {u"Documento"_s, u"CI AB123"_s},
                                                       {u"Occupazione"_s, u"Chimico"_s},
                                                       {u"Civile"_s, u"Coniugato"_s},
                                                       {u"Titoli"_s, u"Dott."_s},
                                                       {u"Prodotti"_s, u"Acque"_s},
                                                       {u"Zona"_s, u"Nord"_s},
                                                       {u"Questioni"_s, u"Nessuna"_s},
                                                       {u"Note"_s, u"Fine"_s},
                                                       {u"Sesso"_s, u"M"_s},
                                                       {u"CapRes"_s, u"06012"_s},
                                                       {u"Ricontatta"_s, u"Sì"_s},
                                                       {u"File01"_s, u"a.pdf"_s}}),
                                               client({})});
        auto w = shown<TfrmExpClienti>();
        const QAbstractItemModel* grid = w->grdRecords->model();
        QCOMPARE(grid->rowCount(), 2);
        // 26 grid columns against 25 in the file: grid column 0 holds the row number, 1 and 2
        // here.
        QCOMPARE(grid->columnCount(), 26);
        QCOMPARE(grid->headerData(3, Qt::Horizontal).toString(), u"Comune / Stato estero di nascita"_s);
        QCOMPARE(grid->index(0, 0).data().toString(), u"1"_s);
        QCOMPARE(grid->index(1, 0).data().toString(), u"2"_s);
        // Born abroad without a province: the town and one blank on screen.
        QCOMPARE(grid->index(0, 3).data().toString(), u"Parigi "_s);
        QCOMPARE(grid->index(0, 6).data().toString(), u"Città di Castello PG"_s);
        QCOMPARE(grid->index(1, 3).data().toString(), u" "_s);
        QCOMPARE(w->grdRecords->columnWidth(0), 60);
        QCOMPARE(w->grdRecords->columnWidth(25), 350);

        // The answers are used in order: yes to the export question, then no to opening the file.
        // That is why nothing is opened.
        env->answers = {true, false};
        click(w->cmdEsporta);
        QCOMPARE(env->takeMessages(), (QList<ShownMessage>{confirmation(kDomanda), confirmation(kSuccesso)}));
        QVERIFY(env->opened.isEmpty());

        // The export goes to Clienti.xls in the program folder, next to the archive.
        const Sheet s = readSheet(env->path(u"Clienti.xls"_s));
        QCOMPARE(s.name, u"Riepilogo Clienti"_s);
        const QList<std::pair<QString, int>> header = {{u"Cognome e nome cliente"_s, 250},
                                                       {u"Data di nascita"_s, 200},
                                                       {u"Comune di nascita"_s, 250},
                                                       {u"Recapito preferenziale"_s, 250},
                                                       {u"Indirizzo di residenza"_s, 300},
                                                       {u"Comune di residenza"_s, 250},
                                                       {latin1(u"Modalità di pagamento"_s), 250},
                                                       {u"Tel. casa"_s, 250},
                                                       {u"Tel. ufficio"_s, 250},
                                                       {u"Tel. cellulare"_s, 250},
                                                       {u"Fax"_s, 250},
                                                       {u"E-mail"_s, 250},
                                                       {u"Codice fiscale"_s, 250},
                                                       {u"Partita IVA"_s, 250},
                                                       {u"Carta di credito n."_s, 300},
                                                       {u"Scadenza"_s, 150},
                                                       {u"IBAN"_s, 300},
                                                       {u"Estremi documento"_s, 280},
                                                       {u"Occupazione"_s, 250},
                                                       {u"Stato civile"_s, 250},
                                                       {u"Titoli e qualifiche"_s, 280},
                                                       {u"Prodotti e servizi di interesse"_s, 300},
                                                       {u"Zona di appartenenza"_s, 250},
                                                       {u"Questioni in sospeso"_s, 300},
                                                       {u"Note"_s, 300}};
        QCOMPARE(s.header, header);
        QCOMPARE(s.rows.size(), 2);
        // '&', '<' and '>' come back as entities. The euro sign of the archive is expected as the
        // single byte 0x80 in the Latin-1 reading.
        const QStringList first = {u"Rossi &amp; Figli &lt;Srl&gt;"_s,
                                   u"01/02/1970"_s,
                                   u"Parigi"_s,
                                   u"Rec"_s,
                                   u"Via Roma 1"_s,
                                   latin1(u"Città di Castello PG"_s),
                                   u"Bonifico \x80 1.200"_s,
                                   u"1"_s,
                                   u"2"_s,
                                   u"3"_s,
                                   u"4"_s,
                                   u"a@b.it"_s,
                                   u"RSSMRA70B01Z110X"_s,
                                   u"12345678903"_s,
                                   u"4111"_s,
                                   u"12/30"_s,
                                   u"IT60X"_s,
                                   u"CI AB123"_s,
                                   u"Chimico"_s,
                                   u"Coniugato"_s,
                                   u"Dott."_s,
                                   u"Acque"_s,
                                   u"Nord"_s,
                                   u"Nessuna"_s,
                                   u"Fine"_s};
        QCOMPARE(s.rows[0], first);
        // The empty record is still exported, as 25 empty cells.
        QCOMPARE(s.rows[1], QStringList(25, QString()));
    }

    void modelLinesInterleaved() {
        // A model with all 30 lines, each with parameter, method and unit.
        TSchedaModello full;
        full.setText(u"Analisi", u"Acque potabili");
        full.setText(u"Campione", u"Acqua di rete");
        for (int n = 1; n <= 30; ++n) {
            full.setText(u"Parametro%1"_s.arg(n, 2, 10, QChar(u'0')), u"P%1"_s.arg(n));
            full.setText(u"Metodo%1"_s.arg(n, 2, 10, QChar(u'0')), u"M%1"_s.arg(n));
            full.setText(u"UM%1"_s.arg(n, 2, 10, QChar(u'0')), u"mg/l"_s);
        }
        TSchedaModello line12; // only line 12, and no name
        line12.setText(u"Campione", u"Suolo");
        line12.setText(u"Parametro12", u"Piombo");
        writeRecords(env->path(kModelliFile), {full.bytes(), line12.bytes()});

        auto w = shown<TfrmExpParametri>();
        QCOMPARE(w->objectName(), u"frmExpParametri"_s);
        QCOMPARE(w->windowTitle(), u" Esporta archivio modelli di analisi in Microsoft Excel"_s);
        // 23 columns: the row number, name, sample, then parameter and method for ten lines.
        // Column 4 is therefore method 1.
        QCOMPARE(w->grdRecords->model()->columnCount(), 23);
        QCOMPARE(w->grdRecords->model()->headerData(4, Qt::Horizontal).toString(), u"Metodo di prova 1"_s);
        // No answers are queued here. The opened list checked at the end shows that both questions
        // were taken as yes.
        click(w->cmdEsporta);

        const Sheet s = readSheet(env->path(u"Modelli_Analisi.xls"_s));
        QCOMPARE(s.name, u"Modelli Analisi"_s);
        QList<std::pair<QString, int>> header = {{u"Nome analisi"_s, 250}, {u"Tipo campione"_s, 300}};
        QStringList first = {u"Acque potabili"_s, u"Acqua di rete"_s};
        for (int n = 1; n <= 10; ++n) {
            header.push_back({u"Parametro %1"_s.arg(n), 250});
            header.push_back({u"Metodo di prova %1"_s.arg(n), 250});
            first << u"P%1"_s.arg(n) << u"M%1"_s.arg(n);
        }
        QCOMPARE(s.header, header);
        QCOMPARE(s.rows.size(), 2);
        QCOMPARE(s.rows[0], first);
        QStringList second(22, QString());
        second[1] = u"Suolo"_s;
        QCOMPARE(s.rows[1], second);
        QCOMPARE(env->opened, QStringList{env->path(u"Modelli_Analisi.xls"_s)});
    }

    // An empty or missing archive: the archive is created, the grid keeps ten empty rows, the file has them.
    void emptyArchiveGivesTenEmptyRows_data() {
        QTest::addColumn<bool>("clients");
        QTest::newRow("clients") << true;
        QTest::newRow("models") << false;
    }
    void emptyArchiveGivesTenEmptyRows() {
        QFETCH(bool, clients);
        // Both windows are handled through their common ExportWindow base. exportPath() then gives
        // each one's own file name.
        std::unique_ptr<ExportWindow> w;
        if (clients)
            w = shown<TfrmExpClienti>();
        else
            w = shown<TfrmExpParametri>();
        const QString archive = env->path(clients ? kClientiFile : kModelliFile);
        // Showing the window creates the missing archive as a zero-byte file.
        QVERIFY(QFileInfo(archive).isFile());
        QCOMPARE(QFileInfo(archive).size(), 0);
        QCOMPARE(w->grdRecords->model()->rowCount(), 10);
        QCOMPARE(w->grdRecords->model()->index(0, 0).data().toString(), QString());
        click(w->cmdEsporta);
        const Sheet s = readSheet(w->exportPath());
        QCOMPARE(s.rows.size(), 10);
        for (const QStringList& row : s.rows)
            QCOMPARE(row, QStringList(clients ? 25 : 22, QString()));
        QCOMPARE(env->takeMessages(), (QList<ShownMessage>{confirmation(kDomanda), confirmation(kSuccesso)}));
    }

    void answeringNoWritesNothing() {
        auto w = shown<TfrmExpClienti>();
        env->answers = {false};
        click(w->cmdEsporta);
        QCOMPARE(env->takeMessages(), QList<ShownMessage>{confirmation(kDomanda)});
        // Answering no stops before any file is created.
        QVERIFY(!QFile::exists(w->exportPath()));
    }

    void exportingAgainReplacesTheFile() {
        writeRecords(env->path(kClientiFile),
                     {client({{u"Cliente"_s, u"Primo"_s}}), client({{u"Cliente"_s, u"Secondo"_s}})});
        // The temporary window is destroyed at the end of this statement, after its export has
        // written the file with two rows.
        shown<TfrmExpClienti>()->cmdEsporta->click();
        writeRecords(env->path(kClientiFile), {client({{u"Cliente"_s, u"Terzo"_s}})});
        auto w = shown<TfrmExpClienti>();
        // The second export, now with one record, must leave exactly one row. The folder check
        // shows that no copy or temporary file was left beside it.
        w->cmdEsporta->click();
        const Sheet s = readSheet(w->exportPath());
        QCOMPARE(s.rows.size(), 1);
        QCOMPARE(s.rows[0][0], u"Terzo"_s);
        QCOMPARE(folderEntries(), (QStringList{u"Clienti.pro"_s, u"Clienti.xls"_s}));
    }

    // The target cannot be replaced: the failure in a plain box, no second question, nothing left behind.
    void targetThatCannotBeWritten() {
        writeRecords(env->path(kClientiFile), {client({{u"Cliente"_s, u"Rossi"_s}})});
        // A directory where the export file belongs, so it cannot be replaced.
        QVERIFY(QDir(env->folder()).mkdir(u"Clienti.xls"_s));
        auto w = shown<TfrmExpClienti>();
        click(w->cmdEsporta);
        // The failure comes in a plain box, and the success question is never asked.
        QCOMPARE(env->takeMessages(), (QList<ShownMessage>{confirmation(kDomanda), plain(kFallita)}));
        QVERIFY(env->opened.isEmpty());
        // The directory is left as it was. The failed export removed nothing.
        QVERIFY(QFileInfo(w->exportPath()).isDir());
        QCOMPARE(folderEntries(), (QStringList{u"Clienti.pro"_s, u"Clienti.xls"_s}));
    }

    // The archive cannot be read: the access message, then the export refuses instead of writing an empty
    // file.
    void unreadableArchive() {
        // A directory in place of the archive, so it cannot be read.
        QVERIFY(QDir(env->folder()).mkdir(kModelliFile));
        auto w = shown<TfrmExpParametri>();
        // The access error already appears while the window opens. The grid still shows its ten
        // empty rows.
        QCOMPARE(env->takeMessages(), QList<ShownMessage>{error(kAccesso)});
        QCOMPARE(w->grdRecords->model()->rowCount(), 10);
        click(w->cmdEsporta);
        QCOMPARE(
            env->takeMessages(),
            (QList<ShownMessage>{confirmation(kDomanda),
                                 plain(u"Attenzione: il sistema non permette di esportare i dati.\n\r\n\rNon "
                                       u"è stato possibile leggere l'archivio Parametri_Chimici.pro."_s)}));
        // The export refuses outright, so no file with only the empty rows is written.
        QVERIFY(!QFile::exists(w->exportPath()));
    }

    void reportColumnsInTheirOrder() {
        TSchedaRapporto r;
        const QStringList heading = {u"NumRap"_s,     u"Data"_s,     u"Cliente"_s, u"ComuneRes"_s,
                                     u"PartitaIva"_s, u"CodFisc"_s,  u"Analisi"_s, u"Campione"_s,
                                     u"LuogoPrel"_s,  u"DataPrel"_s, u"Cura"_s,    u"Contenitore"_s,
                                     u"DataInizio"_s, u"DataFine"_s};
        QStringList expected;
        for (const QString& f : heading) {
            // The first two and last two characters around a middle dot, for example "NumRap"
            // becomes "Nu·ap". Each heading field gets a distinct five-character value.
            const QString value = f.left(2) + u"·"_s + f.right(2); // fits the ten-character dates
            r.setText(f, value);
            expected << latin1(value);
        }
        for (int n = 1; n <= 30; ++n) {
            const QString nn = u"%1"_s.arg(n, 2, 10, QChar(u'0'));
            r.setText(u"Parametro"_s + nn, u"P"_s + nn);
            r.setText(u"Metodo"_s + nn, u"M"_s + nn);
            r.setText(u"Risultato"_s + nn, u"R"_s + nn);
            if (n <= 5) expected << u"P"_s + nn << u"R"_s + nn;
        }
        r.setText(u"Osservazioni", u"Conforme & valido"_s);
        expected << u"Conforme &amp; valido"_s;
        // Laboratorio, Responsabile and Consegnato are filled but have no column in the file.
        r.setText(u"Laboratorio", u"Lab"_s);
        r.setText(u"Responsabile", u"Dott. Bianchi"_s);
        r.setText(u"Consegnato", u"Sì"_s);
        const QString archive = env->path(u"2021.rap"_s);
        writeRecords(archive, {r.bytes(), report(u"1/2021"_s, u"Verdi"_s, 6, u"Nitrati"_s)});

        // The report window takes the archive path from its caller instead of a fixed file.
        auto w = std::make_unique<TfrmExpRapporti>(archive);
        w->show();
        QCOMPARE(w->objectName(), u"frmExpRapporti"_s);
        QCOMPARE(w->windowTitle(), u" Esporta archivio rapporti di prova in Microsoft Excel"_s);
        // 26 grid columns: the row number followed by the 25 file columns, so column 2 is the
        // date.
        QCOMPARE(w->grdRecords->model()->columnCount(), 26);
        QCOMPARE(w->grdRecords->model()->headerData(2, Qt::Horizontal).toString(), u"Data"_s);
        click(w->cmdEsporta);

        const Sheet s = readSheet(env->path(u"Rapporti_di_Prova.xls"_s));
        QCOMPARE(s.name, u"Rapporti di Prova"_s);
        QList<std::pair<QString, int>> header = {{u"Rapporto n."_s, 200},
                                                 {u"Data emissione"_s, 180},
                                                 {u"Committente"_s, 250},
                                                 {u"Comune di residenza"_s, 250},
                                                 {u"Partita IVA"_s, 180},
                                                 {u"Codice fiscale"_s, 200},
                                                 {u"Tipo analisi"_s, 250},
                                                 {u"Campione analizzato"_s, 300},
                                                 {u"Luogo prelievo"_s, 250},
                                                 {u"Data prelievo"_s, 180},
                                                 {u"Campionamento a cura di"_s, 250},
                                                 {u"Contenitore utilizzato"_s, 250},
                                                 {u"Inizio analisi"_s, 180},
                                                 {u"Fine analisi"_s, 180}};
        // Each of the five lines adds a parameter column of width 250 and a result column of width
        // 200.
        for (int n = 1; n <= 5; ++n)
            header << std::pair{u"Parametro %1"_s.arg(n), 250} << std::pair{u"Risultato %1"_s.arg(n), 200};
        header << std::pair{u"Osservazioni"_s, 400};
        QCOMPARE(s.header, header);
        QCOMPARE(s.rows.size(), 2);
        QCOMPARE(s.rows[0], expected);
        // Results only from line 6 on: empty parameter and result cells.
        QStringList second(25, QString());
        second[0] = u"1/2021"_s;
        second[2] = u"Verdi"_s;
        QCOMPARE(s.rows[1], second);
    }

    // Through the report card: the open year's archive, in archive order; another year replaces the file.
    void reportCardExportsTheOpenYear() {
        // startUp creates the program's windows, which windows() returns. shutDown at the end
        // closes them again.
        startUp();
        TfrmRapporti* card = windows().frmRapporti;
        writeRecords(env->path(u"2021.rap"_s), {report(u"7/2021"_s, u"Rossi"_s, 1, u"pH"_s),
                                                report(u"2/2021"_s, u"Bianchi"_s, 1, u"pH"_s)});
        writeRecords(env->path(u"2022.rap"_s), {report(u"1/2022"_s, u"Neri"_s, 1, u"Durezza"_s)});
        // Stands in for the modal run. It shows the dialog, presses Esporta when the dialog is an
        // export window, and returns 0.
        env->onModal = [&](QDialog* d) {
            d->show();
            if (auto* w = qobject_cast<ExportWindow*>(d)) w->cmdEsporta->click();
            return 0;
        };
        auto exportYear = [&](const QString& year) {
            // The path is set with blanks around it, so the card must find the open year's archive
            // from this label text despite them.
            card->lblFile->setText(u"  "_s + env->path(year + u".rap"_s) + u" "_s);
            QVERIFY(card->cmdEsporta->isEnabled());
            card->cmdEsporta->click();
        };
        const QString file = env->path(u"Rapporti_di_Prova.xls"_s);
        exportYear(u"2021"_s);
        Sheet s = readSheet(file);
        QCOMPARE(s.rows.size(), 2);
        // Rows follow archive order, so "7/2021" comes before "2/2021" and nothing is sorted. The
        // empty second cell is the unset date.
        QCOMPARE(s.rows[0].mid(0, 3), (QStringList{u"7/2021"_s, QString(), u"Rossi"_s}));
        QCOMPARE(s.rows[1].mid(0, 3), (QStringList{u"2/2021"_s, QString(), u"Bianchi"_s}));
        // Cells 14 and 15 are parameter 1 and result 1, right after the 14 heading cells. The '<'
        // of the result is escaped.
        QCOMPARE(s.rows[1][14], u"pH"_s);
        QCOMPARE(s.rows[1][15], u"&lt; 0,5"_s);

        // The same file name for another year, so its single row replaces the two of 2021.
        exportYear(u"2022"_s);
        s = readSheet(file);
        QCOMPARE(s.rows.size(), 1);
        QCOMPARE(s.rows[0][0], u"1/2022"_s);

        // A year without an archive yet: the archive is created and the file gets ten empty rows.
        exportYear(u"2023"_s);
        QVERIFY(QFileInfo(env->path(u"2023.rap"_s)).isFile());
        s = readSheet(file);
        QCOMPARE(s.rows.size(), 10);
        QCOMPARE(s.rows[0], QStringList(25, QString()));
        // One export window per export, all three of them report windows.
        QCOMPARE(env->modalNames, (QStringList(3, u"frmExpRapporti"_s)));
        shutDown();
    }

    // Each card's export button opens its window, owned by the card.
    void cardsOpenTheirExport() {
        startUp();
        writeRecords(env->path(kClientiFile), {client({{u"Cliente"_s, u"Rossi"_s}})});
        QStringList seen;
        env->onModal = [&](QDialog* d) {
            d->show();
            // Records each dialog's name with its grid's row count. One client record gives 1,
            // while the empty model archive gives the ten empty rows.
            seen << d->objectName() + u':' +
                        QString::number(d->findChild<QTableView*>(u"grdRecords"_s)->model()->rowCount());
            // "no owner" is recorded only for a dialog without a parent, so its absence from seen
            // shows that each card owns its window.
            if (!d->parent()) seen << u"no owner"_s;
            return 0;
        };
        QVERIFY(windows().frmClienti->cmdEsporta->isEnabled());
        windows().frmClienti->cmdEsporta->click();
        QVERIFY(windows().frmParametri->cmdEsporta->isEnabled());
        windows().frmParametri->cmdEsporta->click();
        QCOMPARE(seen, (QStringList{u"frmExpClienti:1"_s, u"frmExpParametri:10"_s}));
        // After its modal run, no export window remains among the client card's children.
        QVERIFY(windows().frmClienti->findChildren<ExportWindow*>().isEmpty());
        shutDown();
    }
};

QTEST_MAIN(TstExportWindows)
#include "tst_exportwindows.moc"
