// The least a program must do to show an exam: a bare Qt window, one attachment to the laboratory's
// database and the exam's header query, its result painted. bench_startup starts it beside the
// workstation; it says "shown" on standard output once the exam's number is painted, then ends. With
// "--attach-only" it makes the attachment and the header query alone, no window, and says "shown" when
// they are done: one of the workstation's two paths that run side by side at its start.
// Usage: startup_probe <program folder holding Velmo.ini> <exam number> [--attach-only]
#include "bench/paintwatch.h"
#include "data/db/dmvelmoimage.h"
#include "data/db/firebird.h"
#include "data/settings/velmosettings.h"
#include "tests/support/scripteddialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

using namespace sorvan;

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 4 && QByteArray(argv[3]) == "--attach-only"))
        return 2;
    const QString programFolder = QString::fromLocal8Bit(argv[1]);
    const QString exame = QString::fromLocal8Bit(argv[2]);
    int qtArgc = 1;
    if (argc == 4) {
        QCoreApplication app(qtArgc, argv);
        data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath());
        data::EngineLifetime engine;
        ScriptedDialogs dialogs;
        data::TdmVelmoImage dm{data::VelmoSettings(programFolder), dialogs};
        dm.connectToDatabase();
        dm.openHeader(exame);
        std::printf(dm.quDadosGerais() ? "shown\n" : "no header\n");
        std::fflush(stdout);
        return 0;
    }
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
