// The page engine: placement in millimetres, text layout, bands over pages, lookups.

#include "output/pageengine.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace campionix;
using namespace Qt::StringLiterals;

namespace {

// A page painted at 254 dpi: ten pixels per millimetre.
QImage render(const PreparedPage& page) {
    // The image size is the paper size times ten, so an A4 portrait page of 210 by 297 mm becomes
    // 2100 by 2970 pixels.
    QImage img(qRound(page.paper.width() * 10), qRound(page.paper.height() * 10), QImage::Format_RGB32);
    // 10000 dots per metre is ten per millimetre, so the resolution the image reports matches the
    // scale its size was computed with.
    img.setDotsPerMeterX(10000);
    img.setDotsPerMeterY(10000);
    // The fill is needed because inkBox and solid treat white as empty paper, and a new RGB32
    // image is not initialised.
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, page);
    // Ending the painter here finishes all drawing before the image is returned and compared.
    p.end();
    return img;
}

QColor at(const QImage& img, double xMm, double yMm) {
    // The conversion truncates, so 12.34 mm samples pixel 123, the pixel whose span contains that
    // point.
    return img.pixelColor(int(xMm * 10), int(yMm * 10));
}

// Everything drawn differs from white inside `r` (sampled) and nothing outside it, one pixel apart.
bool solid(const QImage& img, const QRectF& r, const QColor& c) {
    // Nine sample points are taken at 5, 50 and 95 percent of each side. For the rect (20, 30, 30,
    // 10) they fall at x 21.5, 35 and 48.5 and at y 30.5, 35 and 39.5.
    for (double fx : {0.05, 0.5, 0.95})
        for (double fy : {0.05, 0.5, 0.95})
            if (at(img, r.left() + fx * r.width(), r.top() + fy * r.height()) != c) return false;
    return true;
}

// The bounding box, in mm, of the pixels that are not white.
QRectF inkBox(const QImage& img, const QRect& searchPx) {
    // The sentinels let the first non-white pixel set all four edges, and r staying below zero
    // means nothing was found.
    int l = INT_MAX, t = INT_MAX, r = -1, b = -1;
    for (int y = searchPx.top(); y <= searchPx.bottom(); ++y)
        for (int x = searchPx.left(); x <= searchPx.right(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
            }
    // With no ink the result is an empty, invalid QRectF, which the cell check relies on.
    if (r < 0) return {};
    // Right and bottom are inclusive pixel indices, hence the +1: ink in pixels 200..499 gives
    // left 20 mm and width 30 mm.
    return QRectF(l / 10.0, t / 10.0, (r - l + 1) / 10.0, (b - t + 1) / 10.0);
}

// A plain-coloured source image, so only its aspect ratio matters to how the engine fits it into a
// box.
QImage picture(int w, int h, const QColor& c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// The test measures with the same PageReport::font and the kUnitsPerMm conversion, so its
// expectations follow the metrics of whatever font the system resolves.
double mmWidth(const QString& text, double points) {
    return QFontMetricsF(PageReport::font(QStringLiteral("Arial"), points, false)).horizontalAdvance(text) /
           PageReport::kUnitsPerMm;
}

// The line pitch in mm; textLayout builds box heights as multiples of it.
double lineMm(double points) {
    return QFontMetricsF(PageReport::font(QStringLiteral("Arial"), points, false)).lineSpacing() /
           PageReport::kUnitsPerMm;
}

} // namespace

// textLayout_data feeds rows to textLayout by the Qt Test naming convention, and the other slots
// are independent.
class TstPageEngine : public QObject {
    Q_OBJECT
  private slots:
    void objectsLandWhereTheTemplateSays();
    void textLayout_data();
    void textLayout();
    void textIsClippedAtTheBox();
    void lookupsRaiseTheEngineError();
    void bandsRunOverPages();
};

void TstPageEngine::objectsLandWhereTheTemplateSays() {
    // The colours are distinct, so each sampled area identifies which object painted it.
    const QColor red(255, 0, 0), blue(0, 0, 255), green(0, 160, 0), teal(0, 128, 128);
    PageReport report(
        QStringLiteral("Prova"),
        {
            ShapeObject{.name = u"shpPieno"_s, .rect = QRectF(10, 20, 30, 10), .fill = red},
            TextBox{.name = u"txtFondo"_s, .rect = QRectF(50, 50, 40, 8), .points = 9, .background = blue},
            PictureBox{.name = u"imgLargo"_s, .rect = QRectF(100, 100, 60, 60)},
            PictureBox{.name = u"imgAlto"_s, .rect = QRectF(20, 150, 60, 30), .anchor = Anchor::Center},
            ShapeObject{.name = u"shpBordo"_s, .rect = QRectF(100, 200, 50, 20)},
            LineObject{.name = u"linOriz"_s, .from = QPointF(5, 240), .length = 80},
            LineObject{
                .name = u"linVert"_s, .from = QPointF(185, 10), .length = 30, .orientation = Qt::Vertical},
            TextBox{.name = u"txtCella"_s,
                    .rect = QRectF(120, 20, 50, 6),
                    .points = 9,
                    .hAlign = HAlign::Center,
                    .vAlign = VAlign::Middle,
                    .wrap = false,
                    .background = teal,
                    .color = Qt::white},
        });
    // A 2:1 picture in a 60 by 60 box is scaled to the full 60 mm width and 30 mm height and stays
    // at the top: paper rect (110, 110, 60, 30).
    report.picture(QStringLiteral("imgLargo")).setPicture(picture(1000, 500, green));
    // A 1:2 picture in a 60 by 30 box with Center anchor becomes 15 by 30 mm, centred at 20 + 10 +
    // (60 − 15) / 2 = 52.5 mm.
    report.picture(QStringLiteral("imgAlto")).setPicture(picture(100, 200, red));
    report.text(QStringLiteral("txtCella")).setText(QStringLiteral("Centro"));
    // With no bands, prepare lays every object on a single page.
    report.prepare();
    QCOMPARE(report.pages().size(), size_t(1));
    const QImage img = render(report.pages().front());
    // 2100 by 2970 pixels confirms that the default paper is A4 portrait.
    QCOMPARE(img.size(), QSize(2100, 2970));

    // Positions are inside the 10 mm margins.
    struct Case {
        const char* what;
        // Each expected rect is the template rect shifted by the 10 mm margin, in paper
        // millimetres.
        QRectF paper;
        QColor color;
    } cases[] = {
        {"filled shape", QRectF(20, 30, 30, 10), red},
        {"text background", QRectF(60, 60, 40, 8), blue},
        {"wide picture: full width, top half", QRectF(110, 110, 60, 30), green},
        {"tall picture: centred", QRectF(30 + 22.5, 160, 15, 30), red},
        {"cell", QRectF(130, 30, 50, 6), teal},
    };
    for (const Case& c : cases) {
        // The search window extends 1.5 mm beyond the expected rect on every side, so ink that
        // strays outside is still measured.
        const QRect px(qRound(c.paper.left() * 10) - 15, qRound(c.paper.top() * 10) - 15,
                       qRound(c.paper.width() * 10) + 30, qRound(c.paper.height() * 10) + 30);
        QRectF ink = inkBox(img, px);
        // Each edge must be within 0.25 mm, or 2.5 pixels, of where it is expected.
        QVERIFY2(std::abs(ink.left() - c.paper.left()) <= 0.25 &&
                     std::abs(ink.top() - c.paper.top()) <= 0.25 &&
                     std::abs(ink.right() - c.paper.right()) <= 0.25 &&
                     std::abs(ink.bottom() - c.paper.bottom()) <= 0.25,
                 c.what);
        // The 0.3 mm inset keeps antialiased edges out of the samples. The cell is exempt because
        // its white text can hide the teal at a sample point.
        QVERIFY2(solid(img, c.paper.adjusted(0.3, 0.3, -0.3, -0.3), c.color) || QByteArray(c.what) == "cell",
                 c.what);
    }
    // The wide picture leaves white below it; the tall one leaves white beside it.
    QCOMPARE(at(img, 140, 150), QColor(Qt::white));
    // The tall picture covers x 52.5–67.5 mm, so x 40 mm lies beside it but still inside its 30–90
    // mm box.
    QCOMPARE(at(img, 40, 175), QColor(Qt::white));
    // White text centred in the teal cell.
    QVERIFY(inkBox(img, QRect(1300, 300, 500, 60)).isValid());
    bool white = false;
    // The scan runs along y = 33 mm, the middle of the cell, from 145 to 165 mm around its 155 mm
    // centre, looking for the white text colour.
    for (int x = 1450; x < 1650 && !white; ++x)
        white = img.pixelColor(x, 330) == QColor(Qt::white);
    QVERIFY(white);

    // Outline and lines: 0.25 mm black.
    const QRectF frame = inkBox(img, QRect(1080, 2080, 540, 240));
    // A 0.25 mm pen centred on the 110 mm edge starts at 109.875 mm and widens the 50 mm outline
    // to 50.25 mm.
    QVERIFY(std::abs(frame.left() - 109.875) < 0.15 && std::abs(frame.width() - 50.25) < 0.2);
    // A point inside the outline must stay white.
    QCOMPARE(at(img, 125, 220), QColor(Qt::white)); // not filled
    const QRectF h = inkBox(img, QRect(100, 2470, 1000, 60));
    // The line from 5 mm at y 240 lies at 15–95 mm and y 250 on paper, and the pen leaves it at
    // most 0.4 mm thick.
    QVERIFY(std::abs(h.left() - 15) < 0.15 && std::abs(h.width() - 80) < 0.15 && h.height() <= 0.4);
    const QRectF v = inkBox(img, QRect(1920, 150, 60, 400));
    // The vertical line from (185, 10) lies at x 195 mm and spans 20–50 mm on paper.
    QVERIFY(std::abs(v.top() - 20) < 0.15 && std::abs(v.height() - 30) < 0.15 && v.width() <= 0.4);
}

void TstPageEngine::textLayout_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("lines"); // height of the box in lines
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QStringList>("expected");

    // The extra 0.3 mm lets "alfa beta" fit, while adding " alfa" does not.
    const double two = mmWidth(QStringLiteral("alfa beta"), 9) + 0.3;
    QTest::newRow("one line fits") << QStringLiteral("alfa beta gamma") << 100.0 << 1.0 << false
                                   << QStringList{QStringLiteral("alfa beta gamma")};
    QTest::newRow("wraps at blanks") << QStringLiteral("alfa beta alfa beta") << two << 3.0 << true
                                     << QStringList{QStringLiteral("alfa beta"), QStringLiteral("alfa beta")};
    // A height of 2.6 lines holds only two whole lines, so the third is dropped rather than cut.
    QTest::newRow("whole lines only")
        << QStringLiteral("alfa beta alfa beta alfa beta") << two << 2.6 << true
        << QStringList{QStringLiteral("alfa beta"), QStringLiteral("alfa beta")};
    // A box shorter than one line still shows its first line.
    QTest::newRow("at least one line") << QStringLiteral("alfa beta gamma") << two << 0.4 << true
                                       << QStringList{QStringLiteral("alfa beta")};
    // The width fits eight letters but not nine, so a 19-letter word splits 8 + 8 + 3.
    const double word = mmWidth(QStringLiteral("abcdefgh"), 9) + 0.1;
    QTest::newRow("a long word breaks anywhere")
        << QStringLiteral("abcdefghabcdefghabc") << word << 5.0 << true
        << QStringList{QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"), QStringLiteral("abc")};
    // CR LF counts as one break, not two.
    QTest::newRow("line breaks kept") << QStringLiteral("uno\r\ndue") << 100.0 << 2.0 << false
                                      << QStringList{QStringLiteral("uno"), QStringLiteral("due")};
    // The ninth letter starts just past the eight-letter width, still inside the box, so it is
    // kept whole. Later letters start outside the box and are dropped.
    QTest::newRow("no wrap: what starts inside") << QStringLiteral("abcdefghabcdefgh") << word << 3.0 << false
                                                 << QStringList{QStringLiteral("abcdefgha")};
    // Empty text gives no lines at all, not one empty line.
    QTest::newRow("empty") << QString() << 50.0 << 1.0 << true << QStringList{};
}

void TstPageEngine::textLayout() {
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(double, lines);
    QFETCH(bool, wrap);
    QFETCH(QStringList, expected);
    // The box height is the row's line count times the 9-point line pitch.
    TextBox box{.name = u"txt"_s, .rect = QRectF(0, 0, width, lines * lineMm(9)), .points = 9};
    box.wrap = wrap;
    QStringList got;
    // Only the text of each laid line is compared; positions are not checked here.
    for (const LaidLine& l : layoutText(box, text))
        got << l.text;
    QCOMPARE(got, expected);
}

void TstPageEngine::textIsClippedAtTheBox() {
    // A centred text too long for its box starts at the box's left edge; nothing is drawn past the right
    // edge.
    const QString longText(120, u'M');
    // 120 letters M at 8 points are far wider than the 30 mm box.
    PageReport report(QStringLiteral("Prova"), {TextBox{.name = u"txtCorto"_s,
                                                        .rect = QRectF(20, 20, 30, 4),
                                                        .points = 8,
                                                        .hAlign = HAlign::Center,
                                                        .vAlign = VAlign::Middle,
                                                        .wrap = false},
                                                TextBox{.name = u"txtMedio"_s,
                                                        .rect = QRectF(20, 40, 60, 4),
                                                        .points = 8,
                                                        .hAlign = HAlign::Center,
                                                        .vAlign = VAlign::Middle,
                                                        .wrap = false}});
    report.text(QStringLiteral("txtCorto")).setText(longText);
    report.text(QStringLiteral("txtMedio")).setText(QStringLiteral("Centro"));
    report.prepare();
    const QImage img = render(report.pages().front());
    // The window (25–145 by 25–35 mm) covers the first box at 30–60 by 30–34 mm and leaves out the
    // second box at y 50.
    const QRectF ink = inkBox(img, QRect(250, 250, 1200, 100));
    // The ink starts at the box's left edge, so the centring is dropped when the text overflows.
    QVERIFY(ink.left() >= 30 && ink.left() < 30.5);
    // The text is clipped at the right edge of 60 mm, with room only for rounding.
    QVERIFY(ink.right() <= 60.01);
    QVERIFY(ink.right() > 59);
    // The text also stays vertically within the 4 mm box, within 0.2 mm.
    QVERIFY(ink.top() >= 30 - 0.2 && ink.bottom() <= 34 + 0.2);
    const QRectF centre = inkBox(img, QRect(250, 450, 700, 100));
    const double mid = (centre.left() + centre.right()) / 2;
    // The short text in the 30–90 mm box must be centred at 60 mm, within half a millimetre.
    QVERIFY2(std::abs(mid - 60) < 0.5, qPrintable(QString::number(mid)));
}

void TstPageEngine::lookupsRaiseTheEngineError() {
    // The third argument is the band list, and bands are looked up by name like objects.
    PageReport report(QStringLiteral("Prova"),
                      {TextBox{.name = u"txtUno"_s, .rect = QRectF(0, 0, 10, 4)},
                       PictureBox{.name = u"imgUno"_s, .rect = QRectF(0, 0, 10, 4)}},
                      {Band{u"bndDati"_s, BandKind::MasterData, 10}});
    QCOMPARE(report.text(QStringLiteral("txtUno")).name, QStringLiteral("txtUno"));
    QCOMPARE(report.band(QStringLiteral("bndDati")).height, 10.0);
    const struct {
        std::function<void()> lookup;
        QString cause;
    } cases[] = {
        {[&] { report.text(QStringLiteral("txtDue")); },
         QStringLiteral("il modello di stampa non contiene l'oggetto txtDue.")},
        {[&] { report.text(QStringLiteral("imgUno")); },
         QStringLiteral("l'oggetto imgUno del modello di stampa non è un testo.")},
        {[&] { report.picture(QStringLiteral("txtUno")); },
         QStringLiteral("l'oggetto txtUno del modello di stampa non è un'immagine.")},
        {[&] { report.band(QStringLiteral("txtUno")); },
         QStringLiteral("l'oggetto txtUno del modello di stampa non è una banda.")},
        {[&] { report.band(QStringLiteral("bndTitolo")); },
         QStringLiteral("il modello di stampa non contiene l'oggetto bndTitolo.")},
    };
    // Each wrong lookup must throw EngineError with exactly the expected cause; returning normally
    // fails the test.
    for (const auto& c : cases) {
        try {
            c.lookup();
            QFAIL("no error");
        } catch (const EngineError& e) {
            QCOMPARE(e.cause(), c.cause);
        }
    }
}

void TstPageEngine::bandsRunOverPages() {
    // The 8-point line pitch in mm, used to size the list so that it overruns a page.
    const double line = lineMm(8);
    PageReport report(
        QStringLiteral("Elenco"),
        {
            TextBox{.name = u"txtTitolo"_s,
                    .rect = QRectF(0, 0, 277, 10),
                    .points = 14,
                    .hAlign = HAlign::Center,
                    .vAlign = VAlign::Middle,
                    .wrap = false,
                    .text = u"ELENCO"_s,
                    .band = u"bndTitolo"_s},
            TextBox{.name = u"txtElenco"_s,
                    .rect = QRectF(0, 0, 277, 10),
                    .points = 8,
                    .wrap = false,
                    .text = u"riga di progetto"_s,
                    .band = u"bndDati"_s},
            ShapeObject{.name = u"shpCornice"_s, .rect = QRectF(0, 0, 277, 10), .band = u"bndDati"_s},
            TextBox{.name = u"txtCalce"_s,
                    .rect = QRectF(0, 2, 277, 5),
                    .points = 8,
                    .hAlign = HAlign::Right,
                    .wrap = false,
                    .text = u"Stampato il [DATE]"_s,
                    .band = u"bndCalce"_s,
                    .expandDate = true},
        },
        {Band{u"bndTitolo"_s, BandKind::Title, 15}, Band{u"bndDati"_s, BandKind::MasterData, 10},
         Band{u"bndCalce"_s, BandKind::Footer, 8}});
    // Landscape makes the paper 297 by 210 mm, so with 10 mm margins the printable height runs
    // from 10 to 200 mm.
    report.setLandscape();
    TextBox& list = report.text(QStringLiteral("txtElenco"));
    // Clearing drops the template text "riga di progetto" before the lines are added.
    list.clear();
    const int count = 150;
    // The list lines contain [DATE], which stays literal because this box does not set expandDate.
    for (int i = 1; i <= count; ++i)
        list.addLine(QStringLiteral("Riga %1 [DATE]").arg(i));
    list.setHeight(count * line);
    // The box and its MasterData band are both grown to hold all 150 lines, which forces the band
    // to continue over several pages.
    report.band(QStringLiteral("bndDati")).setHeight(count * line);
    report.text(QStringLiteral("txtCalce")); // found by kind
    // A fixed date makes the footer's [DATE] expand to 07/03/2021, in the dd/MM/yyyy form.
    report.prepare(QDate(2021, 3, 7));

    const auto& pages = report.pages();
    // 150 lines cannot fit in 190 mm per page, so the band must spread over several pages.
    QVERIFY(pages.size() >= 3);
    QStringList texts;
    for (const PreparedPage& page : pages) {
        QCOMPARE(page.paper, QSizeF(297, 210));
        for (const DrawStep& s : page.steps) {
            if (s.kind == DrawStep::Kind::Text) {
                texts << s.text;
                // Every line whole inside the printable area.
                QVERIFY(s.origin.y() >= 10 && s.origin.y() <= 200);
            }
            if (s.kind == DrawStep::Kind::Outline)
                QVERIFY(s.rect.top() >= 10 - 1e-6 && s.rect.bottom() <= 200 + 1e-6);
        }
    }
    QCOMPARE(texts.first(), QStringLiteral("ELENCO"));
    QCOMPARE(texts.last(), QStringLiteral("Stampato il 07/03/2021"));
    // count + 2 texts means the title and the footer each appear once across all pages, and every
    // list line appears once.
    QCOMPARE(texts.size(), count + 2);
    // Indices 1 to 150 hold the list lines in order, with [DATE] not expanded.
    for (int i = 1; i <= count; ++i)
        QCOMPARE(texts[i], QStringLiteral("Riga %1 [DATE]").arg(i));
    // The first page starts with the title; the list goes on at the top of the next page.
    const auto firstOnPage2 = std::find_if(pages[1].steps.begin(), pages[1].steps.end(),
                                           [](const DrawStep& s) { return s.kind == DrawStep::Kind::Text; });
    // On page 2, the first text starts within one line of the 10 mm top margin.
    QVERIFY(firstOnPage2->origin.y() < 10 + line + 1e-6);
}

QTEST_MAIN(TstPageEngine)
#include "tst_pageengine.moc"
