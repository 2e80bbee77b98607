/*
 * Turns a picture on disk into the workstation's JPEG and files it into the session's open exam.
 * InserirImagemEmExame gives ImageFiling a conversion callback and lets tellFilingResult tell the
 * user the outcome. Only a filed outcome emits imageFiled with the stored name.
 */
#include "catalogue/filing/imageinsertion.h"

#include "catalogue/filing/messages.h"
#include "catalogue/session/examsession.h"
#include "platform/error.h"
#include "platform/imaging/imageio.h"
#include "platform/imaging/picturescale.h"
#include "platform/jpeg/jpeg.h"

namespace sorvan::catalogue {

JpegSettings filingJpegSettings() {
    return JpegSettings::fromFactors(10, 10, 2, false, false);
}

QByteArray convertToJpeg(const QString& source, double pixelsPerMm) {
    // Decoded as the editor opens a picture, into fresh memory: a damaged or truncated file is
    // refused, never filed with rows of whatever picture the memory held before (another exam's).
    const QImage picture = loadPicture(source);
    JpegSettings settings = filingJpegSettings();
    // The JPEG header takes dots per centimetre, so pixels per millimetre are multiplied by 10: a
    // calibrated 4.5 px/mm becomes 45. Zero or a negative value falls back to the scale the file
    // states.
    settings.dotsPerCentimetre = (pixelsPerMm > 0 ? pixelsPerMm : readPixelsPerMm(source)) * 10;
    return encodeJpeg(picture, settings);
}

ImageInsertion::ImageInsertion(ExamSession& session, bool bogUsaVelmo, QWidget* parent, Today today)
    : QObject(parent), m_session(session), m_bogUsaVelmo(bogUsaVelmo), m_parent(parent),
      m_today(std::move(today)) {}

bool ImageInsertion::InserirImagemEmExame(const QString& source, double pixelsPerMm) {
    ImageFiling filing(m_session.module(), m_session.settings(), m_session.dialogs(), m_today);
    const auto r = filing.fileIntoExam(
        m_bogUsaVelmo,
        [&](QString* error) -> std::optional<QByteArray> {
            // A conversion error becomes the filing's error text and an empty result, so
            // fileIntoExam reports it instead of the exception leaving the callback.
            try {
                return convertToJpeg(source, pixelsPerMm);
            } catch (const Error& e) {
                *error = e.message();
                return std::nullopt;
            }
        },
        m_parent);
    tellFilingResult(m_session.dialogs(), r, FilingFront::Workstation, {}, m_parent);
    if (r.outcome != FilingResult::Outcome::Filed)
        return false;
    emit imageFiled(r.storedName);
    return true;
}

} // namespace sorvan::catalogue
