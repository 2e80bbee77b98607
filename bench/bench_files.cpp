// How the file viewer copes with a folder of 500 photos: how soon the names are shown, how long until
// every thumbnail has arrived through the strip's loader, and how long the window ever waits meanwhile.
// Baselines from the same run, interleaved, medians of 7: a plain directory listing, and decoding the
// same reduced thumbnails one after the other on the calling thread.
#include "bench/timing.h"
#include "catalogue/strip/thumbnailsource.h"
#include "editing/files/imagesviewer.h"
#include "platform/jpeg/jpeg.h"
#include "tests/support/fixtures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace sorvan;

namespace {
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void row(const char* what, double ours, const char* baselineName, double baseline) {
    std::printf("%-40s %9.1f ms   %-40s %9.1f ms\n", what, ours, baselineName, baseline);
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    constexpr int kPhotos = 500;
    const QImage photo = test::patternImage(1600, 1200);
    for (int i = 0; i < kPhotos; ++i)
        saveJpeg(photo, dir.filePath(QStringLiteral("FOTO%1.JPG").arg(i)), JpegSettings::withQuality(85));
    std::printf("%d photos of 1600 x 1200 in one folder\n\n", kPhotos);

    QElapsedTimer t;
    const QStringList plain = QDir(dir.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files);

    // Ours and the baselines alternate, seven times; each run has a new viewer and a new loader (an
    // empty thumbnail cache, as when the folder is first opened).
    constexpr int kRuns = 7;
    std::vector<double> listings, namesShown, allArrived, sequential, waits, uiCpu;
    bool complete = true;
    for (int run = 0; run < kRuns; ++run) {
        t.restart();
        QDir(dir.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files);
        listings.push_back(t.nsecsElapsed() / 1e6);

        catalogue::ThumbnailLoader loader;
        editing::ImagesViewer viewer(loader);
        viewer.resize(1200, 142);
        viewer.show();
        QSignalSpy listed(&viewer, &editing::ImagesViewer::listed);
        // The window's longest wait: the longest gap between ticks of a 10 ms timer while the viewer
        // fills.
        qint64 last = 0, longestWait = 0;
        QElapsedTimer clock;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longestWait = std::max(longestWait, now - last);
            last = now;
        });
        clock.start();
        tick.start(10);
        t.restart();
        const double cpu0 = threadCpuMs();
        viewer.setFolder(dir.path());
        listed.wait(60000);
        namesShown.push_back(t.nsecsElapsed() / 1e6);
        // Sleeps between events (processEvents with a time returns when none is waiting: a loop
        // around it would spin and take a core from the decoders).
        while (loader.busy()) {
            QEventLoop pause;
            QTimer::singleShot(5, &pause, &QEventLoop::quit);
            pause.exec();
        }
        allArrived.push_back(t.nsecsElapsed() / 1e6);
        uiCpu.push_back(threadCpuMs() - cpu0);
        tick.stop();
        waits.push_back(double(longestWait));
        complete = complete && viewer.count() == kPhotos;

        t.restart();
        for (const QString& name : plain) {
            QImageReader reader(dir.filePath(name));
            reader.setScaledSize(QSize(1600, 1200).scaled(110, 110, Qt::KeepAspectRatio));
            reader.read();
        }
        sequential.push_back(t.nsecsElapsed() / 1e6);
    }

    using bench::median;
    row("names shown (worker listing)", median(namesShown), "QDir::entryList of the folder",
        median(listings));
    row("every thumbnail arrived (loader)", median(allArrived), "same decodes in turn on one thread",
        median(sequential));
    row("longest wait of the window while filling", median(waits), "a 10 ms timer's period", 10.0);
    row("  user-interface thread's CPU meanwhile", median(uiCpu), "every thumbnail arrived",
        median(allArrived));
    // Two cores decode: every thumbnail should arrive in well under the one-thread time.
    std::printf("\nratio files_thumbnails %.2f goal 0.6\n", median(allArrived) / median(sequential));
    return complete ? 0 : 1;
}
