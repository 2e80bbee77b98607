#pragma once

#include <QHash>
#include <QWidget>

class QToolButton;

namespace sorvan {

class ImageView;

// The view's own small floating tool window: the plain pointer ("Seta"), a hand that pans the
// picture, a magnifier that zooms about the clicked point, and zoom in, zoom out, actual size and
// fit buttons. It only changes how the view shows the picture, never the picture itself.
class ViewToolWindow : public QWidget {
    Q_OBJECT
public:
    explicit ViewToolWindow(ImageView& view);

    QToolButton* button(const QString& objectName) const;

private:
    QToolButton* addButton(const QString& name, const QString& text, const QString& tip, bool checkable);
    void syncChecks();

    ImageView& m_view;
    QHash<QString, QToolButton*> m_buttons; // by object name
    QToolButton* m_arrow = nullptr;
    QToolButton* m_pan = nullptr;
    QToolButton* m_zoom = nullptr;
};

} // namespace sorvan
