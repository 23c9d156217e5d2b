/*
 * Builds the frame of the program's windows that are not cards, as nested layouts: a zero-margin
 * outer layout on the window holds the gradient background, a column layout on the background
 * holds the panel, and an inner layout in the panel takes the window's content. frameWindow calls
 * framePanel first and then makes its heading the first item of the inner layout, so anything the
 * caller adds later goes under it. addStatusLine adds the status line under whatever the window
 * has already put in the column. It also gives each listed button its key and its hover sentence,
 * and it installs the hover last.
 */
#include "ui/framedwindow.h"

#include "ui/aids.h"
#include "ui/commandkeys.h"
#include "ui/look.h"
#include "ui/widgets.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace campionix {

// Starts from the defaults, so heading spacing, picture size, title size and column spacing keep
// their default values. The border with alpha 70 is a valid colour, so framePanel gives the panel
// a border.
FrameStyle FrameStyle::grey() {
    FrameStyle s;
    s.top = QColor(0x2F, 0x5D, 0x8A);
    s.panel = QColor(0xF2, 0xF2, 0xF2);
    s.radius = 8;
    s.border = QColor(0, 0, 0, 70);
    s.column = {14, 14, 14, 14};
    s.inside = {14, 12, 14, 12};
    s.insideSpacing = 8;
    return s;
}

FramedWindow framePanel(QWidget* window, const QString& panelName, const FrameStyle& style) {
    FramedWindow f;
    // A layout built with the window as parent installs itself there, so the window must not have
    // a layout yet.
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    f.background = new GradientBackground(style.top, window);
    f.background->setObjectName(u"bkgSfondo"_s);
    outer->addWidget(f.background);
    f.column = new QVBoxLayout(f.background);
    f.column->setContentsMargins(style.column);
    f.column->setSpacing(style.columnSpacing);

    f.panel = new Panel(style.panel, f.background, style.radius);
    f.panel->setObjectName(panelName);
    // The default border is a default-constructed QColor, which is invalid, so the default style
    // draws no border.
    if (style.border.isValid()) f.panel->setBorder(style.border);
    f.inside = new QVBoxLayout(f.panel);
    f.inside->setContentsMargins(style.inside);
    f.inside->setSpacing(style.insideSpacing);
    // Stretch 1 lets the panel take the height left over by what the window adds to the column
    // under it.
    f.column->addWidget(f.panel, 1);
    return f;
}

FramedWindow frameWindow(QWidget* window, const QString& panelName, const QString& art,
                         const QString& pictureName, const QString& title, const FrameStyle& style) {
    FramedWindow f = framePanel(window, panelName, style);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(style.headingSpacing);
    // The picture is a square of the style's size, for example 56 by 56 with the defaults.
    f.picture = new Picture(art, QSize(style.picture, style.picture), f.panel);
    f.picture->setObjectName(pictureName);
    heading->addWidget(f.picture, 0, Qt::AlignTop);
    f.title = new QLabel(title, f.panel);
    f.title->setObjectName(u"lblTitolo"_s);
    f.title->setFont(makeFont(u"Tahoma"_s, style.titlePoints, true));
    setTextColour(f.title, QColor(0x2E, 0x4A, 0x66));
    heading->addWidget(f.title, 1, Qt::AlignVCenter);
    // The heading is added first, so the caller's content comes below it in the panel.
    f.inside->addLayout(heading);
    return f;
}

StatusHover* addStatusLine(QWidget* window, const FramedWindow& frame, QLabel*& panInfo, const QString& idle,
                           const QList<QPair<QPushButton*, QString>>& commands) {
    panInfo = makeStatusLine(frame.background, idle, 26);
    // The line goes at the bottom of the column only if this call comes after everything else the
    // window adds there.
    frame.column->addWidget(panInfo);
    auto* hover = new StatusHover(window, panInfo);
    for (const auto& [button, sentence] : commands) {
        // The button's current text becomes its label, so the text must be set before this call.
        CommandKeys::setUp(button, button->text(), sentence);
        hover->add(button, sentence);
    }
    // Installed only after every button has been added to the hover.
    hover->install();
    return hover;
}

} // namespace campionix
