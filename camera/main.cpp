#include "camera/principal.h"
#include "camera/velmofiling.h"
#include "data/db/firebird.h"
#include "platform/app/application.h"
#include "platform/camera/camerasource.h"

int main(int argc, char** argv) {
    sorvan::Application app(argc, argv, QStringLiteral("SorvanCamera"));
    const QString programFolder = QCoreApplication::applicationDirPath();
    sorvan::data::prepareFirebirdEnvironment(programFolder);
    sorvan::data::quitOnTerminationSignal();
    sorvan::camera::VelmoExamFiling filing(sorvan::data::VelmoSettings(programFolder), app.dialogs());
    sorvan::camera::TfmPrincipal fmPrincipal(QCoreApplication::arguments(), sorvan::createCameraSource(),
                                             filing, app.dialogs(), programFolder);
    fmPrincipal.show();
    return app.exec();
}
