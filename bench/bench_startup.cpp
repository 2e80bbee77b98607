// Start-up: from starting the workstation with an exam number on its command line until the exam's
// number and patient are painted in the window. The baseline is a probe program started the same way:
// a bare Qt window, one attachment to the laboratory's database and the exam's header query, its
// result painted (startup_probe, a program that links only what that needs). Each run starts a fresh
// process; the workstation is this program in its second role, started exactly as the workstation's
// program entry starts it. The two are interleaved, medians of 7 after one discarded start of each.
// That row is information: what is ours to win is the row beside the longer of the workstation's two
// start-up paths, which run side by side, each measured alone in the same run and in this same program
// (so that both pay what the workstation's process pays before either can begin: loading its
// libraries): the same window built and painted with no exam and no database, and the attachment with
// the header query alone, nothing built. The same attachment in the small probe program
// (startup_probe --attach-only) is printed for information. Nothing is asserted.
#include "bench/paintwatch.h"
#include "bench/timing.h"
#include "data/db/dmvelmoimage.h"
#include "data/db/firebird.h"
#include "platform/app/application.h"
#include "platform/app/termination.h"
#include "tests/support/laboratory.h"
#include "tests/support/scripteddialogs.h"
#include "workstation/fmvelmosorvan.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace sorvan;

namespace {

constexpr int kRuns = 7;
const QString kExame = QStringLiteral("000123");

// The workstation as its program entry starts it.
int estacao(int argc, char** argv, const QString& programFolder) {
    blockTerminationSignals();
    Application app(argc, argv, QStringLiteral("Sorvan"));
    TerminationSignals terminationSignals;
    data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath());
    data::EngineLifetime engine;
    workstation::TfmVelmoSorvan window({kExame}, programFolder, app.dialogs());
    bench::ShownOnPaint pronto(window.findChild<QLabel*>(QStringLiteral("lbNumExame")));
    if (const QScreen* screen = window.screen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    window.activateWindow();
    QTimer::singleShot(0, &window, &workstation::TfmVelmoSorvan::handleActivation);
    return app.exec();
}

// The workstation's window alone: built and shown as at a start, no exam, so no database; "shown" at
// its first paint.
int windowAlone(int argc, char** argv, const QString& programFolder) {
    blockTerminationSignals();
    Application app(argc, argv, QStringLiteral("Sorvan"));
    TerminationSignals terminationSignals;
    workstation::TfmVelmoSorvan window({}, programFolder, app.dialogs());
    bench::ShownOnPaint pronto(window.findChild<QLabel*>(QStringLiteral("lbNumExame")), false);
    if (const QScreen* screen = window.screen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    return app.exec();
}

// The workstation's other path alone, in this program: the engine's environment, the attachment and the
// header query, as its attaching thread makes them; "shown" once the header row is read.
int attachAlone(int argc, char** argv, const QString& programFolder) {
    QCoreApplication app(argc, argv);
    data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath());
    data::EngineLifetime engine;
    ScriptedDialogs dialogs;
    data::TdmVelmoImage dm{data::VelmoSettings(programFolder), dialogs};
    dm.openHeader(kExame);
    if (!dm.quDadosGerais())
        return 1;
    std::printf("shown\n");
    std::fflush(stdout);
    return 0;
}

// Starts `program` with `arguments` and returns the milliseconds until it said "shown" (negative when
// it never did within a minute).
double startUntilShown(const QString& program, const QStringList& arguments) {
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    child.start(program, arguments);
    QByteArray out;
    double shown = -1;
    while (t.elapsed() < 60000) {
        if (!child.waitForReadyRead(1000) && child.state() == QProcess::NotRunning)
            break;
        out += child.readAllStandardOutput();
        if (out.contains("shown")) {
            shown = t.nsecsElapsed() / 1e6;
            break;
        }
    }
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished(5000);
    }
    return shown;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && QByteArray(argv[1]) == "--workstation")
        return estacao(argc - 2, argv, QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && QByteArray(argv[1]) == "--window-alone")
        return windowAlone(argc - 2, argv, QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && QByteArray(argv[1]) == "--attach-alone")
        return attachAlone(argc - 2, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath());
    test::Laboratory lab; // demo data: exam 000123 with its header
    if (!lab.valid())
        return 1;
    const QString folder = lab.programFolder();
    std::printf("start-up with exam %s on the command line (platform %s)\n\n", qPrintable(kExame),
                qgetenv("QT_QPA_PLATFORM").constData());

    const QString self = QCoreApplication::applicationFilePath();
    const QStringList selfArguments{QStringLiteral("--workstation"), folder};
    const QString probe = QCoreApplication::applicationDirPath() + QStringLiteral("/startup_probe");
    const QStringList probeArguments{folder, kExame};
    const QStringList windowArguments{QStringLiteral("--window-alone"), folder};
    const QStringList attachArguments{QStringLiteral("--attach-alone"), folder};
    const QStringList probeAttachArguments{folder, kExame, QStringLiteral("--attach-only")};
    // Each once, so that their files are in the system's cache.
    startUntilShown(self, selfArguments);
    startUntilShown(probe, probeArguments);
    startUntilShown(self, windowArguments);
    startUntilShown(self, attachArguments);
    startUntilShown(probe, probeAttachArguments);
    std::vector<double> ours, base, window, attach, probeAttach;
    for (int run = 0; run < kRuns; ++run) {
        ours.push_back(startUntilShown(self, selfArguments));
        base.push_back(startUntilShown(probe, probeArguments));
        window.push_back(startUntilShown(self, windowArguments));
        attach.push_back(startUntilShown(self, attachArguments));
        probeAttach.push_back(startUntilShown(probe, probeAttachArguments));
    }
    for (const auto* series : {&ours, &base, &window, &attach, &probeAttach})
        if (*std::min_element(series->begin(), series->end()) < 0) {
            std::printf("a start did not show what it should within a minute\n");
            return 1;
        }
    const double o = bench::median(ours), b = bench::median(base), w = bench::median(window),
                 a = bench::median(attach);
    std::printf("%-44s %9.1f ms   %-44s %9.1f ms\n", "Sorvan 000123 -> exam shown", o,
                "bare window + one attach + header query", b);
    std::printf("%-44s %9.1f ms\n", "  its window alone, built and painted", w);
    std::printf("%-44s %9.1f ms\n", "  the attachment and header query alone", a);
    std::printf("%-44s %9.1f ms\n", "  (information) the same in the small probe",
                bench::median(probeAttach));
    std::printf("(information) Sorvan against the bare window + attach + query: %.2f\n", o / b);
    std::printf("\nratio startup_longer_path %.2f goal 1.1\n", o / std::max(w, a));
    return 0;
}
