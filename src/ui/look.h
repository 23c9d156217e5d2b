#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QString>

#include <string_view>

class QWidget;
class QVBoxLayout;

namespace campionix {

class Panel;

// Small pieces every window of the program is built with.

// "07": the two digits of numbered controls (txtParametro07, lblFile01).
inline QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Texts of the window tables as QString.
inline QString tableText(std::string_view s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}
inline QString tableText(std::u16string_view s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// A font of the program: the family asked for, any sans-serif where it is missing.
QFont makeFont(const QString& family, int points, bool bold);

// The colour of a label's text.
void setTextColour(QWidget* w, const QColor& c);

// The frame of a maximised card window: a vertical gradient from `top` to
// white fills the window; a rounded panel of `fill` grows with the screen up
// to `maxWidth` and stays centred. Returns the panel's layout.
struct CardFrame {
    QColor top;
    QColor fill;
    QString backgroundName; // bkg...
    QString panelName;      // pan...
    int maxWidth;
    QMargins around; // between the window's edge and the panel
    QMargins inside; // between the panel's edge and its content
    int spacing;
};
QVBoxLayout* buildCardFrame(QWidget* window, const CardFrame& frame, Panel** panel = nullptr);

} // namespace campionix
