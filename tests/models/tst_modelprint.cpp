// Model printing: the print and preview windows and the page they produce, read back from PDF.

#include "models/frmparametri.h"
#include "models/frmstampapar.h"
#include "output/frmanteprima.h"
#include "support/pdftools.h"
#include "support/testenv.h"
#include "ui/appcontext.h"
#include "ui/widgets.h"

#include <QFile>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QtTest>

using namespace campionix;
using namespace campionix::test;
using namespace Qt::StringLiterals;

namespace {

// Builds a model card with fixed field values and a fixed clock, then presses its print or preview
// command while the test environment's onModal hook drives each modal window that opens. Printing
// goes to a PDF file, which is read back with the pdf helpers for its page count, size, text and
// word boxes. Positions are compared in points, with kPtPerMm turning millimetres into points.
// kLong is a 120-character parameter name (5 letters plus 115 W) used to check that an over-long
// name is cut rather than wrapped.
const QString kLong = u"Lungo"_s + QString(115, u'W');

struct Card {
    TestEnv env;
    TfrmParametri w;
    Card() {
        // The clock is fixed so the footer line has a known date and time, checked below as
        // 30/11/2022 at 23:59:58.
        app().setClock([] { return QDateTime(QDate(2022, 11, 30), QTime(23, 59, 58)); });
        w.txtAnalisi->setText(u" Potabilità acque "_s);
        w.txtCampione->setText(u"Acqua di rete"_s);
        w.txtParametro(1)->setText(u"pH"_s);
        w.txtMetodo(1)->setText(u"APAT CNR IRSA 2060"_s);
        w.txtUM(1)->setText(u"unità pH"_s);
        w.txtLimite(1)->setText(u"6,5 - 9,5"_s);
        w.txtParametro(5)->setText(kLong);
        w.txtParametro(30)->setText(u"Nitrati"_s);
        w.txtLimite(30)->setText(u"50"_s);
    }
};

// The print or preview window as it opens, then its button pressed.
int pressInWindow(QDialog* d, const QString& caption, const QString& button) {
    // The negative returns can never equal a dialog result, so a wrong window or wrong captions
    // make the caller's comparison against Accepted or Rejected fail.
    auto* p = qobject_cast<PrintWindow*>(d);
    if (!p) return -1;
    if (p->windowTitle() != caption || p->btnStampa->text() != button ||
        p->btnAnnulla->text() != u"Annulla"_s)
        return -2;
    // A picture of the window is saved only when CAMPIONIX_SHOTS is set, named after the window's
    // object name.
    if (qEnvironmentVariableIsSet("CAMPIONIX_SHOTS"))
        p->grab().save(u"/tmp/print_finestra_%1.png"_s.arg(p->objectName()));
    p->btnStampa->click();
    // The result is read after the click, so it shows what the click did: Accepted when the window
    // closed after printing, Rejected when it stayed open.
    return p->result();
}

} // namespace

class TestModelPrint : public QObject {
    Q_OBJECT
  private slots:
    void printedPage();
    void cancelledDialogClosesTheWindow();
    void printerFailureKeepsTheWindowOpen();
    void preview();
    void cancelButton();
};

void TestModelPrint::printedPage() {
    Card c;
    // Printing goes to this file in the test folder, and the same path is read back below.
    c.env.printToPdf = c.env.path(u"modello.pdf"_s);
    int result = 0;
    c.env.onModal = [&](QDialog* d) {
        return result = pressInWindow(d, u" Stampa modello analisi"_s, u"Stampa"_s);
    };
    c.w.cmdStampa->click();
    // Only the print window opened as a modal, and it printed exactly one job under the model's
    // title.
    QCOMPARE(c.env.modalNames, QStringList{u"frmStampaPar"_s});
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(c.env.printJobs, QStringList{u"Modello di analisi"_s});
    QVERIFY(c.env.messages.isEmpty());

    const QString file = c.env.printToPdf;
    if (qEnvironmentVariableIsSet("CAMPIONIX_SHOTS")) {
        QFile::remove(u"/tmp/print_modello.pdf"_s);
        QFile::copy(file, u"/tmp/print_modello.pdf"_s);
    }
    const auto info = pdfInfo(file);
    QCOMPARE(info.value(u"Pages"_s), u"1"_s);
    QVERIFY(info.value(u"Page size"_s).contains(u"(A4)"_s));
    const QString text = pdfLayoutText(file);
    for (const QString& expected :
         {u"MODELLO DI ANALISI"_s, u"NOME ANALISI"_s, u"Potabilità acque"_s, u"TIPO CAMPIONE"_s,
          u"Acqua di rete"_s, u"ESAMI DA EFFETTUARE"_s, u"Metodo di prova"_s, u"APAT CNR IRSA 2060"_s,
          u"unità pH"_s, u"6,5 - 9,5"_s, u"Stampa eseguita in data 30/11/2022 alle ore 23:59:58"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected));

    const QList<PdfWord> words = pdfWords(file);
    // Line 1 at 62 mm, line 30 at 236 mm (inside the 10 mm margins), top-aligned at 7 pt.
    const PdfWord* ph = findWord(words, u"pH"_s);
    const PdfWord* nitrati = findWord(words, u"Nitrati"_s);
    const PdfWord* limit = findWord(words, u"50"_s);
    QVERIFY(ph && nitrati && limit);
    QVERIFY(std::abs(ph->box.left() - 12 * kPtPerMm) < 1.5);
    QVERIFY(std::abs(ph->box.top() - 72 * kPtPerMm) < 1.5);
    QVERIFY(std::abs(nitrati->box.top() - 246 * kPtPerMm) < 1.5);
    // The limit is centred in its column.
    QVERIFY(std::abs(limit->box.center().x() - (10 + 161 + 13.5) * kPtPerMm) < 1.5);
    const PdfWord* title = findWord(words, u"MODELLO"_s);
    QVERIFY(title && std::abs(title->box.left() - 75 * kPtPerMm) < 1.5);

    // The 120-character parameter is cut at its box's right edge, not carried onto the next line.
    const PdfWord* cut = nullptr;
    // The loop keeps the last word starting with Lungo; the count at the end shows only one word
    // holds a run of W.
    for (const PdfWord& w : words)
        if (w.text.startsWith(u"Lungo"_s)) cut = &w;
    QVERIFY(cut);
    QVERIFY(cut->text.size() < kLong.size());
    QVERIFY(kLong.startsWith(cut->text));
    // The last letter kept starts inside the box (the page clips the part of it beyond the edge).
    const double W = 0.944 * 7; // advance of "W" at 7 pt
    // The box edge is at 10 + 2 + 54.9 = 66.9 mm. With a W about 6.6 pt wide, the kept text ends
    // at or past that edge, but its last W begins before it.
    QVERIFY(cut->box.right() - W < (10 + 2 + 54.9) * kPtPerMm);
    QVERIFY(cut->box.right() >= (10 + 2 + 54.9) * kPtPerMm);
    // Exactly one word holds WW, so no remainder of the long name was printed on a further line.
    QCOMPARE(
        std::count_if(words.begin(), words.end(), [](const PdfWord& w) { return w.text.contains(u"WW"_s); }),
        1);
}

void TestModelPrint::cancelledDialogClosesTheWindow() {
    Card c;
    int result = 0;
    c.env.onModal = [&](QDialog* d) {
        return result = pressInWindow(d, u" Stampa modello analisi"_s, u"Stampa"_s);
    };
    // No printToPdf path is set here, unlike printedPage, yet the job is still recorded and the
    // window ends Accepted.
    c.w.cmdStampa->click();
    QCOMPARE(c.env.printJobs, QStringList{u"Modello di analisi"_s});
    QCOMPARE(result, int(QDialog::Accepted)); // closed all the same
    QVERIFY(c.env.messages.isEmpty());
}

void TestModelPrint::printerFailureKeepsTheWindowOpen() {
    Card c;
    // The folder in this path is never created, so writing the PDF fails.
    c.env.printToPdf = c.env.path(u"manca/cartella/modello.pdf"_s);
    int result = 0;
    bool visible = false;
    c.env.onModal = [&](QDialog* d) {
        // The window is shown first so that isVisible after the click tells whether the failure
        // left it open; a window never shown would read as hidden either way.
        d->show();
        result = pressInWindow(d, u" Stampa modello analisi"_s, u"Stampa"_s);
        visible = d->isVisible();
        return result;
    };
    c.w.cmdStampa->click();
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(visible);
    QCOMPARE(c.env.messages.size(), 1);
    QCOMPARE(c.env.messages[0].kind, MsgKind::Error);
    QCOMPARE(c.env.messages[0].text, u"Si è verificato un errore: la stampante non è disponibile."_s);
}

void TestModelPrint::preview() {
    Card c;
    int result = 0;
    int pages = 0;
    // Both start at values the checks reject, so the test passes only if the preview window really
    // opened and was inspected.
    bool thumbnails = true;
    c.env.onModal = [&](QDialog* d) {
        // The hook runs twice, first for the preview parameters window and then for the preview
        // itself, which is accepted at once without pressing anything.
        if (auto* p = qobject_cast<TfrmAnteprima*>(d)) {
            pages = p->prvPagine->pageCount();
            thumbnails = p->lstMiniature != nullptr;
            if (qEnvironmentVariableIsSet("CAMPIONIX_SHOTS")) {
                p->show();
                shot(p).save(u"/tmp/print_anteprima_modello.png"_s);
            }
            return int(QDialog::Accepted);
        }
        return result = pressInWindow(d, u" Anteprima di stampa"_s, u"Mostra anteprima"_s);
    };
    c.w.cmdAnteprima->click();
    QCOMPARE(c.env.modalNames, (QStringList{u"frmAnteprimaPar"_s, u"frmAnteprima"_s}));
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(pages, 1);
    QVERIFY(!thumbnails);
    // A preview records no print job.
    QVERIFY(c.env.printJobs.isEmpty());
}

void TestModelPrint::cancelButton() {
    Card c;
    // The value stays -1 if no window opened, which fails the Rejected check.
    int result = -1;
    c.env.onModal = [&](QDialog* d) {
        auto* p = qobject_cast<PrintWindow*>(d);
        p->btnAnnulla->click();
        return result = p->result();
    };
    c.w.cmdStampa->click();
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(c.env.printJobs.isEmpty());
}

QTEST_MAIN(TestModelPrint)
#include "tst_modelprint.moc"
