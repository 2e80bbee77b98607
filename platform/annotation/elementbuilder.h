#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <map>

namespace sorvan {

class ItemStore;
class ToolDefaults;

// Items placed by the program rather than drawn by the user: given whole (AppendItem), or built one
// property at a time as the laboratory's program builds elements (NewElement, SetElementType ...
// AppendElement, FreeElement). A new item takes the attributes of the tool of its kind, and a stamp or
// button the tool's default text.
class ElementBuilder {
public:
    using ElementHandle = int;

    ElementBuilder(ItemStore& store, const ToolDefaults& tools);

    // AnnotationLayer::AppendItem: an item of kind `tool` in `box` (image pixels; a line runs from the
    // first corner to the second, a polygon or polyline goes round the box). Returns its id, or 0 when
    // `tool` is no item kind.
    int AppendItem(int tool, const QRect& box, const QImage& picture, int optionA, int optionB);

    ElementHandle NewElement();
    void SetElementType(ElementHandle element, int tool);
    void SetElementPicture(ElementHandle element, const QImage& picture);
    void SetElementOptionA(ElementHandle element, int value);
    void SetElementOptionB(ElementHandle element, int value);
    void SetElementRect(ElementHandle element, int left, int top, int right, int bottom);
    // Adds the element as an item, as AppendItem does; 0 for an unknown handle. The element stays
    // until it is freed.
    int AppendElement(ElementHandle element);
    void FreeElement(ElementHandle element);

private:
    struct Element {
        int kind = 0;
        QImage picture;
        int optionA = 1, optionB = 0;
        QRectF rect;
    };
    int append(const Element& element);

    ItemStore& m_store;
    const ToolDefaults& m_tools;
    std::map<ElementHandle, Element> m_elements;
    ElementHandle m_nextElement = 1;
};

} // namespace sorvan
