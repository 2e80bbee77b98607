#pragma once

#include "platform/annotation/drawingtools.h"
#include "platform/annotation/selectioncontroller.h"
#include "platform/annotation/tools.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QMouseEvent;

namespace sorvan {

class ImageView;
class ItemStore;
class PaletteMenus;
class TextEditOverlay;

// The mouse and keys on the view, for the annotation layer: each press, move, release and double click
// on the viewport goes to the drawing tool in use or, with the selection tool, to the selection's
// gestures; a drag past the window's edge scrolls the picture; a right click with a drawing tool opens
// its palette menu; a double click on a text, stamp or button edits its text; Escape drops a gesture
// under way and the arrow keys nudge the selection. Positions arrive in viewport pixels and are turned
// into image pixels at once. The mouse is left to the view while it owns it, and while the layer is
// hidden or the view has no picture.
class LayerInput : public QObject, private DrawingHost {
    Q_OBJECT
public:
    LayerInput(ItemStore& store, const ToolDefaults& tools, TextEditOverlay& text, PaletteMenus& palette,
               QObject* parent = nullptr);
    ~LayerInput() override;

    // Listens to `view` (its keys, and the mouse on its viewport); null stops listening. A gesture
    // under way is dropped.
    void setView(ImageView* view);
    // Whether the layer answers the mouse and keys at all (on until switched off).
    void setInteractive(bool on);
    // Takes `tool` (a tool number): the tool in use finishes what waits for more input (a polyline
    // keeps its corners), a gesture under way is dropped and the text editor closes keeping its text.
    void selectTool(int tool);
    int tool() const { return m_tool; }
    // Drops the gesture under way: the item being drawn, a move or resize, the rubber band.
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // DrawingHost
    ItemStore& itemStore() override { return m_store; }
    ItemStyle styleFor(int tool) const override { return m_tools.toolStyle(tool); }
    QString stampText() const override { return m_tools.DefaultStampText(); }
    QString buttonText() const override { return m_tools.DefaultButtonText(); }
    double zoom() const override;
    double pixelsPerMm() const override;
    AnnotationItem* itemAt(const QPointF& imagePos) const override;
    void editText(AnnotationItem* item, bool isNew) override;
    void notifyChanged() override;

    bool busy() const;
    bool press(QMouseEvent* event);
    bool move(QMouseEvent* event);
    bool release(QMouseEvent* event);
    bool doubleClick(QMouseEvent* event);
    void scrollTowards(const QPointF& viewportPos);

    ItemStore& m_store;
    const ToolDefaults& m_tools;
    TextEditOverlay& m_text;
    PaletteMenus& m_palette;
    QPointer<ImageView> m_view;
    SelectionController m_selection;
    std::unique_ptr<DrawingTool> m_drawing; // null for the selection tool
    int m_tool = tool::Selection;
    bool m_interactive = true;
};

} // namespace sorvan
