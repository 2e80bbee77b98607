#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace sorvan::test {

// Folder of the committed fixtures (schema, small images, settings files).
QString fixturesDir();
QString fixturePath(const QString& name);

// A small picture with a recognisable pattern (colour bands and a diagonal), for tests that need
// real pixels without a fixture file.
QImage patternImage(int width, int height, QImage::Format format = QImage::Format_RGB32);

// The JPEG stream `jpeg` as a camera writes it when it was held turned: an EXIF segment (APP1, right
// after the start of the stream) whose only tag is Orientation = `orientation` (1 to 8; 6: the
// picture must be turned a quarter clockwise to stand upright).
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation);

} // namespace sorvan::test
