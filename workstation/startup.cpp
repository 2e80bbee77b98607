#include "workstation/startup.h"

#include <QTimer>

namespace sorvan::workstation {

Startup::Startup(bool commandLineExam, Steps steps, Later later, QObject* parent)
    : QObject(parent), m_commandLineExam(commandLineExam), m_steps(std::move(steps)),
      m_later(std::move(later)) {
    if (!m_later)
        m_later = [this](int milliseconds, std::function<void()> action) {
            QTimer::singleShot(milliseconds, this, std::move(action));
        };
}

void Startup::activated(bool stillToAppear) {
    if (m_state != State::WaitingForActivation)
        return;
    if (m_commandLineExam) {
        // A window still to appear is not kept off the screen while the attachment is being made: it
        // is painted first, and the exam opens after that paint.
        m_examAfterPaint = stillToAppear && m_steps.attaching();
        if (!m_examAfterPaint)
            m_steps.openExam();
    }
    m_steps.prepare();
    if (stillToAppear) {
        m_state = State::WaitingForFirstPaint;
        m_later(kFallbackMilliseconds, [this] { afterFirstPaint(); });
        return;
    }
    m_state = State::Done;
    m_steps.repaint();
    m_steps.buildPages();
}

void Startup::painted() {
    // The window paints before its children: what waits for the paint runs once it is complete.
    if (m_state == State::WaitingForFirstPaint)
        m_later(0, [this] { afterFirstPaint(); });
}

void Startup::afterFirstPaint() {
    if (m_state != State::WaitingForFirstPaint)
        return;
    if (!m_examAfterPaint) {
        m_state = State::Done;
        m_steps.buildPages();
        return;
    }
    m_state = State::WaitingForAttachment;
    if (!m_steps.attaching())
        openAfterPaint();
}

void Startup::attachmentDone() {
    if (m_state == State::WaitingForAttachment)
        openAfterPaint();
}

void Startup::openAfterPaint() {
    m_state = State::Done;
    m_examAfterPaint = false;
    if (!m_steps.examOpen())
        m_steps.openExam();
    // The exam's number and images are painted before the hidden pages are made.
    m_steps.paintPending();
    m_later(0, [this] {
        if (!m_stopped)
            m_steps.buildPages();
    });
}

void Startup::stop() {
    m_state = State::Done;
    m_stopped = true;
}

} // namespace sorvan::workstation
