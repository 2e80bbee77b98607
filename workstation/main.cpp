#include "data/db/firebird.h"
#include "platform/app/application.h"
#include "platform/app/installation.h"
#include "platform/app/termination.h"
#include "workstation/fmvelmosorvan.h"

#include <QScreen>
#include <QTimer>

int main(int argc, char** argv) {
    const sorvan::ProgramUsage usage{
        QStringLiteral("Sorvan [número do exame] [TAVO]"),
        QStringLiteral(
            "Estação de imagens do laboratório: abre o exame indicado (ou pede um) e mostra, captura,\n"
            "edita e arquiva as imagens dele. TAVO usa a segunda variante do produto.\n"
            "As configurações ficam em Velmo.ini, ao lado do programa ou em /etc/velmo/.")};
    if (const auto exitCode = sorvan::answerCommandLine(argc, argv, usage))
        return *exitCode;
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
