/*
 * Resolves artwork names to resource paths, draws the artwork, and provides the program's painted
 * widgets. SVG artwork is drawn through one QSvgRenderer per name, created on first use and
 * cached, and shared by Art::pixmap and Art::render. PictureButton and Picture paint only through
 * Art::render. centerOnScreen places a top-level window in the middle of its screen's free area.
 */
#include "ui/widgets.h"

#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyleOptionFocusRect>
#include <QSvgRenderer>

namespace campionix {

namespace Art {

QString path(const QString& name) {
    // A name starting with ':' is already a resource path; otherwise ":/art/" is put in front and
    // ".svg" is appended only when the name has no dot, so "logo.png" becomes ":/art/logo.png".
    if (name.startsWith(u':')) return name;
    return QStringLiteral(":/art/") + name + (name.contains(u'.') ? QString() : QStringLiteral(".svg"));
}

namespace {
QSvgRenderer* renderer(const QString& name) {
    // Keyed by the name as passed, so "x" and "x.svg" get separate renderers; renderers stay for
    // the rest of the run.
    static QHash<QString, QSvgRenderer*> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it.value();
    auto* r = new QSvgRenderer(path(name));
    r->setAspectRatioMode(Qt::KeepAspectRatio);
    cache.insert(name, r);
    return r;
}
} // namespace

QPixmap pixmap(const QString& name, const QSize& size) {
    const QString p = path(name);
    // Non-SVG art is scaled to fit inside size; SVG art is drawn on a transparent pixmap of
    // exactly that size.
    if (!p.endsWith(u".svg")) return QPixmap(p).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer(name)->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pm;
}

QIcon icon(const QString& name) {
    return QIcon(path(name));
}

void render(QPainter& painter, const QString& name, const QRectF& box) {
    renderer(name)->render(&painter, box);
}

} // namespace Art

GradientBackground::GradientBackground(const QColor& top, QWidget* parent) : QWidget(parent), m_top(top) {}

GradientBackground::GradientBackground(const QColor& top, const QColor& bottom, QWidget* parent)
    : QWidget(parent), m_top(top), m_bottom(bottom) {}

void GradientBackground::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, m_top);
    g.setColorAt(1, m_bottom);
    p.fillRect(rect(), g);
}

Panel::Panel(const QColor& fill, QWidget* parent, int radius)
    : QWidget(parent), m_fill(fill), m_border(0, 0, 0, 40), m_radius(radius) {}

void Panel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_border, 1));
    p.setBrush(m_fill);
    // Inset by half a pixel so the one-pixel border falls on whole pixels inside the widget rather
    // than half outside it.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

PictureButton::PictureButton(const QString& art, QWidget* parent, const QString& label)
    : QAbstractButton(parent), m_art(art), m_picture(48, 48) {
    setText(label);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    updateCursor();
}

void PictureButton::setArt(const QString& art) {
    m_art = art;
    update();
}

void PictureButton::setLabel(const QString& label) {
    setText(label);
    updateGeometry();
    update();
}

void PictureButton::setReactive(bool reactive) {
    m_reactive = reactive;
    updateCursor();
    update();
}

void PictureButton::setPictureSize(const QSize& s) {
    m_picture = s;
    updateGeometry();
    update();
}

QSize PictureButton::sizeHint() const {
    QSize s = m_picture;
    if (!text().isEmpty()) {
        const QFontMetrics fm(font());
        // With a 48x48 picture, a label 60 pixels wide and a font 15 pixels high, the hint is
        // 68x65.
        s.setWidth(std::max(s.width(), fm.horizontalAdvance(text()) + 8));
        s.setHeight(s.height() + fm.height() + 2);
    }
    return s;
}

void PictureButton::updateCursor() {
    if (m_reactive && isEnabled())
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void PictureButton::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange) updateCursor();
    QAbstractButton::changeEvent(e);
}

bool PictureButton::hitButton(const QPoint& pos) const {
    // A picture that is not reactive never counts as hit, so presses on it do nothing.
    return m_reactive && rect().contains(pos);
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool hot = m_reactive && isEnabled() && underMouse();
    const bool pressed = m_reactive && isDown();
    QRect pic(QPoint(0, 0), m_picture.scaled(size(), Qt::KeepAspectRatio));
    int labelHeight = 0;
    if (!text().isEmpty()) {
        labelHeight = QFontMetrics(font()).height() + 2;
        const QSize room(width(), height() - labelHeight);
        // The picture may grow to four times its nominal size, but no further than the room above
        // the label: 48x48 in a 300x220 button with a 17-pixel label gives a room of 300x203 and a
        // 192x192 picture.
        pic.setSize(
            m_picture.scaled(room.boundedTo(m_picture.expandedTo(QSize(1, 1)) * 4), Qt::KeepAspectRatio)
                .boundedTo(room));
    }
    pic.moveCenter(QPoint(width() / 2, (height() - labelHeight) / 2));
    if (pressed) pic.translate(1, 1);
    // The lowered opacity also applies to the label drawn below.
    if (!isEnabled()) p.setOpacity(0.35);
    Art::render(p, m_art, pic);
    if (hot) {
        p.setOpacity(0.18);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(pic.adjusted(-2, -2, 2, 2), 6, 6);
        p.setOpacity(isEnabled() ? 1.0 : 0.35);
    }
    if (!text().isEmpty()) {
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(QRect(0, height() - labelHeight, width(), labelHeight), Qt::AlignCenter, text());
    }
}

Picture::Picture(const QString& art, const QSize& size, QWidget* parent)
    : QWidget(parent), m_art(art), m_size(size) {
    setMinimumSize(size);
    // Minimum size, sizeHint and a fixed policy together keep the widget at its given size in
    // layouts.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Picture::setArt(const QString& art) {
    m_art = art;
    update();
}

void Picture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Art::render(p, m_art, QRectF(rect()));
}

void centerOnScreen(QWidget* window) {
    // Falls back to the primary screen before the window has one; with no screen at all nothing
    // moves.
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = window->frameGeometry();
    // The frame geometry includes the title bar, and the available geometry leaves out panels and
    // docks.
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace campionix
