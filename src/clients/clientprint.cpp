/*
 * Lays out the one-page client sheet and fills it from the client card on screen.
 * clientSheetTemplate places a title bar, kRows pairs of caption and value boxes named titCampoNN
 * and txtCampoNN, and a footer. prepareClientSheet finds those boxes by the same names and writes
 * into them the rows that clientSheetRows reads from the card. Both functions build the names with
 * nn(), and the row list must hold at least kRows entries.
 */
#include "clients/clientprint.h"

#include "clients/frmclienti.h"
#include "output/printwindow.h"
#include "storage/codepage.h"

#include <QComboBox>
#include <QLineEdit>

namespace campionix {

using namespace Qt::StringLiterals;

namespace {

const QColor kOrange(0xFF, 0x8C, 0x00);
const QColor kTeal(0x00, 0x80, 0x80);
// Number of caption and value rows on the sheet. clientSheetRows returns exactly 24 entries, so
// the fill loop's rows[n - 1] stays within 0..23.
constexpr int kRows = 24;

QString T(const QLineEdit* box) {
    return trimmed(box->text());
}
QString T(const QComboBox* box) {
    return trimmed(box->currentText());
}

// Two-digit, zero-padded row number: 1 gives "01" and 24 gives "24", so template and fill build
// identical names.
QString nn(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'));
}

} // namespace

std::unique_ptr<PageReport> clientSheetTemplate() {
    std::vector<PageObject> o{
        PictureBox{.name = u"imgLogo"_s,
                   .rect = QRectF(3.0, 3.0, 17.0, 13.0),
                   .picture = artImage(u"img_cartella"_s, QSize(340, 260))},
        TextBox{.name = u"txtTitolo"_s,
                .rect = QRectF(23.0, 3.0, 165.0, 9.0),
                .points = 16,
                .hAlign = HAlign::Center,
                .vAlign = VAlign::Middle,
                .background = kOrange,
                .color = Qt::white},
        LineObject{.name = u"linSepara01"_s, .from = QPointF(23.0, 16.0), .length = 165.0},
    };
    for (int n = 1; n <= kRows; ++n) {
        // Rows are 10 units apart, starting at 24. Row 1 is at 24 and row 24 at 254, so its 6-unit
        // box ends at 260, above the lower separator at 265.
        const double top = 24.0 + 10.0 * (n - 1);
        // The caption box spans 3 to 55 and the value box 60 to 188, the same right edge as the
        // title, the lines and the footer.
        o.push_back(TextBox{.name = u"titCampo"_s + nn(n),
                            .rect = QRectF(3.0, top, 52.0, 6.0),
                            .points = 9,
                            .vAlign = VAlign::Middle,
                            .wrap = false,
                            .background = kTeal,
                            .color = Qt::white});
        o.push_back(TextBox{.name = u"txtCampo"_s + nn(n),
                            .rect = QRectF(60.0, top, 128.0, 6.0),
                            .points = 10,
                            .vAlign = VAlign::Middle,
                            .wrap = false});
    }
    o.push_back(LineObject{.name = u"linSepara02"_s, .from = QPointF(3.0, 265.0), .length = 185.0});
    o.push_back(TextBox{.name = u"txtCalce"_s,
                        .rect = QRectF(3.0, 269.0, 185.0, 6.0),
                        .points = 10,
                        .hAlign = HAlign::Center,
                        .vAlign = VAlign::Middle,
                        .background = kOrange,
                        .color = Qt::white});
    return std::make_unique<PageReport>(u"Scheda informativa"_s, std::move(o));
}

// Some rows join fields. Each town is followed by its province after a space, and the credit card
// row holds number and expiry together. An empty card still prints the fixed "N. " and "  -
// Scadenza: " text on that row.
QList<std::pair<QString, QString>> clientSheetRows(const TfrmClienti& c) {
    return {
        {u"Cognome e nome:"_s, T(c.txtCliente)},
        {u"Data di nascita:"_s, T(c.txtDataNasc)},
        {u"Comune di nascita:"_s, T(c.txtComuneNasc) + u' ' + T(c.txtProvNasc)},
        {u"Sesso:"_s, T(c.txtSesso)},
        {u"Recapito preferenziale:"_s, T(c.txtRecapito)},
        {u"Indirizzo di residenza:"_s, T(c.txtIndirizzoRes)},
        {u"Comune di residenza:"_s, T(c.txtComuneRes) + u' ' + T(c.txtProvRes)},
        {u"Modalità pagamento:"_s, T(c.txtEstremi)},
        {u"Tel. casa:"_s, T(c.txtTelCasa)},
        {u"Tel. ufficio:"_s, T(c.txtTelUff)},
        {u"Tel. cellulare:"_s, T(c.txtTelCel)},
        {u"Fax:"_s, T(c.txtFax)},
        {u"E-mail:"_s, T(c.txtEmail)},
        {u"Codice fiscale:"_s, T(c.txtCodFisc)},
        {u"Partita IVA:"_s, T(c.txtPartitaIva)},
        {u"Carta di credito:"_s, u"N. "_s + T(c.txtCarta) + u"  -  Scadenza: "_s + T(c.txtScadeCarta)},
        {u"IBAN:"_s, T(c.txtIban)},
        {u"Estremi documento:"_s, T(c.txtDocumento)},
        {u"Occupazione:"_s, T(c.txtOccupazione)},
        {u"Titoli e qualifiche:"_s, T(c.txtTitoli)},
        {u"Prodotti e servizi:"_s, T(c.txtProdotti)},
        {u"Zona di appartenenza:"_s, T(c.txtZona)},
        {u"Questioni in sospeso:"_s, T(c.txtQuestioni)},
        {u"Note:"_s, T(c.txtNote)},
    };
}

// The same report object is reused. Each call overwrites the title, all 24 rows and the footer
// before prepare() is called with the print date, so no text from an earlier print stays in those
// boxes.
void prepareClientSheet(PageReport& report, const TfrmClienti& card, const QDateTime& when) {
    report.setPortrait();
    report.text(u"txtTitolo"_s).setText(u"SCHEDA ANAGRAFICA CLIENTE"_s);
    const auto rows = clientSheetRows(card);
    for (int n = 1; n <= kRows; ++n) {
        // Row n takes list entry n - 1; its caption goes to titCampoNN and its value to
        // txtCampoNN.
        report.text(u"titCampo"_s + nn(n)).setText(rows[n - 1].first);
        report.text(u"txtCampo"_s + nn(n)).setText(rows[n - 1].second);
    }
    report.text(u"txtCalce"_s).setText(printDateLine(when));
    report.prepare(when.date());
}

} // namespace campionix
