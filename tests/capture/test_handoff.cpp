// "Método 5": the hand-off to the camera program. The command line as the program receives it (a
// small program in its place records its arguments), the refusals, a camera program that cannot start
// or crashes, and the real SorvanCamera filing into the exam that the workstation holds open, both
// processes on one database file.
#include "capture/board/boardcapturepage.h"
#include "capture/capturestation.h"
#include "capture/handoff/cameraprogrammethod.h"
#include "catalogue/model/examcatalogue.h"
#include "data/db/dmvelmoimage.h"
#include "data/settings/velmosettings.h"
#include "platform/camera/capturecontrol.h"
#include "platform/dialogs/scripteddialogs.h"
#include "tests/capture/station.h"
#include "tests/support/laboratory.h"
#include "workstation/mainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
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

    void recusas_data() {
        QTest::addColumn<QString>("exame");
        QTest::addColumn<bool>("instalado");
        QTest::addColumn<QString>("texto");
        QTest::newRow("no program") << "000123" << false << capture::CameraProgramMethod::noProgramText();
        QTest::newRow("no header row") << "001000" << true << capture::CameraProgramMethod::noExamText();
    }
    void recusas() {
        QFETCH(QString, exame);
        QFETCH(bool, instalado);
        QFETCH(QString, texto);
        Station e;
        if (instalado)
            e.install("touch iniciado");
        e.open({exame});
        const int before = e.storedMethod();
        e.activateMethod5();
        QCOMPARE(e.texts(), QStringList{texto});
        QCOMPARE(e.storedMethod(), before);
        QVERIFY(!QFile::exists(QDir(e.lab.programFolder()).filePath(QStringLiteral("iniciado"))));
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

    // The real camera program, started by the workstation on the exam it holds open, files a capture
    // of the test-pattern camera into it; both programs use the one database file meanwhile. While it
    // runs the workstation shows that it waits and takes no input.
    void pontaAPonta() {
        Station e;
        const QString original =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("SorvanCamera"));
        QVERIFY2(QFile::copy(original, e.cameraProgram()), qPrintable(original));
        e.open({QStringLiteral("000777"), QStringLiteral("TAVO")}); // stage "R", piece 1: no chooser
        const size_t before = e.w->catalogue().items().size();
        qputenv("SORVAN_TEST_CAPTURAR_E_SAIR", "1");
        QString modal;
        connect(&e.w->captureStation()->cameraProgram(), &capture::CameraProgramMethod::programStarted, this,
                [&](qint64) {
                    QTimer::singleShot(200, this, [&] {
                        if (QWidget* m = QApplication::activeModalWidget())
                            modal = m->objectName();
                    });
                });
        e.activateMethod5(180000);
        qunsetenv("SORVAN_TEST_CAPTURAR_E_SAIR");
        QCOMPARE(e.texts(), QStringList{});
        QCOMPARE(modal, QStringLiteral("fmEsperaCamera")); // modal: the main window takes no input
        QCOMPARE(e.w->catalogue().items().size(), before + 1);
        const QString stored = QString(e.w->catalogue().items().back().caminho).replace('\\', '/');
        QVERIFY2(QFile::exists(stored), qPrintable(stored));
        QVERIFY(!QImage(stored).isNull());
        QCOMPARE(e.currentPage(), QStringLiteral("tsEdicao"));
        QCOMPARE(e.storedMethod(), 4);
    }

    // Method 1 holds the first camera, which the camera program opens too: the workstation lets
    // go of it before the camera program starts, and method 1 connects again when it is used next.
    void theCameraProgramGetsTheCamera() {
        Station e;
        const QString original =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("SorvanCamera"));
        QVERIFY2(QFile::copy(original, e.cameraProgram()), qPrintable(original));
        e.open({QStringLiteral("000777"), QStringLiteral("TAVO")});
        const size_t before = e.w->catalogue().items().size();
        e.startMethod(0);
        capture::BoardCapturePage& board = e.w->captureStation()->boardPage();
        board.sbCapturaConectar()->click();
        QVERIFY(QTest::qWaitFor([&] { return board.buCapturaCapturar()->isEnabled(); }, 30000));
        QCOMPARE(board.Capture1().device(), 0);

        qputenv("SORVAN_TEST_CAPTURAR_E_SAIR", "1");
        e.activateMethod5(180000);
        qunsetenv("SORVAN_TEST_CAPTURAR_E_SAIR");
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
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("SORVAN_TEST_CAMERA", "1");
    // The test cameras are held across the workstation and the camera program it starts.
    QTemporaryDir cameraLocks;
    qputenv("SORVAN_TEST_CAMERA_TRAVAS", QFile::encodeName(cameraLocks.path()));
    QApplication app(argc, argv);
    TestHandoff test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_handoff.moc"
