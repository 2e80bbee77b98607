#pragma once

#include "platform/jpeg/jpeg.h"

#include <QImage>
#include <vector>

namespace sorvan::bench {

// libjpeg-turbo encoding `image` in one stream on one thread, as a program calling the library
// plainly does (jpeg_set_quality with the luminance quality, the settings' subsampling), into `out`,
// which is kept between calls. Rows go to the library as they lie in memory: 32-bit pictures as BGRX,
// RGB888 as RGB, grey as grey. Returns the length of the stream. The baseline of the benchmarks whose
// figure is "libjpeg-turbo's own encode of the same pixels".
size_t plainEncode(const QImage& image, const JpegSettings& settings, std::vector<unsigned char>& out);

} // namespace sorvan::bench
