// The client card printout: preview, print and "Crea PDF", checked on the PDF files they produce.

#include "clients/clientprint.h"
#include "clients/frmclienti.h"
#include "output/frmanteprima.h"
#include "support/pdftools.h"
#include "support/testenv.h"
#include "ui/appcontext.h"
#include "ui/widgets.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintPreviewWidget>
#include <QtTest>

using namespace campionix;
using namespace campionix::test;
using namespace Qt::StringLiterals;

namespace {

// Confirmation shown after the PDF export; the answer queued in env.answers decides whether the
// file is opened.
const QString kAsk =
    u"L'esportazione della scheda in PDF è terminata con successo.\r\n\r\nSi vuole aprire il file?"_s;

// The fixed clock makes the print line read 07/03/2021 at 09:05:03. The fields test the layout: a
// name with blanks around it, a birth province left empty, a postcode that must not be printed,
// and notes with brackets that must appear as typed.
struct Card {
    TestEnv env;
    TfrmClienti w;
    Card() {
        app().setClock([] { return QDateTime(QDate(2021, 3, 7), QTime(9, 5, 3)); });
        w.txtCliente->setText(u"  Rossi Mario  "_s);
        w.txtDataNasc->setText(u"01/02/1970"_s);
        w.txtComuneNasc->setText(u"Parigi"_s);
        w.txtProvNasc->setEditText(QString());
        w.txtIndirizzoRes->setText(u"Via Roma 1"_s);
        w.txtComuneRes->setText(u"Torino"_s);
        w.txtProvRes->setEditText(u"TO"_s);
        w.txtCapRes->setText(u"10100"_s);
        w.txtCodFisc->setText(u"RSSMRA70B01Z110X"_s);
        w.txtNote->setText(u"Cliente [DATE] da [richiamare]"_s);
        w.txtEmail->setText(u"mario@esempio.it"_s);
    }
    void press(PictureButton* b) { b->click(); }
};

// The preview of the client card: maximised at 100 %, one page with its thumbnail and label.
void checkPreview(TfrmAnteprima* p) {
    p->show();
    // The preview opens maximised at 100 % zoom.
    QVERIFY(p->windowState() & Qt::WindowMaximized);
    QCOMPARE(p->cboZoom->currentText(), u"100 %"_s);
    QCOMPARE(p->prvPagine->zoomFactor(), 1.0);
    QCOMPARE(p->prvPagine->pageCount(), 1);
    QCOMPARE(p->lstMiniature->count(), 1);
    QCOMPARE(p->lblPagina->text(), u"Pagina 1 di 1"_s);
    // With a single page, both the next-page and first-page actions are off.
    QVERIFY(!p->actSuccessiva->isEnabled() && !p->actPrima->isEnabled());
    for (const char* name : {"actStampa", "actSchermoIntero", "actChiudi", "actPrima", "actUltima"})
        QVERIFY2(p->findChild<QAction*>(QLatin1StringView(name)), name);
    for (QWidget* w : {static_cast<QWidget*>(p->cboZoom), static_cast<QWidget*>(p->lstMiniature),
                       static_cast<QWidget*>(p->prvPagine)})
        QVERIFY(!w->accessibleName().isEmpty());
    // The screenshot is saved only when CAMPIONIX_SHOTS is set.
    if (qEnvironmentVariableIsSet("CAMPIONIX_SHOTS")) shot(p).save(u"/tmp/print_anteprima_cliente.png"_s);
}

} // namespace

class TestClientPrint : public QObject {
    Q_OBJECT
  private slots:
    void rowsFromTheScreen();
    void pdfFile();
    void secondClientReplacesTheFirst();
    void unwritablePdfLeavesTheOldFile();
    void printAndCancel();
    void preview();
};

void TestClientPrint::rowsFromTheScreen() {
    Card c;
    const auto rows = clientSheetRows(c.w);
    // The card prints as 24 label/value rows, in screen order.
    QCOMPARE(rows.size(), 24);
    // The name is trimmed of its outer blanks.
    QCOMPARE(rows[0], std::pair(u"Cognome e nome:"_s, u"Rossi Mario"_s));
    // Town and province are joined by a blank even when the province is empty, hence "Parigi ".
    QCOMPARE(rows[2], std::pair(u"Comune di nascita:"_s, u"Parigi "_s));
    QCOMPARE(rows[6], std::pair(u"Comune di residenza:"_s, u"Torino TO"_s));
    QCOMPARE(rows[7].first, u"Modalità pagamento:"_s);
    // An empty card number and expiry still print their labels.
    QCOMPARE(rows[15], std::pair(u"Carta di credito:"_s, u"N.   -  Scadenza: "_s));
    QCOMPARE(rows[23], std::pair(u"Note:"_s, u"Cliente [DATE] da [richiamare]"_s));
}

void TestClientPrint::pdfFile() {
    Card c;
    // Answers Yes to kAsk, so the file is handed to env.opened.
    c.env.answers = {true};
    c.press(c.w.cmdPDF);
    const QString file = c.env.path(u"Cliente.pdf"_s);
    QCOMPARE(c.env.messages, (QList<ShownMessage>{{MsgKind::Confirmation, kAsk}}));
    QCOMPARE(c.env.opened, QStringList{file});

    const auto info = pdfInfo(file);
    QCOMPARE(info.value(u"Title"_s), u"Scheda informativa"_s);
    QCOMPARE(info.value(u"Subject"_s), u"Scheda informativa"_s);
    QCOMPARE(info.value(u"Author"_s), u"Velmaris Software"_s);
    QCOMPARE(info.value(u"Creator"_s), u"Velmaris Software"_s);
    QCOMPARE(info.value(u"Pages"_s), u"1"_s);
    QVERIFY(info.value(u"Page size"_s).contains(u"(A4)"_s));
    QCOMPARE(info.value(u"Encrypted"_s), u"no"_s);
    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // The content must not be compressed, and the Subject key must be present in the raw bytes.
    QVERIFY(!bytes.contains("/FlateDecode"));
    QVERIFY(bytes.contains("/Subject"));
    const QStringList fonts = pdfFonts(file);
    QVERIFY(!fonts.isEmpty());
    // Each font is Liberation Sans or Arial, encoded Identity-H and embedded (the "yes" column
    // after the encoding).
    for (const QString& f : fonts) {
        QVERIFY2(f.contains(u"LiberationSans"_s) || f.contains(u"Arial"_s), qPrintable(f));
        QVERIFY2(f.contains(
                     QRegularExpression(u"Identity-H\\s+yes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"_s)),
                 qPrintable(f));
    }

    const QString text = pdfLayoutText(file);
    for (const QString& expected :
         {u"SCHEDA ANAGRAFICA CLIENTE"_s, u"Cognome e nome:"_s, u"Rossi Mario"_s, u"Comune di nascita:"_s,
          u"Parigi"_s, u"Torino TO"_s, u"Modalità pagamento:"_s, u"RSSMRA70B01Z110X"_s,
          u"Cliente [DATE] da [richiamare]"_s, u"Stampa eseguita in data 07/03/2021 alle ore 09:05:03"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected));
    QVERIFY(text.contains(QRegularExpression(u"Carta di credito:\\s+N\\.\\s+-\\s+Scadenza:\\s*\n"_s)));
    // The postcode is set on the screen but does not appear on the page.
    QVERIFY(!text.contains(u"10100"_s)); // the postcode is not printed
    if (qEnvironmentVariableIsSet("CAMPIONIX_SHOTS")) {
        QFile::remove(u"/tmp/print_cliente.pdf"_s);
        QFile::copy(file, u"/tmp/print_cliente.pdf"_s);
    }

    // Positions: row 1 and row 24 titles, the first value, the title bar centred.
    const QList<PdfWord> words = pdfWords(file);
    // Expected positions in millimetres; a negative left edge skips the horizontal check.
    struct Where {
        QString word;
        double leftMm, centreYMm;
    } cases[] = {
        {u"Cognome"_s, 13.0, 37.0},
        {u"Rossi"_s, 70.0, 37.0},
        {u"Note:"_s, 13.0, 267.0},
        {u"Stampa"_s, -1, 282.0},
    };
    for (const Where& w : cases) {
        const PdfWord* found = findWord(words, w.word);
        QVERIFY2(found, qPrintable(w.word));
        if (w.leftMm >= 0)
            QVERIFY2(std::abs(found->box.left() - w.leftMm * kPtPerMm) < 1.5, qPrintable(w.word));
        QVERIFY2(std::abs(found->box.center().y() - w.centreYMm * kPtPerMm) < 1.5, qPrintable(w.word));
    }
    const PdfWord* scheda = findWord(words, u"SCHEDA"_s);
    const PdfWord* cliente = findWord(words, u"CLIENTE"_s);
    QVERIFY(scheda && cliente);
    // The title's midpoint, halfway between the left of SCHEDA and the right of CLIENTE, must fall
    // at 10 + 23 + 165 / 2 = 115.5 mm.
    QVERIFY(std::abs((scheda->box.left() + cliente->box.right()) / 2 - (10 + 23 + 165 / 2.0) * kPtPerMm) <
            1.5);
}

void TestClientPrint::secondClientReplacesTheFirst() {
    Card c;
    // Two No answers: neither export is opened.
    c.env.answers = {false, false};
    c.press(c.w.cmdPDF);
    c.w.txtCliente->setText(u"Bianchi Anna"_s);
    c.press(c.w.cmdPDF);
    QCOMPARE(c.env.messages.size(), 2);
    QVERIFY(c.env.opened.isEmpty()); // answered No
    const QString text = pdfLayoutText(c.env.path(u"Cliente.pdf"_s));
    QVERIFY(text.contains(u"Bianchi Anna"_s));
    QVERIFY(!text.contains(u"Rossi"_s));
    // The second export replaces Cliente.pdf in place, with no second file beside it.
    QCOMPARE(QDir(c.env.folder()).entryList(QDir::Files), QStringList{u"Cliente.pdf"_s});
}

// Scoped so that this Card and its temporary folder are gone before the second case builds its
// own.
void TestClientPrint::unwritablePdfLeavesTheOldFile() {
    {
        // A read-only Cliente.pdf (the administrator may write it anyway).
        Card c;
        QFile old(c.env.path(u"Cliente.pdf"_s));
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("vecchio") == 7);
        old.close();
        QVERIFY(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadUser));
        // When the process can still write the read-only file, the case cannot fail the export and
        // is skipped.
        if (QFileInfo(old.fileName()).isWritable()) {
            qInfo("running as the administrator: the read-only case is not checked");
        } else {
            c.press(c.w.cmdPDF);
            QCOMPARE(c.env.messages.size(), 1);
            QCOMPARE(c.env.messages[0].kind, MsgKind::Error);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("vecchio"));
            QVERIFY(c.env.opened.isEmpty());
        }
        // Makes the file writable again so the temporary folder can be removed.
        old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    Card c;
    // A folder where the file should go: the file cannot be replaced.
    QVERIFY(QDir(c.env.folder()).mkdir(u"Cliente.pdf"_s));
    QFile inside(c.env.path(u"Cliente.pdf/vecchio.txt"_s));
    QVERIFY(inside.open(QIODevice::WriteOnly) && inside.write("x") == 1);
    inside.close();
    c.press(c.w.cmdPDF);
    QCOMPARE(c.env.messages.size(), 1);
    QCOMPARE(c.env.messages[0].kind, MsgKind::Error);
    QVERIFY2(c.env.messages[0].text.startsWith(u"Si è verificato un errore: "_s),
             qPrintable(c.env.messages[0].text));
    QVERIFY(c.env.opened.isEmpty());
    QVERIFY(QFileInfo(c.env.path(u"Cliente.pdf"_s)).isDir());
    // Only the folder named Cliente.pdf remains: no temporary file is left beside it.
    QCOMPARE(QDir(c.env.folder()).entryList(QDir::Files), QStringList{}); // no temporary file left
    QVERIFY(QFileInfo::exists(c.env.path(u"Cliente.pdf/vecchio.txt"_s)));
}

void TestClientPrint::printAndCancel() {
    Card c;
    // Cancelled: nothing printed, nothing said.
    c.press(c.w.cmdStampa);
    QCOMPARE(c.env.printJobs, QStringList{u"Scheda informativa"_s});
    QVERIFY(c.env.messages.isEmpty());

    // Twice, a second apart: the same page but for the print date line.
    QStringList texts;
    for (int second : {3, 4}) {
        // The clock moves one second between the two prints.
        app().setClock([second] { return QDateTime(QDate(2021, 3, 7), QTime(9, 5, second)); });
        c.env.printToPdf = c.env.path(QStringLiteral("stampa%1.pdf").arg(second));
        c.press(c.w.cmdStampa);
        QVERIFY(c.env.messages.isEmpty());
        QCOMPARE(pdfInfo(c.env.printToPdf).value(u"Pages"_s), u"1"_s);
        texts << pdfLayoutText(c.env.printToPdf);
    }
    QStringList a = texts[0].split(u'\n'), b = texts[1].split(u'\n');
    QCOMPARE(a.size(), b.size());
    int differing = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) {
            ++differing;
            // The single differing line must be the print time line.
            QVERIFY(a[i].contains(u"alle ore 09:05:03"_s) && b[i].contains(u"alle ore 09:05:04"_s));
        }
    QCOMPARE(differing, 1);
    // Same words in the same places as the PDF export.
    const QList<PdfWord> words = pdfWords(c.env.printToPdf);
    const PdfWord* rossi = findWord(words, u"Rossi"_s);
    // The printout puts the name at the same 70 mm as the PDF export.
    QVERIFY(rossi && std::abs(rossi->box.left() - 70 * kPtPerMm) < 1.5);
}

void TestClientPrint::preview() {
    Card c;
    bool seen = false;
    c.env.printToPdf = c.env.path(u"dall_anteprima.pdf"_s);
    // Only the preview dialog is handled; it is checked, printed from its own action, then closed.
    c.env.onModal = [&](QDialog* d) -> int {
        auto* p = qobject_cast<TfrmAnteprima*>(d);
        if (!p) return 0;
        seen = true;
        checkPreview(p);
        p->actStampa->trigger();
        p->actChiudi->trigger();
        return p->result();
    };
    c.press(c.w.cmdAnteprima);
    QVERIFY(seen);
    QCOMPARE(c.env.modalNames, QStringList{u"frmAnteprima"_s});
    // Printing from the preview is one job, written to printToPdf.
    QCOMPARE(c.env.printJobs, QStringList{u"Scheda informativa"_s});
    QVERIFY(pdfLayoutText(c.env.printToPdf).contains(u"SCHEDA ANAGRAFICA CLIENTE"_s));
    QVERIFY(c.env.messages.isEmpty());
}

// QTEST_MAIN creates the QApplication that the print widgets need.
QTEST_MAIN(TestClientPrint)
#include "tst_clientprint.moc"
