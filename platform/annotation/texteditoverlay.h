#pragma once

#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>

namespace sorvan {

class AnnotationItem;
class ImageView;
class ItemStore;

// The editor laid over a text, stamp or button item to change its text in place. Ctrl+Enter or a
// click beside it keeps the typed text, Escape gives back the text the item had; a stamp follows the
// typing. A text or stamp left empty is no annotation and goes.
class TextEditOverlay : public QObject {
    Q_OBJECT
public:
    explicit TextEditOverlay(ItemStore& store, QObject* parent = nullptr);
    ~TextEditOverlay() override;

    void setView(ImageView* view);
    // Opens the editor over `item`; `isNew`: the item was just made for this editing.
    void edit(AnnotationItem* item, bool isNew);
    // Follows the item on the screen (zoom, scrolling).
    void place();
    // Closes the editor, keeping the typed text or not.
    void close(bool keep);
    // The editor while one is open, or null.
    QPlainTextEdit* editor() const { return m_editor; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followTyping();

    ItemStore& m_store;
    QPointer<ImageView> m_view;
    QPointer<QPlainTextEdit> m_editor;
    int m_editedId = 0;
    bool m_editedIsNew = false;
    QString m_editedOriginal;
};

} // namespace sorvan
