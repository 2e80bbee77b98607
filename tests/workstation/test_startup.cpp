// The workstation's start-up sequence on its own: activation, first paint, the attachment made ahead
// and the fallback timer, driven by hand with a clock the test advances.
#include "workstation/startup.h"

#include <QTest>

using namespace sorvan::workstation;
using State = Startup::State;

namespace {

// Runs the machine with recorded steps and a clock that only moves when told.
struct Bench {
    QStringList steps;
    bool attaching = false;
    bool examOpen = false;
    struct Pending {
        int milliseconds;
        std::function<void()> action;
    };
    std::vector<Pending> pending;
    std::unique_ptr<Startup> startup;

    explicit Bench(bool commandLineExam) {
        Startup::Steps s;
        s.openExam = [this] {
            steps << QStringLiteral("open");
            examOpen = true;
        };
        s.examOpen = [this] { return examOpen; };
        s.attaching = [this] { return attaching; };
        s.prepare = [this] { steps << QStringLiteral("prepare"); };
        s.repaint = [this] { steps << QStringLiteral("repaint"); };
        s.paintPending = [this] { steps << QStringLiteral("paint"); };
        s.buildPages = [this] { steps << QStringLiteral("pages"); };
        startup = std::make_unique<Startup>(commandLineExam, s, [this](int ms, std::function<void()> action) {
            pending.push_back({ms, std::move(action)});
        });
    }

    // Runs what is due within `milliseconds` (0: what was posted for the next turn of the event loop).
    void advance(int milliseconds) {
        std::vector<Pending> due;
        std::vector<Pending> later;
        for (auto& p : pending)
            (p.milliseconds <= milliseconds ? due : later).push_back(std::move(p));
        pending = std::move(later);
        for (auto& p : due)
            p.action();
    }
};

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    // The ways a start goes, step by step; each row ends with the machine done.
    void sequences_data() {
        QTest::addColumn<bool>("commandLineExam");
        QTest::addColumn<bool>("stillToAppear");
        QTest::addColumn<bool>("attaching");
        QTest::addColumn<QStringList>("atActivation");
        QTest::addColumn<QStringList>("afterPaint");

        const auto list = [](const char* s) { return QString::fromLatin1(s).split(' ', Qt::SkipEmptyParts); };
        QTest::newRow("window on the screen: exam, repaint, pages at once")
            << true << false << true << list("open prepare repaint pages") << list("");
        QTest::newRow("window still to appear, database attached: exam first, pages after the paint")
            << true << true << false << list("open prepare") << list("pages");
        QTest::newRow("no exam on the command line: pages after the paint")
            << false << true << true << list("prepare") << list("pages");
    }
    void sequences() {
        QFETCH(bool, commandLineExam);
        QFETCH(bool, stillToAppear);
        QFETCH(bool, attaching);
        QFETCH(QStringList, atActivation);
        QFETCH(QStringList, afterPaint);

        Bench b(commandLineExam);
        b.attaching = attaching;
        QCOMPARE(b.startup->state(), State::WaitingForActivation);
        b.startup->activated(stillToAppear);
        QCOMPARE(b.steps, atActivation);
        b.steps.clear();
        b.startup->painted();
        b.advance(0);
        QCOMPARE(b.steps, afterPaint);
        QCOMPARE(b.startup->state(), State::Done);

        // Nothing runs twice: a second activation, more paints, the fallback timer.
        b.steps.clear();
        b.startup->activated(false);
        b.startup->painted();
        b.startup->attachmentDone();
        b.advance(Startup::kFallbackMilliseconds);
        QCOMPARE(b.steps, QStringList());
    }

    // Still to appear while the attachment is being made: the window is painted first, the exam
    // opens when the attachment is there, is painted, and only then are the pages made.
    void examWaitsForPaintAndAttachment() {
        Bench b(true);
        b.attaching = true;
        b.startup->activated(true);
        QCOMPARE(b.steps, QStringList{"prepare"});
        QCOMPARE(b.startup->state(), State::WaitingForFirstPaint);

        b.startup->painted();
        QCOMPARE(b.steps, QStringList{"prepare"}); // runs once the paint is complete
        b.advance(0);
        QCOMPARE(b.startup->state(), State::WaitingForAttachment);
        QCOMPARE(b.steps, QStringList{"prepare"});

        b.attaching = false;
        b.startup->attachmentDone();
        QCOMPARE(b.steps, (QStringList{"prepare", "open", "paint"}));
        b.advance(0);
        QCOMPARE(b.steps, (QStringList{"prepare", "open", "paint", "pages"}));
        QCOMPARE(b.startup->state(), State::Done);
    }

    // An exam the user opened while the attachment was being made is kept.
    void examOpenedMeanwhileIsKept() {
        Bench b(true);
        b.attaching = true;
        b.startup->activated(true);
        b.startup->painted();
        b.advance(0);
        b.examOpen = true;
        b.attaching = false;
        b.startup->attachmentDone();
        b.advance(0);
        QCOMPARE(b.steps, (QStringList{"prepare", "paint", "pages"}));
    }

    // A window that is never painted (minimised by the window manager) goes on a second later; the
    // attachment that ended before then opens the exam at once.
    void fallbackWithoutPaint() {
        Bench b(true);
        b.attaching = true;
        b.startup->activated(true);
        b.attaching = false;
        b.startup->attachmentDone(); // too early: the machine waits for the paint
        b.advance(Startup::kFallbackMilliseconds - 1);
        QCOMPARE(b.steps, QStringList{"prepare"});
        b.advance(Startup::kFallbackMilliseconds);
        b.advance(0);
        QCOMPARE(b.steps, (QStringList{"prepare", "open", "paint", "pages"}));
        QCOMPARE(b.startup->state(), State::Done);
    }

    // A window released before its first paint (closed, or the program ending) runs nothing more.
    void stopEndsTheSequence_data() {
        QTest::addColumn<int>("stopAfter");
        QTest::newRow("before the paint") << 0;
        QTest::newRow("while waiting for the attachment") << 1;
        QTest::newRow("after the exam opened, before the pages") << 2;
    }
    void stopEndsTheSequence() {
        QFETCH(int, stopAfter);
        Bench b(true);
        b.attaching = true;
        b.startup->activated(true);
        if (stopAfter >= 1) {
            b.startup->painted();
            b.advance(0);
        }
        if (stopAfter >= 2) {
            b.attaching = false;
            b.startup->attachmentDone();
        }
        const QStringList before = b.steps;
        b.startup->stop();
        b.attaching = false;
        b.startup->painted();
        b.startup->attachmentDone();
        b.advance(Startup::kFallbackMilliseconds);
        b.advance(0);
        QCOMPARE(b.steps, before);
        QCOMPARE(b.startup->state(), State::Done);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
