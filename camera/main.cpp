#include "camera/principal.h"
#include "camera/velmofiling.h"
#include "data/db/firebird.h"
#include "platform/app/application.h"
#include "platform/app/termination.h"
#include "platform/camera/camerasource.h"

int main(int argc, char** argv) {
    sorvan::blockTerminationSignals(); // before any thread exists
    sorvan::Application app(argc, argv, QStringLiteral("SorvanCamera"));
    sorvan::TerminationSignals terminationSignals;
    const QString programFolder = QCoreApplication::applicationDirPath();
    sorvan::data::prepareFirebirdEnvironment(programFolder);
    // Declared before the windows, so that it stops the engine after they released the database.
    sorvan::data::EngineLifetime engine;
    sorvan::camera::VelmoExamFiling filing(sorvan::data::VelmoSettings(programFolder), app.dialogs());
    sorvan::camera::TfmPrincipal fmPrincipal(QCoreApplication::arguments(), sorvan::createCameraSource(),
                                             filing, app.dialogs(), programFolder);
    fmPrincipal.show();
    return app.exec();
}
