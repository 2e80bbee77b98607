#include "catalogue/filing/imageinsertion.h"

#include "catalogue/filing/messages.h"
#include "catalogue/session/examsession.h"
#include "platform/error.h"
#include "platform/jpeg/jpeg.h"

#include <QImageReader>

namespace sorvan::catalogue {

JpegSettings filingJpegSettings() {
    return JpegSettings::fromFactors(10, 10, 2, false, false);
}

QByteArray convertToJpeg(const QString& source) {
    QImageReader reader(source);
    reader.setDecideFormatFromContent(true);
    // The picture is decoded into the same memory filing after filing when the size and format
    // agree (camera frames, a series from one microscope): touching fresh memory for a
    // 12-megapixel picture costs about as much as encoding it.
    static thread_local QImage picture;
    if (!reader.read(&picture)) {
        picture = QImage();
        throw Error(QStringLiteral("%1: %2").arg(source, reader.errorString()));
    }
    return encodeJpeg(picture, filingJpegSettings());
}

ImageInsertion::ImageInsertion(ExamSession& session, bool bogUsaVelmo, QWidget* parent, Today today)
    : QObject(parent), m_session(session), m_bogUsaVelmo(bogUsaVelmo), m_parent(parent),
      m_today(std::move(today)) {}

bool ImageInsertion::InserirImagemEmExame(const QString& source) {
    ImageFiling filing(m_session.module(), m_session.settings(), m_session.dialogs(), m_today);
    const auto r = filing.fileIntoExam(
        m_bogUsaVelmo,
        [&](QString* error) -> std::optional<QByteArray> {
            try {
                return convertToJpeg(source);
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
