#pragma once

#include "workstation/barcode/readertiming.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <vector>

class QKeyEvent;
class QWidget;

namespace sorvan::workstation {

// A barcode reader anywhere in the main window. A reader is a keyboard: left alone, a code read while
// the legend memo, the zoom box or a spin box has the focus would be typed into it. This filter sees
// every key before the focused control does and holds back the characters of a burst until it knows
// what they are: a burst ended by Enter within the reader rule (ReaderTiming) is a code, taken from the
// control and told by codeRead(); anything slower is a person typing, and the held keys go on to the
// control they were meant for, in their order, the moment that is known.
//
// It is the main window's key rule for readers; keyPressed() is its entry point, so that another key
// rule (a foot pedal's key, for instance) can sit beside it as a filter of its own.
class BarcodeKeyFilter : public QObject {
    Q_OBJECT
public:
    // Watches the keys of `window` (installed on the application, so it sees them before any control).
    explicit BarcodeKeyFilter(QWidget& window, Clock clock = {}, QObject* parent = nullptr);
    ~BarcodeKeyFilter() override;

    // A key press about to reach `target`, the control with the keyboard focus. Returns true when the
    // key was taken (held back, or the Enter that ends a code).
    bool keyPressed(QWidget* target, const QKeyEvent& key);

    // A capture method waits (for the camera program, for a scan): keys typed into `waitWindow` are
    // watched too, and a code read meanwhile is kept (the last one) instead of told. endWait() tells it
    // once the wait is over, after the method has finished its own work.
    void beginWait(QWidget* waitWindow);
    void endWait();
    bool waiting() const { return m_waiting; }
    // The clock the reader rule reads (tests move one by hand).
    void setClock(Clock clock) { m_timing = ReaderTiming(std::move(clock)); }

signals:
    void codeRead(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct HeldKey {
        QPointer<QWidget> target;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    bool watches(const QWidget* target) const;
    void hold(QWidget* target, const QKeyEvent& key);
    // The held keys go on to their controls: it was a person typing.
    void giveBack();
    void timeUp();
    void tell(const QString& code);

    QWidget& m_window;
    ReaderTiming m_timing;
    QPointer<QWidget> m_waitWindow;
    bool m_waiting = false;
    QString m_kept; // a code read during a wait
    std::vector<HeldKey> m_held;
    QString m_code;
    std::optional<qint64> m_lastKey; // when the last key of the window was pressed
    QTimer m_timer;                  // gives held keys back once the burst is too slow for a reader
    bool m_replaying = false;
};

} // namespace sorvan::workstation
