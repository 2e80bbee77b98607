// The video units' two costs: a grab of the capture window to its bitmap file, beside writing the
// same frame as BMP from memory; and the frame count of a 10-minute AVI, beside libavformat's own
// header read of that file (the count must not decode frames).
#include "bench/timing.h"
#include "capture/video/videocap.h"
#include "platform/camera/testpatterncamerasource.h"
#include "platform/video/videoheader.h"
#include "tests/capture/avifixture.h"
#include "tests/support/scripteddialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <functional>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace sorvan;

namespace {

double millis(const std::function<void()>& work, int runs = 9) {
    return bench::bestMillis(work, runs);
}

void row(const char* what, double ours, const char* baselineName, double baseline) {
    std::printf("%-44s %9.2f ms   %-36s %9.2f ms   ratio %.2f\n", what, ours, baselineName, baseline,
                ours / baseline);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;

    // Grab: the capture window on the first test-pattern camera, at each size it offers.
    ScriptedDialogs dialogs;
    auto* camera = new TestPatternCameraSource;
    capture::VideoCap cap{std::unique_ptr<CameraSource>(camera), dialogs};
    QWidget area;
    area.resize(640, 480);
    cap.SetCaptureArea(&area);
    cap.ConnectCapture();
    cap.StartPreview();
    const QString grab = QDir(dir.path()).filePath(QStringLiteral("captura.jpg"));
    const QString plain = QDir(dir.path()).filePath(QStringLiteral("plain.bmp"));
    cap.SetGrabFileName(grab);
    for (const QSize size : {QSize(640, 480), QSize(1920, 1080)}) {
        camera->open(cap.connectedDriver(), size);
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 10000 && cap.currentFrame().size() != size)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!cap.hasPicture() || cap.currentFrame().size() != size) {
            std::printf("the test-pattern camera gave no picture\n");
            return 1;
        }
        const QImage frame = cap.currentFrame();
        const double ours = millis([&] {
            cap.GrabFrameToFile();
            cap.ResumePreview();
        });
        const double base = millis([&] { frame.save(plain, "BMP"); });
        const QByteArray what =
            QStringLiteral("grab to file (BMP), %1 x %2").arg(size.width()).arg(size.height()).toUtf8();
        row(what.constData(), ours, "QImage BMP save of a frame in memory", base);
    }
    cap.DisconnectCapture();

    // Frame count: 10 minutes at 25 frames per second of small Motion-JPEG frames.
    const QString video = QDir(dir.path()).filePath(QStringLiteral("VIDEO.AVI"));
    const QByteArray jpeg = test::jpegFrame(Qt::gray, QSize(64, 48));
    const int frames = 10 * 60 * 25;
    test::writeFile(video, test::mjpegAvi(frames, 25, QSize(64, 48), [&](int) { return jpeg; }));
    int count = 0;
    const double ours = millis([&] { count = readVideoHeader(video).frameCount; });
    const QByteArray path = QFile::encodeName(video);
    const double base = millis([&] {
        AVFormatContext* context = nullptr;
        if (avformat_open_input(&context, path.constData(), nullptr, nullptr) == 0)
            avformat_close_input(&context);
    });
    std::printf("\n10-minute AVI: %d frames, %.1f MB\n", count, QFileInfo(video).size() / 1e6);
    row("VideoFrameCount", ours, "avformat_open_input + close", base);
    return 0;
}
