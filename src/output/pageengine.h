#pragma once

#include <QColor>
#include <QDate>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

class QPainter;

namespace campionix {

// Every failure of the page engine: an object that is missing or of another
// kind, a printer that does not print, a file that cannot be written.
class EngineError : public std::runtime_error {
  public:
    explicit EngineError(const QString& cause);
    QString cause() const { return m_cause; }

  private:
    QString m_cause{};
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };
enum class Anchor { TopLeft, Center };
enum class BandKind { None, Title, MasterData, Footer };

// Page sizes and pens of every template, in millimetres.
inline constexpr double kThinLineMm = 0.25;
inline constexpr QSizeF kA4Mm{210.0, 297.0};

// A text box: `rect` in mm from the top-left corner of the printable area (or of its band).
struct TextBox {
    QString name{};
    QRectF rect{};
    double points = 10.0;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wrap = true;
    QColor background{}; // invalid: transparent
    QColor color = Qt::black;
    QString text{}; // the design-time text until the program sets one
    QString band{}; // empty: on the page
    bool bold = false;
    QString family = QStringLiteral("Arial");
    bool expandDate = false; // "[DATE]" in the design text becomes the print date
    double lineMm = 0;       // the height of a text line; 0 (or less than the font's line): the font's line

    void setText(const QString& t) {
        text = t;
        changed = true;
    }
    // List printouts fill a box line by line.
    void clear() { setText({}); }
    void addLine(const QString& line) {
        if (!text.isEmpty()) text += u'\n';
        text += line;
        changed = true;
    }
    void setHeight(double mm) { rect.setHeight(mm); }

    bool changed = false; // set by the program since the template was built
};

struct PictureBox {
    QString name{};
    QRectF rect{};
    Anchor anchor = Anchor::TopLeft;
    QImage picture{};
    QString band{};
    // A copy of the picture is kept (QImage shares until written, so the caller's image stays its own).
    void setPicture(const QImage& image) { picture = image; }
};

// A thin black line from `from`, `length` mm to the right (horizontal) or down (vertical).
struct LineObject {
    QString name{};
    QPointF from{};
    double length = 0;
    Qt::Orientation orientation = Qt::Horizontal;
    QString band{};
};

// A rectangle with a thin black outline, filled where `fill` is valid.
struct ShapeObject {
    QString name{};
    QRectF rect{};
    QColor fill{};
    QString band{};
    bool outline = true;
};

struct Band {
    QString name{};
    BandKind kind = BandKind::None;
    double height = 0;
    void setHeight(double mm) { height = mm; }
};

using PageObject = std::variant<TextBox, PictureBox, LineObject, ShapeObject>;

// One drawing step of a prepared page, in mm from the top-left corner of the paper.
struct DrawStep {
    enum class Kind { Fill, Outline, Line, Text, Image } kind;
    QRectF rect{}; // Fill, Outline, Image; Text: the clip box
    QLineF line;   // Line
    QColor color{};
    QPointF origin{}; // Text: the start of the baseline
    QString text{};
    QFont font; // Text: measured at the reference size (see PageReport)
    std::shared_ptr<const QImage> image;
};

struct PreparedPage {
    QSizeF paper = kA4Mm;
    std::vector<DrawStep> steps;
};

// Draws a prepared page on any device (screen, image, printer, PDF): mm become device pixels at the
// device's resolution, and the painter's origin is the paper's top-left corner.
void paintPage(QPainter& painter, const PreparedPage& page);

// A page template and the pages prepared from it. The card printouts are single portrait pages of
// placed objects; list printouts stack a title band, a master data band that may run over several
// pages, and a footer band.
class PageReport {
  public:
    PageReport(QString documentName, std::vector<PageObject> objects, std::vector<Band> bands = {});

    QString documentName() const { return m_documentName; }
    void setPortrait() { m_orientation = Qt::Vertical; }
    void setLandscape() { m_orientation = Qt::Horizontal; }
    bool isPortrait() const { return m_orientation == Qt::Vertical; }
    QSizeF paperSize() const { return isPortrait() ? kA4Mm : kA4Mm.transposed(); }
    double margin() const { return m_margin; }

    // Lookups by name and kind; a missing object or one of another kind raises EngineError.
    TextBox& text(const QString& name);
    PictureBox& picture(const QString& name);
    Band& band(const QString& name);
    const PageObject& object(const QString& name) const;

    // Lays out the pages anew (the previous ones are discarded). `printDate` replaces "[DATE]" in
    // the design text of boxes that ask for it.
    void prepare(const QDate& printDate = {});
    const std::vector<PreparedPage>& pages() const { return m_pages; }

    // The font of a text box as the engine measures it: Arial, or Liberation Sans with its metrics.
    static QFont font(const QString& family, double points, bool bold);
    // Reference units per millimetre of the measuring fonts (720 per inch).
    static constexpr double kUnitsPerMm = 720.0 / 25.4;

  private:
    template <typename T> T& find(const QString& name, const char* kind);

    QString m_documentName{};
    std::vector<PageObject> m_objects;
    std::vector<Band> m_bands;
    Qt::Orientation m_orientation = Qt::Vertical;
    double m_margin = 10.0;
    std::vector<PreparedPage> m_pages;
};

// Text layout of one box, shared by the preparation and the tests: the lines to draw, each with its
// baseline origin in mm relative to the box's top-left corner.
struct LaidLine {
    QString text{};
    QPointF origin{};
    double top = 0, bottom = 0; // extent of the line box in mm, relative to the box
};
std::vector<LaidLine> layoutText(const TextBox& box, const QString& text);

} // namespace campionix
