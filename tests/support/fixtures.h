#pragma once

#include <QImage>
#include <QString>

namespace sorvan::test {

// Folder of the committed fixtures (schema, small images, settings files).
QString fixturesDir();
QString fixturePath(const QString& name);

// A small picture with a recognisable pattern (colour bands and a diagonal), for tests that need
// real pixels without a fixture file.
QImage patternImage(int width, int height, QImage::Format format = QImage::Format_RGB32);

} // namespace sorvan::test
