// "Método 4": an A4 page at 300 dpi in colour from SANE's test scanner to "captura.jpg" (quality 85,
// written as the lines arrive, with the reduced picture for the page box), beside SANE's own
// scanimage writing the same page to a file plus libjpeg-turbo's encode of the same pixels. The runs
// are interleaved; the figures are medians. Nothing is asserted.
#include "bench/plainjpeg.h"
#include "bench/timing.h"
#include "platform/jpeg/jpeg.h"
#include "platform/scanner/sanescanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <vector>

using namespace sorvan;

namespace {

double millis(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// Takes the lines and does nothing with them: what the scan alone costs in this process.
class Discard final : public scanner::PageSink {
public:
    void begin(int, int, bool) override {}
    void addLines(const uchar*, int, qsizetype) override {}
    void finish(int) override {}
};

} // namespace

int main(int argc, char** argv) {
    qputenv("SANE_CONFIG_DIR", SORVAN_SANE_DIR);
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString capturePath = folder.filePath(QStringLiteral("captura.jpg"));
    const JpegSettings quality = JpegSettings::withQuality(85);

    scanner::Scanner device(QStringLiteral("test:0"));
    device.setOption(QStringLiteral("mode"), QStringLiteral("Color"));
    device.setOption(QStringLiteral("resolution"), 300);
    device.setOption(QStringLiteral("br-x"), 210.0);
    device.setOption(QStringLiteral("br-y"), 297.0);

    // The pixels the baseline's encoder is given: the same page, kept whole.
    QImage page;
    device.scanFirstPage(&page);
    std::printf("A4 300 dpi colour page: %dx%d (%.1f MB of pixels)\n", page.width(), page.height(),
                page.sizeInBytes() / 1e6);

    const QString pnm = folder.filePath(QStringLiteral("pagina.pnm"));
    const QStringList arguments{
        "-d", "test:0", "--mode", "Color", "--resolution", "300",          "-l", "0", "-t",
        "0",  "-x",     "210",    "-y",    "297",          "--format=pnm", "-o", pnm};
    auto scanimage = [&] {
        QProcess p;
        p.start(QStringLiteral("scanimage"), arguments);
        p.waitForFinished(-1);
    };
    auto oursRun = [&] {
        scanner::JpegPage sink(quality, 300);
        device.scanFirstPage(sink);
        QSaveFile output(capturePath);
        output.open(QIODevice::WriteOnly);
        output.write(sink.jpeg());
        output.commit();
    };

    constexpr int kRuns = 9;
    std::vector<unsigned char> memory; // the baseline encoder's output, kept between runs
    std::vector<double> ours, base, baseScan, baseEncode, scanOnly, whole, fromMemory;
    for (int i = 0; i < kRuns; ++i) {
        ours.push_back(millis(oursRun));
        const double s = millis(scanimage);
        const double e = millis([&] { bench::plainEncode(page, quality, memory); });
        baseScan.push_back(s);
        baseEncode.push_back(e);
        base.push_back(s + e);
        scanOnly.push_back(millis([&] {
            Discard discard;
            device.scanFirstPage(discard);
        }));
        // The writing alone: the page's lines handed over from memory.
        fromMemory.push_back(millis([&] {
            scanner::JpegPage sink(quality, 300);
            sink.begin(page.width(), page.height(), true);
            sink.addLines(page.constBits(), page.height(), page.bytesPerLine());
            sink.finish(page.height());
        }));
        // For comparison: the page first kept whole, then encoded and written.
        whole.push_back(millis([&] {
            QImage wholePage;
            device.scanFirstPage(&wholePage);
            saveJpeg(wholePage, capturePath, quality);
        }));
    }
    // The baseline is fair only if scanimage wrote the whole page.
    const qint64 expected = page.sizeInBytes();
    const qint64 written = QFileInfo(pnm).size();
    std::printf("scanimage wrote %lld bytes (page %lld bytes + header)\n", written, expected);

    std::printf("%-48s %9.1f ms\n", "scan to captura.jpg (ours)", bench::median(ours));
    std::printf("%-48s %9.1f ms\n", "  of which the scan alone, lines discarded", bench::median(scanOnly));
    std::printf("%-48s %9.1f ms\n", "  of which encoding and reducing, from memory",
                bench::median(fromMemory));
    std::printf("%-48s %9.1f ms\n", "  page kept whole, then encoded and written", bench::median(whole));
    std::printf("%-48s %9.1f ms  (scanimage %.1f + encode %.1f)\n",
                "baseline: scanimage to file + libjpeg encode", bench::median(base), bench::median(baseScan),
                bench::median(baseEncode));
    std::printf("\nratio scanner_a4_300 %.2f goal 1.3\n", bench::median(ours) / bench::median(base));
    return 0;
}
