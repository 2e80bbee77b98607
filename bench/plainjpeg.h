#pragma once

#include "platform/jpeg/jpeg.h"

#include <QByteArray>
#include <QImage>
#include <vector>

namespace sorvan::bench {

// libjpeg-turbo encoding `image` in one stream on one thread, as a program calling the library
// plainly does, with the same settings as ours: the standard tables scaled to the luminance and the
// chrominance quality, the subsampling, progressive or not. Into `out`, which is kept between calls.
// Rows go to the library as they lie in memory: 32-bit pictures as BGRX, RGB888 as RGB, grey as grey.
// Returns the length of the stream. The baseline of the benchmarks whose figure is "libjpeg-turbo's
// own encode of the same pixels" where our side encodes on one thread.
size_t plainEncode(const QImage& image, const JpegSettings& settings, std::vector<unsigned char>& out);

// The same on every core (bench/bands.h): the picture cut in bands of whole MCU rows, each band
// encoded as a stream of its own on a thread of its own, into `out` (one buffer per band, kept between
// calls). The streams are not joined: the baseline does the encoding work only. Its threads are ours
// where our encoder cuts a large picture in pieces for the pool. Returns the total length; each
// band's into `lengths` when given.
size_t plainEncodeInBands(const QImage& image, const JpegSettings& settings,
                          std::vector<std::vector<unsigned char>>& out,
                          std::vector<size_t>* lengths = nullptr);

// With the threads our encoder uses for this picture: it cuts a baseline (not progressive) picture of
// two megapixels or more into pieces for the whole pool (platform/jpeg/jpeg.cpp), and encodes any other
// on the calling thread.
size_t plainEncodeAsOurs(const QImage& image, const JpegSettings& settings,
                         std::vector<std::vector<unsigned char>>& out,
                         std::vector<size_t>* lengths = nullptr);

// libjpeg-turbo decoding a JPEG file's bytes into RGB pixels on one thread, as a program calling the
// library plainly does. A null picture when the stream is not a JPEG the library reads.
QImage plainDecode(const QByteArray& file);

} // namespace sorvan::bench
