#pragma once

#include "platform/annotation/annotationitems.h"
#include "platform/annotation/drawingtools.h"
#include "platform/annotation/itemstore.h"
#include "platform/annotation/palettemenus.h"
#include "platform/annotation/selectioncontroller.h"
#include "platform/annotation/texteditoverlay.h"
#include "platform/annotation/tools.h"
#include "platform/imaging/imageview.h"

#include <QObject>
#include <QPointer>
#include <QTransform>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QMouseEvent;

namespace sorvan {

class Dialogs;

// An item's box as the layer reports it: left, top, right and bottom in whole image pixels, the
// numbers Crop takes (width = right - left).
struct ItemRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ItemRect&) const = default;
};

// The annotation layer bound to an image view: items drawn with the mouse or placed by the program,
// in image pixel coordinates, selected, moved, resized, copied, pasted, deleted, burnt into the
// picture or kept in a companion file. Each tool keeps default attributes that its new items take.
//
// The operation names follow the annotation control the laboratory's program was written against
// (SelectTool, SetToolAttribute, NewElement ... AppendElement, MergeIntoImage), with its numbers:
// tools 4096..4107, attributes 1..2113, selection events 1004 and 1005. Colours passed as numbers
// are the program's colour values 0x00BBGGRR. A layer handle other than CurrentLayer() is ignored.
//
// The layer is the front of its parts: the item store (ids, stacking, selection events), the
// selection tool's gestures, one drawing tool object per tool number (drawingtools.h), the text
// editor laid over an item, and the palette menus.
class AnnotationLayer : public QObject, private DrawingHost {
    Q_OBJECT
public:
    using LayerHandle = int;
    using ElementHandle = int;
    enum Event { ItemsSelected = 1004, SelectionGone = 1005 };

    explicit AnnotationLayer(Dialogs& dialogs, QObject* parent = nullptr);
    ~AnnotationLayer() override;

    // --- binding -------------------------------------------------------------------------------------
    // Binds the layer to a view (its WindowHandle); null unbinds. The items go with the layer.
    void AttachToView(ImageView* view);
    ImageView* view() const { return m_view; }
    // Starts a new, empty current layer; the items of the previous one are discarded.
    LayerHandle PrepareLayer();
    LayerHandle CurrentLayer() const { return m_layer; }
    // Whether the layer answers the mouse on the view (on until switched off).
    void SetControlSwitch(bool on);
    bool controlSwitch() const { return m_interactive; }
    // Whether the layer's items are shown (on until switched off).
    void SetLayerSwitch(LayerHandle layer, bool on);

    // --- tools ---------------------------------------------------------------------------------------
    void SelectTool(LayerHandle layer, int tool);
    int currentTool() const { return m_tool; }
    void SetToolAttribute(int tool, int attribute, qint64 value);
    static bool ToolHasAttribute(int tool, int attribute) {
        return sorvan::ToolHasAttribute(tool, attribute);
    }
    ItemStyle toolStyle(int tool) const;
    void setToolStyle(int tool, const ItemStyle& style);
    const QString& DefaultStampText() const { return m_stampText; }
    void setDefaultStampText(const QString& text) { m_stampText = text; }
    const QString& DefaultButtonText() const { return m_buttonText; }
    void setDefaultButtonText(const QString& text) { m_buttonText = text; }

    // --- items placed by the program ----------------------------------------------------------------
    // Adds an item of kind `tool` with that tool's attributes, its box from (left, top) to (right,
    // bottom) in image pixels (line kinds run from the first corner to the second). `picture` is the
    // bitmap of a picture item. Option A 1: the user may select, move and resize the item (0: only
    // select). Option B 1: the item is a bare frame without fill or hatching, as the crop frame is.
    // Returns the new item's id, or 0 when `tool` is no item kind.
    int AppendItem(int tool, const QRect& box, const QImage& picture = QImage(), int optionA = 1,
                   int optionB = 0);

    // The same, one property at a time, as the laboratory's program builds elements.
    ElementHandle NewElement();
    void SetElementType(ElementHandle element, int tool);
    void SetElementPicture(ElementHandle element, const QImage& picture);
    void SetElementOptionA(ElementHandle element, int value);
    void SetElementOptionB(ElementHandle element, int value);
    void SetElementRect(ElementHandle element, int left, int top, int right, int bottom);
    int AppendElement(ElementHandle element);
    void FreeElement(ElementHandle element);

    // --- items ----------------------------------------------------------------------------------------
    // Adds the item to the selection; false when the layer has no item with that id.
    bool SelectItem(LayerHandle layer, int id);
    std::optional<ItemRect> GetItemRect(LayerHandle layer, int id) const;
    void DeleteSelected();
    // Removes one item; false when the layer has no item with that id.
    bool RemoveItem(LayerHandle layer, int id);
    // Puts items back as they were (ids kept where free), e.g. after a failed save undid a merge.
    void AddItems(const std::vector<ItemData>& items);
    // Copies the selected items to the system clipboard, as items for any Sorvan and as a picture for
    // other programs (and keeps them for PasteItems).
    void CopySelected();
    // Pastes the clipboard's annotation items (or the last copied ones), a little offset, selected.
    void PasteItems();
    void ClearItems();
    std::vector<ItemData> items() const; // bottom to top
    std::vector<int> selectedIds() const;
    AnnotationItem* item(int id) const;
    // Moves every item with the picture under it, after the picture was turned, mirrored, cropped or
    // resized by `imageTransform` (old image pixels to new ones).
    void followPicture(const QTransform& imageTransform);

    // Burns every item into the view's picture at image resolution (24 bits per pixel: no alpha kept);
    // the items then leave the layer, since they are part of the picture (merging twice would darken
    // translucent fills). Throws sorvan::Error when the view has no picture.
    void MergeIntoImage(int bitsPerPixel);
    // Companion annotation file (see companionfile.h). Throw sorvan::Error; a failed load changes nothing.
    void SaveAnnotationFile(const QString& path) const;
    void LoadAnnotationFile(const QString& path);

    // --- palette menus -------------------------------------------------------------------------------
    bool UsePaletteMenu() const { return m_palette.inUse(); }
    void setUsePaletteMenu(bool on) { m_palette.setInUse(on); }
    void AddPaletteEntry(int menu, int tool, int group, int id, const QString& caption, int attribute,
                         qint64 value);
    void EnablePaletteMenu(int menu, int tool, bool on) { m_palette.enable(menu, tool, on); }
    const std::vector<PaletteEntry>& paletteEntries() const { return m_palette.entries(); }
    // Lets the user choose the colour of `attribute` (or the font) of the tool's new items.
    void ShowColorChooser(LayerHandle layer, int tool, int attribute, int reserved);
    void ShowFontChooser(LayerHandle layer, int tool, int reserved);
    // Opens the tool's palette menu at `globalPos` (a right click on the view does it while a drawing
    // tool is active). Returns the menu, or null when the tool has none enabled.
    QMenu* showPaletteMenu(int tool, const QPoint& globalPos);
    QMenu* paletteMenu() const { return m_palette.menu(); }

    // --- in-place text editing ----------------------------------------------------------------------
    QPlainTextEdit* textEditor() const { return m_text.editor(); }
    bool isEditingText() const { return m_text.editor() != nullptr; }
    void finishTextEditing() { m_text.close(true); }  // keeps the typed text
    void cancelTextEditing() { m_text.close(false); } // keeps the text the item had

signals:
    // Selection notifications: 1004 with the id of a selected item, 1005 with 0.
    void OnAnnotateEvent(int lType, int lData);
    // A palette entry was chosen: tool, menu number, entry id, attribute (User1), value (User2).
    void OnPaletteMenuSelect(int tool, int menuId, int subMenuId, int user1, qint64 user2);
    // Items were added, removed, moved, resized or edited.
    void itemsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Element {
        int kind = 0;
        QImage picture;
        int optionA = 1, optionB = 0;
        QRectF rect;
    };

    // DrawingHost
    ItemStore& itemStore() override { return m_store; }
    ItemStyle styleFor(int tool) const override { return toolStyle(tool); }
    QString stampText() const override { return m_stampText; }
    QString buttonText() const override { return m_buttonText; }
    double zoom() const override;
    AnnotationItem* itemAt(const QPointF& imagePos) const override;
    void editText(AnnotationItem* item, bool isNew) override;
    void notifyChanged() override { emit itemsChanged(); }

    int append(const Element& element);
    void detach();
    void cancelGesture();
    // Without a scene, nothing tells the store that the selection changed.
    void selectionChangedWithoutScene();
    bool mousePress(QMouseEvent* event);
    bool mouseMove(QMouseEvent* event);
    bool mouseRelease(QMouseEvent* event);
    bool mouseDoubleClick(QMouseEvent* event);
    bool gestureInProgress() const;
    void scrollTowards(const QPointF& viewportPos);

    Dialogs& m_dialogs;
    QPointer<ImageView> m_view;
    ItemStore m_store;
    SelectionController m_selection;
    TextEditOverlay m_text;
    PaletteMenus m_palette;
    std::unique_ptr<DrawingTool> m_drawing; // null for the selection tool
    LayerHandle m_layer = 0;
    bool m_interactive = true;
    int m_tool = tool::Selection;
    std::map<int, ItemStyle> m_styles;
    QString m_stampText;
    QString m_buttonText = QStringLiteral("Botão");
    std::map<ElementHandle, Element> m_elements;
    ElementHandle m_nextElement = 1;
    QByteArray m_copied; // the last copy, for when the clipboard holds something else
    int m_pasteCount = 0;
};

} // namespace sorvan
