#pragma once

#include <QColor>
#include <QList>
#include <QMargins>
#include <QPair>
#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace campionix {

class GradientBackground;
class Panel;
class Picture;
class StatusHover;

// The frame of the program's windows that are not cards: the gradient filling the window, one panel
// on it, and room under the panel for the buttons and the status line. The backup, the signature
// and a card's history have a white panel headed by a picture and a title (frameWindow); the trend
// and the import of results a grey panel with a border (framePanel with FrameStyle::grey()).
struct FramedWindow {
    GradientBackground* background = nullptr;
    QVBoxLayout* column = nullptr; // on the background: the panel, then what the window adds under it
    Panel* panel = nullptr;
    QVBoxLayout* inside = nullptr; // in the panel, under the heading
    Picture* picture = nullptr;
    QLabel* title = nullptr;
};

struct FrameStyle {
    QColor top{0x5D, 0x85, 0xA6}; // the gradient's top colour
    QColor panel{Qt::white};
    int radius = 12;
    QColor border; // none when not valid
    QMargins column{22, 18, 22, 14};
    int columnSpacing = 12;
    QMargins inside{20, 16, 20, 16};
    int insideSpacing = 10;
    int headingSpacing = 14;
    int picture = 56;
    int titlePoints = 16;

    // The grey panel with a border on a darker blue.
    static FrameStyle grey();
};

// Builds the frame into `window` (which has no layout yet), the panel named `panelName`; no heading.
FramedWindow framePanel(QWidget* window, const QString& panelName, const FrameStyle& style);
// The same with the heading: the picture `art` named `pictureName`, the title label "lblTitolo"
// showing `title`.
FramedWindow frameWindow(QWidget* window, const QString& panelName, const QString& art,
                         const QString& pictureName, const QString& title, const FrameStyle& style = {});

// The status line at the bottom of the frame, first showing `idle`, made into `panInfo`: each of
// `commands` (a button and its sentence) gets its key (ui/commandkeys.h) and, while the mouse is
// over it, its sentence in the line. Call last, when the window is built: the hover watches every
// widget there is.
StatusHover* addStatusLine(QWidget* window, const FramedWindow& frame, QLabel*& panInfo, const QString& idle,
                           const QList<QPair<QPushButton*, QString>>& commands);

} // namespace campionix
