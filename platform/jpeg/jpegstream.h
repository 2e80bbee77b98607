#pragma once

#include <QByteArray>
#include <optional>

namespace sorvan {

// What the frame header of a JPEG stream says, read from its markers (nothing is decoded).
struct JpegHeader {
    int width = 0, height = 0, components = 0, precision = 0;
    bool baseline = false;   // a baseline frame (SOF0): what every DICOM reader takes
    bool subsampled = false; // chrominance sampled at less than the full width
    bool rgb = false;        // three components stored as RGB rather than YCbCr
};
// Nothing when `jpeg` is not a JPEG stream with a frame header before its first scan.
std::optional<JpegHeader> readJpegHeader(const QByteArray& jpeg);

// The same picture as a baseline stream, written from the stream's own DCT coefficients: nothing is
// decoded or quantised again, so no quality is lost (progressive and arithmetic-coded streams become
// baseline ones). Throws sorvan::Error when the stream cannot be read.
QByteArray rewriteJpegAsBaseline(const QByteArray& jpeg);

} // namespace sorvan
