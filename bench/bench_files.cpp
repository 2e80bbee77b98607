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
    constexpr int kFotos = 500;
    const QImage foto = test::patternImage(1600, 1200);
    for (int i = 0; i < kFotos; ++i)
        saveJpeg(foto, dir.filePath(QStringLiteral("FOTO%1.JPG").arg(i)), JpegSettings::withQuality(85));
    std::printf("%d photos of 1600 x 1200 in one folder\n\n", kFotos);

    QElapsedTimer t;
    t.start();
    const QStringList simples = QDir(dir.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files);
    const double listagem = t.nsecsElapsed() / 1e6;

    catalogue::ThumbnailLoader carregador;
    editing::ImagesViewer viewer(carregador);
    viewer.resize(1200, 142);
    viewer.show();
    QSignalSpy listado(&viewer, &editing::ImagesViewer::listed);
    // The window's longest wait: the longest gap between ticks of a 10 ms timer while the viewer fills.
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
    viewer.setFolder(dir.path());
    listado.wait(60000);
    const double nomes = t.nsecsElapsed() / 1e6;
    // Sleeps between events (processEvents with a time returns when none is waiting: a loop around
    // it would spin and take a core from the decoders).
    while (carregador.busy()) {
        QEventLoop pausa;
        QTimer::singleShot(5, &pausa, &QEventLoop::quit);
        pausa.exec();
    }
    const double todas = t.nsecsElapsed() / 1e6;
    tique.stop();

    t.restart();
    for (const QString& nome : simples) {
        QImageReader leitor(dir.filePath(nome));
        leitor.setScaledSize(QSize(1600, 1200).scaled(110, 110, Qt::KeepAspectRatio));
        leitor.read();
    }
    const double sequencial = t.nsecsElapsed() / 1e6;

    row("names shown (worker listing)", nomes, "QDir::entryList of the folder", listagem);
    row("every thumbnail arrived (loader)", todas, "same decodes in turn on one thread", sequencial);
    row("longest wait of the window while filling", double(maiorEspera), "a 10 ms timer's period", 10.0);
    // Two cores decode: every thumbnail should arrive in well under the one-thread time.
    std::printf("\nratio files_thumbnails %.2f goal 0.6\n", todas / sequencial);
    return viewer.count() == kFotos ? 0 : 1;
}
