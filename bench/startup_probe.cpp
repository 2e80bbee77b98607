// The least a program must do to show an exam: a bare Qt window, one attachment to the laboratory's
// database and the exam's header query, its result painted. bench_startup starts it beside the
// workstation; it says "shown" on standard output once the exam's number is painted, then ends.
// Usage: startup_probe <program folder holding Velmo.ini> <exam number>
#include "bench/paintwatch.h"
#include "data/db/dmvelmoimage.h"
#include "data/db/firebird.h"
#include "data/settings/velmosettings.h"
#include "tests/support/scripteddialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

using namespace sorvan;

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const QString programFolder = QString::fromLocal8Bit(argv[1]);
    const QString exame = QString::fromLocal8Bit(argv[2]);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath());
    data::EngineLifetime engine;
    ScriptedDialogs dialogs;
    QMainWindow window;
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    auto* numero = new QLabel(central);
    auto* paciente = new QLabel(central);
    layout->addWidget(numero);
    layout->addWidget(paciente);
    layout->addStretch(1);
    window.setCentralWidget(central);
    bench::ShownOnPaint pronto(numero);
    if (const QScreen* screen = window.screen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    data::TdmVelmoImage dm{data::VelmoSettings(programFolder), dialogs};
    QTimer::singleShot(0, [&] {
        dm.connectToDatabase();
        dm.openHeader(exame);
        const auto& header = dm.quDadosGerais();
        numero->setText(header ? header->numExame : QStringLiteral("?"));
        paciente->setText(header ? header->nome : QString());
    });
    return app.exec();
}
