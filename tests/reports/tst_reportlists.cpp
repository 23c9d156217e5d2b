// The lists of the report card: model import, undelivered reports, report
// search and the client import, on the real report card and real files.
#include "clients/clientlists.h"
#include "core/programfolder.h"
#include "reports/frmrapporti.h"
#include "reports/reportlists.h"
#include "storage/records.h"
#include "support/testenv.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QtTest>

using namespace campionix;
using namespace campionix::test;
using namespace Qt::StringLiterals;

namespace {

const QString kAccess =
    u"Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\rAccertarsi di "
    u"possedere i privilegi di scrittura nella cartella di installazione del programma."_s;

// Opening with WriteOnly truncates the file, so each call replaces the whole archive; a failed
// open or a short write only warns, and the test then fails on its later comparisons.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qWarning("cannot write %s", qPrintable(path));
}

// Builds the bytes of one report record; concatenating several results gives an archive whose
// records keep the order of concatenation. Every report gets the same laboratory, the analysis
// "Chimica" and one result, and responsabile is empty unless given, which lets two reports with
// identical list lines be told apart.
QByteArray report(const QString& cliente, const QString& numero, const QString& data, const QString& campione,
                  const QString& consegnato, const QString& responsabile = {}) {
    TSchedaRapporto r;
    r.setText(u"Laboratorio", u"Laboratorio Alfa"_s);
    r.setText(u"Cliente", cliente);
    r.setText(u"NumRap", numero);
    r.setText(u"Data", data);
    r.setText(u"Analisi", u"Chimica"_s);
    r.setText(u"Campione", campione);
    r.setText(u"Consegnato", consegnato);
    r.setText(u"Responsabile", responsabile);
    r.setText(u"Risultato01", u"7,2"_s);
    return r.bytes();
}

// Selects the row, then clicks and double-clicks at x = 20 on the vertical centre of that row's
// first-column rectangle, so the double click lands on the selected line.
void doubleClick(ListWindow* w, int row) {
    if (!QTest::qWaitForWindowExposed(w)) qWarning("list window not exposed");
    w->selectRow(row);
    const QRect r = w->lstRecords->visualRect(w->lstRecords->model()->index(row, 0));
    const QPoint at(20, r.center().y());
    QTest::mouseClick(w->lstRecords->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w->lstRecords->viewport(), Qt::LeftButton, {}, at);
}

// The report card on the archive 2025.rap of a temporary program folder.
struct Card {
    // Declared before w, so the temporary folder is built before the card and destroyed after it.
    TestEnv env;
    TfrmRapporti w;
    Card() {
        // The card works on the archive named in lblFile, here 2025.rap inside the temporary
        // folder.
        w.lblFile->setText(archive());
        w.show();
    }
    QString archive() const { return env.path(u"2025.rap"_s); }
    // Reads every field currently on the card into a fresh record, so before/after snapshots can
    // be compared field by field.
    TSchedaRapporto onScreen() {
        TSchedaRapporto r;
        w.collect(r);
        return r;
    }
};

// Field names whose values differ between two records.
QStringList changedFields(const Record& a, const Record& b) {
    // Walks the layout of a and reads the same field from b, so both records must share one
    // layout; names come out in layout order, which clientImport relies on when it compares an
    // exact list.
    QStringList out;
    for (const FieldDef& f : a.layout().fields)
        if (a.text(f) != b.text(f)) out << f.name();
    return out;
}

} // namespace

class TestReportLists : public QObject {
    Q_OBJECT
  private slots:
    void modelImport();
    void undelivered();
    void undeliveredFailure();
    void reportSearch_data();
    void reportSearch();
    void reportSearchPick();
    void clientImport();
};

// Lines beyond the model's are emptied but keep their results; the later of two equal models is copied.
void TestReportLists::modelImport() {
    Card card;
    auto model = [](const QString& parametro, int lines) {
        TSchedaModello m;
        m.setText(u"Analisi", u"Potabilità"_s);
        m.setText(u"Campione", u"Acqua di rete"_s);
        for (int n = 1; n <= lines; ++n) {
            const QString k = QString::number(n).rightJustified(2, u'0');
            m.setText(u"Parametro"_s + k, parametro + u' ' + QString::number(n));
            m.setText(u"Metodo"_s + k, u"Metodo %1"_s.arg(n));
            m.setText(u"UM"_s + k, u"mg/l"_s);
            m.setText(u"Limite"_s + k, u"<%1"_s.arg(n));
        }
        return m.bytes();
    };
    TSchedaModello blank;
    blank.setText(u"Campione", u"Senza nome"_s);
    // The file holds an 8-line model, a model with only a sample name, then a 5-line model with
    // the same analysis and sample as the first.
    writeFile(card.env.path(kModelliFile), model(u"Vecchio"_s, 8) + blank.bytes() + model(u"Nitrati"_s, 5));
    for (int n = 1; n <= 8; ++n) {
        card.w.txtParametro(n)->setText(u"p"_s);
        card.w.txtMetodo(n)->setText(u"m"_s);
        card.w.txtUM(n)->setText(u"u"_s);
        card.w.txtLimite(n)->setText(u"l"_s);
        card.w.txtRisultato(n)->setText(u"r%1"_s.arg(n));
    }
    card.w.txtCliente->setText(u"Rossi"_s);
    // The attachment and the position are set only to check that the import leaves them alone.
    card.w.lblFile01->setText(u"verbale.pdf"_s);
    card.w.lblPosizione->setText(u"4"_s);
    const TSchedaRapporto before = card.onScreen();
    QStringList lines;
    // Stands in for the modal dialog: it reads the listed lines, double-clicks the first and
    // returns the dialog's result.
    card.env.onModal = [&](QDialog* d) {
        auto* w = static_cast<TfrmImportaParametri*>(d);
        w->show();
        lines = w->lines();
        doubleClick(w, 0);
        return w->result();
    };
    QVERIFY(card.w.cmdImporta->isEnabled());
    card.w.cmdImporta->click();
    QCOMPARE(card.env.modalNames, QStringList{u"frmImportaParametri"_s});
    // Only two lines are listed, both identical, so the model with only a sample name does not
    // appear; row 0 turns out to be the 5-line model, as the Nitrati check shows.
    QCOMPARE(lines, QStringList(2, u"Potabilità                                Campione: Acqua di rete"_s));
    QCOMPARE(card.w.txtAnalisi->text(), u"Potabilità"_s);
    QCOMPARE(card.w.txtCampione->text(), u"Acqua di rete"_s);
    QCOMPARE(card.w.txtParametro(5)->text(), u"Nitrati 5"_s);
    QCOMPARE(card.w.txtLimite(1)->text(), u"<1"_s);
    for (int n = 6; n <= 8; ++n) {
        QCOMPARE(card.w.txtParametro(n)->text(), QString());
        QCOMPARE(card.w.txtMetodo(n)->text(), QString());
        QCOMPARE(card.w.txtUM(n)->text(), QString());
        QCOMPARE(card.w.txtLimite(n)->text(), QString());
        QCOMPARE(card.w.txtRisultato(n)->text(), u"r%1"_s.arg(n));
    }
    // Only the analysis, the sample and the four model columns changed.
    for (const QString& f : changedFields(before, card.onScreen()))
        QVERIFY2(f == u"Analisi" || f == u"Campione" || f.startsWith(u"Parametro") ||
                     f.startsWith(u"Metodo") || f.startsWith(u"UM") || f.startsWith(u"Limite"),
                 qPrintable(f));
    QCOMPARE(card.w.lblFile01->text(), u"verbale.pdf"_s);
    QCOMPARE(card.w.lblPosizione->text(), u"4"_s);
    QVERIFY(card.env.messages.isEmpty());
}

void TestReportLists::undelivered() {
    Card card;
    // Of the six reports only Rossi's first and Gialli's carry kNo; Verdi's empty value and Neri's
    // lowercase "no" are not listed, and the last Rossi report repeats the first one's line but is
    // delivered.
    writeFile(card.archive(), report(u"Rossi"_s, u"1"_s, u"02/01/2025"_s, u"Acqua"_s, kNo, u"primo"_s) +
                                  report(u"Bianchi"_s, u"2"_s, u"03/01/2025"_s, u"Vino"_s, kSi) +
                                  report(u"Verdi"_s, u"3"_s, u"04/01/2025"_s, u"Olio"_s, QString()) +
                                  report(u"Neri"_s, u"4"_s, u"05/01/2025"_s, u"Olio"_s, u"no"_s) +
                                  report(u"Gialli"_s, u"5"_s, u"06/01/2025"_s, u"Latte"_s, kNo) +
                                  report(u"Rossi"_s, u"1"_s, u"02/01/2025"_s, u"Acqua"_s, kSi, u"secondo"_s));
    QStringList lines;
    card.env.onModal = [&](QDialog* d) {
        auto* w = static_cast<TfrmNonConsegnati*>(d);
        w->show();
        lines = w->lines();
        doubleClick(w, 1);
        return w->result();
    };
    QVERIFY(card.w.cmdNonConsegnati->isEnabled());
    card.w.cmdNonConsegnati->click();
    QCOMPARE(card.env.modalNames, QStringList{u"frmNonConsegnati"_s});
    QCOMPARE(lines.size(), 2);
    // The client is padded to 30 columns (5 letters plus 25 blanks) and "Chimica" to 35 (7 plus
    // 28) before the sample.
    QCOMPARE(lines[1], u"Rossi"_s + QString(25, u' ') + u"  N. 1             Data: 02/01/2025  Chimica"_s +
                           QString(28, u' ') + u"  Campione: Acqua"_s);
    // Gialli comes first although Rossi's report is earlier in the file; row 1, double-clicked
    // above, is Rossi.
    QVERIFY(lines[0].startsWith(u"Gialli"_s));
    // The delivered report with the same line comes later in the file: it is the one shown.
    QCOMPARE(card.w.txtResponsabile->text(), u"secondo"_s);
    QVERIFY(card.w.chkConsegnato->isChecked());
    // Position 6 is the sixth record in the file, the delivered duplicate.
    QCOMPARE(card.w.lblPosizione->text(), u"6"_s);
    QVERIFY(card.env.messages.isEmpty());
}

void TestReportLists::undeliveredFailure() {
    Card card;
    // A directory named like the archive makes the archive unreadable as a file, which must
    // produce exactly the access message.
    QVERIFY(QDir(card.env.folder()).mkdir(u"2025.rap"_s));
    card.w.cmdNonConsegnati->click();
    QCOMPARE(card.env.messages, QList<ShownMessage>{plain(kAccess)});
}

using Filters = QList<std::pair<QString, QString>>;

// Each row lists filter boxes by object name with the text typed into them, and the report numbers
// that must be found.
void TestReportLists::reportSearch_data() {
    QTest::addColumn<Filters>("filters");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("no filter: every report")
        << Filters{} << QStringList{u"12"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s,  u"5"_s,
                                    u"6"_s,  u"7"_s, u"8"_s, u"9"_s, u"10"_s, u"11"_s};
    // "ROSSI" matches "Rossi Srl", so matching ignores case and takes parts of the field; "acqua"
    // also fits the even Acqua minerale reports, but those belong to Bianchi.
    QTest::newRow("client and sample together")
        << Filters{{u"txtCliente"_s, u"ROSSI"_s}, {u"txtCampione"_s, u"acqua"_s}}
        << QStringList{u"1"_s, u"5"_s, u"9"_s};
    // Months cycle 1 to 4, so month 03 falls on reports 3, 7 and 11.
    QTest::newRow("the month of the date")
        << Filters{{u"txtData"_s, u"/03/"_s}} << QStringList{u"3"_s, u"7"_s, u"11"_s};
    // Two blanks in txtOsservazioni, a field the reports leave empty, still let all twelve reports
    // through.
    QTest::newRow("the year of the date")
        << Filters{{u"txtData"_s, u"2025"_s}, {u"txtOsservazioni"_s, u"  "_s}}
        << QStringList{u"12"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s,  u"5"_s,
                       u"6"_s,  u"7"_s, u"8"_s, u"9"_s, u"10"_s, u"11"_s};
    // "acqua " is kept with its trailing blank: it matches "Acqua minerale" on the even reports,
    // 12 included despite having no client, but not the plain "Acqua".
    QTest::newRow("trailing blank must be in the field")
        << Filters{{u"txtCampione"_s, u"acqua "_s}}
        << QStringList{u"2"_s, u"4"_s, u"6"_s, u"8"_s, u"10"_s, u"12"_s};
}

// Twelve reports: client Rossi on odd ones, Acqua on 1, 5, 9 (and 3, 7, 11 Acqua minerale for Bianchi),
// months 1..4 in turn; report 12 has no client.
void TestReportLists::reportSearch() {
    QFETCH(Filters, filters);
    QFETCH(QStringList, numbers);
    Card card;
    QByteArray bytes;
    for (int k = 1; k <= 12; ++k) {
        // k = 12 gets no client; odd k gets "Rossi Srl", even k "Bianchi".
        const QString client = k == 12 ? QString() : (k % 2 ? u"Rossi Srl"_s : u"Bianchi"_s);
        // k % 4 == 1 (1, 5, 9) gives Acqua, the other odd reports (3, 7, 11) Vino, and every even
        // report Acqua minerale.
        const QString sample = k % 4 == 1 ? u"Acqua"_s : (k % 2 ? u"Vino"_s : u"Acqua minerale"_s);
        // The month is (k - 1) % 4 + 1 with two digits: k = 5 gives 10/01/2025, k = 4 gives
        // 10/04/2025.
        bytes += report(client, QString::number(k), u"10/%1/2025"_s.arg((k - 1) % 4 + 1, 2, 10, QChar(u'0')),
                        sample, kNo);
    }
    writeFile(card.archive(), bytes);
    QStringList shown;
    QString count;
    card.env.onModal = [&](QDialog* d) {
        auto* w = static_cast<TfrmTrovaRapporti*>(d);
        w->show();
        // The search dialog must be in report mode; otherwise only a warning is printed and the
        // comparisons decide.
        if (w->lblMemory->text() != u"rapporti"_s) qWarning("wrong mode");
        for (const auto& [box, text] : filters)
            child<QLineEdit>(w, box)->setText(text);
        w->btnCerca->click();
        for (const QString& l : w->lines())
            shown << l.mid(35, 12).trimmed();
        count = w->lblTrovate->text();
        return 0;
    };
    card.w.cmdTrova->click();
    QCOMPARE(card.env.modalNames, QStringList{u"frmTrovaRapporti"_s});
    // Which reports are listed (the order of the lines is the list's own, checked elsewhere).
    auto numeric = [](QStringList l) {
        std::sort(l.begin(), l.end(),
                  [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        return l;
    };
    QCOMPARE(numeric(shown), numeric(numbers));
    QCOMPARE(count, u"Il presente riepilogo contiene %1 schede."_s.arg(numbers.size()));
    QVERIFY(card.env.messages.isEmpty());
}

void TestReportLists::reportSearchPick() {
    Card card;
    // A year whose archive does not exist yet: created, empty list.
    card.env.onModal = [&](QDialog* d) {
        auto* w = static_cast<TfrmTrovaRapporti*>(d);
        w->show();
        w->btnCerca->click();
        return 0;
    };
    card.w.cmdTrova->click();
    // Searching a year that has no archive yet creates the file.
    QVERIFY(QFile::exists(card.archive()));

    writeFile(card.archive(), report(QString(), u"1"_s, u"02/01/2025"_s, u"Acqua"_s, kNo, u"primo"_s) +
                                  report(u"Bianchi"_s, u"2"_s, u"03/01/2025"_s, u"Vino"_s, kSi) +
                                  report(QString(), u"1"_s, u"02/01/2025"_s, u"Acqua"_s, kSi, u"secondo"_s));
    QString first;
    card.env.onModal = [&](QDialog* d) {
        auto* w = static_cast<TfrmTrovaRapporti*>(d);
        w->show();
        w->btnCerca->click();
        first = w->lines().value(0);
        doubleClick(w, 0);
        return w->result();
    };
    card.w.cmdTrova->click();
    // An empty client still fills the 30-column client field with blanks.
    QVERIFY(first.startsWith(QString(30, u' ') + u"  N. 1 "_s));
    QCOMPARE(card.w.txtResponsabile->text(), u"secondo"_s);
    // Position 3 shows the pick opened the third record, the later one sharing the first line.
    QCOMPARE(card.w.lblPosizione->text(), u"3"_s);

    // An archive that cannot be read: the message, and the filters stay.
    QFile::remove(card.archive());
    QVERIFY(QDir(card.env.folder()).mkdir(u"2025.rap"_s));
    bool filtersStay = false;
    card.env.onModal = [&](QDialog* d) {
        auto* w = static_cast<TfrmTrovaRapporti*>(d);
        w->show();
        w->btnCerca->click();
        // After the failed search the filter panel is still visible and the waiting label hidden.
        filtersStay = w->panAvvio->isVisible() && w->lblAttendere->isHidden();
        return 0;
    };
    card.w.cmdTrova->click();
    QCOMPARE(card.env.messages, QList<ShownMessage>{plain(kAccess)});
    QVERIFY(filtersStay);
}

// impCliente: exactly the seven client fields change; an empty client field empties its box.
void TestReportLists::clientImport() {
    Card card;
    TSchedaCliente c;
    c.setText(u"Cliente", u"Rossi Mario"_s);
    c.setText(u"IndirizzoRes", u"Via Roma 1"_s);
    c.setText(u"ComuneRes", u"Bari"_s);
    c.setText(u"ProvRes", u"BA"_s);
    c.setText(u"CodFisc", u"RSSMRA80A01A662X"_s);
    c.setText(u"Email", u"m@x.it"_s);
    c.setText(u"Note", u"Analisi vini"_s);
    writeFile(card.env.path(kClientiFile), c.bytes());
    TSchedaRapporto r;
    // Every report field is set to "x", except Consegnato, which gets kNo, so any field the import
    // touches shows up as changed.
    for (const FieldDef& f : r.layout().fields)
        r.setText(f, f.prefix == "Consegnato" ? kNo : u"x"_s);
    // The record is shown as position 9, which the import must keep.
    card.w.showRecord(r, 9);
    const TSchedaRapporto before = card.onScreen();
    card.env.onModal = [&](QDialog* d) {
        auto* w = static_cast<TfrmTrovaClienti*>(d);
        w->show();
        if (w->lblMemory->text() != u"rapporti"_s) qWarning("wrong mode");
        w->btnCerca->click();
        doubleClick(w, 0);
        return w->result();
    };
    QVERIFY(card.w.impCliente->isEnabled());
    card.w.impCliente->click();
    QCOMPARE(card.env.modalNames, QStringList{u"frmTrovaClienti"_s});
    const TSchedaRapporto after = card.onScreen();
    // The client's Email and Note do not appear among the changes, while CapRes and PartitaIva,
    // left empty on the client, change from "x" to empty.
    QCOMPARE(changedFields(before, after),
             QStringList({u"Cliente"_s, u"IndirizzoRes"_s, u"CapRes"_s, u"ProvRes"_s, u"ComuneRes"_s,
                          u"PartitaIva"_s, u"CodFisc"_s}));
    QCOMPARE(after.text(u"Cliente"), u"Rossi Mario"_s);
    QCOMPARE(after.text(u"CapRes"), QString());
    QCOMPARE(after.text(u"PartitaIva"), QString());
    QCOMPARE(card.w.lblPosizione->text(), u"9"_s);
}

// Runs each private slot in turn, reportSearch once for every row of reportSearch_data.
QTEST_MAIN(TestReportLists)
#include "tst_reportlists.moc"
