#include "ui/framedwindow.h"

#include "ui/look.h"
#include "ui/widgets.h"

#include <QBoxLayout>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

namespace campionix {

FramedWindow frameWindow(QWidget* window, const QString& panelName, const QString& art,
                         const QString& pictureName, const QString& title, const FrameSizes& sizes) {
    FramedWindow f;
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    f.background = new GradientBackground(QColor(0x5D, 0x85, 0xA6), window);
    f.background->setObjectName(u"bkgSfondo"_s);
    outer->addWidget(f.background);
    f.column = new QVBoxLayout(f.background);
    f.column->setContentsMargins(sizes.column);
    f.column->setSpacing(sizes.columnSpacing);

    f.panel = new Panel(Qt::white, f.background, 12);
    f.panel->setObjectName(panelName);
    f.inside = new QVBoxLayout(f.panel);
    f.inside->setContentsMargins(sizes.inside);
    f.inside->setSpacing(sizes.insideSpacing);
    f.column->addWidget(f.panel, 1);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(sizes.headingSpacing);
    f.picture = new Picture(art, QSize(sizes.picture, sizes.picture), f.panel);
    f.picture->setObjectName(pictureName);
    heading->addWidget(f.picture, 0, Qt::AlignTop);
    f.title = new QLabel(title, f.panel);
    f.title->setObjectName(u"lblTitolo"_s);
    f.title->setFont(makeFont(u"Tahoma"_s, sizes.titlePoints, true));
    setTextColour(f.title, QColor(0x2E, 0x4A, 0x66));
    heading->addWidget(f.title, 1, Qt::AlignVCenter);
    f.inside->addLayout(heading);
    return f;
}

} // namespace campionix
