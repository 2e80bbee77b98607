#pragma once

#include "platform/jpeg/jpeg.h"

#include <QImage>
#include <QString>

namespace sorvan {

// File types the image view writes with SaveFile. 0 lets the file name's extension choose the format
// (the files the editor overwrites are the exam's ".jpg" files and pictures opened from the file
// viewer); 8 always writes JPEG.
enum SaveFileTypes : int { SaveByExtension = 0, SaveJpeg = 8 };

// Reads a picture file into a 32-bit image (RGB32, or ARGB32 premultiplied when it has alpha). The XMP
// packet of a JPEG file comes with it as the picture's text kXmpTextKey (loadPictureReduced too).
// JPEG goes through libjpeg-turbo so that a truncated or corrupt stream is refused instead of being
// shown half grey. Throws sorvan::Error with a message for the user when the file is missing, is not
// a picture or is damaged.
//
// The picture comes upright: a camera's EXIF orientation is applied on reading, here and in
// loadPictureReduced, so that the strip, the editor, the colour grid and filing all see the picture
// the same way. Nothing this program writes carries an orientation tag, so a picture written back
// stands upright in every other viewer too.
QImage loadPicture(const QString& path);

// Reads a picture reduced to fit `box` (a thumbnail): JPEG is decoded at a reduced scale, so a large
// photo never exists whole in memory. The same rule as loadPicture: a missing, unknown or damaged
// file (a truncated JPEG too) throws sorvan::Error, so a thumbnail never shows what the editor
// would refuse to open.
QImage loadPictureReduced(const QString& path, QSize box);

// Writes `image` to `path` in the format `fileType` names (see SaveFileTypes), replacing an existing
// file only once the new one is complete. JPEG output uses `jpeg` and carries `xmpPacket` when one is
// given (other formats are written without it). Throws sorvan::Error on failure.
void savePicture(const QImage& image, const QString& path, int fileType, const JpegSettings& jpeg,
                 const QByteArray& xmpPacket = {});

} // namespace sorvan
