#include "camera/program.h"
#include "platform/app/application.h"
#include "platform/app/termination.h"

int main(int argc, char** argv) {
    sorvan::blockTerminationSignals(); // before any thread exists
    sorvan::Application app(argc, argv, QStringLiteral("SorvanCamera"));
    return sorvan::camera::runProgram(app);
}
