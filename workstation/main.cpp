#include "data/db/firebird.h"
#include "platform/app/application.h"
#include "platform/app/termination.h"
#include "workstation/fmvelmosorvan.h"

#include <QScreen>
#include <QTimer>

int main(int argc, char** argv) {
    sorvan::blockTerminationSignals(); // before any thread exists
    sorvan::Application app(argc, argv, QStringLiteral("Sorvan"));
    sorvan::TerminationSignals terminationSignals;
    const QString programFolder = QCoreApplication::applicationDirPath();
    sorvan::data::prepareFirebirdEnvironment(programFolder);
    // Declared before the windows, so that it stops the engine after they released the database.
    sorvan::data::EngineLifetime engine;
    sorvan::workstation::TfmVelmoSorvan window(app.arguments().mid(1), programFolder, app.dialogs());
    if (const QScreen* screen = window.screen())
        window.setGeometry(screen->availableGeometry()); // also where no window manager maximises
    window.showMaximized();
    window.activateWindow();
    // The command-line exam opens at the first activation; without a window manager to activate the
    // window, this call does it (the window runs that step only once).
    QTimer::singleShot(0, &window, &sorvan::workstation::TfmVelmoSorvan::handleActivation);
    return app.exec();
}
