/*
 * Turns one chosen key, such as a foot pedal's, into a click of the capture button on show, and
 * lets the user choose that key. Keys are stored as portable text through captureKeyText and
 * captureKeyFromText, with the keypad flag dropped both when storing and when matching.
 * CaptureKeyFilter watches every key event in the application. A press while the active window
 * shows a capture button queues that button's click, and m_down blocks further presses until the
 * key is released. KeyCatcher records the next real key pressed in it, and CaptureKeyDialog builds
 * on it, starting from the stored text.
 */
#include "platform/input/capturekey.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace sorvan {

namespace {

// A key on the numeric keypad is the same key for the pedal: the keypad flag is not kept.
QKeyCombination withoutKeypad(QKeyCombination key) {
    // Clearing KeypadModifier makes keypad 5 and the main row's 5 the same combination, so the
    // pedal matches however its key is reported.
    return QKeyCombination(key.keyboardModifiers() & ~Qt::KeypadModifier, key.key());
}

// No key: what a default combination holds (Qt::Key_unknown), or nothing at all.
bool isNone(QKeyCombination key) {
    return key.key() == Qt::Key_unknown || key.key() == Qt::Key(0);
}

bool isModifierOnly(int key) {
    // A modifier alone, or no key, cannot be a capture key: KeyCatcher waits past it, and text
    // naming it reads back as none.
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt ||
           key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == 0 ||
           key == Qt::Key_unknown;
}

} // namespace

QString captureKeyText(QKeyCombination key) {
    if (isNone(key))
        return {};
    // PortableText keeps the stored text independent of the system's language, so it reads back
    // the same through captureKeyFromText.
    return QKeySequence(withoutKeypad(key)).toString(QKeySequence::PortableText);
}

QKeyCombination captureKeyFromText(const QString& text) {
    if (text.trimmed().isEmpty())
        return {};
    const QKeySequence sequence = QKeySequence::fromString(text.trimmed(), QKeySequence::PortableText);
    // Only a single key is accepted: "Ctrl+B, X" has a count of 2 and "Shift" is a modifier, so
    // each gives a null combination.
    if (sequence.count() != 1 || isModifierOnly(sequence[0].key()))
        return {};
    return withoutKeypad(sequence[0]);
}

// --- the filter ----------------------------------------------------------------------------------------

CaptureKeyFilter::CaptureKeyFilter(QWidget* window, std::function<QAbstractButton*()> captureButton,
                                   QObject* parent)
    : QObject(parent), m_window(window), m_captureButton(std::move(captureButton)) {
    // Installed on the application, the filter sees every widget's key events before they are
    // delivered; the destructor takes it off.
    qApp->installEventFilter(this);
}

CaptureKeyFilter::~CaptureKeyFilter() {
    qApp->removeEventFilter(this);
}

void CaptureKeyFilter::setKey(QKeyCombination key) {
    m_key = withoutKeypad(key);
    // Resetting m_down means a key changed while held needs no release of the old key before the
    // new one captures.
    m_down = false;
}

QAbstractButton* CaptureKeyFilter::shownButton() const {
    // The window may already be gone (QPointer), and the button must be visible; both the filter
    // and trigger depend on this check.
    if (!m_window || !m_window->isActiveWindow() || !m_captureButton)
        return nullptr;
    QAbstractButton* button = m_captureButton();
    return button && button->isVisible() ? button : nullptr;
}

bool CaptureKeyFilter::matches(const QKeyEvent& event) const {
    return !isNone(m_key) && withoutKeypad(event.keyCombination()) == m_key;
}

bool CaptureKeyFilter::trigger() {
    QAbstractButton* button = shownButton();
    if (!button)
        return false;
    // The click (and the filing dialogs it may open) runs from the event loop, not inside the
    // delivery of the key.
    QTimer::singleShot(0, button, [target = QPointer<QAbstractButton>(button)] {
        if (target)
            target->click();
    });
    emit triggered();
    return true;
}

bool CaptureKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (!matches(*key))
        return false;
    if (type == QEvent::KeyRelease) {
        // Let go wherever it lands (a dialog the capture opened included): the next press captures.
        if (key->isAutoRepeat() || !m_down)
            return m_down;
        m_down = false;
        return true;
    }
    // With no capture button on show, the key reaches the focused control as usual.
    if (!shownButton())
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Taken for a key press here, so that no shortcut of the window runs instead.
        event->accept();
        // Accepting ShortcutOverride makes Qt deliver the event as a KeyPress instead of running a
        // matching shortcut.
        return true;
    }
    // A held pedal sends a press followed by repeats, yet only the first press triggers. m_down is
    // set even when trigger finds no button.
    if (!key->isAutoRepeat() && !m_down) {
        m_down = true;
        trigger();
    }
    return true; // never typed into the control with the focus
}

// --- choosing the key ----------------------------------------------------------------------------------

KeyCatcher::KeyCatcher(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setPlaceholderText(QStringLiteral("Nenhuma"));
    setAccessibleName(QStringLiteral("Tecla de captura"));
}

void KeyCatcher::setKey(QKeyCombination key) {
    m_key = withoutKeypad(key);
    // NativeText shows the key in the system's own wording, while the stored form stays portable.
    const QString text = isNone(m_key) ? QString() : QKeySequence(m_key).toString(QKeySequence::NativeText);
    setText(text);
    setAccessibleDescription(text.isEmpty() ? QStringLiteral("Nenhuma") : text);
    emit keyChanged(m_key);
}

bool KeyCatcher::event(QEvent* e) {
    // The field takes every key but those that move on or leave: a pedal sending Enter is still a key.
    if (e->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != Qt::Key_Escape && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) {
            e->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void KeyCatcher::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // A modifier pressed alone waits for the real key, so Ctrl then B gives Ctrl+B, and a held key
    // records only once.
    if (event->isAutoRepeat() || isModifierOnly(key)) {
        event->accept();
        return;
    }
    setKey(event->keyCombination());
    event->accept();
}

CaptureKeyDialog::CaptureKeyDialog(const QString& keyText, bool shutterSound, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("fmTeclaCaptura"));
    setWindowTitle(QStringLiteral("Tecla de captura"));
    setAccessibleName(windowTitle());
    auto* layout = new QVBoxLayout(this);
    auto* intro =
        new QLabel(QStringLiteral("Clique no campo abaixo e pressione a tecla ou o pedal que fará a "
                                  "captura. Com a página de captura à vista, essa tecla captura "
                                  "como o botão \"Capturar\"."),
                   this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    m_key = new KeyCatcher(this);
    m_key->setObjectName(QStringLiteral("edTeclaCaptura"));
    // An empty or unreadable stored text starts the field empty, showing the "Nenhuma"
    // placeholder.
    m_key->setKey(captureKeyFromText(keyText));
    auto* keyCaption = new QLabel(QStringLiteral("&Tecla:"), this);
    keyCaption->setBuddy(m_key);
    auto* none = new QPushButton(QStringLiteral("&Nenhuma"), this);
    none->setObjectName(QStringLiteral("buTeclaNenhuma"));
    none->setAccessibleName(QStringLiteral("Nenhuma tecla de captura"));
    // Not auto-default, so an Enter that reaches the dialog does not clear the key.
    none->setAutoDefault(false);
    connect(none, &QPushButton::clicked, m_key, [this] { m_key->setKey({}); });
    auto* row = new QHBoxLayout;
    row->addWidget(m_key, 1);
    row->addWidget(none);
    form->addRow(keyCaption, row);
    layout->addLayout(form);

    m_sound = new QCheckBox(QStringLiteral("&Som do obturador a cada captura"), this);
    m_sound->setObjectName(QStringLiteral("cbSomCaptura"));
    m_sound->setChecked(shutterSound);
    layout->addWidget(m_sound);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    // Enter may be the pedal's key: only a click (or Alt+O) closes the dialog.
    buttons->button(QDialogButtonBox::Ok)->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Ok)->setDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The field starts with the focus, so the first key pressed is the one recorded.
    m_key->setFocus();
}

bool CaptureKeyDialog::shutterSound() const {
    return m_sound->isChecked();
}

} // namespace sorvan
