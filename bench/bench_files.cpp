// How the file viewer copes with a folder of 500 photos: how soon the names are shown, how long until
// every thumbnail has arrived through the strip's loader, and how long the window ever waits meanwhile.
// Baselines from the same run: a plain directory listing, and decoding the same reduced thumbnails one
// after the other on the calling thread.
#include "catalogue/strip/thumbnailsource.h"
#include "editing/imagesviewer.h"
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

using namespace sorvan;

namespace {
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
    t.start();
    const QStringList plain = QDir(dir.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files);
    const double listing = t.nsecsElapsed() / 1e6;

    catalogue::ThumbnailLoader loader;
    editing::ImagesViewer viewer(loader);
    viewer.resize(1200, 142);
    viewer.show();
    QSignalSpy listed(&viewer, &editing::ImagesViewer::listed);
    // The window's longest wait: the longest gap between ticks of a 10 ms timer while the viewer fills.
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
    viewer.setFolder(dir.path());
    listed.wait(60000);
    const double names = t.nsecsElapsed() / 1e6;
    // Sleeps between events (processEvents with a time returns when none is waiting: a loop around
    // it would spin and take a core from the decoders).
    while (loader.busy()) {
        QEventLoop pause;
        QTimer::singleShot(5, &pause, &QEventLoop::quit);
        pause.exec();
    }
    const double all = t.nsecsElapsed() / 1e6;
    tick.stop();

    t.restart();
    for (const QString& name : plain) {
        QImageReader reader(dir.filePath(name));
        reader.setScaledSize(QSize(1600, 1200).scaled(110, 110, Qt::KeepAspectRatio));
        reader.read();
    }
    const double sequential = t.nsecsElapsed() / 1e6;

    row("names shown (worker listing)", names, "QDir::entryList of the folder", listing);
    row("every thumbnail arrived (loader)", all, "same decodes in turn on one thread", sequential);
    row("longest wait of the window while filling", double(longestWait), "a 10 ms timer's period", 10.0);
    // Two cores decode: every thumbnail should arrive in well under the one-thread time.
    std::printf("\nratio files_thumbnails %.2f goal 0.6\n", all / sequential);
    return viewer.count() == kPhotos ? 0 : 1;
}
