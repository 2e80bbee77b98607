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

} // namespace sorvan::colourops
