/*
 * Builds the camera program's objects in order: the Firebird environment, the engine lifetime, the
 * exam filing, then the main window. It shows the window and runs the event loop until it ends.
 */
#include "camera/program.h"

#include "camera/fmprincipal.h"
#include "camera/velmofiling.h"
#include "data/db/firebird.h"
#include "platform/app/application.h"
#include "platform/app/termination.h"
#include "platform/camera/camerasource.h"

namespace sorvan::camera {

int runProgram(Application& app, const std::function<void(TfmPrincipal&)>& shown) {
    // Lives for the whole run, covering the event loop.
    TerminationSignals terminationSignals;
    const QString programFolder = QCoreApplication::applicationDirPath();
    // Prepares the environment from the executable's folder before the engine object is created.
    data::prepareFirebirdEnvironment(programFolder);
    // Declared before the windows, so that it stops the engine after they released the database.
    data::EngineLifetime engine;
    VelmoExamFiling filing(data::VelmoSettings(programFolder), app.dialogs());
    TfmPrincipal fmPrincipal(QCoreApplication::arguments(), createCameraSource(), filing, app.dialogs(),
                             programFolder);
    fmPrincipal.show();
    // A test hook: runs after show() and before exec(), so the callback sees a visible window.
    if (shown)
        shown(fmPrincipal);
    return app.exec();
}

} // namespace sorvan::camera
