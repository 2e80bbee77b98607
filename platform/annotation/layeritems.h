#pragma once

#include <QGraphicsObject>
#include <QPainter>
#include <optional>

namespace sorvan {

class ItemStore;

// The parent of a layer's items in the view's scene. It draws nothing; a QObject so that the layer
// notices when the scene (and the view) goes away with it.
class LayerRoot : public QGraphicsObject {
public:
    LayerRoot() { setFlag(ItemHasNoContents); }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

// Selection marks over the items: a dashed frame and eight handles per selected item, and the rubber
// band. Handles keep their size on screen at every zoom.
class SelectionOverlay : public QGraphicsItem {
public:
    static constexpr double kHandleSize = 7.0; // viewport pixels

    explicit SelectionOverlay(const ItemStore& store);
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The rubber band being dragged (image pixels), or none.
    void setRubberBand(const std::optional<QRectF>& band);

    // The eight handles of a frame: corners and edge middles, clockwise from the top left.
    static QPointF handlePoint(const QRectF& frame, int index);
    // The frame after dragging handle `index` to `to` (image pixels). A corner moves its two edges,
    // an edge middle only its own edge; dragging past the opposite edge turns the frame over.
    static QRectF dragHandle(const QRectF& frame, int index, const QPointF& to);

private:
    const ItemStore& m_store;
    std::optional<QRectF> m_rubber;
};

} // namespace sorvan
