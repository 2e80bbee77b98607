#pragma once

#include "catalogue/filing/handbackfolder.h"

#include <QImage>
#include <QString>

namespace sorvan {
class Dialogs;
}

namespace sorvan::camera {

// Names are joined as the laboratory writes them, with backslashes ("Capturadas\captura.jpg"),
// and turned into file-system paths only at the moment a file is touched.
QString fileSystemPath(const QString& path);
// The part after the last "\", "/" or ":".
QString fileNamePart(const QString& path);
// From the last "." after the last "\", "/" or ":" to the end, dot included; empty without one.
QString extensionOf(const QString& path);

// Writes a JPEG copy of the bitmap file `xFile` beside it, with `Quality` (1 to 100), under the same
// name with ".jpg" in place of ".bmp"; an existing file is replaced. A name not ending in ".bmp"
// (exactly) is refused with the message "Formato diferente de bmp" and false. Throws sorvan::Error
// when the bitmap cannot be read or the JPEG cannot be written. The JPEG carries `pixelsPerMm` as its
// scale when above 0 (see JpegSettings::dotsPerCentimetre).
bool ConvertBMP_JPG(const QString& xFile, int Quality, Dialogs& dialogs, double pixelsPerMm = 0);

// The hand-back files of the camera program in the hand-back folder (catalogue::HandBackFolder: the
// program folder, or the per-user folder when the program folder cannot hold them):
// "Capturadas\captura.bmp", the frame as captured, and "Capturadas\captura.jpg", the same frame as
// JPEG at quality 100. Both survive the program and are replaced at every capture. "captura.jpg" and
// "captura.bmp" directly in the hand-back folder are the grab files of the workstation's own capture
// methods, which share the folder; the camera program removes them at every capture so that no stale
// grab is filed. A capture holds the folder's lock (catalogue::HandBackLock) from write() until its
// picture is filed or copied.
class HandBackFiles {
public:
    explicit HandBackFiles(const QString& programFolder);

    const catalogue::HandBackFolder& folder() const { return m_handBack; }
    QString bitmapPath() const { return m_folder + QStringLiteral("Capturadas\\captura.bmp"); }
    QString jpegPath() const { return m_folder + QStringLiteral("Capturadas\\captura.jpg"); }

    // Deletes the four files (a missing file is no error), creates "Capturadas\" with every
    // missing level, writes the picture as the bitmap and converts it. Returns false when the
    // conversion refused the name; throws sorvan::Error when a file cannot be written. The JPEG
    // carries `pixelsPerMm`, the camera's calibration at the picture's size (0: none).
    bool write(const QImage& picture, Dialogs& dialogs, double pixelsPerMm = 0) const;

private:
    catalogue::HandBackFolder m_handBack;
    QString m_folder; // the hand-back folder, ending with a separator
};

} // namespace sorvan::camera
