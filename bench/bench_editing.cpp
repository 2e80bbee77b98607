// The editor's colour, geometry, variation grid and save on a 12-megapixel photograph. Each figure is
// printed beside a baseline measured in the same run on the same pixels; nothing is asserted.
#include "bench/timing.h"
#include "editing/correcaocor.h"
#include "editing/paginavariacoes.h"
#include "editing/salvarimagem.h"
#include "platform/annotation/annotationlayer.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/imaging/imageops.h"
#include "platform/imaging/imageview.h"
#include "platform/jpeg/jpeg.h"
#include "tests/support/fixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>

using namespace sorvan;
using namespace sorvan::editing;

namespace {

double millis(const std::function<void()>& work, int runs = 5) {
    return bench::bestMillis(work, runs);
}

void row(const char* what, double ours, const char* baselineName, double baseline) {
    std::printf("%-40s %8.1f ms   %-40s %8.1f ms   (%.2f x)\n", what, ours, baselineName, baseline,
                ours / baseline);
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

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QSize size(4000, 3000);
    const QString path = dir.filePath(QStringLiteral("foto.jpg"));
    const JpegSettings jpeg = JpegSettings::fromFactors(10, 10, 2, false, false);
    saveJpeg(test::patternImage(size.width(), size.height()), path, jpeg);
    std::printf("picture %d x %d (%.0f megapixels), %u threads\n\n", size.width(), size.height(),
                size.width() * size.height() / 1e6, std::thread::hardware_concurrency());

    ImageView view;
    view.resize(1200, 800);
    view.show();
    view.setFileName(path);
    const QImage picture = view.image();
    QImage target(picture.size(), QImage::Format_RGB32);

    // Slider releases, after the first correction (buffers in place).
    CorrecaoCor cor(view);
    ValoresCor v;
    v.brilho = 10;
    cor.aplicar(v);
    std::array<uchar, 256> lut{};
    for (int i = 0; i < 256; ++i)
        lut[size_t(i)] = uchar(std::min(255, i + 25));
    const double lutPass = millis([&] {
        for (int y = 0; y < picture.height(); ++y) {
            const QRgb* s = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            QRgb* d = reinterpret_cast<QRgb*>(target.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                d[x] = qRgb(lut[qRed(s[x])], lut[qGreen(s[x])], lut[qBlue(s[x])]);
        }
    });
    int step = 0;
    row("slider release: brightness", millis([&] {
            v.brilho = 10 + (++step % 2);
            cor.aplicar(v);
        }),
        "plain lookup-table pass", lutPass);
    row("slider release: contrast", millis([&] {
            v.contraste = 5 + (++step % 2);
            cor.aplicar(v);
        }),
        "plain lookup-table pass", lutPass);
    row("slider release: gamma", millis([&] {
            v.gamma = 120 + (++step % 2);
            cor.aplicar(v);
        }),
        "plain lookup-table pass", lutPass);

    const double hslBaseline = millis(
        [&] {
            auto half = [&](int from, int to) {
                for (int y = from; y < to; ++y) {
                    const QRgb* s = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
                    QRgb* d = reinterpret_cast<QRgb*>(target.scanLine(y));
                    for (int x = 0; x < picture.width(); ++x)
                        d[x] = hslRoundTrip(s[x], 0.1f);
                }
            };
            std::thread other(half, 0, picture.height() / 2);
            half(picture.height() / 2, picture.height());
            other.join();
        },
        3);
    row("slider release: hue",
        millis(
            [&] {
                v.hue = 20 + (++step % 2);
                cor.aplicar(v);
            },
            3),
        "two-thread float HSL conversion", hslBaseline);
    v = ValoresCor{};
    cor.aplicar(v);

    // Geometry against plain loops doing the same transform.
    QImage turned(picture.height(), picture.width(), QImage::Format_RGB32);
    const double turnLoop = millis([&] {
        const int h = picture.height();
        for (int y = 0; y < h; ++y) {
            const QRgb* s = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                reinterpret_cast<QRgb*>(turned.scanLine(x))[h - 1 - y] = s[x];
        }
    });
    row("quarter turn", millis([&] { view.Rotate(270); }), "plain loop", turnLoop);
    const double mirrorLoop = millis([&] {
        for (int y = 0; y < picture.height(); ++y) {
            const QRgb* s = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            QRgb* d = reinterpret_cast<QRgb*>(target.scanLine(y));
            for (int x = 0, w = picture.width(); x < w; ++x)
                d[w - 1 - x] = s[x];
        }
    });
    row("mirror", millis([&] { view.Mirror(); }), "plain loop", mirrorLoop);
    QImage half(picture.width() / 2, picture.height() / 2, QImage::Format_RGB32);
    const double halfLoop = millis([&] {
        for (int y = 0; y < half.height(); ++y) {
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
    row("resize 50 %", millis([&] { imageops::resized(picture, half.width(), half.height()); }),
        "plain 2 x 2 averaging loop", halfLoop);

    // Variation grid: a click rebuilds seven cells from the reduced copy.
    ScriptedDialogs dialogs;
    PaginaVariacoesCor grade(dialogs);
    grade.tsCorVisualizarShow(path);
    grade.cbCorAlterarChange(VariacoesCor::Saturacao);
    const double reducedDecode = millis([&] {
        QImageReader r(path);
        r.setScaledSize(size.scaled(PaginaVariacoesCor::kLadoReduzido, PaginaVariacoesCor::kLadoReduzido,
                                    Qt::KeepAspectRatio));
        r.read();
    });
    int celula = 0;
    row("variation grid rebuilt after a click", millis([&] { grade.Xpress2Click(1 + (++celula % 6)); }),
        "one reduced-scale decode of the file", reducedDecode);

    // "Salvar" (no annotations to merge) against libjpeg-turbo encoding the same pixels.
    AnnotationLayer layer(dialogs);
    layer.AttachToView(&view);
    SalvarImagem salvar(view, layer, dialogs);
    const double ours = millis(
        [&] {
            dialogs.answer(QMessageBox::Yes);
            salvar.JvXPButton2Click();
        },
        3);
    row("\"Salvar\" of the picture", ours, "libjpeg-turbo encode, same pixels",
        millis([&] { encodeJpeg(view.image(), jpeg); }, 3));
    return 0;
}
