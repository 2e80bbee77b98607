#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace sorvan::bench {

// A photograph-like picture (smooth shading, soft blobs of colour, fine grain), so that encoders and
// decoders meet the kind of content a camera or a microscope gives, not flat bands.
QImage photo(QSize size, unsigned seed = 1);

// Writes photo(size) as a JPEG of camera quality to `path`; false on failure.
bool writePhoto(const QString& path, QSize size, unsigned seed = 1);

} // namespace sorvan::bench
