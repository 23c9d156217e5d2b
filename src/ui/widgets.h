#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QPainter;

namespace campionix {

// Artwork of the program, from the resource folder: Art::path("cmd_salva") is ":/art/cmd_salva.svg".
namespace Art {
QString path(const QString& name);
QPixmap pixmap(const QString& name, const QSize& size);
QIcon icon(const QString& name);
// Draws the artwork into `box`, keeping its proportions.
void render(QPainter& painter, const QString& name, const QRectF& box);
} // namespace Art

// A vertical colour gradient from `top` to white (or to `bottom`) behind the window's content.
class GradientBackground : public QWidget {
    Q_OBJECT
  public:
    explicit GradientBackground(const QColor& top, QWidget* parent = nullptr);
    GradientBackground(const QColor& top, const QColor& bottom, QWidget* parent);
    void setTopColor(const QColor& c) {
        m_top = c;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QColor m_top;
    QColor m_bottom = Qt::white;
};

// A white rounded panel, as the main windows centre their content on.
class Panel : public QWidget {
    Q_OBJECT
  public:
    explicit Panel(const QColor& fill = Qt::white, QWidget* parent = nullptr, int radius = 10);
    void setFill(const QColor& c) {
        m_fill = c;
        update();
    }
    void setBorder(const QColor& c) {
        m_border = c;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QColor m_fill;
    QColor m_border;
    int m_radius;
};

// A picture that reacts to clicks: the SVG artwork with, optionally, a label
// drawn under it; the hand cursor while it reacts; lighter when hovered,
// greyed when disabled. A picture that is not reactive does nothing and keeps
// the arrow cursor.
class PictureButton : public QAbstractButton {
    Q_OBJECT
  public:
    explicit PictureButton(const QString& art, QWidget* parent = nullptr, const QString& label = {});
    void setArt(const QString& art);
    QString art() const { return m_art; }
    void setLabel(const QString& label);
    void setReactive(bool reactive);
    bool isReactive() const { return m_reactive; }
    void setPictureSize(const QSize& s);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;
    bool hitButton(const QPoint& pos) const override;

  private:
    void updateCursor();
    QString m_art;
    QSize m_picture;
    bool m_reactive = true;
};

// A static picture from the artwork, drawn at the widget's size keeping its proportions.
class Picture : public QWidget {
    Q_OBJECT
  public:
    explicit Picture(const QString& art, const QSize& size, QWidget* parent = nullptr);
    void setArt(const QString& art);
    QSize sizeHint() const override { return m_size; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString m_art;
    QSize m_size;
};

// Places a top-level window in the middle of its screen.
void centerOnScreen(QWidget* window);

} // namespace campionix
