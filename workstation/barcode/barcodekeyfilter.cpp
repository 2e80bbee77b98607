#include "workstation/barcode/barcodekeyfilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace sorvan::workstation {

namespace {
bool isModifierOnly(const QKeyEvent& key) {
    switch (key.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}
} // namespace

BarcodeKeyFilter::BarcodeKeyFilter(QWidget& window, Clock clock, QObject* parent)
    : QObject(parent), m_window(window), m_timing(std::move(clock)) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &BarcodeKeyFilter::timeUp);
    qApp->installEventFilter(this);
}

BarcodeKeyFilter::~BarcodeKeyFilter() {
    qApp->removeEventFilter(this);
}

bool BarcodeKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || m_replaying || !watched->isWidgetType())
        return false;
    auto* target = static_cast<QWidget*>(watched);
    // A key travels from the focused control up to its parents; only its first stop counts.
    QWidget* focus = QApplication::focusWidget();
    if (focus ? target != focus : !target->isWindow())
        return false;
    return keyPressed(target, *static_cast<QKeyEvent*>(event));
}

bool BarcodeKeyFilter::watches(const QWidget* target) const {
    const QWidget* window = target ? target->window() : nullptr;
    return window && (window == &m_window || (m_waiting && window == m_waitWindow.data()));
}

bool BarcodeKeyFilter::keyPressed(QWidget* target, const QKeyEvent& key) {
    if (!watches(target) || isModifierOnly(key)) // a reader presses Shift for capital letters
        return false;
    const qint64 now = m_timing.now();
    const std::optional<qint64> lastKey = std::exchange(m_lastKey, now);
    if (!m_timing.started()) {
        // A burst begins only after a pause: keys that follow a person's typing are typing too.
        const bool pause = !lastKey || now - *lastKey > kBarcodeReaderLimitMs;
        if (!pause || !typesCharacter(key))
            return false;
        m_timing.start();
        m_code.clear();
        hold(target, key);
        m_timer.start(int(kBarcodeReaderLimitMs) + 1);
        return true;
    }
    if (endsEntry(key) && m_timing.atReaderSpeed()) {
        const QString code = m_code;
        m_held.clear();
        m_code.clear();
        m_timing.reset();
        m_timer.stop();
        tell(code);
        return true;
    }
    if (typesCharacter(key) && m_timing.atReaderSpeed()) {
        hold(target, key);
        return true;
    }
    // Too slow for a reader, or a key no reader sends: a person, whose keys go on in their order.
    giveBack();
    return false;
}

void BarcodeKeyFilter::hold(QWidget* target, const QKeyEvent& key) {
    m_held.push_back({target, key.key(), key.modifiers(), key.text()});
    m_code += key.text();
}

void BarcodeKeyFilter::giveBack() {
    m_timer.stop();
    m_timing.reset();
    m_code.clear();
    const std::vector<HeldKey> held = std::exchange(m_held, {});
    m_replaying = true;
    for (const HeldKey& h : held) {
        if (!h.target)
            continue;
        QKeyEvent press(QEvent::KeyPress, h.key, h.modifiers, h.text);
        QCoreApplication::sendEvent(h.target, &press);
    }
    m_replaying = false;
}

void BarcodeKeyFilter::timeUp() {
    if (!m_timing.started())
        return;
    // The timer only says when to look; the clock decides.
    if (!m_timing.atReaderSpeed()) {
        giveBack();
        return;
    }
    m_timer.start(int(kBarcodeReaderLimitMs - m_timing.elapsed()) + 1);
}

void BarcodeKeyFilter::tell(const QString& code) {
    if (m_waiting) {
        m_kept = code;
        return;
    }
    emit codeRead(code);
}

void BarcodeKeyFilter::beginWait(QWidget* waitWindow) {
    m_waitWindow = waitWindow;
    m_waiting = true;
}

void BarcodeKeyFilter::endWait() {
    m_waiting = false;
    m_waitWindow = nullptr;
    const QString kept = std::exchange(m_kept, QString());
    if (kept.isEmpty())
        return;
    // Told once the method has finished what follows its wait (the strip read again, the editing page).
    QMetaObject::invokeMethod(
        this, [this, kept] { emit codeRead(kept); }, Qt::QueuedConnection);
}

} // namespace sorvan::workstation
