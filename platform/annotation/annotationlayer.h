#pragma once

#include "platform/annotation/annotationitems.h"
#include "platform/annotation/elementbuilder.h"
#include "platform/annotation/itemstore.h"
#include "platform/annotation/layerinput.h"
#include "platform/annotation/palettemenus.h"
#include "platform/annotation/texteditoverlay.h"
#include "platform/annotation/tools.h"
#include "platform/imaging/imageview.h"

#include <QObject>
#include <QPointer>
#include <QTransform>
#include <optional>
#include <vector>

namespace sorvan {

class Dialogs;
class EditHistory;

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
// The layer is the front of its parts, and binds them to the view: the item store (ids, stacking,
// selection events, clipboard; every change to the items passes through it), the tools' defaults, the
// elements the program builds, the mouse and keys on the view (the selection tool's gestures and one
// drawing tool object per tool number), the text editor laid over an item, and the palette menus.
// What the parts do alone is asked of them directly (tools(), elements(), store(), palette(),
// textEditing()); the layer keeps what needs several of them or the view.
class AnnotationLayer : public QObject {
    Q_OBJECT
public:
    using LayerHandle = int;
    using ElementHandle = ElementBuilder::ElementHandle;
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
    // The editor's history, where every change to the items (and each merge into the picture) becomes a
    // step; null records nothing. Before undo or redo, a gesture under way is dropped and a text being
    // typed is kept.
    void setHistory(EditHistory* history);
    // Whether the layer answers the mouse on the view (on until switched off).
    void SetControlSwitch(bool on) { m_input.setInteractive(on); }
    // Whether the layer's items are shown (on until switched off).
    void SetLayerSwitch(LayerHandle layer, bool on);

    // --- tools ---------------------------------------------------------------------------------------
    void SelectTool(LayerHandle layer, int tool);
    int currentTool() const { return m_input.tool(); }
    // The attributes and texts each tool gives its new items (SetToolAttribute, DefaultStampText ...).
    ToolDefaults& tools() { return m_tools; }

    // --- items placed by the program ----------------------------------------------------------------
    // Adds an item of kind `tool` with that tool's attributes, its box from (left, top) to (right,
    // bottom) in image pixels (line kinds run from the first corner to the second). `picture` is the
    // bitmap of a picture item. Option A 1: the user may select, move and resize the item (0: only
    // select). Option B 1: the item is a bare frame without fill or hatching, as the crop frame is.
    // Returns the new item's id, or 0 when `tool` is no item kind.
    int AppendItem(int tool, const QRect& box, const QImage& picture = QImage(), int optionA = 1,
                   int optionB = 0) {
        return m_elements.AppendItem(tool, box, picture, optionA, optionB);
    }
    // The same, one property at a time (NewElement ... AppendElement, FreeElement).
    ElementBuilder& elements() { return m_elements; }

    // --- items ----------------------------------------------------------------------------------------
    // Adds the item to the selection; false when the layer has no item with that id.
    bool SelectItem(LayerHandle layer, int id) { return layer == m_layer && m_store.select(id); }
    std::optional<ItemRect> GetItemRect(LayerHandle layer, int id) const;
    void DeleteSelected() { m_store.removeSelected(); }
    // Removes one item; false when the layer has no item with that id.
    bool RemoveItem(LayerHandle layer, int id) { return layer == m_layer && m_store.removeItem(id); }
    // Puts items back as they were (ids kept where free), e.g. after a failed save undid a merge.
    void AddItems(const std::vector<ItemData>& items);
    // Copies the selected items to the system clipboard, as items for any Sorvan and as a picture for
    // other programs (and keeps them for PasteItems).
    void CopySelected();
    // Pastes the clipboard's annotation items (or the last copied ones), a little offset, selected.
    void PasteItems() { m_store.paste(); }
    void ClearItems();
    std::vector<ItemData> items() const { return m_store.itemData(); } // bottom to top
    // The items one by one (find, selected, selectedIds ...).
    const ItemStore& store() const { return m_store; }
    // Moves every item with the picture under it, after the picture was turned, mirrored, cropped or
    // resized by `imageTransform` (old image pixels to new ones).
    void followPicture(const QTransform& imageTransform);

    // Burns every item into the view's picture at image resolution (24 bits per pixel: no alpha kept);
    // the items then leave the layer, since they are part of the picture (merging twice would darken
    // translucent fills). One step of the history, which keeps the pixels painted over. Throws
    // sorvan::Error when the view has no picture.
    void MergeIntoImage(int bitsPerPixel);
    // Companion annotation file (see companionfile.h). Throw sorvan::Error; a failed load changes nothing.
    void SaveAnnotationFile(const QString& path) const;
    void LoadAnnotationFile(const QString& path);

    // --- palette menus -------------------------------------------------------------------------------
    // The entries the program added, and whether they are used (UsePaletteMenu, AddPaletteEntry,
    // EnablePaletteMenu).
    PaletteMenus& palette() { return m_palette; }
    // Lets the user choose the colour of `attribute` (or the font) of the tool's new items.
    void ShowColorChooser(LayerHandle layer, int tool, int attribute, int reserved);
    void ShowFontChooser(LayerHandle layer, int tool, int reserved);
    // Opens the tool's palette menu at `globalPos` (a right click on the view does it while a drawing
    // tool is active). Returns the menu, or null when the tool has none enabled.
    QMenu* showPaletteMenu(int tool, const QPoint& globalPos);

    // --- in-place text editing ----------------------------------------------------------------------
    // The editor laid over a text, stamp or button item while its text is edited (editor(), close()).
    TextEditOverlay& textEditing() { return m_text; }

signals:
    // Selection notifications: 1004 with the id of a selected item, 1005 with 0.
    void OnAnnotateEvent(int lType, int lData);
    // A palette entry was chosen: tool, menu number, entry id, attribute (User1), value (User2).
    void OnPaletteMenuSelect(int tool, int menuId, int subMenuId, int user1, qint64 user2);
    // Items were added, removed, moved, resized or edited.
    void itemsChanged();

private:
    // Ends what is under way before the history steps: a gesture is dropped, a text being typed kept.
    void settle();

    QPointer<ImageView> m_view;
    QPointer<EditHistory> m_history;
    ItemStore m_store;
    ToolDefaults m_tools;
    ElementBuilder m_elements{m_store, m_tools};
    TextEditOverlay m_text{m_store};
    PaletteMenus m_palette;
    LayerInput m_input{m_store, m_tools, m_text, m_palette}; // after the parts it uses
    LayerHandle m_layer = 0;
};

} // namespace sorvan
