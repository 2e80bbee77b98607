/*
 * Checks CameraView against a hand-driven FakeCameraSource, then the test-pattern and machine
 * camera sources, and the free helpers chooseFrameRateMode, sortDeviceIds, createCameraSource and
 * isVideoDeviceBusy. Most tests build a view with makeView, drive it with play, pause, stop and
 * setDeviceIndex, and push frames or failures through the fake. They then read the view's state
 * and text, the fake's log of openings and closings, and a grab of what the widget painted. Tests
 * that use the machine's own camera skip themselves unless QMediaDevices lists the inputs they
 * need.
 */
#include "platform/camera/cameraview.h"
#include "platform/camera/qtcamerasource.h"
#include "platform/camera/testpatterncamerasource.h"
#include "tests/platform/camera/fakecamerasource.h"

#include <QApplication>
#include <QMediaDevices>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace sorvan;
using sorvan::test::FakeCameraSource;
using sorvan::test::flatFrame;

namespace {

// The view takes ownership of the source, so camera is a non-owning pointer into what view holds
// and is only valid while view lives.
struct Rig {
    FakeCameraSource* camera;
    std::unique_ptr<CameraView> view;
};

// The raw pointer is taken before the move, because source is empty afterwards. The fixed 320 x
// 240 size is what the pixel positions checked in later tests are computed from.
Rig makeView(int devices) {
    auto source = std::make_unique<FakeCameraSource>(devices);
    FakeCameraSource* camera = source.get();
    auto view = std::make_unique<CameraView>(std::move(source));
    view->resize(320, 240);
    return {camera, std::move(view)};
}

// Whether anything but black was painted in the middle band of the view, where the state text goes.
bool showsText(QWidget& view) {
    // Scans only the middle third of the rows; for the 240-pixel-high view that is rows 80 to 159.
    // It returns on the first pixel whose grey level is above 128, so any bright glyph on the
    // black background counts.
    const QImage shot = view.grab().toImage();
    for (int y = shot.height() / 3; y < shot.height() * 2 / 3; ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) > 128)
                return true;
    return false;
}

// Emitting aboutToShow by hand lets entries the view fills in when the menu opens exist without a
// popup on screen. Matching is on the whole action text, so the caller must pass the exact label,
// multiplication sign included. It returns nullptr when no entry matches, and callers check for
// that with QVERIFY.
QAction* menuAction(CameraView& view, const QString& text) {
    QMenu* menu = view.settingsButton()->menu();
    emit menu->aboutToShow();
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

class TestCameraView : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a device count, an optional failure raised right after play, and the state
    // and text expected. For Failed, the text is a fixed line followed by the detail handed to
    // fail(), after a newline.
    void stateIsWrittenInTheView_data() {
        QTest::addColumn<int>("devices");
        QTest::addColumn<int>("failure"); // -1 none, else CameraSource::Failure
        QTest::addColumn<CameraView::State>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("machine without camera")
            << 0 << -1 << CameraView::State::NoCamera << QStringLiteral("Nenhuma câmera encontrada");
        QTest::newRow("device opening, no frame yet")
            << 1 << -1 << CameraView::State::Starting << QStringLiteral("Iniciando a câmera...");
        QTest::newRow("device held by another program")
            << 1 << int(CameraSource::Failure::Busy) << CameraView::State::Busy
            << QStringLiteral("A câmera está em uso por outro programa");
        QTest::newRow("device fails to start")
            << 1 << int(CameraSource::Failure::Other) << CameraView::State::Failed
            << QStringLiteral("Não foi possível abrir a câmera\nformato recusado");
    }
    // fail() releases the device and emits failed synchronously, so the state can be read at once
    // without running events. In every one of these states nothing has been shown, so capture must
    // refuse and leave the captured bitmap null.
    void stateIsWrittenInTheView() {
        QFETCH(int, devices);
        QFETCH(int, failure);
        QFETCH(CameraView::State, state);
        QFETCH(QString, text);
        Rig rig = makeView(devices);
        rig.view->play();
        if (failure >= 0)
            rig.camera->fail(CameraSource::Failure(failure), QStringLiteral("formato recusado"));
        QCOMPARE(rig.view->state(), state);
        QCOMPARE(rig.view->stateText(), text);
        QVERIFY(showsText(*rig.view));
        QVERIFY(!rig.view->hasPicture());
        QVERIFY(!rig.view->capture());
        QVERIFY(rig.view->capturedBitmap().isNull());
    }

    // One 800 x 600 frame moves the view from Starting to Live. After pause the fake is still open
    // and still emits the blue frame, yet capture must return the red frame that was frozen. It
    // returns it at camera size, not at the 320 x 240 view size.
    void pauseFreezesAndCaptureTakesTheShownFrameAtCameraResolution() {
        Rig rig = makeView(1);
        rig.view->play();
        QCOMPARE(rig.camera->log, QStringList{"open 0"});
        rig.camera->show(flatFrame(Qt::red, QSize(800, 600)));
        QCOMPARE(rig.view->state(), CameraView::State::Live);
        QVERIFY(rig.view->stateText().isEmpty());

        rig.view->pause();
        rig.camera->show(flatFrame(Qt::blue, QSize(800, 600)));
        QVERIFY(rig.view->capture());
        QCOMPARE(rig.view->capturedBitmap().size(), QSize(800, 600));
        QCOMPARE(rig.view->capturedBitmap().pixelColor(400, 300), QColor(Qt::red));
        // The frozen frame is what the view paints, stretched proportionally into 320 x 240.
        const QImage shot = rig.view->grab().toImage();
        // 800 x 600 and 320 x 240 share the 4:3 ratio, so the scaled picture fills the view and
        // even the corner pixels are red, with no black bars.
        QCOMPARE(shot.pixelColor(2, 2), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(317, 237), QColor(Qt::red));

        // Resuming after pause must not call open again, which is why the log still holds a single
        // entry.
        rig.view->play();
        QCOMPARE(rig.camera->log, QStringList{"open 0"}); // resumed, not reopened
        rig.camera->show(flatFrame(Qt::green, QSize(800, 600)));
        QVERIFY(rig.view->capture());
        QCOMPARE(rig.view->capturedBitmap().pixelColor(0, 0), QColor(Qt::green));

        // stop closes the source, and capture is refused from then on.
        rig.view->stop();
        QVERIFY(!rig.camera->isOpen());
        QCOMPARE(rig.view->state(), CameraView::State::Stopped);
        QVERIFY(!rig.view->capture());
    }

    // A 200 x 100 frame in a 400 x 100 view is limited by height: the scale is 1 and the picture
    // sits centred across x 100 to 300. That leaves black bars at x 5 and x 394, with white at x
    // 200.
    void pictureIsLetterboxedNotDistorted() {
        Rig rig = makeView(1);
        rig.view->resize(400, 100);
        rig.view->play();
        rig.camera->show(flatFrame(Qt::white, QSize(200, 100)));
        const QImage shot = rig.view->grab().toImage();
        QCOMPARE(shot.pixelColor(5, 50), QColor(Qt::black));
        QCOMPARE(shot.pixelColor(200, 50), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(394, 50), QColor(Qt::black));
    }

    // Choosing a device before play opens nothing. While live, a change closes the held device
    // before opening the new one, giving the three log entries. The state drops back to Starting
    // so no frame of the old camera stays on screen.
    void choosingADeviceRestartsOnlyAnActiveView() {
        Rig rig = makeView(2);
        rig.view->setDeviceIndex(1);
        QVERIFY(rig.camera->log.isEmpty());
        rig.view->play();
        rig.camera->show(flatFrame(Qt::red));
        rig.view->setDeviceIndex(0);
        QCOMPARE(rig.camera->log, (QStringList{"open 1", "close 1", "open 0"}));
        QCOMPARE(rig.view->state(), CameraView::State::Starting);
        QVERIFY(!rig.view->hasPicture()); // no frame of the other camera is left on screen

        // After a Busy failure the fake holds nothing, and choosing the same index again is not
        // ignored: it opens device 0 anew.
        rig.camera->fail(CameraSource::Failure::Busy);
        rig.view->setDeviceIndex(0); // the same camera again: tried anew
        QCOMPARE(rig.view->state(), CameraView::State::Starting);
        QCOMPARE(rig.camera->openDevice(), 0);

        // Index 5 is beyond the two fake devices. The message numbers cameras from one, so it
        // names camera 6.
        rig.view->setDeviceIndex(5);
        QCOMPARE(rig.view->state(), CameraView::State::NoCamera);
        QCOMPARE(rig.view->stateText(), QStringLiteral("Câmera 6 não encontrada"));
    }

    // The menu lists each device by its description and each size the source offers, so "Câmera
    // falsa 2" is index 1 and "320 × 240" is the fake's smaller size. Choosing a size reopens the
    // same device at that size. The entry is looked up again after the change to check its mark.
    void settingsButtonChoosesDeviceAndResolution() {
        Rig rig = makeView(2);
        rig.view->play();
        QAction* second = menuAction(*rig.view, QStringLiteral("Câmera falsa 2"));
        QVERIFY(second);
        second->trigger();
        QCOMPARE(rig.view->deviceIndex(), 1);
        QCOMPARE(rig.camera->openDevice(), 1);

        QAction* small = menuAction(*rig.view, QStringLiteral("320 × 240"));
        QVERIFY(small);
        small->trigger();
        QCOMPARE(rig.camera->openDevice(), 1);
        QCOMPARE(rig.camera->openResolution(), QSize(320, 240));
        QVERIFY(menuAction(*rig.view, QStringLiteral("320 × 240"))->isChecked());
    }

    // The settings button is reached with Tab like any control, and the state painted over the
    // picture is readable by a screen reader.
    void settingsButtonIsReachedByKeyboard() {
        // A real, active window is needed for Tab to move keyboard focus. The view is parented to
        // it, so the window deletes it, and its zero-device source makes play end in NoCamera.
        QWidget window;
        auto* before = new QPushButton(QStringLiteral("Antes"), &window);
        auto source = std::make_unique<FakeCameraSource>(0);
        auto* view = new CameraView(std::move(source), &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(view);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        // QTRY_VERIFY polls because the focus change may only land after further events are
        // processed.
        QTRY_VERIFY(view->settingsButton()->hasFocus());

        view->play();
        QCOMPARE(view->state(), CameraView::State::NoCamera);
        QCOMPARE(view->accessibleDescription(), QStringLiteral("Nenhuma câmera encontrada"));
    }

    // setDeviceCount emits devicesChanged. A view left in NoCamera reacts by opening the new
    // device 0 straight away, with no further play call.
    void cameraPluggedInLaterStarts() {
        Rig rig = makeView(0);
        rig.view->play();
        QCOMPARE(rig.view->state(), CameraView::State::NoCamera);
        rig.camera->setDeviceCount(1);
        QCOMPARE(rig.view->state(), CameraView::State::Starting);
        QCOMPARE(rig.camera->openDevice(), 0);
    }

    // frame() is a pure function of its arguments: the same three give equal pictures, while a
    // different first or third argument changes the picture. An opened source delivers frames
    // through the event loop, hence the spy wait. Device 1's first frame equals frame(1, size, 1).
    void testPatternCamerasDifferAndNumberTheirFrames() {
        const QSize size(320, 240);
        const QImage first = TestPatternCameraSource::frame(0, size, 1);
        QCOMPARE(first.size(), size);
        QVERIFY(first != TestPatternCameraSource::frame(1, size, 1));
        QVERIFY(first != TestPatternCameraSource::frame(0, size, 2));
        QCOMPARE(first, TestPatternCameraSource::frame(0, size, 1));

        TestPatternCameraSource source;
        QCOMPARE(source.devices().size(), 2);
        QSignalSpy frames(&source, &CameraSource::frameArrived);
        source.open(1, size);
        QVERIFY(frames.wait());
        QCOMPARE(frames.first().first().value<QImage>(), TestPatternCameraSource::frame(1, size, 1));
        source.close();
        QVERIFY(!source.isOpen());
    }

    // A device streams to one holder, as a V4L2 driver does: a second opening of a test camera, by
    // another source of the program, stays closed and reports it busy; the other camera opens, and
    // the first opens again once it is let go.
    void testCameraHasOneHolder() {
        // The second open of device 0 leaves the source closed at once, but its Busy failure
        // arrives only when events run, which is why failures.wait() follows. Device 1 opens fine,
        // and device 0 opens once holder lets go. The final count shows that no late failure from
        // the refused attempt arrives after the successful open.
        TestPatternCameraSource holder;
        TestPatternCameraSource second;
        holder.open(0, QSize());
        QSignalSpy failures(&second, &CameraSource::failed);
        second.open(0, QSize());
        QVERIFY(!second.isOpen());
        QVERIFY(failures.wait());
        QCOMPARE(failures.first().first().value<CameraSource::Failure>(), CameraSource::Failure::Busy);
        second.open(1, QSize());
        QVERIFY(second.isOpen());
        holder.close();
        second.open(0, QSize());
        QVERIFY(second.isOpen());
        QSignalSpy frames(&second, &CameraSource::frameArrived);
        QVERIFY(frames.wait());
        QCOMPARE(failures.size(), 1);
    }

    // Method 3 asks for 15 frames per second without changing the picture: only the modes of the
    // resolution and pixel format in use are chosen from.
    void frameRateKeepsResolutionAndFormat_data() {
        // In each row the last two numbers of a mode are the lowest and highest frame rate it
        // allows, and the target rate is 15. With current 2 (HD YUYV 10-10), only index 3 keeps
        // both size and format and covers 15. When the mode in use already covers 15 it stays
        // chosen, even if a narrower one exists. When it does not, {10, 20} beats {5, 30} because
        // it is the narrower range.
        const QSize vga(640, 480), hd(1280, 720);
        const QString yuyv = QStringLiteral("YUYV"), mjpg = QStringLiteral("Jpeg");
        QTest::addColumn<QList<CameraMode>>("modes");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("chosen");
        QTest::newRow("the mode in use covers 15")
            << QList<CameraMode>{{hd, yuyv, 5, 30}, {hd, yuyv, 15, 15}} << 0 << 0;
        QTest::newRow("another rate of the same size and format") << QList<CameraMode>{{vga, yuyv, 15, 15},
                                                                                       {hd, mjpg, 15, 15},
                                                                                       {hd, yuyv, 10, 10},
                                                                                       {hd, yuyv, 15, 15},
                                                                                       {hd, yuyv, 30, 30}}
                                                                  << 2 << 3;
        QTest::newRow("narrowest range of the same kind")
            << QList<CameraMode>{{hd, yuyv, 30, 30}, {hd, yuyv, 5, 30}, {hd, yuyv, 10, 20}} << 0 << 2;
        QTest::newRow("only other sizes or formats give 15: refused")
            << QList<CameraMode>{{hd, yuyv, 10, 10}, {vga, yuyv, 15, 15}, {hd, mjpg, 15, 15}} << 0 << -1;
        QTest::newRow("mode in use unknown") << QList<CameraMode>{{hd, yuyv, 15, 15}} << -1 << -1;
    }
    void frameRateKeepsResolutionAndFormat() {
        QFETCH(QList<CameraMode>, modes);
        QFETCH(int, current);
        // QTEST compares the result with the "chosen" column of the current row.
        QTEST(chooseFrameRateMode(modes, current, 15), "chosen");
    }

    void testCamerasOnlyWhenAsked() {
        // The SORVAN_TEST_CAMERA variable switches createCameraSource between two test cameras
        // ("1") and the machine's own inputs ("0"). In the second case the count must match what
        // QMediaDevices lists, and no id may carry the test prefix.
        qputenv("SORVAN_TEST_CAMERA", "1");
        const QList<CameraDeviceInfo> test = createCameraSource()->devices();
        QCOMPARE(test.size(), 2);
        QCOMPARE(test[0].description, QStringLiteral("Câmera de teste 1"));

        qputenv("SORVAN_TEST_CAMERA", "0");
        const QList<CameraDeviceInfo> machine = createCameraSource()->devices();
        QCOMPARE(machine.size(), QMediaDevices::videoInputs().size());
        for (const CameraDeviceInfo& d : machine)
            QVERIFY(!d.id.startsWith(QLatin1String("teste:")));
        // The variable is cleared so later tests see the default choice of source.
        qunsetenv("SORVAN_TEST_CAMERA");
    }

    // Runs only where a camera is attached: the real back end opens it and shows its frames, or
    // says that another program holds it.
    void machineCameraShowsItsPicture() {
        // Opening a real camera can take a while, so the state is polled for up to 15 seconds. If
        // the source offers resolutions, the captured frame must be one of them; an empty list
        // accepts any size.
        if (QMediaDevices::videoInputs().isEmpty())
            QSKIP("this machine has no camera");
        CameraView view(std::make_unique<QtCameraSource>());
        view.play();
        QTRY_VERIFY_WITH_TIMEOUT(view.state() != CameraView::State::Starting, 15000);
        if (view.state() == CameraView::State::Busy)
            QSKIP("the camera is held by another program");
        QCOMPARE(view.state(), CameraView::State::Live);
        QVERIFY(view.capture());
        const QList<QSize> offered = view.source().resolutions(0);
        QVERIFY(offered.isEmpty() || offered.contains(view.capturedBitmap().size()));
        view.stop();
        QVERIFY(!view.source().isOpen());
    }

    // Numeric order, not byte order: as plain strings, "/dev/video10" would sort before
    // "/dev/video2".
    void machineCamerasAreNumberedInNaturalOrder() {
        QList<QByteArray> ids{"/dev/video10", "/dev/video2", "/dev/video0", "/dev/video1"};
        sortDeviceIds(ids);
        QCOMPARE(ids, (QList<QByteArray>{"/dev/video0", "/dev/video1", "/dev/video2", "/dev/video10"}));
    }

    // Only meaningful on a machine with no camera listed. The busy check on a path that does not
    // exist must answer false rather than busy.
    void machineWithoutCameraSaysSo() {
        if (!QMediaDevices::videoInputs().isEmpty())
            QSKIP("this machine has a camera");
        CameraView view(std::make_unique<QtCameraSource>());
        view.resize(320, 240);
        view.play();
        QCOMPARE(view.state(), CameraView::State::NoCamera);
        QCOMPARE(view.stateText(), QStringLiteral("Nenhuma câmera encontrada"));
        QVERIFY(!view.capture());
        QVERIFY(!isVideoDeviceBusy("/dev/video-que-nao-existe"));
    }
};

// CameraView is a widget and the tests grab it, so a QApplication must exist before any test runs.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestCameraView t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_camera_view.moc"
