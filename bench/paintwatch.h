#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <cstdio>

namespace sorvan::bench {

// Says "shown" on standard output once `label` has been painted with a text (or at its first paint,
// when `withText` is false), then ends the program. The start-up benchmark and its probe program both
// watch their exam number label with it.
class ShownOnPaint : public QObject {
public:
    explicit ShownOnPaint(QLabel* label, bool withText = true) : m_label(label), m_withText(withText) {
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_label && event->type() == QEvent::Paint &&
            (!m_withText || !m_label->text().isEmpty()) && !m_done) {
            // Said as the paint begins: whatever the program does after it is not counted.
            m_done = true;
            std::printf("shown\n");
            std::fflush(stdout);
            QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        }
        return false;
    }

private:
    QLabel* m_label;
    bool m_withText;
    bool m_done = false;
};

} // namespace sorvan::bench
