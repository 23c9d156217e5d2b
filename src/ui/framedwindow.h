#pragma once

#include <QMargins>
#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace campionix {

class GradientBackground;
class Panel;
class Picture;

// The frame of the program's windows that are not cards (the backup, the signature, a card's
// history): the blue gradient filling the window, one white panel on it headed by a picture and a
// title, and room under the panel for the buttons and the status line.
struct FramedWindow {
    GradientBackground* background = nullptr;
    QVBoxLayout* column = nullptr; // on the background: the panel, then what the window adds under it
    Panel* panel = nullptr;
    QVBoxLayout* inside = nullptr; // in the panel, under the heading
    Picture* picture = nullptr;
    QLabel* title = nullptr;
};

struct FrameSizes {
    QMargins column{22, 18, 22, 14};
    int columnSpacing = 12;
    QMargins inside{20, 16, 20, 16};
    int insideSpacing = 10;
    int headingSpacing = 14;
    int picture = 56;
    int titlePoints = 16;
};

// Builds the frame into `window` (which has no layout yet). The panel is named `panelName`, the
// picture `art` is named `pictureName`, the title label "lblTitolo" shows `title`.
FramedWindow frameWindow(QWidget* window, const QString& panelName, const QString& art,
                         const QString& pictureName, const QString& title, const FrameSizes& sizes = {});

} // namespace campionix
