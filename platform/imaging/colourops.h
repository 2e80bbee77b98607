#pragma once

#include <QImage>

// Colour corrections on pictures, as pure functions: the editor's sliders and the variation grid
// apply them to the picture as it is and show the result. Values are those of the sliders: -100..100
// for brightness, contrast, hue, saturation and lightness (larger values act as the nearest end),
// gamma as a factor (1.0 unchanged, above 1 lighter; 0 or less acts as the smallest gamma, 0.01).
// 24-megapixel pictures are worked on in bands on every core.
namespace sorvan::colourops {

QImage adjustedBrightness(const QImage& image, int value);
QImage adjustedContrast(const QImage& image, int value);
QImage adjustedGamma(const QImage& image, double gamma);
// Hue turns the colour wheel by value x 1.8 degrees; saturation and lightness move towards grey or
// full colour, black or white.
QImage adjustedHsl(const QImage& image, int hue, int saturation, int lightness);

// The six values of the editor's colour sliders, applied together in the order brightness, contrast,
// gamma, then hue, saturation and lightness.
struct ColourValues {
    int brightness = 0;
    int contrast = 0;
    double gamma = 1.0;
    int hue = 0;
    int saturation = 0;
    int lightness = 0;
    bool neutral() const {
        return brightness == 0 && contrast == 0 && gamma == 1.0 && hue == 0 && saturation == 0 &&
               lightness == 0;
    }
    bool operator==(const ColourValues&) const = default;
};

// `source` corrected by all six values at once, written into `target`. The result equals the four
// functions above applied one after the other, in one pass over the pixels; `target` is reused
// when it already has the size and format (the editor keeps it between slider releases).
void correctInto(const QImage& source, const ColourValues& values, QImage& target);

} // namespace sorvan::colourops
