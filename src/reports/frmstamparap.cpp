/*
 * Builds the fixed page layout of the test report as a list of named page objects, then fills its
 * texts and logo by object name from one of two sources: the report card's boxes on screen or a
 * stored record. Both sources go through one filler that takes a field-name lookup. The template
 * and the filler both name the result lines with the same two-digit suffix, so page box
 * "txtRisultato07" receives field "Risultato07". ReportPrintWindow hands the template to
 * PrintWindow, reads the logo when shown (or at the first fill if it has none), and fills from the
 * owning card. The print and preview windows differ only in mode, name, caption and colour.
 */
#include "reports/frmstamparap.h"

#include "core/programfolder.h"
#include "reports/frmrapporti.h"
#include "storage/codepage.h"
#include "storage/record.h"
#include "ui/appcontext.h"
#include "ui/logofile.h"

#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>

namespace campionix {

using namespace Qt::StringLiterals;

namespace {

// Background of the highlighted bands: the report number frame, the analysis line, the sample box,
// the column headings and the remarks title band.
const QColor kLavender(0xE6, 0xE6, 0xFA);

// Text of an on-screen box without surrounding blanks, so the page gets the same trimmed text a
// stored record gives.
QString T(const QLineEdit* box) {
    return trimmed(box->text());
}
// Two-digit, zero-padded line suffix: 7 gives "07", 30 gives "30"; the template's boxes and the
// record's fields are both named with it.
QString nn(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'));
}

// A one-line box, vertically centred (the usual box of this page).
TextBox middle(const QString& name, double x, double y, double w, double h, double points,
               const QString& fixed = {}) {
    // A non-empty fixed text makes the box a static caption such as "COMMITTENTE:"; field boxes
    // are created empty and get their text when the template is filled.
    return TextBox{.name = name,
                   .rect = QRectF(x, y, w, h),
                   .points = points,
                   .vAlign = VAlign::Middle,
                   .wrap = false,
                   .text = fixed};
}

// A column heading of the results table.
TextBox heading(const QString& name, double x, double w, const QString& fixed) {
    // Every heading sits at 92, inside the results frame that starts at 91 and above the first
    // result line at 98.
    return TextBox{.name = name,
                   .rect = QRectF(x, 92.0, w, 4.0),
                   .points = 8,
                   .hAlign = HAlign::Center,
                   .vAlign = VAlign::Middle,
                   .wrap = false,
                   .background = kLavender,
                   .text = fixed};
}

// One column of the results table: the name prefix of its boxes, its horizontal place and its
// alignment.
struct ResultColumn {
    const char16_t* prefix;
    double left, width;
    HAlign align;
};
// Five columns in the order of the card's line boxes. The one-unit gaps between them (53 to 54,
// 126 to 127, and so on) hold the vertical rules added after the lines.
constexpr ResultColumn kColumns[] = {
    {u"txtParametro", 2.0, 51.0, HAlign::Left},  {u"txtMetodo", 54.0, 72.0, HAlign::Left},
    {u"txtUM", 127.0, 20.0, HAlign::Center},     {u"txtRisultato", 148.0, 20.0, HAlign::Center},
    {u"txtLimite", 169.0, 20.0, HAlign::Center},
};
// Number of result lines, on the page as on the card.
constexpr int kLines = 30;

} // namespace

// Objects stay in vector order and `extra` is appended after all of them, so it comes last and is
// laid over the template.
std::unique_ptr<PageReport> reportTemplate(std::vector<PageObject> extra) {
    std::vector<PageObject> o{
        // Header.
        PictureBox{.name = u"imgLogo"_s, .rect = QRectF(1.0, 1.0, 69.0, 39.0)},
        middle(u"txtLaboratorio"_s, 75.0, 1.0, 115.0, 6.0, 14),
        middle(u"txtIndirizzoLab"_s, 75.0, 7.6, 115.0, 4.0, 8),
        middle(u"txtFiscale"_s, 75.0, 12.2, 115.0, 4.0, 8),
        middle(u"txtEmail"_s, 75.0, 16.8, 115.0, 4.0, 8),
        middle(u"txtLibero"_s, 75.0, 21.4, 115.0, 4.0, 8),
        ShapeObject{.name = u"shpNumFatt"_s, .rect = QRectF(75.0, 27.0, 114.0, 13.0), .fill = kLavender},
        TextBox{.name = u"txtNumRap"_s, .rect = QRectF(78.0, 28.5, 108.0, 4.0), .points = 9, .wrap = false},
        TextBox{.name = u"txtData"_s, .rect = QRectF(78.0, 34.4, 108.0, 4.0), .points = 9, .wrap = false},
        TextBox{.name = u"txtAnalisi"_s,
                .rect = QRectF(1.0, 42.8, 188.0, 4.4),
                .points = 9,
                .hAlign = HAlign::Center,
                .vAlign = VAlign::Middle,
                .wrap = false,
                .background = kLavender},
        // Client and sample.
        middle(u"Memo5"_s, 1.0, 49.0, 26.0, 4.0, 8, u"COMMITTENTE:"_s),
        middle(u"txtCliente"_s, 34.0, 49.0, 155.0, 4.0, 8),
        middle(u"txtIndirizzoCli"_s, 34.0, 53.0, 155.0, 4.0, 8),
        middle(u"txtFiscaleCli"_s, 34.0, 57.0, 155.0, 4.0, 8),
        TextBox{.name = u"txtCampione"_s,
                .rect = QRectF(1.0, 62.0, 188.0, 11.0),
                .points = 9,
                .vAlign = VAlign::Middle,
                .background = kLavender},
        middle(u"Memo6"_s, 1.0, 74.0, 40.0, 3.0, 8, u"Luogo prelievo:"_s),
        middle(u"txtLuogoPrel"_s, 49.0, 74.0, 95.0, 3.0, 8),
        middle(u"txtDataPrel"_s, 145.0, 74.0, 44.0, 3.0, 8),
        middle(u"Memo7"_s, 1.0, 78.0, 40.0, 3.0, 8, u"Campionamento a cura di:"_s),
        middle(u"txtCura"_s, 49.0, 78.0, 140.0, 3.0, 8),
        middle(u"Memo8"_s, 1.0, 82.0, 40.0, 3.0, 8, u"Contenitore utilizzato:"_s),
        middle(u"txtContenitore"_s, 49.0, 82.0, 140.0, 3.0, 8),
        LineObject{.name = u"Line1"_s, .from = QPointF(1.0, 86.0), .length = 188.0},
        middle(u"txtDataRic"_s, 1.0, 87.0, 44.0, 3.0, 8),
        middle(u"txtOraRic"_s, 49.0, 87.0, 44.0, 3.0, 8),
        middle(u"txtDataInizio"_s, 97.0, 87.0, 44.0, 3.0, 8),
        middle(u"txtDataFine"_s, 145.0, 87.0, 44.0, 3.0, 8),
        // Results table: the frame, the header row, the lines, then the column rules above them.
        ShapeObject{.name = u"Shape1"_s, .rect = QRectF(1.0, 91.0, 188.0, 134.0), .fill = Qt::white},
        heading(u"Memo9"_s, 2.0, 51.0, u"PARAMETRO"_s),
        heading(u"Memo10"_s, 54.0, 72.0, u"METODO DI PROVA"_s),
        heading(u"Memo14"_s, 127.0, 20.0, u"U.M."_s),
        heading(u"Memo12"_s, 148.0, 20.0, u"RISULTATO"_s),
        heading(u"Memo13"_s, 169.0, 19.0, u"LIMITE"_s),
    };
    for (int n = 1; n <= kLines; ++n)
        for (const ResultColumn& c : kColumns)
            o.push_back(TextBox{.name = QString::fromUtf16(c.prefix) + nn(n),
                                .rect = QRectF(c.left, 98.0 + 4.2 * (n - 1), c.width, 3.0),
                                .points = 8,
                                .hAlign = c.align,
                                .vAlign = VAlign::Middle,
                                .wrap = false});
    // Each rule falls in the gap between two columns: 53.4 lies between Parametro (ending at 53)
    // and Metodo (starting at 54), and likewise 126.4, 147.4 and 168.4. Each rule runs the frame's
    // full height of 134 from 91.
    const std::pair<const char16_t*, double> rules[] = {
        {u"Line2", 53.4}, {u"Line3", 126.4}, {u"Line4", 147.4}, {u"Line5", 168.4}};
    for (const auto& [name, x] : rules)
        o.push_back(LineObject{.name = QString::fromUtf16(name),
                               .from = QPointF(x, 91.0),
                               .length = 134.0,
                               .orientation = Qt::Vertical});
    // Footer.
    o.push_back(ShapeObject{.name = u"Shape21"_s, .rect = QRectF(1.0, 227.0, 188.0, 5.8), .fill = kLavender});
    // Title written inside the lavender band Shape21, which is pushed just before it.
    o.push_back(TextBox{.name = u"titAnnotazioni"_s,
                        .rect = QRectF(2.0, 228.0, 185.8, 4.2),
                        .points = 9,
                        .hAlign = HAlign::Center,
                        .wrap = false,
                        .text = u"OSSERVAZIONI"_s});
    // Frame of the remarks box; the text box inside it is filled from the Osservazioni field.
    o.push_back(ShapeObject{.name = u"Shape22"_s, .rect = QRectF(1.0, 233.0, 188.0, 13.0)});
    o.push_back(TextBox{.name = u"txtOsservazioni"_s,
                        .rect = QRectF(2.0, 234.0, 185.9, 11.0),
                        .points = 9,
                        .vAlign = VAlign::Middle});
    // Frame around the three disclaimer lines, to the left of the signature area.
    o.push_back(ShapeObject{.name = u"Shape18"_s, .rect = QRectF(1.0, 249.0, 103.0, 20.0)});
    o.push_back(middle(u"Memo2"_s, 3.0, 251.4, 100.0, 4.0, 8,
                       u"I dati anatitici si riferiscono esclusivamente al campione sottoposto a prova."_s));
    o.push_back(middle(u"Memo3"_s, 3.0, 258.4, 100.0, 4.0, 8,
                       u"Il presente rapporto di prova non può essere riprodotto né integralmente"_s));
    o.push_back(middle(u"Memo4"_s, 3.0, 262.4, 100.0, 4.0, 8,
                       u"né parzialmente senza il consenso scritto del Laboratorio."_s));
    o.push_back(TextBox{.name = u"titFirmaCliente"_s,
                        .rect = QRectF(111.0, 250.0, 80.0, 5.0),
                        .points = 9,
                        .wrap = false,
                        .text = u"FIRMA DEL RESPONSABILE DI LABORATORIO"_s});
    // The line on which the laboratory manager signs, below the signature title at 250.
    o.push_back(LineObject{.name = u"Line11"_s, .from = QPointF(111.0, 269.0), .length = 78.0});
    // The privacy note is split over two non-wrapping boxes, at 271 and 274.
    o.push_back(
        middle(u"titPrivacy"_s, 2.0, 271.0, 186.0, 3.8, 7,
               u"I dati personali del committente saranno trattati nel rispetto della normativa sulla "
               u"privacy esclusivamente per l'erogazione del servizio e non saranno"_s));
    o.push_back(middle(u"Memo1"_s, 2.0, 274.0, 186.0, 3.8, 7,
                       u"forniti a terzi o utilizzati per l'invio di pubblicità."_s));
    for (PageObject& object : extra)
        o.push_back(std::move(object));
    return std::make_unique<PageReport>(u"Rapporto di prova"_s, std::move(o));
}

// Takes each field from the card's QLineEdit named "txt" plus the field name, searched among the
// window's children. A field with no such box stops the fill with an EngineError naming it. Every
// field the filler asks for must therefore exist on the card under that name, including all five
// boxes of each of the thirty lines.
void fillReportTemplate(PageReport& report, const TfrmRapporti& card, const QImage& logo) {
    fillReportTemplate(report, logo, [&card](const QString& field) {
        const auto* box = card.findChild<const QLineEdit*>(u"txt"_s + field);
        if (!box) throw EngineError(u"il campo %1 non esiste."_s.arg(field));
        return T(box);
    });
}

// Takes the stored record's field of the same name, trimmed like the on-screen boxes, so both
// sources put the same texts on the page.
void fillReportTemplate(PageReport& report, const Record& card, const QImage& logo) {
    fillReportTemplate(report, logo, [&card](const QString& field) { return trimmed(card.text(field)); });
}

// Fills by object name: the logo picture, the header, client and sample texts built from several
// fields, and the 150 result boxes.
void fillReportTemplate(PageReport& report, const QImage& logo,
                        const std::function<QString(const QString&)>& T) {
    report.picture(u"imgLogo"_s).setPicture(logo);
    // Fixed captions are joined to the field values, so an empty field still prints its caption:
    // an empty DataPrel gives "Data prelievo:  " with nothing after it. The client address joins
    // four fields with three blanks between each.
    const std::pair<const char16_t*, QString> texts[] = {
        {u"txtNumRap", u"RAPPORTO DI PROVA N. "_s + T(u"NumRap"_s)},
        {u"txtData", u"Data emissione:  "_s + T(u"Data"_s)},
        {u"txtLaboratorio", T(u"Laboratorio"_s)},
        {u"txtIndirizzoLab", T(u"IndirizzoLab"_s) + u"   -   "_s + T(u"CittaLab"_s)},
        {u"txtFiscale",
         u"Partita IVA:  "_s + T(u"PartitaIvaLab"_s) + u"   -   Codice fiscale:  "_s + T(u"CodFiscLab"_s)},
        {u"txtEmail", u"E-mail:  "_s + T(u"EmailLab"_s) + u"   -   Tel.  "_s + T(u"TelLab"_s)},
        {u"txtLibero", T(u"LiberoLab"_s)},
        {u"txtAnalisi", T(u"Analisi"_s)},
        {u"txtCliente", T(u"Cliente"_s)},
        {u"txtIndirizzoCli", T(u"IndirizzoRes"_s) + u"   "_s + T(u"CapRes"_s) + u"   "_s + T(u"ComuneRes"_s) +
                                 u"   "_s + T(u"ProvRes"_s)},
        {u"txtFiscaleCli",
         u"Partita IVA:  "_s + T(u"PartitaIva"_s) + u"   -   Codice fiscale:  "_s + T(u"CodFisc"_s)},
        {u"txtCampione", u"CAMPIONE ANALIZZATO:  "_s + T(u"Campione"_s)},
        {u"txtLuogoPrel", T(u"LuogoPrel"_s)},
        {u"txtDataPrel", u"Data prelievo:  "_s + T(u"DataPrel"_s)},
        {u"txtCura", T(u"Cura"_s)},
        {u"txtContenitore", T(u"Contenitore"_s)},
        {u"txtDataRic", u"Data ricezione:  "_s + T(u"DataRic"_s)},
        {u"txtOraRic", u"Ora ricezione:  "_s + T(u"OraRic"_s)},
        {u"txtDataInizio", u"Inizio analisi:  "_s + T(u"DataInizio"_s)},
        {u"txtDataFine", u"Fine analisi:  "_s + T(u"DataFine"_s)},
        {u"txtOsservazioni", T(u"Osservazioni"_s)},
    };
    for (const auto& [name, text] : texts)
        report.text(QString::fromUtf16(name)).setText(text);
    // Each line copies five fields, page box txtParametro07 from field Parametro07 and so on, with
    // the same nn suffix the template used, so the names match.
    for (int n = 1; n <= kLines; ++n) {
        report.text(u"txtParametro"_s + nn(n)).setText(T(u"Parametro"_s + nn(n)));
        report.text(u"txtMetodo"_s + nn(n)).setText(T(u"Metodo"_s + nn(n)));
        report.text(u"txtUM"_s + nn(n)).setText(T(u"UM"_s + nn(n)));
        report.text(u"txtRisultato"_s + nn(n)).setText(T(u"Risultato"_s + nn(n)));
        report.text(u"txtLimite"_s + nn(n)).setText(T(u"Limite"_s + nn(n)));
    }
}

// The template is built here and handed to PrintWindow. m_card is the card whose on-screen boxes
// fill every page this window produces.
ReportPrintWindow::ReportPrintWindow(Mode mode, const QString& objectName, const QString& caption,
                                     const QColor& top, TfrmRapporti* owner)
    : PrintWindow(mode, objectName, caption, top, reportTemplate(), owner), m_card(owner) {
    // Hidden label that receives the logo each time FormShow reads it.
    imgLogo = new QLabel(this);
    imgLogo->setObjectName(u"imgLogo"_s);
    imgLogo->hide();
    // Hidden label holding the built-in picture from defaultLogo().
    imgTemp = new QLabel(this);
    imgTemp->setObjectName(u"imgTemp"_s);
    imgTemp->setPixmap(QPixmap::fromImage(defaultLogo()));
    imgTemp->hide();
}

// Reads the logo file from the program's path on each call, so a logo changed while the program
// runs appears the next time the window is shown.
void ReportPrintWindow::FormShow() {
    m_logo = readLogo(app().path(kLogoFile));
    imgLogo->setPixmap(QPixmap::fromImage(m_logo));
}

// Only a show that the program asks for re-reads the logo. Spontaneous shows come from the window
// system (for example, restoring a minimised window) and keep the logo already read.
void ReportPrintWindow::showEvent(QShowEvent* e) {
    PrintWindow::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void ReportPrintWindow::fill(PageReport& report) {
    // When printing happens without the window ever being shown, m_logo is still null, so the logo
    // is read here first. The page takes the card's texts at the moment of filling.
    if (m_logo.isNull()) FormShow(); // not shown on a screen: read it now
    fillReportTemplate(report, *m_card, m_logo);
}

// Print mode with its own object name, caption and top colour; otherwise the same as the preview
// window.
TfrmStampaRap::TfrmStampaRap(TfrmRapporti* owner)
    : ReportPrintWindow(Mode::Print, u"frmStampaRap"_s, u" Stampa rapporto di prova"_s,
                        QColor(0x42, 0x7A, 0xA8), owner) {}

// Preview counterpart of TfrmStampaRap, built on the same template and filled from the same card.
TfrmAnteprimaRap::TfrmAnteprimaRap(TfrmRapporti* owner)
    : ReportPrintWindow(Mode::Preview, u"frmAnteprimaRap"_s, u" Anteprima di stampa"_s,
                        QColor(0x46, 0x82, 0xB4), owner) {}

} // namespace campionix
