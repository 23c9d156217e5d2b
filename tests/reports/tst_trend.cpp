// A parameter's trend for a client across the yearly archives: the points
// found, the chart, the picture, the printout and the way back to the card.
#include "reports/frmandamento.h"
#include "reports/frmrapporti.h"
#include "storage/records.h"
#include "support/files.h"
#include "support/pdftools.h"
#include "support/testenv.h"
#include "ui/widgets.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QValueAxis>
#include <QtTest>

using namespace campionix;
using namespace campionix::test;
using namespace Qt::StringLiterals;

namespace {

// One numbered row of a report: n becomes the two-digit suffix of the row's fields, and the four
// texts fill that row's parameter, unit, result and limit fields.
struct Line {
    int n;
    QString parametro, um, risultato, limite;
};

// Builds a single report record with fixed analysis and sample texts and returns its raw bytes, so
// several calls joined with + make a yearly archive file. An empty dataPrel leaves the sampling
// date blank, and the tests then expect the report date to be shown.
QByteArray report(const QString& cliente, const QString& numero, const QString& data, const QString& dataPrel,
                  const QList<Line>& lines) {
    TSchedaRapporto r;
    r.setText(u"Cliente", cliente);
    r.setText(u"NumRap", numero);
    r.setText(u"Data", data);
    r.setText(u"DataPrel", dataPrel);
    r.setText(u"Analisi", u"Chimica"_s);
    r.setText(u"Campione", u"Acqua di pozzo"_s);
    for (const Line& l : lines) {
        // Pads the row number to two digits: n = 3 gives "03" and so the fields Parametro03, UM03,
        // Risultato03 and Limite03; a number of 10 or more is used as it is.
        const QString k = QString::number(l.n).rightJustified(2, u'0');
        r.setText(u"Parametro"_s + k, l.parametro);
        r.setText(u"UM"_s + k, l.um);
        r.setText(u"Risultato"_s + k, l.risultato);
        r.setText(u"Limite"_s + k, l.limite);
    }
    return r.bytes();
}

// A record whose client field claims 255 characters over bytes that were never its text.
QByteArray damaged() {
    // Starts from a well-formed record for Rossi Srl, number 99, so only the bytes changed below
    // make it unreadable; no 99/2023 row is expected in the trend.
    QByteArray r = report(u"Rossi Srl"_s, u"99"_s, u"01/01/2023"_s, QString(),
                          {{1, u"Nitrati"_s, u"mg/l"_s, u"1"_s, u"50"_s}});
    // Sets byte 745 to 0xFF, then the loop fills bytes 755 through 795 with '#', leaving bytes 746
    // to 754 as the record wrote them.
    r[745] = char(0xFF);
    for (int i = 746 + 9; i < 796; ++i)
        r[i] = '#';
    return r;
}

// Fixture shared by the window tests: archives for 2022, 2023 and 2024, two files whose names are
// not a four-digit year, and a report card that looks as if it had loaded the 2024 archive. env is
// declared before w, so the environment exists when the card is built and outlives it.
struct Card {
    TestEnv env;
    TfrmRapporti w;
    Card() {
        // The 2022 archive holds three reports in this order: number 4, then number 1 for " ROSSI
        // SRL " with NITRATI at row 3, then number 2 for "Rossi Srl & C.". The expected points
        // keep the first two, since case and outer spaces of client and parameter are ignored.
        // They drop the third as another client and list number 1 first, because rows follow the
        // date and not the file order.
        writeFileBytes(env.path(u"2022.rap"_s),
                       report(u"Rossi Srl"_s, u"4"_s, u"20/06/2022"_s, u"15/06/2022"_s,
                              {{2, u"Nitrati"_s, u"mg/l"_s, u"40"_s, u"50"_s},
                               {3, u"pH"_s, QString(), u"7"_s, u"6,5 - 9,5"_s}}) +
                           report(u" ROSSI SRL "_s, u"1"_s, u"01/02/2022"_s, QString(),
                                  {{3, u"NITRATI"_s, u"mg/l"_s, u"62"_s, u"<= 50"_s}}) +
                           report(u"Rossi Srl & C."_s, u"2"_s, u"03/02/2022"_s, QString(),
                                  {{1, u"Nitrati"_s, u"mg/l"_s, u"70"_s, u"50"_s}}));
        // The 2023 archive starts with the damaged record and ends with 500 bytes of 'x' after
        // report 7; neither adds a row or a message. Report 7 has the impossible sampling date
        // 31/02/2023, and its row is expected under the report date 10/03/2023.
        writeFileBytes(env.path(u"2023.rap"_s),
                       damaged() +
                           report(u"rossi srl"_s, u"7"_s, u"10/03/2023"_s, u"31/02/2023"_s,
                                  {{1, u" nitrati "_s, u"mg/l"_s, u"< 5"_s, u"50"_s}}) +
                           QByteArray(500, 'x'));
        // The 2024 archive is the card's own file; its Ferro row puts Ferro among the offered
        // parameters, and Nitrati at row 2 gives the fourth point.
        writeFileBytes(env.path(u"2024.rap"_s),
                       report(u"Rossi Srl"_s, u"3/2024"_s, u"06/05/2024"_s, u"05/05/2024"_s,
                              {{1, u"Ferro"_s, u"µg/l"_s, u"120"_s, u"200"_s},
                               {2, u"Nitrati"_s, u"mg/l"_s, u"45"_s, u"50"_s}}));
        // Not yearly archives.
        writeFileBytes(env.path(u"20255.rap"_s), report(u"Rossi Srl"_s, u"8"_s, u"01/01/2025"_s, QString(),
                                                        {{1, u"Nitrati"_s, u"mg/l"_s, u"1"_s, u"50"_s}}));
        writeFileBytes(env.path(u"2021.rap.bak"_s), report(u"Rossi Srl"_s, u"9"_s, u"01/01/2021"_s, QString(),
                                                           {{1, u"Nitrati"_s, u"mg/l"_s, u"1"_s, u"50"_s}}));
        w.show(); // a card shown is a new card
        // Points the card at the 2024 archive with that year's title; the double-click test
        // expects both to change to 2022.
        w.lblFile->setText(env.path(u"2024.rap"_s));
        w.setWindowTitle(u" Campionix - Rapporti di prova anno 2024"_s);
        w.txtCliente->setText(u"Rossi Srl"_s);
        w.txtParametro(1)->setText(u"Ferro"_s);
        w.txtParametro(2)->setText(u"Nitrati"_s);
        w.activateWindow();
        // A window that never becomes active only logs a warning; the test goes on and its own
        // checks decide.
        if (!QTest::qWaitForWindowActive(&w)) qWarning("report card not active");
        // The shortcut test sends Ctrl+Shift+T from this box and expects row 2's parameter,
        // Nitrati, preselected.
        w.txtRisultato(2)->setFocus(Qt::OtherFocusReason);
    }
};

// Joins each table row's cells with " | ", so a whole row compares as one string such as
// "05/05/2024 | 3/2024 | 45 | mg/l | 50 | Conforme"; an empty table gives an empty list.
QStringList rows(const TfrmAndamento* w) {
    QStringList out;
    for (int r = 0; r < w->table().rowCount(); ++r)
        out << w->table().rowTexts(r).join(u" | "_s);
    return out;
}

} // namespace

class TestTrend : public QObject {
    Q_OBJECT
  private slots:
    void pointsInDateOrder();
    void unitsDisagree();
    void noMatch();
    void pictureAndPrintout();
    void doubleClickSwitchesYear();
    void valueAxis_data();
    void valueAxis();
};

void TestTrend::pointsInDateOrder() {
    Card c;
    QStringList shown;
    QString client, parameter;
    QStringList parameters;
    int plotted = -1;
    QString warning;
    // The handler receives each modal dialog opened; one that is not the trend window returns 0
    // uninspected, and the modalNames check below would show it.
    c.env.onModal = [&](QDialog* d) {
        auto* w = qobject_cast<TfrmAndamento*>(d);
        if (!w) return 0;
        client = w->txtCliente->text();
        parameter = w->cboParametro->currentText();
        for (int i = 0; i < w->cboParametro->count(); ++i)
            parameters << w->cboParametro->itemText(i);
        w->btnMostra->click();
        shown = rows(w);
        plotted = w->plottedPoints();
        // A hidden label counts as no warning, so text left in it while hidden does not fail the
        // check.
        warning = w->lblAvviso->isHidden() ? QString() : w->lblAvviso->text();
        return 0;
    };
    QTest::keyClick(c.w.txtRisultato(2), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(c.env.modalNames, QStringList{u"frmAndamento"_s});
    QCOMPARE(client, u"Rossi Srl"_s);
    QCOMPARE(parameter, u"Nitrati"_s);
    // The parameter list comes from the client's reports in every archive: pH is only in 2022,
    // Ferro only in 2024, and NITRATI and " nitrati " add no entries of their own.
    QCOMPARE(parameters, QStringList({u"Ferro"_s, u"Nitrati"_s, u"pH"_s}));
    // Each row is date, number with year, result, unit, limit and verdict. The date is the
    // sampling date when valid and the report date otherwise: 15/06/2022 for report 4, 10/03/2023
    // for report 7. Number 3/2024 already holds a year and stays as stored, while 1 becomes
    // 1/2022; 62 against "<= 50" is out of limit.
    QCOMPARE(shown, QStringList({
                        u"01/02/2022 | 1/2022 | 62 | mg/l | <= 50 | Fuori limite"_s,
                        u"15/06/2022 | 4/2022 | 40 | mg/l | 50 | Conforme"_s,
                        u"10/03/2023 | 7/2023 | < 5 | mg/l | 50 | Conforme"_s,
                        u"05/05/2024 | 3/2024 | 45 | mg/l | 50 | Conforme"_s,
                    }));
    // The censored result is in the table only.
    QCOMPARE(plotted, 3);
    QCOMPARE(warning, QString());
    // No message box is expected, so the damaged record, the trailing bytes and the two non-yearly
    // files are passed over silently.
    QVERIFY(c.env.messages.isEmpty());
}

// A 2025 report gives Nitrati in µg/l; with two units the table lists all five results, the chart
// draws none and the label names the units, mg/l first.
void TestTrend::unitsDisagree() {
    Card c;
    writeFileBytes(c.env.path(u"2025.rap"_s), report(u"Rossi Srl"_s, u"1"_s, u"02/01/2025"_s, QString(),
                                                     {{1, u"Nitrati"_s, u"µg/l"_s, u"41000"_s, u"50000"_s}}));
    int plotted = -1;
    QString warning;
    int rowCount = 0;
    c.env.onModal = [&](QDialog* d) {
        // static_cast relies on the trend window being the only modal dialog this test opens.
        auto* w = static_cast<TfrmAndamento*>(d);
        w->btnMostra->click();
        plotted = w->plottedPoints();
        rowCount = w->table().rowCount();
        warning = w->lblAvviso->isHidden() ? QString() : w->lblAvviso->text();
        return 0;
    };
    QTest::mouseClick(c.w.cmdAndamento, Qt::LeftButton);
    QCOMPARE(rowCount, 5);
    QCOMPARE(plotted, 0);
    QCOMPARE(warning, u"Attenzione: i risultati sono espressi in unità di misura diverse (mg/l, µg/l): il "
                      u"grafico non viene disegnato."_s);
}

// A parameter with no points leaves the table empty and shows an information message; a client of
// only spaces counts as missing and adds the warning after it.
void TestTrend::noMatch() {
    Card c;
    int rowCount = -1;
    c.env.onModal = [&](QDialog* d) {
        auto* w = static_cast<TfrmAndamento*>(d);
        // setEditText lets the combo ask for a parameter that is not in its list.
        w->cboParametro->setEditText(u"Piombo"_s);
        w->btnMostra->click();
        rowCount = w->table().rowCount();
        w->txtCliente->setText(u"  "_s);
        w->btnMostra->click();
        return 0;
    };
    QTest::mouseClick(c.w.cmdAndamento, Qt::LeftButton);
    QCOMPARE(rowCount, 0);
    QCOMPARE(c.env.messages,
             QList<ShownMessage>({info(u"Nessun risultato trovato per il parametro indicato."_s),
                                  warning(u"Attenzione: indicare il committente e il parametro."_s)}));
}

void TestTrend::pictureAndPrintout() {
    Card c;
    QStringList titles;
    // The chooser answers with a name without extension; the picture is expected at grafico.png,
    // so saving adds the extension.
    c.env.onChooseFile = [&](const QString& title, const QString& filter) {
        titles << title << filter;
        return c.env.path(u"grafico"_s);
    };
    // Print jobs go to this PDF file, which the checks below read back.
    c.env.printToPdf = c.env.path(u"andamento.pdf"_s);
    c.env.onModal = [&](QDialog* d) {
        auto* w = static_cast<TfrmAndamento*>(d);
        w->show();
        w->btnMostra->click();
        w->btnSalvaImmagine->click();
        w->btnStampa->click();
        // Only when CAMPIONIX_SHOTS names a folder are a screenshot, the PDF and the picture
        // copied there; none of it affects the checks.
        if (qEnvironmentVariableIsSet("CAMPIONIX_SHOTS")) {
            w->resize(1240, 700); // as on a 1366 x 768 screen
            QTest::qWait(50);
            w->grab().save(QString::fromLocal8Bit(qgetenv("CAMPIONIX_SHOTS")) + u"/andamento.png"_s);
            QFile::copy(c.env.printToPdf,
                        QString::fromLocal8Bit(qgetenv("CAMPIONIX_SHOTS")) + u"/andamento.pdf"_s);
            QFile::copy(c.env.path(u"grafico.png"_s),
                        QString::fromLocal8Bit(qgetenv("CAMPIONIX_SHOTS")) + u"/grafico.png"_s);
        }
        return 0;
    };
    QTest::mouseClick(c.w.cmdAndamento, Qt::LeftButton);
    QCOMPARE(titles, QStringList({u"Salva l'immagine del grafico"_s, u"Immagine PNG (*.png)"_s}));
    QImage picture;
    QVERIFY(picture.load(c.env.path(u"grafico.png"_s), "PNG"));
    QVERIFY(picture.width() > 600 && picture.height() > 200);
    // The red of a point out of limit is in the picture.
    bool red = false;
    // Samples every second pixel in each direction and stops at the first strongly red one; 62
    // mg/l of report 1/2022 is the only result out of limit.
    for (int y = 0; y < picture.height() && !red; y += 2)
        for (int x = 0; x < picture.width() && !red; x += 2) {
            const QColor px = picture.pixelColor(x, y);
            red = px.red() > 180 && px.green() < 60 && px.blue() < 60;
        }
    QVERIFY(red);

    QCOMPARE(c.env.printJobs, QStringList{u"Andamento di un parametro"_s});
    const auto info = pdfInfo(c.env.printToPdf);
    QCOMPARE(info.value(u"Pages"_s), u"1"_s);
    // Landscape A4: a wide page, or a tall one turned.
    QVERIFY(info.value(u"Page size"_s).contains(u"(A4)"_s));
    // A4 is 595 x 842 points, so 842 x 595 is landscape; a portrait page rotated by 90 also
    // passes, and a failure prints both values.
    QVERIFY2(info.value(u"Page size"_s).startsWith(u"842 x 595"_s) || info.value(u"Page rot"_s) == u"90"_s,
             qPrintable(info.value(u"Page size"_s) + u' ' + info.value(u"Page rot"_s)));
    // simplified() collapses the layout's runs of spaces and line breaks, so table cells match
    // with one space between them.
    const QString text = pdfLayoutText(c.env.printToPdf).simplified();
    QVERIFY(text.contains(u"Andamento del parametro Nitrati per Rossi Srl"_s));
    QVERIFY(text.contains(u"01/02/2022 1/2022 62 mg/l <= 50 Fuori limite"_s));
    QVERIFY(text.contains(u"05/05/2024 3/2024 45 mg/l 50 Conforme"_s));
}

// Double-clicking the first trend row, report 1 of 2022, makes the card load the 2022 archive and
// show that report.
void TestTrend::doubleClickSwitchesYear() {
    Card c;
    c.env.onModal = [&](QDialog* d) {
        auto* w = static_cast<TfrmAndamento*>(d);
        w->btnMostra->click();
        w->grdAndamentoDblClick(0);
        // Passes the result set by the double-click back as the dialog's result, which the card
        // then acts on.
        return w->result();
    };
    QTest::mouseClick(c.w.cmdAndamento, Qt::LeftButton);
    QCOMPARE(c.w.lblFile->text(), c.env.path(u"2022.rap"_s));
    QCOMPARE(c.w.windowTitle(), u" Campionix - Rapporti di prova anno 2022"_s);
    // The client shows without the outer spaces it was stored with.
    QCOMPARE(c.w.txtCliente->text(), u"ROSSI SRL"_s);
    QCOMPARE(c.w.txtNumRap->text(), u"1"_s);
    // Position is 1-based: report 1 is the second record of 2022.rap, and its one out-of-limit
    // result is counted on the card.
    QCOMPARE(c.w.lblPosizione->text(), u"2"_s);
    QCOMPARE(c.w.lblFuoriLimite->text(), u"Risultati fuori limite: 1"_s);
    // The card now browses that year.
    QTest::mouseClick(c.w.cmdUltimo, Qt::LeftButton);
    QCOMPARE(c.w.lblPosizione->text(), u"3"_s);
    QCOMPARE(c.w.txtCliente->text(), u"Rossi Srl & C."_s);
}

// The value axis: from 0 unless a value or a limit is negative, to a little above the highest.
void TestTrend::valueAxis_data() {
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<double>("lowest"); // of values and limits
    QTest::addColumn<double>("highest");
    // In "far from zero" the range limit sets both bounds yet the axis still starts at 0; in "all
    // zero" the top must still rise above 0.
    QTest::newRow("counts") << QStringList{u"0"_s, u"3"_s, u"12"_s} << u"0"_s << 0.0 << 12.0;
    QTest::newRow("far from zero") << QStringList{u"7,2"_s, u"7,4"_s} << u"6,5 - 9,5"_s << 6.5 << 9.5;
    QTest::newRow("all zero") << QStringList{u"0"_s, u"0"_s} << u"0"_s << 0.0 << 0.0;
    QTest::newRow("below zero") << QStringList{u"-2"_s, u"3"_s} << u"max 5"_s << -2.0 << 5.0;
    QTest::newRow("negative limit") << QStringList{u"1"_s, u"2"_s} << u">= -1"_s << -1.0 << 2.0;
}

// Writes one 2025 report for Bianchi per result, numbered from 1 and dated 01/03, 02/03 and so on,
// then reads the chart's first vertical axis.
void TestTrend::valueAxis() {
    QFETCH(QStringList, results);
    QFETCH(QString, limit);
    QFETCH(double, lowest);
    QFETCH(double, highest);
    TestEnv env;
    QByteArray year;
    for (int i = 0; i < results.size(); ++i)
        year += report(u"Bianchi"_s, QString::number(i + 1), u"0%1/03/2025"_s.arg(i + 1), QString(),
                       {{1, u"Coliformi"_s, u"UFC/100 ml"_s, results[i], limit}});
    writeFileBytes(env.path(u"2025.rap"_s), year);
    TfrmRapporti card;
    card.lblFile->setText(env.path(u"2025.rap"_s));
    card.txtCliente->setText(u"Bianchi"_s);
    card.txtParametro(1)->setText(u"Coliformi"_s);
    double min = 0, max = 0;
    QStringList numbers;
    env.onModal = [&](QDialog* d) {
        auto* w = static_cast<TfrmAndamento*>(d);
        w->btnMostra->click();
        const QList<QAbstractAxis*> axes = w->chtAndamento->chart()->axes(Qt::Vertical);
        // min and max stay 0 when there is no vertical value axis, which fails the max check
        // below.
        if (auto* y = axes.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(axes.first())) {
            min = y->min();
            max = y->max();
        }
        for (int r = 0; r < w->table().rowCount(); ++r)
            numbers << w->table().rowTexts(r).at(1);
        return 0;
    };
    QTest::mouseClick(card.cmdAndamento, Qt::LeftButton);
    QCOMPARE(numbers.size(), results.size());
    // Numbers gain the archive's year, and the earliest date comes first.
    QCOMPARE(numbers.first(), u"1/2025"_s);
    // A non-negative lowest means the axis starts at 0; otherwise min goes below lowest by at most
    // the whole range: for "below zero", -2 and 5, min lies in [-9, -2).
    if (lowest >= 0)
        QCOMPARE(min, 0.0);
    else
        QVERIFY2(min < lowest && min >= lowest - (highest - lowest), qPrintable(QString::number(min)));
    // The span runs from the lower of 0 and lowest up to highest; the top may exceed highest by
    // the larger of 35% of the span and 1: "counts" allows (12, 16.2], "all zero" (0, 1].
    const double span = highest - std::min(lowest, 0.0);
    QVERIFY2(max > highest && max <= highest + std::max(span * 0.35, 1.0), qPrintable(QString::number(max)));
}

QTEST_MAIN(TestTrend)
#include "tst_trend.moc"
