#include "camera/examfiling.h"
#include "camera/principal.h"
#include "platform/app/application.h"
#include "platform/camera/camerasource.h"

int main(int argc, char** argv) {
    sorvan::Application app(argc, argv, QStringLiteral("SorvanCamera"));
    sorvan::camera::ExamFilingUnavailable filing;
    sorvan::camera::TfmPrincipal fmPrincipal(QCoreApplication::arguments(), sorvan::createCameraSource(),
                                             filing, app.dialogs(), QCoreApplication::applicationDirPath());
    fmPrincipal.show();
    return app.exec();
}
