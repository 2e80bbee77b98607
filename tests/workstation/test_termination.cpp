#include "tests/support/laboratory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <functional>

// Both programs must end, in an orderly way and within seconds, however they are asked to: a session
// that logs out (SIGHUP, then the display goes away), an administrator's kill (SIGTERM), Ctrl+C
// (SIGINT). They must leave the database whole and free: no engine lock outlives them.
namespace {

constexpr int kDisplayLost = 0; // in the "signal" column: the display server is killed instead
const QString kMainWindow;      // in the "window" column: the program's own main window

// A private X display for one test, killed by the test to play a logout.
class PrivateDisplay {
public:
    PrivateDisplay() {
        // Its log goes nowhere: unread, it would fill the pipe and stop the server mid-test.
        m_server.setStandardErrorFile(QProcess::nullDevice());
        // -displayfd 1: the server picks a free display and prints its number once it accepts clients.
        // -noreset: by default the server starts afresh whenever its last client leaves, and a
        // program connecting during that is turned away; the test's own look at the display is such
        // a client, and it may come and go before the program under test has connected.
        m_server.start(QStringLiteral("Xvfb"),
                       {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "1024x768x24"});
        if (!m_server.waitForStarted(30000))
            return;
        QByteArray out;
        while (!out.contains('\n') && m_server.waitForReadyRead(30000))
            out += m_server.readAllStandardOutput();
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (ok)
            m_display = QStringLiteral(":%1").arg(number);
    }
    ~PrivateDisplay() { kill(); }
    QString display() const { return m_display; }
    void kill() {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate(); // its clients lose their connection at once
        if (!m_server.waitForFinished(30000)) {
            m_server.kill();
            m_server.waitForFinished(30000);
        }
    }

private:
    QProcess m_server;
    QString m_display;
};

// Whether the process has the file open (the embedded engine holds the database file of an
// attachment in the attaching process).
bool holdsFile(qint64 pid, const QString& file) {
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
        if (fd.symLinkTarget() == file)
            return true;
    return false;
}

// Whether a window on `display` has `text` in its title or class, as the display lists them.
bool showsWindow(const QString& display, const QString& text) {
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {"-display", display, "-root", "-children"});
    if (!xwininfo.waitForFinished(5000)) { // asked again by the caller's bounded wait
        xwininfo.kill();
        xwininfo.waitForFinished(5000);
        return false;
    }
    return xwininfo.readAllStandardOutput().contains(text.toUtf8());
}

// Waits until `condition` holds, for `ms` of the clock (each look may itself take a while on a loaded
// machine). Fails at once, with what the program wrote, when the program ended before.
bool waitWhileRunning(QProcess& process, const std::function<bool()>& condition, int ms) {
    QDeadlineTimer deadline(ms);
    for (;;) {
        if (condition())
            return true;
        if (process.state() == QProcess::NotRunning) {
            qWarning("the program ended early (exit code %d): %s", process.exitCode(),
                     process.readAllStandardError().constData());
            return false;
        }
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
}

} // namespace

class TestTermination : public QObject {
    Q_OBJECT
private slots:
    void programEndsInAnOrderlyWay_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("attaches");  // the program holds the database when it is asked to end
        QTest::addColumn<QString>("window"); // what the display shows when the program is asked to end
        // The workstation attaches at start-up to load the command-line exam; the signal arrives
        // during or right after the first attachment, when the database client is setting itself up.
        QTest::newRow("workstation, SIGTERM")
            << "Sorvan" << QStringList{"000123"} << SIGTERM << true << kMainWindow;
        QTest::newRow("workstation, SIGINT")
            << "Sorvan" << QStringList{"000123"} << SIGINT << true << kMainWindow;
        QTest::newRow("workstation, SIGHUP")
            << "Sorvan" << QStringList{"000123"} << SIGHUP << true << kMainWindow;
        QTest::newRow("workstation, display lost")
            << "Sorvan" << QStringList{"000123"} << kDisplayLost << true << kMainWindow;
        // A modal box waits for an answer that never comes: the database cannot be reached.
        QTest::newRow("workstation showing an error, SIGTERM")
            << "Sorvan" << QStringList{"999999"} << SIGTERM << false << "\"Erro";
        // The camera program attaches only when it files a capture.
        QTest::newRow("camera program, SIGTERM")
            << "SorvanCamera" << QStringList{"000123", "VELMO", "SORVAN"} << SIGTERM << false << kMainWindow;
        QTest::newRow("camera program, display lost")
            << "SorvanCamera" << QStringList{"000123", "VELMO", "SORVAN"} << kDisplayLost << false
            << kMainWindow;
    }
    void programEndsInAnOrderlyWay() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, signal);
        QFETCH(bool, attaches);
        QFETCH(QString, window);
        sorvan::test::Laboratory lab;
        QVERIFY(lab.valid());
        if (!attaches && program == QLatin1String("Sorvan")) // no database where Velmo.ini points
            lab.writeIni(lab.defaultIni().replace(lab.databasePath(), lab.programFolder() + "/absent.fdb"));
        // The program runs from the laboratory's folder, where its Velmo.ini is.
        const QString bin = QCoreApplication::applicationDirPath();
        const QString copy = QDir(lab.programFolder()).filePath(program);
        QVERIFY(QFile::copy(QDir(bin).filePath(program), copy));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FIREBIRD", QDir(bin).filePath("firebird"));
        env.insert("SORVAN_TEST_CAMERA", "1");
        // On a display of its own, as on a desktop, so that the display can also go away.
        PrivateDisplay display;
        QVERIFY2(!display.display().isEmpty(), "the private display server did not start");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display.display());
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(copy, arguments);
        QVERIFY(process.waitForStarted(30000));

        const QString database = QFileInfo(lab.databasePath()).canonicalFilePath();
        // A program that attaches does so once its window is up; the others are asked the display.
        // (The monitoring tables are no way to see the attachment: asking them makes every attached
        // process answer, which is what this test must not depend on.)
        if (attaches) {
            QVERIFY(waitWhileRunning(
                process, [&] { return holdsFile(process.processId(), database); }, 60000));
        } else {
            // A main window's class is the program's name.
            const QString shown = window.isEmpty() ? QStringLiteral("(\"%1\" ").arg(program) : window;
            QVERIFY(waitWhileRunning(
                process, [&] { return showsWindow(display.display(), shown); }, 60000));
        }

        if (signal == kDisplayLost)
            display.kill();
        else
            ::kill(pid_t(process.processId()), signal);
        QVERIFY2(process.waitForFinished(30000), "the program did not end");
        if (process.exitStatus() != QProcess::NormalExit)
            qWarning("%s", process.readAllStandardError().constData());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        if (signal != kDisplayLost)
            QCOMPARE(process.exitCode(), 0);

        // The database is whole and free for the next program, without waiting on any lock.
        QVERIFY(lab.isql("SELECT 'exams=' || COUNT(*) FROM EXAMES;").contains("exams=8"));
    }
};

QTEST_GUILESS_MAIN(TestTermination)
#include "test_termination.moc"
