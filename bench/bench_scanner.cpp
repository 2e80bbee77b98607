// "Método 4": an A4 page at 300 dpi in colour from SANE's test scanner to "captura.jpg" (quality 85),
// beside SANE's own scanimage writing the same page to a file plus libjpeg-turbo's encode of the same
// pixels. Figures only; nothing is asserted.
#include "bench/timing.h"
#include "platform/jpeg/jpeg.h"
#include "platform/scanner/sanescanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

using namespace sorvan;

namespace {

double millis(const std::function<void()>& work, int runs = 3) {
    return bench::bestMillis(work, runs);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("SANE_CONFIG_DIR", SORVAN_SANE_DIR);
    QCoreApplication app(argc, argv);
    QTemporaryDir pasta;
    const QString captura = pasta.filePath(QStringLiteral("captura.jpg"));

    scanner::Scanner aparelho(QStringLiteral("test:0"));
    aparelho.setOption(QStringLiteral("mode"), QStringLiteral("Color"));
    aparelho.setOption(QStringLiteral("resolution"), 300);
    aparelho.setOption(QStringLiteral("br-x"), 210.0);
    aparelho.setOption(QStringLiteral("br-y"), 297.0);
    QImage pagina;
    const double nosso = millis([&] {
        aparelho.scanFirstPage(&pagina);
        saveJpeg(pagina, captura, JpegSettings::withQuality(85));
    });

    const double soDigitalizar = millis([&] { aparelho.scanFirstPage(&pagina); });
    const double soGravar = millis([&] { saveJpeg(pagina, captura, JpegSettings::withQuality(85)); });
    std::printf("parts: scan %.1f ms, write JPEG %.1f ms\n", soDigitalizar, soGravar);

    const QString pnm = pasta.filePath(QStringLiteral("pagina.pnm"));
    const double scanimage = millis([&] {
        QProcess p;
        p.start(QStringLiteral("scanimage"),
                {"-d", "test:0", "--mode", "Color", "--resolution", "300", "-l", "0", "-t", "0", "-x", "210",
                 "-y", "297", "--format=pnm", "-o", pnm});
        p.waitForFinished(-1);
    });
    const double codificar = millis([&] { encodeJpeg(pagina, JpegSettings::withQuality(85)); });

    std::printf("A4 300 dpi colour page: %dx%d\n", pagina.width(), pagina.height());
    std::printf("%-44s %9.1f ms\n", "scan to captura.jpg (ours)", nosso);
    std::printf("%-44s %9.1f ms  (scanimage %.1f + encode %.1f)\n",
                "baseline: scanimage to file + libjpeg encode", scanimage + codificar, scanimage, codificar);
    std::printf("%-44s %9.2f (bound 1.3)\n", "ratio", nosso / (scanimage + codificar));
    return 0;
}
