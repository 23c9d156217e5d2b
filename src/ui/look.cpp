/*
 * Holds the shared building helpers: fonts with a sans-serif fallback, per-widget text colour, and
 * the card frame that centres a width-capped panel on a gradient.
 */
#include "ui/look.h"

#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace campionix {

QFont makeFont(const QString& family, int points, bool bold) {
    QFont f(family, points);
    f.setBold(bold);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

// Only this widget's palette copy changes, so other widgets keep their text colour.
void setTextColour(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

QVBoxLayout* buildCardFrame(QWidget* window, const CardFrame& frame, Panel** panelOut) {
    auto* background = new GradientBackground(frame.top, window);
    background->setObjectName(frame.backgroundName);
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);

    auto* panel = new Panel(frame.fill, background, 12);
    panel->setObjectName(frame.panelName);
    panel->setMaximumWidth(frame.maxWidth);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* centre = new QVBoxLayout(background);
    // The stretches of 1 on each side against 1000 for the panel give nearly all the room to the
    // panel. Once the panel reaches maxWidth, the side stretches share what is left equally, which
    // keeps it centred.
    centre->setContentsMargins(frame.around);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(panel, 1000);
    row->addStretch(1);
    centre->addStretch(1);
    centre->addLayout(row, 1000);
    centre->addStretch(1);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(frame.inside);
    layout->setSpacing(frame.spacing);
    // The caller may pass null when it does not need the panel.
    if (panelOut) *panelOut = panel;
    return layout;
}

} // namespace campionix
