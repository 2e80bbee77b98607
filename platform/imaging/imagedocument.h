#pragma once

#include "platform/jpeg/jpeg.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

class QPainter;

namespace sorvan {

// The picture behind an image view, and by itself the hidden loader that converts files (load by
// file name, turn, copy the bitmap, save in a file type). It knows nothing of widgets.
//
// Operation names follow the imaging control the laboratory's program was written against, so that
// the editing code reads like its description: setFileName() loads, SaveFile() writes.
// Every failure throws sorvan::Error with a message for the user and leaves the picture as it was.
class ImageDocument : public QObject {
    Q_OBJECT
public:
    explicit ImageDocument(QObject* parent = nullptr);

    // Loading: setting the file name reads the file. On failure the previous picture and file name stay.
    void setFileName(const QString& path);
    const QString& FileName() const { return m_fileName; }

    bool hasImage() const { return !m_image.isNull(); }
    const QImage& image() const { return m_image; }
    // Replaces the picture (colour corrections and merges hand their result back here). The file name
    // stays: the picture is an edited version of that file.
    void setImage(const QImage& image);
    // Empties the document (no picture, no file name).
    void clear();

    int ImageWidth() const { return m_image.width(); }
    int ImageHeight() const { return m_image.height(); }
    // A copy of the picture, independent of later changes to the document.
    QImage CopyBitmap() const;

    // The picture's scale in pixels per millimetre, 0 when unknown (see picturescale.h): read with the
    // file, kept by turns, mirrors, crops and colour corrections, changed by a resize in the same
    // proportion, and written with the picture as JPEG.
    double pixelsPerMm() const { return m_pixelsPerMm; }
    // Puts back a scale the picture had (an undone resize).
    void setPixelsPerMm(double pixelsPerMm) { m_pixelsPerMm = pixelsPerMm; }

    // Colour of the corners uncovered by a turn that is not a quarter turn (the view also paints it
    // around the picture).
    QColor BackColor() const { return m_backColor; }
    void setBackColor(const QColor& color) { m_backColor = color; }

    // Geometry, in the picture's pixels (see imageops.h). Crop and Resize refuse an empty result.
    void Rotate(double degrees);
    void Mirror();
    // Runs `paint` with a painter on the picture itself, in its own format: no copy of the pixels is made
    // when nothing else holds them.
    void paintInPlace(const std::function<void(QPainter&)>& paint);
    void Crop(int x, int y, int width, int height);
    void Resize(int width, int height);

    // Colour corrections of the picture as it is now (see colourops.h). The values arrive as the
    // editor passes them: 16-bit signed for brightness, contrast and HSL, a factor for gamma.
    void AdjustBrightness(qint16 value);
    void AdjustContrast(qint16 value);
    void AdjustGamma(float gamma);
    void AdjustHSL(qint16 hue, qint16 saturation, qint16 lightness);

    // Saving: SaveFile writes the picture to SaveFileName in SaveFileType (0: by the name's
    // extension; 8: JPEG with jpegSettings()).
    const QString& SaveFileName() const { return m_saveFileName; }
    void setSaveFileName(const QString& path) { m_saveFileName = path; }
    int SaveFileType() const { return m_saveFileType; }
    void setSaveFileType(int type) { m_saveFileType = type; }
    const JpegSettings& jpegSettings() const { return m_jpeg; }
    void setJpegSettings(const JpegSettings& settings) { m_jpeg = settings; }
    void SaveFile() const;
    // The metadata (XMP packet) the picture's file carried, written again by SaveFile into JPEG files:
    // an edited picture keeps what it said about itself (the exam it belongs to, for one). Set anew by
    // every load; setXmpPacket gives a picture metadata it did not carry.
    const QByteArray& xmpPacket() const { return m_xmpPacket; }
    void setXmpPacket(const QByteArray& packet) { m_xmpPacket = packet; }

signals:
    // The picture changed: loaded, replaced, turned, cut or resized.
    void imageChanged();

private:
    void requireImage() const;

    QString m_fileName;
    QImage m_image;
    QColor m_backColor = QColor(0xC0, 0xC0, 0xC0);
    QString m_saveFileName;
    int m_saveFileType = 0;
    QByteArray m_xmpPacket;
    // The editor's save settings: luminance and chrominance factor 10, subsampling setting 2.
    JpegSettings m_jpeg = JpegSettings::fromFactors(10, 10, 2, false, false);
    double m_pixelsPerMm = 0;
    QImage m_spare; // the picture before the last turn or mirror, reused as the next one's buffer
};

} // namespace sorvan
