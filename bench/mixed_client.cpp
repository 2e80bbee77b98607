// One workstation of a laboratory at work, without a screen, for bench_mixed: it attaches to the
// laboratory database and, again and again, does what a grossing bench or a pathologist's room does
// with an exam, through the workstation's own code: opens the exam (its header and the catalogue the
// strip shows, ExamControl::AbrirExame), files one picture into it through the filing core both
// programs share (the catalogue is then rebuilt, as the workstation does after a filing), saves a
// legend on one of its images ("Salvar" of the selected-image panel), and closes it
// (ExamControl::FecharExame). Before each loop it pauses as a person does: between 0.5 and 2 s,
// drawn from a sequence of its own that is the same at every run (seeded from a fixed base and the
// client's index). The first pause comes before the first loop too: workstations let go together
// begin as people do, not all in the same millisecond.
//
// mixed_client <database> <image root> <exam> <stage> <piece> <loops> <picture> <index> [--wait]
//
// <database> is the connection text handed to the client (e.g. "127.0.0.1/3050:/lab/velmo.fdb"); the
// credentials come from ISC_USER and ISC_PASSWORD. Each filing re-encodes <picture> as the
// workstation does and puts a JPEG comment "<name> <loop>" in the file (the name is "c<index>"), so
// that the file says which client wrote it in which loop. Before its first loop the client opens and
// closes the exam once and encodes the picture once (a workstation that has been running for a
// while); with --wait it then prints "pronto" and waits for a line on its standard input, so that
// several start together.
//
// Output, one line per step, flushed at once (times in milliseconds):
//   abre <name> <loop> <ms from opening the exam to its list read> <images listed>
//   arquivada <name> <loop> <order> <encode ms> <core ms> <database ms> <statements> <path>
//   relida <name> <loop> <ms of the catalogue's rebuild after the filing>
//   legenda <name> <loop> <ms of "Salvar", its rebuild included> <ok|falhou>
//   fecha <name> <loop> <ms>
//   falha <name> <loop> <step> <message>
//   aviso <text of a message the workstation showed>
//   fim <name> <loops done> <failed steps> <CPU seconds of the loops, every thread>
//       <seconds the threads were ready to run but waited for a core meanwhile>
// The database part of a filing is its time in the filing core less the writing of its file (from
// the free number found to the file written); what remains are the numbering reads and the
// registration of the row. <statements>: how many the filing sent (four when the first number tried
// was free; each number passed over costs more).
// Exit code 0 when every step succeeded, 1 when one did not, 2 when the client could not start.
#include "bench/corewait.h"
#include "catalogue/filing/imagefiling.h"
#include "catalogue/filing/imageinsertion.h"
#include "catalogue/model/examcatalogue.h"
#include "catalogue/session/examsession.h"
#include "data/db/dmvelmoimage.h"
#include "data/db/firebird.h"
#include "platform/error.h"
#include "tests/scale/headless.h"
#include "workstation/examdialog/examcontrol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <sys/resource.h>

using namespace sorvan;
using sorvan::test::printLine;

namespace {

// The base of every client's pause sequence; client i draws from the seed (base, i).
constexpr unsigned kPauseSeedBase = 20240611;

// A pause between 0.5 and 2 s, uniform, in milliseconds. Drawn from the generator's raw output so
// that every standard library gives the same sequence.
int nextPauseMs(std::mt19937& generator) {
    return 500 + int(1500.0 * (double(generator()) / 4294967296.0));
}

// CPU seconds of this process so far, every thread.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double msSince(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

// One filing through the filing core, with its time split at the core's steps: the time between the
// last free number found and the file written is the file's write; the rest of the core's time is
// the database's.
struct TimedFiling {
    catalogue::FilingResult result;
    double coreMs = 0;
    double databaseMs = 0;
    int statements = 0;
};

TimedFiling fileTimed(data::TdmVelmoImage& dm, const data::VelmoSettings& settings, Dialogs& dialogs,
                      const catalogue::StageChoice& choice, const QByteArray& jpeg) {
    catalogue::ImageFiling filing(dm, settings, dialogs);
    QElapsedTimer clock;
    double numberedAt = 0, writtenAt = 0;
    filing.setStepObserver([&](catalogue::ImageFiling::Step step, const catalogue::FilingResult&) {
        if (step == catalogue::ImageFiling::Step::Numbered)
            numberedAt = msSince(clock);
        else if (step == catalogue::ImageFiling::Step::Written)
            writtenAt = msSince(clock);
    });
    const int statementsBefore = dm.roundTrips().statements;
    clock.start();
    TimedFiling t;
    t.result = filing.file(choice, jpeg);
    t.coreMs = msSince(clock);
    t.statements = dm.roundTrips().statements - statementsBefore;
    t.databaseMs = t.coreMs - (writtenAt > 0 ? writtenAt - numberedAt : 0);
    return t;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool wait = args.removeAll(QStringLiteral("--wait")) > 0;
    bool pieceOk = false, loopsOk = false, indexOk = false;
    if (args.size() != 8) {
        std::fputs("uso: mixed_client <banco> <raiz das imagens> <exame> <etapa> <peça> <voltas> <imagem> "
                   "<índice> [--wait]\n",
                   stderr);
        return 2;
    }
    const QString database = args[0], imageRoot = args[1], exam = args[2], stage = args[3];
    const int piece = args[4].toInt(&pieceOk), loops = args[5].toInt(&loopsOk);
    const QString picture = args[6];
    const int index = args[7].toInt(&indexOk);
    if (!pieceOk || !loopsOk || !indexOk || loops < 0 || index < 0) {
        std::fputs("peça, voltas e índice são números\n", stderr);
        return 2;
    }
    const QString name = QStringLiteral("c%1").arg(index);

    // The client's own program folder: a Velmo.ini naming the database and the image root.
    QTemporaryDir folder;
    if (!test::writeProgramFolder(folder, database, imageRoot)) {
        std::fputs("sem pasta temporária\n", stderr);
        return 2;
    }
    data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath());
    data::EngineLifetime engine; // after the session is gone
    test::HeadlessDialogs dialogs;
    catalogue::ExamSession session(data::VelmoSettings(folder.path()), dialogs,
                                   catalogue::ExamSession::ConnectionMessage::AsGiven);
    catalogue::ExamCatalogue examCatalogue(session);
    workstation::ExamControl control(session, examCatalogue);

    try {
        // Attached, the exam opened and closed once, the picture encoded once: the workstation has
        // been running for a while when the measured loops begin.
        control.AbrirExame(exam);
        if (!session.module().quDadosGerais()) {
            std::fprintf(stderr, "o exame %s não tem requisição\n", qPrintable(exam));
            return 2;
        }
        control.FecharExame();
        catalogue::convertToJpeg(picture);
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 2;
    }
    if (wait) {
        printLine(QStringLiteral("pronto"));
        std::string ignored;
        std::getline(std::cin, ignored);
    }

    const double cpuBefore = cpuSeconds(), waitingBefore = bench::coreWaitSeconds();
    std::seed_seq seed{kPauseSeedBase, unsigned(index)};
    std::mt19937 pauses(seed);
    const catalogue::StageChoice choice{stage, piece};
    int failed = 0;
    const auto fail = [&](int loop, const char* step, const QString& message) {
        ++failed;
        printLine(QStringLiteral("falha %1 %2 %3 %4").arg(name).arg(loop).arg(QLatin1String(step), message));
    };

    for (int loop = 1; loop <= loops; ++loop) {
        QThread::msleep(static_cast<unsigned long>(nextPauseMs(pauses)));
        QElapsedTimer t;
        try {
            // Opening: the header row and the listing of the four stages the strip shows.
            t.start();
            control.AbrirExame(exam);
            const double openMs = msSince(t);
            if (!session.module().quDadosGerais() || examCatalogue.items().empty())
                fail(loop, "abre", QStringLiteral("o exame não abriu com suas imagens"));
            else
                printLine(QStringLiteral("abre %1 %2 %3 %4")
                              .arg(name)
                              .arg(loop)
                              .arg(openMs, 0, 'f', 2)
                              .arg(examCatalogue.items().size()));

            // One picture filed, then the catalogue rebuilt as the workstation does after a filing.
            t.restart();
            const QByteArray jpeg =
                test::withComment(catalogue::convertToJpeg(picture),
                                  (name + QLatin1Char(' ') + QString::number(loop)).toUtf8());
            const double encodeMs = msSince(t);
            const TimedFiling f = fileTimed(session.module(), session.settings(), dialogs, choice, jpeg);
            if (f.result.outcome == catalogue::FilingResult::Outcome::Filed) {
                printLine(QStringLiteral("arquivada %1 %2 %3 %4 %5 %6 %7 %8")
                              .arg(name)
                              .arg(loop)
                              .arg(f.result.order)
                              .arg(encodeMs, 0, 'f', 2)
                              .arg(f.coreMs, 0, 'f', 2)
                              .arg(f.databaseMs, 0, 'f', 2)
                              .arg(f.statements)
                              .arg(f.result.path));
                t.restart();
                examCatalogue.AtualizarCatalogo();
                printLine(QStringLiteral("relida %1 %2 %3").arg(name).arg(loop).arg(msSince(t), 0, 'f', 2));
            } else {
                fail(loop, "arquivada",
                     QStringLiteral("%1 %2").arg(int(f.result.outcome)).arg(f.result.error));
            }

            // A legend typed on one image and saved; each client writes on images of its own choosing,
            // spread over the exam.
            const int count = int(examCatalogue.items().size());
            const int chosen = (index * 37 + loop * 11) % std::max(1, count);
            const QString legend =
                QStringLiteral("Estação %1, volta %2:\nfragmento corado pela HE, margens livres.")
                    .arg(index)
                    .arg(loop);
            const int messagesBefore = dialogs.shown();
            t.restart();
            examCatalogue.select(chosen);
            const catalogue::ItemCatalogo target = examCatalogue.items().at(size_t(chosen));
            examCatalogue.saveLegend(legend);
            const double legendMs = msSince(t);
            const auto saved =
                std::find_if(examCatalogue.items().begin(), examCatalogue.items().end(),
                             [&](const catalogue::ItemCatalogo& i) { return i.sameImage(target); });
            const bool ok = dialogs.shown() == messagesBefore && saved != examCatalogue.items().end() &&
                            saved->legenda == catalogue::legendToStore(legend, target.legenda);
            printLine(QStringLiteral("legenda %1 %2 %3 %4")
                          .arg(name)
                          .arg(loop)
                          .arg(legendMs, 0, 'f', 2)
                          .arg(ok ? QStringLiteral("ok") : QStringLiteral("falhou")));
            if (!ok)
                ++failed;

            t.restart();
            control.FecharExame();
            printLine(QStringLiteral("fecha %1 %2 %3").arg(name).arg(loop).arg(msSince(t), 0, 'f', 2));
        } catch (const Error& e) {
            fail(loop, "banco", e.message());
            try {
                control.FecharExame();
            } catch (const Error&) {
            }
        }
    }
    printLine(QStringLiteral("fim %1 %2 %3 %4 %5")
                  .arg(name)
                  .arg(loops)
                  .arg(failed)
                  .arg(cpuSeconds() - cpuBefore, 0, 'f', 3)
                  .arg(bench::coreWaitSeconds() - waitingBefore, 0, 'f', 3));
    return failed == 0 ? 0 : 1;
}
