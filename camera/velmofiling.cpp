#include "camera/velmofiling.h"

#include "camera/handback.h"
#include "data/db/dmvelmoimage.h"

#include <QFile>

namespace sorvan::camera {

VelmoExamFiling::VelmoExamFiling(data::VelmoSettings settings, Dialogs& dialogs, catalogue::Today today)
    : m_session(std::move(settings), dialogs, catalogue::ExamSession::ConnectionMessage::AsGiven),
      m_today(std::move(today)) {}

VelmoExamFiling::~VelmoExamFiling() = default;

catalogue::FilingResult VelmoExamFiling::fileCapture(const QString& examNumber, const QString& capturedJpeg,
                                                     bool chooseStage) {
    // Database errors travel up before anything is copied: the window reports them and stays open.
    data::TdmVelmoImage& dm = m_session.module();
    dm.openHeader(examNumber);
    catalogue::ImageFiling filing(dm, m_session.settings(), m_session.dialogs(), m_today);
    // The capture goes into the tree unchanged: it is already the JPEG the camera program made.
    return filing.fileIntoExam(chooseStage, [&](QString*) -> std::optional<QByteArray> {
        QFile capture(fileSystemPath(capturedJpeg));
        if (!capture.open(QIODevice::ReadOnly))
            return std::nullopt;
        return capture.readAll();
    });
}

} // namespace sorvan::camera
