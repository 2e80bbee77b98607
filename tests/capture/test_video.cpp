// The video units of the capture page, tsCapMCI: the video file of "Método 2" (frame count, the
// frame chosen on the track bar, its capture) and the video capture window of "Método 3" (driver
// order, grab as a bitmap that files as JPEG, driver dialogs), in the workstation's main window with
// a real laboratory database and the test-pattern cameras.
#include "capture/capturecontroller.h"
#include "capture/capturestation.h"
#include "capture/video/mcicapturepage.h"
#include "capture/video/videocap.h"
#include "capture/video/videocapdialogs.h"
#include "capture/video/videomci.h"
#include "catalogue/model/examcatalogue.h"
#include "data/db/dmvelmoimage.h"
#include "data/db/stages.h"
#include "platform/camera/camerasource.h"
#include "platform/error.h"
#include "platform/video/videofileview.h"
#include "platform/video/videoheader.h"
#include "tests/capture/avifixture.h"
#include "tests/capture/fakeboard.h"
#include "tests/capture/station.h"
#include "tests/support/chooseranswer.h"
#include "tests/support/laboratory.h"
#include "tests/support/scripteddialogs.h"
#include "workstation/fmvelmosorvan.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace sorvan;
using namespace sorvan::workstation;

namespace {

// A workstation on a fresh laboratory with `exam` open, started in `folder` (where "VIDEO.AVI" is
// looked for).
struct Station : test::CaptureStation {
    QString previousFolder = QDir::currentPath();

    Station(const QString& exam, const QString& folder) {
        QDir::setCurrent(folder);
        open({exam});
    }
    ~Station() {
        w.reset();
        QDir::setCurrent(previousFolder);
    }
    capture::CaptureStation& captureStation() const { return *w->captureStation(); }
    capture::MciCapturePage& page() const { return captureStation().mciPage(); }
    // Answers the stage and piece chooser with macroscopy, piece 1.
    void chooseMacro() { test::answerChooser(dialogs, QStringLiteral("A"), 1); }
    QString handBack() const {
        return QDir(lab.programFolder()).filePath(QStringLiteral("Capturadas/captura.jpg"));
    }
    // What the page says of the video file.
    QString videoStatus() const { return page().VideoLabel()->text(); }
    QString stored(int i) const {
        return QString(w->catalogue().items().at(size_t(i)).caminho).replace('\\', '/');
    }
};

QByteArray formatByContent(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.format();
}

// A camera that tells nothing about itself: no formats, sizes, inputs or settings.
class PlainCamera final : public CameraSource {
public:
    QList<CameraDeviceInfo> devices() const override {
        return {{QStringLiteral("simples"), QStringLiteral("Simples")}};
    }
    QList<QSize> resolutions(int) const override { return {}; }
    void open(int device, const QSize&) override { m_open = device == 0; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }

private:
    bool m_open = false;
};

} // namespace

class TestVideo : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { qunsetenv("SORVAN_TEST_CAMERA_REFUSE"); }

    void frameCount_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("count");
        QTest::newRow("video of 250 frames") << "video" << 250;
        QTest::newRow("first stream audio") << "audio-first" << -1;
        QTest::newRow("missing file") << "missing" << -1;
        QTest::newRow("text named .AVI") << "text" << -1;
        QTest::newRow("empty file") << "empty" << -1;
    }
    void frameCount() {
        QFETCH(QString, fixture);
        QFETCH(int, count);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("VIDEO.AVI"));
        if (fixture == QLatin1String("video"))
            QVERIFY(test::writeTestVideo(path));
        else if (fixture == QLatin1String("audio-first"))
            QVERIFY(test::writeTestVideo(path, 250, true));
        else if (fixture == QLatin1String("text"))
            QVERIFY(test::writeFile(path, "Lista de exames do dia\nnada de video aqui\n"));
        else if (fixture == QLatin1String("empty"))
            QVERIFY(test::writeFile(path, {}));
        QCOMPARE(readVideoHeader(path).frameCount, count);
    }

    // The video window on its own: the frame asked for last is the one shown (its colour tells its
    // number), at its start time; past the end the last frame stays; frames the decoder could not
    // deliver in time for a file closed since never show.
    void videoFileView_data() {
        QTest::addColumn<QList<int>>("asked"); // frames asked for in a row, without waiting
        QTest::addColumn<int>("shown");
        QTest::newRow("opened: first frame") << QList<int>{} << 0;
        QTest::newRow("one frame") << QList<int>{100} << 100;
        QTest::newRow("dragged over the track") << QList<int>{10, 60, 120, 180, 240, 199} << 199;
        QTest::newRow("last frame") << QList<int>{249} << 249;
        QTest::newRow("past the end") << QList<int>{400} << 249;
        QTest::newRow("back to the start") << QList<int>{150, 0} << 0;
    }
    void videoFileView() {
        QFETCH(QList<int>, asked);
        QFETCH(int, shown);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("VIDEO.AVI"));
        QVERIFY(test::writeTestVideo(path));
        std::unique_ptr<VideoFileView> view(VideoFileView::create());
        QSignalSpy failures(view.get(), &VideoFileView::failed);
        view->open(path, 25);
        for (int index : asked)
            view->showFrame(index);
        const auto isShown = [&] {
            return !view->shownFrame().isNull() &&
                   qAbs(view->shownFrame().pixelColor(10, 10).red() - test::frameColour(shown).red()) < 6;
        };
        QVERIFY2(QTest::qWaitFor(isShown, 30000),
                 qPrintable(QString::number(view->shownFrame().pixelColor(10, 10).red())));
        QCOMPARE(view->shownPosition(), shown * 40);
        QCOMPARE(view->shownFrame().size(), QSize(64, 48));
        QVERIFY(failures.isEmpty());

        // Another file opened before the frame asked for came: only the new file's frames show.
        const QString other = dir.filePath(QStringLiteral("OUTRO.AVI"));
        QVERIFY(test::writeTestVideo(other, 40));
        view->showFrame(230);
        view->open(other, 25);
        QList<int> reds;
        connect(view.get(), &VideoFileView::frameShown, view.get(),
                [&] { reds << view->shownFrame().pixelColor(10, 10).red(); });
        view->showFrame(30);
        QVERIFY(QTest::qWaitFor([&] { return !reds.isEmpty() && qAbs(reds.last() - 30) < 6; }, 30000));
        for (int red : reds)
            QVERIFY2(red < 40 + 6, qPrintable(QString::number(red)));
        view->close();
        QVERIFY(view->shownFrame().isNull());
    }

    // A file whose header is a video's but whose frames are not pictures: the window says why, and
    // the capture page says it cannot show the video.
    void videoFileUndecodable() {
        QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath(QStringLiteral("VIDEO.AVI"));
        QVERIFY(test::writeFile(
            path, test::mjpegAvi(25, 25, QSize(64, 48), [](int) { return QByteArray(300, char(0x5a)); })));
        std::unique_ptr<VideoFileView> view(VideoFileView::create());
        QSignalSpy failures(view.get(), &VideoFileView::failed);
        view->open(path, 25);
        QVERIFY(failures.wait(30000) || !failures.isEmpty());
        QVERIFY2(
            failures.first().first().toString().contains(QStringLiteral("não puderam ser decodificadas")),
            qPrintable(failures.first().first().toString()));
        QVERIFY(view->shownFrame().isNull());

        Station e(QStringLiteral("000888"), folder.path());
        e.startMethod(capture::kVideoFileMethod);
        QTRY_VERIFY_WITH_TIMEOUT(
            e.videoStatus().contains(QStringLiteral("Não foi possível mostrar o vídeo VIDEO.AVI.")), 30000);
        QVERIFY(!e.captureStation().videoMci().isOpen());
    }

    // "Método 3": the first test camera that accepts 15 frames per second is used; with none, the
    // page still shows and a capture says there was nothing to capture. A grab is a bitmap named
    // "captura.jpg", which files as a JPEG.
    void driverOrder_data() {
        QTest::addColumn<QByteArray>("refusing");
        QTest::addColumn<int>("driver");
        QTest::newRow("driver 0 used") << QByteArray() << 0;
        QTest::newRow("driver 0 refuses, driver 1 used") << QByteArray("0") << 1;
        QTest::newRow("none accepts") << QByteArray("0,1") << -1;
    }
    void driverOrder() {
        QFETCH(QByteArray, refusing);
        QFETCH(int, driver);
        qputenv("SORVAN_TEST_CAMERA_REFUSE", refusing);
        QTemporaryDir folder;
        Station e(QStringLiteral("000888"), folder.path());
        e.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.w.get()));
        e.startMethod(capture::kCaptureWindowMethod);
        QCOMPARE(e.currentPage(), QStringLiteral("tsCapMCI"));
        capture::VideoCap& cap = e.captureStation().videoCap();
        QVERIFY(cap.hasWindow());
        QCOMPARE(cap.connectedDriver(), driver);
        // The status label stays hidden; the page's status line shows the status.
        QVERIFY(e.page().isVisible());
        QVERIFY(!e.page().VideoLabel()->isVisible());
        QCOMPARE(e.page().statusLine()->text(), e.page().VideoLabel()->text());
        QVERIFY(e.page().statusLine()->isVisible());
        QVERIFY(e.page().statusLine()->text().startsWith(
            QLatin1String(driver < 0 ? "Nenhum dispositivo" : "Conectado")));
        // The video area was sized with the button panel's height as laid out, the page first shown.
        const int freeHeight = e.w->pgOperacoes()->height() - e.page().pnBuCapMet2e3()->height();
        QCOMPARE(e.page().VideoArea()->size(), QSize(int(std::lround(freeHeight * 1.333)), freeHeight - 8));
        if (driver < 0) {
            e.page().JvXPButton15()->click();
            QCOMPARE(e.messageTexts(), QStringList{capture::CaptureController::notCapturedText()});
            QVERIFY(!QFile::exists(e.handBack()));
            QCOMPARE(e.macroImages(QStringLiteral("000888")), 0);
            return;
        }
        QCOMPARE(cap.driverName(), QStringLiteral("Câmera de teste %1").arg(driver + 1));
        QCOMPARE(cap.source().frameRate(), 15);
        QVERIFY(QTest::qWaitFor([&] { return cap.hasPicture(); }, 30000));
        e.chooseMacro();
        e.page().JvXPButton15()->click();
        QCOMPARE(e.messageTexts(), QStringList{});
        QCOMPARE(formatByContent(e.handBack()), QByteArray("bmp"));
        QCOMPARE(e.macroImages(QStringLiteral("000888")), 1);
        QCOMPARE(formatByContent(e.stored(0)), QByteArray("jpeg"));
        // Filed, the method is activated again: the window is connected anew, live.
        QCOMPARE(cap.connectedDriver(), driver);
        QVERIFY(QTest::qWaitFor([&] { return cap.hasPicture(); }, 30000));
    }

    // The two dialogs change the device; a device without them disables their buttons for good.
    void driverDialogs() {
        QTemporaryDir folder;
        Station e(QStringLiteral("000888"), folder.path());
        e.startMethod(capture::kCaptureWindowMethod);
        capture::VideoCap& cap = e.captureStation().videoCap();
        QVERIFY(cap.HasFormatDialog());
        QVERIFY(cap.HasSourceDialog());
        QVERIFY(!cap.HasDisplayDialog());
        QVERIFY(e.page().VideoFormatBtn()->isEnabled());
        QVERIFY(e.page().VideoSourceBtn()->isEnabled());

        e.dialogs.answerDialog([](QDialog& d) {
            auto& f = static_cast<capture::VideoFormatDialog&>(d);
            f.formats()->setCurrentText(QStringLiteral("YUYV"));
            f.sizes()->setCurrentIndex(f.sizes()->findData(QSize(320, 240)));
            f.rates()->setCurrentIndex(f.rates()->findData(10));
            return int(QDialog::Accepted);
        });
        e.page().VideoFormatBtn()->click();
        QCOMPARE(cap.source().frameRate(), 10);
        QVERIFY(QTest::qWaitFor([&] { return cap.hasPicture(); }, 30000));
        QCOMPARE(cap.source().pixelFormats(0).indexOf(QStringLiteral("YUYV")), 1);

        e.dialogs.answerDialog([](QDialog& d) {
            auto& s = static_cast<capture::VideoSourceDialog&>(d);
            s.inputs()->setCurrentIndex(1);
            emit s.inputs()->activated(1);
            return int(QDialog::Accepted);
        });
        e.page().VideoSourceBtn()->click();
        QCOMPARE(cap.source().currentInput(), 1);
        QCOMPARE(e.messageTexts(), QStringList{});

        // A device with neither dialog: both answers false; without a window, true.
        ScriptedDialogs dialogs;
        capture::VideoCap plain(std::make_unique<PlainCamera>(), dialogs);
        QVERIFY(plain.HasFormatDialog() && plain.HasSourceDialog());
        QWidget area;
        area.resize(320, 240);
        plain.SetCaptureArea(&area);
        QVERIFY(plain.ConnectCapture());
        QCOMPARE(plain.connectedDriver(), 0);
        QVERIFY(!plain.HasFormatDialog());
        QVERIFY(!plain.HasSourceDialog());
        QVERIFY(!plain.GrabFrameToFile()); // no picture yet: nothing written
    }

    // "Método 2": the track bar runs over the video's frames, moving it shows that frame, and the
    // capture files the frame shown.
    void videoFileCapture() {
        QTemporaryDir folder;
        QVERIFY(test::writeTestVideo(QDir(folder.path()).filePath(QStringLiteral("VIDEO.AVI"))));
        Station e(QStringLiteral("000888"), folder.path());
        e.startMethod(capture::kVideoFileMethod);
        QCOMPARE(e.currentPage(), QStringLiteral("tsCapMCI"));
        QSlider* progressBar = e.page().VideoTBar();
        QVERIFY(progressBar->isEnabled());
        QCOMPARE(progressBar->minimum(), 0);
        QCOMPARE(progressBar->maximum(), 249);
        capture::VideoMci& mci = e.captureStation().videoMci();
        QVERIFY(QTest::qWaitFor([&] { return !mci.shownFrame().isNull(); }, 30000));
        QVERIFY(mci.shownFrame().pixelColor(10, 10).red() < 30); // frame 0

        // The video window sits 5 pixels up and left of the area's position, at the area's size.
        auto* ownerWindow = e.page().VideoArea()->findChild<VideoFileView*>();
        QVERIFY(ownerWindow);
        QCOMPARE(ownerWindow->geometry(),
                 QRect(e.page().VideoArea()->pos() - QPoint(5, 5), e.page().VideoArea()->size()));

        progressBar->setValue(200);
        QVERIFY(QTest::qWaitFor([&] { return qAbs(mci.shownFrame().pixelColor(10, 10).red() - 200) < 25; },
                                30000));
        const QColor shown = mci.shownFrame().pixelColor(10, 10);
        e.chooseMacro();
        e.page().JvXPButton15()->click();
        QCOMPARE(e.messageTexts(), QStringList{});
        QCOMPARE(e.macroImages(QStringLiteral("000888")), 1);
        const QImage filed(e.stored(0));
        QVERIFY(qAbs(filed.pixelColor(filed.width() / 2, filed.height() / 2).red() - shown.red()) < 10);

        // Filed, the method is activated again: the frame chosen stays, for the next capture too.
        QCOMPARE(progressBar->value(), 200);
        QCOMPARE(mci.shownFrame().pixelColor(10, 10), shown);
        e.chooseMacro();
        e.page().JvXPButton15()->click();
        QCOMPARE(e.messageTexts(), QStringList{});
        QCOMPARE(e.macroImages(QStringLiteral("000888")), 2);
        const QImage second(e.stored(1));
        QVERIFY(qAbs(second.pixelColor(second.width() / 2, second.height() / 2).red() - shown.red()) < 10);

        // Activated again and again: one video window, still on the frame chosen.
        e.startMethod(capture::kVideoFileMethod);
        e.startMethod(capture::kVideoFileMethod);
        QTRY_COMPARE_WITH_TIMEOUT(e.page().VideoArea()->findChildren<VideoFileView*>().size(), qsizetype(1),
                                  30000);
        QVERIFY(mci.isOpen());
        QCOMPARE(progressBar->value(), 200);
        // "Método 3" closes the video.
        e.startMethod(capture::kCaptureWindowMethod);
        QVERIFY(!mci.isOpen());
        QTRY_COMPARE_WITH_TIMEOUT(e.page().VideoArea()->findChildren<VideoFileView*>().size(), qsizetype(0),
                                  30000);
    }

    // "VIDEO.AVI" is looked up in the current folder first, then in the program folder (a program
    // started from a desktop menu runs in the home folder), in each with the name as given first and
    // then in any case. When there is none, the page says where it looked.
    void videoFileLookup_data() {
        QTest::addColumn<QString>("inCurrent");
        QTest::addColumn<QString>("inProgram");
        QTest::addColumn<QString>("found"); // "current/<name>", "program/<name>" or empty
        QTest::newRow("current folder") << "VIDEO.AVI"
                                        << ""
                                        << "current/VIDEO.AVI";
        QTest::newRow("current folder, other case") << "Video.avi"
                                                    << ""
                                                    << "current/Video.avi";
        QTest::newRow("program folder, other case") << ""
                                                    << "video.avi"
                                                    << "program/video.avi";
        QTest::newRow("program folder") << ""
                                        << "VIDEO.AVI"
                                        << "program/VIDEO.AVI";
        QTest::newRow("current folder first") << "video.avi"
                                              << "VIDEO.AVI"
                                              << "current/video.avi";
        QTest::newRow("none") << ""
                              << ""
                              << "";
    }
    void videoFileLookup() {
        QFETCH(QString, inCurrent);
        QFETCH(QString, inProgram);
        QFETCH(QString, found);
        QTemporaryDir current;
        Station e(QStringLiteral("000888"), current.path());
        const QString program = e.lab.programFolder();
        // Told apart by their length: 250 frames in the current folder, 40 in the program folder.
        if (!inCurrent.isEmpty())
            QVERIFY(test::writeTestVideo(QDir(current.path()).filePath(inCurrent), 250));
        if (!inProgram.isEmpty())
            QVERIFY(test::writeTestVideo(QDir(program).filePath(inProgram), 40));
        e.startMethod(capture::kVideoFileMethod);
        capture::VideoMci& mci = e.captureStation().videoMci();
        QSlider* progressBar = e.page().VideoTBar();
        if (found.isEmpty()) {
            QVERIFY(!progressBar->isEnabled());
            QVERIFY(!mci.isOpen());
            const QString text = e.videoStatus();
            QVERIFY2(text.contains(QStringLiteral("VIDEO.AVI não encontrado")), qPrintable(text));
            QVERIFY2(text.contains(QDir::toNativeSeparators(QDir(current.path()).absolutePath())),
                     qPrintable(text));
            QVERIFY2(text.contains(QDir::toNativeSeparators(QDir(program).absolutePath())), qPrintable(text));
            return;
        }
        const bool inCurrentFolder = found.startsWith(QLatin1String("current/"));
        const QString expected = QDir(inCurrentFolder ? current.path() : program)
                                     .absoluteFilePath(found.section(QLatin1Char('/'), 1));
        QCOMPARE(mci.path(), expected);
        QVERIFY(progressBar->isEnabled());
        QCOMPARE(progressBar->maximum(), inCurrentFolder ? 249 : 39);
        QVERIFY(QTest::qWaitFor([&] { return !mci.shownFrame().isNull(); }, 30000));
    }

    // With the file browser shown, the picture goes to the chosen file in the format its name asks for
    // (through the program folder's "captura.bmp"), and nothing is filed.
    void folderCapture_data() {
        QTest::addColumn<int>("metodo");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("Método 3 to JPEG")
            << int(capture::kCaptureWindowMethod) << "foto.jpg" << QByteArray("jpeg");
        QTest::newRow("Método 2 to PNG")
            << int(capture::kVideoFileMethod) << "quadro.png" << QByteArray("png");
    }
    void folderCapture() {
        QFETCH(int, metodo);
        QFETCH(QString, chosen);
        QFETCH(QByteArray, format);
        QTemporaryDir folder;
        QVERIFY(test::writeTestVideo(QDir(folder.path()).filePath(QStringLiteral("VIDEO.AVI"))));
        QTemporaryDir targetFolder;
        Station e(QStringLiteral("000888"), folder.path());
        e.w->pcPrincipal()->setCurrentIndex(1);
        e.w->findChild<QComboBox*>(QStringLiteral("cbMetodoCapturaArq"))->setCurrentIndex(metodo);
        e.w->findChild<QPushButton*>(QStringLiteral("JvXPButton7"))->click();
        QCOMPARE(e.currentPage(), QStringLiteral("tsCapMCI"));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return metodo == capture::kCaptureWindowMethod
                           ? e.captureStation().videoCap().hasPicture()
                           : !e.captureStation().videoMci().shownFrame().isNull();
            },
            30000));
        const QString file = QDir(targetFolder.path()).filePath(chosen);
        e.dialogs.answerText(file);
        e.page().JvXPButton15()->click();
        QCOMPARE(e.messageTexts(), QStringList{});
        QCOMPARE(formatByContent(file), format);
        QCOMPARE(formatByContent(QDir(e.lab.programFolder()).filePath(QStringLiteral("captura.bmp"))),
                 QByteArray("bmp"));
        QVERIFY(!QFile::exists(e.handBack()));
        QCOMPARE(e.macroImages(QStringLiteral("000888")), 0);
    }

    // No video, or a file that is no video: the page says so, the track bar is off, and a capture
    // says there is nothing to capture.
    void videoFileMissing_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("status");
        QTest::newRow("no VIDEO.AVI") << "missing"
                                      << "não encontrado";
        QTest::newRow("audio first") << "audio-first"
                                     << "não é um vídeo";
        QTest::newRow("text named VIDEO.AVI") << "text"
                                              << "não é um vídeo";
    }
    void videoFileMissing() {
        QFETCH(QString, fixture);
        QFETCH(QString, status);
        QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath(QStringLiteral("VIDEO.AVI"));
        if (fixture == QLatin1String("audio-first"))
            QVERIFY(test::writeTestVideo(path, 25, true));
        else if (fixture == QLatin1String("text"))
            QVERIFY(test::writeFile(path, "nada\n"));
        Station e(QStringLiteral("000888"), folder.path());
        e.startMethod(capture::kVideoFileMethod);
        QCOMPARE(e.currentPage(), QStringLiteral("tsCapMCI"));
        QVERIFY(!e.page().VideoTBar()->isEnabled());
        QVERIFY2(e.page().VideoLabel()->text().contains(status), qPrintable(e.page().VideoLabel()->text()));
        QVERIFY(!e.captureStation().videoMci().isOpen());
        e.page().JvXPButton15()->click();
        QCOMPARE(e.messageTexts(), QStringList{capture::CaptureController::notCapturedText()});
        QCOMPARE(e.macroImages(QStringLiteral("000888")), 0);
    }

    // A device unplugged during the preview: the window says so, and the next grab reports it; a
    // grab before any picture writes nothing.
    void deviceUnplugged() {
        ScriptedDialogs dialogs;
        auto* placa = new test::FakeBoard(1);
        capture::VideoCap cap(std::unique_ptr<CameraSource>(placa), dialogs);
        QWidget area;
        area.resize(320, 240);
        QLabel estado;
        cap.SetCaptureArea(&area);
        cap.SetStatusLabel(&estado);
        QVERIFY(cap.ConnectCapture());
        cap.StartPreview();
        QCOMPARE(cap.connectedDriver(), 0);
        QTemporaryDir folder;
        const QString grab = QDir(folder.path()).filePath(QStringLiteral("captura.jpg"));
        cap.SetGrabFileName(grab);
        QVERIFY(!cap.GrabFrameToFile());
        QVERIFY(!QFile::exists(grab));
        placa->show(test::flatFrame(Qt::green));
        QVERIFY(cap.GrabFrameToFile());
        QCOMPARE(formatByContent(grab), QByteArray("bmp"));
        QCOMPARE(QImage(grab).pixelColor(5, 5), QColor(Qt::green));

        placa->fail(QStringLiteral("cabo solto"));
        QVERIFY(!cap.hasPicture());
        QVERIFY(estado.text().contains(QStringLiteral("cabo solto")));
        QVERIFY(area.findChild<QWidget*>(QStringLiteral("JanelaCaptura"))
                    ->accessibleDescription()
                    .contains(QStringLiteral("deixou de responder")));
        try {
            cap.GrabFrameToFile();
            QFAIL("a grab from a lost device succeeded");
        } catch (const Error& e) {
            QCOMPARE(e.message(), estado.text());
        }
    }

    // A grab file name the system cannot hold is refused with the reason, never cut.
    void grabNameTooLong() {
        ScriptedDialogs dialogs;
        capture::VideoCap cap(createCameraSource(), dialogs);
        QWidget area;
        area.resize(320, 240);
        cap.SetCaptureArea(&area);
        QVERIFY(cap.ConnectCapture());
        QVERIFY(QTest::qWaitFor([&] { return cap.hasPicture(); }, 30000));
        QTemporaryDir folder;
        const QString tooLong =
            QDir(folder.path()).filePath(QString(300, QLatin1Char('a')) + QStringLiteral(".bmp"));
        cap.SetGrabFileName(tooLong);
        try {
            cap.GrabFrameToFile();
            QFAIL("a name of 304 characters was accepted");
        } catch (const Error& e) {
            QVERIFY(e.message().contains(QStringLiteral("longo demais")));
        }
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{});
    }
};

int main(int argc, char** argv) {
    // The test-pattern cameras, and a per-user store of this run only.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("SORVAN_TEST_CAMERA", "1");
    QApplication app(argc, argv);
    TestVideo test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_video.moc"
