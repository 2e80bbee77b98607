/*
 * Exercises the workstation's main window on a test laboratory whose dialogs are scripted, so
 * prompts are recorded and checked instead of shown. The tests cover how command-line words are
 * read, a start with and without an exam, pages made after the first screen, error reporting when
 * the database cannot be reached, the remembered capture method, key routing and accessible names.
 * SilentServer keeps a database attachment pending on a loopback socket. PaintCounter then shows
 * that the window was painted while the exam had not yet loaded. main builds the program's
 * Application before QTest runs the slots.
 */
#include "data/db/dmvelmoimage.h"
#include "editing/files/filebrowser.h"
#include "editing/files/filepages.h"
#include "platform/app/application.h"
#include "tests/support/laboratory.h"
#include "tests/support/scripteddialogs.h"
#include "workstation/fmvelmosorvan.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace sorvan;
using namespace sorvan::workstation;

namespace {
// A database server that takes the connection and says nothing until it is closed: an attachment to
// it is still being made for as long as the test wants, or for a quarter of a minute at the most, so
// that a program that waits for it on its own thread fails the test instead of hanging it.
class SilentServer {
public:
    // Sets up the listener. The port field is left zero, so the kernel picks a free loopback port,
    // and getsockname reads it back. Any failed step returns early with m_port still 0 and no
    // thread, which the test catches with port() > 0.
    SilentServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // length is passed in as the buffer size and written back by getsockname, so it must start
        // as the size of the whole sockaddr_in.
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listener, 4) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        // The port comes back in network byte order; ntohs turns it into the number that goes into
        // the connection string.
        m_port = ntohs(address.sin_port);
        // The thread starts only after every socket call has succeeded, so serve always polls a
        // listening socket.
        m_thread = std::thread([this] { serve(); });
    }
    // Joining here is required: destroying a std::thread that can still be joined terminates the
    // program.
    ~SilentServer() { close(); }
    int port() const { return m_port; }
    // Whether a client has come (it is then held).
    bool accepted() const { return m_accepted; }
    // Lets the client go: its attachment fails.
    void close() {
        {
            // m_closing is set under the mutex so serve cannot check it and then start waiting
            // without seeing the change.
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        // The notify cuts the 10 ms wait short. The join then waits for serve to close the held
        // client before the listener is closed. A second call finds no thread to join and no
        // listener, so it does nothing more.
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
    }

private:
    // Polls the listener without blocking, takes at most one client and neither reads from it nor
    // writes to it, so the client's attachment stays pending. The loop stops on close() or after
    // 15 seconds, whichever comes first. It then closes the client, which makes the attachment
    // fail on the program's side.
    void serve() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        int client = -1;
        std::unique_lock lock(m_mutex);
        while (!m_closing && std::chrono::steady_clock::now() < deadline) {
            if (client < 0) {
                pollfd waiting{m_listener, POLLIN, 0};
                // A zero poll timeout keeps the check from blocking while the mutex is held. If
                // accept4 fails, client goes back to -1 and the next turn tries again.
                if (::poll(&waiting, 1, 0) > 0 &&
                    (client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0)
                    m_accepted = true;
            }
            // wait_for releases the mutex while it waits, so close() can take the lock. An early
            // or spurious wakeup only runs the loop check once more.
            m_wake.wait_for(lock, std::chrono::milliseconds(10));
        }
        if (client >= 0)
            ::close(client);
    }

    int m_listener = -1;
    int m_port = 0;
    // Atomic because the test thread reads it through accepted() without taking the mutex.
    std::atomic<bool> m_accepted = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Guarded by m_mutex; only close() writes it and serve reads it.
    bool m_closing = false;
    std::thread m_thread;
};

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
public:
    // The counter watches the widget from its construction on, so only paints after that point are
    // counted.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        // Returning false passes every event on, so the paint still happens.
        return false;
    }
};

// Reads the text of a label found by its object name anywhere under the window.
QString text(const TfmVelmoSorvan& w, const char* label) {
    return w.findChild<QLabel*>(label)->text();
}
// The exam controls whose state is not `enabled`, by name: each control is checked on its own.
QStringList examControlsNot(const TfmVelmoSorvan& w, bool enabled) {
    // An empty result means every control matches. Comparing it with an empty list makes a failure
    // print the names of the controls in the wrong state.
    QStringList wrong;
    for (const char* name : {"buVelmoArquivo", "buVelmoModelos", "buVelmoCaptura", "cbMetodoCaptura"})
        if (w.findChild<QWidget*>(name)->isEnabled() != enabled)
            wrong << QLatin1String(name);
    return wrong;
}
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // The rows set the rule: the first word is the exam number exactly as given, with no trimming.
    // Only a second word that is exactly "TAVO" clears bogUsaVelmo; other letter case or a
    // trailing blank keeps it set, and any third word is ignored.
    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("temExame");
        QTest::addColumn<QString>("numExame");
        QTest::addColumn<bool>("bogUsaVelmo");
        QTest::newRow("no words") << QStringList{} << false << "" << true;
        QTest::newRow("exam only") << QStringList{"000123"} << true << "000123" << true;
        QTest::newRow("TAVO: second variant") << QStringList{"000123", "TAVO"} << true << "000123" << false;
        QTest::newRow("tavo in lower case: first variant")
            << QStringList{"000123", "tavo"} << true << "000123" << true;
        QTest::newRow("TAVO with a blank: first variant")
            << QStringList{"000123", "TAVO "} << true << "000123" << true;
        QTest::newRow("exam number kept untrimmed, third word ignored")
            << QStringList{" 12 ", "TAVO", "x"} << true << " 12 " << false;
    }
    void commandLine() {
        QFETCH(QStringList, arguments);
        // Only the words after the program name are passed, which is the form fromArguments takes
        // here.
        const CommandLine commandLine = CommandLine::fromArguments(arguments);
        QTEST(commandLine.hasExam, "temExame");
        QTEST(commandLine.examNumber, "numExame");
        QTEST(commandLine.bogUsaVelmo, "bogUsaVelmo");
    }

    // With no exam to open, no database module is created, every exam control stays disabled and
    // no image is selected.
    void startWithoutArgumentsTouchesNoDatabase() {
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        TfmVelmoSorvan w({}, lab.programFolder(), dialogs);
        w.handleActivation();
        QVERIFY(!w.dmVelmoImage());
        QCOMPARE(examControlsNot(w, false), QStringList());
        QVERIFY(!w.tuAbrirFechar()->isChecked());
        QCOMPARE(w.IndiceImagemSelecionada(), -1);
        QVERIFY(dialogs.prompts().empty());
        QCOMPARE(w.pgOperacoes()->currentWidget()->objectName(), QStringLiteral("tsEdicao"));
        QCOMPARE(w.pcVisualizacao()->currentWidget()->objectName(), QStringLiteral("tsVisualizaVelmo"));
    }

    void startWithAnExam_data() {
        QTest::addColumn<QString>("exam");
        QTest::addColumn<QString>("shownNumber");
        QTest::addColumn<QString>("patient");
        QTest::newRow("demo exam") << "000123"
                                   << "000123"
                                   << "José da Conceição";
        QTest::newRow("exam in state R opens too") << "000777"
                                                   << "000777"
                                                   << "Ângela Simões";
        // An exam number not in the laboratory's data still leaves the exam controls enabled, with
        // the number and patient labels left empty.
        QTest::newRow("unknown exam: empty header, controls enabled") << "31337"
                                                                      << ""
                                                                      << "";
    }
    void startWithAnExam() {
        QFETCH(QString, exam);
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        TfmVelmoSorvan w({exam}, lab.programFolder(), dialogs);
        // The spy exists before show(), so a load started by the first paint is counted.
        QSignalSpy loaded(&w, &TfmVelmoSorvan::examLoaded);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Activated before it appeared, the window opens the exam after its first paint.
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 30000);
        // The count stays 1 after this second call, so activation never opens the command-line
        // exam twice.
        w.handleActivation(); // a second call changes nothing
        QCoreApplication::processEvents();
        QCOMPARE(loaded.size(), 1);
        QTEST(text(w, "lbNumExame"), "shownNumber");
        QTEST(text(w, "lbPaciente"), "patient");
        QCOMPARE(examControlsNot(w, true), QStringList());
        QVERIFY(w.tuAbrirFechar()->isChecked());
        QVERIFY(dialogs.prompts().empty());
    }

    // The pages the first screen does not show are made after it; their controls are there when
    // reached, through the window's accessors or once the window has been painted.
    void hiddenPagesExistWhenReached_data() {
        QTest::addColumn<bool>("shown");
        QTest::newRow("never shown: reached through the capture accessor") << false;
        QTest::newRow("shown with an exam: made after the first paint") << true;
    }
    // When the window is never shown, calling captureStation() makes the deferred pages. When it
    // is shown, they appear some time after the first paint, hence the waiting checks.
    void hiddenPagesExistWhenReached() {
        QFETCH(bool, shown);
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        TfmVelmoSorvan w({"000123"}, lab.programFolder(), dialogs);
        if (shown) {
            w.show();
            w.handleActivation();
            QTRY_COMPARE_WITH_TIMEOUT(text(w, "lbNumExame"), QStringLiteral("000123"), 30000);
            QTRY_VERIFY_WITH_TIMEOUT(w.findChild<QWidget*>("cbCapAuto"), 30000);
        } else {
            QVERIFY(w.captureStation());
        }
        for (const char* name : {"cbCapAuto", "edQtdConf", "cbCapAutoMCI", "JvImagesViewer1",
                                 "ShellTreeView1", "imvModelos", "cbMetodoCapturaArq"})
            QVERIFY2(w.findChild<QWidget*>(name), name);
        // The page's own accessor must return the same combo box the name search finds, so that
        // only one such control exists.
        QCOMPARE(w.filePages()->fileBrowserPage()->cbMetodoCapturaArq(),
                 w.findChild<QComboBox*>("cbMetodoCapturaArq"));
    }

    // A window still to appear is not kept off the screen while the attachment is being made: it is
    // painted first and the exam opens after that paint, once the attachment is there (here it fails,
    // and the failure is told as at any start).
    void windowIsPaintedWhileTheAttachmentIsMade() {
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        std::unique_ptr<TfmVelmoSorvan> w; // goes after the server has let the attachment go
        SilentServer server;
        QVERIFY(server.port() > 0);
        // The database path points at the silent server's port, so the attachment is made but
        // never completes until the server lets it go.
        const QString database = QStringLiteral("127.0.0.1/%1:/laboratorio/velmo.fdb").arg(server.port());
        lab.writeIni("[Geral]\nCaminhoBanco=" + database + "\nSenha=tulipbook\n");
        w = std::make_unique<TfmVelmoSorvan>(QStringList{"000123"}, lab.programFolder(), dialogs);
        QSignalSpy loaded(w.get(), &TfmVelmoSorvan::examLoaded);
        // Watches the number label: a paint of it while the attachment is pending shows the window
        // was drawn before the exam loaded.
        PaintCounter numberPaints(w->findChild<QLabel*>("lbNumExame"));
        w->show();
        // Not on the screen yet (the activation of a window already there opens the exam at once).
        QVERIFY(!w->windowHandle()->isExposed());
        w->handleActivation();
        // The test waits first for the server to hold the connection, then for a paint.
        // processEvents then delivers anything still queued before checking that nothing has
        // loaded yet.
        QTRY_VERIFY_WITH_TIMEOUT(server.accepted(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(numberPaints.count > 0, 30000);
        QCoreApplication::processEvents();
        QCOMPARE(loaded.size(), 0);
        QVERIFY(dialogs.prompts().empty());
        QVERIFY(text(*w, "lbNumExame").isEmpty());
        QVERIFY(!w->dmVelmoImage());

        // Dropping the held client makes the attachment fail. The one resulting error prompt must
        // name the database path, the exam controls end disabled, and the deferred pages are still
        // made afterwards.
        server.close();
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.prompts().size(), size_t(1), 30000);
        QVERIFY2(dialogs.prompts()[0].text.contains(database), qPrintable(dialogs.prompts()[0].text));
        QCOMPARE(examControlsNot(*w, false), QStringList());
        QVERIFY(text(*w, "lbNumExame").isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(w->findChild<QWidget*>("cbCapAuto"), 30000);
    }

    // The command-line exam is loaded at the first activation only: an exam the user opened since
    // stays open when the window is activated again (after a dialog, say).
    void laterActivationsKeepTheOpenExam() {
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        TfmVelmoSorvan w({"000123"}, lab.programFolder(), dialogs);
        w.handleActivation();
        // Opens another exam's header directly. The activation that follows must leave it in place
        // rather than reload 000123.
        w.dmVelmoImage()->openHeader("2024/0042");
        w.handleActivation();
        QCOMPARE(text(w, "lbNumExame"), QStringLiteral("2024/0042"));
        QCOMPARE(text(w, "lbPaciente"), QStringLiteral("Maria Antônia Gonçalves"));
    }

    // Each settings variant must give one critical "Erro" prompt that names either the missing
    // path or the CaminhoBanco key, and never shows the password.
    void unreachableDatabaseLeavesTheProgramUp_data() {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("database file missing")
            << "[Geral]\nCaminhoBanco=/nao/existe/velmo.fdb\nSenha=tulipbook\n"
            << "/nao/existe/velmo.fdb";
        QTest::newRow("CaminhoBanco empty") << "[Geral]\nCaminhoBanco=\nSenha=tulipbook\n"
                                            << "CaminhoBanco";
        QTest::newRow("settings file without the section") << ""
                                                           << "CaminhoBanco";
    }
    void unreachableDatabaseLeavesTheProgramUp() {
        QFETCH(QString, ini);
        QFETCH(QString, mentions);
        test::Laboratory lab;
        lab.writeIni(ini);
        ScriptedDialogs dialogs;
        TfmVelmoSorvan w({"000123"}, lab.programFolder(), dialogs);
        w.handleActivation();
        QCOMPARE(dialogs.prompts().size(), size_t(1));
        const auto& box = dialogs.prompts()[0];
        QCOMPARE(box.title, QStringLiteral("Erro"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY2(box.text.contains(mentions), qPrintable(box.text));
        QVERIFY(!box.text.contains("tulipbook"));
        QCOMPARE(examControlsNot(w, false), QStringList());
        QVERIFY(!w.tuAbrirFechar()->isChecked());
        QVERIFY(text(w, "lbNumExame").isEmpty());
    }

    // Metodo is an index into the capture-method list: 4 selects the fifth entry, and an
    // out-of-range value such as 7 or -1 selects nothing. A missing section or a value that is not
    // a number falls back to index 0.
    void rememberedCaptureMethod_data() {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<int>("index");
        QTest::newRow("Metodo 4: Método 5") << "[Captura]\nMetodo=4\n" << 4;
        QTest::newRow("Metodo 7: none") << "[Captura]\nMetodo=7\n" << -1;
        QTest::newRow("Metodo -1: none") << "[Captura]\nMetodo=-1\n" << -1;
        QTest::newRow("only Geral: Método 1") << "[Geral]\nCaminhoBanco=x\n" << 0;
        QTest::newRow("not a number: Método 1") << "[Captura]\nMetodo=cinco\n" << 0;
    }
    void rememberedCaptureMethod() {
        QFETCH(QString, ini);
        test::Laboratory lab;
        lab.writeIni(ini);
        ScriptedDialogs dialogs;
        TfmVelmoSorvan w({}, lab.programFolder(), dialogs);
        QTEST(w.cbMetodoCaptura()->currentIndex(), "index");
    }

    void keyboard() {
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        TfmVelmoSorvan w({}, lab.programFolder(), dialogs);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QSignalSpy deleteSpy(&w, &TfmVelmoSorvan::deleteAnnotations);
        QSignalSpy escapeSpy(&w, &TfmVelmoSorvan::escapePressed);

        // In the legend memo Delete edits the text and leaves the annotations alone.
        auto* memo = w.findChild<QPlainTextEdit*>("Memo1");
        // Home then Delete removes the first character, "abc" becoming "bc", which shows the memo
        // itself took the key.
        memo->setPlainText("abc");
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_Home);
        QTest::keyClick(memo, Qt::Key_Delete);
        QCOMPARE(memo->toPlainText(), QStringLiteral("bc"));
        QCOMPARE(deleteSpy.size(), 0);

        // Anywhere else it deletes the selected annotations.
        w.pcPrincipal()->setFocus();
        QTest::keyClick(w.pcPrincipal(), Qt::Key_Delete);
        QCOMPARE(deleteSpy.size(), 1);

        // Escape sent to the window itself emits escapePressed once.
        QTest::keyClick(&w, Qt::Key_Escape);
        QCOMPARE(escapeSpy.size(), 1);
    }

    // Page 0 of the navigation pane goes with the image-viewing page and page 1 with the
    // file-viewing page, in either direction.
    void stripFollowsTheNavigationPane() {
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        TfmVelmoSorvan w({}, lab.programFolder(), dialogs);
        w.pcPrincipal()->setCurrentIndex(1);
        QCOMPARE(w.pcVisualizacao()->currentWidget()->objectName(), QStringLiteral("tsVisualizaArquivos"));
        w.pcPrincipal()->setCurrentIndex(0);
        QCOMPARE(w.pcVisualizacao()->currentWidget()->objectName(), QStringLiteral("tsVisualizaVelmo"));
    }

    // Screen readers and keyboard users find every control by a name.
    void everyControlHasAName() {
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        TfmVelmoSorvan w({}, lab.programFolder(), dialogs);
        // Only buttons, combo boxes, spin boxes and plain-text edits that have an object name are
        // checked; names starting with "qt_" are skipped. A button's visible text counts as its
        // name.
        for (QWidget* c : w.findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(c) || qobject_cast<QComboBox*>(c) ||
                                 qobject_cast<QAbstractSpinBox*>(c) || qobject_cast<QPlainTextEdit*>(c);
            if (!control || c->objectName().isEmpty() || c->objectName().startsWith("qt_"))
                continue;
            const auto* button = qobject_cast<QAbstractButton*>(c);
            QVERIFY2(!c->accessibleName().isEmpty() || (button && !button->text().isEmpty()),
                     qPrintable(c->objectName()));
        }
    }
};

// Constructs the program's Application first, so every test slot run by qExec sees it already set
// up.
int main(int argc, char** argv) {
    Application app(argc, argv, QStringLiteral("Sorvan"));
    TestMainWindow t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_mainwindow.moc"
