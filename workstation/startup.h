#pragma once

#include <QObject>
#include <functional>

namespace sorvan::workstation {

// The workstation's start-up sequence. The window is painted before anything slow happens: the exam
// named on the command line opens at the first activation when the window is already on the screen,
// or after its first paint once the attachment to the database (made on another thread while the
// window was built) is there. The pages the first screen does not show are made last. Should the
// window never be painted (minimised by the window manager, say), a fallback a second later goes on
// as if it had been.
//
// The machine knows nothing of widgets: the window feeds it its events (activation, paint, the end
// of the attachment) and gives it the steps to run.
class Startup : public QObject {
    Q_OBJECT
public:
    enum class State {
        WaitingForActivation, // the window was never active
        WaitingForFirstPaint, // active while still to appear: its first paint comes first
        WaitingForAttachment, // painted; the command-line exam waits for the database
        Done,                 // the sequence ran (or was stopped)
    };

    struct Steps {
        // Opens the command-line exam; reports its own errors.
        std::function<void()> openExam;
        // Whether an exam is open (one the user opened meanwhile is kept).
        std::function<bool()> examOpen;
        // Whether the attachment to the database is still being made.
        std::function<bool()> attaching;
        // What every activation-time start needs, with or without an exam (the annotation tools).
        std::function<void()> prepare;
        // Paints the window now (it is on the screen; the pages come next).
        std::function<void()> repaint;
        // Paints what changed since the last paint (the exam just opened) before the pages come.
        std::function<void()> paintPending;
        // Makes the pages the first screen does not show.
        std::function<void()> buildPages;
    };

    // Runs `action` after `milliseconds` on the interface thread, unless the machine is gone by
    // then. Tests give a clock they advance themselves.
    using Later = std::function<void(int milliseconds, std::function<void()> action)>;

    static constexpr int kFallbackMilliseconds = 1000;

    // `commandLineExam`: an exam was named on the command line. Without `later`, Qt's timers.
    Startup(bool commandLineExam, Steps steps, Later later = {}, QObject* parent = nullptr);

    State state() const { return m_state; }

    // The window became active; `stillToAppear`: shown but not yet exposed on the screen. Only the
    // first activation counts.
    void activated(bool stillToAppear);
    // The window was painted.
    void painted();
    // The attachment made ahead is there (or failed).
    void attachmentDone();
    // The window is being released: nothing more runs.
    void stop();

private:
    void afterFirstPaint();
    void openAfterPaint();

    bool m_commandLineExam;
    Steps m_steps;
    Later m_later;
    State m_state = State::WaitingForActivation;
    bool m_examAfterPaint = false; // the command-line exam waits for the first paint
    bool m_stopped = false;
};

} // namespace sorvan::workstation
