// Results out of limit on the report card (the flagged box, the count, the mark)
// and the list of the year's reports with results out of limit.
#include "core/programfolder.h"
#include "reports/frmrapporti.h"
#include "reports/reportlists.h"
#include "storage/records.h"
#include "support/accessibility.h"
#include "support/files.h"
#include "support/testenv.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QtTest>

using namespace campionix;
using namespace campionix::test;
using namespace Qt::StringLiterals;

namespace {

// A sample text long enough to push one line of the out-of-limit list past 160 characters.
const QString kLongSample = u"Acqua destinata al consumo umano prelevata al rubinetto della cucina"_s;

// One results line of a report: its number n, its texts and, optionally, its unit.
struct Line {
    int n;
    QString parametro, risultato, limite;
    QString um = QString();
};

// Builds one archive record with a fixed laboratory, date and analysis, and Consegnato set to kNo.
// Records joined back to back make an archive file.
QByteArray report(const QString& cliente, const QString& numero, const QList<Line>& lines,
                  const QString& campione = u"Acqua"_s) {
    TSchedaRapporto r;
    r.setText(u"Laboratorio", u"Laboratorio Alfa"_s);
    r.setText(u"Cliente", cliente);
    r.setText(u"NumRap", numero);
    r.setText(u"Data", u"10/03/2025"_s);
    r.setText(u"Analisi", u"Chimica"_s);
    r.setText(u"Campione", campione);
    r.setText(u"Consegnato", kNo);
    for (const Line& l : lines) {
        // The field key is the prefix plus a two-digit line number: 5 gives "05" and so
        // Parametro05, while 30 stays "30".
        const QString k = QString::number(l.n).rightJustified(2, u'0');
        r.setText(u"Parametro"_s + k, l.parametro);
        r.setText(u"Risultato"_s + k, l.risultato);
        r.setText(u"Limite"_s + k, l.limite);
        r.setText(u"UM"_s + k, l.um);
    }
    return r.bytes();
}

// What the out-of-limit list puts first, then the report line of the lists.
QString listed(const QString& head, const QString& cliente, const QString& numero,
               const QString& campione = u"Acqua"_s) {
    // Pads each part to a fixed column: head to 49, client to 30, number to 12 and analysis to 35,
    // each followed by two spaces. The sample comes last and is not padded, so a long sample
    // lengthens the whole line.
    return head.leftJustified(49) + u"  "_s + cliente.leftJustified(30) + u"  N. "_s +
           numero.leftJustified(12) + u"  Data: 10/03/2025  "_s + u"Chimica"_s.leftJustified(35) +
           u"  Campione: "_s + campione;
}

// A test folder plus a report card window pointed at that folder's 2025 archive. The window is
// shown and activated so that focus and typing behave as for a user.
struct Card {
    // Declared before the window, so the folder exists before the card is built and outlives it.
    TestEnv env;
    TfrmRapporti w;
    Card() {
        // The card reads and writes the archive named in this label.
        w.lblFile->setText(archive());
        w.show();
        w.activateWindow();
        // Only warns, so a window that never becomes active still lets the test run and fail on
        // its checks.
        if (!QTest::qWaitForWindowActive(&w)) qWarning("report card not active");
    }
    QString archive() const { return env.path(u"2025.rap"_s); }
    // A result box counts as flagged when its style sheet carries the red used for results out of
    // limit.
    bool flagged(int line) const { return w.txtRisultato(line)->styleSheet().contains(u"#D01818"_s); }
    // Gives empty text while the label is hidden, so "no results out of limit" compares equal to
    // QString().
    QString count() const { return w.lblFuoriLimite->isHidden() ? QString() : w.lblFuoriLimite->text(); }
};

// With CAMPIONIX_SHOTS set, the window as the user sees it at 1366 x 768.
void shot(QWidget* w, const QString& name) {
    // Does nothing unless CAMPIONIX_SHOTS names a folder. The picture is saved there as name.png.
    if (!qEnvironmentVariableIsSet("CAMPIONIX_SHOTS")) return;
    // Dialogs keep their own size. A main window is first taken out of the maximised state so that
    // the resize takes effect.
    if (w->isWindow() && !qobject_cast<QDialog*>(w)) {
        w->setWindowState(Qt::WindowNoState);
        w->resize(1366, 768);
    }
    w->show();
    // A short wait lets layout and painting settle before the grab.
    QTest::qWait(50);
    w->grab().save(QString::fromLocal8Bit(qgetenv("CAMPIONIX_SHOTS")) + u'/' + name + u".png"_s);
}

// Sends an enter event at (2, 2) straight to the widget, which is enough for its hover handling
// without moving the real mouse.
void hover(QWidget* w) {
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(w, &e);
}

} // namespace

class TestOutOfLimit : public QObject {
    Q_OBJECT
  private slots:
    void typingFlagsTheResult();
    void loadImportAndNewJudgeAgain();
    void storedAsTyped();
    void list();
};

void TestOutOfLimit::typingFlagsTheResult() {
    Card c;
    QTest::mouseClick(c.w.btnRisultati_A, Qt::LeftButton);
    QCOMPARE(c.count(), QString());
    QVERIFY(c.w.shpFuoriLimite->isHidden());

    // The limit goes in before the result, so the result is judged as it is typed. "50 mg/l" reads
    // as a maximum of 50.
    typeCharacters(c.w.txtLimite(2), u"50 mg/l"_s);
    typeCharacters(c.w.txtRisultato(2), u"62"_s);
    const QString why = u"Risultato fuori limite: 62 supera il massimo 50."_s;
    QCOMPARE(c.w.panInfo->text(), why);
    QCOMPARE(c.count(), u"Risultati fuori limite: 1"_s);
    QVERIFY(!c.w.shpFuoriLimite->isHidden());
    // The focus look wins while the box has the focus; the flag shows once it leaves.
    QVERIFY(!c.flagged(2));
    c.w.txtLimite(2)->setFocus(Qt::OtherFocusReason);
    QVERIFY(c.flagged(2));
    // A flagged box also gets a pale red background.
    QVERIFY(c.w.txtRisultato(2)->styleSheet().contains(u"#FFE1E1"_s));
    // Hover and focus say why.
    c.w.panInfo->setText(u"x"_s);
    hover(c.w.txtRisultato(2));
    QCOMPARE(c.w.panInfo->text(), why);
    c.w.panInfo->setText(u"x"_s);
    c.w.txtRisultato(2)->setFocus(Qt::OtherFocusReason);
    QCOMPARE(c.w.panInfo->text(), why);
    // A conforming box says nothing on hover.
    typeCharacters(c.w.txtRisultato(3), u"7"_s);
    c.w.panInfo->setText(u"x"_s);
    hover(c.w.txtRisultato(3));
    QCOMPARE(c.w.panInfo->text(), u"x"_s);

    // A range and a minimum, typed in either order.
    typeCharacters(c.w.txtRisultato(4), u"10,2"_s);
    // The result alone changes nothing. Setting the limit afterwards, even with setText instead of
    // typing, judges the line and raises the count to 2.
    QCOMPARE(c.count(), u"Risultati fuori limite: 1"_s);
    c.w.txtLimite(4)->setText(u"6,5 ÷ 9,5"_s);
    QCOMPARE(c.count(), u"Risultati fuori limite: 2"_s);
    // The range typed with ÷ is named in the reason with an en dash.
    QCOMPARE(c.w.txtRisultato(4)->toolTip(),
             u"Risultato fuori limite: 10,2 è fuori dall'intervallo 6,5 – 9,5."_s);
    typeCharacters(c.w.txtLimite(5), u"≥ 10"_s); // kept as ">= 10"
    typeCharacters(c.w.txtRisultato(5), u"9"_s);
    QCOMPARE(c.w.panInfo->text(), u"Risultato fuori limite: 9 è inferiore al minimo 10."_s);
    QCOMPARE(c.count(), u"Risultati fuori limite: 3"_s);
    // The same count is put on the results button's accessible description, for screen readers.
    QCOMPARE(c.w.btnRisultati_A->accessibleDescription(), u"Risultati fuori limite: 3"_s);

    if (qEnvironmentVariableIsSet("CAMPIONIX_SHOTS")) {
        const QStringList names = {u"pH"_s, u"Nitrati"_s, u"Cloruri"_s, u"Conducibilità"_s,
                                   u"Ossigeno disciolto"_s};
        const QStringList units = {QString(), u"mg/l"_s, u"mg/l"_s, u"unità pH"_s, u"mg/l"_s};
        for (int line = 1; line <= 5; ++line) {
            c.w.txtParametro(line)->setText(names[line - 1]);
            c.w.txtMetodo(line)->setText(u"APAT CNR IRSA 2060 Man 29 2003"_s);
            c.w.txtUM(line)->setText(units[line - 1]);
        }
        c.w.txtParametro(3)->setText(u"Cloruri"_s);
        c.w.txtLimite(3)->setText(u"250"_s);
        c.w.txtParametro(4)->setText(u"pH"_s);
        c.w.txtParametro(1)->setText(u"Torbidità"_s);
        c.w.txtUM(1)->setText(u"NTU"_s);
        c.w.txtLimite(1)->setText(u"max 1"_s);
        c.w.txtRisultato(1)->setText(u"0,4"_s);
        c.w.txtOsservazioni->setFocus(Qt::OtherFocusReason);
        hover(c.w.txtRisultato(2));
        shot(&c.w, u"risultati_fuori_limite"_s);
        QTest::mouseClick(c.w.btnDatiGen_B, Qt::LeftButton);
        shot(&c.w, u"dati_generali_segno"_s);
        QTest::mouseClick(c.w.btnRisultati_A, Qt::LeftButton);
        c.w.txtParametro(1)->clear();
        c.w.txtLimite(1)->clear();
        c.w.txtRisultato(1)->clear();
    }

    // Corrected results clear their flags; the label and the mark go with the last one.
    for (int line : {2, 4, 5}) {
        c.w.txtRisultato(line)->clear();
        typeCharacters(c.w.txtRisultato(line), line == 5 ? u"12"_s : u"8"_s);
    }
    // Moves the focus out of the last typed box, so any flag still set would show in its style
    // sheet.
    c.w.txtParametro(1)->setFocus(Qt::OtherFocusReason);
    for (int line : {2, 4, 5})
        QVERIFY(!c.flagged(line));
    QCOMPARE(c.count(), QString());
    QVERIFY(c.w.shpFuoriLimite->isHidden());
    // Not understood is never flagged.
    typeCharacters(c.w.txtLimite(6), u"1.200"_s);
    typeCharacters(c.w.txtRisultato(6), u"5000"_s);
    typeCharacters(c.w.txtLimite(7), u"≤ 50"_s);
    QCOMPARE(c.w.txtLimite(7)->text(), u"<= 50"_s);
    typeCharacters(c.w.txtRisultato(7), u"assente"_s);
    QCOMPARE(c.count(), QString());
    // After the number, only the line's own unit: a unit typed in its box judges the line again.
    typeCharacters(c.w.txtUM(8), u"mg/l"_s);
    typeCharacters(c.w.txtLimite(8), u"50"_s);
    typeCharacters(c.w.txtRisultato(8), u"627,8xx"_s);
    typeCharacters(c.w.txtLimite(9), u"50"_s);
    typeCharacters(c.w.txtRisultato(9), u"62 mg/L"_s);
    QCOMPARE(c.count(), QString());
    typeCharacters(c.w.txtUM(9), u"mg/l"_s);
    QCOMPARE(c.count(), u"Risultati fuori limite: 1"_s);
    // The reason quotes the result as typed, unit included.
    QCOMPARE(c.w.txtRisultato(9)->toolTip(), u"Risultato fuori limite: 62 mg/L supera il massimo 50."_s);
}

void TestOutOfLimit::loadImportAndNewJudgeAgain() {
    Card c;
    writeFileBytes(c.archive(),
                   report(u"Rossi"_s, u"1"_s,
                          {{5, u"Nitriti"_s, u"0,8"_s, u"0,5"_s}, {7, u"Cloro"_s, u"3"_s, u">= 5"_s}}));
    // Loading record 1 judges all its lines.
    QTest::mouseClick(c.w.cmdPrimo, Qt::LeftButton);
    QCOMPARE(c.w.lblPosizione->text(), u"1"_s);
    QCOMPARE(c.count(), u"Risultati fuori limite: 2"_s);
    QVERIFY(c.flagged(5) && c.flagged(7));
    QVERIFY(!c.w.shpFuoriLimite->isHidden());

    // A model whose limits the results meet.
    TSchedaModello m;
    m.setText(u"Analisi", u"Potabilità"_s);
    m.setText(u"Campione", u"Acqua"_s);
    m.setText(u"Parametro05", u"Nitriti"_s);
    m.setText(u"Limite05", u"max 1"_s);
    writeFileBytes(c.env.path(kModelliFile), m.bytes());
    // Stands in for the model list: it picks the first row by double-click and returns the
    // dialog's result as exec would.
    c.env.onModal = [](QDialog* d) {
        auto* w = static_cast<ListWindow*>(d);
        w->selectRow(0);
        w->lstRecordsDblClick();
        return w->result();
    };
    QTest::mouseClick(c.w.cmdImporta, Qt::LeftButton);
    QCOMPARE(c.w.txtLimite(5)->text(), u"max 1"_s);
    QCOMPARE(c.w.txtLimite(7)->text(), QString());
    QCOMPARE(c.count(), QString());
    QVERIFY(!c.flagged(5) && !c.flagged(7));

    // The import was not saved, so reloading the record brings back its own limits and both flags.
    QTest::mouseClick(c.w.cmdUltimo, Qt::LeftButton);
    QCOMPARE(c.count(), u"Risultati fuori limite: 2"_s);
    QTest::mouseClick(c.w.cmdNuovo, Qt::LeftButton);
    QCOMPARE(c.w.lblPosizione->text(), QString());
    QCOMPARE(c.count(), QString());
    QVERIFY(c.w.shpFuoriLimite->isHidden());
    // Every one of the 30 result boxes must lose its style, flag or not.
    for (int line = 1; line <= 30; ++line)
        QVERIFY(c.w.txtRisultato(line)->styleSheet().isEmpty());
}

// A flagged card is stored exactly as typed.
void TestOutOfLimit::storedAsTyped() {
    Card c;
    c.w.txtLaboratorio->setText(u"Laboratorio Alfa"_s);
    c.w.txtCliente->setText(u"Rossi"_s);
    c.w.txtNumRap->setText(u"1"_s);
    c.w.txtData->setText(u"10/03/2025"_s);
    c.w.txtAnalisi->setText(u"Chimica"_s);
    c.w.txtCampione->setText(u"Acqua"_s);
    c.w.txtParametro(2)->setText(u"Nitrati"_s);
    // The blanks around the result are dropped in the stored record, as the expected "62" below
    // shows.
    c.w.txtRisultato(2)->setText(u" 62 "_s);
    c.w.txtLimite(2)->setText(u"50"_s);
    QCOMPARE(c.count(), u"Risultati fuori limite: 1"_s);
    QTest::mouseClick(c.w.cmdSalva, Qt::LeftButton);
    QFile f(c.archive());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray stored = f.readAll();
    // The file holds exactly one record.
    QCOMPARE(stored.size(), qsizetype(TSchedaRapporto::Size));
    TSchedaRapporto expected;
    // The expected record holds only the typed fields and Consegnato set to kNo. Any extra byte
    // written because of the flag would make the comparison fail.
    for (const auto& [field, value] : QList<std::pair<QString, QString>>{
             {u"Laboratorio"_s, u"Laboratorio Alfa"_s},
             {u"Cliente"_s, u"Rossi"_s},
             {u"NumRap"_s, u"1"_s},
             {u"Data"_s, u"10/03/2025"_s},
             {u"Analisi"_s, u"Chimica"_s},
             {u"Campione"_s, u"Acqua"_s},
             {u"Parametro02"_s, u"Nitrati"_s},
             {u"Risultato02"_s, u"62"_s},
             {u"Limite02"_s, u"50"_s},
             {u"Consegnato"_s, kNo},
         })
        expected.setText(field, value);
    QCOMPARE(stored, expected.bytes());
}

// Of the seven reports, only Rossi (Nitrati and Ferro), Neri, Gialli and Bruni have results out of
// limit. Verdi's results are never read as numbers, Bianchi's pH is within range, and Rosa's
// result carries letters that are not its unit.
void TestOutOfLimit::list() {
    Card c;
    writeFileBytes(c.archive(),
                   report(u"Rossi"_s, u"1"_s,
                          {{1, u"pH"_s, u"7,2"_s, u"6,5 - 9,5"_s},
                           {2, u"Nitrati"_s, u"62"_s, u"50 mg/l"_s},
                           {3, u"Ferro"_s, u"300"_s, u"200 µg/l"_s}}) +
                       report(u"Bianchi"_s, u"2"_s, {{1, u"pH"_s, u"7"_s, u"6,5 - 9,5"_s}}) +
                       report(u"Verdi"_s, u"3"_s,
                              {{1, u"Arsenico"_s, u"< 0,5"_s, u"0,2"_s},
                               {2, u"Coliformi"_s, u"assente"_s, u"0"_s},
                               {3, u"Ferro"_s, u"1.200"_s, u"200"_s}}) +
                       report(u"Neri"_s, u"4"_s, {{30, u"Cloro"_s, u"5"_s, u">= 10"_s}}) +
                       report(u"Gialli"_s, u"5"_s, {{9, QString(), u"10"_s, u"max 5"_s}}) +
                       report(u"Bruni"_s, u"6"_s,
                              {{1, u"Torbidità"_s, u"1,5 NTU"_s, u"max 1 NTU"_s, u"NTU"_s}}, kLongSample) +
                       // Letters after the result that are not the line's unit: not judged.
                       report(u"Rosa"_s, u"7"_s, {{2, u"Nitrati"_s, u"627,8xx"_s, u"50"_s, u"mg/l"_s}}));
    QStringList lines;
    QString caption;
    QString title;
    int widest = 0;
    // Starts at -1, so if the list never opens, the check needing more than 1600 fails.
    int needed = -1;
    // Copies what the list shows, then picks the first row as a user would, so the card loads that
    // report.
    c.env.onModal = [&](QDialog* d) {
        auto* w = static_cast<TfrmFuoriLimite*>(d);
        caption = w->windowTitle();
        lines = w->lines();
        title = w->listTitle();
        // `widest` is the width the list gives its first item. `needed` is the pixel width of
        // Bruni's long line.
        widest = w->lstRecords->sizeHintForIndex(w->lstRecords->model()->index(0, 0)).width();
        needed = QFontMetrics(w->lstRecords->font()).horizontalAdvance(w->lines().at(2));
        shot(w, u"lista_fuori_limite"_s);
        w->selectRow(0);
        w->lstRecordsDblClick();
        return w->result();
    };
    QVERIFY(c.w.cmdFuoriLimite->isEnabled());
    // Ctrl+Shift+L opens the list even while the focus is in a text box.
    QTest::keyClick(c.w.txtCliente, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(c.env.modalNames, QStringList{u"frmFuoriLimite"_s});
    QCOMPARE(caption, u" Rapporti con risultati fuori limite"_s);
    QCOMPARE(title, u"Riepilogo rapporti con risultati fuori limite"_s);
    // The count and the first parameter lead; the count sorts as a number.
    QCOMPARE(lines, QStringList({listed(u"Fuori limite:  1 (Cloro)"_s, u"Neri"_s, u"4"_s),
                                 listed(u"Fuori limite:  1 (riga 9)"_s, u"Gialli"_s, u"5"_s),
                                 listed(u"Fuori limite:  1 (Torbidità)"_s, u"Bruni"_s, u"6"_s, kLongSample),
                                 listed(u"Fuori limite:  2 (Nitrati)"_s, u"Rossi"_s, u"1"_s)}));
    // A long sample makes a long line: the items grow to the longest line.
    QVERIFY(lines.at(2).size() > 160);
    // Every item is as wide as the longest line, and the 1600-pixel floor keeps the test honest
    // about that line being long.
    QVERIFY2(widest >= needed && needed > 1600, qPrintable(u"%1 %2"_s.arg(widest).arg(needed)));
    // The pick shows the report with its position, flagged.
    QCOMPARE(c.w.txtCliente->text(), u"Neri"_s);
    QCOMPARE(c.w.lblPosizione->text(), u"4"_s);
    QCOMPARE(c.count(), u"Risultati fuori limite: 1"_s);
    QVERIFY(c.flagged(30));
    // Opening the list and picking a report shows no message box.
    QVERIFY(c.env.messages.isEmpty());
}

QTEST_MAIN(TestOutOfLimit)
#include "tst_outoflimit.moc"
