#include "editing/page/panewidgets.h"

#include "editing/page/icons.h"
#include "editing/page/toolbuttongroups.h"
#include "platform/widgets/captions.h"

#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace sorvan::editing {

namespace {
const QSize kToolIconSize(24, 24);
} // namespace

QToolButton* ToolButtons::make(const QString& name, const QString& tip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    if (m_groups.contains(name))
        b->setProperty("Tag", m_groups.tag(name));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setIcon(icons::forButton(name));
    b->setIconSize(kToolIconSize);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setCheckable(m_groups.group(name) != ToolButtonGroups::Plain);
    b->setChecked(m_groups.isDown(name));
    m_buttons.insert(name, b);
    if (!m_groups.contains(name))
        return b; // a button of its own action, wired by the caller
    // A button that stays down answers its toggling, which a click, the keyboard and a screen
    // reader's toggle action all cause; a plain button answers its click.
    auto press = [&groups = m_groups, b, name] {
        groups.press(name);
        QSignalBlocker block(b);
        b->setChecked(groups.isDown(name));
    };
    if (b->isCheckable())
        QObject::connect(b, &QToolButton::toggled, b, press);
    else
        QObject::connect(b, &QToolButton::clicked, b, press);
    return b;
}

QGridLayout* toolGrid(const std::vector<QToolButton*>& buttons, int columns) {
    auto* layout = new QGridLayout;
    layout->setSpacing(2);
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i])
            layout->addWidget(buttons[i], int(i) / columns, int(i) % columns);
    return layout;
}

QLabel* paneCaption(const QString& text, QWidget* parent) {
    QLabel* label = sorvan::caption(text, parent);
    label->setContentsMargins(3, 6, 0, 0);
    return label;
}

QVBoxLayout* pageColumn(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(2);
    return layout;
}

} // namespace sorvan::editing
