// Client search and clients to recontact, opened from the client card: filters
// combined, lists sorted, picks loading the right card, and failures said.
#include "clients/clientlists.h"
#include "clients/frmclienti.h"
#include "core/programfolder.h"
#include "storage/records.h"
#include "support/testenv.h"
#include "ui/widgets.h"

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

// Exact text, line breaks included, that the tests expect when Clienti.pro cannot be opened; in
// each failure test a folder is put where the file belongs to cause it.
const QString kAccess =
    u"Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\rAccertarsi di "
    u"possedere i privilegi di scrittura nella cartella di installazione del programma."_s;
// Expected when Trova is pressed on a list with no lines, both in the search window and in the
// recontact window.
const QString kEmptyList = u"Ricerca non applicabile: la lista non contiene nessuna voce."_s;

// One card's varying fields; the defaults leave zone, products, notes, email and questions empty
// and set the recontact flag to kNo.
struct Client {
    Client(QString n, QString z = {}, QString p = {}, QString nt = {}, QString r = kNo, QString e = {},
           QString q = {})
        : name(std::move(n)), zona(std::move(z)), prodotti(std::move(p)), note(std::move(nt)),
          ricontatta(std::move(r)), email(std::move(e)), questioni(std::move(q)) {}
    QString name, zona, prodotti, note, ricontatta, email, questioni;
};

// Concatenates one TSchedaCliente per client, in the given order, so a client's index plus one is
// the card position the form later shows in lblPosizione. Phone, address, postcode and tax code
// are the same on every card, so two cards with the same name and questions give the same list
// line.
QByteArray archive(const QList<Client>& clients) {
    QByteArray out;
    for (const Client& c : clients) {
        TSchedaCliente r;
        r.setText(u"Cliente", c.name);
        r.setText(u"Recapito", u"0612345"_s);
        r.setText(u"Zona", c.zona);
        r.setText(u"Prodotti", c.prodotti);
        r.setText(u"Note", c.note);
        r.setText(u"Ricontatta", c.ricontatta);
        r.setText(u"Email", c.email);
        r.setText(u"Questioni", c.questioni);
        r.setText(u"IndirizzoRes", u"Via Roma 1"_s);
        r.setText(u"ComuneRes", u"Bari"_s);
        r.setText(u"ProvRes", u"BA"_s);
        r.setText(u"CapRes", u"70100"_s);
        r.setText(u"CodFisc", u"RSSMRA80A01A662X"_s);
        out += r.bytes();
    }
    return out;
}

// Only warns on failure, so the test goes on and fails later at a comparison instead of here.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qWarning("cannot write %s", qPrintable(path));
}

// The names at the start of each line (the first 26 characters, trimmed).
QStringList names(const ListWindow* w) {
    QStringList out;
    // The 26-column cut also drops the rest of a longer name, which pickLoadsTheLaterCard relies
    // on.
    for (const QString& l : w->lines())
        out << l.left(26).trimmed();
    return out;
}

// Waits for the window to be exposed so that visualRect gives real coordinates. It selects the row
// in code and then clicks 20 px in from the left at the row's vertical centre, a single click
// before the double click as a user would.
void doubleClick(ListWindow* w, int row) {
    if (!QTest::qWaitForWindowExposed(w)) qWarning("list window not exposed");
    w->selectRow(row);
    const QRect r = w->lstRecords->visualRect(w->lstRecords->model()->index(row, 0));
    const QPoint at(20, r.center().y());
    QTest::mouseClick(w->lstRecords->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w->lstRecords->viewport(), Qt::LeftButton, {}, at);
}

// The client card in a temporary program folder with Clienti.pro as given.
struct Card {
    // Declared before the form, so the temporary program folder exists before TfrmClienti is built
    // and is destroyed only after it.
    TestEnv env;
    TfrmClienti w;
    // With no bytes, Clienti.pro is not written, so the form starts with no archive on disk.
    explicit Card(const QByteArray* bytes = nullptr) {
        if (bytes) writeFile(file(), *bytes);
        w.show();
    }
    QString file() const { return env.path(kClientiFile); }
};

using Filters = QList<std::pair<QString, QString>>;

} // namespace

class TestClientLists : public QObject {
    Q_OBJECT
  private slots:
    void search_data();
    void search();
    void searchOnEmptyArchive();
    void searchFailure();
    void searchWindowTexts();
    void pickLoadsTheLaterCard();
    void pickIntoReport();
    void pickFailureLeavesTheCard();
    void recontactList();
    void recontactFailure();
};

// Chosen so the filters meet case differences (Rossi, ROSSI, Rossini; Nord, nord est; caffè,
// CAFFÈ) and a name beginning with an accented letter. The expected order puts "ROSSI Luca" before
// "Rossi Mario" and "àlfa srl" after every plain letter, so the sort compares characters, not
// words of a locale.
const QList<Client> kClients = {
    {u"Rossi Mario"_s, u"Nord"_s, u"Vino rosso"_s, u"cliente storico"_s},
    {u"Bianchi Anna"_s, u"nord est"_s, u"Olio"_s, u"caffè"_s},
    {u"ROSSI Luca"_s, u"Sud"_s, u"vino bianco"_s, {}},
    {u"Verdi Rossini"_s, u"Nord"_s, u"Acqua"_s, u"CAFFÈ"_s},
    {u"àlfa srl"_s, {}, {}, {}},
};

// Each filter pairs the object name of a box in the search window with the text typed into it.
void TestClientLists::search_data() {
    QTest::addColumn<Filters>("filters");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("no filter lists every card, sorted")
        << Filters{}
        << QStringList{u"Bianchi Anna"_s, u"ROSSI Luca"_s, u"Rossi Mario"_s, u"Verdi Rossini"_s,
                       u"àlfa srl"_s};
    // "rossi" matches as a substring whatever the case, so Verdi Rossini is listed too. The zone
    // box holding only blanks filters nothing and is not counted in lblConta.
    QTest::newRow("a blank-only filter is ignored")
        << Filters{{u"txtCliente"_s, u"rossi"_s}, {u"txtZona"_s, u"   "_s}}
        << QStringList{u"ROSSI Luca"_s, u"Rossi Mario"_s, u"Verdi Rossini"_s};
    // Filters are combined: NORD matches Nord and "nord est", and vino matches two products, but
    // only Rossi Mario has both.
    QTest::newRow("zone and products together")
        << Filters{{u"txtZona"_s, u"NORD"_s}, {u"txtProdotti"_s, u"vino"_s}} << QStringList{u"Rossi Mario"_s};
    // With the blank kept, only a name where "rossi" follows a space matches; "Rossi Mario" begins
    // with it and is left out.
    QTest::newRow("leading blank is not trimmed")
        << Filters{{u"txtCliente"_s, u" rossi"_s}} << QStringList{u"Verdi Rossini"_s};
    // "FÈ" matches "CAFFÈ" but not "caffè", so case folding does not reach this accented letter.
    QTest::newRow("accented capital finds only itself")
        << Filters{{u"txtNote"_s, u"FÈ"_s}} << QStringList{u"Verdi Rossini"_s};
    // Even though "rossi" alone finds three cards, a second filter the archive's code page cannot
    // hold empties the list.
    QTest::newRow("a filter outside the code page matches nothing")
        << Filters{{u"txtCliente"_s, u"rossi"_s}, {u"txtNote"_s, u"ā"_s}} << QStringList{};
}

// Everything is read inside onModal, which runs while the modal search window opened by cmdTrova
// is up; the value returned is taken as the dialog's result.
void TestClientLists::search() {
    QFETCH(Filters, filters);
    QFETCH(QStringList, listed);
    const QByteArray bytes = archive(kClients);
    Card card(&bytes);
    QStringList shown;
    QString count;
    QString conta;
    bool listPanel = false;
    QString focus;
    card.env.onModal = [&](QDialog* d) {
        auto* w = qobject_cast<TfrmTrovaClienti*>(d);
        // Any other dialog is ignored.
        if (!w) return 0;
        w->show();
        // Opened from the client card, the window is expected to be in "clienti" mode;
        // pickIntoReport uses "rapporti".
        if (w->lblMemory->text() != u"clienti"_s) qWarning("wrong mode");
        for (const auto& [box, text] : filters)
            child<QLineEdit>(w, box)->setText(text);
        QTest::mouseClick(w->btnCerca, Qt::LeftButton);
        shown = names(w);
        count = w->lblTrovate->text();
        conta = w->lblConta->text();
        // After a search, the results panel replaces the filter panel.
        listPanel = w->panContainer->isVisible() && !w->panAvvio->isVisible();
        focus = w->focusWidget() ? w->focusWidget()->objectName() : QString();
        return 0;
    };
    card.w.cmdTrova->click();
    QCOMPARE(card.env.modalNames, QStringList{u"frmTrovaClienti"_s});
    QCOMPARE(shown, listed);
    QCOMPARE(count, u"Il presente riepilogo contiene %1 schede."_s.arg(listed.size()));
    // lblConta counts only filters whose text is not blank once trimmed: the "blank-only" row
    // gives 1, "zone and products" gives 2.
    int given = 0;
    for (const auto& f : filters)
        given += f.second.trimmed().isEmpty() ? 0 : 1;
    QCOMPARE(conta, QString::number(given));
    QVERIFY(listPanel);
    // The search is expected to move focus to the box of the results panel.
    QCOMPARE(focus, u"txtTrova"_s);
    QVERIFY(card.env.messages.isEmpty());
}

void TestClientLists::searchOnEmptyArchive() {
    Card card;
    card.env.onModal = [&](QDialog* d) {
        auto* w = static_cast<TfrmTrovaClienti*>(d);
        w->show();
        w->btnCerca->click();
        // Invoked at once because QVERIFY and QCOMPARE return from their enclosing function, and
        // the onModal lambda must return an int.
        [&] {
            QVERIFY(w->panContainer->isVisible());
            QCOMPARE(w->lblTrovate->text(), u"Il presente riepilogo contiene 0 schede."_s);
            QVERIFY(w->lines().isEmpty());
        }();
        // Trova on the empty list gives the kEmptyList message instead of searching.
        w->btnTrova->click();
        return 0;
    };
    card.w.cmdTrova->click();
    // The search creates the missing archive rather than failing.
    QVERIFY(QFile::exists(card.file()));
    QCOMPARE(card.env.messages, QList<ShownMessage>{plain(kEmptyList)});
}

void TestClientLists::searchFailure() {
    Card card;
    // A folder named like the archive makes the read fail.
    QVERIFY(QDir(card.env.folder()).mkdir(kClientiFile));
    bool filtersStay = false;
    card.env.onModal = [&](QDialog* d) {
        auto* w = static_cast<TfrmTrovaClienti*>(d);
        w->show();
        w->btnCerca->click();
        // On failure the filter panel stays on screen and the results panel is never shown.
        filtersStay = w->panAvvio->isVisible() && !w->panContainer->isVisible();
        return 0;
    };
    card.w.cmdTrova->click();
    QCOMPARE(card.env.messages, QList<ShownMessage>{plain(kAccess)});
    QVERIFY(filtersStay);
}

// Captions, labels, Enter chain and the first focus of the filter panel.
void TestClientLists::searchWindowTexts() {
    // Built first, so the owner form and the search window use the temporary folder.
    TestEnv env;
    TfrmClienti owner;
    TfrmTrovaClienti w(&owner);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.windowTitle(), u" Trova clienti in archivio"_s);
    QCOMPARE(w.focusWidget(), w.txtCliente);
    QCOMPARE(w.lblAttendere->text(), u"Ricerca schede in corso. Attendere..."_s);
    QVERIFY(w.lblAttendere->isHidden());
    QCOMPARE(w.lblRigo05->text(), u"Lasciare in bianco tutti gli altri campi."_s);
    QCOMPARE(w.lblRigo03->text(), u"Per richiamare i dati di una scheda, selezionarla con un doppio clic."_s);
    QCOMPARE(w.txtZona->accessibleName(), u"Zona di appartenenza:"_s);
    // Enter in each of the ten filter boxes moves focus to the next; the last wraps to the first
    // through (i + 1) % 10, e.g. i = 9 goes to 0.
    QCOMPARE(w.filterBoxes().size(), size_t(10));
    for (size_t i = 0; i < w.filterBoxes().size(); ++i) {
        QLineEdit* box = w.filterBoxes()[i];
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.filterBoxes()[(i + 1) % 10]);
    }
    QVERIFY(w.panAvvio->isVisible());
    // Pressing the mouse on Cerca shows the wait label before the search starts.
    QTest::mousePress(w.btnCerca, Qt::LeftButton);
    QVERIFY(w.lblAttendere->isVisible());
    QTest::mouseRelease(w.btnCerca, Qt::LeftButton);
    QVERIFY(w.panContainer->isVisible());
    w.txtTrova->setFocus();
    QTest::keyClick(w.txtTrova, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.btnTrova);
}

// Two cards give the same line: the later one is loaded, with its position; a
// long name is cut in the line but loaded whole.
void TestClientLists::pickLoadsTheLaterCard() {
    // Longer than 26 characters, so its list line shows only the cut name.
    const QString longName = u"Società Cooperativa Agricola del Tavoliere"_s;
    // The two Neri cards differ only in the email, which the line does not show, so their lines
    // are identical. Sorted, the list reads Gialli, Neri, Neri, Società…, so row 1 is the first
    // Neri line.
    const QByteArray bytes = archive({{u"Neri"_s, {}, {}, {}, kNo, u"primo@esempio.it"_s},
                                      {longName, {}, {}, {}},
                                      {u"Neri"_s, {}, {}, {}, kNo, u"secondo@esempio.it"_s},
                                      {u"Gialli"_s, {}, {}, {}}});
    Card card(&bytes);
    int result = -1;
    card.env.onModal = [&](QDialog* d) {
        auto* w = static_cast<TfrmTrovaClienti*>(d);
        w->show();
        w->btnCerca->click();
        doubleClick(w, 1); // the first of the two "Neri" lines
        result = w->result();
        return result;
    };
    card.w.cmdTrova->click();
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(card.w.txtCliente->text(), u"Neri"_s);
    QCOMPARE(card.w.txtEmail->text(), u"secondo@esempio.it"_s);
    // The later Neri is loaded: third card in the file, with its email.
    QCOMPARE(card.w.lblPosizione->text(), u"3"_s);

    card.env.onModal = [&](QDialog* d) {
        auto* w = static_cast<TfrmTrovaClienti*>(d);
        w->show();
        w->txtCliente->setText(u"cooperativa"_s);
        w->btnCerca->click();
        // Only warns; the pick below still checks that the whole name is loaded.
        if (w->lines().value(0).left(26) != longName.left(26)) qWarning("long name not cut");
        doubleClick(w, 0);
        return 1;
    };
    card.w.cmdTrova->click();
    QCOMPARE(card.w.txtCliente->text(), longName);
    // The long name is the second card in the file.
    QCOMPARE(card.w.lblPosizione->text(), u"2"_s);
    // A double click with nothing selected closes the window and loads nothing.
    card.env.onModal = [&](QDialog* d) {
        auto* w = static_cast<TfrmTrovaClienti*>(d);
        w->show();
        w->btnCerca->click();
        // Calls the slot directly with nothing selected: the window is accepted but the card on
        // screen keeps position 2 from the previous pick.
        w->lstRecordsDblClick();
        result = w->result();
        return result;
    };
    card.w.cmdTrova->click();
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(card.w.lblPosizione->text(), u"2"_s);
    QVERIFY(card.env.messages.isEmpty());
}

// Mode "rapporti": exactly the seven client fields reach the owner's boxes of the same names.
void TestClientLists::pickIntoReport() {
    TestEnv env;
    QByteArray bytes = archive({{u"Rossi Mario"_s, {}, {}, {}}});
    // A card holding only a name and a VAT number, so its address fields are empty.
    TSchedaCliente noAddress;
    noAddress.setText(u"Cliente", u"Senza Indirizzo"_s);
    noAddress.setText(u"PartitaIva", u"01234567890"_s);
    bytes += noAddress.bytes();
    writeFile(env.path(kClientiFile), bytes);
    // A plain widget stands in as owner: the boxes are found by object name, and each starts as
    // "prima" so an untouched box can be told from a written one.
    QWidget report;
    // The first seven names are the client fields that a pick fills; the last three must keep
    // "prima".
    const QStringList names = {u"txtCliente"_s, u"txtIndirizzoRes"_s, u"txtComuneRes"_s,  u"txtProvRes"_s,
                               u"txtCapRes"_s,  u"txtCodFisc"_s,      u"txtPartitaIva"_s, u"txtNumRap"_s,
                               u"txtAnalisi"_s, u"txtRisultato01"_s};
    for (const QString& n : names) {
        auto* e = new QLineEdit(u"prima"_s, &report);
        e->setObjectName(n);
    }
    // In this mode the position label is not touched, so it must still read "4".
    auto* position = new QLabel(u"4"_s, &report);
    position->setObjectName(u"lblPosizione"_s);
    auto text = [&](const QString& n) { return report.findChild<QLineEdit*>(n)->text(); };

    env.onModal = [&](QDialog* d) {
        auto* w = static_cast<TfrmTrovaClienti*>(d);
        w->show();
        w->txtCliente->setText(u"Rossi"_s);
        w->btnCerca->click();
        doubleClick(w, 0);
        return 1;
    };
    openClientSearch(&report, u"rapporti"_s);
    QStringList values;
    for (const QString& n : names)
        values << text(n);
    // Rossi Mario has no VAT number, so its box is written with an empty string rather than left
    // as "prima".
    QCOMPARE(values, QStringList({u"Rossi Mario"_s, u"Via Roma 1"_s, u"Bari"_s, u"BA"_s, u"70100"_s,
                                  u"RSSMRA80A01A662X"_s, QString(), u"prima"_s, u"prima"_s, u"prima"_s}));
    QCOMPARE(position->text(), u"4"_s);

    env.onModal = [&](QDialog* d) {
        auto* w = static_cast<TfrmTrovaClienti*>(d);
        w->show();
        // The VAT number filter matches by its beginning, so "0123" finds only the second card.
        w->txtPartitaIva->setText(u"0123"_s);
        w->btnCerca->click();
        doubleClick(w, 0);
        return 1;
    };
    openClientSearch(&report, u"rapporti"_s);
    QCOMPARE(text(u"txtCliente"_s), u"Senza Indirizzo"_s);
    // The second pick clears the address the first pick wrote.
    QCOMPARE(text(u"txtIndirizzoRes"_s), QString());
    QCOMPARE(text(u"txtPartitaIva"_s), u"01234567890"_s);
    QCOMPARE(text(u"txtNumRap"_s), u"prima"_s);
}

// The archive cannot be read again at the pick: the card on screen stays as it was, and the user is told.
void TestClientLists::pickFailureLeavesTheCard() {
    const QByteArray bytes = archive({{u"Neri"_s}, {u"Gialli"_s}});
    Card card(&bytes);
    card.w.txtCliente->setText(u"in lavorazione"_s);
    card.w.lblPosizione->setText(u"7"_s);
    card.env.onModal = [&](QDialog* d) {
        auto* w = static_cast<TfrmTrovaClienti*>(d);
        w->show();
        w->btnCerca->click();
        // Between the search and the pick, the archive is swapped for a folder so the pick cannot
        // read the card again.
        QFile::remove(card.file());
        if (!QDir(card.env.folder()).mkdir(kClientiFile)) qWarning("cannot replace the archive");
        doubleClick(w, 0);
        return w->result();
    };
    card.w.cmdTrova->click();
    QCOMPARE(card.env.messages, QList<ShownMessage>{plain(kAccess)});
    // Neither the name being edited nor the position is overwritten after the failed read.
    QCOMPARE(card.w.txtCliente->text(), u"in lavorazione"_s);
    QCOMPARE(card.w.lblPosizione->text(), u"7"_s);
}

void TestClientLists::recontactList() {
    // Only Zeta and Alfa, whose flag is kSi, are expected in the list; Beta's literal "sì" and the
    // kNo cards are not, and the list is sorted by name.
    const QByteArray bytes = archive({{u"Zeta"_s, {}, {}, {}, kSi, u"z1@x.it"_s, u"Preventivo"_s},
                                      {u"Alfa"_s, {}, {}, {}, kSi, {}, u"Fattura"_s},
                                      {u"Beta"_s, {}, {}, {}, u"sì"_s},
                                      {u"Gamma"_s, {}, {}, {}, kNo},
                                      {u"Zeta"_s, {}, {}, {}, kNo, u"z2@x.it"_s, u"Preventivo"_s}});
    Card card(&bytes);
    QStringList shown;
    QString lastLine;
    card.env.onModal = [&](QDialog* d) {
        auto* w = static_cast<TfrmRicontatta*>(d);
        w->show();
        shown = names(w);
        // Row 1 of the sorted list is the flagged Zeta.
        lastLine = w->lines().value(1);
        if (w->focusWidget() != w->txtTrova) qWarning("focus not in txtTrova");
        doubleClick(w, 1);
        return 1;
    };
    card.w.cmdRicontatta->click();
    QCOMPARE(card.env.modalNames, QStringList{u"frmRicontatta"_s});
    QCOMPARE(shown, QStringList({u"Alfa"_s, u"Zeta"_s}));
    // Empty fields keep their width in the line, so the columns stay in place; the questions field
    // closes the line.
    QCOMPARE(lastLine, u"Zeta                        Tel. 0612345          "_s + QString(25, u' ') +
                           u"  Prod. "_s + QString(30, u' ') + u"  Preventivo"_s);
    // The unflagged card with the same line comes later in the file: it is the one loaded.
    QCOMPARE(card.w.txtEmail->text(), u"z2@x.it"_s);
    QCOMPARE(card.w.lblPosizione->text(), u"5"_s);

    // A missing archive: created, empty list, Trova says the list is empty.
    Card empty;
    // Card without bytes, so no archive exists when the recontact window opens.
    empty.env.onModal = [&](QDialog* d) {
        auto* w = static_cast<TfrmRicontatta*>(d);
        w->show();
        w->btnTrova->click();
        return 0;
    };
    empty.w.cmdRicontatta->click();
    // Opening the recontact list creates the missing archive.
    QVERIFY(QFile::exists(empty.file()));
    QCOMPARE(empty.env.messages, QList<ShownMessage>{plain(kEmptyList)});
}

// An archive that cannot be read is said, not shown as an empty list.
void TestClientLists::recontactFailure() {
    Card card;
    QVERIFY(QDir(card.env.folder()).mkdir(kClientiFile));
    // The hook only shows the dialog; the error message is checked after it returns.
    card.env.onModal = [&](QDialog* d) {
        d->show();
        return 0;
    };
    card.w.cmdRicontatta->click();
    QCOMPARE(card.env.messages, QList<ShownMessage>{plain(kAccess)});
}

// QTEST_MAIN creates the QApplication that the widgets need.
QTEST_MAIN(TestClientLists)
#include "tst_clientlists.moc"
