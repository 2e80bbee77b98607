/*
 * Routes mouse and key events from an ImageView either to the drawing tool in use or to the
 * SelectionController, and serves the drawing tools, through DrawingHost, the store, tool styles,
 * zoom, hit tests and the text editor. Events are filtered on the view itself (keys) and on its
 * viewport (mouse); a handler returning true keeps the event from the view. Selecting a tool
 * finishes the old one, drops any gesture and closes the editor before the new tool object is
 * made. Finished gestures of both kinds reach the store as a commit.
 */
#include "platform/annotation/layerinput.h"

#include "platform/annotation/itemstore.h"
#include "platform/annotation/palettemenus.h"
#include "platform/annotation/texteditoverlay.h"
#include "platform/imaging/imageview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

namespace sorvan {

namespace {
// Divided by the zoom to get image pixels: at zoom 2, 4 viewport pixels are 2 image pixels of
// slack.
constexpr double kHitSlack = 4.0; // viewport pixels around thin lines
constexpr int kScrollStep = 40;   // viewport pixels, most a drag past the edge scrolls per move

// The kinds whose text a double click opens in the text editor.
bool hasEditableText(int kind) {
    return kind == tool::Text || kind == tool::Stamp || kind == tool::Button;
}
} // namespace

LayerInput::LayerInput(ItemStore& store, const ToolDefaults& tools, TextEditOverlay& text,
                       PaletteMenus& palette, QObject* parent)
    : QObject(parent), m_store(store), m_tools(tools), m_text(text), m_palette(palette),
      m_selection(store, [&store] { store.commit(); }) {}

LayerInput::~LayerInput() = default;

void LayerInput::setView(ImageView* view) {
    // Dropped before switching, so no gesture begun on the old view carries on over the new one.
    cancel();
    // The old view and its viewport stop reporting here; the QPointer is already null if that view
    // was destroyed.
    if (m_view) {
        m_view->viewport()->removeEventFilter(this);
        m_view->removeEventFilter(this);
    }
    m_view = view;
    if (view) {
        view->viewport()->installEventFilter(this);
        view->installEventFilter(this);
    }
}

void LayerInput::setInteractive(bool on) {
    m_interactive = on;
    if (!on)
        cancel();
}

void LayerInput::selectTool(int tool) {
    // finish lets a tool still waiting for input keep what it has, before cancel drops whatever is
    // left in progress.
    if (m_drawing)
        m_drawing->finish();
    cancel();
    m_text.close(true);
    m_tool = tool;
    // For the selection tool m_drawing ends up null, which every handler below reads as "use the
    // selection gestures".
    m_drawing = makeDrawingTool(tool, *this);
    if (m_view) {
        if (tool == tool::Selection)
            m_view->viewport()->unsetCursor();
        else
            m_view->viewport()->setCursor(Qt::CrossCursor);
    }
}

void LayerInput::cancel() {
    if (m_drawing)
        m_drawing->cancel();
    m_selection.cancel();
}

bool LayerInput::busy() const {
    // Busy while a drawing tool shows a preview or a selection gesture runs.
    return (m_drawing && m_drawing->preview()) || m_selection.busy();
}

// --- what the drawing tools ask of the layer -------------------------------------------------------------

double LayerInput::zoom() const {
    // Kept above zero, since the slack for hit tests divides by it; 1 without a view.
    return m_view ? std::max(1e-6, m_view->zoomFactor()) : 1.0;
}

double LayerInput::pixelsPerMm() const {
    // 0 when there is no view to ask.
    return m_view ? m_view->document().pixelsPerMm() : 0.0;
}

AnnotationItem* LayerInput::itemAt(const QPointF& imagePos) const {
    return m_store.topmostAt(imagePos, kHitSlack / zoom());
}

void LayerInput::editText(AnnotationItem* target, bool isNew) {
    m_text.edit(target, isNew);
}

void LayerInput::notifyChanged() {
    m_store.commit();
}

// --- mouse and keys --------------------------------------------------------------------------------------

bool LayerInput::eventFilter(QObject* watched, QEvent* event) {
    if (!m_view)
        return false;
    // On the view itself only key presses are handled; the mouse is taken on the viewport.
    if (watched == m_view) {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && busy())
            cancel(); // the key still reaches the page, which returns to the selection tool
        // Arrows nudge only between gestures; true consumes the key so the view does not also act
        // on it.
        return m_interactive && !busy() && m_selection.nudge(key);
    }
    // In all these cases the mouse event goes on to the view untouched.
    if (watched != m_view->viewport() || !m_interactive || !m_store.visible() || m_view->ownsMouse() ||
        !m_view->hasImage())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return press(static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove:
        return move(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        return release(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonDblClick:
        return doubleClick(static_cast<QMouseEvent*>(event));
    case QEvent::ContextMenu:
        // Consumed with a drawing tool, so the context menu event does not open a second menu.
        return m_drawing != nullptr; // the menu opened on the press already
    default:
        return false;
    }
}

bool LayerInput::press(QMouseEvent* event) {
    if (m_text.editor()) {
        m_text.close(true); // a press beside the editor ends the editing, and only that
        return true;
    }
    if (event->button() == Qt::RightButton) {
        // With the selection tool a right press goes on to the view.
        if (!m_drawing)
            return false;
        // The tool's pending input is completed before its menu opens.
        m_drawing->finish();
        m_palette.show(m_tool, m_view->window(), event->globalPosition().toPoint());
        return true;
    }
    if (event->button() != Qt::LeftButton)
        return false;
    // The view takes focus so Escape and the arrow keys then reach the key filter above.
    m_view->setFocus(Qt::MouseFocusReason);
    if (m_drawing) {
        m_drawing->press(m_view->mapToImage(event->position()));
        return true;
    }
    return m_selection.press(*m_view, event->position(), event->modifiers());
}

bool LayerInput::move(QMouseEvent* event) {
    // Scrolled first, so the position mapped below uses the new scroll and the drawn point follows
    // into the revealed area.
    if (busy())
        scrollTowards(event->position());
    if (m_drawing) {
        m_drawing->move(m_view->mapToImage(event->position()));
        return true;
    }
    // A plain hover with the selection tool goes on to the view.
    if (!m_selection.busy())
        return false;
    m_selection.move(*m_view, event->position());
    return true;
}

bool LayerInput::release(QMouseEvent* event) {
    // Other buttons are swallowed only while a drawing tool is in use, as in press.
    if (event->button() != Qt::LeftButton)
        return m_drawing != nullptr;
    if (m_drawing) {
        m_drawing->release(m_view->mapToImage(event->position()));
        return true;
    }
    // Read before release, which ends the gesture.
    const bool used = m_selection.busy();
    m_selection.release(*m_view, event->position());
    return used;
}

bool LayerInput::doubleClick(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return m_drawing != nullptr;
    const QPointF at = m_view->mapToImage(event->position());
    if (m_drawing) {
        m_drawing->doubleClick(at);
        return true;
    }
    // A double click during a gesture is consumed without editing.
    if (m_selection.busy())
        return true;
    AnnotationItem* hit = itemAt(at);
    // Empty space, or an item without text, leaves the double click to the view.
    if (!hit || !hasEditableText(hit->kind()))
        return false;
    editText(hit, false);
    return true;
}

void LayerInput::scrollTowards(const QPointF& viewportPos) {
    // Dragging past the window's edge brings more of a large picture into view, a step per move.
    const QRect port = m_view->viewport()->rect();
    // Distance outside [low, high], capped at kScrollStep: with low 0, pos -100 gives -40 and pos
    // -15 gives -15.
    auto overshoot = [](double pos, int low, int high) {
        if (pos < low)
            return -std::min(kScrollStep, int(low - pos));
        if (pos > high)
            return std::min(kScrollStep, int(pos - high));
        return 0;
    };
    // The axes are handled separately, so a drag past a corner scrolls diagonally.
    const int dx = overshoot(viewportPos.x(), port.left(), port.right());
    const int dy = overshoot(viewportPos.y(), port.top(), port.bottom());
    if (dx)
        m_view->horizontalScrollBar()->setValue(m_view->horizontalScrollBar()->value() + dx);
    if (dy)
        m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value() + dy);
}

} // namespace sorvan
