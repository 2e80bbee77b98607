#pragma once

#include <QImage>
#include <QString>
#include <optional>

namespace sorvan::editing {

// The arrow the objects page places on a picture: 169 x 86 pixels, one bit per pixel, a black
// arrow pointing left on white. The program draws it itself; nothing is read from or written to
// the program folder.
QImage drawArrow();

// The turn of each arrow button, in degrees counter-clockwise (the loader's convention), or nothing
// for a button that is not an arrow button. SBApontador1 points left and is not turned.
std::optional<double> arrowAngle(const QString& button);

// The size an arrow takes on the picture for the arrow-size slider `sdTamanho` (1 to 3): a quarter,
// half or the whole of the (turned) bitmap, in whole pixels, truncating.
QSize arrowSize(const QSize& bitmap, int sdTamanho);

} // namespace sorvan::editing
