#pragma once

#include "platform/annotation/itemstyle.h"

#include <QGraphicsItem>
#include <QImage>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <memory>
#include <vector>

namespace sorvan {

// Everything an annotation item is: what the companion file, the clipboard and programmatic elements
// carry. Geometry is in image pixels: `rect` for box kinds, `points` for line kinds (see usesPoints).
struct ItemData {
    int kind = 0; // tool number 4097..4107
    int id = 0;   // unique within its layer
    ItemStyle style;
    QRectF rect;
    QPolygonF points;
    QString text;    // text, stamp text, button caption
    QImage picture;  // picture items
    int optionA = 1; // 1: the user may select, move and resize the item
    int optionB = 0; // 1: drawn as a bare frame (no fill, no hatching), as the crop frame is
    // The scale of the picture the item was drawn on, in image pixels per millimetre (0: unknown).
    // The item keeps it, in the companion file too, so that it measures the same wherever it goes.
    double pixelsPerMm = 0;

    // The item's box in image pixels: `rect`, or the bounds of `points`.
    QRectF frame() const;
    bool operator==(const ItemData& other) const;
};

// Base of the annotation kinds. Each kind derives its outline path from the item's data; bounds,
// shape and hit-testing follow from it. Items live in scene coordinates, which are image pixels, so
// they scale with the picture at every zoom and burn into it at full resolution.
class AnnotationItem : public QGraphicsItem {
public:
    enum { Type = UserType + 4096 };
    explicit AnnotationItem(ItemData data);

    int type() const override { return Type; }
    const ItemData& data() const { return m_data; }
    int kind() const { return m_data.kind; }
    int id() const { return m_data.id; }
    void setId(int id) { m_data.id = id; }
    bool userMovable() const { return m_data.optionA == 1; }

    void setStyle(const ItemStyle& style);
    void setText(const QString& text);
    void setPicture(const QImage& picture);

    QRectF frame() const { return m_data.frame(); }
    // Moves and scales the item so that its frame becomes `frame` (image pixels).
    void setFrame(const QRectF& frame);
    void translate(const QPointF& offset);
    // Follows the picture under the item through `imageTransform` (a quarter turn, mirror, crop or
    // resize, from old image pixels to new ones): points and boxes are mapped, and a picture item's
    // bitmap turns and mirrors with it so that an arrow keeps pointing at the same place.
    void transformBy(const QTransform& imageTransform);
    // Line kinds while being drawn.
    void setPoints(const QPolygonF& points);

    // The tooltip of a closed shape: its area in square millimetres when the scale is known.
    void showMeasure();

    // True when `imagePos` touches the item, with `tolerance` image pixels of slack around thin lines.
    bool hits(const QPointF& imagePos, double tolerance) const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;

protected:
    friend std::unique_ptr<AnnotationItem> createAnnotationItem(const ItemData& data);
    // The item's geometry as a path in image pixels.
    virtual QPainterPath outline() const;
    // Extra room the painting needs beyond the outline and pen (labels).
    virtual QRectF extraBounds() const { return {}; }
    // The area the item encloses, in square image pixels; 0 for kinds that enclose none.
    virtual double areaInPixels() const { return 0; }
    virtual bool filledArea() const { return false; }
    void changed();

    ItemData m_data;
    QRectF m_bounds;
};

// The kinds, one class each.
// The closed shapes show their area in square millimetres in their tooltip when the picture's scale
// is known.
class RectangleAnnotation : public AnnotationItem {
public:
    using AnnotationItem::AnnotationItem;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    bool filledArea() const override { return true; }
    double areaInPixels() const override;
};

class EllipseAnnotation : public RectangleAnnotation {
public:
    using RectangleAnnotation::RectangleAnnotation;

protected:
    QPainterPath outline() const override;
    double areaInPixels() const override;
};

class PolygonAnnotation : public RectangleAnnotation {
public:
    using RectangleAnnotation::RectangleAnnotation;

protected:
    QPainterPath outline() const override;
    double areaInPixels() const override;
};

class PolylineAnnotation : public AnnotationItem {
public:
    using AnnotationItem::AnnotationItem;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QPainterPath outline() const override;
};

class LineAnnotation : public PolylineAnnotation {
public:
    using PolylineAnnotation::PolylineAnnotation;
};

class FreehandAnnotation : public PolylineAnnotation {
public:
    using PolylineAnnotation::PolylineAnnotation;
};

class TextAnnotation : public AnnotationItem {
public:
    using AnnotationItem::AnnotationItem;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    bool filledArea() const override { return true; }
    virtual int textFlags() const { return Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap; }
};

class StampAnnotation : public TextAnnotation {
public:
    using TextAnnotation::TextAnnotation;
    // The box a stamp of `text` needs in `style`, with its top left at `topLeft`.
    static QRectF boxFor(const QString& text, const ItemStyle& style, const QPointF& topLeft);

protected:
    int textFlags() const override { return Qt::AlignCenter; }
};

class PictureAnnotation : public AnnotationItem {
public:
    using AnnotationItem::AnnotationItem;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    bool filledArea() const override { return true; }
};

class ButtonAnnotation : public AnnotationItem {
public:
    using AnnotationItem::AnnotationItem;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    bool filledArea() const override { return true; }
};

class RulerAnnotation : public AnnotationItem {
public:
    using AnnotationItem::AnnotationItem;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // The ruler's label: its length in millimetres with one decimal ("12,4 mm") when the picture's
    // scale is known, else in whole image pixels ("250 px").
    QString label() const;

protected:
    QPainterPath outline() const override;
    QRectF extraBounds() const override;

private:
    QRectF labelRect() const;
};

// A length and an area as the laboratory writes them: one decimal, with a decimal comma and no
// thousands separator ("12,4 mm", "1520,3 mm²").
QString millimetresText(double millimetres);
QString squareMillimetresText(double squareMillimetres);

// Factory: the item class for a tool number. Returns null for a number that is not an item kind.
std::unique_ptr<AnnotationItem> createAnnotationItem(const ItemData& data);

// Paints items as they are in image pixels, without selection marks: merging into the picture and
// the companion file's visible page.
void renderItems(QPainter& painter, const std::vector<ItemData>& items);

} // namespace sorvan
