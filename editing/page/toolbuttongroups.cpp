/*
 * Keeps the tool buttons' state in a vector searched linearly by name. The group rules are applied
 * in press and setDown, and setButtonDown emits stateChanged for every real change of a button.
 */
#include "editing/page/toolbuttongroups.h"

#include <QStringList>

namespace sorvan::editing {

void ToolButtonGroups::add(const QString& name, int tag, int group) {
    // A repeated name is ignored, so the first tag and group added for it stay.
    if (!contains(name))
        m_buttons.push_back(Button{name, tag, group, false});
}

const ToolButtonGroups::Button* ToolButtonGroups::find(const QString& name) const {
    for (const Button& b : m_buttons)
        if (b.name == name)
            return &b;
    return nullptr;
}

ToolButtonGroups::Button* ToolButtonGroups::find(const QString& name) {
    return const_cast<Button*>(std::as_const(*this).find(name));
}

int ToolButtonGroups::tag(const QString& name) const {
    const Button* b = find(name);
    // An unknown name answers tag -1 and group Plain, so it is treated like an ungrouped button.
    return b ? b->tag : -1;
}

int ToolButtonGroups::group(const QString& name) const {
    const Button* b = find(name);
    return b ? b->group : Plain;
}

bool ToolButtonGroups::isDown(const QString& name) const {
    const Button* b = find(name);
    return b && b->down;
}

QString ToolButtonGroups::downInGroup(int group) const {
    if (group == Plain)
        return {};
    for (const Button& b : m_buttons)
        if (b.group == group && b.down)
            return b.name;
    return {};
}

QStringList ToolButtonGroups::names() const {
    QStringList result;
    for (const Button& b : m_buttons)
        result << b.name;
    return result;
}

void ToolButtonGroups::setButtonDown(Button& button, bool down) {
    if (button.down == down)
        return;
    button.down = down;
    emit stateChanged(button.name, down);
}

void ToolButtonGroups::press(const QString& name) {
    Button* b = find(name);
    // An unknown name is ignored entirely: no state change and no clicked.
    if (!b)
        return;
    if (b->group != Plain) {
        if (b->down)
            setButtonDown(*b, false);
        else
            setDown(name);
    }
    emit clicked(b->name, b->tag);
}

void ToolButtonGroups::setDown(const QString& name) {
    Button* target = find(name);
    if (!target || target->group == Plain)
        return;
    // The other buttons are released before the target goes down, so stateChanged reports the
    // releases first; setButtonDown emits nothing for a button that is already up.
    for (Button& b : m_buttons)
        if (b.group == target->group && &b != target)
            setButtonDown(b, false);
    setButtonDown(*target, true);
}

} // namespace sorvan::editing
