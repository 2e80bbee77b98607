// "Método 4": an A4 page at 300 dpi in colour from SANE's test scanner to "captura.jpg" (quality 85,
// encoded and written to the file as the lines arrive, with the reduced picture for the page box), beside the
// plain way in the same process: the page read through SANE's own calls on the same open handle into memory,
// then libjpeg-turbo's encode of those pixels, both on one thread as ours. scanimage writing the page to a
// file is shown for information. The runs are interleaved; the figures are medians. Nothing is asserted.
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
#include <memory>
#include <sane/sane.h>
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

// A page read the plain way: SANE's calls on the handle our scanner keeps open (its options set), the
// lines into one buffer that is kept.
class PlainScan {
public:
    explicit PlainScan(SANE_Handle handle) : m_handle(handle) {}

    // Scans one page into the buffer; the page as a picture over it (no copy).
    QImage scan() {
        SANE_Parameters p{};
        if (sane_start(m_handle) != SANE_STATUS_GOOD || sane_get_parameters(m_handle, &p) != SANE_STATUS_GOOD)
            return {};
        m_pixels.resize(size_t(p.bytes_per_line) * size_t(std::max(p.lines, 1)));
        size_t filled = 0;
        for (;;) {
            if (filled == m_pixels.size()) {
                if (p.lines >= 0) { // the page is all there: the next read says so
                    unsigned char rest[256];
                    SANE_Int ignored = 0;
                    while (sane_read(m_handle, rest, sizeof rest, &ignored) == SANE_STATUS_GOOD) {
                    }
                    break;
                }
                m_pixels.resize(m_pixels.size() * 2); // a scanner that did not know the length
            }
            SANE_Int got = 0;
            const SANE_Status status =
                sane_read(m_handle, m_pixels.data() + filled, SANE_Int(m_pixels.size() - filled), &got);
            filled += size_t(got);
            if (status != SANE_STATUS_GOOD)
                break;
        }
        sane_cancel(m_handle);
        return QImage(m_pixels.data(), p.pixels_per_line, int(filled / size_t(p.bytes_per_line)),
                      p.bytes_per_line, QImage::Format_RGB888);
    }

private:
    SANE_Handle m_handle;
    std::vector<unsigned char> m_pixels;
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

    PlainScan plain(static_cast<SANE_Handle>(device.nativeHandle()));
    const QImage page = plain.scan();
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
    // As "Método 4" does: the stream written to the file as the lines arrive, committed at the end.
    auto oursRun = [&] {
        auto output = std::make_shared<QSaveFile>(capturePath);
        output->open(QIODevice::WriteOnly);
        scanner::JpegPage sink(quality, 300, 1600, output);
        device.scanFirstPage(sink);
        output->commit();
    };

    constexpr int kRuns = 9;
    std::vector<unsigned char> memory; // the baseline encoder's output, kept between runs
    std::vector<double> ours, base, baseScan, baseEncode, scanimageRuns, scanOnly, whole, fromMemory;
    for (int i = 0; i < kRuns; ++i) {
        ours.push_back(millis(oursRun));
        QImage scanned;
        const double s = millis([&] { scanned = plain.scan(); });
        const double e = millis([&] { bench::plainEncode(scanned, quality, memory); });
        baseScan.push_back(s);
        baseEncode.push_back(e);
        base.push_back(s + e);
        scanimageRuns.push_back(millis(scanimage));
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
            saveJpeg(wholePage, folder.filePath(QStringLiteral("pagina.jpg")), quality);
        }));
    }
    std::printf("scanimage wrote %lld bytes (page %lld bytes + header)\n", QFileInfo(pnm).size(),
                page.sizeInBytes());

    std::printf("%-48s %9.1f ms\n", "scan to captura.jpg (ours)", bench::median(ours));
    std::printf("%-48s %9.1f ms\n", "  of which the scan alone, lines discarded", bench::median(scanOnly));
    std::printf("%-48s %9.1f ms\n", "  of which encoding and reducing, from memory",
                bench::median(fromMemory));
    std::printf("%-48s %9.1f ms\n", "  page kept whole, then encoded and written", bench::median(whole));
    std::printf("%-48s %9.1f ms  (scan %.1f + encode %.1f)\n",
                "baseline: SANE read into memory + libjpeg encode", bench::median(base),
                bench::median(baseScan), bench::median(baseEncode));
    std::printf("%-48s %9.1f ms\n", "  (information: scanimage to a PNM file)", bench::median(scanimageRuns));
    std::printf("\nratio scanner_a4_300 %.2f goal 1.3\n", bench::median(ours) / bench::median(base));
    return 0;
}
