#include "camera/fmprincipal.h"
#include "camera/velmofiling.h"
#include "catalogue/chooser/fmmensagemescolher.h"
#include "platform/app/application.h"
#include "platform/camera/testpatterncamerasource.h"
#include "tests/support/scripteddialogs.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace sorvan;

// The title a window manager (and the task bar, and a screen reader) shows is what the display
// connection carries, not QWidget::windowTitle(): Qt may append the application's name on its way
// there. So the windows are shown on a private X server, in a child process of this test, and their
// titles are read back from the server.

namespace {

constexpr char kWindowsMode[] = "--janelas";

// The child: the real application object and the programs' own windows on the X server named by
// DISPLAY; prints each window's title as the server holds it, one a line.
int showWindows(int argc, char** argv) {
    Application app(argc, argv, QStringLiteral("SorvanCamera"));
    ScriptedDialogs dialogs;
    QTemporaryDir folder;
    camera::VelmoExamFiling filing(data::VelmoSettings(folder.path()), dialogs);
    camera::TfmPrincipal mainWindow({QStringLiteral("SorvanCamera")},
                                    std::make_unique<TestPatternCameraSource>(), filing, dialogs,
                                    folder.path());
    catalogue::TfmMensagemEscolher chooser(dialogs);
    for (QWidget* window : {static_cast<QWidget*>(&mainWindow), static_cast<QWidget*>(&chooser)}) {
        window->show();
        if (!QTest::qWaitForWindowExposed(window, 60000))
            return 2;
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                              QStringLiteral("-notype"), QStringLiteral("_NET_WM_NAME")});
        if (!xprop.waitForFinished(60000) || xprop.exitCode() != 0)
            return 3;
        std::fputs(xprop.readAllStandardOutput().constData(), stdout);
    }
    return 0;
}

} // namespace

class TestWindowTitles : public QObject {
    Q_OBJECT
private slots:
    // The titles are exactly the system's own: "Câmera", "Escolher", without the program's name.
    void titlesAreTheSystemsOwn() {
        QVERIFY2(!QStandardPaths::findExecutable("Xvfb").isEmpty() &&
                     !QStandardPaths::findExecutable("xprop").isEmpty(),
                 "Xvfb and xprop are needed (scripts/install-deps.sh installs them)");
        QProcess xvfb;
        // Its log goes nowhere: unread, it would fill the pipe and stop the server mid-test.
        xvfb.setStandardErrorFile(QProcess::nullDevice());
        // -displayfd: the server picks a free display and writes its number when it is ready.
        xvfb.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1024x768x24")});
        QVERIFY(xvfb.waitForStarted(60000));
        QByteArray number;
        while (!number.contains('\n') && xvfb.waitForReadyRead(60000))
            number += xvfb.readAllStandardOutput();
        QVERIFY2(number.contains('\n'), "the private X server did not start");

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"),
                           QStringLiteral(":") + QString::fromLatin1(number.trimmed()));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kWindowsMode)});
        const bool finished = child.waitForFinished(180000);
        xvfb.terminate();
        xvfb.waitForFinished(60000);
        QVERIFY(finished);
        QVERIFY2(child.exitCode() == 0, child.readAllStandardError().constData());
        const QStringList titles =
            QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(titles, (QStringList{QStringLiteral("_NET_WM_NAME = \"Câmera\""),
                                      QStringLiteral("_NET_WM_NAME = \"Escolher\"")}));
    }
};

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], kWindowsMode) == 0)
        return showWindows(argc, argv);
    QCoreApplication app(argc, argv);
    TestWindowTitles tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_window_titles.moc"
