// How the file viewer copes with a folder of 500 photos: how soon the names are shown, how long until
// every thumbnail has arrived through the strip's loader, and how long the window ever waits meanwhile.
// Baselines from the same run, interleaved, medians of 7: a plain directory listing, and decoding the
// same reduced thumbnails one after the other on the calling thread.
#include "bench/timing.h"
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
    constexpr int kFotos = 500;
    const QImage foto = test::patternImage(1600, 1200);
    for (int i = 0; i < kFotos; ++i)
        saveJpeg(foto, dir.filePath(QStringLiteral("FOTO%1.JPG").arg(i)), JpegSettings::withQuality(85));
    std::printf("%d photos of 1600 x 1200 in one folder\n\n", kFotos);

    QElapsedTimer t;
    const QStringList simples = QDir(dir.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files);

    // Ours and the baselines alternate, seven times; each run has a new viewer and a new loader (an
    // empty thumbnail cache, as when the folder is first opened).
    constexpr int kRuns = 7;
    std::vector<double> listagens, nomes, todas, sequenciais, esperas, interface;
    bool completo = true;
    for (int run = 0; run < kRuns; ++run) {
        t.restart();
        QDir(dir.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files);
        listagens.push_back(t.nsecsElapsed() / 1e6);

        catalogue::ThumbnailLoader carregador;
        editing::ImagesViewer viewer(carregador);
        viewer.resize(1200, 142);
        viewer.show();
        QSignalSpy listado(&viewer, &editing::ImagesViewer::listed);
        // The window's longest wait: the longest gap between ticks of a 10 ms timer while the viewer
        // fills.
        qint64 ultimo = 0, maiorEspera = 0;
        QElapsedTimer relogio;
        QTimer tique;
        QObject::connect(&tique, &QTimer::timeout, [&] {
            const qint64 agora = relogio.elapsed();
            maiorEspera = std::max(maiorEspera, agora - ultimo);
            ultimo = agora;
        });
        relogio.start();
        tique.start(10);
        t.restart();
        const double cpu0 = threadCpuMs();
        viewer.setFolder(dir.path());
        listado.wait(60000);
        nomes.push_back(t.nsecsElapsed() / 1e6);
        // Sleeps between events (processEvents with a time returns when none is waiting: a loop
        // around it would spin and take a core from the decoders).
        while (carregador.busy()) {
            QEventLoop pausa;
            QTimer::singleShot(5, &pausa, &QEventLoop::quit);
            pausa.exec();
        }
        todas.push_back(t.nsecsElapsed() / 1e6);
        interface.push_back(threadCpuMs() - cpu0);
        tique.stop();
        esperas.push_back(double(maiorEspera));
        completo = completo && viewer.count() == kFotos;

        t.restart();
        for (const QString& nome : simples) {
            QImageReader leitor(dir.filePath(nome));
            leitor.setScaledSize(QSize(1600, 1200).scaled(110, 110, Qt::KeepAspectRatio));
            leitor.read();
        }
        sequenciais.push_back(t.nsecsElapsed() / 1e6);
    }

    using bench::median;
    row("names shown (worker listing)", median(nomes), "QDir::entryList of the folder", median(listagens));
    row("every thumbnail arrived (loader)", median(todas), "same decodes in turn on one thread",
        median(sequenciais));
    row("longest wait of the window while filling", median(esperas), "a 10 ms timer's period", 10.0);
    row("  user-interface thread's CPU meanwhile", median(interface), "every thumbnail arrived",
        median(todas));
    // Two cores decode: every thumbnail should arrive in well under the one-thread time.
    std::printf("\nratio files_thumbnails %.2f goal 0.6\n", median(todas) / median(sequenciais));
    return completo ? 0 : 1;
}
