#include "camera/examfiling.h"

#include "camera/handback.h"
#include "platform/error.h"

#include <QDir>

namespace sorvan::camera {

ExamFiling::~ExamFiling() = default;

FilingResult ExamFilingUnavailable::fileCapture(const QString& examNumber, const QString& capturedJpeg,
                                                bool) {
    throw Error(QStringLiteral("Esta versão do SorvanCamera ainda não salva imagens no exame %1.\r"
                               "A captura ficou apenas em %2.")
                    .arg(examNumber, QDir::toNativeSeparators(fileSystemPath(capturedJpeg))));
}

} // namespace sorvan::camera
