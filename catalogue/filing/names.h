#pragma once

#include <QDate>
#include <QString>

namespace sorvan::catalogue {

// Stored names and the image root keep the laboratory's backslashes ("2024\05\777A21.jpg"), since
// every workstation reads the same rows. Only where a path touches the file system is each
// backslash turned into "/".
QString diskPath(const QString& path);

// The file name part of a stored name or path: what follows the last "\" or "/".
QString fileNameOf(const QString& path);

// The 14 characters that cannot appear in a file name on the laboratory's workstations, in the
// order of the original table: . " / \ [ ] | < > + : = ; ,
inline constexpr char16_t kReservedCharacters[] = u".\"/\\[]|<>+:=;,";

// The file name of an image (without folder): exam, stage letter, piece (left out for reception),
// order number, each reserved character replaced by "_", then ".jpg".
QString imageFileName(const QString& exam, const QString& stage, int piece, int order);

// The month folder of a filing, relative to the image root: "yyyy\MM\".
QString monthFolder(const QDate& day);

// The stored name an image of `exam` gets when filed on `day` ("2024\05\777A21.jpg"); the month
// folder is created under `imageRoot` (a plain prefix). Also names a row that holds no stored name.
QString storedNameThisMonth(const QString& imageRoot, const QString& exam, const QString& stage, int piece,
                            int order, const QDate& day);

// The companion annotation file of an image: its whole file name followed by ".tif".
QString annotationFileOf(const QString& imagePath);

} // namespace sorvan::catalogue
