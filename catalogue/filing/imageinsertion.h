#pragma once

#include "catalogue/filing/imagefiling.h"

#include <QObject>

namespace sorvan {
struct JpegSettings;
}

namespace sorvan::catalogue {

class ExamSession;

// How the workstation stores a filed picture: JPEG with luminance and chrominance factor 10 and
// subsampling setting 2 of the imaging kit, not progressive, colour. See JpegSettings::fromFactors
// for how the factors map onto libjpeg-turbo (quality 90 for both tables, 4:2:0).
sorvan::JpegSettings filingJpegSettings();

// Reads any picture the editor opens, by its content rather than its name (a bitmap named ".jpg" is
// read as the bitmap it is), and encodes it as the workstation files it. A missing, damaged or
// truncated picture throws sorvan::Error with the reason, as the editor refuses it. The picture keeps
// its scale: `pixelsPerMm` when above 0 (a capture from a calibrated device), otherwise the one the
// file states (a scanned page, a picture filed or saved with one; see picturescale.h).
QByteArray convertToJpeg(const QString& source, double pixelsPerMm = 0);

// InserirImagemEmExame of the workstation: every way a picture enters the open exam (captures,
// scanner, file import, templates) ends here.
class ImageInsertion : public QObject {
    Q_OBJECT
public:
    // `bogUsaVelmo`: first product variant (the chooser is shown). `parent` owns the messages.
    ImageInsertion(ExamSession& session, bool bogUsaVelmo, QWidget* parent = nullptr, Today today = {});

    // Files the picture at `source` into the open exam; tells the user itself why it did not.
    // Returns whether the image was filed. Throws sorvan::Error when the database cannot be reached.
    // `pixelsPerMm`: see FileIntoExam.
    bool InserirImagemEmExame(const QString& source, double pixelsPerMm = 0);

signals:
    // An image was filed: the catalogue is rebuilt (AtualizarCatalogo).
    void imageFiled(const QString& storedName);

private:
    ExamSession& m_session;
    bool m_bogUsaVelmo;
    QWidget* m_parent;
    Today m_today;
};

} // namespace sorvan::catalogue
