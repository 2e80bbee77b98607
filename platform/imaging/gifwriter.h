#pragma once

#include <QByteArray>
#include <QImage>

namespace sorvan {

// Encodes `image` as a single-frame GIF (GIF89a, LZW): pictures of up to 256 colours keep them
// exactly; others are reduced to a 256-colour palette with dithering, as GIF requires. A picture with
// clear parts (alpha below half) keeps them clear through one transparent palette entry; where all
// 256 entries are in use, the rarest colour gives way to its nearest neighbour. Qt reads GIF
// but does not write it, and the editor saves over GIF files opened from the file viewer.
QByteArray encodeGif(const QImage& image);

} // namespace sorvan
