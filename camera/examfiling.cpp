#include "camera/examfiling.h"

#include "platform/error.h"

namespace sorvan::camera {

ExamFiling::~ExamFiling() = default;

FilingResult ExamFilingUnavailable::fileCapture(const QString& examNumber, const QString& capturedJpeg,
                                                bool) {
    throw Error(QStringLiteral("Esta versão do SorvanCamera ainda não salva imagens no exame %1.\r"
                               "A captura ficou apenas em %2.")
                    .arg(examNumber, capturedJpeg));
}

} // namespace sorvan::camera
