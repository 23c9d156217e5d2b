/*
 * Builds the fixed page layout of the printed analysis model and fills it from the model card on
 * screen. modelTemplate lays out named objects in page units: a title block, the analysis name and
 * sample type boxes, a column header, thirty parameter lines and a footer. fillModelTemplate then
 * writes trimmed card text into the boxes by those same names, so a name must match in both
 * functions. The print and preview windows each hand a fresh template to PrintWindow and, in fill,
 * copy the card into it with the current time on the footer line.
 */
#include "models/frmstampapar.h"

#include "models/frmparametri.h"
#include "storage/codepage.h"
#include "ui/appcontext.h"

#include <QLineEdit>

namespace campionix {

using namespace Qt::StringLiterals;

namespace {

// Fills for the heading bands, the column header strip (Shape7) and the footer strip (Shape23).
const QColor kLavender(0xE6, 0xE6, 0xFA);
const QColor kWheat(0xF5, 0xDE, 0xB3);
const QColor kGold(0xFF, 0xD7, 0x00);

// Trimmed text of a card box, so leading and trailing blanks never reach the page.
QString T(const QLineEdit* box) {
    return trimmed(box->text());
}

// One cell of a parameter line: 4 units tall, 7 points, unwrapped; only its horizontal place,
// width, top and alignment differ between the four columns.
TextBox line(const QString& name, double x, double w, double top, HAlign h) {
    return TextBox{.name = name, .rect = QRectF(x, top, w, 4.0), .points = 7, .hAlign = h, .wrap = false};
}

} // namespace

// fillModelTemplate finds boxes by the names given here, so renaming a box here or there leaves it
// without the card's text on the printout.
std::unique_ptr<PageReport> modelTemplate() {
    std::vector<PageObject> o{
        PictureBox{.name = u"imgLogo"_s,
                   .rect = QRectF(50.0, 0.8, 14.0, 14.0),
                   .anchor = Anchor::Center,
                   .picture = artImage(u"img_molecola"_s, QSize(280, 280))},
        TextBox{.name = u"titImporto"_s,
                .rect = QRectF(65.0, 0.8, 79.0, 12.0),
                .points = 20,
                .vAlign = VAlign::Middle,
                .wrap = false,
                .text = u"MODELLO DI ANALISI"_s},
        TextBox{.name = u"titAccettazione"_s,
                .rect = QRectF(1.0, 17.2, 188.0, 4.6),
                .points = 9,
                .hAlign = HAlign::Center,
                .vAlign = VAlign::Middle,
                .wrap = false,
                .background = kLavender,
                .text = u"NOME ANALISI"_s},
        ShapeObject{.name = u"Shape6"_s, .rect = QRectF(1.0, 22.0, 188.0, 6.0)},
        TextBox{.name = u"txtAnalisi"_s, .rect = QRectF(2.0, 23.0, 185.4, 4.0), .points = 8, .wrap = false},
        TextBox{.name = u"Memo5"_s,
                .rect = QRectF(1.0, 34.2, 188.0, 4.6),
                .points = 9,
                .hAlign = HAlign::Center,
                .vAlign = VAlign::Middle,
                .wrap = false,
                .background = kLavender,
                .text = u"TIPO CAMPIONE"_s},
        ShapeObject{.name = u"Shape10"_s, .rect = QRectF(1.0, 39.0, 188.0, 6.0)},
        TextBox{.name = u"txtCampione"_s, .rect = QRectF(2.0, 40.0, 185.9, 4.0), .points = 8, .wrap = false},
        TextBox{.name = u"Memo1"_s,
                .rect = QRectF(1.0, 49.0, 188.0, 5.0),
                .points = 11,
                .hAlign = HAlign::Center,
                .vAlign = VAlign::Middle,
                .wrap = false,
                .background = kWheat,
                .text = u"ESAMI DA EFFETTUARE"_s},
        ShapeObject{.name = u"Shape7"_s, .rect = QRectF(1.0, 55.0, 188.0, 5.8), .fill = kLavender},
        TextBox{.name = u"titAnomalie"_s,
                .rect = QRectF(2.0, 56.0, 54.8, 4.2),
                .points = 8,
                .hAlign = HAlign::Center,
                .wrap = false,
                .text = u"Parametro"_s},
        TextBox{.name = u"Memo2"_s,
                .rect = QRectF(59.0, 56.0, 70.8, 4.2),
                .points = 8,
                .hAlign = HAlign::Center,
                .wrap = false,
                .text = u"Metodo di prova"_s},
        TextBox{.name = u"Memo3"_s,
                .rect = QRectF(132.0, 56.0, 26.8, 4.2),
                .points = 8,
                .hAlign = HAlign::Center,
                .wrap = false,
                .text = u"U.M."_s},
        TextBox{.name = u"Memo4"_s,
                .rect = QRectF(161.0, 56.0, 26.8, 4.2),
                .points = 8,
                .hAlign = HAlign::Center,
                .wrap = false,
                .text = u"Limite"_s},
        ShapeObject{.name = u"Shape8"_s, .rect = QRectF(1.0, 61.0, 188.0, 181.0)},
    };
    for (int n = 1; n <= kModelLines; ++n) {
        const QString nn = QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'));
        const double top = 62.0 + 6.0 * (n - 1);
        o.push_back(line(u"txtParametro"_s + nn, 2.0, 54.9, top, HAlign::Left));
        o.push_back(line(u"txtMetodo"_s + nn, 59.0, 71.0, top, HAlign::Left));
        o.push_back(line(u"txtUM"_s + nn, 132.0, 27.0, top, HAlign::Center));
        o.push_back(line(u"txtLimite"_s + nn, 161.0, 27.0, top, HAlign::Center));
    }
    // Separators between the four columns, in the gaps between boxes: 57.8 lies between Parametro
    // (ending at 56.9) and Metodo (starting at 59). Each runs 187 units down from the header top
    // at 55 to 242, the bottom of the frame.
    const std::pair<const char16_t*, double> columns[] = {
        {u"Line1", 57.8}, {u"Line2", 131.0}, {u"Line3", 160.0}};
    for (const auto& [name, x] : columns)
        o.push_back(LineObject{.name = QString::fromUtf16(name),
                               .from = QPointF(x, 55.0),
                               .length = 187.0,
                               .orientation = Qt::Vertical});
    o.push_back(
        TextBox{.name = u"titPrivacy"_s,
                .rect = QRectF(1.0, 244.0, 188.0, 4.5),
                .points = 8,
                .hAlign = HAlign::Center,
                .vAlign = VAlign::Middle,
                .wrap = false,
                .text = u"Il presente modello di analisi può essere importato all'interno dei rapporti di "
                        u"prova per facilitarne la compilazione."_s});
    o.push_back(LineObject{.name = u"Line4"_s, .from = QPointF(1.0, 250.0), .length = 188.0});
    o.push_back(TextBox{.name = u"Memo6"_s,
                        .rect = QRectF(1.0, 252.0, 187.0, 15.5),
                        .points = 7,
                        .vAlign = VAlign::Middle,
                        .text = u"N.B. E' possibile creare un modello di analisi per ogni tipologia di esame "
                                u"eseguito dal laboratorio "
                                u"con l'elenco dei parametri da analizzare. In fase di compilazione del "
                                u"rapporto di prova, si potrà "
                                u"completare velocemente l'inserimento dei dati importando la scheda di "
                                u"interesse dall'archivio dei "
                                u"modelli di analisi."_s});
    // Gold strip under txtCalce, which is built without text here and gets the print date line in
    // fillModelTemplate.
    o.push_back(ShapeObject{.name = u"Shape23"_s, .rect = QRectF(1.0, 270.0, 188.0, 5.8), .fill = kGold});
    o.push_back(TextBox{.name = u"txtCalce"_s,
                        .rect = QRectF(2.0, 271.0, 185.8, 4.2),
                        .points = 8,
                        .hAlign = HAlign::Center,
                        .wrap = false});
    return std::make_unique<PageReport>(u"Modello di analisi"_s, std::move(o));
}

// Copies the analysis name, the sample type and all thirty lines, four boxes each, from the card
// onto the boxes of the same names. Every box is overwritten, so an empty card line prints as an
// empty row.
void fillModelTemplate(PageReport& report, const TfrmParametri& card, const QDateTime& when) {
    report.text(u"txtAnalisi"_s).setText(T(card.txtAnalisi));
    report.text(u"txtCampione"_s).setText(T(card.txtCampione));
    for (int n = 1; n <= kModelLines; ++n) {
        const QString nn = QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'));
        report.text(u"txtParametro"_s + nn).setText(T(card.txtParametro(n)));
        report.text(u"txtMetodo"_s + nn).setText(T(card.txtMetodo(n)));
        report.text(u"txtUM"_s + nn).setText(T(card.txtUM(n)));
        report.text(u"txtLimite"_s + nn).setText(T(card.txtLimite(n)));
    }
    // The footer gets printDateLine of `when`; both windows pass app().now(), taken when fill
    // runs.
    report.text(u"txtCalce"_s).setText(printDateLine(when));
}

// Print mode; the card is both the window's parent and the source that fill reads, so the printout
// shows what is on screen when fill runs.
TfrmStampaPar::TfrmStampaPar(TfrmParametri* owner)
    : PrintWindow(Mode::Print, u"frmStampaPar"_s, u" Stampa modello analisi"_s, QColor(0x42, 0x7A, 0xA8),
                  modelTemplate(), owner),
      m_card(owner) {}

void TfrmStampaPar::fill(PageReport& report) {
    fillModelTemplate(report, *m_card, app().now());
}

// Same as the print window but in Preview mode, with its own title and colour; both call
// fillModelTemplate, so preview and printout show the same content.
TfrmAnteprimaPar::TfrmAnteprimaPar(TfrmParametri* owner)
    : PrintWindow(Mode::Preview, u"frmAnteprimaPar"_s, u" Anteprima di stampa"_s, QColor(0x46, 0x82, 0xB4),
                  modelTemplate(), owner),
      m_card(owner) {}

void TfrmAnteprimaPar::fill(PageReport& report) {
    fillModelTemplate(report, *m_card, app().now());
}

} // namespace campionix
