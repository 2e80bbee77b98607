/*
 * Lays a plain text editor over an annotation item in the view's viewport so its text can be
 * changed in place, and writes the result back into the item store. edit() closes any open editor,
 * records the item's id, new flag and original text, then builds and shows the editor; place()
 * keeps it over the item's frame at the current zoom and runs again on every displayChanged of the
 * view. While typing, only a stamp item is updated live. Every way out goes through close():
 * Escape, Ctrl+Enter, losing focus, a new view, a new edit or the item vanishing from the store.
 */
#include "platform/annotation/texteditoverlay.h"

#include "platform/annotation/itemstore.h"
#include "platform/annotation/tools.h"
#include "platform/imaging/imageview.h"

#include <QKeyEvent>
#include <cmath>

namespace sorvan {

TextEditOverlay::TextEditOverlay(ItemStore& store, QObject* parent) : QObject(parent), m_store(store) {}

TextEditOverlay::~TextEditOverlay() {
    delete m_editor;
}

void TextEditOverlay::setView(ImageView* view) {
    if (view == m_view)
        return;
    // Switching views keeps whatever was typed over the old one before its signals are dropped.
    close(true);
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    m_view = view;
    if (view)
        connect(view, &ImageView::displayChanged, this, &TextEditOverlay::place);
}

bool TextEditOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_editor)
        return false;
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            close(false);
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            close(true);
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost to a popup, such as the editor's own context menu, or to another window
        // leaves the editor open; any other focus loss keeps the text.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            close(true);
    }
    // Every other event, plain Enter and other keys included, goes on to the editor.
    return false;
}

void TextEditOverlay::edit(AnnotationItem* target, bool isNew) {
    // Only one editor exists at a time; one still open keeps its text first.
    close(true);
    if (!m_view || !target)
        return;
    m_editedId = target->id();
    m_editedIsNew = isNew;
    // A text made for this editing becomes a step with what is typed in it, or none when left empty.
    if (isNew)
        m_store.setPending(target->id());
    // The text Escape gives back.
    m_editedOriginal = target->data().text;
    auto* editor = new QPlainTextEdit(m_view->viewport());
    editor->setObjectName(QStringLiteral("annotationTextEditor"));
    editor->setAccessibleName(QStringLiteral("Texto da anotação"));
    editor->setPlainText(target->data().text);
    editor->setFrameShape(QFrame::Box);
    editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgba(255,255,255,220); }"));
    editor->installEventFilter(this);
    m_editor = editor;
    place();
    editor->show();
    editor->setFocus();
    editor->selectAll();
    // Connected after the initial text is set, so loading it does not run followTyping.
    connect(editor, &QPlainTextEdit::textChanged, this, &TextEditOverlay::followTyping);
    target->update();
}

void TextEditOverlay::followTyping() {
    AnnotationItem* edited = m_store.find(m_editedId);
    // The item is looked up by id every time, since it may have been removed while the editor was
    // open.
    if (!edited || edited->kind() != tool::Stamp || !m_editor)
        return;
    const QString text = m_editor->toPlainText();
    edited->setText(text);
    edited->setFrame(StampAnnotation::boxFor(text, edited->data().style, edited->frame().topLeft()));
    place();
}

void TextEditOverlay::place() {
    if (!m_editor || !m_view)
        return;
    const AnnotationItem* edited = m_store.find(m_editedId);
    // The item is gone, so there is nothing to write back.
    if (!edited) {
        close(false);
        return;
    }
    // Font size follows the zoom: a pixel size of 20 at zoom 0.5 gives 10, at zoom 0.2 gives 4,
    // which is raised to 6; a font without a pixel size counts as 12.
    const double zoom = std::max(1e-6, m_view->zoomFactor());
    const QRect box = m_view->mapToView(edited->frame()).toAlignedRect();
    // A tiny or empty frame still gives an editor of at least 60 by 24 viewport pixels.
    m_editor->setGeometry(QRect(box.topLeft(), box.size().expandedTo(QSize(60, 24))));
    QFont font = edited->data().style.font;
    font.setPixelSize(
        std::max(6, int(std::lround(font.pixelSize() > 0 ? font.pixelSize() * zoom : 12 * zoom))));
    m_editor->setFont(font);
}

void TextEditOverlay::close(bool keep) {
    if (!m_editor)
        return;
    // m_editor is cleared and the filter removed before hiding, so a focus-out caused by hiding
    // the editor cannot run close() a second time.
    QPlainTextEdit* editor = m_editor;
    m_editor = nullptr;
    editor->removeEventFilter(this);
    disconnect(editor, nullptr, this, nullptr);
    const QString text = editor->toPlainText();
    editor->hide();
    editor->deleteLater();
    m_store.setPending(0);
    AnnotationItem* edited = m_store.find(m_editedId);
    if (!edited)
        return;
    // Escape on a stamp restores both its text and its box, because followTyping had already
    // changed them.
    if (!keep && edited->kind() == tool::Stamp) {
        edited->setText(m_editedOriginal); // the stamp followed the typing; take it back
        edited->setFrame(
            StampAnnotation::boxFor(m_editedOriginal, edited->data().style, edited->frame().topLeft()));
    }
    if (keep) {
        edited->setText(text);
        if (edited->kind() == tool::Stamp)
            edited->setFrame(StampAnnotation::boxFor(text, edited->data().style, edited->frame().topLeft()));
    }
    // For example, Escape on a new text that is still empty removes it, while Escape on an
    // existing item leaves it whatever its text; buttons are never removed.
    if (edited->data().text.isEmpty() && edited->kind() != tool::Button && (keep || m_editedIsNew))
        m_store.remove(edited); // an empty text or stamp is no annotation
    m_store.commit();
    if (m_view)
        m_view->setFocus();
}

} // namespace sorvan
