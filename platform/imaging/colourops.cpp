#include "platform/imaging/colourops.h"

#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace sorvan::colourops {

namespace {

using Lut = std::array<uchar, 256>;

// Runs `work(firstRow, endRow)` over bands of rows on the global thread pool.
template <typename Work> void inBands(int height, Work work) {
    constexpr int kBand = 64;
    std::vector<int> starts;
    for (int y = 0; y < height; y += kBand)
        starts.push_back(y);
    QtConcurrent::blockingMap(starts, [&](int start) { work(start, std::min(height, start + kBand)); });
}

// A private copy to work on. It is detached here, on the calling thread: scanLine() on a shared
// image detaches, and the bands must not race to do that.
QImage working(const QImage& image) {
    QImage copy =
        image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    copy.detach();
    return copy;
}

QRgb* row(uchar* bits, qsizetype bytesPerLine, int y) {
    return reinterpret_cast<QRgb*>(bits + bytesPerLine * y);
}

// Every pixel of a working copy of `image` replaced by `f(pixel)`, in bands on the thread pool.
template <typename F> QImage mapPixels(const QImage& image, F f) {
    QImage result = working(image);
    const int width = result.width();
    uchar* bits = result.bits();
    const qsizetype stride = result.bytesPerLine();
    inBands(result.height(), [&](int from, int to) {
        for (int y = from; y < to; ++y) {
            QRgb* line = row(bits, stride, y);
            for (int x = 0; x < width; ++x)
                line[x] = f(line[x]);
        }
    });
    return result;
}

QImage applyLut(const QImage& image, const Lut& lut) {
    if (image.isNull())
        return image;
    return mapPixels(image,
                     [&](QRgb p) { return qRgba(lut[qRed(p)], lut[qGreen(p)], lut[qBlue(p)], qAlpha(p)); });
}

uchar clampByte(double v) {
    return uchar(std::clamp(std::lround(v), 0L, 255L));
}

float hueToChannel(float p, float q, float t) {
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0f / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5f)
        return q;
    if (t < 2.0f / 3)
        return p + (q - p) * (2.0f / 3 - t) * 6;
    return p;
}

uchar toByte(float v) {
    return uchar(std::clamp(int(v * 255.0f + 0.5f), 0, 255));
}

// One pixel through hue, saturation and lightness: `turn` in whole turns, `sat` and `light` -1..1.
QRgb shiftHsl(QRgb p, float turn, float sat, float light) {
    const float r = qRed(p) / 255.0f, g = qGreen(p) / 255.0f, b = qBlue(p) / 255.0f;
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    float h = 0, s = 0, l = (mx + mn) / 2;
    const float d = mx - mn;
    if (d > 0) {
        s = l > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
        if (mx == r)
            h = (g - b) / d + (g < b ? 6 : 0);
        else if (mx == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
    }
    h += turn;
    if (h < 0)
        h += 1;
    else if (h >= 1)
        h -= 1;
    s = std::clamp(sat >= 0 ? s + (1 - s) * sat : s * (1 + sat), 0.0f, 1.0f);
    l = std::clamp(light >= 0 ? l + (1 - l) * light : l * (1 + light), 0.0f, 1.0f);
    if (s <= 0)
        return qRgba(toByte(l), toByte(l), toByte(l), qAlpha(p));
    const float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
    const float pp = 2 * l - q;
    return qRgba(toByte(hueToChannel(pp, q, h + 1.0f / 3)), toByte(hueToChannel(pp, q, h)),
                 toByte(hueToChannel(pp, q, h - 1.0f / 3)), qAlpha(p));
}

Lut brightnessLut(int value) {
    const double shift = std::clamp(value, -100, 100) * 255.0 / 100.0;
    Lut lut;
    for (int i = 0; i < 256; ++i)
        lut[size_t(i)] = clampByte(i + shift);
    return lut;
}

Lut contrastLut(int value) {
    const double factor = (100.0 + std::clamp(value, -100, 100)) / 100.0; // 0 flat grey .. 2 doubled
    Lut lut;
    for (int i = 0; i < 256; ++i)
        lut[size_t(i)] = clampByte((i - 127.5) * factor + 127.5);
    return lut;
}

Lut gammaLut(double gamma) {
    const double g = std::clamp(std::isfinite(gamma) ? gamma : 1.0, 0.01, 100.0);
    Lut lut;
    for (int i = 0; i < 256; ++i)
        lut[size_t(i)] = clampByte(255.0 * std::pow(i / 255.0, 1.0 / g));
    return lut;
}

} // namespace

QImage adjustedBrightness(const QImage& image, int value) {
    return applyLut(image, brightnessLut(value));
}

QImage adjustedContrast(const QImage& image, int value) {
    return applyLut(image, contrastLut(value));
}

QImage adjustedGamma(const QImage& image, double gamma) {
    return applyLut(image, gammaLut(gamma));
}

QImage adjustedHsl(const QImage& image, int hue, int saturation, int lightness) {
    if (image.isNull() || (hue == 0 && saturation == 0 && lightness == 0))
        return image;
    const float turn = float(std::clamp(hue, -100, 100)) * 1.8f / 360.0f;
    const float sat = float(std::clamp(saturation, -100, 100)) / 100.0f;
    const float light = float(std::clamp(lightness, -100, 100)) / 100.0f;
    return mapPixels(image, [&](QRgb p) { return shiftHsl(p, turn, sat, light); });
}

void correctInto(const QImage& source, const ColourValues& v, QImage& target) {
    if (source.isNull()) {
        target = QImage();
        return;
    }
    const QImage::Format format = source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const QImage in = source.format() == format ? source : source.convertToFormat(format);
    if (target.size() != in.size() || target.format() != format || target.isDetached() == false)
        target = QImage(in.size(), format);
    // The three byte tables composed into one: the same bytes as applying them one after the other.
    const Lut b = brightnessLut(v.brightness), c = contrastLut(v.contrast), g = gammaLut(v.gamma);
    Lut lut;
    for (int i = 0; i < 256; ++i)
        lut[size_t(i)] = g[c[b[size_t(i)]]];
    const bool hsl = v.hue != 0 || v.saturation != 0 || v.lightness != 0;
    const float turn = float(std::clamp(v.hue, -100, 100)) * 1.8f / 360.0f;
    const float sat = float(std::clamp(v.saturation, -100, 100)) / 100.0f;
    const float light = float(std::clamp(v.lightness, -100, 100)) / 100.0f;
    const int width = in.width();
    const uchar* from = in.constBits();
    const qsizetype fromStride = in.bytesPerLine();
    uchar* to = target.bits();
    const qsizetype toStride = target.bytesPerLine();
    inBands(in.height(), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const QRgb* src = reinterpret_cast<const QRgb*>(from + fromStride * y);
            QRgb* dst = row(to, toStride, y);
            if (hsl) {
                for (int x = 0; x < width; ++x) {
                    const QRgb p = src[x];
                    dst[x] = shiftHsl(qRgba(lut[qRed(p)], lut[qGreen(p)], lut[qBlue(p)], qAlpha(p)), turn,
                                      sat, light);
                }
            } else {
                for (int x = 0; x < width; ++x) {
                    const QRgb p = src[x];
                    dst[x] = qRgba(lut[qRed(p)], lut[qGreen(p)], lut[qBlue(p)], qAlpha(p));
                }
            }
        }
    });
}

} // namespace sorvan::colourops
