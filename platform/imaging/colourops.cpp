#include "platform/imaging/colourops.h"

#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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

QRgb* row(uchar* bits, qsizetype bytesPerLine, int y) {
    return reinterpret_cast<QRgb*>(bits + bytesPerLine * y);
}

// A new picture of the size of `image` whose rows are `f(sourceRow, targetRow, width)`, in bands on
// the thread pool. 32-bit, with the alpha channel when `image` has one; what is known of the picture
// besides its pixels (resolution, texts) goes with it.
template <typename F> QImage mapRows(const QImage& image, F f) {
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const QImage in = image.format() == format ? image : image.convertToFormat(format);
    QImage result(in.size(), format);
    if (result.isNull())
        return result;
    result.setDotsPerMeterX(in.dotsPerMeterX());
    result.setDotsPerMeterY(in.dotsPerMeterY());
    result.setOffset(in.offset());
    for (const QString& key : in.textKeys())
        result.setText(key, in.text(key));
    const int width = in.width();
    const uchar* from = in.constBits();
    const qsizetype fromStride = in.bytesPerLine();
    uchar* to = result.bits(); // on this thread: the bands must not race to detach
    const qsizetype toStride = result.bytesPerLine();
    inBands(in.height(), [&](int first, int end) {
        for (int y = first; y < end; ++y)
            f(reinterpret_cast<const QRgb*>(from + fromStride * y), row(to, toStride, y), width);
    });
    return result;
}

QImage applyLut(const QImage& image, const Lut& lut) {
    if (image.isNull())
        return image;
    return mapRows(image, [&](const QRgb* from, QRgb* to, int width) {
        for (int x = 0; x < width; ++x) {
            const QRgb p = from[x];
            to[x] = qRgba(lut[qRed(p)], lut[qGreen(p)], lut[qBlue(p)], qAlpha(p));
        }
    });
}

uchar clampByte(double v) {
    return uchar(std::clamp(std::lround(v), 0L, 255L));
}

// Hue, saturation and lightness of four pixels at a time, in floats, without branches: the
// compiler's vector types keep the four in one register, so a core converts four pixels for the
// price of about one.
using F4 = float __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));

F4 splat(float v) {
    return F4{v, v, v, v};
}

F4 vmax(F4 a, F4 b) {
    return a > b ? a : b;
}

F4 vmin(F4 a, F4 b) {
    return a < b ? a : b;
}

// The shift of the sliders: `turn` in whole turns; saturation and lightness move as s * scale + add.
struct HslShift {
    float turn = 0;
    float satScale = 1, satAdd = 0;
    float lightScale = 1, lightAdd = 0;
    HslShift(int hue, int saturation, int lightness) {
        turn = float(std::clamp(hue, -100, 100)) * 1.8f / 360.0f;
        const float sat = float(std::clamp(saturation, -100, 100)) / 100.0f;
        const float light = float(std::clamp(lightness, -100, 100)) / 100.0f;
        // Towards full colour (or white) by the fraction `sat`: s + (1 - s) sat; towards grey: s (1 + sat).
        satScale = sat >= 0 ? 1 - sat : 1 + sat;
        satAdd = sat >= 0 ? sat : 0;
        lightScale = light >= 0 ? 1 - light : 1 + light;
        lightAdd = light >= 0 ? light : 0;
    }
};

// One channel of HSL -> RGB for hue position t (any value in (-1, 2)): p below the colour's sector,
// q over it, and the ramps between.
F4 channel(F4 p, F4 q, F4 t) {
    t = t < 0 ? t + 1 : t;
    t = t > 1 ? t - 1 : t;
    const F4 ramp = vmax(splat(0), vmin(splat(1), vmin(t * 6, 4 - t * 6)));
    return p + (q - p) * ramp;
}

I4 toBytes(F4 v) {
    return __builtin_convertvector(vmax(splat(0), vmin(splat(255), v * 255 + 0.5f)), I4);
}

// Four pixels (red, green, blue 0..255 as floats) through hue, saturation and lightness.
void shiftHsl4(F4& r, F4& g, F4& b, const HslShift& k) {
    r /= 255;
    g /= 255;
    b /= 255;
    const F4 mx = vmax(r, vmax(g, b)), mn = vmin(r, vmin(g, b));
    const F4 d = mx - mn;
    F4 l = (mx + mn) / 2;
    const auto coloured = d > 0;
    const F4 dd = coloured ? d : 1;
    F4 den = l > 0.5f ? 2 - mx - mn : mx + mn;
    den = coloured ? den : 1;
    F4 s = coloured ? d / den : 0;
    const F4 hr = (g - b) / dd + (g < b ? splat(6) : splat(0));
    const F4 hg = (b - r) / dd + 2;
    const F4 hb = (r - g) / dd + 4;
    F4 h = mx == r ? hr : (mx == g ? hg : hb);
    h = coloured ? h / 6 : 0;
    h += k.turn;
    h = h < 0 ? h + 1 : h;
    h = h >= 1 ? h - 1 : h;
    s = vmax(splat(0), vmin(splat(1), s * k.satScale + k.satAdd));
    l = vmax(splat(0), vmin(splat(1), l * k.lightScale + k.lightAdd));
    // Grey (s = 0) comes out as q = p = l.
    const F4 q = l < 0.5f ? l * (1 + s) : l + s - l * s;
    const F4 p = 2 * l - q;
    r = channel(p, q, h + 1.0f / 3);
    g = channel(p, q, h);
    b = channel(p, q, h - 1.0f / 3);
}

// A row of `width` pixels through the byte table and then hue, saturation and lightness. Every
// pixel takes the same path whatever its place in the row, so two functions giving the same values
// give the same bytes.
void hslRow(const QRgb* src, QRgb* dst, int width, const uchar* lut, const HslShift& k) {
    for (int x = 0; x < width; x += 4) {
        const int n = std::min(4, width - x);
        F4 r{}, g{}, b{};
        for (int i = 0; i < n; ++i) {
            const QRgb p = src[x + i];
            r[i] = lut[qRed(p)];
            g[i] = lut[qGreen(p)];
            b[i] = lut[qBlue(p)];
        }
        shiftHsl4(r, g, b, k);
        const I4 rb = toBytes(r), gb = toBytes(g), bb = toBytes(b);
        for (int i = 0; i < n; ++i)
            dst[x + i] = qRgba(rb[i], gb[i], bb[i], qAlpha(src[x + i]));
    }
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
    const HslShift shift(hue, saturation, lightness);
    Lut identity;
    for (int i = 0; i < 256; ++i)
        identity[size_t(i)] = uchar(i);
    return mapRows(image, [&](const QRgb* from, QRgb* to, int width) {
        hslRow(from, to, width, identity.data(), shift);
    });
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
    const HslShift shift(v.hue, v.saturation, v.lightness);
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
                hslRow(src, dst, width, lut.data(), shift);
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
