#include "camera/fmprincipal.h"
#include "camera/velmofiling.h"
#include "data/db/firebird.h"
#include "platform/app/application.h"
#include "platform/app/termination.h"
#include "platform/camera/camerasource.h"
#include "platform/camera/cameraview.h"
#include "platform/dialogs/scripteddialogs.h"

#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    sorvan::blockTerminationSignals();   // before any thread exists
    sorvan::ScriptedDialogs testDialogs; // the test hook's (below); outlives the application object
    sorvan::Application app(argc, argv, QStringLiteral("SorvanCamera"));
    sorvan::TerminationSignals terminationSignals;
    const QString programFolder = QCoreApplication::applicationDirPath();
    sorvan::data::prepareFirebirdEnvironment(programFolder);
    // Declared before the windows, so that it stops the engine after they released the database.
    sorvan::data::EngineLifetime engine;
    // Test hook, present only with the test-pattern cameras (SORVAN_TEST_CAMERA=1), never in a run on
    // the machine's cameras: SORVAN_TEST_CAPTURAR_E_SAIR=1 presses "Capturar e sair" once the first
    // frame is on screen and answers every message with its default button, printing its text on
    // stderr, so that a test can drive the program end to end as a second process.
    const bool testHook = qEnvironmentVariable("SORVAN_TEST_CAMERA") == QLatin1String("1") &&
                          qEnvironmentVariable("SORVAN_TEST_CAPTURAR_E_SAIR") == QLatin1String("1");
    if (testHook)
        app.setDialogs(&testDialogs);
    sorvan::camera::VelmoExamFiling filing(sorvan::data::VelmoSettings(programFolder), app.dialogs());
    sorvan::camera::TfmPrincipal fmPrincipal(QCoreApplication::arguments(), sorvan::createCameraSource(),
                                             filing, app.dialogs(), programFolder);
    fmPrincipal.show();
    if (testHook) {
        QObject::connect(fmPrincipal.cameraView(), &sorvan::CameraView::stateChanged, &fmPrincipal,
                         [&fmPrincipal, &testDialogs](sorvan::CameraView::State state) {
                             static bool pressed = false;
                             if (state != sorvan::CameraView::State::Live || pressed)
                                 return;
                             pressed = true;
                             QTimer::singleShot(0, &fmPrincipal, [&fmPrincipal, &testDialogs] {
                                 fmPrincipal.bbCapturarClick();
                                 for (const auto& prompt : testDialogs.prompts())
                                     std::fprintf(stderr, "SorvanCamera: %s\n", qPrintable(prompt.text));
                             });
                         });
    }
    return app.exec();
}
