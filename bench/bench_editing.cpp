// The editor's colour, geometry, variation grid and save on a 12-megapixel photograph, and the colour
// functions on a 24-megapixel one. Each figure is printed beside a baseline doing the same work on
// the same pixels, measured in the same run: the two are timed in turns (after one untimed run each,
// so that both find their buffers in place), and the medians of the turns are compared. Nothing is
// asserted; bench/run-all collects the "ratio" lines.
#include "bench/bands.h"
#include "bench/photo.h"
#include "bench/plainjpeg.h"
#include "bench/timing.h"
#include "editing/colour/colourcorrection.h"
#include "editing/colour/variationspage.h"
#include "editing/geometry/geometryediting.h"
#include "editing/saving/imagesaving.h"
#include "platform/annotation/annotationlayer.h"
#include "platform/imaging/colourops.h"
#include "platform/imaging/imageops.h"
#include "platform/imaging/imageview.h"
#include "platform/jpeg/jpeg.h"
#include "tests/support/scripteddialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace sorvan;
using namespace sorvan::editing;

namespace {

constexpr int kTurns = 9;

struct Ratio {
    std::string name;
    double value;
    double goal;
};
std::vector<Ratio> ratios;

double millis(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// `ours` and `baseline` timed in turns; prints both medians and keeps the ratio for the summary.
void compare(const char* name, const char* what, const std::function<void()>& ours, const char* baselineName,
             const std::function<void()>& baseline, double goal, int turns = kTurns) {
    ours();
    baseline();
    std::vector<double> a, b;
    for (int i = 0; i < turns; ++i) {
        a.push_back(millis(ours));
        b.push_back(millis(baseline));
    }
    const double o = bench::median(a), base = bench::median(b);
    std::printf("%-40s %8.1f ms   %-40s %8.1f ms   (%.2f x, goal %.2f)\n", what, o, baselineName, base,
                o / base, goal);
    std::fflush(stdout);
    ratios.push_back({name, o / base, goal});
}

// A straightforward RGB -> HSL -> RGB conversion in floats, the baseline for the HSL correction.
QRgb hslRoundTrip(QRgb p, float turn) {
    const float r = qRed(p) / 255.f, g = qGreen(p) / 255.f, b = qBlue(p) / 255.f;
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    float h = 0, s = 0;
    const float l = (mx + mn) / 2;
    if (d > 0) {
        s = l > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
        h = mx == r ? (g - b) / d + (g < b ? 6 : 0) : mx == g ? (b - r) / d + 2 : (r - g) / d + 4;
        h /= 6;
    }
    h = std::fmod(h + turn + 1.f, 1.f);
    auto channel = [](float pp, float q, float t) {
        t = t < 0 ? t + 1 : t > 1 ? t - 1 : t;
        return t < 1.f / 6   ? pp + (q - pp) * 6 * t
               : t < .5f     ? q
               : t < 2.f / 3 ? pp + (q - pp) * (2.f / 3 - t) * 6
                             : pp;
    };
    const float q = l < .5f ? l * (1 + s) : l + s - l * s, pp = 2 * l - q;
    auto byte = [](float v) { return int(std::clamp(v * 255.f + .5f, 0.f, 255.f)); };
    return qRgb(byte(channel(pp, q, h + 1.f / 3)), byte(channel(pp, q, h)),
                byte(channel(pp, q, h - 1.f / 3)));
}

// The float conversion of every pixel of `from` into `to`, rows split in bands over every core.
void hslInBands(const QImage& from, QImage& to, float turn) {
    to.detach(); // scanLine() on several threads must not detach
    bench::inBands(from.height(), [&](int, int first, int end) {
        for (int y = first; y < end; ++y) {
            const QRgb* s = reinterpret_cast<const QRgb*>(from.constScanLine(y));
            QRgb* d = reinterpret_cast<QRgb*>(to.scanLine(y));
            for (int x = 0; x < from.width(); ++x)
                d[x] = hslRoundTrip(s[x], turn);
        }
    });
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QSize size(4000, 3000);
    const QString path = dir.filePath(QStringLiteral("foto.jpg"));
    if (!bench::writePhoto(path, size)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("photograph %d x %d (%.0f megapixels), %d threads, medians of %d turns\n\n", size.width(),
                size.height(), size.width() * size.height() / 1e6, bench::coreThreads(), kTurns);

    ScriptedDialogs dialogs;
    ImageView view;
    view.resize(1200, 800);
    view.show();
    view.setFileName(path);
    AnnotationLayer layer(dialogs);
    layer.AttachToView(&view);
    // Wired as in the editor: a turn or a save makes the picture the base of later corrections.
    ColourCorrection colour(view);
    GeometryEditing geometryEditing(view, layer, dialogs);
    ImageSaving saving(view, layer, dialogs);
    QObject::connect(&geometryEditing, &GeometryEditing::changing, &colour, &ColourCorrection::finish);
    QObject::connect(&geometryEditing, &GeometryEditing::geometryChanged, &colour,
                     &ColourCorrection::newBase);
    QObject::connect(&saving, &ImageSaving::writing, &colour, &ColourCorrection::finish);
    QObject::connect(&saving, &ImageSaving::saved, &colour, &ColourCorrection::newBase);

    // Slider releases after the first correction: from the release to the result in the view.
    const QImage picture = view.image().copy();
    QImage target(picture.size(), QImage::Format_RGB32);
    ColourSliders v;
    int step = 0;
    auto release = [&](int ColourSliders::*field, int base) {
        return [&, field, base] {
            v.*field = base + (++step % 2);
            colour.apply(v);
            colour.finish();
        };
    };
    std::array<uchar, 256> lut{};
    for (int i = 0; i < 256; ++i)
        lut[size_t(i)] = uchar(std::min(255, i + 25));
    target.detach();
    const auto lutPass = [&] {
        bench::inBands(picture.height(), [&](int, int first, int end) {
            for (int y = first; y < end; ++y) {
                const QRgb* s = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
                QRgb* d = reinterpret_cast<QRgb*>(target.scanLine(y));
                for (int x = 0; x < picture.width(); ++x)
                    d[x] = qRgb(lut[qRed(s[x])], lut[qGreen(s[x])], lut[qBlue(s[x])]);
            }
        });
    };
    compare("editing_release_brightness", "slider release: brightness",
            release(&ColourSliders::brightness, 10), "plain lookup-table pass, every core", lutPass, 2.0);
    compare("editing_release_contrast", "slider release: contrast", release(&ColourSliders::contrast, 5),
            "plain lookup-table pass, every core", lutPass, 2.0);
    compare("editing_release_gamma", "slider release: gamma", release(&ColourSliders::gamma, 120),
            "plain lookup-table pass, every core", lutPass, 2.0);
    v = ColourSliders{};
    compare(
        "editing_release_hue", "slider release: hue", release(&ColourSliders::hue, 20),
        "float HSL conversion, every core", [&] { hslInBands(picture, target, 0.1f); }, 1.2);
    v = ColourSliders{};
    colour.apply(v);
    colour.finish();

    // Geometry against plain loops doing the same transform into a buffer already in place, in bands
    // over every core as ours.
    QImage turned(picture.height(), picture.width(), QImage::Format_RGB32);
    compare(
        "editing_quarter_turn", "quarter turn", [&] { geometryEditing.turn(); }, "plain loop, every core",
        [&] {
            const QImage& from = view.image(); // the same picture the turn starts from
            const int h = from.height();
            QImage& to = turned.size() == from.size().transposed() ? turned : target;
            uchar* bits = to.bits(); // detached here, once, not on the threads
            const qsizetype stride = to.bytesPerLine();
            bench::inBands(h, [&](int, int first, int end) {
                for (int y = first; y < end; ++y) {
                    const QRgb* s = reinterpret_cast<const QRgb*>(from.constScanLine(y));
                    for (int x = 0; x < from.width(); ++x)
                        reinterpret_cast<QRgb*>(bits + x * stride)[h - 1 - y] = s[x];
                }
            });
        },
        1.5);
    QImage mirrored(view.image().size(), QImage::Format_RGB32);
    mirrored.detach();
    compare(
        "editing_mirror", "mirror", [&] { geometryEditing.mirror(); }, "plain loop, every core",
        [&] {
            const QImage& from = view.image();
            bench::inBands(from.height(), [&](int, int first, int end) {
                for (int y = first; y < end; ++y) {
                    const QRgb* s = reinterpret_cast<const QRgb*>(from.constScanLine(y));
                    QRgb* d = reinterpret_cast<QRgb*>(mirrored.scanLine(y));
                    for (int x = 0, w = from.width(); x < w; ++x)
                        d[w - 1 - x] = s[x];
                }
            });
        },
        1.5);
    // The resized picture is a new one each time (its size differs): the baseline writes a new one too.
    const QSize halfSize = picture.size() / 2;
    compare(
        "editing_resize_50", "resize 50 %",
        [&] { (void)imageops::resized(picture, halfSize.width(), halfSize.height()); },
        "plain 2 x 2 averaging loop, every core",
        [&] {
            QImage half(halfSize, QImage::Format_RGB32);
            half.detach();
            bench::inBands(half.height(), [&](int, int first, int end) {
                for (int y = first; y < end; ++y) {
                    const QRgb* a = reinterpret_cast<const QRgb*>(picture.constScanLine(2 * y));
                    const QRgb* b = reinterpret_cast<const QRgb*>(picture.constScanLine(2 * y + 1));
                    QRgb* d = reinterpret_cast<QRgb*>(half.scanLine(y));
                    for (int x = 0; x < half.width(); ++x) {
                        auto avg = [&](int shift) {
                            return ((a[2 * x] >> shift & 0xFF) + (a[2 * x + 1] >> shift & 0xFF) +
                                    (b[2 * x] >> shift & 0xFF) + (b[2 * x + 1] >> shift & 0xFF) + 2) /
                                   4;
                        };
                        d[x] = qRgb(int(avg(16)), int(avg(8)), int(avg(0)));
                    }
                }
            });
        },
        1.5);

    // Variation grid: a click rebuilds the seven cells from the reduced copy.
    VariationsPage grid(dialogs);
    grid.tsCorVisualizarShow(path);
    grid.cbCorAlterarChange(ColourVariations::Saturation);
    int cell = 0;
    compare(
        "editing_grid_click", "variation grid rebuilt after a click",
        [&] { grid.Xpress2Click(1 + (++cell % 6)); }, "one reduced-scale decode of the file",
        [&] {
            QImageReader r(path);
            r.setScaledSize(
                size.scaled(VariationsPage::kReducedSide, VariationsPage::kReducedSide, Qt::KeepAspectRatio));
            (void)r.read();
        },
        1.5);

    // "Salvar" (no annotations to merge): encode, write, flush to disk and rename, against the same
    // work done plainly: libjpeg-turbo's own encode of the same pixels with the same settings and
    // threads into memory, then the bytes written with QSaveFile (which flushes to disk and renames).
    const JpegSettings jpeg = view.document().jpegSettings();
    std::vector<std::vector<unsigned char>> memory;
    std::vector<size_t> lengths;
    const QString plainSaved = dir.filePath(QStringLiteral("plain.jpg"));
    compare(
        "editing_save", "\"Salvar\" of the picture",
        [&] {
            dialogs.answer(QMessageBox::Yes);
            saving.JvXPButton2Click();
        },
        "libjpeg-turbo encode + QSaveFile, same threads",
        [&] {
            bench::plainEncodeAsOurs(view.image(), jpeg, memory, &lengths);
            QSaveFile file(plainSaved);
            file.open(QIODevice::WriteOnly);
            for (size_t k = 0; k < lengths.size(); ++k) // the bands' streams, one after another
                file.write(reinterpret_cast<const char*>(memory[k].data()), qint64(lengths[k]));
            file.commit();
        },
        1.2);

    // The colour functions on a 24-megapixel picture, each giving a new picture as the baseline does.
    const QImage large = bench::photo(QSize(6000, 4000), 2);
    compare(
        "editing_hsl_24mp", "hue/saturation/lightness, 24 MP",
        [&] { (void)colourops::adjustedHsl(large, 10, 10, 10); }, "float HSL pass, every core, 24 MP",
        [&] {
            QImage to(large.size(), QImage::Format_RGB32);
            hslInBands(large, to, 0.05f);
        },
        1.2);

    std::printf("\n");
    for (const Ratio& r : ratios)
        std::printf("ratio %s %.2f goal %.2f\n", r.name.c_str(), r.value, r.goal);
    return 0;
}
