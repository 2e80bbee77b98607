#pragma once

#include "platform/annotation/annotationitems.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <vector>

namespace sorvan {

// The annotation items as versioned XML: every item with every attribute, pictures as PNG. The same
// text travels on the clipboard and in the companion file's description.
QByteArray itemsToXml(const std::vector<ItemData>& items, const QSize& imageSize);
// Throws sorvan::Error when the text is not an annotation list this program can read.
std::vector<ItemData> itemsFromXml(const QByteArray& xml);

// The companion annotation file kept beside an image ("foto.jpg.tif"): one TIFF page of the image's
// size with the annotations drawn on a transparent background, so that any viewer shows them, and the
// item list as XML in the page's ImageDescription, which is what the program reads back.
// Writing replaces an existing file only once the new one is complete. Both throw sorvan::Error with
// a message for the user.
void writeCompanionFile(const QString& path, const std::vector<ItemData>& items, const QSize& imageSize);
std::vector<ItemData> readCompanionFile(const QString& path);

} // namespace sorvan
