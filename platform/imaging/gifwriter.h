#pragma once

#include <QByteArray>
#include <QImage>

namespace sorvan {

// Encodes `image` as a single-frame GIF (GIF89a, LZW): pictures of up to 256 colours keep them
// exactly; others are reduced to a 256-colour palette with dithering, as GIF requires. Qt reads GIF
// but does not write it, and the editor saves over GIF files opened from the file viewer.
QByteArray encodeGif(const QImage& image);

} // namespace sorvan
