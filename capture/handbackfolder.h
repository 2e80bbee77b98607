#pragma once

#include <QString>

namespace sorvan::capture {

// The hand-back files of the capture methods, in the program folder (the folder of the running
// executable): "captura.jpg" and "captura.bmp" beside the programs, and the folder "Capturadas"
// with "captura.jpg", the picture handed to filing. The camera program uses the same folder.
class HandBackFolder {
public:
    explicit HandBackFolder(const QString& programFolder);

    QString programFolder() const { return m_programFolder; }
    QString capturedFolder() const; // "Capturadas"
    QString capturedJpeg() const;   // "Capturadas/captura.jpg"
    QString grabJpeg() const;       // "captura.jpg"
    QString grabBitmap() const;     // "captura.bmp"

    // Removes the picture of the last capture ("captura.jpg" and "Capturadas/captura.jpg"), so that
    // a failed capture never hands an old picture to filing. Missing files are no error.
    void deleteGrabs() const;
    // Creates "Capturadas" when missing; false when it cannot be created.
    bool createCapturedFolder() const;
    // Moves `source` (a finished file) to "Capturadas/captura.jpg", replacing what is there.
    bool moveToCapturedFolder(const QString& source) const;

private:
    QString m_programFolder;
};

} // namespace sorvan::capture
