// The camera program as the hand-off tests start it, in the place of SorvanCamera: the same program,
// built from the camera library, which presses "Capturar e sair" by itself once the first frame is
// on screen. Every message is answered as a user who dismisses it would answer it, and its text is
// printed on the error output, so that the test that started the program reads what the user was
// told. The tests run it on the test-pattern cameras (SORVAN_TEST_CAMERA=1).
#include "camera/fmprincipal.h"
#include "camera/program.h"
#include "platform/app/application.h"
#include "platform/app/termination.h"
#include "platform/camera/cameraview.h"
#include "tests/support/scripteddialogs.h"

#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    sorvan::blockTerminationSignals(); // before any thread exists
    sorvan::ScriptedDialogs dialogs;   // outlives the application object
    sorvan::Application app(argc, argv, QStringLiteral("SorvanCamera"));
    app.setDialogs(&dialogs);
    bool pressed = false;
    return sorvan::camera::runProgram(app, [&dialogs, &pressed](sorvan::camera::TfmPrincipal& shown) {
        sorvan::camera::TfmPrincipal* window = &shown;
        QObject::connect(window->cameraView(), &sorvan::CameraView::stateChanged, window,
                         [window, &dialogs, &pressed](sorvan::CameraView::State state) {
                             if (state != sorvan::CameraView::State::Live || pressed)
                                 return;
                             pressed = true;
                             QTimer::singleShot(0, window, [window, &dialogs] {
                                 window->bbCapturarClick();
                                 for (const auto& prompt : dialogs.prompts())
                                     std::fprintf(stderr, "SorvanCamera: %s\n", qPrintable(prompt.text));
                             });
                         });
    });
}
