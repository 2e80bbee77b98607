#pragma once

#include "platform/annotation/annotationitems.h"

#include <QPointF>
#include <memory>

namespace sorvan {

class ItemStore;

// What a drawing tool needs from the layer it draws on.
class DrawingHost {
public:
    virtual ~DrawingHost() = default;
    virtual ItemStore& itemStore() = 0;
    // The attributes the tool's new items take.
    virtual ItemStyle styleFor(int tool) const = 0;
    virtual QString stampText() const = 0;
    virtual QString buttonText() const = 0;
    // Viewport pixels per image pixel: how small a drag counts as a click.
    virtual double zoom() const = 0;
    // The scale of the picture drawn on (image pixels per millimetre, 0: unknown), which new items
    // keep.
    virtual double pixelsPerMm() const = 0;
    // The topmost item at an image position, with the usual slack around thin lines.
    virtual AnnotationItem* itemAt(const QPointF& imagePos) const = 0;
    virtual void editText(AnnotationItem* item, bool isNew) = 0;
    // Items were added or changed.
    virtual void notifyChanged() = 0;
};

// One drawing tool: turns the gestures of the mouse on the view into an item. Positions are in image
// pixels. The item being drawn (the preview) is in the layer while the gesture lasts and stays when
// the gesture ends well; a click too short for the tool leaves nothing.
//
// Adding a tool is one class here (or in a file of its own) and one line in makeDrawingTool.
class DrawingTool {
public:
    DrawingTool(DrawingHost& host, int kind) : m_host(host), m_kind(kind) {}
    virtual ~DrawingTool() = default;
    DrawingTool(const DrawingTool&) = delete;
    DrawingTool& operator=(const DrawingTool&) = delete;

    int kind() const { return m_kind; }
    virtual void press(const QPointF& at) = 0;
    virtual void move(const QPointF& at);
    virtual void release(const QPointF& at);
    virtual void doubleClick(const QPointF& at);
    // The item being drawn, or null between gestures.
    AnnotationItem* preview() const;
    // Ends a gesture that waits for more input (the corners of a polyline), keeping what was drawn.
    virtual void finish() {}
    // Drops the item being drawn.
    void cancel();

protected:
    // A new item of the tool's kind with the tool's attributes.
    ItemData newItem() const;
    // Adds the item being drawn.
    AnnotationItem* begin(ItemData data);
    // Hands over the item drawn (null when there is none); the gesture is over.
    AnnotationItem* end();
    void drop(AnnotationItem* item);
    bool tooSmall(const QRectF& frame) const;

    DrawingHost& m_host;
    const int m_kind;
    int m_previewId = 0;
    QPointF m_anchor;
};

// The tool for a tool number; null for the selection tool and numbers that are no tool.
std::unique_ptr<DrawingTool> makeDrawingTool(int tool, DrawingHost& host);

} // namespace sorvan
