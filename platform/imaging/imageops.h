#pragma once

#include <QColor>
#include <QImage>

// Geometry operations on pictures, as pure functions: the view, the variation grid and the camera
// program all apply them to a QImage and show or save the result. Every size and position is in the
// picture's own pixels.
namespace sorvan::imageops {

// Turns the picture by `degrees` counter-clockwise (the imaging control's convention: 270 is a quarter
// turn clockwise). Quarter turns are exact; other angles enlarge the canvas to hold the whole turned
// picture and fill the uncovered corners with `fill`. An angle that is not a number changes nothing.
QImage rotated(const QImage& image, double degrees, const QColor& fill);

// Mirror image: left and right swapped.
QImage mirrored(const QImage& image);

// The same mirror and quarter turns writing into `target`, which is reused when it already has the
// size and format and nobody else holds it (the editor keeps the previous picture's buffer for the
// next operation, sparing a fresh allocation of a large picture). Done in bands on every core.
void mirroredInto(const QImage& image, QImage& target);
// The mirror done on the picture's own pixels, swapping within each row, when `image` is a 32-bit
// picture nobody else holds; false (nothing done) otherwise.
bool mirrorInPlace(QImage& image);
void quarterTurnedInto(const QImage& image, bool clockwise, QImage& target);

// The part of the picture inside (x, y, width, height), clipped to the picture. An empty intersection
// gives a null image.
QImage cropped(const QImage& image, int x, int y, int width, int height);

// The picture scaled to width x height with smooth filtering. A width or height below 1 gives a null
// image.
QImage resized(const QImage& image, int width, int height);

// The picture with every pixel of exactly `colour` made transparent: a black-on-white drawing (the
// arrow bitmap) then lies over the picture without its white box. Turning the result with a
// transparent fill keeps the uncovered corners clear too.
QImage withTransparentColour(const QImage& image, const QColor& colour);

} // namespace sorvan::imageops
