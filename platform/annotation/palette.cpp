// Palette menus of the annotation tools: the program adds the entries once, the layer shows a tool's
// menu on a right click over the view and reports the chosen entry; the program decides what it does.
#include "platform/annotation/annotationlayer.h"

#include "platform/dialogs/dialogs.h"
#include "platform/imaging/imageview.h"

#include <QMenu>

namespace sorvan {

// Entries are kept in the order added, which is their order in the menu.
void AnnotationLayer::AddPaletteEntry(int menu, int tool, int group, int id, const QString& caption, int attr,
                                      qint64 value) {
    m_palette.push_back(PaletteEntry{menu, tool, group, id, caption, attr, value});
}

void AnnotationLayer::EnablePaletteMenu(int menu, int tool, bool on) {
    // Keyed by (menu, tool); a later call for the same pair replaces the earlier value.
    m_paletteEnabled[{menu, tool}] = on;
}

void AnnotationLayer::ShowColorChooser(LayerHandle layer, int tool, int attr, int) {
    // Calls for another layer, or for a tool number that makes no items, are ignored.
    if (layer != m_layer || !isItemKind(tool))
        return;
    ItemStyle style = toolStyle(tool);
    // Any attribute other than pen, back, fill or hatch colour chooses the text colour.
    QColor* target = attr == attribute::PenColor     ? &style.penColor
                     : attr == attribute::BackColor  ? &style.backColor
                     : attr == attribute::FillColor  ? &style.fillColor
                     : attr == attribute::HatchColor ? &style.hatchColor
                                                     : &style.textColor;
    // The dialog edits a copy of the tool's style; the tool's defaults change through setToolStyle
    // only once a colour was chosen.
    const std::optional<QColor> chosen = m_dialogs.chooseColor(m_view.data(), *target);
    if (!chosen)
        return;
    *target = *chosen;
    setToolStyle(tool, style);
}

void AnnotationLayer::ShowFontChooser(LayerHandle layer, int tool, int) {
    if (layer != m_layer || !isItemKind(tool))
        return;
    ItemStyle style = toolStyle(tool);
    const std::optional<QFont> chosen = m_dialogs.chooseFont(m_view.data(), style.font);
    if (!chosen)
        return;
    style.font = *chosen;
    setToolStyle(tool, style);
}

QMenu* AnnotationLayer::showPaletteMenu(int tool, const QPoint& globalPos) {
    // The menu of an earlier right click goes first; the QPointer is null if it already closed and
    // deleted itself.
    delete m_menu;
    int menuNumber = 0;
    // The map is ordered by menu number, so the lowest enabled menu number for this tool is the
    // one shown.
    for (const auto& [key, on] : m_paletteEnabled)
        if (on && key.second == tool) {
            menuNumber = key.first;
            break;
        }
    if (!m_usePalette || menuNumber == 0)
        return nullptr;

    m_menu = new QMenu(m_view ? m_view->window() : nullptr);
    m_menu->setObjectName(QStringLiteral("paletteMenu"));
    m_menu->setAccessibleName(QStringLiteral("Opções da ferramenta"));
    // The menu deletes itself on closing, which nulls the QPointer m_menu.
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    // A heading opens a sub-menu holding the entries of its group that follow it.
    QMenu* group = nullptr;
    int groupAttribute = 0;
    for (const PaletteEntry& e : m_palette) {
        if (e.menu != menuNumber || e.tool != tool)
            continue;
        // An entry with neither id nor attribute is a heading.
        if (e.id == 0 && e.attribute == 0) {
            group = m_menu->addMenu(e.caption);
            groupAttribute = e.group;
            continue;
        }
        // A heading of group 3 then an entry with id 5 and group 3 puts that entry in the
        // sub-menu; the same entry with group 4, or any entry with id 0, goes to the top menu.
        QMenu* into = e.id != 0 && group && e.group == groupAttribute ? group : m_menu.data();
        QAction* action = into->addAction(e.caption);
        // Copied into the lambda, so the signal carries the entry's own values even if m_palette
        // grows later.
        const PaletteEntry entry = e;
        connect(action, &QAction::triggered, this, [this, entry] {
            emit OnPaletteMenuSelect(entry.tool, entry.menu, entry.id, entry.attribute, entry.value);
        });
    }
    // popup returns at once; the choice arrives later through the action's triggered signal.
    m_menu->popup(globalPos);
    return m_menu;
}

} // namespace sorvan
