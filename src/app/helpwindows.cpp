/*
 * Builds three fixed-size modal dialogs: the help guide, the program information and the credits.
 * All three share one frame of a gradient background, a content column and a Chiudi button at the
 * bottom right. Each dialog pairs a picture button with a LinkText, a hand-painted underlined
 * button that takes the pressed look of its bound picture. Clicking either one emits activated,
 * which the dialog routes through guarded to its lnkWebClick, and that hands a quoted path, a
 * mailto link or a web address to TMisc::Open. The open functions build a fresh window, let a
 * callback fill it and run it modally.
 */
#include "app/helpwindows.h"

#include "app/frmavvio.h"
#include "app/helptexts.h"
#include "core/programfolder.h"
#include "ui/appcontext.h"
#include "ui/commandkeys.h"
#include "ui/formats.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace campionix {

using namespace Qt::StringLiterals;

namespace Maker {
QString email() {
    return u"assistenza@campionix.it"_s;
}
// Takes the address from TfrmAvvio, so the credits window and that window show the same site.
QString webSite() {
    return TfrmAvvio::webSite();
}
} // namespace Maker

namespace {

// The families list lets Qt fall back to the next family when the first is not installed, for
// example from Tahoma to DejaVu Sans.
QFont makeFont(const QStringList& families, int points, bool bold, bool underline = false) {
    QFont f;
    f.setFamilies(families);
    f.setPointSize(points);
    f.setBold(bold);
    f.setUnderline(underline);
    return f;
}

// CustomizeWindowHint with only WindowTitleHint keeps the title bar but drops the default
// title-bar buttons, so Chiudi or Esc closes these dialogs.
const Qt::WindowFlags kFixedDialog = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// The frame the three windows share: a gradient background, content on it, and Chiudi at the bottom right.
QVBoxLayout* frame(QDialog* window, const QColor& top, const QColor& bottom, QPushButton*& btnChiudi) {
    // With zero margins the gradient fills the whole dialog. SetFixedSize makes the dialog take
    // its layout's size hint and stop the user from resizing it.
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // The background is the only item of the outer layout. All content goes into the column inside
    // it, so callers reach the background as column->parentWidget() and use it as the parent of
    // their widgets.
    auto* background = new GradientBackground(top, bottom, window);
    background->setObjectName(u"bkgSfondo"_s);
    outer->addWidget(background);
    auto* column = new QVBoxLayout(background);
    column->setContentsMargins(22, 18, 22, 18);
    column->setSpacing(12);

    // The button is created here but not placed in a layout. Each dialog must call addCloseRow
    // after adding its content, so the button lands below everything else. As the default button,
    // Enter triggers it, and clicked goes to reject, so the dialog ends with Rejected, as it does
    // on Esc.
    btnChiudi = new QPushButton(u"Chiudi"_s, window);
    btnChiudi->setObjectName(u"btnChiudi"_s);
    btnChiudi->setAccessibleName(u"Chiudi"_s);
    btnChiudi->setFixedSize(120, 32);
    btnChiudi->setDefault(true);
    QObject::connect(btnChiudi, &QPushButton::clicked, window, &QDialog::reject);
    return column;
}

void addCloseRow(QVBoxLayout* column, QPushButton* btnChiudi) {
    // The stretch before the button pushes it to the right edge of its row.
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btnChiudi);
    column->addLayout(row);
}

// The picture is drawn at 40x40 and the button is fixed at that size, so the link row keeps the
// same height in all three dialogs.
PictureButton* linkPicture(QWidget* parent, const QString& name, const QString& art, const QString& label) {
    auto* p = new PictureButton(art, parent);
    p->setObjectName(name);
    p->setPictureSize(QSize(40, 40));
    p->setFixedSize(40, 40);
    CommandKeys::setUp(p, label, {});
    return p;
}

// A picture and its link side by side, centred.
QHBoxLayout* linkRow(PictureButton* picture, LinkText* link) {
    // Stretches on both sides centre the picture and text pair, whatever the width of the column.
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch();
    row->addWidget(picture);
    row->addWidget(link);
    row->addStretch();
    return row;
}

} // namespace

// ---- Link text ----

LinkText::LinkText(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    // The underline and the pointing-hand cursor give it the look of a link. StrongFocus lets both
    // Tab and a click focus it, and the accessible name defaults to the text, which the info and
    // credits windows replace.
    setText(text);
    setFont(makeFont({u"Tahoma"_s, u"DejaVu Sans"_s}, 14, false, true));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text);
    // Repainting on press and on release lets currentColor switch between the pressed and normal
    // colours while the mouse is held.
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
    // Each activation path ends in clicked, including Space on the focused button, so activated
    // fires once for each activation.
    connect(this, &QAbstractButton::clicked, this, [this] {
        update();
        emit activated();
    });
}

// Mirrors the bound picture's state: pressing the picture turns the text to the pressed colour, as
// if the text were held. The picture's click also emits activated, so a dialog connects only to
// the LinkText to handle both widgets.
void LinkText::bindPicture(PictureButton* picture) {
    connect(picture, &QAbstractButton::pressed, this, [this] {
        m_pictureDown = true;
        update();
    });
    connect(picture, &QAbstractButton::released, this, [this] {
        m_pictureDown = false;
        update();
    });
    connect(picture, &QAbstractButton::clicked, this, [this] {
        m_pictureDown = false;
        update();
        emit activated();
    });
}

QColor LinkText::currentColor() const {
    // The text shows the pressed colour while either the text itself or its bound picture is held
    // down.
    return (isDown() || m_pictureDown) ? pressedColor() : normalColor();
}

QSize LinkText::sizeHint() const {
    // The extra 6 and 4 pixels leave room for the dotted focus frame; text 100 pixels wide with a
    // font 17 pixels high gives a 106x21 hint.
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 6, fm.height() + 4};
}

void LinkText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(currentColor());
    p.drawText(rect(), Qt::AlignCenter, text());
    // The focus frame is drawn in the same colour as the text, as a dotted line. It is inset one
    // pixel on the right and bottom so those edges fall inside the widget.
    if (hasFocus()) {
        QPen pen(currentColor(), 1, Qt::DotLine);
        p.setPen(pen);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// ---- Help window ----

TfrmGuida::TfrmGuida(QWidget* owner) : QDialog(owner, kFixedDialog) {
    Formats::apply();
    setObjectName(u"frmGuida"_s);
    setWindowTitle(u" Guida all'utilizzo del software"_s);
    // frame() creates btnChiudi and returns the content column. The column's parent widget is the
    // gradient background, which becomes the parent of every widget below.
    QVBoxLayout* column = frame(this, Qt::white, QColor(0xBF, 0xD8, 0xEF), btnChiudi);
    QWidget* panel = column->parentWidget();

    imgLogo = new Picture(u"banner_guida"_s, QSize(460, 90), panel);
    imgLogo->setObjectName(u"imgLogo"_s);
    imgLogo->setAccessibleName(u"Guida all'utilizzo del software"_s);
    column->addWidget(imgLogo, 0, Qt::AlignHCenter);

    // This title is a placeholder; openHelpTopic replaces it with the requested topic's title
    // before the window is shown.
    lblTitolo = new QLabel(u"Argomento della guida."_s, panel);
    lblTitolo->setObjectName(u"lblTitolo"_s);
    lblTitolo->setFont(makeFont({u"Arial"_s, u"Liberation Sans"_s}, 16, true));
    QPalette crimson = lblTitolo->palette();
    crimson.setColor(QPalette::WindowText, QColor(0xDC, 0x14, 0x3C));
    lblTitolo->setPalette(crimson);
    lblTitolo->setWordWrap(true);
    column->addWidget(lblTitolo);

    // Read-only but selectable by mouse and keyboard, so the user can copy the text but not edit
    // it. Its fixed 720x380 size, with wrapping at the widget width, sets the width of the whole
    // dialog.
    txtGuida = new QPlainTextEdit(panel);
    txtGuida->setObjectName(u"txtGuida"_s);
    txtGuida->setAccessibleName(u"Testo della guida"_s);
    txtGuida->setReadOnly(true);
    txtGuida->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    txtGuida->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtGuida->setFont(makeFont({u"Verdana"_s, u"DejaVu Sans"_s}, 12, true));
    txtGuida->setFixedSize(720, 380);
    column->addWidget(txtGuida);

    // Both the picture and the text open the PDF guide, because bindPicture forwards the picture's
    // click as activated.
    imgPDF = linkPicture(panel, u"imgPDF"_s, u"icon_pdf"_s, u"Visualizza guida in formato PDF"_s);
    lnkWeb = new LinkText(u"Visualizza guida in formato PDF"_s, panel);
    lnkWeb->setObjectName(u"lnkWeb"_s);
    lnkWeb->bindPicture(imgPDF);
    column->addLayout(linkRow(imgPDF, lnkWeb));
    addCloseRow(column, btnChiudi);

    connect(lnkWeb, &LinkText::activated, this, [this] { guarded(this, [this] { lnkWebClick(); }); });
    setTabOrder(txtGuida, lnkWeb);
    setTabOrder(lnkWeb, btnChiudi);
    // The size must be final before centring, because centring uses the current frame size; the
    // same order is kept in all three dialogs.
    adjustSize();
    centerOnScreen(this);
}

void TfrmGuida::lnkWebClick() {
    // The path is wrapped in double quotes so a program folder with spaces stays one argument when
    // it is opened.
    TMisc::Open(u"\""_s + app().path(kGuideFile) + u"\""_s);
}

// ---- Information window ----

TfrmInfo::TfrmInfo(QWidget* owner) : QDialog(owner, kFixedDialog) {
    Formats::apply();
    setObjectName(u"frmInfo"_s);
    setWindowTitle(u" Informazioni su Campionix"_s);
    // The gradient runs from black at the top to white at the bottom.
    QVBoxLayout* column = frame(this, Qt::black, Qt::white, btnChiudi);
    QWidget* panel = column->parentWidget();

    imgLogo = new Picture(u"banner_info"_s, QSize(460, 90), panel);
    imgLogo->setObjectName(u"imgLogo"_s);
    imgLogo->setAccessibleName(u"Informazioni sul programma"_s);
    column->addWidget(imgLogo, 0, Qt::AlignHCenter);
    column->addSpacing(8);

    auto* lblInfo =
        new QLabel(u"Campionix, versione 1.0.\nPer informazioni e assistenza scrivere a:"_s, panel);
    lblInfo->setObjectName(u"lblInfo"_s);
    lblInfo->setAlignment(Qt::AlignCenter);
    lblInfo->setFont(makeFont({u"Tahoma"_s, u"DejaVu Sans"_s}, 11, true));
    column->addWidget(lblInfo);

    imgEmail = linkPicture(panel, u"imgEmail"_s, u"icon_email"_s, u"Scrivi a "_s + Maker::email());
    lnkWeb = new LinkText(Maker::email(), panel);
    lnkWeb->setObjectName(u"lnkWeb"_s);
    // The visible text is the bare address, so the accessible name adds the verb to say what
    // activating it does.
    lnkWeb->setAccessibleName(u"Scrivi a "_s + Maker::email());
    lnkWeb->bindPicture(imgEmail);
    column->addLayout(linkRow(imgEmail, lnkWeb));
    column->addSpacing(8);
    addCloseRow(column, btnChiudi);

    connect(lnkWeb, &LinkText::activated, this, [this] { guarded(this, [this] { lnkWebClick(); }); });
    setTabOrder(lnkWeb, btnChiudi);
    adjustSize();
    centerOnScreen(this);
}

// Builds a mailto link with a fixed subject and an opening line for the body. The whole link is
// wrapped in double quotes, like the guide path.
QString TfrmInfo::mailLink() {
    return u"\"mailto:"_s + Maker::email() + u"?subject="_s + u"Software Campionix"_s + u"&body="_s +
           u"Salve, desidererei avere le seguenti informazioni sul software in oggetto:"_s + u"\""_s;
}

void TfrmInfo::lnkWebClick() {
    TMisc::Open(mailLink());
}

// ---- Credits window ----

TfrmSplash::TfrmSplash(QWidget* owner) : QDialog(owner, kFixedDialog) {
    Formats::apply();
    setObjectName(u"frmSplash"_s);
    setWindowTitle(u" Riconoscimenti"_s);
    QVBoxLayout* column = frame(this, Qt::white, QColor(0x35, 0x25, 0x25), btnChiudi);
    QWidget* panel = column->parentWidget();

    // This picture is taller, 460x230, than the 90-pixel banners of the other two windows.
    imgLogo = new Picture(u"splash_credits"_s, QSize(460, 230), panel);
    imgLogo->setObjectName(u"imgLogo"_s);
    imgLogo->setAccessibleName(u"Campionix, versione 1.0, progetto e sviluppo Velmaris Software"_s);
    column->addWidget(imgLogo, 0, Qt::AlignHCenter);

    imgWeb = linkPicture(panel, u"imgWeb"_s, u"icon_web"_s, u"Visita il sito "_s + Maker::webSite());
    lnkWeb = new LinkText(Maker::webSite(), panel);
    lnkWeb->setObjectName(u"lnkWeb"_s);
    lnkWeb->setAccessibleName(u"Visita il sito "_s + Maker::webSite());
    lnkWeb->bindPicture(imgWeb);
    // Dark link on the dark end of the gradient: a light plate keeps it readable.
    auto* plate = new Panel(QColor(255, 255, 255, 225), panel, 8);
    auto* plateRow = linkRow(imgWeb, lnkWeb);
    plateRow->setContentsMargins(12, 6, 12, 6);
    plate->setLayout(plateRow);
    column->addWidget(plate);
    addCloseRow(column, btnChiudi);

    connect(lnkWeb, &LinkText::activated, this, [this] { guarded(this, [this] { lnkWebClick(); }); });
    setTabOrder(lnkWeb, btnChiudi);
    adjustSize();
    // Centred on the main menu (or the screen without one).
    if (owner && owner->isVisible()) {
        // moveCenter keeps the dialog's size and moves it so its centre matches the owner's. The
        // branch requires a visible owner, whose geometry is meaningful.
        QRect r = frameGeometry();
        r.moveCenter(owner->frameGeometry().center());
        move(r.topLeft());
    } else {
        centerOnScreen(this);
    }
}

void TfrmSplash::lnkWebClick() {
    TMisc::Open(Maker::webSite());
}

// ---- Opening ----

namespace {
// Each call builds a fresh window, and the unique_ptr deletes it when runModal returns. The fill
// callback runs after the constructor has sized and centred the window, so text set there does not
// move it; an empty callback is skipped.
template <typename W> void runWindow(QWidget* owner, const std::function<void(W&)>& fill = {}) {
    std::unique_ptr<W> w(new W(owner));
    if (fill) fill(*w);
    runModal(w.get());
}
} // namespace

void openHelpTopic(QWidget* owner, const QString& title) {
    // The title is captured by reference, which stays valid because the callback runs within this
    // call. The same string sets the heading and looks up the body, so an unknown title shows its
    // own text over an empty page.
    runWindow<TfrmGuida>(owner, [&title](TfrmGuida& w) {
        w.lblTitolo->setText(title);
        w.txtGuida->setPlainText(HelpTexts::topic(title).text());
    });
}

void openInfo(QWidget* owner) {
    runWindow<TfrmInfo>(owner);
}
void openCredits(QWidget* owner) {
    runWindow<TfrmSplash>(owner);
}

void registerHelpWindow() {
    // Passes openHelpTopic to setHelpHandler, so help requests made through that handler open this
    // guide window with the requested title.
    setHelpHandler(&openHelpTopic);
}

} // namespace campionix
