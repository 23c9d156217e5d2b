#include "output/listprint.h"

#include "output/printing.h"
#include "ui/appcontext.h"

#include <algorithm>

namespace campionix {

namespace {

const QColor kSlateGrey(0x70, 0x80, 0x90);
// One list line: 12.822 units of 1/96 inch.
constexpr double kLineMm = 12.822 * 25.4 / 96.0;
// Space under the list: 10 units of 1/96 inch.
constexpr double kBandExtraMm = 10.0 * 25.4 / 96.0;

} // namespace

PageReport listReport(const QString& title, const QStringList& lines) {
    PageReport report(QStringLiteral("Riepilogo dati"),
                      {
                          TextBox{.name = QStringLiteral("txtTitolo"),
                                  .rect = QRectF(2, 1, 273, 5),
                                  .points = 9,
                                  .hAlign = HAlign::Center,
                                  .vAlign = VAlign::Middle,
                                  .wrap = false,
                                  .background = kSlateGrey,
                                  .color = Qt::white,
                                  .text = QStringLiteral("Riepilogo"),
                                  .band = QStringLiteral("Titolo"),
                                  .bold = true,
                                  .family = QStringLiteral("Verdana")},
                          TextBox{.name = QStringLiteral("txtRiepilogo"),
                                  .rect = QRectF(3, 0, 273, kLineMm),
                                  .points = 8,
                                  .wrap = false,
                                  .band = QStringLiteral("MasterData"),
                                  .family = QStringLiteral("Courier New"),
                                  .lineMm = kLineMm},
                          TextBox{.name = QStringLiteral("txtPagina"),
                                  .rect = QRectF(3, 2, 272, 5),
                                  .points = 8,
                                  .hAlign = HAlign::Center,
                                  .vAlign = VAlign::Middle,
                                  .wrap = false,
                                  .background = kSlateGrey,
                                  .color = Qt::white,
                                  .text = QStringLiteral("Stampa eseguita in data [DATE]"),
                                  .band = QStringLiteral("Pie"),
                                  .bold = true,
                                  .family = QStringLiteral("Verdana"),
                                  .expandDate = true},
                      },
                      {Band{QStringLiteral("Titolo"), BandKind::Title, 8},
                       Band{QStringLiteral("MasterData"), BandKind::MasterData, kBandExtraMm},
                       Band{QStringLiteral("Pie"), BandKind::Footer, 8}});
    report.setLandscape();

    report.text(QStringLiteral("txtTitolo")).setText(title);
    TextBox& body = report.text(QStringLiteral("txtRiepilogo"));
    body.clear();
    for (const QString& line : lines)
        body.addLine(line);
    // Each line takes 12.822 units of 1/96 inch (3.392 mm), a little more than the
    // printing font's own line, and the box is as tall as its lines: the footer and
    // the page breaks fall where every copy of the program puts them. A substitute
    // font with a taller line keeps its own, so no line is ever cut off.
    double lineMm = kLineMm;
    TextBox probe = body;
    probe.rect.setHeight(100);
    if (const std::vector<LaidLine> one = layoutText(probe, QStringLiteral("X")); !one.empty())
        lineMm = one.front().bottom - one.front().top;
    const double height = static_cast<double>(lines.size()) * lineMm;
    body.setHeight(height);
    report.band(QStringLiteral("MasterData")).setHeight(height + kBandExtraMm);
    return report;
}

void printList(QWidget* parent, const QString& title, const QStringList& lines) {
    PageReport report = listReport(title, lines);
    report.prepare(app().today());
    Printing::print(parent, report);
}

} // namespace campionix
