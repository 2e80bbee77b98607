#pragma once

#include <QObject>
#include <QString>
#include <vector>

namespace sorvan::editing {

// The tool buttons of the editing page as the handlers see them: each with its name, its Tag and
// its group, and whether it is down. Within a group at most one button is down: pressing another
// releases it, and pressing the one that is down releases it too (all of the group up). Buttons of
// different groups never release each other. Plain buttons (group 0) never stay down.
//
// No widgets: the page shows this state on its buttons and passes their presses here.
class ToolButtonGroups : public QObject {
    Q_OBJECT
public:
    enum Group { Plain = 0, Drawing = 1, Objects = 2 };

    explicit ToolButtonGroups(QObject* parent = nullptr) : QObject(parent) {}

    void add(const QString& name, int tag, int group);
    bool contains(const QString& name) const { return find(name) != nullptr; }
    int tag(const QString& name) const;
    int group(const QString& name) const;
    bool isDown(const QString& name) const;
    // The button of `group` that is down, or an empty name.
    QString downInGroup(int group) const;
    QStringList names() const;

    // The user pressed the button: the group rules apply, then `clicked` reports it.
    void press(const QString& name);
    // The program sets the button down (releasing the others of its group); no `clicked`.
    void setDown(const QString& name);

signals:
    void stateChanged(const QString& name, bool down);
    void clicked(const QString& name, int tag);

private:
    struct Button {
        QString name;
        int tag = 0;
        int group = Plain;
        bool down = false;
    };
    const Button* find(const QString& name) const;
    Button* find(const QString& name);
    void setButtonDown(Button& button, bool down);

    std::vector<Button> m_buttons;
};

} // namespace sorvan::editing
