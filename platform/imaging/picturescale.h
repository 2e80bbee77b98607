#pragma once

#include <QByteArray>
#include <QString>

namespace sorvan {

// The scale of a picture: how many of its pixels make one millimetre of what was photographed or
// scanned. 0 means unknown.
//
// A JPEG file states it in the standard places other programs read: the EXIF resolution with
// ResolutionUnit 3 (centimetres), or the JFIF density with unit 2 (dots per centimetre). A density in
// dots per inch is not taken for a scale: cameras and most programs write 72 or 96 there whatever
// they photographed, and this program's own files without a scale carry 96. A scanner's resolution
// is written in centimetres when the page is filed, so it is read back as the scale it is. When both
// places give one, the EXIF value (a fraction, not a whole number of dots) wins. Horizontal and
// vertical scales that differ are not a scale either: a ruler at an angle could not be measured.

// The scale stated by the JPEG stream whose first bytes are `data` (its headers up to the picture
// data are enough); 0 for anything else.
double pixelsPerMmOfJpeg(const QByteArray& data);
// The scale stated by the picture file at `path`; 0 when it states none or cannot be read.
double readPixelsPerMm(const QString& path);

} // namespace sorvan
