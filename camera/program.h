#pragma once

#include <functional>

namespace sorvan {
class Application;
}

namespace sorvan::camera {

class TfmPrincipal;

// The camera program on its application object: the database engine, the filing into the exam and
// the main window, which is shown, until the event loop ends. `shown` is called with the window
// once it is shown, before the event loop starts. The objects are released in the order the
// program needs: the window (and its attachment) first, the engine last, the application after
// this returns.
int runProgram(Application& app, const std::function<void(TfmPrincipal&)>& shown = {});

} // namespace sorvan::camera
