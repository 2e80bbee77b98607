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

// The companion annotation file kept beside an image ("foto.jpg.tif"): one TIFF page with the
// annotations drawn on a transparent background, so that any viewer shows them, and the item list as
// XML in the page's ImageDescription, which is what the program reads back (the items keep the
// picture's own coordinates). The page has the picture's size up to kCompanionPageSide pixels a side;
// a larger picture gets a reduced drawing of the same proportions (companionPageSize). Files written
// with a full-size page read the same way.
// Writing replaces an existing file only once the new one is complete. Both throw sorvan::Error with
// a message for the user.
constexpr int kCompanionPageSide = 1024;
QSize companionPageSize(const QSize& imageSize);
void writeCompanionFile(const QString& path, const std::vector<ItemData>& items, const QSize& imageSize);
std::vector<ItemData> readCompanionFile(const QString& path);

} // namespace sorvan
