// Results that come in from outside the card: a block pasted from a spreadsheet
// into a result box, and an instrument's CSV through the import window, with
// the columns remembered per instrument. Values land as typed ones do.
#include "fault/faultinjection.h"
#include "reports/frmimportarisultati.h"
#include "reports/frmrapporti.h"
#include "reports/resultpaste.h"
#include "storage/codepage.h"
#include "support/files.h"
#include "support/testenv.h"
#include "ui/widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <functional>

using namespace campionix;
using namespace campionix::test;
using namespace Qt::StringLiterals;

namespace {

// The sentence every status message ends with once values have been placed, telling the user the
// card changed and that Save will archive the results; the checks compare the status panel against
// a count prefix followed by this tail.
const QString kPlacedTail = u" La scheda è cambiata: i risultati saranno archiviati con Salva."_s;

// A report card with parameter lines on both pages, shown on its results.
struct Card {
    // Declared before `w`, so the environment is built before the window and destroyed after it,
    // as C++ orders members.
    TestEnv env;
    TfrmRapporti w;
    Card() {
        w.show();
        // The card points at a file inside the test folder; `pasteBlocks` later checks that this
        // file still does not exist, so placing results never saves the card by itself.
        w.lblFile->setText(env.path(u"2026.rap"_s));
        w.txtNumRap->setText(u"25/2026"_s);
        w.txtCampione->setText(u"Acqua di rete"_s);
        const struct {
            int line;
            QString parameter, unit, limit;
        } lines[] = {
            {1, u"pH"_s, u"unità pH"_s, u"6,5 - 9,5"_s},
            {2, u"Conducibilità a 20 °C"_s, u"µS/cm"_s, u"2500"_s},
            {3, u"Nitrati"_s, u"mg/l"_s, u"50"_s},
            {4, u"Nitriti"_s, u"mg/l"_s, u"0,50"_s},
            {5, u"Ammonio"_s, u"mg/l"_s, u"0,50"_s},
            {6, u"Ferro"_s, u"µg/l"_s, u"200"_s},
            {14, u"Cloro residuo"_s, u"mg/l"_s, u"0,2"_s},
            {16, u"Sodio"_s, u"mg/l"_s, u"200"_s},
            {17, u"Potassio"_s, u"mg/l"_s, QString()},
        };
        for (const auto& l : lines) {
            w.txtParametro(l.line)->setText(l.parameter);
            w.txtUM(l.line)->setText(l.unit);
            w.txtLimite(l.line)->setText(l.limit);
        }
        w.txtRisultato(2)->setText(u"612"_s);
        // Switches the card to its results view before any box is focused or pasted into.
        w.btnRisultati_AClick();
        w.activateWindow();
        // Key clicks go to the focused widget of the active window, so the card must be active
        // first; a failure here only warns, and the later comparisons show the effect.
        if (!QTest::qWaitForWindowActive(&w)) qWarning("report card not active");
    }
    // Every box of the thirty lines, "line:column=text" for the ones not empty, and which were changed by the
    // user.
    QStringList boxes() const {
        QStringList out;
        for (int line = 1; line <= 30; ++line)
            for (int c = 0; c < 5; ++c)
                if (const QLineEdit* e = w.lineBox(line, c); !e->text().isEmpty() || e->isModified())
                    out << u"%1:%2=%3%4"_s.arg(line).arg(c).arg(e->text(),
                                                                e->isModified() ? u" *"_s : QString());
        return out;
    }
    // A hidden label counts as empty even if it still holds old text, so "no values out of limit"
    // compares equal to QString().
    QString outOfLimit() const { return w.lblFuoriLimite->isHidden() ? QString() : w.lblFuoriLimite->text(); }
};

// The results the card should show after `changes` ("line=text"), the rest as before.
QStringList withResults(QStringList before, const QStringList& changes) {
    // Builds the expected `boxes()` list. For "16=180": `eq` is 2, the key is "16:3=", any earlier
    // entry for that box is dropped, and "16:3=180 *" is appended. For "15=<= 5" only the first
    // '=' splits, so the value stays "<= 5".
    for (const QString& change : changes) {
        const qsizetype eq = change.indexOf(u'=');
        const QString key = change.first(eq) + u":3="_s;
        before.removeIf([&key](const QString& b) { return b.startsWith(key); });
        before << key + change.sliced(eq + 1) + u" *"_s;
    }
    // Re-sorts by line, then by the first digit of the column, to match the line-then-column order
    // `boxes()` produces. Each box has at most one entry, so the sort needs no stability.
    std::sort(before.begin(), before.end(), [](const QString& a, const QString& b) {
        const auto at = [](const QString& s) {
            return std::pair(s.section(u':', 0, 0).toInt(), s.section(u':', 1, 1).left(1).toInt());
        };
        return at(a) < at(b);
    });
    return before;
}

// One string per preview row, its cells joined with " | ", e.g. "1 | Nitrati | 18.5 | mg/l | 3 |
// Inserito": file row, parameter, result, unit, card line, outcome.
QStringList previewRows(const TfrmImportaRisultati* w) {
    QStringList out;
    for (int r = 0; r < w->preview().rowCount(); ++r)
        out << w->preview().rowTexts(r).join(u" | "_s);
    return out;
}

} // namespace

// Each slot builds its own `Card`, so no state passes between slots apart from the shared
// clipboard.
class TestResultImportWindow : public QObject {
    Q_OBJECT
  private slots:
    void pasteBlocks_data();
    void pasteBlocks();
    void singleValueAndTheBoxMenu();
    void importWindow();
    void filesThatCannotBeTaken();
    void settingsThatCannotBeWritten();
};

// Columns: clipboard text, the result box pasted into, the answer given to a confirmation, the
// expected result changes as "line=text", the single expected message (empty if none) and the
// expected out-of-limit label.
void TestResultImportWindow::pasteBlocks_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<int>("startLine");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("outOfLimit");

    // "≤" is replaced as if typed; 0,3 in line 14 is over its limit 0,2.
    QTest::newRow("one column from the middle of page 1 across to page 2")
        << u"0,3\n≤ 5\n140\n12,5\n"_s << 14 << true
        << QStringList{u"14=0,3"_s, u"15=<= 5"_s, u"16=140"_s, u"17=12,5"_s} << QString()
        << u"Risultati fuori limite: 1"_s;
    // With names, the start box does not matter: values go to the lines named, "SODIO" matches
    // "Sodio" despite case, and Nitrati 62 exceeds its limit of 50, which gives one out-of-limit
    // result.
    QTest::newRow("two columns by name, wherever the paste started")
        << u"Nitrati\t62\nSODIO\t180\nCloruri\t41\n"_s << 20 << true << QStringList{u"3=62"_s, u"16=180"_s}
        << u"Attenzione: alcuni valori incollati non trovano posto nella scheda.\r\n\r\n2 valori inseriti; 1 "
           u"parametro non trovato: Cloruri.\r\n\r\nSi vuole procedere con l'inserimento?"_s
        << u"Risultati fuori limite: 1"_s;
    QTest::newRow("a spreadsheet's columns: name, unit, result; a unit that differs")
        << u"Ferro\tmg/l\t0,02\nAmmonio\tmg/l\t0,03\nNitriti\tmg / L\t< 0,01\n"_s << 1 << true
        << QStringList{u"4=< 0,01"_s, u"5=0,03"_s}
        << u"Attenzione: alcuni valori incollati non trovano posto nella scheda.\r\n\r\n2 valori inseriti; 1 "
           u"unità diversa alla riga 6.\r\n\r\nSi vuole procedere con l'inserimento?"_s
        << QString();
    QTest::newRow("a block with blank lines leaves those boxes as they are")
        << u"7,4\r\n\r\n18\r\n"_s << 1 << true << QStringList{u"1=7,4"_s, u"3=18"_s} << QString()
        << QString();
    // Answering no to the confirmation makes `results` empty, so the expected boxes equal the
    // snapshot taken before the paste.
    QTest::newRow("a cancelled paste leaves the card unchanged")
        << u"Nitrati\t62\nCloruri\t41\n"_s << 3 << false << QStringList()
        << u"Attenzione: alcuni valori incollati non trovano posto nella scheda.\r\n\r\n1 valore inserito; 1 "
           u"parametro non trovato: Cloruri.\r\n\r\nSi vuole procedere con l'inserimento?"_s
        << QString();
    // When nothing can be placed the message is a warning, not a question, so the queued answer is
    // never read.
    QTest::newRow("nothing that fits")
        << u"Cloruri\t41\nSolfati\t60\n"_s << 3 << true << QStringList()
        << u"Attenzione: i valori incollati non trovano posto nella scheda.\r\n\r\nNessun valore inserito; 2 "
           u"parametri non trovati: Cloruri, Solfati."_s
        << QString();
}

void TestResultImportWindow::pasteBlocks() {
    QFETCH(QString, clipboard);
    QFETCH(int, startLine);
    QFETCH(bool, answer);
    QFETCH(QStringList, results);
    QFETCH(QString, message);
    QFETCH(QString, outOfLimit);

    Card c;
    const QStringList before = c.boxes();
    // The status text before the paste, which must stay the same when no value comes in.
    const QString status = c.w.panInfo->text();
    QGuiApplication::clipboard()->setText(clipboard);
    // The one answer is consumed by the confirmation, if the paste asks one.
    c.env.answers = {answer};
    QLineEdit* box = c.w.txtRisultato(startLine);
    box->setFocus(Qt::OtherFocusReason);
    // Ctrl+V on the focused result box is the path under test, not a direct call.
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);

    QCOMPARE(c.boxes(), withResults(before, results));
    QCOMPARE(c.outOfLimit(), outOfLimit);
    const QList<ShownMessage> shown = c.env.takeMessages();
    if (message.isEmpty()) {
        QVERIFY(shown.isEmpty());
    } else {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, message);
        // A message ending in '?' is the confirmation; any other message is a plain warning.
        QCOMPARE(shown[0].kind, message.endsWith(u'?') ? MsgKind::Confirmation : MsgKind::Warning);
    }
    // The card says what came in and that it is not saved; nothing changed says nothing.
    if (results.contains(u"15=<= 5"_s))
        QCOMPARE(c.w.panInfo->text(),
                 u"4 valori inseriti. Il carattere ≤ non può essere archiviato ed è stato "
                 u"sostituito con <=."_s +
                     kPlacedTail);
    else if (results.isEmpty())
        QCOMPARE(c.w.panInfo->text(), status);
    else
        QVERIFY2(c.w.panInfo->text().endsWith(kPlacedTail), qPrintable(c.w.panInfo->text()));
    // Placing values marks the card changed but writes nothing to disk.
    QVERIFY(!QFile::exists(c.env.path(u"2026.rap"_s)));
}

void TestResultImportWindow::singleValueAndTheBoxMenu() {
    Card c;
    // A single cell, with the line break a spreadsheet adds or without, pastes as any text does.
    QLineEdit* box = c.w.txtRisultato(3);
    box->setFocus(Qt::OtherFocusReason);
    QGuiApplication::clipboard()->setText(u"18"_s);
    // Both paste shortcuts insert "18" at the cursor like ordinary text, so two pastes give "1818"
    // and no message.
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(box->text(), u"1818"_s);
    QVERIFY(c.env.messages.isEmpty());

    // The box's own menu pastes a block the same way as the keys.
    QGuiApplication::clipboard()->setText(u"Nitrati\t18,5\nAmmonio\t0,03\n"_s);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(c.w.txtRisultato(20), &menuEvent);
    // The line edit's standard context menu is created as its child while the event is handled, so
    // it can be found here.
    QMenu* menu = c.w.txtRisultato(20)->findChild<QMenu*>();
    QVERIFY(menu);
    QAction* paste = nullptr;
    for (QAction* a : menu->actions())
        if (a->text().startsWith(QCoreApplication::translate("QLineEdit", "&Paste"))) paste = a;
    QVERIFY(paste);
    paste->trigger();
    menu->close();
    QCOMPARE(c.w.txtRisultato(3)->text(), u"18,5"_s);
    QCOMPARE(c.w.txtRisultato(5)->text(), u"0,03"_s);
    QCOMPARE(c.w.txtRisultato(20)->text(), QString());
    QCOMPARE(c.w.panInfo->text(), u"2 valori inseriti."_s + kPlacedTail);
}

void TestResultImportWindow::importWindow() {
    Card c;
    c.w.txtRisultato(5)->setText(u"0,04"_s);
    // An instrument's file without a header: its sample numbers, names, values and units.
    writeFileBytes(c.env.path(u"ICP_12-03.csv"_s), "25/2026,Nitrati,18.5,mg/l\n"
                                                   "25/2026,Ferro,0.02,mg/l\n"
                                                   "24/2026,Nitrati,22,mg/l\n"
                                                   "25/2026,Ammonio,0.05,mg/l\n"
                                                   "25/2026,Cloruri,41,mg/l\n");
    // Captured by reference, so reassigning it later points the chooser at the next file.
    QString chosen = c.env.path(u"ICP_12-03.csv"_s);
    // Only a chooser offering *.csv gets a file; any other chooser receives an empty string.
    c.env.onChooseFile = [&chosen](const QString&, const QString& filter) {
        return filter.contains(u"*.csv"_s) ? chosen : QString();
    };
    // The window as the user meets it; QCOMPARE leaves `drive`, the test fails after the window.
    int windows = 0;
    std::function<void(TfrmImportaRisultati*)> drive;
    // Runs for every modal dialog, counts it, and hands the import window to the current `drive`;
    // the dialog's own result is returned as its exec() result.
    c.env.onModal = [&](QDialog* d) {
        ++windows;
        // A failing QCOMPARE inside `drive` only returns from `drive`, so each stage checks
        // `currentTestFailed()` once the window is closed.
        if (auto* w = qobject_cast<TfrmImportaRisultati*>(d)) drive(w);
        return d->result();
    };

    // First file: the sample column is the user's only choice, and the instrument is named.
    drive = [&](TfrmImportaRisultati* w) {
        QCOMPARE(w->windowTitle(), u" Importa i risultati da un file dello strumento"_s);
        QVERIFY(
            w->lblFile->text().startsWith(u"File: ICP_12-03.csv  (UTF-8, separatore: virgola, 5 righe)"_s));
        QCOMPARE(w->grdFile->model()->rowCount(), 5);
        QCOMPARE(w->grdFile->model()->index(1, 1).data().toString(), u"Ferro"_s);
        QVERIFY(!w->chkIntestazione->isChecked());
        QCOMPARE(w->cboStrumento->currentText(), QString());
        // With no header and nothing remembered, the guessed columns are 2, 3 and 4 for parameter,
        // result and unit, with no sample column.
        QCOMPARE(w->cboColonnaParametro->currentText(), u"Colonna 2"_s);
        QCOMPARE(w->cboColonnaRisultato->currentText(), u"Colonna 3"_s);
        QCOMPARE(w->cboColonnaUM->currentText(), u"Colonna 4"_s);
        QCOMPARE(w->cboColonnaCampione->currentText(), u"(nessuna)"_s);
        // Row 3 repeats Nitrati and the first occurrence wins; row 2 keeps the unit conflict; row
        // 5 has no card line, so its line cell is blank.
        QCOMPARE(previewRows(w),
                 QStringList({u"1 | Nitrati | 18.5 | mg/l | 3 | Inserito"_s,
                              u"2 | Ferro | 0.02 | mg/l | 6 | Unità diversa: mg/l nel file, µg/l "
                              u"nella scheda"_s,
                              u"3 | Nitrati | 22 | mg/l | 3 | Parametro ripetuto: vale la riga 1"_s,
                              u"4 | Ammonio | 0.05 | mg/l | 5 | Inserito (sostituisce 0,04)"_s,
                              u"5 | Cloruri | 41 | mg/l |  | Parametro non presente nella scheda"_s}));
        // Only this card's sample.
        w->cboColonnaCampione->setFocus(Qt::OtherFocusReason);
        // One step down from "(nessuna)" picks "Colonna 1"; row 3 (index 2) then belongs to sample
        // 24/2026 and is excluded.
        QTest::keyClick(w->cboColonnaCampione, Qt::Key_Down);
        QCOMPARE(w->cboColonnaCampione->currentText(), u"Colonna 1"_s);
        QCOMPARE(w->preview().rowTexts(2).last(), u"Altro campione: 24/2026"_s);
        QCOMPARE(w->lblRiepilogo->text(),
                 u"2 valori inseriti; 1 parametro non trovato: Cloruri; 1 unità diversa "
                 u"alla riga 6; 1 riga di un altro campione."_s);
        // Naming the instrument is what makes the chosen columns be remembered on import.
        typeInto(w->cboStrumento, u"ICP"_s);
        QTest::mouseClick(w->btnImporta, Qt::LeftButton);
    };
    QTest::keyClick(&c.w, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(windows, 1);
    QCOMPARE(c.env.chooserTitles, QStringList{u"Importa i risultati da un file dello strumento"_s});
    // Values arrive as the file wrote them, with a decimal point, and are marked modified as typed
    // ones are.
    QCOMPARE(c.w.txtRisultato(3)->text(), u"18.5"_s);
    QCOMPARE(c.w.txtRisultato(5)->text(), u"0.05"_s);
    QVERIFY(c.w.txtRisultato(3)->isModified() && c.w.txtRisultato(5)->isModified());
    QCOMPARE(c.w.txtRisultato(6)->text(), QString());
    QCOMPARE(c.w.panInfo->text(),
             u"2 valori inseriti; 1 parametro non trovato: Cloruri; 1 unità diversa alla "
             u"riga 6; 1 riga di un altro campione."_s +
                 kPlacedTail);
    const QByteArray ini = fileBytes(c.env.path(u"Campionix.ini"_s));
    // Columns are stored 1-based, as the "Colonna N" choices read, with CRLF line ends.
    QVERIFY2(ini.contains("Strumento1=ICP\r\nStrumento1 Parametro=2\r\nStrumento1 Risultato=3\r\nStrumento1 "
                          "UM=4\r\nStrumento1 Campione=1\r\n"),
             ini.constData());
    QVERIFY(ini.contains("Cartella=" + c.env.folder().toUtf8() + "\r\n"));
    QVERIFY(c.env.messages.isEmpty());

    // The next file of the instrument needs no choice at all: Importa has the focus.
    writeFileBytes(c.env.path(u"ICP_13-03.csv"_s), "25/2026,Nitriti,0.01,mg/l\n26/2026,Nitriti,0.3,mg/l\n");
    chosen = c.env.path(u"ICP_13-03.csv"_s);
    drive = [&](TfrmImportaRisultati* w) {
        // The remembered instrument and its sample column are already selected, and Importa has
        // focus, so Space alone imports.
        QCOMPARE(w->cboStrumento->currentText(), u"ICP"_s);
        QCOMPARE(w->cboColonnaCampione->currentText(), u"Colonna 1"_s);
        QCOMPARE(previewRows(w), QStringList({u"1 | Nitriti | 0.01 | mg/l | 4 | Inserito"_s,
                                              u"2 | Nitriti | 0.3 | mg/l |  | Altro campione: 26/2026"_s}));
        QCOMPARE(w->focusWidget(), w->btnImporta);
        QTest::keyClick(w->btnImporta, Qt::Key_Space);
    };
    QTest::mouseClick(c.w.cmdImportaRisultati, Qt::LeftButton);
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(windows, 2);
    QCOMPARE(c.w.txtRisultato(4)->text(), u"0.01"_s);
    QCOMPARE(c.w.panInfo->text(), u"1 valore inserito; 1 riga di un altro campione."_s + kPlacedTail);

    // Annulla changes nothing.
    const QStringList before = c.boxes();
    // Overwriting the same file gives a preview that would replace 0.01; Annulla must leave every
    // box, including its modified flag, as in the snapshot.
    writeFileBytes(c.env.path(u"ICP_13-03.csv"_s), "25/2026,Nitriti,9,mg/l\n");
    drive = [&](TfrmImportaRisultati* w) {
        QCOMPARE(previewRows(w),
                 QStringList({u"1 | Nitriti | 9 | mg/l | 4 | Inserito (sostituisce 0.01)"_s}));
        QTest::mouseClick(w->btnAnnulla, Qt::LeftButton);
    };
    QTest::mouseClick(c.w.cmdImportaRisultati, Qt::LeftButton);
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(windows, 3);
    QCOMPARE(c.boxes(), before);
}

void TestResultImportWindow::filesThatCannotBeTaken() {
    Card c;
    struct Case {
        QByteArray bytes;
        QString message;
    };
    // Two contents rejected before any window opens: bytes that are not text, and a file with only
    // blank lines.
    const Case cases[] = {
        {QByteArray("PK\x03\x04\x14\x00\x06\x00", 8), u"Attenzione: il file risultati.csv non è un file di "
                                                      u"testo. Salvarlo in formato CSV dal programma dello "
                                                      u"strumento o dal foglio di calcolo."_s},
        {QByteArray("\r\n\r\n"), u"Attenzione: il file risultati.csv non contiene righe."_s},
    };
    const QString path = c.env.path(u"risultati.csv"_s);
    c.env.onChooseFile = [&path](const QString&, const QString&) { return path; };
    for (const Case& k : cases) {
        writeFileBytes(path, k.bytes);
        QTest::mouseClick(c.w.cmdImportaRisultati, Qt::LeftButton);
        QCOMPARE(c.env.takeMessages(), QList<ShownMessage>{warning(k.message)});
    }
    // A file that no longer exists gives the read warning instead.
    QFile::remove(path);
    QTest::mouseClick(c.w.cmdImportaRisultati, Qt::LeftButton);
    QCOMPARE(c.env.takeMessages(),
             QList<ShownMessage>{warning(u"Attenzione: non è possibile leggere il file risultati.csv."_s)});
    // No case reached the import window.
    QVERIFY(c.env.modalNames.isEmpty());
}

// The values still come in; only the instrument's columns are not remembered, and the user hears it.
void TestResultImportWindow::settingsThatCannotBeWritten() {
    Card c;
    writeFileBytes(c.env.path(u"ICP.csv"_s), "Nitrati;18\n");
    c.env.onChooseFile = [&c](const QString&, const QString&) { return c.env.path(u"ICP.csv"_s); };
    // Names the instrument and imports at once, so the column settings must be written.
    c.env.onModal = [](QDialog* d) {
        if (auto* w = qobject_cast<TfrmImportaRisultati*>(d)) {
            typeInto(w->cboStrumento, u"ICP"_s);
            w->btnImporta->click();
        }
        return d->result();
    };
    // While `full` is in scope, writes, syncs and renames in the test folder fail.
    fault::Scope full(c.env.folder(), fault::Write | fault::Sync | fault::Rename);
    QTest::mouseClick(c.w.cmdImportaRisultati, Qt::LeftButton);
    // Confirms that the injected faults were actually hit.
    QVERIFY(fault::failures() > 0);
    QCOMPARE(c.w.txtRisultato(3)->text(), u"18"_s);
    QCOMPARE(
        c.env.takeMessages(),
        QList<ShownMessage>{warning(u"Attenzione: i risultati sono stati inseriti, ma non è stato possibile "
                                    u"ricordare le colonne dello strumento nel file Campionix.ini.\n\r\n\r"
                                    u"Accertarsi di possedere i privilegi di scrittura nella cartella di "
                                    u"installazione del programma."_s)});
    // A failed settings write leaves no Campionix.ini behind, not even a partial one.
    QVERIFY(!QFile::exists(c.env.path(u"Campionix.ini"_s)));
}

QTEST_MAIN(TestResultImportWindow)
#include "tst_resultimport.moc"
