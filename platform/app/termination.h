#pragma once

#include <QObject>

class QSocketNotifier;

namespace sorvan {

// Ends the program in an orderly way on SIGTERM, SIGINT and SIGHUP (an administrator's kill, Ctrl+C,
// a session that logs out).
//
// blockTerminationSignals() must run first thing in main(), before any thread exists: every thread
// started later (the display connection's, the database engine's) inherits the blocked set, so no
// library's own handler ever sees these signals and nothing can lose them. A TerminationSignals
// object then receives them in the event loop and leaves every event loop, so main() unwinds: the
// windows release what they hold (the database attachment first) and the engine shuts down on the
// main thread before the process exits.
void blockTerminationSignals();

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // The signal that ended the program, 0 while none arrived.
    int received() const { return m_received; }

private:
    void readSignal();

    int m_fd = -1;
    int m_received = 0;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace sorvan
