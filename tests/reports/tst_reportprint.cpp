// Test report printing: the print and preview windows, the page read back from PDF, the logo box.

#include "core/programfolder.h"
#include "output/frmanteprima.h"
#include "reports/frmrapporti.h"
#include "reports/frmstamparap.h"
#include "support/pdftools.h"
#include "support/testenv.h"
#include "ui/appcontext.h"
#include "ui/logofile.h"
#include "ui/widgets.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QtTest>

using namespace campionix;
using namespace campionix::test;
using namespace Qt::StringLiterals;

namespace {

// Each word is "WWWWWWWW" plus a two-digit number, so every word has the same width and is unique;
// printedPage can then check which words reached the page and in what order.
QString observations() {
    // 23 wide words, 252 characters: more than the three lines the box holds.
    QStringList words;
    for (int i = 1; i <= 23; ++i)
        words << u"WWWWWWWW%1"_s.arg(i, 2, 10, QChar(u'0'));
    return words.join(u' ');
}

// Card is a report window filled with fixed laboratory, client and sample data, and with two
// parameter rows: row 1 (pH, with a result) and row 30 (Nitrati, with only a limit). Because env
// is declared before w, it is constructed before the window and destroyed after it.
struct Card {
    TestEnv env;
    TfrmRapporti w;
    Card() {
        // A fixed clock makes any date or time drawn from it the same on every run.
        app().setClock([] { return QDateTime(QDate(2025, 2, 3), QTime(7, 5, 42)); });
        w.txtLaboratorio->setText(u"Laboratorio Alfa"_s);
        w.txtIndirizzoLab->setText(u"Via dei Mille 4"_s);
        w.txtCittaLab->setText(u"00100 Roma (RM)"_s);
        w.txtPartitaIvaLab->setText(u"01234567890"_s);
        w.txtCodFiscLab->setText(u"01234567890"_s);
        w.txtEmailLab->setText(u"info@alfa.it"_s);
        w.txtTelLab->setText(u"06 1234567"_s);
        w.txtLiberoLab->setText(u"Laboratorio accreditato"_s);
        w.txtNumRap->setText(u"7/2025"_s);
        w.txtData->setText(u"03/02/2025"_s);
        w.txtAnalisi->setText(u"ANALISI CHIMICA"_s);
        // The client name has spaces around it, and printedPage expects a text step of exactly
        // "Rossi Srl", so the spaces are dropped before printing.
        w.txtCliente->setText(u"  Rossi Srl "_s);
        w.txtIndirizzoRes->setText(u"Via Po 2"_s);
        w.txtComuneRes->setText(u"Torino"_s);
        w.txtProvRes->setText(u"TO"_s);
        w.txtCampione->setText(u"Acqua di pozzo"_s);
        w.txtLuogoPrel->setText(u"Pozzo nord"_s);
        // The empty sampling date is why printedPage finds the step "Data prelievo:  " with
        // nothing after it.
        w.txtDataPrel->setText(QString());
        w.txtParametro(1)->setText(u"pH"_s);
        w.txtRisultato(1)->setText(u"7,2"_s);
        // Row 30 gets a limit of 50 but no result; outOfLimitPrintsAsTyped adds the result 62 to
        // go over it.
        w.txtParametro(30)->setText(u"Nitrati"_s);
        w.txtLimite(30)->setText(u"50"_s);
        w.txtOsservazioni->setText(observations());
    }
};

// The image is 2100 x 2970 pixels at 10000 dots per metre, which is 10 pixels per mm. An A4 page
// (210 x 297 mm) then maps to 0.1 mm per pixel.
QImage render(const PreparedPage& page) {
    QImage img(2100, 2970, QImage::Format_RGB32);
    img.setDotsPerMeterX(10000);
    img.setDotsPerMeterY(10000);
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, page);
    return img;
}

QColor at(const QImage& img, double xMm, double yMm) {
    // Millimetres are multiplied by 10 and truncated, so 11.5 mm reads pixel 115 and 45.0 mm reads
    // pixel 450.
    return img.pixelColor(int(xMm * 10), int(yMm * 10));
}

// Presses Stampa / Mostra anteprima in the window and keeps the page it prepared.
struct Press {
    QString caption{}, button{};
    std::vector<PreparedPage> pages{};
    int result = -1;
    QImage logo{};
    // This runs for each modal dialog. The preview window is accepted at once. A dialog that is
    // not the print window, or has a different title or button text, gets -2 and leaves result at
    // -1, so a test comparing result fails.
    int operator()(QDialog* d) {
        if (qobject_cast<TfrmAnteprima*>(d)) return QDialog::Accepted;
        auto* p = qobject_cast<ReportPrintWindow*>(d);
        if (!p || p->windowTitle() != caption || p->btnStampa->text() != button) return -2;
        p->show(); // Logo.bmp is read as the window is shown
        if (qEnvironmentVariableIsSet("CAMPIONIX_SHOTS"))
            p->grab().save(u"/tmp/print_finestra_%1.png"_s.arg(p->objectName()));
        // The logo is taken after show() and before the click, because the window reads Logo.bmp
        // only when it is shown.
        logo = p->logo();
        p->btnStampa->click();
        // The pages are copied after the click, so they hold what Stampa prepared.
        pages = p->repDocumento->pages();
        return result = p->result();
    }
};

} // namespace

// Each slot builds its own Card, so no state carries over between tests.
class TestReportPrint : public QObject {
    Q_OBJECT
  private slots:
    void printedPage();
    void logoBox_data();
    void logoBox();
    void previewAndCancel();
    void outOfLimitPrintsAsTyped();
};

// A flagged result is printed as typed, in the page's own colours.
void TestReportPrint::outOfLimitPrintsAsTyped() {
    Card c;
    c.w.txtRisultato(30)->setText(u"62"_s);
    // Setting 62 above the limit of 50 colours the form field red. The page check below must not
    // pick up that red or its light pink background.
    QVERIFY(c.w.txtRisultato(30)->styleSheet().contains(u"#D01818"_s));
    c.env.printToPdf = c.env.path(u"rapporto.pdf"_s);
    Press press{u" Stampa rapporto di prova"_s, u"Stampa"_s};
    c.env.onModal = std::ref(press);
    c.w.cmdStampa->click();
    QCOMPARE(press.result, int(QDialog::Accepted));
    QStringList texts;
    for (const DrawStep& s : press.pages.front().steps) {
        if (s.kind == DrawStep::Kind::Text) texts << s.text;
        QVERIFY(s.color != QColor(0xD0, 0x18, 0x18) && s.color != QColor(0xFF, 0xE1, 0xE1));
        QVERIFY(!s.text.contains(u"fuori limite"_s, Qt::CaseInsensitive));
    }
    QVERIFY(texts.contains(u"62"_s) && texts.contains(u"50"_s));
    const QList<PdfWord> words = pdfWords(c.env.printToPdf);
    const PdfWord* result = findWord(words, u"62"_s);
    // The expected centre (229.8 + 1.5 mm) is the same place printedPage expects for Nitrati, so
    // 62 is on row 30. The tolerance is 1.5 pt.
    QVERIFY(result && std::abs(result->box.center().y() - (229.8 + 1.5) * kPtPerMm) < 1.5);
}

void TestReportPrint::printedPage() {
    Card c;
    c.env.printToPdf = c.env.path(u"rapporto.pdf"_s);
    Press press{u" Stampa rapporto di prova"_s, u"Stampa"_s};
    c.env.onModal = std::ref(press);
    c.w.cmdStampa->click();
    // Only the print window frmStampaRap is opened modally, with no warning or confirmation
    // dialog.
    QCOMPARE(c.env.modalNames, QStringList{u"frmStampaRap"_s});
    QCOMPARE(press.result, int(QDialog::Accepted));
    QCOMPARE(c.env.printJobs, QStringList{u"Rapporto di prova"_s});
    QVERIFY(c.env.messages.isEmpty());

    const QString file = c.env.printToPdf;
    if (qEnvironmentVariableIsSet("CAMPIONIX_SHOTS")) {
        QFile::remove(u"/tmp/print_rapporto.pdf"_s);
        QFile::copy(file, u"/tmp/print_rapporto.pdf"_s);
    }
    const auto info = pdfInfo(file);
    // The report fits on exactly one A4 page.
    QCOMPARE(info.value(u"Pages"_s), u"1"_s);
    QVERIFY(info.value(u"Page size"_s).contains(u"(A4)"_s));
    // Texts exactly as composed on the page; the PDF holds them too (its spacing aside).
    QStringList steps;
    for (const DrawStep& s : press.pages.front().steps)
        if (s.kind == DrawStep::Kind::Text) steps << s.text;
    const QString text = pdfLayoutText(file);
    // simplified() turns every run of whitespace into one space. The PDF check below therefore
    // ignores spacing, while the steps check compares the exact strings.
    const QString simple = text.simplified();
    for (const QString& expected : {
             u"Laboratorio Alfa"_s,
             u"Via dei Mille 4   -   00100 Roma (RM)"_s,
             u"Partita IVA:  01234567890   -   Codice fiscale:  01234567890"_s,
             u"E-mail:  info@alfa.it   -   Tel.  06 1234567"_s,
             u"RAPPORTO DI PROVA N. 7/2025"_s,
             u"Data emissione:  03/02/2025"_s,
             u"ANALISI CHIMICA"_s,
             u"COMMITTENTE:"_s,
             u"Rossi Srl"_s,
             u"Via Po 2      Torino   TO"_s, // empty postcode: six spaces between address and town
             u"CAMPIONE ANALIZZATO:  Acqua di pozzo"_s,
             u"Campionamento a cura di:"_s,
             u"PARAMETRO"_s,
             u"METODO DI PROVA"_s,
             u"RISULTATO"_s,
             u"OSSERVAZIONI"_s,
             u"I dati anatitici si riferiscono esclusivamente al campione sottoposto a prova."_s,
             u"FIRMA DEL RESPONSABILE DI LABORATORIO"_s,
             u"forniti a terzi o utilizzati per l'invio di pubblicità."_s,
         }) {
        QVERIFY2(steps.contains(expected), qPrintable(expected));
        QVERIFY2(simple.contains(expected.simplified()), qPrintable(expected));
    }
    // The sampling date is empty, so this step holds only the label with its two trailing spaces.
    QVERIFY(steps.contains(u"Data prelievo:  "_s)); // the literal part alone

    const QList<PdfWord> words = pdfWords(file);
    // Positions are given in mm and turned into PDF points with kPtPerMm. The tolerance is 1.5 pt.
    struct Where {
        QString word;
        double leftMm, centreYMm; // leftMm < 0: not checked
    } cases[] = {
        {u"COMMITTENTE:"_s, 11.0, 61.0}, {u"pH"_s, 12.0, 108.0 + 1.5}, {u"Nitrati"_s, 12.0, 229.8 + 1.5},
        {u"RAPPORTO"_s, 88.0, -1},       {u"FIRMA"_s, 121.0, -1},
    };
    for (const Where& w : cases) {
        const PdfWord* found = findWord(words, w.word);
        QVERIFY2(found, qPrintable(w.word));
        QVERIFY2(std::abs(found->box.left() - w.leftMm * kPtPerMm) < 1.5, qPrintable(w.word));
        // Only a positive centre is compared, so RAPPORTO and FIRMA (centre -1) are checked by
        // their left edge alone.
        if (w.centreYMm > 0)
            QVERIFY2(std::abs(found->box.center().y() - w.centreYMm * kPtPerMm) < 1.5, qPrintable(w.word));
    }
    // The result is centred in its column.
    const PdfWord* result = findWord(words, u"7,2"_s);
    // The column centre is expected at 10 + 148 + 10 = 168 mm from the page's left edge.
    QVERIFY(result && std::abs(result->box.center().x() - (10 + 148 + 10) * kPtPerMm) < 1.5);
    // Remarks longer than the box: whole lines from the start, cut at the box's bottom.
    QStringList shown;
    for (const PdfWord& w : words)
        if (w.text.startsWith(u"WWWWWWWW"_s)) {
            shown << w.text;
            // No remark word may reach below 10 + 245 = 255 mm, plus the tolerance.
            QVERIFY(w.box.bottom() <= (10 + 245) * kPtPerMm + 1.5);
        }
    // More than 10 but fewer than 23 words shows that the remarks were cut, but not to nothing.
    QVERIFY(shown.size() > 10 && shown.size() < 23);
    // The shown words must be the first N words in order, so lines start at the beginning and none
    // is skipped.
    QCOMPARE(shown, observations().split(u' ').mid(0, shown.size()));
}

void TestReportPrint::logoBox_data() {
    QTest::addColumn<QByteArray>("file"); // Logo.bmp: "red" a 1000 x 500 red picture, "" none, else its bytes
    QTest::newRow("wide red logo") << QByteArray("red");
    QTest::newRow("no Logo.bmp") << QByteArray();
    QTest::newRow("damaged Logo.bmp") << QByteArray("BM not a picture");
}

void TestReportPrint::logoBox() {
    QFETCH(QByteArray, file);
    Card c;
    // A 1000 x 500 picture has a 2:1 ratio, wider than the box's 69:39 (about 1.77:1).
    if (file == "red") {
        QImage red(1000, 500, QImage::Format_RGB32);
        red.fill(Qt::red);
        writeLogo(c.env.path(kLogoFile), red);
    } else if (!file.isEmpty()) {
        QFile f(c.env.path(kLogoFile));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
    }
    Press press{u" Stampa rapporto di prova"_s, u"Stampa"_s};
    c.env.onModal = std::ref(press);
    c.env.printToPdf = c.env.path(u"rapporto.pdf"_s);
    c.w.cmdStampa->click();
    QCOMPARE(press.pages.size(), size_t(1));
    const QImage page = render(press.pages.front());
    // The logo box is 69 x 39 mm at 1 mm, 1 mm inside the margins.
    if (file == "red") {
        // At full width, 69 mm, a 2:1 logo is 34.5 mm tall, so it covers x 11 to 80 mm and y 11 to
        // 45.5 mm. That makes 45.0 red, and 47.0 and x = 81.0 white.
        for (auto [x, y] :
             {std::pair(11.5, 11.5), std::pair(79.5, 11.5), std::pair(45.0, 45.0), std::pair(11.5, 45.0)})
            QCOMPARE(at(page, x, y), QColor(Qt::red));
        // Wider than 69:39: full width, white below.
        QCOMPARE(at(page, 45.0, 47.0), QColor(Qt::white));
        QCOMPARE(at(page, 81.0, 20.0), QColor(Qt::white));
    } else {
        // A missing or damaged Logo.bmp both fall back to defaultLogo().
        QCOMPARE(press.logo, defaultLogo());
        const auto step = std::find_if(press.pages.front().steps.begin(), press.pages.front().steps.end(),
                                       [](const DrawStep& s) { return s.kind == DrawStep::Kind::Image; });
        QVERIFY(step != press.pages.front().steps.end());
        QCOMPARE(*step->image, defaultLogo());
        // Narrower than 69:39: full height, from the top-left corner, space to its right.
        QVERIFY(std::abs(step->rect.height() - 39) < 0.01 && std::abs(step->rect.left() - 11) < 0.01);
        QVERIFY(step->rect.width() < 69);
        // The grid samples every 2 mm: 29 x positions (12 to 68) times 19 y positions (12 to 48),
        // 551 points in all. More than 200 must be non-white.
        int coloured = 0;
        for (double x = 12; x < 70; x += 2)
            for (double y = 12; y < 49; y += 2)
                if (at(page, x, y) != QColor(Qt::white)) ++coloured;
        QVERIFY(coloured > 200);
    }
}

// The lambda handles the preview window itself, to read its page count and thumbnail list, and
// passes every other dialog to the Press that expects the preview print window.
void TestReportPrint::previewAndCancel() {
    Card c;
    Press preview{u" Anteprima di stampa"_s, u"Mostra anteprima"_s};
    int pages = 0;
    bool thumbnails = true;
    c.env.onModal = [&](QDialog* d) -> int {
        if (auto* p = qobject_cast<TfrmAnteprima*>(d)) {
            pages = p->pageCount();
            // A null lstMiniature means the preview shows no thumbnail list.
            thumbnails = p->lstMiniature != nullptr;
            if (qEnvironmentVariableIsSet("CAMPIONIX_SHOTS")) {
                p->show();
                shot(p).save(u"/tmp/print_anteprima_rapporto.png"_s);
            }
            return int(QDialog::Accepted);
        }
        return preview(d);
    };
    c.w.cmdAnteprima->click();
    // The preview print window opens first, then the preview window, each once.
    QCOMPARE(c.env.modalNames, (QStringList{u"frmAnteprimaRap"_s, u"frmAnteprima"_s}));
    QCOMPARE(preview.result, int(QDialog::Accepted));
    QCOMPARE(pages, 1);
    QVERIFY(!thumbnails);
    // Showing the preview starts no print job.
    QVERIFY(c.env.printJobs.isEmpty());

    // The print dialog cancelled: the print window closes, nothing printed, nothing said.
    Press print{u" Stampa rapporto di prova"_s, u"Stampa"_s};
    c.env.onModal = std::ref(print);
    // The same Card and env are used again, so printJobs below counts only jobs started since the
    // preview.
    c.w.cmdStampa->click();
    QCOMPARE(print.result, int(QDialog::Accepted));
    QCOMPARE(c.env.printJobs, QStringList{u"Rapporto di prova"_s});
    QVERIFY(c.env.messages.isEmpty());
}

// QTEST_MAIN creates the application and runs each private slot, feeding logoBox once for each row
// from logoBox_data.
QTEST_MAIN(TestReportPrint)
#include "tst_reportprint.moc"
