#include "camera/principal.h"
#include "camera/velmofiling.h"
#include "catalogue/filing/mensagemescolher.h"
#include "platform/app/application.h"
#include "platform/camera/testpatterncamerasource.h"
#include "platform/dialogs/scripteddialogs.h"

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

constexpr char kModoJanelas[] = "--janelas";

// The child: the real application object and the programs' own windows on the X server named by
// DISPLAY; prints each window's title as the server holds it, one a line.
int mostrarJanelas(int argc, char** argv) {
    Application app(argc, argv, QStringLiteral("SorvanCamera"));
    ScriptedDialogs dialogs;
    QTemporaryDir pasta;
    camera::VelmoExamFiling filing(data::VelmoSettings(pasta.path()), dialogs);
    camera::TfmPrincipal principal({QStringLiteral("SorvanCamera")},
                                   std::make_unique<TestPatternCameraSource>(), filing, dialogs,
                                   pasta.path());
    catalogue::TfmMensagemEscolher escolher(dialogs);
    for (QWidget* janela : {static_cast<QWidget*>(&principal), static_cast<QWidget*>(&escolher)}) {
        janela->show();
        if (!QTest::qWaitForWindowExposed(janela, 60000))
            return 2;
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(janela->winId()),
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
        QByteArray numero;
        while (!numero.contains('\n') && xvfb.waitForReadyRead(60000))
            numero += xvfb.readAllStandardOutput();
        QVERIFY2(numero.contains('\n'), "the private X server did not start");

        QProcess filho;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("DISPLAY"),
                        QStringLiteral(":") + QString::fromLatin1(numero.trimmed()));
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        filho.setProcessEnvironment(ambiente);
        filho.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kModoJanelas)});
        const bool terminou = filho.waitForFinished(180000);
        xvfb.terminate();
        xvfb.waitForFinished(60000);
        QVERIFY(terminou);
        QVERIFY2(filho.exitCode() == 0, filho.readAllStandardError().constData());
        const QStringList titulos =
            QString::fromUtf8(filho.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(titulos, (QStringList{QStringLiteral("_NET_WM_NAME = \"Câmera\""),
                                       QStringLiteral("_NET_WM_NAME = \"Escolher\"")}));
    }
};

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], kModoJanelas) == 0)
        return mostrarJanelas(argc, argv);
    QCoreApplication app(argc, argv);
    TestWindowTitles teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "test_window_titles.moc"
