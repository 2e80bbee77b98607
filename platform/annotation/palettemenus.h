#pragma once

#include "platform/annotation/itemstyle.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <map>
#include <vector>

namespace sorvan {

class Dialogs;

// One entry of a tool's palette menu, as the program added it.
struct PaletteEntry {
    int menu = 0;
    int tool = 0;
    int group = 0; // the attribute the entry belongs to
    int id = 0;    // 0 for headings and commands
    QString caption;
    int attribute = 0; // handed back as User1
    qint64 value = 0;  // handed back as User2
};

// Palette menus of the annotation tools: the program adds the entries once, a tool's menu opens on a
// right click over the view (or the menu key) and reports the chosen entry; the program decides what
// it does. Also the colour and font choosers that set a tool's defaults.
class PaletteMenus : public QObject {
    Q_OBJECT
public:
    explicit PaletteMenus(Dialogs& dialogs, QObject* parent = nullptr);
    ~PaletteMenus() override;

    bool inUse() const { return m_inUse; }
    void setInUse(bool on) { m_inUse = on; }
    void addEntry(const PaletteEntry& entry) { m_entries.push_back(entry); }
    void enable(int menu, int tool, bool on) { m_enabled[{menu, tool}] = on; }
    const std::vector<PaletteEntry>& entries() const { return m_entries; }

    // Opens the tool's menu at `globalPos`, owned by `owner`. Null when the tool has none enabled.
    QMenu* show(int tool, QWidget* owner, const QPoint& globalPos);
    QMenu* menu() const { return m_menu; }

    // Lets the user choose the colour of `attribute` (or the font) in `style`; false when cancelled.
    bool chooseColour(QWidget* owner, ItemStyle& style, int attribute);
    bool chooseFont(QWidget* owner, ItemStyle& style);

signals:
    // tool, menu number, entry id, attribute (User1), value (User2).
    void entryChosen(int tool, int menuId, int subMenuId, int user1, qint64 user2);

private:
    Dialogs& m_dialogs;
    bool m_inUse = false;
    std::vector<PaletteEntry> m_entries;
    std::map<std::pair<int, int>, bool> m_enabled; // (menu, tool)
    QPointer<QMenu> m_menu;
};

} // namespace sorvan
