/*
 * Turns items the program supplies, either whole or built field by field under integer handles,
 * into ItemData carrying the tool's style and default texts, and adds each one to the ItemStore.
 * Each one is committed at once, so each is its own change in the store. Elements stay in the map
 * until freed, so one element can be appended many times, and each append makes a new item.
 */
#include "platform/annotation/elementbuilder.h"

#include "platform/annotation/itemstore.h"
#include "platform/annotation/tools.h"

namespace sorvan {

ElementBuilder::ElementBuilder(ItemStore& store, const ToolDefaults& tools)
    : m_store(store), m_tools(tools) {}

// The rectangle runs to left+width and top+height rather than QRect's right() and bottom(), which
// are one pixel short. A box at (10,20) of size 5×5 gives a rect from (10,20) to (15,25).
int ElementBuilder::AppendItem(int tool, const QRect& box, const QImage& picture, int optionA, int optionB) {
    Element e;
    e.kind = tool;
    e.picture = picture;
    e.optionA = optionA;
    e.optionB = optionB;
    e.rect =
        QRectF(QPointF(box.left(), box.top()), QPointF(box.left() + box.width(), box.top() + box.height()));
    return append(e);
}

int ElementBuilder::append(const Element& el) {
    // Kind 0, the default of a fresh element, is rejected here as well unless isItemKind accepts
    // it.
    if (!isItemKind(el.kind))
        return 0;
    ItemData d;
    d.kind = el.kind;
    d.style = m_tools.toolStyle(el.kind);
    d.optionA = el.optionA;
    d.optionB = el.optionB;
    // For point kinds the rect is not normalized, so a line keeps its direction from the first
    // corner to the second. A polygon or polyline goes clockwise from the top-left corner.
    if (usesPoints(el.kind)) {
        const QRectF r = el.rect;
        if (el.kind == tool::Polygon || el.kind == tool::Polyline)
            d.points = QPolygonF({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()});
        else
            d.points = QPolygonF({r.topLeft(), r.bottomRight()});
    } else {
        d.rect = el.rect.normalized();
    }
    // The picture is converted to premultiplied ARGB only when it has alpha, and to RGB32
    // otherwise.
    if (el.kind == tool::Picture)
        d.picture = el.picture.convertToFormat(
            el.picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    else if (el.kind == tool::Stamp)
        d.text = m_tools.DefaultStampText();
    else if (el.kind == tool::Button)
        d.text = m_tools.DefaultButtonText();
    AnnotationItem* item = m_store.add(std::move(d));
    m_store.commit();
    return item->id();
}

ElementBuilder::ElementHandle ElementBuilder::NewElement() {
    // Handles count up from 1 and are never reused, even after FreeElement.
    const ElementHandle e = m_nextElement++;
    m_elements[e] = Element{};
    return e;
}

void ElementBuilder::SetElementType(ElementHandle e, int tool) {
    // Each setter ignores a handle that was never made or has been freed.
    if (auto it = m_elements.find(e); it != m_elements.end())
        it->second.kind = tool;
}

void ElementBuilder::SetElementPicture(ElementHandle e, const QImage& picture) {
    if (auto it = m_elements.find(e); it != m_elements.end())
        it->second.picture = picture;
}

void ElementBuilder::SetElementOptionA(ElementHandle e, int value) {
    if (auto it = m_elements.find(e); it != m_elements.end())
        it->second.optionA = value;
}

void ElementBuilder::SetElementOptionB(ElementHandle e, int value) {
    if (auto it = m_elements.find(e); it != m_elements.end())
        it->second.optionB = value;
}

void ElementBuilder::SetElementRect(ElementHandle e, int left, int top, int right, int bottom) {
    if (auto it = m_elements.find(e); it != m_elements.end())
        it->second.rect = QRectF(QPointF(left, top), QPointF(right, bottom));
}

int ElementBuilder::AppendElement(ElementHandle e) {
    const auto it = m_elements.find(e);
    return it == m_elements.end() ? 0 : append(it->second);
}

void ElementBuilder::FreeElement(ElementHandle e) {
    m_elements.erase(e);
}

} // namespace sorvan
