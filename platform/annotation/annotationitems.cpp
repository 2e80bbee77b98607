/*
 * Defines annotation items that live in image-pixel scene coordinates and paint over a picture.
 * Each AnnotationItem holds an ItemData, and each mutator edits that data and then calls
 * changed(). changed() recomputes the cached bounds from the virtual outline() plus extraBounds(),
 * refreshes the area tooltip and schedules a repaint. Subclasses override outline(),
 * areaInPixels(), filledArea() and paint() to define each kind. createAnnotationItem picks the
 * class for a tool number and reruns changed() once the object is whole, and renderItems uses it
 * to build throwaway items that paint straight onto a painter.
 */
#include "platform/annotation/annotationitems.h"

#include "platform/annotation/tools.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorvan {

namespace {

// Inset between a text box's edge and its text; boxFor adds it on both sides.
constexpr double kTextPadding = 3.0;

// Hatching lines in image pixels, clipped to the item's area.
void paintHatch(QPainter* painter, const QPainterPath& area, const ItemStyle& style) {
    // Only styles in the range after None up to Crossed draw; None and anything outside it return
    // before any lines are built.
    if (style.hatch <= hatch::None || style.hatch > hatch::Crossed)
        return;
    const QRectF r = area.boundingRect();
    const double step = style.hatchSpacing();
    const double w = r.width(), h = r.height();
    QPainterPath lines;
    auto horizontal = [&] {
        // Starting half a step in centres the lines in the box: with top 0 and step 8, lines fall
        // at y = 4, 12, 20, … while still above the bottom.
        for (double y = r.top() + step / 2; y < r.bottom(); y += step) {
            lines.moveTo(r.left(), y);
            lines.lineTo(r.right(), y);
        }
    };
    auto vertical = [&] {
        for (double x = r.left() + step / 2; x < r.right(); x += step) {
            lines.moveTo(x, r.top());
            lines.lineTo(x, r.bottom());
        }
    };
    // Lines at 45° that are spaced step·√2 apart along the x axis are exactly `step` apart
    // measured square to the lines, matching the straight hatches.
    const double diagonalStep = step * std::sqrt(2.0);
    auto down = [&] { // "\": top left to bottom right
        // `d` is where each line meets the top edge, relative to the left. Starting at -h lets
        // lines that enter through the left side still cover the lower left corner, and each line
        // runs h across for h down.
        for (double d = -h + diagonalStep / 2; d < w; d += diagonalStep) {
            lines.moveTo(r.left() + d, r.top());
            lines.lineTo(r.left() + d + h, r.bottom());
        }
    };
    auto up = [&] { // "/": bottom left to top right
        for (double d = -h + diagonalStep / 2; d < w; d += diagonalStep) {
            lines.moveTo(r.left() + d, r.bottom());
            lines.lineTo(r.left() + d + h, r.top());
        }
    };
    switch (style.hatch) {
    case hatch::Horizontal:
        horizontal();
        break;
    case hatch::Vertical:
        vertical();
        break;
    case hatch::DiagonalDown:
        down();
        break;
    case hatch::DiagonalUp:
        up();
        break;
    case hatch::Grid:
        horizontal();
        vertical();
        break;
    case hatch::Crossed:
        down();
        up();
        break;
    }
    painter->save();
    // The lines span the whole bounding rectangle, so clipping trims them to the real shape, such
    // as an ellipse. IntersectClip keeps any clip the painter already has.
    painter->setClipPath(area, Qt::IntersectClip);
    painter->setPen(QPen(style.hatchColor, 1.0));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(lines);
    painter->restore();
}

// Maps a point linearly from `from` onto `to`. On an axis with zero extent it only shifts by the
// edge difference, avoiding a division by zero: with from (0,0,10,0) and to (5,5,20,0), point
// (10,0) becomes (25,5).
QPointF mapBetween(const QPointF& p, const QRectF& from, const QRectF& to) {
    const double x = from.width() > 0 ? to.left() + (p.x() - from.left()) * to.width() / from.width()
                                      : p.x() + to.left() - from.left();
    const double y = from.height() > 0 ? to.top() + (p.y() - from.top()) * to.height() / from.height()
                                       : p.y() + to.top() - from.top();
    return {x, y};
}

} // namespace

QRectF ItemData::frame() const {
    // Normalizing makes a box dragged up or to the left report the same frame as one dragged down
    // and to the right.
    return usesPoints(kind) ? points.boundingRect() : rect.normalized();
}

bool ItemData::operator==(const ItemData& o) const {
    return kind == o.kind && id == o.id && style == o.style && rect == o.rect && points == o.points &&
           text == o.text && picture == o.picture && optionA == o.optionA && optionB == o.optionB &&
           pixelsPerMm == o.pixelsPerMm;
}

// The changed() call here still dispatches to the base class's outline() and area, which is why
// createAnnotationItem calls it again.
AnnotationItem::AnnotationItem(ItemData data) : m_data(std::move(data)) {
    setFlag(ItemIsSelectable);
    if (!usesPoints(m_data.kind))
        m_data.rect = m_data.rect.normalized();
    changed();
}

void AnnotationItem::changed() {
    // Must come before m_bounds is replaced so the scene can update its index for the old bounds.
    prepareGeometryChange();
    // Half the pen width, with negative widths counted as 0, plus 4 pixels of slack: a pen width
    // of 6 gives 7 on every side.
    const double margin = std::max(0, m_data.style.penWidth) / 2.0 + 4.0;
    m_bounds = outline().boundingRect().adjusted(-margin, -margin, margin, margin);
    const QRectF extra = extraBounds();
    if (!extra.isNull())
        m_bounds = m_bounds.united(extra);
    showMeasure();
    update();
}

void AnnotationItem::showMeasure() {
    const double area = areaInPixels();
    // Square pixels divided by (pixels per mm)² give mm²: 10000 px² at 10 px/mm is 100 mm², shown
    // as "100,0 mm²". Without a positive area and scale the tooltip is cleared.
    setToolTip(area > 0 && m_data.pixelsPerMm > 0
                   ? QStringLiteral("Área: %1")
                         .arg(squareMillimetresText(area / (m_data.pixelsPerMm * m_data.pixelsPerMm)))
                   : QString());
}

void AnnotationItem::setStyle(const ItemStyle& style) {
    m_data.style = style;
    changed();
}

void AnnotationItem::setText(const QString& text) {
    m_data.text = text;
    changed();
}

void AnnotationItem::setPicture(const QImage& picture) {
    m_data.picture = picture;
    changed();
}

void AnnotationItem::setFrame(const QRectF& frame) {
    const QRectF target = frame.normalized();
    if (usesPoints(m_data.kind)) {
        // Point kinds are scaled by mapping every point from their current bounds onto the target:
        // bounds (0,0,10,10) mapped to (0,0,20,10) doubles each x.
        const QRectF from = m_data.points.boundingRect();
        for (QPointF& p : m_data.points)
            p = mapBetween(p, from, target);
    } else {
        m_data.rect = target;
    }
    changed();
}

void AnnotationItem::translate(const QPointF& offset) {
    if (usesPoints(m_data.kind))
        m_data.points.translate(offset);
    else
        m_data.rect.translate(offset);
    changed();
}

void AnnotationItem::transformBy(const QTransform& t) {
    // The picture's pixels grew or shrank with it: a millimetre covers that many more or fewer.
    if (m_data.pixelsPerMm > 0)
        m_data.pixelsPerMm *= std::sqrt(std::abs(t.determinant()));
    if (usesPoints(m_data.kind)) {
        m_data.points = t.map(m_data.points);
    } else {
        // mapRect returns the axis-aligned box around the mapped rectangle, so after a quarter
        // turn a box's width and height swap.
        m_data.rect = t.mapRect(m_data.rect).normalized();
        // The bitmap keeps its pixels; only its orientation follows (scaling is the box's).
        const double sx = std::hypot(t.m11(), t.m12()), sy = std::hypot(t.m21(), t.m22());
        if (!m_data.picture.isNull() && sx > 0 && sy > 0) {
            const QTransform turn(t.m11() / sx, t.m12() / sx, t.m21() / sy, t.m22() / sy, 0, 0);
            if (!turn.isIdentity())
                m_data.picture = m_data.picture.transformed(turn);
        }
    }
    changed();
}

void AnnotationItem::setPoints(const QPolygonF& points) {
    m_data.points = points;
    changed();
}

QPainterPath AnnotationItem::outline() const {
    // The base outline is the plain rectangle, used by every kind that does not override it:
    // rectangle, text, stamp, picture and button.
    QPainterPath path;
    path.addRect(m_data.rect);
    return path;
}

bool AnnotationItem::hits(const QPointF& imagePos, double tolerance) const {
    const QPainterPath path = outline();
    // Filled kinds hit anywhere inside; the others are hit only near their stroke.
    if (filledArea() && path.contains(imagePos))
        return true;
    QPainterPathStroker stroker;
    // The band is the pen width (at least 1) plus the tolerance on each side: pen 3 with tolerance
    // 4 is 11 pixels wide, reaching 5.5 from the line.
    stroker.setWidth(std::max(1, m_data.style.penWidth) + 2 * tolerance);
    if (stroker.createStroke(path).contains(imagePos))
        return true;
    const QRectF extra = extraBounds();
    // Covers the ruler's label and ticks, which lie outside its outline.
    return !extra.isNull() && extra.contains(imagePos);
}

QRectF AnnotationItem::boundingRect() const {
    return m_bounds;
}

QPainterPath AnnotationItem::shape() const {
    QPainterPath path = outline();
    // Unfilled kinds get only a band of pen width plus 4 around the path, so a click inside a
    // polyline's hull does not grab it. A pen width of 0 still yields a 5-pixel band.
    if (!filledArea()) {
        QPainterPathStroker stroker;
        stroker.setWidth(std::max(1, m_data.style.penWidth) + 4);
        path = stroker.createStroke(path);
    }
    return path;
}

// --- area shapes ---------------------------------------------------------------------------------------

void RectangleAnnotation::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QPainterPath path = outline();
    // Fill and hatching go under the outline, which is stroked last.
    if (m_data.optionB != 1) {
        painter->fillPath(path, m_data.style.areaBrush(m_data.style.fillColor));
        paintHatch(painter, path, m_data.style);
    }
    painter->setPen(m_data.style.pen());
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path);
}

QPainterPath EllipseAnnotation::outline() const {
    QPainterPath path;
    path.addEllipse(m_data.rect);
    return path;
}

QPainterPath PolygonAnnotation::outline() const {
    QPainterPath path;
    path.addPolygon(m_data.points);
    // Closing joins the last corner back to the first, so the stroke and the fill both form a
    // closed shape.
    path.closeSubpath();
    return path;
}

// --- lines ---------------------------------------------------------------------------------------------

QPainterPath PolylineAnnotation::outline() const {
    QPainterPath path;
    // An empty point list returns an empty path rather than reading front() of nothing.
    if (m_data.points.isEmpty())
        return path;
    path.moveTo(m_data.points.front());
    for (qsizetype i = 1; i < m_data.points.size(); ++i)
        path.lineTo(m_data.points[i]);
    return path;
}

void PolylineAnnotation::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setPen(m_data.style.pen());
    painter->setBrush(Qt::NoBrush);
    // A single point makes a path with no segments, so it is painted as a dot instead.
    if (m_data.points.size() == 1)
        painter->drawPoint(m_data.points.front());
    else
        painter->drawPath(outline());
}

// --- text and stamp ------------------------------------------------------------------------------------

void TextAnnotation::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const ItemStyle& s = m_data.style;
    const QRectF box = m_data.rect;
    // The background covers the whole box before the border and text; the border is drawn only for
    // a positive pen width.
    painter->fillRect(box, s.areaBrush(s.backColor));
    if (s.penWidth > 0) {
        painter->setPen(s.pen());
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(box);
    }
    painter->setFont(s.font);
    painter->setPen(s.textColor);
    // The text sits inset by the padding on every side, and textFlags() chooses the layout:
    // wrapped at the top left for text, centred for stamps.
    painter->drawText(box.adjusted(kTextPadding, kTextPadding, -kTextPadding, -kTextPadding), textFlags(),
                      m_data.text);
}

QRectF StampAnnotation::boxFor(const QString& text, const ItemStyle& style, const QPointF& topLeft) {
    const QFontMetricsF metrics(style.font);
    // Measuring inside a very large rectangle keeps lines from wrapping, so only explicit line
    // breaks add height.
    QSizeF size = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, text).size();
    // At least 24 pixels wide and one line high, so an empty stamp still gets a usable box.
    size = QSizeF(std::max(size.width(), 24.0), std::max(size.height(), metrics.height()));
    // Padding and pen width on both sides, plus 4: a pen width of 2 adds 6 + 4 + 4 = 14 to both
    // the width and the height.
    const double pad = 2 * kTextPadding + 2 * std::max(0, style.penWidth) + 4;
    return QRectF(topLeft, size + QSizeF(pad, pad));
}

// --- picture -------------------------------------------------------------------------------------------

void PictureAnnotation::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QRectF box = m_data.rect;
    if (m_data.picture.isNull()) {
        // A picture box without a picture: shown as an empty frame with a cross.
        painter->setPen(QPen(Qt::darkGray, 0, Qt::DashLine));
        painter->drawRect(box);
        painter->drawLine(box.topLeft(), box.bottomRight());
        painter->drawLine(box.topRight(), box.bottomLeft());
    } else {
        painter->save();
        // The bitmap is stretched to the box, whose size rarely matches its pixels, so smooth
        // sampling is turned on.
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(box, m_data.picture);
        painter->restore();
    }
    // The border is painted after the image so it stays on top.
    if (m_data.style.penWidth > 0) {
        painter->setPen(m_data.style.pen());
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(box);
    }
}

// --- button --------------------------------------------------------------------------------------------

void ButtonAnnotation::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const ItemStyle& s = m_data.style;
    const QRectF box = m_data.rect;
    painter->fillRect(box, s.areaBrush(s.backColor));
    // The bevel is one twelfth of the shorter side, kept between 1 and 4: a 120×30 box gets 2.5
    // and a 300×200 box gets 4.
    const double edge = std::clamp(std::min(box.width(), box.height()) / 12.0, 1.0, 4.0);
    painter->setBrush(Qt::NoBrush);
    // A light top and left edge with a dark bottom and right edge gives a raised look. Flat caps
    // stop each line at the corners.
    painter->setPen(QPen(QColor(255, 255, 255), edge, Qt::SolidLine, Qt::FlatCap));
    painter->drawLine(box.bottomLeft(), box.topLeft());
    painter->drawLine(box.topLeft(), box.topRight());
    painter->setPen(QPen(QColor(0x40, 0x40, 0x40), edge, Qt::SolidLine, Qt::FlatCap));
    painter->drawLine(box.topRight(), box.bottomRight());
    painter->drawLine(box.bottomRight(), box.bottomLeft());
    painter->setFont(s.font);
    painter->setPen(s.textColor);
    painter->drawText(box, Qt::AlignCenter | Qt::TextWordWrap, m_data.text);
}

// --- ruler ---------------------------------------------------------------------------------------------

QPainterPath RulerAnnotation::outline() const {
    QPainterPath path;
    if (m_data.points.isEmpty())
        return path;
    path.moveTo(m_data.points.front());
    // Only the first and last points count; any points between them are ignored.
    path.lineTo(m_data.points.back());
    return path;
}

QString RulerAnnotation::label() const {
    // With fewer than two points the length is 0.
    const double length =
        m_data.points.size() < 2 ? 0.0 : QLineF(m_data.points.front(), m_data.points.back()).length();
    if (m_data.pixelsPerMm > 0)
        return millimetresText(length / m_data.pixelsPerMm);
    return QStringLiteral("%1 px").arg(qRound(length));
}

QRectF RulerAnnotation::labelRect() const {
    if (m_data.points.isEmpty())
        return {};
    const QLineF line(m_data.points.front(), m_data.points.back());
    const QFontMetricsF metrics(m_data.style.font);
    const QSizeF size(metrics.horizontalAdvance(label()) + 6, metrics.height() + 2);
    // Beside the middle of the ruler, on the side its normal points to.
    QPointF centre = line.center();
    if (line.length() > 0) {
        // The label's centre moves off the line along its unit normal by half the label height,
        // plus 6, plus the pen width. A label 16 high with pen 2 moves 8 + 6 + 2 = 16. A
        // zero-length ruler keeps the label on its midpoint.
        const QLineF normal = line.normalVector().unitVector();
        const double away = size.height() / 2 + 6 + std::max(0, m_data.style.penWidth);
        centre += QPointF(normal.dx(), normal.dy()) * away;
    }
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

QRectF RulerAnnotation::extraBounds() const {
    // The end ticks reach 8 plus the pen width across the line, so the line's box grows by that
    // much on every side before being joined with the label.
    const double tick = 8 + std::max(0, m_data.style.penWidth);
    return labelRect().united(outline().boundingRect().adjusted(-tick, -tick, tick, tick));
}

void RulerAnnotation::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    // With fewer than two points nothing is painted, not even the label.
    if (m_data.points.size() < 2)
        return;
    const QLineF line(m_data.points.front(), m_data.points.back());
    const ItemStyle& s = m_data.style;
    painter->setPen(s.pen());
    painter->setBrush(Qt::NoBrush);
    painter->drawLine(line);
    const double length = line.length();
    if (length > 0) {
        const QLineF unit = line.unitVector();
        const QPointF along(unit.dx(), unit.dy());
        // `across` is `along` turned a quarter turn, the direction of every tick.
        const QPointF across(-along.y(), along.x());
        const double endTick = 8 + std::max(0, s.penWidth);
        painter->drawLine(line.p1() - across * endTick, line.p1() + across * endTick);
        painter->drawLine(line.p2() - across * endTick, line.p2() + across * endTick);
        // Marks every 10 pixels, longer every 50, while they stay apart.
        if (length / 10 <= 1000) {
            QPen thin = s.pen();
            // Half the pen width; a pen width of 0 gives Qt's cosmetic width-0 pen.
            thin.setWidthF(std::max(0, s.penWidth) / 2.0);
            painter->setPen(thin);
            for (int d = 10; d < length; d += 10) {
                // Each mark at a multiple of 50 is 6 long, the rest 3, and all of them lie on one
                // side of the line only.
                const double size = d % 50 == 0 ? 6 : 3;
                const QPointF at = line.p1() + along * d;
                painter->drawLine(at, at + across * size);
            }
        }
    }
    const QRectF box = labelRect();
    // A translucent white patch behind the label keeps it readable over the picture.
    painter->fillRect(box, QColor(255, 255, 255, 200));
    painter->setFont(s.font);
    painter->setPen(s.penColor);
    painter->drawText(box, Qt::AlignCenter, label());
}

// --- measures ------------------------------------------------------------------------------------------

namespace {

QString oneDecimal(double value) {
    // A fresh locale on each call; format 'f' with precision 1 rounds to one decimal, so 3.25 is
    // written "3,3" or "3,2" by the locale's rounding, and 1520.34 as "1520,3".
    QLocale portuguese(QLocale::Portuguese, QLocale::Brazil);
    portuguese.setNumberOptions(QLocale::OmitGroupSeparator);
    return portuguese.toString(value, 'f', 1);
}

} // namespace

QString millimetresText(double millimetres) {
    return oneDecimal(millimetres) + QStringLiteral(" mm");
}

QString squareMillimetresText(double squareMillimetres) {
    return oneDecimal(squareMillimetres) + QStringLiteral(" mm²");
}

double RectangleAnnotation::areaInPixels() const {
    return m_data.rect.width() * m_data.rect.height();
}

double EllipseAnnotation::areaInPixels() const {
    // π/4·w·h equals π·(w/2)·(h/2), the area of the ellipse inscribed in the box: 20×10 gives
    // about 157.1.
    return std::numbers::pi / 4 * m_data.rect.width() * m_data.rect.height();
}

double PolygonAnnotation::areaInPixels() const {
    // The shoelace formula over the corners, closed back to the first.
    const QPolygonF& p = m_data.points;
    double twice = 0;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QPointF& a = p[i];
        // The modulo wraps the last corner back to the first. The absolute value makes clockwise
        // and anticlockwise corners equal, and one or two points sum to 0. A square
        // (0,0),(10,0),(10,10),(0,10) gives 200/2 = 100.
        const QPointF& b = p[(i + 1) % p.size()];
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return std::abs(twice) / 2;
}

// --- factory -------------------------------------------------------------------------------------------

namespace {

std::unique_ptr<AnnotationItem> makeItem(const ItemData& data) {
    std::unique_ptr<AnnotationItem> item;
    // Line and Freehand behave as Polyline, since neither overrides anything.
    switch (data.kind) {
    case tool::Text:
        item = std::make_unique<TextAnnotation>(data);
        break;
    case tool::Rectangle:
        item = std::make_unique<RectangleAnnotation>(data);
        break;
    case tool::Ellipse:
        item = std::make_unique<EllipseAnnotation>(data);
        break;
    case tool::Polygon:
        item = std::make_unique<PolygonAnnotation>(data);
        break;
    case tool::Polyline:
        item = std::make_unique<PolylineAnnotation>(data);
        break;
    case tool::Line:
        item = std::make_unique<LineAnnotation>(data);
        break;
    case tool::Freehand:
        item = std::make_unique<FreehandAnnotation>(data);
        break;
    case tool::Stamp:
        item = std::make_unique<StampAnnotation>(data);
        break;
    case tool::Picture:
        item = std::make_unique<PictureAnnotation>(data);
        break;
    case tool::Button:
        item = std::make_unique<ButtonAnnotation>(data);
        break;
    case tool::Ruler:
        item = std::make_unique<RulerAnnotation>(data);
        break;
    default:
        return nullptr;
    }
    return item;
}

} // namespace

std::unique_ptr<AnnotationItem> createAnnotationItem(const ItemData& data) {
    std::unique_ptr<AnnotationItem> item = makeItem(data);
    if (item) {
        // The base's constructor took the bounds from the base's outline: a kind with an outline of
        // its own (lines, polygons, the ruler) has them only now that it is whole.
        item->changed();
        item->showMeasure(); // the kind's own area is known only once the item is made
    }
    return item;
}

void renderItems(QPainter& painter, const std::vector<ItemData>& items) {
    // These hints are set on the caller's painter and stay set after the call.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const ItemData& data : items) {
        // Each item is built from its data and discarded after painting, so the ItemData list
        // alone fully describes the output.
        const std::unique_ptr<AnnotationItem> item = createAnnotationItem(data);
        if (!item)
            continue;
        QStyleOptionGraphicsItem option;
        option.exposedRect = item->boundingRect();
        // Saving and restoring around each paint keeps one item's pen, font and clip from leaking
        // into the next.
        painter.save();
        item->paint(&painter, &option, nullptr);
        painter.restore();
    }
}

} // namespace sorvan
