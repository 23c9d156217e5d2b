// The list window shared by every list, seen through the model search: its
// texts, the quick find, the sorted list and the pick.
#include "core/programfolder.h"
#include "models/frmparametri.h"
#include "models/frmtrovaparametri.h"
#include "output/listprint.h"
#include "output/printing.h"
#include "storage/records.h"
#include "support/testenv.h"
#include "ui/appcontext.h"
#include "ui/widgets.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

using namespace campionix;
using namespace campionix::test;
using namespace Qt::StringLiterals;

namespace {

// The notice for a Trova press on an empty list.
const QString kEmptyList = u"Ricerca non applicabile: la lista non contiene nessuna voce."_s;
// The same access text the export windows show. Here it is expected in a plain box.
const QString kAccess =
    u"Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\rAccertarsi di "
    u"possedere i privilegi di scrittura nella cartella di installazione del programma."_s;

// One model record with name, sample and first parameter. The parameter defaults to empty.
QByteArray model(const QString& analisi, const QString& campione, const QString& parametro = {}) {
    TSchedaModello m;
    m.setText(u"Analisi", analisi);
    m.setText(u"Campione", campione);
    m.setText(u"Parametro01", parametro);
    return m.bytes();
}

// Only warns on failure, since a QVERIFY would not stop the calling test from here. A short write
// then shows up as wrong lines later.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qWarning("cannot write %s", qPrintable(path));
}

// Sorted: "Acque potabili", "Acque reflue", "Fanghi", "Olio èxtra".
QByteArray fourModels() {
    // Written out of order, so the window's sorting shows in lines().
    return model(u"Fanghi"_s, u"Depuratore"_s) + model(u"Acque reflue"_s, u"Scarico"_s) +
           model(u"Olio èxtra"_s, u"Bottiglia"_s) + model(u"Acque potabili"_s, u"Rete"_s);
}

} // namespace

// Tests the list window through TfrmTrovaParametri, the model search, each slot on its own
// TestEnv.
class TestListWindow : public QObject {
    Q_OBJECT
  private slots:
    void texts();
    void quickFind_data();
    void quickFind();
    void emptyList();
    void unreadableArchive();
    void pickOpensTheLaterModel();
    void doubleClick_data();
    void doubleClick();
    void manyLines();
    void printout_data();
    void printout();
    void printFromTheWindow();
};

void TestListWindow::texts() {
    TestEnv env;
    // A fifth model with an empty name, which the list must leave out.
    writeFile(env.path(kModelliFile), fourModels() + model(QString(), u"Senza nome"_s));
    TfrmParametri card;
    TfrmTrovaParametri w(&card);
    w.show();
    QCOMPARE(w.objectName(), u"frmTrovaParametri"_s);
    QCOMPARE(w.windowTitle(), u" Trova modelli di analisi in archivio"_s);
    QCOMPARE(w.lblRigo01->text(),
             u"Immettere una o più parole consecutive presenti nella scheda in elenco da "
             u"cercare e premere il pulsante Trova."_s);
    QCOMPARE(w.lblRigo02->text(),
             u"Per spostarsi sulla voce successiva contenente la stessa chiave di ricerca, "
             u"fare di nuovo clic su Trova."_s);
    QCOMPARE(w.lblRigo03->text(), u"Per richiamare i dati di una scheda, selezionarla con un doppio clic."_s);
    QCOMPARE(w.btnTrova->text(), u"Trova"_s);
    QCOMPARE(w.btnChiudi->text(), u"Chiudi"_s);
    QCOMPARE(w.btnStampa->text(), u"Stampa"_s);
    QCOMPARE(w.listTitle(), u"Riepilogo modelli di analisi"_s);
    QCOMPARE(w.lstRecords->accessibleName(), u"Riepilogo modelli di analisi"_s);
    QVERIFY(!w.txtTrova->accessibleName().isEmpty());
    // Blank names are left out; the lines are sorted and padded to 40 characters.
    QCOMPARE(w.lines(), QStringList({u"Acque potabili                            Campione: Rete"_s,
                                     u"Acque reflue                              Campione: Scarico"_s,
                                     u"Fanghi                                    Campione: Depuratore"_s,
                                     u"Olio èxtra                                Campione: Bottiglia"_s}));
    QVERIFY(w.lstRecords->uniformItemSizes());
    // Uniform item sizes with a fixed width of 1600 and an always-visible horizontal scrollbar, so
    // long lines scroll sideways instead of being cut.
    QCOMPARE(w.lstRecords->model()->index(0, 0).data(Qt::SizeHintRole).toSize().width(), 1600);
    QCOMPARE(w.lstRecords->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(w.txtTrova->text().isEmpty());
    QVERIFY(env.messages.isEmpty());
}

void TestListWindow::quickFind_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QList<int>>("selected");
    // Each row is a series of Trova presses with the row selected after each one. Before the first
    // press nothing is selected (-1). A miss with nothing selected yet leaves row 0 selected, as
    // the empty-text and accented-capital rows expect. In the last row "Campione" and "CAMPIONE"
    // keep moving down instead of restarting at the top, so texts that differ only in case count
    // as the same search.
    QTest::newRow("capitals find small letters") << QStringList{u"REFLUE"_s} << QList<int>{1};
    QTest::newRow("same text moves to the next match and round")
        << QStringList{u"acque"_s, u"acque"_s, u"acque"_s} << QList<int>{0, 1, 0};
    QTest::newRow("a new text starts from the top")
        << QStringList{u"acque"_s, u"acque"_s, u"fanghi"_s, u"acque"_s} << QList<int>{0, 1, 2, 0};
    QTest::newRow("accented capital misses the small letter") << QStringList{u"ÈXTRA"_s} << QList<int>{0};
    QTest::newRow("accented small letter found") << QStringList{u"èxtra"_s} << QList<int>{3};
    QTest::newRow("no match keeps the selection") << QStringList{u"reflue"_s, u"zzz"_s} << QList<int>{1, 1};
    QTest::newRow("empty text matches nothing") << QStringList{QString()} << QList<int>{0};
    // " reflue" and "e reflue " both match only "Acque reflue", whose padded line has blanks after
    // the name. Being a new text, the second one restarts from the top and lands on row 1 again.
    QTest::newRow("the text is not trimmed") << QStringList{u" reflue"_s, u"e reflue "_s} << QList<int>{1, 1};
    QTest::newRow("every line matches: one line down each time")
        << QStringList{u"campione"_s, u"Campione"_s, u"CAMPIONE"_s, u"campione"_s} << QList<int>{0, 1, 2, 3};
}

void TestListWindow::quickFind() {
    QFETCH(QStringList, clicks);
    QFETCH(QList<int>, selected);
    TestEnv env;
    writeFile(env.path(kModelliFile), fourModels());
    TfrmParametri card;
    TfrmTrovaParametri w(&card);
    w.show();
    w.activateWindow();
    // The window must be active, or the key clicks below would not follow the focus.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.selectedRow(), -1);
    QList<int> seen;
    for (const QString& text : clicks) {
        w.txtTrova->setFocus();
        w.txtTrova->setText(text);
        // Enter moves to Trova, a second Enter presses it.
        QTest::keyClick(w.txtTrova, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.btnTrova);
        QTest::keyClick(w.btnTrova, Qt::Key_Return);
        seen << w.selectedRow();
    }
    QCOMPARE(seen, selected);
    // Enter on Trova only searches. The window stays open.
    QVERIFY(w.isVisible());
    QVERIFY(env.messages.isEmpty());
}

void TestListWindow::emptyList() {
    TestEnv env;
    TfrmParametri card;
    TfrmTrovaParametri w(&card);
    // Constructing the window already creates the missing archive, before it is shown.
    QVERIFY(QFile::exists(env.path(kModelliFile)));
    w.show();
    w.btnTrova->click();
    QCOMPARE(env.messages, QList<ShownMessage>{plain(kEmptyList)});
}

void TestListWindow::unreadableArchive() {
    TestEnv env;
    QVERIFY(QDir(env.folder()).mkdir(kModelliFile));
    TfrmParametri card;
    TfrmTrovaParametri w(&card);
    // The unreadable archive is reported while the window is built. The list stays empty.
    QCOMPARE(env.messages, QList<ShownMessage>{plain(kAccess)});
    QVERIFY(w.lines().isEmpty());
}

// Equal lines: the later model in the file is opened, with its position, from the model card's cmdTrova.
void TestListWindow::pickOpensTheLaterModel() {
    TestEnv env;
    const QString longName = u"Analisi chimica completa delle acque potabili"_s;
    // The long name is 46 characters. Cut at 40, both it and the third model's name, its first 40
    // characters plus " bis", give the same line with the same sample. Sorting puts both before
    // Fanghi.
    writeFile(env.path(kModelliFile), model(longName, u"Acqua"_s, u"pH"_s) +
                                          model(u"Fanghi"_s, u"Depuratore"_s) +
                                          model(longName.left(40) + u" bis"_s, u"Acqua"_s, u"Nitrati"_s));
    TfrmParametri card;
    card.show();
    // Moves the card to page 2, which must still be visible after the pick.
    card.btnAvantiClick(); // page 2 visible
    // Unsaved text on the card, which the picked model must replace.
    card.txtAnalisi->setText(u"non salvato"_s);
    env.onModal = [&](QDialog* d) {
        auto* w = static_cast<TfrmTrovaParametri*>(d);
        w->show();
        if (w->lines().size() != 3 || w->lines()[0] != w->lines()[1]) qWarning("equal lines expected");
        w->selectRow(0);
        QTest::keyClick(w->lstRecords, Qt::Key_Return);
        // Returns the dialog's result, as exec would, so the card acts on the pick.
        return w->result();
    };
    QVERIFY(card.cmdTrova->isEnabled());
    card.cmdTrova->click();
    QCOMPARE(env.modalNames, QStringList{u"frmTrovaParametri"_s});
    QCOMPARE(card.txtAnalisi->text(), longName.left(40) + u" bis"_s);
    QCOMPARE(card.txtParametro(1)->text(), u"Nitrati"_s);
    // 3 is the position of the picked model in the file: the later of the two equal lines, not the
    // first.
    QCOMPARE(card.lblPosizione->text(), u"3"_s);
    QVERIFY(card.panPag02->isVisible());
    QVERIFY(env.messages.isEmpty());
}

void TestListWindow::doubleClick_data() {
    QTest::addColumn<bool>("empty");     // an empty archive
    QTest::addColumn<int>("selected");   // the line selected before, -1 none
    QTest::addColumn<int>("clicked");    // the line double-clicked, -1 the empty space under the lines
    QTest::addColumn<QString>("loaded"); // the model name on the card after, empty: nothing loaded
    QTest::newRow("on a line: that line") << false << -1 << 2 << u"Fanghi"_s;
    QTest::newRow("on a line other than the selected one") << false << 0 << 3 << u"Olio èxtra"_s;
    QTest::newRow("empty space: the selected line") << false << 1 << -1 << u"Acque reflue"_s;
    QTest::newRow("empty space, nothing selected: closes") << false << -1 << -1 << QString();
    QTest::newRow("empty list: closes") << true << -1 << -1 << QString();
}

// A double click anywhere on the list ends the window: it picks the line under the
// pointer, else the selected line, else nothing.
void TestListWindow::doubleClick() {
    QFETCH(bool, empty);
    QFETCH(int, selected);
    QFETCH(int, clicked);
    QFETCH(QString, loaded);
    TestEnv env;
    if (!empty) writeFile(env.path(kModelliFile), fourModels());
    TfrmParametri card;
    card.txtAnalisi->setText(u"prima"_s);
    TfrmTrovaParametri w(&card);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (selected >= 0) w.selectRow(selected);
    QWidget* viewport = w.lstRecords->viewport();
    // For empty space, a point 20 pixels in and 10 above the bottom of the viewport, below the
    // four lines. The next check proves that no item lies under it.
    const QPoint at = clicked >= 0
                          ? w.lstRecords->visualRect(w.lstRecords->model()->index(clicked, 0)).center()
                          : QPoint(20, viewport->height() - 10);
    QVERIFY(!w.lstRecords->indexAt(at).isValid() || clicked >= 0);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QVERIFY(!w.isVisible());
    // "prima" remains when the double click only closes the window.
    QCOMPARE(card.txtAnalisi->text(), loaded.isEmpty() ? u"prima"_s : loaded);
    QVERIFY(env.messages.isEmpty());
}

// A long list appears whole, sorted, and the quick find reaches its end.
void TestListWindow::manyLines() {
    TestEnv env;
    QByteArray bytes;
    // 5000 names written in descending order. Zero padding to five digits makes text order equal
    // number order, so "Analisi 00001" sorts first.
    for (int i = 5000; i > 0; --i)
        bytes += model(u"Analisi %1"_s.arg(i, 5, 10, QChar(u'0')), u"Acqua"_s);
    writeFile(env.path(kModelliFile), bytes);
    TfrmParametri card;
    TfrmTrovaParametri w(&card);
    w.show();
    QCOMPARE(w.lines().size(), 5000);
    QVERIFY(w.lines().first().startsWith(u"Analisi 00001"_s));
    w.txtTrova->setText(u"analisi 05000"_s);
    w.btnTrova->click();
    // The lowercase search finds the last of the 5000 lines, row 4999.
    QCOMPARE(w.selectedRow(), 4999);
}

void TestListWindow::printout_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("minPages");
    // One page: margin 10, title band 8, 3.392 mm a line, 2.646 under the list, the footer box 2 down.
    QTest::addColumn<double>("footerTop"); // 0: not checked
    // Traced: the empty list has its footer box at 10 + 8 + 2.646 + 2 = 22.646 mm. Ten lines add
    // 10 × 3.392 = 33.92, giving 56.566. For 200 lines the position is not checked, only the page
    // count.
    QTest::newRow("empty list: title, empty band, footer") << 0 << 1 << 10 + 8 + 2.646 + 2;
    QTest::newRow("one page") << 10 << 1 << 10 + 8 + 33.92 + 2.646 + 2;
    QTest::newRow("200 lines over several pages") << 200 << 3 << 0.0;
}

// The list printout: landscape pages, the title first, every line once in order, the footer once after the
// last line.
void TestListWindow::printout() {
    QFETCH(int, count);
    QFETCH(int, minPages);
    QFETCH(double, footerTop);
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << u"Riga %1  Campione: acqua"_s.arg(i, 3, 10, QChar(u'0'));
    PageReport report = listReport(u"Riepilogo clienti"_s, lines);
    // The document name stays fixed whatever title the list has.
    QCOMPARE(report.documentName(), u"Riepilogo dati"_s);
    // A fixed date makes the footer text predictable.
    report.prepare(QDate(2026, 12, 12));
    const auto& pages = report.pages();
    QVERIFY(int(pages.size()) >= minPages);
    QStringList texts;
    int footerPage = -1;
    double lastLineY = 0;
    double footerY = 0;
    double lastFillTop = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        // Landscape A4 in millimetres.
        QCOMPARE(pages[p].paper, QSizeF(297, 210));
        for (const DrawStep& s : pages[p].steps) {
            // The last Fill step seen is taken as the footer box, so its top can be measured after
            // the loop.
            if (s.kind == DrawStep::Kind::Fill) lastFillTop = s.rect.top();
            if (s.kind != DrawStep::Kind::Text) continue;
            texts << s.text;
            QVERIFY(s.origin.y() > 10 && s.origin.y() < 200);
            if (s.text.startsWith(u"Stampa eseguita")) {
                footerPage = int(p);
                footerY = s.origin.y();
            } else if (s.text.startsWith(u"Riga")) {
                // 3.392 mm from one line to the next on a page.
                if (lastLineY > 0 && s.origin.y() > lastLineY)
                    QVERIFY2(qAbs(s.origin.y() - lastLineY - 3.392) < 0.001, qPrintable(s.text));
                lastLineY = s.origin.y();
            }
        }
    }
    QStringList expected = QStringList{u"Riepilogo clienti"_s} + lines;
    expected << u"Stampa eseguita in data 12/12/2026"_s;
    QCOMPARE(texts, expected);
    QCOMPARE(footerPage, int(pages.size()) - 1);
    if (count > 0) {
        QVERIFY(footerY > lastLineY);
        // The footer box starts 2.646 + 2 mm under the last line's 3.392 mm.
        QVERIFY2(lastFillTop - lastLineY > 4.646 && lastFillTop - lastLineY < 8.038,
                 qPrintable(QString::number(lastFillTop - lastLineY)));
    }
    if (footerTop > 0)
        QVERIFY2(qAbs(lastFillTop - footerTop) < 0.01, qPrintable(QString::number(lastFillTop)));
}

// Stampa on the list window: the print dialog, then the printer (a PDF file here).
void TestListWindow::printFromTheWindow() {
    TestEnv env;
    // A fixed clock gives the footer date checked in the PDF.
    app().setClock([] { return QDateTime(QDate(2026, 12, 12), QTime(10, 0)); });
    QByteArray bytes;
    for (int i = 1; i <= 120; ++i)
        bytes += model(u"Modello %1"_s.arg(i, 3, 10, QChar(u'0')), u"Acqua"_s);
    writeFile(env.path(kModelliFile), bytes);
    const QString pdf = env.path(u"lista.pdf"_s);
    // Replaces the print dialog. It sends the output to a PDF file and returns true as if the
    // dialog had been accepted, then it is reset after the click.
    Printing::setDialogHook([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    TfrmParametri card;
    TfrmTrovaParametri w(&card);
    w.show();
    QVERIFY(w.btnStampa->isEnabled());
    QTest::mouseClick(w.btnStampa, Qt::LeftButton);
    Printing::setDialogHook({});
    QVERIFY(env.messages.isEmpty());
    QProcess text;
    // pdftotext with -layout writes the PDF's text to standard output. It must be on the path, or
    // waitForFinished fails.
    text.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    QVERIFY(text.waitForFinished());
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    QCOMPARE(out.count(u"Stampa eseguita in data 12/12/2026"_s), 1);
    QVERIFY(out.indexOf(u"Riepilogo modelli di analisi"_s) < out.indexOf(u"Modello 001"_s));
    QVERIFY(out.indexOf(u"Modello 120"_s) < out.indexOf(u"Stampa eseguita"_s));
    // pdftotext ends every page with a form feed, so two of them mean at least two pages for the
    // 120 lines.
    QVERIFY(out.count(u'\f') >= 2); // more than one page
    app().setClock({});
}

QTEST_MAIN(TestListWindow)
#include "tst_listwindow.moc"
