// The capture board's two costs: from "Capturar" to the frame file written, beside libjpeg-turbo's
// encode of the same frame at the same settings; and the live view's frame rate on a 1080p test
// pattern while thumbnails are decoded beside it (as when the strip loads), beside the camera's rate.
#include "bench/plainjpeg.h"
#include "bench/timing.h"
#include "platform/camera/capturecontrol.h"
#include "platform/camera/testpatterncamerasource.h"
#include "platform/imaging/imageio.h"
#include "platform/jpeg/jpeg.h"
#include "tests/support/fixtures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <cstdio>
#include <functional>

using namespace sorvan;

namespace {

double millis(const std::function<void()>& work, int runs = 7) {
    return bench::bestMillis(work, runs);
}

void row(const char* what, double ours, const char* unit, const char* baselineName, double baseline) {
    std::printf("%-46s %9.1f %-4s %-38s %9.1f %s\n", what, ours, unit, baselineName, baseline, unit);
}

// Paints of the control, counted.
class CountingControl : public CaptureControl {
public:
    using CaptureControl::CaptureControl;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* e) override {
        ++paints;
        CaptureControl::paintEvent(e);
    }
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QSize size(1920, 1080);

    CountingControl control(std::make_unique<TestPatternCameraSource>());
    control.resize(size);
    control.show();
    control.connectDevice(0);
    control.setCurrentResolution(0); // 1920 x 1080
    QElapsedTimer wait;
    wait.start();
    while (!control.hasPicture() && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!control.hasPicture()) {
        std::printf("the test-pattern camera gave no picture\n");
        return 1;
    }
    std::printf("frame %d x %d\n\n", control.videoWidth(), control.videoHeight());

    const QString file = QDir(dir.path()).filePath(QStringLiteral("Capturadas/captura.jpg"));
    QDir().mkpath(QFileInfo(file).path());
    const QImage frame = control.currentFrame();
    const double capture = millis([&] {
        QFile::remove(file);
        control.setFrameFile(file);
        control.captureFrame();
    });
    // Progressive: ours encodes it on one thread, and so does the plain encode.
    std::vector<unsigned char> memory;
    const double encode =
        millis([&] { bench::plainEncode(frame, CaptureControl::frameJpegSettings(), memory); });
    row("capture: frame to file (JPEG 32/36, 4:2:0, prog.)", capture, "ms",
        "libjpeg-turbo encode, same settings", encode);

    // Live view while thumbnails decode on the thread pool, as the strip does.
    QStringList pictures;
    for (int i = 0; i < 8; ++i) {
        const QString p = dir.filePath(QStringLiteral("foto%1.jpg").arg(i));
        saveJpeg(test::patternImage(4000, 3000), p, JpegSettings::withQuality(90));
        pictures.append(p);
    }
    int frames = 0;
    QObject::connect(&control.source(), &CameraSource::frameArrived, &control, [&] { ++frames; });
    control.paints = 0;
    QFuture<void> strip = QtConcurrent::map(pictures, [](const QString& p) {
        for (int round = 0; round < 4; ++round) {
            QImageReader reader(p);
            reader.setScaledSize(QSize(500, 375));
            reader.read();
        }
    });
    QElapsedTimer live;
    live.start();
    while (live.elapsed() < 4000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    strip.waitForFinished();
    const double seconds = live.elapsed() / 1000.0;
    row("live view, 1080p, strip loading: frames shown", control.paints / seconds, "/s",
        "camera's rate (frames delivered)", frames / seconds);
    std::printf("%-46s %9d\n", "  (nominal rate of the test-pattern camera)",
                TestPatternCameraSource::kFramesPerSecond);
    control.disconnectDevice();
    std::printf("\nratio capture_frame_file %.2f goal 1.2\n", capture / encode);
    // Frames the camera delivered per frame shown: 1 when the live view keeps up.
    std::printf("ratio capture_live_view %.2f goal 1.1\n", double(frames) / std::max(1, control.paints));
    return 0;
}
