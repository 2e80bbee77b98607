// The drawing tools, one class each. A box is dragged from corner to corner, a line from end to end,
// a freehand line follows the mouse, a polyline or polygon takes a corner per click and ends with a
// double click, a stamp lands where it is clicked.
#include "platform/annotation/drawingtools.h"

#include "platform/annotation/itemstore.h"
#include "platform/annotation/tools.h"

#include <QLineF>
#include <QSizeF>

namespace sorvan {

namespace {
constexpr double kMinDrag = 3.0;       // viewport pixels: shorter drags are clicks
const QSizeF kDefaultTextBox(200, 40); // image pixels, for a text placed by a click
const QSizeF kDefaultButton(100, 32);
} // namespace

// --- common ------------------------------------------------------------------------------------------

void DrawingTool::move(const QPointF&) {}
void DrawingTool::release(const QPointF&) {}
void DrawingTool::doubleClick(const QPointF&) {}

AnnotationItem* DrawingTool::preview() const {
    return m_previewId ? m_host.itemStore().find(m_previewId) : nullptr;
}

void DrawingTool::cancel() {
    if (AnnotationItem* item = preview())
        m_host.itemStore().remove(item);
    m_previewId = 0;
}

ItemData DrawingTool::newItem() const {
    ItemData d;
    d.kind = m_kind;
    d.style = m_host.styleFor(m_kind);
    d.pixelsPerMm = m_host.pixelsPerMm();
    return d;
}

AnnotationItem* DrawingTool::begin(ItemData data) {
    AnnotationItem* item = m_host.itemStore().add(std::move(data));
    m_previewId = item->id();
    return item;
}

AnnotationItem* DrawingTool::end() {
    AnnotationItem* item = preview();
    m_previewId = 0;
    return item;
}

void DrawingTool::drop(AnnotationItem* item) {
    m_host.itemStore().remove(item);
}

bool DrawingTool::tooSmall(const QRectF& frame) const {
    const double zoom = m_host.zoom();
    return frame.width() * zoom < kMinDrag && frame.height() * zoom < kMinDrag;
}

namespace {

// --- boxes ---------------------------------------------------------------------------------------------

class BoxTool : public DrawingTool {
public:
    using DrawingTool::DrawingTool;
    void press(const QPointF& at) override {
        m_anchor = at;
        ItemData d = newItem();
        d.rect = QRectF(at, at);
        begin(std::move(d));
    }
    void move(const QPointF& at) override {
        if (AnnotationItem* item = preview())
            item->setFrame(QRectF(m_anchor, at).normalized());
    }
    void release(const QPointF& at) override {
        move(at);
        AnnotationItem* item = end();
        if (!item)
            return;
        if (tooSmall(item->frame()) && !placeOnClick(item)) {
            drop(item);
            return;
        }
        drawn(item);
        m_host.notifyChanged();
    }

protected:
    // A click without a drag: gives the item a size of its own and returns true, or false to drop it.
    virtual bool placeOnClick(AnnotationItem*) { return false; }
    virtual void drawn(AnnotationItem*) {}
};

class RectangleTool : public BoxTool {
public:
    explicit RectangleTool(DrawingHost& host) : BoxTool(host, tool::Rectangle) {}
};

class EllipseTool : public BoxTool {
public:
    explicit EllipseTool(DrawingHost& host) : BoxTool(host, tool::Ellipse) {}
};

class PictureTool : public BoxTool {
public:
    explicit PictureTool(DrawingHost& host) : BoxTool(host, tool::Picture) {}
};

class ButtonTool : public BoxTool {
public:
    explicit ButtonTool(DrawingHost& host) : BoxTool(host, tool::Button) {}
    void press(const QPointF& at) override {
        m_anchor = at;
        ItemData d = newItem();
        d.text = m_host.buttonText();
        d.rect = QRectF(at, at);
        begin(std::move(d));
    }

protected:
    bool placeOnClick(AnnotationItem* item) override {
        item->setFrame(QRectF(m_anchor, kDefaultButton));
        return true;
    }
};

// A click on a text edits that text; a drag or a click elsewhere makes a text box and edits it.
class TextTool : public BoxTool {
public:
    explicit TextTool(DrawingHost& host) : BoxTool(host, tool::Text) {}
    void press(const QPointF& at) override {
        if (AnnotationItem* hit = m_host.itemAt(at); hit && hit->kind() == tool::Text) {
            m_host.editText(hit, false);
            return;
        }
        BoxTool::press(at);
    }

protected:
    bool placeOnClick(AnnotationItem* item) override {
        item->setFrame(QRectF(m_anchor, kDefaultTextBox));
        return true;
    }
    void drawn(AnnotationItem* item) override { m_host.editText(item, true); }
};

// The stamp lands at once with the default stamp text, or an empty one edited in place.
class StampTool : public DrawingTool {
public:
    explicit StampTool(DrawingHost& host) : DrawingTool(host, tool::Stamp) {}
    void press(const QPointF& at) override {
        ItemData d = newItem();
        d.text = m_host.stampText();
        d.rect = StampAnnotation::boxFor(d.text, d.style, at);
        const bool empty = d.text.isEmpty();
        AnnotationItem* stamp = m_host.itemStore().add(std::move(d));
        if (empty)
            m_host.editText(stamp, true);
        m_host.notifyChanged();
    }
};

// --- lines ---------------------------------------------------------------------------------------------

class LineTool : public DrawingTool {
public:
    explicit LineTool(DrawingHost& host, int kind = tool::Line) : DrawingTool(host, kind) {}
    void press(const QPointF& at) override {
        m_anchor = at;
        ItemData d = newItem();
        d.points = QPolygonF({at, at});
        begin(std::move(d));
    }
    void move(const QPointF& at) override {
        if (AnnotationItem* item = preview())
            item->setPoints(QPolygonF({m_anchor, at}));
    }
    void release(const QPointF& at) override {
        move(at);
        AnnotationItem* item = end();
        if (!item)
            return;
        if (tooSmall(item->frame())) {
            drop(item);
            return;
        }
        m_host.notifyChanged();
    }
};

class RulerTool : public LineTool {
public:
    explicit RulerTool(DrawingHost& host) : LineTool(host, tool::Ruler) {}
};

// A new point wherever the mouse has gone a screen pixel further; a short scribble still counts.
class FreehandTool : public DrawingTool {
public:
    explicit FreehandTool(DrawingHost& host) : DrawingTool(host, tool::Freehand) {}
    void press(const QPointF& at) override {
        m_anchor = at;
        ItemData d = newItem();
        d.points = QPolygonF({at});
        begin(std::move(d));
    }
    void move(const QPointF& at) override {
        AnnotationItem* item = preview();
        if (!item)
            return;
        QPolygonF points = item->data().points;
        if (QLineF(points.back(), at).length() * m_host.zoom() >= 1.0)
            item->setPoints(points << at);
    }
    void release(const QPointF& at) override {
        move(at);
        AnnotationItem* item = end();
        if (!item)
            return;
        if (tooSmall(item->frame()) && item->data().points.size() < 2) {
            drop(item);
            return;
        }
        m_host.notifyChanged();
    }
};

// A corner per press; the last corner follows the mouse until a double click ends the line (or the
// tool changes, or the palette menu opens).
class PolylineTool : public DrawingTool {
public:
    explicit PolylineTool(DrawingHost& host, int kind = tool::Polyline) : DrawingTool(host, kind) {}
    void press(const QPointF& at) override {
        if (AnnotationItem* item = preview()) {
            QPolygonF points = item->data().points;
            points.back() = at;
            points << at; // the next corner follows the mouse
            item->setPoints(points);
            return;
        }
        ItemData d = newItem();
        d.points = QPolygonF({at, at});
        begin(std::move(d));
    }
    void move(const QPointF& at) override {
        if (AnnotationItem* item = preview()) {
            QPolygonF points = item->data().points;
            points.back() = at;
            item->setPoints(points);
        }
    }
    void doubleClick(const QPointF& at) override { end(&at); }
    void finish() override { end(nullptr); }

protected:
    virtual qsizetype cornersNeeded() const { return 2; }

private:
    void end(const QPointF* finalCorner) {
        AnnotationItem* item = DrawingTool::end();
        if (!item)
            return;
        // The last corner follows the mouse: a double click puts it at the final corner (its first
        // press may already have put one there, which the check below drops); otherwise it is not a
        // corner.
        QPolygonF points = item->data().points;
        if (finalCorner)
            points.back() = *finalCorner;
        else
            points.removeLast();
        while (points.size() >= 2 &&
               QLineF(points[points.size() - 1], points[points.size() - 2]).length() * m_host.zoom() < 1.0)
            points.removeLast();
        if (points.size() < cornersNeeded()) {
            drop(item);
            return;
        }
        item->setPoints(points);
        m_host.notifyChanged();
    }
};

class PolygonTool : public PolylineTool {
public:
    explicit PolygonTool(DrawingHost& host) : PolylineTool(host, tool::Polygon) {}

protected:
    qsizetype cornersNeeded() const override { return 3; }
};

} // namespace

std::unique_ptr<DrawingTool> makeDrawingTool(int number, DrawingHost& host) {
    switch (number) {
    case tool::Text:
        return std::make_unique<TextTool>(host);
    case tool::Rectangle:
        return std::make_unique<RectangleTool>(host);
    case tool::Ellipse:
        return std::make_unique<EllipseTool>(host);
    case tool::Polygon:
        return std::make_unique<PolygonTool>(host);
    case tool::Polyline:
        return std::make_unique<PolylineTool>(host);
    case tool::Line:
        return std::make_unique<LineTool>(host);
    case tool::Freehand:
        return std::make_unique<FreehandTool>(host);
    case tool::Stamp:
        return std::make_unique<StampTool>(host);
    case tool::Picture:
        return std::make_unique<PictureTool>(host);
    case tool::Button:
        return std::make_unique<ButtonTool>(host);
    case tool::Ruler:
        return std::make_unique<RulerTool>(host);
    default:
        return nullptr;
    }
}

} // namespace sorvan
