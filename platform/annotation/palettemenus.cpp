/*
 * Lets the user choose a colour or font into a caller's ItemStyle, and builds a tool's palette
 * menu from the added entries each time it is shown, emitting entryChosen with the chosen entry's
 * numbers. At most one menu exists at a time, since each show deletes the previous one.
 */
#include "platform/annotation/palettemenus.h"

#include "platform/annotation/tools.h"
#include "platform/dialogs/dialogs.h"

namespace sorvan {

PaletteMenus::PaletteMenus(Dialogs& dialogs, QObject* parent) : QObject(parent), m_dialogs(dialogs) {}

PaletteMenus::~PaletteMenus() {
    // m_menu is a QPointer, so this does nothing when the menu already deleted itself on closing.
    delete m_menu;
}

bool PaletteMenus::chooseColour(QWidget* owner, ItemStyle& style, int attr) {
    // Any attribute other than pen, back, fill or hatch colour chooses the text colour.
    QColor* target = attr == attribute::PenColor     ? &style.penColor
                     : attr == attribute::BackColor  ? &style.backColor
                     : attr == attribute::FillColor  ? &style.fillColor
                     : attr == attribute::HatchColor ? &style.hatchColor
                                                     : &style.textColor;
    const std::optional<QColor> chosen = m_dialogs.chooseColor(owner, *target);
    // On cancel `style` is left as it was.
    if (!chosen)
        return false;
    *target = *chosen;
    return true;
}

bool PaletteMenus::chooseFont(QWidget* owner, ItemStyle& style) {
    const std::optional<QFont> chosen = m_dialogs.chooseFont(owner, style.font);
    if (!chosen)
        return false;
    style.font = *chosen;
    return true;
}

QMenu* PaletteMenus::show(int tool, QWidget* owner, const QPoint& globalPos) {
    delete m_menu;
    int menuNumber = 0;
    // The map is ordered by (menu, tool), so the lowest enabled menu number for the tool wins.
    for (const auto& [key, on] : m_enabled)
        if (on && key.second == tool) {
            menuNumber = key.first;
            break;
        }
    // Also null while palette menus are switched off.
    if (!m_inUse || menuNumber == 0)
        return nullptr;

    m_menu = new QMenu(owner);
    m_menu->setObjectName(QStringLiteral("paletteMenu"));
    m_menu->setAccessibleName(QStringLiteral("Opções da ferramenta"));
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    // A heading opens a sub-menu holding the entries of its group that follow it.
    QMenu* group = nullptr;
    int groupAttribute = 0;
    for (const PaletteEntry& e : m_entries) {
        if (e.menu != menuNumber || e.tool != tool)
            continue;
        if (e.id == 0 && e.attribute == 0) {
            group = m_menu->addMenu(e.caption);
            groupAttribute = e.group;
            continue;
        }
        // A heading of group 3 then an entry with id 5 and group 3 lands in the sub-menu; with
        // group 4, or with id 0, it lands in the top menu.
        QMenu* into = e.id != 0 && group && e.group == groupAttribute ? group : m_menu.data();
        QAction* action = into->addAction(e.caption);
        const PaletteEntry entry = e;
        // The entry is captured by value, so the signal keeps its values even if m_entries grows
        // later.
        connect(action, &QAction::triggered, this, [this, entry] {
            emit entryChosen(entry.tool, entry.menu, entry.id, entry.attribute, entry.value);
        });
    }
    m_menu->popup(globalPos);
    return m_menu;
}

} // namespace sorvan
