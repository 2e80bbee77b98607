// "Método 5": the hand-off to the camera program. The command line as the program receives it (a
// small program in its place records its arguments), the refusals, a camera program that cannot start
// or crashes, and the camera program filing into the exam that the workstation holds open, both
// processes on one database file. There the camera program is camera_capture_and_quit
// (tests/camera): SorvanCamera's own program, built from the camera library, that presses
// "Capturar e sair" by itself once its first frame is on screen.
#include "capture/board/boardcapturepage.h"
#include "capture/capturestation.h"
#include "capture/handoff/cameraprogrammethod.h"
#include "capture/video/mcicapturepage.h"
#include "capture/video/videomci.h"
#include "catalogue/filing/handbackfolder.h"
#include "catalogue/model/examcatalogue.h"
#include "data/db/dmvelmoimage.h"
#include "data/settings/velmosettings.h"
#include "platform/camera/capturecontrol.h"
#include "tests/capture/avifixture.h"
#include "tests/capture/station.h"
#include "tests/support/chooseranswer.h"
#include "tests/support/laboratory.h"
#include "tests/support/scripteddialogs.h"
#include "workstation/barcode/barcodekeyfilter.h"
#include "workstation/examdialog/examcontrol.h"
#include "workstation/fmvelmosorvan.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <csignal>

using namespace sorvan;
using namespace sorvan::workstation;

namespace {

struct Station : test::CaptureStation {
    QString cameraProgram() const {
        return QDir(lab.programFolder()).filePath(QStringLiteral("SorvanCamera"));
    }
    // The camera program that presses "Capturar e sair" by itself, as "SorvanCamera" in the
    // program folder.
    bool copyCameraProgram() const {
        return QFile::copy(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("camera_capture_and_quit")),
            cameraProgram());
    }
    // "Método 2" on the program folder's video, showing its first frame; false when it shows none.
    bool showVideo() {
        if (!test::writeTestVideo(QDir(lab.programFolder()).filePath(QStringLiteral("VIDEO.AVI"))))
            return false;
        startMethod(capture::kVideoFileMethod);
        const capture::VideoMci& mci = w->captureStation()->videoMci();
        return QTest::qWaitFor([&] { return !mci.shownFrame().isNull(); }, 30000);
    }
    void pressCapture() const { w->captureStation()->mciPage().JvXPButton15()->click(); }
    // The pictures filed for `exam`, by file name.
    QMap<QString, QImage> filed(const QString& exam) const {
        QMap<QString, QImage> pictures;
        QDirIterator it(lab.imageRoot(), {exam + QStringLiteral("*.jpg")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            pictures.insert(it.fileName(), QImage(it.filePath()));
        }
        return pictures;
    }
    // A program in the camera program's place, made of `corpo` (shell).
    void install(const QByteArray& corpo, bool executavel = true) const {
        QFile f(cameraProgram());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + corpo + "\n");
        f.close();
        if (executavel)
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    // Activates "Método 5"; a camera program still running after `limitMs` ms is killed, so the test
    // never hangs on it.
    void activateMethod5(int limitMs = 60000) {
        auto& method = w->captureStation()->cameraProgram();
        QObject::connect(
            &method, &capture::CameraProgramMethod::programStarted, w.get(),
            [limitMs](qint64 pid) { QTimer::singleShot(limitMs, [pid] { ::kill(pid_t(pid), SIGKILL); }); });
        startMethod(4);
    }
};

// The camera program as another process, started on `arguments`: it presses "Capturar e sair" once
// its first frame is shown and prints every message on its error output.
struct CameraProcess {
    QProcess process;
    QString said;

    CameraProcess(const QString& program, const QStringList& arguments) {
        process.setWorkingDirectory(QFileInfo(program).absolutePath());
        process.start(program, arguments);
    }
    ~CameraProcess() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(60000);
        }
    }
    // Waits until the program said `text` or ended; whether it said it.
    bool waitToSay(const QString& text) {
        (void)QTest::qWaitFor(
            [&] {
                said += QString::fromUtf8(process.readAllStandardError());
                return said.contains(text) || process.state() == QProcess::NotRunning;
            },
            180000);
        said += QString::fromUtf8(process.readAllStandardError());
        return said.contains(text);
    }
    bool waitToEnd() {
        const bool ended = process.state() == QProcess::NotRunning || process.waitForFinished(180000);
        said += QString::fromUtf8(process.readAllStandardError());
        return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
};

QStringList linesOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList l = QString::fromUtf8(f.readAll()).split('\n');
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

} // namespace

class TestHandoff : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath()); }

    void arguments_data() {
        QTest::addColumn<QString>("exame");
        QTest::addColumn<QStringList>("linha");
        QTest::addColumn<QString>("variante");
        QTest::newRow("leading zeros, first variant") << "000123" << QStringList{"000123"} << "VELMO";
        QTest::newRow("TAVO") << "000123" << QStringList{"000123", "TAVO"} << "TAVO";
        QTest::newRow("other second word") << "000123" << QStringList{"000123", "tavo"} << "VELMO";
        QTest::newRow("blank and quotes") << "12 3\"4'5" << QStringList{"12 3\"4'5"} << "VELMO";
        QTest::newRow("slash") << "2024/0042" << QStringList{"2024/0042"} << "VELMO";
    }
    void arguments() {
        QFETCH(QString, exame);
        QFETCH(QStringList, linha);
        QFETCH(QString, variante);
        Station e;
        QString literal = exame;
        literal.replace('\'', QStringLiteral("''"));
        if (QTest::currentDataTag() == QByteArrayLiteral("blank and quotes"))
            e.lab.isql(QStringLiteral("INSERT INTO EXAMES VALUES ('%1', 'A', NULL, NULL);\n"
                                      "INSERT INTO REQUISICOES VALUES ('%1', 1, 1);\nCOMMIT;\n")
                           .arg(literal));
        e.install("printf '%s\\n' \"$#\" \"$@\" > argumentos.txt");
        e.open(linha);
        e.activateMethod5();
        // One argument each, exactly as stored, in the program folder.
        QCOMPARE(linesOf(QDir(e.lab.programFolder()).filePath(QStringLiteral("argumentos.txt"))),
                 (QStringList{"3", exame, variante, "SORVAN"}));
        QCOMPARE(e.texts(), QStringList{});
        QCOMPARE(e.currentPage(), QStringLiteral("tsEdicao"));
        QCOMPARE(e.storedMethod(), 4);
    }

    // The camera program is the one beside the workstation, else the first on PATH; with neither,
    // the method says so. PATH is the test's own, so that an installed package is never found.
    void recusas_data() {
        QTest::addColumn<QString>("exame");
        QTest::addColumn<QString>("onde"); // where the camera program is: "", "pasta" or "PATH"
        QTest::addColumn<QStringList>("textos");
        QTest::newRow("no program") << "000123"
                                    << "" << QStringList{capture::CameraProgramMethod::noProgramText()};
        QTest::newRow("no header row") << "001000"
                                       << "pasta" << QStringList{capture::CameraProgramMethod::noExamText()};
        QTest::newRow("not beside, on PATH: started from there") << "000123"
                                                                 << "PATH" << QStringList{};
    }
    void recusas() {
        QFETCH(QString, exame);
        QFETCH(QString, onde);
        Station e;
        QTemporaryDir path;
        const QByteArray previousPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(path.path()));
        const auto restore = qScopeGuard([&] { qputenv("PATH", previousPath); });
        if (onde == "pasta")
            e.install("touch iniciado");
        if (onde == "PATH") {
            QFile f(path.filePath(QStringLiteral("SorvanCamera")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n: > iniciado\n");
            f.close();
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        }
        e.open({exame});
        const int before = e.storedMethod();
        e.activateMethod5();
        QTEST(e.texts(), "textos");
        QVERIFY(!QFile::exists(QDir(e.lab.programFolder()).filePath(QStringLiteral("iniciado"))));
        if (onde == "PATH") {
            QVERIFY(QFile::exists(path.filePath(QStringLiteral("iniciado"))));
        } else {
            QCOMPARE(e.storedMethod(), before);
        }
    }

    // A camera program that cannot start or ends by a crash: the user is told, and the strip is read
    // again all the same (here it finds a row filed meanwhile by another workstation).
    void falhas_data() {
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<bool>("executavel");
        QTest::addColumn<QString>("texto");
        QTest::newRow("not executable")
            << QByteArray("exit 0") << false << capture::CameraProgramMethod::notStartedText();
        QTest::newRow("crashes") << QByteArray("kill -SEGV $$") << true
                                 << capture::CameraProgramMethod::endedUnexpectedlyText();
    }
    void falhas() {
        QFETCH(QByteArray, corpo);
        QFETCH(bool, executavel);
        QFETCH(QString, texto);
        Station e;
        e.install(corpo, executavel);
        e.open({QStringLiteral("000888")});
        QCOMPARE(e.w->catalogue().items().size(), size_t(0));
        e.lab.isql(
            QStringLiteral("INSERT INTO IMAGENSMACRO VALUES ('000888', 1, 1, '2024\\05\\000888A11.jpg', "
                           "NULL);\nCOMMIT;\n"));
        e.activateMethod5();
        QCOMPARE(e.texts().size(), 1);
        QVERIFY2(e.texts().at(0).startsWith(texto), qPrintable(e.texts().at(0)));
        QCOMPARE(e.w->catalogue().items().size(), size_t(1));
        QCOMPARE(e.currentPage(), QStringLiteral("tsEdicao"));
        QCOMPARE(e.storedMethod(), 4);
    }

    // A barcode read while the workstation waits for the camera program is kept, not acted on (the exam
    // must stay the camera program's), and handled once the wait is over: here a code of another exam,
    // whose warning comes after the camera program has ended.
    void aCodeReadDuringTheWaitIsHandledAfterIt() {
        Station e;
        const QString go = QDir(e.lab.programFolder()).filePath(QStringLiteral("continuar"));
        e.install("while [ ! -e '" + go.toUtf8() + "' ]; do sleep 0.05; done");
        e.open({QStringLiteral("000123")});
        qint64 now = 100000;
        e.w->barcodeReader().setClock([&now] { return now; });
        bool typed = false;
        size_t promptsDuringTheWait = 0;
        QString warning;
        e.dialogs.answerDialog([&warning](QDialog& d) {
            auto& box = static_cast<QMessageBox&>(d);
            warning = box.text();
            box.findChild<QPushButton*>(QStringLiteral("buContinuarNoExame"))->click();
            return 0;
        });
        connect(&e.w->captureStation()->cameraProgram(), &capture::CameraProgramMethod::programStarted, this,
                [&] {
                    QTimer::singleShot(0, this, [&] {
                        QWidget* wait = QApplication::activeModalWidget();
                        QVERIFY(wait);
                        wait->activateWindow();
                        QVERIFY(QTest::qWaitForWindowActive(wait));
                        QWidget* focus = QApplication::focusWidget();
                        QWidget* target = focus && focus->window() == wait ? focus : wait;
                        for (const char c : QByteArray("7891234567895")) {
                            QTest::keyClick(target, c);
                            now += 5;
                        }
                        QTest::keyClick(target, Qt::Key_Return);
                        promptsDuringTheWait = e.dialogs.prompts().size();
                        QFile(go).open(QIODevice::WriteOnly);
                        typed = true;
                    });
                });
        e.activateMethod5();
        QVERIFY(typed);
        QCOMPARE(promptsDuringTheWait, size_t(0));
        QTRY_COMPARE_WITH_TIMEOUT(e.dialogs.prompts(ScriptedDialogs::Kind::Dialog).size(), size_t(1), 30000);
        QCOMPARE(warning,
                 QStringLiteral("O código lido é do exame 000888 (paciente Luíza Câmara), mas o exame "
                                "aberto é 000123 (paciente José da Conceição)."));
        QCOMPARE(e.w->examControl().openNumber(), QStringLiteral("000123"));
    }

    // The camera program, started by the workstation on the exam it holds open, files a capture
    // of the test-pattern camera into it; both programs use the one database file meanwhile. While it
    // runs the workstation shows that it waits and takes no input.
    void pontaAPonta() {
        Station e;
        QVERIFY(e.copyCameraProgram());
        e.open({QStringLiteral("000777"), QStringLiteral("TAVO")}); // stage "R", piece 1: no chooser
        const size_t before = e.w->catalogue().items().size();
        QString modal;
        connect(&e.w->captureStation()->cameraProgram(), &capture::CameraProgramMethod::programStarted, this,
                [&](qint64) {
                    QTimer::singleShot(200, this, [&] {
                        if (QWidget* m = QApplication::activeModalWidget())
                            modal = m->objectName();
                    });
                });
        e.activateMethod5(180000);
        QCOMPARE(e.texts(), QStringList{});
        QCOMPARE(modal, QStringLiteral("fmEsperaCamera")); // modal: the main window takes no input
        QCOMPARE(e.w->catalogue().items().size(), before + 1);
        const QString stored = QString(e.w->catalogue().items().back().caminho).replace('\\', '/');
        QVERIFY2(QFile::exists(stored), qPrintable(stored));
        QVERIFY(!QImage(stored).isNull());
        QCOMPARE(e.currentPage(), QStringLiteral("tsEdicao"));
        QCOMPARE(e.storedMethod(), 4);
    }

    // Two captures at one moment from one program folder, in two processes: while the workstation's
    // capture waits for its stage and piece, its picture is in the hand-back files and the camera
    // program started meanwhile must neither replace nor file it. The camera program waits, says
    // that another capture is in progress and stays open; run again afterwards, it files its own
    // picture. Each filed file holds its own picture: the workstation's video frame (64 × 48) in
    // macroscopy, the camera's test pattern (640 × 480) in reception.
    void capturasAoMesmoTempo() {
        Station e;
        QVERIFY(e.copyCameraProgram());
        e.open({QStringLiteral("000888")}); // first variant: the workstation asks stage and piece
        QVERIFY(e.showVideo());
        const QStringList cameraLine{QStringLiteral("000888"), QStringLiteral("TAVO"),
                                     QStringLiteral("SORVAN")};
        std::unique_ptr<CameraProcess> camera;
        bool toldBusy = false;
        test::answerChooser(e.dialogs, QStringLiteral("A"), 1, [&] {
            camera = std::make_unique<CameraProcess>(e.cameraProgram(), cameraLine);
            toldBusy = camera->waitToSay(catalogue::HandBackLock::busyText());
        });
        e.pressCapture();
        QVERIFY2(toldBusy, qPrintable(camera->said));
        QCOMPARE(camera->process.state(), QProcess::Running); // nothing filed: it stays open
        QCOMPARE(e.messageTexts(), QStringList{});
        camera.reset();

        CameraProcess again(e.cameraProgram(), cameraLine);
        QVERIFY2(again.waitToEnd(), qPrintable(again.said));
        const QMap<QString, QImage> filed = e.filed(QStringLiteral("000888"));
        QCOMPARE(filed.keys(),
                 (QStringList{QStringLiteral("000888A11.jpg"), QStringLiteral("000888R1.jpg")}));
        const QImage workstation = filed.value(QStringLiteral("000888A11.jpg"));
        QCOMPARE(workstation.size(), QSize(64, 48));
        const QColor frame = test::frameColour(0);
        QVERIFY(qAbs(workstation.pixelColor(32, 24).green() - frame.green()) < 10);
        QCOMPARE(filed.value(QStringLiteral("000888R1.jpg")).size(), QSize(640, 480));
    }

    // Another program holds the hand-back lock (through util-linux's flock, as a camera program would): the
    // workstation's capture waits a moment, says that another capture is in progress and leaves the
    // hand-back files and the exam alone. The lock ends with its process: the next press files.
    void capturaEsperaOutroProcesso() {
        Station e;
        e.open({QStringLiteral("000888")});
        QVERIFY(e.showVideo());
        const catalogue::HandBackFolder folder(e.lab.programFolder());
        QVERIFY(QDir().mkpath(folder.capturedFolder()));
        QVERIFY(test::writeFile(folder.capturedJpeg(), "de outra captura"));
        // One process, the shell that becomes the sleep, holds the lock on its open file.
        QProcess holder;
        holder.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("exec 9>\"$1\" && flock --exclusive 9 && echo preso && exec sleep 600"),
                      QStringLiteral("sh"), folder.lockFile()});
        QVERIFY(QTest::qWaitFor(
            [&] { return holder.canReadLine() || holder.state() == QProcess::NotRunning; }, 60000));
        QCOMPARE(holder.readLine(), QByteArray("preso\n"));

        e.pressCapture();
        QCOMPARE(e.messageTexts(), QStringList{catalogue::HandBackLock::busyText()});
        QCOMPARE(e.macroImages(QStringLiteral("000888")), 0);
        QFile other(folder.capturedJpeg());
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("de outra captura"));
        other.close();

        holder.kill();
        QVERIFY(holder.waitForFinished(60000));
        test::answerChooser(e.dialogs, QStringLiteral("A"), 1);
        e.pressCapture();
        QCOMPARE(e.messageTexts(), QStringList{catalogue::HandBackLock::busyText()});
        QCOMPARE(e.macroImages(QStringLiteral("000888")), 1);
    }

    // Installed where the hand-back files cannot be written (here a file where "Capturadas" should
    // be, which stops the superuser too): the workstation's capture and the camera program started by
    // "Método 5" both go through the one per-user folder, and nothing is written beside the programs.
    void pastaDoProgramaSemEscrita() {
        Station e;
        QVERIFY(e.copyCameraProgram());
        QVERIFY(
            test::writeFile(QDir(e.lab.programFolder()).filePath(QStringLiteral("Capturadas")), "arquivo"));
        e.open({QStringLiteral("000777"), QStringLiteral("TAVO")}); // stage "R", piece 1: no chooser
        QVERIFY(e.showVideo());
        const QStringList programFiles =
            QDir(e.lab.programFolder()).entryList(QDir::AllEntries | QDir::Hidden);
        const size_t before = e.w->catalogue().items().size();
        const QString perUser = catalogue::HandBackFolder::perUserFolder();

        e.pressCapture();
        QCOMPARE(e.messageTexts(), QStringList{});
        QCOMPARE(catalogue::HandBackFolder(e.lab.programFolder()).folder(), perUser);
        QCOMPARE(e.w->catalogue().items().size(), before + 1);
        QCOMPARE(QImage(QDir(perUser).filePath(QStringLiteral("Capturadas/captura.jpg"))).size(),
                 QSize(64, 48));

        e.activateMethod5(180000);
        QCOMPARE(e.texts(), QStringList{});
        QCOMPARE(e.w->catalogue().items().size(), before + 2);
        // The camera program's own hand-back file, beside the workstation's.
        QCOMPARE(QImage(QDir(perUser).filePath(QStringLiteral("Capturadas/captura.bmp"))).size(),
                 QSize(640, 480));
        QCOMPARE(QDir(e.lab.programFolder()).entryList(QDir::AllEntries | QDir::Hidden), programFiles);
    }

    // Method 1 holds the first camera, which the camera program opens too: the workstation lets
    // go of it before the camera program starts, and method 1 connects again when it is used next.
    void theCameraProgramGetsTheCamera() {
        Station e;
        QVERIFY(e.copyCameraProgram());
        e.open({QStringLiteral("000777"), QStringLiteral("TAVO")});
        const size_t before = e.w->catalogue().items().size();
        e.startMethod(0);
        capture::BoardCapturePage& board = e.w->captureStation()->boardPage();
        board.sbCapturaConectar()->click();
        QVERIFY(QTest::qWaitFor([&] { return board.buCapturaCapturar()->isEnabled(); }, 30000));
        QCOMPARE(board.Capture1().device(), 0);

        e.activateMethod5(180000);
        QCOMPARE(e.texts(), QStringList{});
        QCOMPARE(e.w->catalogue().items().size(), before + 1);
        QVERIFY(!board.Capture1().connected());

        e.startMethod(0);
        QVERIFY(board.Capture1().connected());
        QVERIFY(QTest::qWaitFor([&] { return board.buCapturaCapturar()->isEnabled(); }, 30000));
        QCOMPARE(e.texts(), QStringList{});
    }
};

int main(int argc, char** argv) {
    // A per-user store and a per-user data folder of this run only, for this process and the camera
    // programs it starts.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    qputenv("SORVAN_TEST_CAMERA", "1");
    // The test cameras are held across the workstation and the camera program it starts.
    QTemporaryDir cameraLocks;
    qputenv("SORVAN_TEST_CAMERA_LOCKS", QFile::encodeName(cameraLocks.path()));
    QApplication app(argc, argv);
    TestHandoff test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_handoff.moc"
