#pragma once

#include <QHash>
#include <QString>
#include <vector>

class QGridLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace sorvan::editing {

class ToolButtonGroups;

// The tool buttons of the navigation pages, made one way and kept by their objectName so that the
// page can show the handlers' state on them. A button the handlers know (ToolButtonGroups) carries
// its Tag, stays down when its group says so and passes its presses there; any other is a button of
// its own action, wired by the page that made it.
class ToolButtons {
public:
    explicit ToolButtons(ToolButtonGroups& groups) : m_groups(groups) {}

    // A button named `name`, with `tip` as its tool tip and its accessible name.
    QToolButton* make(const QString& name, const QString& tip, QWidget* parent);
    QToolButton* button(const QString& name) const { return m_buttons.value(name); }

private:
    ToolButtonGroups& m_groups;
    QHash<QString, QToolButton*> m_buttons;
};

// A grid of tool buttons, `columns` to a row; a null button leaves its cell empty.
QGridLayout* toolGrid(const std::vector<QToolButton*>& buttons, int columns);

// A caption over a group of controls of a navigation page.
QLabel* paneCaption(const QString& text, QWidget* parent);

// The column that lays out a navigation page, with the margins and spacing all the pages share.
QVBoxLayout* pageColumn(QWidget* page);

} // namespace sorvan::editing
