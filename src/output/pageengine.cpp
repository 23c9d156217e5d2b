/*
 * Lays out and paints a banded page report in millimetres. prepare turns each object into pieces
 * (fills, text lines, pictures, rules, outlines) with band-relative tops and bottoms. It stacks
 * Title bands, then splits each MasterData band over pages without cutting a text line, then
 * places Footer bands, recording DrawSteps per page. Objects with no band go on every page at the
 * margin. layoutText serves prepare and outside callers alike, and paintPage replays one prepared
 * page on any device. prepare must run before painting, and it discards the pages of any earlier
 * run.
 */
#include "output/pageengine.h"

#include "ui/formats.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace campionix {

// Keeps the cause as a QString next to the std::string message that what() gives.
EngineError::EngineError(const QString& cause) : std::runtime_error(cause.toStdString()), m_cause(cause) {}

namespace {

// Converts font-metric units into millimetres.
constexpr double kMmPerUnit = 1.0 / PageReport::kUnitsPerMm;
// Tolerance for comparing floating widths and heights, so rounding does not push a line off a page
// or a word off a line.
constexpr double kEpsilon = 1e-6;

// Each object alternative has a `name` member, which the generic lambda reads.
const QString& nameOf(const PageObject& o) {
    return std::visit([](const auto& v) -> const QString& { return v.name; }, o);
}

// Characters of `line` that start left of `width` (mm).
QString cutAt(const QFontMetricsF& fm, const QString& line, double width) {
    const double limit = width * PageReport::kUnitsPerMm;
    if (fm.horizontalAdvance(line) <= limit + kEpsilon) return line;
    // Largest k whose k-th character starts inside: advance(left(k - 1)) < limit.
    qsizetype lo = 1, hi = line.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(line.left(mid - 1)) < limit)
            lo = mid;
        else
            hi = mid - 1;
    }
    return line.left(lo);
}

// Breaks one paragraph into lines no wider than `limit` units, at blanks; a word longer than a line
// breaks anywhere.
void wrapParagraph(const QFontMetricsF& fm, const QString& para, double limit, QStringList& out) {
    const QStringList words = para.split(u' ');
    QString line;
    bool first = true;
    for (QString word : words) {
        const QString candidate = first ? word : line + u' ' + word;
        if (fm.horizontalAdvance(candidate) <= limit + kEpsilon) {
            line = candidate;
            first = false;
            continue;
        }
        if (!first && !line.isEmpty()) out << line;
        // The word alone: break it where it stops fitting.
        while (word.size() > 1 && fm.horizontalAdvance(word) > limit + kEpsilon) {
            qsizetype n = 1;
            while (n < word.size() && fm.horizontalAdvance(word.left(n + 1)) <= limit + kEpsilon)
                ++n;
            out << word.left(n);
            word = word.mid(n);
        }
        line = word;
        first = false;
    }
    out << line;
}

} // namespace

// Courier New falls back to a monospace family, every other family to a sans family. The size is a
// pixel size in layout units: 8 points give 80. paintPage scales these units back to millimetres.
QFont PageReport::font(const QString& family, double points, bool bold) {
    QFont f;
    const QString fallback = family.compare(u"Courier New", Qt::CaseInsensitive) == 0
                                 ? QStringLiteral("Liberation Mono")
                                 : QStringLiteral("Liberation Sans");
    f.setFamilies({family, fallback});
    // 720 units per inch: ten units per point, so every size of the templates is a whole number.
    f.setPixelSize(std::max(1, qRound(points * 10.0)));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

// Line height is the larger of the box's lineMm and the font's own line spacing. Paragraphs stop
// being laid out once the lines pass the box by a line. Only whole lines that fit are kept, at
// least one: a 10 mm box with 3.392 mm lines keeps floor(2.948) = 2.
std::vector<LaidLine> layoutText(const TextBox& box, const QString& text) {
    std::vector<LaidLine> laid;
    const QFont f = PageReport::font(box.family, box.points, box.bold);
    const QFontMetricsF fm(f);
    const double lineMm = std::max(box.lineMm, fm.lineSpacing() * kMmPerUnit);
    const double ascentMm = fm.ascent() * kMmPerUnit;
    const double width = box.rect.width();
    const double limit = width * PageReport::kUnitsPerMm;

    QString body = text;
    body.remove(u'\r');
    QStringList lines;
    const QStringList paragraphs = body.split(u'\n');
    for (const QString& para : paragraphs) {
        if (box.wrap)
            wrapParagraph(fm, para, limit, lines);
        else
            lines << para;
        // Lines beyond the box are never drawn: no need to lay them out.
        if (lines.size() * lineMm > box.rect.height() + lineMm) break;
    }
    // Whole lines only, at least one.
    const auto fitting = std::max<qsizetype>(1, qsizetype(std::floor((box.rect.height() + 1e-3) / lineMm)));
    if (lines.size() > fitting) lines.resize(fitting);
    // An empty text produces no lines, so it draws nothing.
    if (lines.size() == 1 && lines.front().isEmpty()) return laid;

    const double block = lines.size() * lineMm;
    double top = 0;
    if (box.vAlign == VAlign::Middle)
        top = (box.rect.height() - block) / 2;
    else if (box.vAlign == VAlign::Bottom)
        top = box.rect.height() - block;

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const double lineTop = top + i * lineMm;
        QString shown = cutAt(fm, lines[i], width);
        // A line with nothing to show is skipped, but the lines after it keep their slots.
        if (shown.isEmpty()) continue;
        const double w = fm.horizontalAdvance(shown) * kMmPerUnit;
        double x = 0;
        if (w < width) {
            if (box.hAlign == HAlign::Center)
                x = (width - w) / 2;
            else if (box.hAlign == HAlign::Right)
                x = width - w;
        }
        // The origin is the baseline, one ascent under the line's top, relative to the box's
        // top-left corner.
        laid.push_back({shown, QPointF(x, lineTop + ascentMm), lineTop, lineTop + lineMm});
    }
    return laid;
}

PageReport::PageReport(QString documentName, std::vector<PageObject> objects, std::vector<Band> bands)
    : m_documentName(std::move(documentName)), m_objects(std::move(objects)), m_bands(std::move(bands)) {}

// The first object with that name decides: a different type throws instead of searching on, and no
// match throws too.
template <typename T> T& PageReport::find(const QString& name, const char* kind) {
    for (PageObject& o : m_objects) {
        if (nameOf(o) != name) continue;
        if (T* t = std::get_if<T>(&o)) return *t;
        throw EngineError(QStringLiteral("l'oggetto %1 del modello di stampa non è %2.")
                              .arg(name, QString::fromLatin1(kind)));
    }
    throw EngineError(QStringLiteral("il modello di stampa non contiene l'oggetto %1.").arg(name));
}

TextBox& PageReport::text(const QString& name) {
    return find<TextBox>(name, "un testo");
}
PictureBox& PageReport::picture(const QString& name) {
    return find<PictureBox>(name, "un'immagine");
}

// Tells a name that belongs to an object apart from a name that is not in the template, for a
// clearer error.
Band& PageReport::band(const QString& name) {
    for (Band& b : m_bands)
        if (b.name == name) return b;
    for (const PageObject& o : m_objects)
        if (nameOf(o) == name)
            throw EngineError(
                QStringLiteral("l'oggetto %1 del modello di stampa non è una banda.").arg(name));
    throw EngineError(QStringLiteral("il modello di stampa non contiene l'oggetto %1.").arg(name));
}

const PageObject& PageReport::object(const QString& name) const {
    for (const PageObject& o : m_objects)
        if (nameOf(o) == name) return o;
    throw EngineError(QStringLiteral("il modello di stampa non contiene l'oggetto %1.").arg(name));
}

namespace {

// A piece of a band: atomic pieces (a line of text, a picture) move to the next page whole, the
// others (fills, frames, rules) are cut at the page break.
struct Piece {
    // Band coordinates: the same y as the object rectangles of its band.
    double top = 0, bottom = 0;
    bool atomic = false;
    DrawStep step;
};

void addText(std::vector<Piece>& out, const TextBox& box, const QDate& printDate) {
    QString text = box.text;
    // [DATE] becomes the short print date only for boxes marked expandDate whose `changed` flag is
    // clear; an invalid date empties it.
    if (box.expandDate && !box.changed)
        text.replace(QStringLiteral("[DATE]"),
                     printDate.isValid() ? Formats::shortDate(printDate) : QString());
    // The background is a cuttable piece, so a box split over pages keeps its fill on both.
    if (box.background.isValid())
        out.push_back({box.rect.top(),
                       box.rect.bottom(),
                       false,
                       {DrawStep::Kind::Fill, box.rect, {}, box.background, {}, {}, {}, {}}});
    const QFont f = PageReport::font(box.family, box.points, box.bold);
    for (const LaidLine& l : layoutText(box, text)) {
        // Clipped at the box's sides; upward and downward the line keeps its own height.
        const double top = std::min(box.rect.top(), box.rect.top() + l.top);
        const double bottom = std::max(box.rect.bottom(), box.rect.top() + l.bottom);
        const QRectF clip(box.rect.left(), top, box.rect.width(), bottom - top);
        out.push_back(
            {box.rect.top() + l.top,
             box.rect.top() + l.bottom,
             true,
             {DrawStep::Kind::Text, clip, {}, box.color, box.rect.topLeft() + l.origin, l.text, f, {}}});
    }
}

void addObject(std::vector<Piece>& out, const PageObject& object, const QDate& printDate) {
    if (const auto* t = std::get_if<TextBox>(&object)) {
        addText(out, *t, printDate);
    } else if (const auto* p = std::get_if<PictureBox>(&object)) {
        // A null or zero-sized picture adds nothing, which also keeps the scale below from
        // dividing by zero.
        if (p->picture.isNull() || p->picture.width() <= 0 || p->picture.height() <= 0) return;
        // Fits inside the rectangle and keeps the aspect ratio. For example, a 40×20 mm rectangle
        // and a 200×50 picture give scale 0.2 and 40×10 mm, placed top-left unless anchored at the
        // centre.
        const double scale =
            std::min(p->rect.width() / p->picture.width(), p->rect.height() / p->picture.height());
        const QSizeF size(p->picture.width() * scale, p->picture.height() * scale);
        QRectF target(p->rect.topLeft(), size);
        if (p->anchor == Anchor::Center) target.moveCenter(p->rect.center());
        DrawStep s{
            DrawStep::Kind::Image, target, {}, {}, {}, {}, {}, std::make_shared<const QImage>(p->picture)};
        out.push_back({target.top(), target.bottom(), true, s});
    } else if (const auto* l = std::get_if<LineObject>(&object)) {
        const QPointF to = l->orientation == Qt::Horizontal ? l->from + QPointF(l->length, 0)
                                                            : l->from + QPointF(0, l->length);
        out.push_back({std::min(l->from.y(), to.y()),
                       std::max(l->from.y(), to.y()),
                       false,
                       {DrawStep::Kind::Line, {}, QLineF(l->from, to), Qt::black, {}, {}, {}, {}}});
    } else if (const auto* s = std::get_if<ShapeObject>(&object)) {
        // Fill comes before outline, so the outline is drawn over it.
        if (s->fill.isValid())
            out.push_back({s->rect.top(),
                           s->rect.bottom(),
                           false,
                           {DrawStep::Kind::Fill, s->rect, {}, s->fill, {}, {}, {}, {}}});
        if (s->outline)
            out.push_back({s->rect.top(),
                           s->rect.bottom(),
                           false,
                           {DrawStep::Kind::Outline, s->rect, {}, Qt::black, {}, {}, {}, {}}});
    }
}

// Moves a step by `offset`, keeping only what lies between `from` and `to` (band coordinates).
std::optional<DrawStep> placed(DrawStep s, const QPointF& offset, double from, double to, bool whole) {
    // Whole pieces only move. Cut pieces keep their part between `from` and `to`, and a rectangle
    // left with no height is dropped.
    auto cut = [&](QRectF r) {
        if (!whole) {
            r.setTop(std::max(r.top(), from));
            r.setBottom(std::min(r.bottom(), to));
        }
        return r.translated(offset);
    };
    switch (s.kind) {
    case DrawStep::Kind::Fill:
    case DrawStep::Kind::Outline:
    case DrawStep::Kind::Image:
        s.rect = cut(s.rect);
        if (s.rect.height() <= 0) return std::nullopt;
        break;
    // Text is never cut here: only its clip and baseline move, and atomic placement decides the
    // page.
    case DrawStep::Kind::Text:
        s.rect.translate(offset);
        s.origin += offset;
        break;
    case DrawStep::Kind::Line: {
        QPointF a = s.line.p1(), b = s.line.p2();
        // Only vertical rules are cut at the page break; other rules move whole.
        if (!whole && a.x() == b.x()) {
            a.setY(std::max(std::min(a.y(), b.y()), from));
            b.setY(std::min(std::max(s.line.p1().y(), s.line.p2().y()), to));
            if (b.y() < a.y()) return std::nullopt;
        }
        s.line = QLineF(a + offset, b + offset);
        break;
    }
    }
    return s;
}

} // namespace

// The area origin sits at the margins on both axes, and areaHeight is the paper height less top
// and bottom margins.
void PageReport::prepare(const QDate& printDate) {
    m_pages.clear();
    const QSizeF paper = paperSize();
    const QPointF area(m_margin, m_margin);
    const double areaHeight = paper.height() - 2 * m_margin;

    auto newPage = [&] {
        m_pages.push_back(PreparedPage{paper, {}});
        // Objects outside the bands belong to every page.
        std::vector<Piece> pieces;
        for (const PageObject& o : m_objects)
            if (std::visit([](const auto& v) { return v.band.isEmpty(); }, o))
                addObject(pieces, o, printDate);
        for (const Piece& p : pieces)
            if (auto s = placed(p.step, area, 0, 0, true)) m_pages.back().steps.push_back(*s);
    };
    newPage();
    if (m_bands.empty()) return;

    auto piecesOf = [&](const Band& b) {
        std::vector<Piece> pieces;
        for (const PageObject& o : m_objects)
            if (std::visit([&](const auto& v) { return v.band == b.name; }, o))
                addObject(pieces, o, printDate);
        return pieces;
    };
    auto put = [&](const std::vector<Piece>& pieces, double y) {
        for (const Piece& p : pieces)
            if (auto s = placed(p.step, area + QPointF(0, y), 0, 0, true)) m_pages.back().steps.push_back(*s);
    };

    double y = 0; // used height of the current page's area
    auto bandsOf = [&](BandKind kind) {
        std::vector<const Band*> found;
        for (const Band& b : m_bands)
            if (b.kind == kind) found.push_back(&b);
        return found;
    };
    // Title bands are stacked on the first page in template order.
    for (const Band* b : bandsOf(BandKind::Title)) {
        put(piecesOf(*b), y);
        y += b->height;
    }
    for (const Band* b : bandsOf(BandKind::MasterData)) {
        std::vector<Piece> pieces = piecesOf(*b);
        std::vector<const Piece*> atoms;
        for (const Piece& p : pieces)
            if (p.atomic) atoms.push_back(&p);
        std::sort(atoms.begin(), atoms.end(), [](const Piece* a, const Piece* c) { return a->top < c->top; });
        // Split the band into segments that fit the pages, never through a line of text.
        double start = 0;
        size_t next = 0;
        for (;;) {
            // Each segment takes the rest of the current page; the band ends here when its
            // remaining height fits.
            double end = start + (areaHeight - y);
            const bool last = b->height <= end + kEpsilon;
            if (last) end = b->height;
            for (; next < atoms.size() && atoms[next]->top < end - kEpsilon; ++next) {
                // A text line that starts inside the segment but runs past its end moves the page
                // break up to its top. A line at the segment's start stays, so the loop always
                // advances. For example, with an end of 166 and 3.392 mm lines, the line from
                // 162.816 to 166.208 breaks the page at 162.816.
                if (!last && atoms[next]->bottom > end + kEpsilon && atoms[next]->top > start + kEpsilon) {
                    end = atoms[next]->top;
                    break;
                }
            }
            // Maps band y = start onto the page's current fill height.
            const QPointF offset = area + QPointF(0, y - start);
            for (const Piece& p : pieces) {
                if (p.atomic) {
                    // An atomic piece goes, whole, on the page where its top falls.
                    if (p.top >= start - kEpsilon && p.top < end - kEpsilon)
                        if (auto s = placed(p.step, offset, start, end, true))
                            m_pages.back().steps.push_back(*s);
                } else if (p.bottom > start && p.top < end) {
                    if (auto s = placed(p.step, offset, start, end, false))
                        m_pages.back().steps.push_back(*s);
                }
            }
            if (last) {
                y += end - start;
                break;
            }
            // A text line as tall as a whole page cannot move on: take it here.
            if (end <= start + kEpsilon) end = start + (areaHeight - y);
            start = end;
            newPage();
            y = 0;
        }
    }
    for (const Band* b : bandsOf(BandKind::Footer)) {
        // A footer that does not fit the rest of the page opens a new one; on an empty page it is
        // placed anyway.
        if (y > 0 && y + b->height > areaHeight + kEpsilon) {
            newPage();
            y = 0;
        }
        put(piecesOf(*b), y);
        y += b->height;
    }
}

void paintPage(QPainter& painter, const PreparedPage& page) {
    QPaintDevice* device = painter.device();
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                           QPainter::TextAntialiasing);
    painter.scale(device->logicalDpiX() / 25.4, device->logicalDpiY() / 25.4);
    QPen thin(Qt::black, kThinLineMm);
    thin.setCapStyle(Qt::FlatCap);
    thin.setJoinStyle(Qt::MiterJoin);
    for (const DrawStep& s : page.steps) {
        switch (s.kind) {
        case DrawStep::Kind::Fill:
            painter.fillRect(s.rect, s.color);
            break;
        case DrawStep::Kind::Outline:
            painter.setPen(thin);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(s.rect);
            break;
        case DrawStep::Kind::Line:
            painter.setPen(thin);
            painter.drawLine(s.line);
            break;
        case DrawStep::Kind::Image:
            painter.drawImage(s.rect, *s.image);
            break;
        case DrawStep::Kind::Text:
            // For text, clip, move to the baseline and scale back to font units, so the font's
            // pixel size draws at its millimetre size. save and restore keep each clip and
            // transform from reaching later steps.
            painter.save();
            painter.setClipRect(s.rect, Qt::IntersectClip);
            painter.translate(s.origin);
            painter.scale(1.0 / PageReport::kUnitsPerMm, 1.0 / PageReport::kUnitsPerMm);
            painter.setFont(s.font);
            painter.setPen(s.color);
            painter.drawText(QPointF(0, 0), s.text);
            painter.restore();
            break;
        }
    }
    painter.restore();
}

} // namespace campionix
