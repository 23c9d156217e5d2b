/*
 * Small check windows for the fiscal code, the VAT number, the credit card number and the IBAN,
 * and the entry points that open them. Each entry point trims the caller's field text, builds a
 * fresh window of the right kind through runCheck, hands it the value, runs it and deletes it.
 * CheckWindow builds the shared layout from a Look and wires its two buttons. Each subclass adds
 * its typing aids and implements btnControllaClick. A wrong length goes through refuse and keeps
 * the window open; otherwise the verdict is shown and accept closes the window.
 */
#include "checks/checkwindows.h"

#include "core/identifiers.h"
#include "storage/codepage.h"
#include "ui/aids.h"
#include "ui/formats.h"
#include "ui/messages.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace campionix {

namespace {

// Matches the card window's limit of 30, the largest of the four, so contentWidth comes out the
// same for every window.
constexpr int kWidestBox = 30; // the card number; every window is as wide as its box
const QSize kBanner(460, 90);

// Both the box and boxWidth use this font, so the measured width and the drawn text agree.
QFont boxFont() {
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSize(20);
    f.setBold(true);
    return f;
}

// Width of a box showing `chars` characters of the box font, with room for the cursor.
int boxWidth(int chars) {
    const QFontMetrics fm(boxFont());
    // Measures one character more than asked, plus a fixed 14 pixels; for the VAT box (11) that is
    // the advance of 12 W's plus 14.
    return fm.horizontalAdvance(QString(chars + 1, u'W')) + 14;
}

bool digitsOnlyText(const QString& text) {
    // An empty text counts as not digits, so an empty field goes to the fiscal code window; only
    // ASCII 0 to 9 pass, so "12 34" is false.
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// The number boxes keep the focus on Tab: only digits and the editing keys act there.
class KeepFocusOnTab : public QObject {
  public:
    // The filter is a child of the box, so it is destroyed along with it.
    explicit KeepFocusOnTab(QWidget* box) : QObject(box) { box->installEventFilter(this); }

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Returning true swallows Tab and Shift+Tab, so the focus cannot leave the box by
        // keyboard; every other event passes on.
        return key == Qt::Key_Tab || key == Qt::Key_Backtab;
    }
};

// Each use opens a fresh window owned by the caller and destroys it once closed.
template <typename Window> void runCheck(QWidget* owner, const QString& fieldText) {
    // The QPointer turns null if the window is destroyed while it runs, and deleting a null
    // pointer does nothing.
    QPointer<Window> window = new Window(owner);
    window->setValue(trimmed(fieldText));
    runModal(window);
    delete window.data();
}

} // namespace

void openFiscalCodeCheck(QWidget* owner, const QString& fieldText) {
    const QString value = trimmed(fieldText);
    // "01234567890" opens the VAT window; "RSSMRA80A01H501U" or an empty field opens the fiscal
    // code window.
    if (digitsOnlyText(value))
        openVatCheck(owner, value);
    else
        runCheck<TfrmCodFisc>(owner, value);
}

void openVatCheck(QWidget* owner, const QString& fieldText) {
    // runCheck trims the text again, so an untrimmed field is fine here.
    runCheck<TfrmPartitaIva>(owner, fieldText);
}
void openCardCheck(QWidget* owner, const QString& fieldText) {
    runCheck<TfrmCarta>(owner, fieldText);
}
void openIbanCheck(QWidget* owner, const QString& fieldText) {
    runCheck<TfrmIban>(owner, fieldText);
}

CheckWindow::CheckWindow(const Look& look, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_limit(look.maxLength) {
    Formats::apply();
    setObjectName(look.name);
    setWindowTitle(look.caption);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The dialog takes the layout's size hint and cannot be resized.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* background = new GradientBackground(look.top, this);
    outer->addWidget(background);

    auto* frame = new QVBoxLayout(background);
    frame->setContentsMargins(18, 18, 18, 18);
    auto* panel = new Panel(QColor(0xEE, 0xEE, 0xEE), background, 8);
    panel->setBorder(QColor(0, 0, 0, 70));
    frame->addWidget(panel);

    // The instruction and the box are both held to this width, and it never drops below the
    // banner's 460 pixels.
    const int contentWidth = std::max(kBanner.width(), boxWidth(kWidestBox));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(0);

    imgLogo = new Picture(look.banner, kBanner, panel);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    column->addWidget(imgLogo, 0, Qt::AlignHCenter);
    column->addSpacing(14);

    lblTitolo = new QLabel(look.instruction, panel);
    lblTitolo->setObjectName(QStringLiteral("lblTitolo"));
    lblTitolo->setWordWrap(true);
    lblTitolo->setAlignment(Qt::AlignCenter);
    // The fixed width makes a long instruction wrap instead of widening the window.
    lblTitolo->setFixedWidth(contentWidth);
    QFont titleFont = lblTitolo->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() + 1);
    lblTitolo->setFont(titleFont);
    column->addWidget(lblTitolo, 0, Qt::AlignHCenter);
    column->addSpacing(12);

    m_box = new QLineEdit(panel);
    m_box->setObjectName(look.boxName);
    m_box->setFont(boxFont());
    m_box->setMaxLength(m_limit);
    m_box->setAlignment(Qt::AlignCenter);
    m_box->setAccessibleName(look.spoken);
    m_box->setAccessibleDescription(look.instruction);
    // Each box is sized to its own limit, e.g. 16 characters for the fiscal code. The box is never
    // wider than the content, and the card box's 30 fits exactly unless the banner is wider.
    m_box->setFixedWidth(std::min(contentWidth, boxWidth(m_limit)));
    column->addWidget(m_box, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    btnControlla = new QPushButton(QStringLiteral("Controlla"), panel);
    btnControlla->setObjectName(QStringLiteral("btnControlla"));
    btnChiudi = new QPushButton(QStringLiteral("Chiudi"), panel);
    btnChiudi->setObjectName(QStringLiteral("btnChiudi"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    // Both buttons get the same 120 by 32 size and their caption as accessible name, centred
    // between the two stretches.
    for (QPushButton* b : {btnControlla, btnChiudi}) {
        b->setAccessibleName(b->text());
        b->setFixedSize(120, 32);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    column->addLayout(buttons);

    // Enter goes on to the check button without pressing it.
    Aids::enterMovesTo(m_box, btnControlla);
    // A value kept whole beyond the limit: the limit returns once the text fits again.
    connect(m_box, &QLineEdit::textEdited, this, [this] {
        // Runs only on user edits. If setValue raised the limit from 16 to 18 for an 18-character
        // value, deleting two characters brings it back to 16, and further typing stops there.
        if (m_box->maxLength() > m_limit && m_box->text().size() <= m_limit) m_box->setMaxLength(m_limit);
    });
    connect(btnControlla, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { btnControllaClick(); }); });
    connect(btnChiudi, &QPushButton::clicked, this, [this] { btnChiudiClick(); });

    // Fixed size, centred on the screen of the caller.
    adjustSize();
    // Centred on the owner's screen, or the primary one without an owner. adjustSize runs first,
    // so rect() already has the final size; with no screen the window stays where it is.
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) move(screen->availableGeometry().center() - rect().center());
}

void CheckWindow::setValue(const QString& text) {
    // QLineEdit::setText cuts text longer than maxLength, so the limit is raised first; a
    // 20-character fiscal code stays whole, and the check then reports the wrong length.
    m_box->setMaxLength(std::max<int>(m_limit, static_cast<int>(text.size())));
    m_box->setText(text);
}

void CheckWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only shows caused by the program, not by the window system, move the focus into the box.
    if (!event->spontaneous()) FormShow();
}

void CheckWindow::FormShow() {
    m_box->setFocus(Qt::OtherFocusReason);
}

void CheckWindow::btnChiudiClick() {
    reject();
}

// Neither accepts nor rejects, so the window stays open for another try.
void CheckWindow::refuse(const QString& warning) {
    Messages::warning(this, warning);
    m_box->setFocus(Qt::OtherFocusReason);
}

TfrmCodFisc::TfrmCodFisc(QWidget* owner)
    : CheckWindow({QStringLiteral("frmCodFisc"), QStringLiteral(" Controllo codice fiscale"),
                   QColor(0x20, 0x63, 0x20), QStringLiteral("banner_codfisc"),
                   QStringLiteral("Immettere il codice fiscale e premere il pulsante di controllo."),
                   QStringLiteral("txtCodFisc"), 16, QStringLiteral("Codice fiscale")},
                  owner),
      txtCodFisc(box()) {
    Aids::trimWhileTyping(txtCodFisc, true);
}

void TfrmCodFisc::btnControllaClick() {
    // Upper-cased before checking, so lower-case input checks the same; the length must be exactly
    // 16.
    const QString code = upperAscii(txtCodFisc->text());
    if (code.size() != 16) {
        refuse(QStringLiteral(
            "Attenzione: il codice fiscale deve essere composto da 16 caratteri alfanumerici."));
        return;
    }
    if (Identifiers::fiscalCodeValid(code))
        Messages::info(this, QStringLiteral("Il codice fiscale digitato è VALIDO."));
    else
        Messages::warning(this, QStringLiteral("Attenzione: il codice fiscale digitato è ERRATO."));
    // Both verdicts close the window; only a wrong length keeps it open.
    accept();
}

TfrmPartitaIva::TfrmPartitaIva(QWidget* owner)
    : CheckWindow({QStringLiteral("frmPartitaIva"), QStringLiteral(" Controllo partita IVA"),
                   QColor(0x46, 0x82, 0xB4), QStringLiteral("banner_partitaiva"),
                   QStringLiteral("Immettere il numero di partita IVA e premere il pulsante di controllo."),
                   QStringLiteral("txtPartitaIva"), 11, QStringLiteral("Partita IVA")},
                  owner),
      txtPartitaIva(box()) {
    Aids::digitsOnly(txtPartitaIva);
    // Together with digitsOnly, the box takes digits only and keeps the focus on Tab.
    new KeepFocusOnTab(txtPartitaIva);
}

void TfrmPartitaIva::btnControllaClick() {
    const QString number = upperAscii(txtPartitaIva->text());
    // Exactly 11 characters; shorter input is refused before the check digit is tested.
    if (number.size() != 11) {
        refuse(QStringLiteral("Attenzione: la partita IVA deve essere composta da 11 caratteri numerici."));
        return;
    }
    if (!Identifiers::vatNumberValid(number)) {
        Messages::warning(
            this, QStringLiteral("Attenzione: il numero di partita IVA digitato risulta ERRATO!\r\n\r\n"
                                 "Non è quindi possibile fornire informazioni relative all'Ufficio "
                                 "IVA che lo ha rilasciato."));
    } else {
        // An office code that vatOffice does not know gives an empty name, reported as an office
        // missing from the list.
        const QString office = Identifiers::vatOffice(Identifiers::vatOfficeCode(number));
        if (office.isEmpty())
            Messages::info(this,
                           QStringLiteral("Il numero di partita IVA digitato risulta VALIDO.\r\n\r\n"
                                          "L'Ufficio IVA che lo ha rilasciato non è presente in elenco."));
        else
            Messages::info(this, QStringLiteral("Il numero di partita IVA digitato risulta VALIDO.\r\n\r\n"
                                                "E' stato rilasciato dall'Ufficio IVA del Comune di ") +
                                     office + u'.');
    }
    accept();
}

TfrmCarta::TfrmCarta(QWidget* owner)
    : CheckWindow(
          {QStringLiteral("frmCarta"), QStringLiteral(" Controllo carta di credito"),
           QColor(0x22, 0x6C, 0x94), QStringLiteral("banner_carta"),
           QStringLiteral("Immettere il numero di carta di credito e premere il pulsante di controllo."),
           QStringLiteral("txtNumero"), 30, QStringLiteral("Numero di carta di credito")},
          owner),
      txtNumero(box()) {
    Aids::digitsOnly(txtNumero);
    new KeepFocusOnTab(txtNumero);
    Aids::trimWhileTyping(txtNumero, true);
}

void TfrmCarta::btnControllaClick() {
    const QString number = trimmed(txtNumero->text());
    // An empty number is refused; any other length goes straight to the network check.
    if (number.isEmpty()) {
        refuse(QStringLiteral("Attenzione: immettere il numero di carta di credito prima di premere il "
                              "pulsante di controllo."));
        return;
    }
    const QString network = Identifiers::cardNetwork(Identifiers::cardKind(txtNumero->text()), number);
    // A number that passes the check digit but names no network is wrong for the user too.
    if (!network.isEmpty())
        Messages::info(this, QStringLiteral("Il numero di carta di credito ") + number +
                                 QStringLiteral(" risulta valido.\r\n\r\nLa carta di credito è del tipo ") +
                                 network + u'.');
    else
        Messages::warning(this,
                          QStringLiteral("Attenzione: il numero digitato risulta ERRATO!\r\n\r\n"
                                         "Non è quindi possibile fornire informazioni relative al tipo di "
                                         "carta di credito."));
    // Valid or wrong, the window closes after the message.
    accept();
}

TfrmIban::TfrmIban(QWidget* owner)
    : CheckWindow({QStringLiteral("frmIban"), QStringLiteral(" Controllo IBAN"), QColor(0x08, 0x08, 0x5B),
                   QStringLiteral("banner_iban"),
                   QStringLiteral("Immettere l'IBAN e premere il pulsante di controllo."),
                   QStringLiteral("txtIban"), 27, QStringLiteral("IBAN")},
                  owner),
      txtIban(box()) {
    Aids::trimWhileTyping(txtIban, true);
}

void TfrmIban::btnControllaClick() {
    const QString iban = trimmed(txtIban->text());
    // Exactly 27 characters after trimming; unlike the fiscal code, the text is not upper-cased
    // here.
    if (iban.size() != 27) {
        refuse(QStringLiteral("Attenzione: l'IBAN deve essere composto da 27 caratteri alfanumerici."));
        return;
    }
    if (Identifiers::ibanValid(iban))
        Messages::info(this, QStringLiteral("L'IBAN digitato è VALIDO."));
    else
        Messages::warning(this, QStringLiteral("Attenzione: l'IBAN digitato è ERRATO!"));
    // The window closes after either verdict.
    accept();
}

} // namespace campionix
