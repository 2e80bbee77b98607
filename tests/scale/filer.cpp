// A workstation without a screen: attaches to the laboratory database, opens one exam and files a
// picture again and again into one stage and piece through the filing core both programs share,
// printing one line per filing. Several of these run at once against one server to see that
// workstations filing together never share a number or overwrite each other's files.
//
// scale_filer <database> <image root> <exam> <stage> <piece> <count> <picture> <name> [--wait]
//             [--stop=<filing>:<numerada|gravada|registrada>]
//
// <database> is the connection text handed to the client (e.g. "127.0.0.1/3050:/lab/velmo.fdb"); the
// credentials come from ISC_USER and ISC_PASSWORD. Each filing re-encodes <picture> as the
// workstation does and puts a JPEG comment "<name> <filing>" in the file, so that the file's content
// says which filer wrote it and in which filing. With --wait the filer attaches, encodes the picture
// once (as a workstation that has been running for a while), prints "pronto" and waits for a line on
// its standard input before its first filing, so that several start together. With --stop the filer
// halts inside filing <filing> at that step of the filing core (a free number found; the file written,
// its row not registered; the row registered, the filing not reported), prints "parada" and waits
// there for good, to be killed at that very moment.
//
// Output, one line each, flushed at once:
//   arquivada <name> <filing> <order> <jpeg ms> <core ms> <path>
//   falha <name> <filing> <state> <message>
//   aviso <text of a message the filing core showed>
//   fim <name> <filed> <ms of all filings>
//   parada <name> <filing> <step> <path>
// Exit code 0 when every filing was filed, 1 when one was not, 2 when the filer could not start.
#include "catalogue/filing/imagefiling.h"
#include "catalogue/filing/imageinsertion.h"
#include "data/db/dmvelmoimage.h"
#include "data/db/firebird.h"
#include "platform/error.h"
#include "tests/scale/headless.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

using namespace sorvan;
using sorvan::test::printLine;

namespace {

// The steps --stop names, as the filing core reports them.
const char* stepName(catalogue::ImageFiling::Step step) {
    using Step = catalogue::ImageFiling::Step;
    switch (step) {
    case Step::Numbered:
        return "numerada";
    case Step::Written:
        return "gravada";
    case Step::Registered:
        return "registrada";
    }
    return "";
}

// The one call into the shared filing core: the stage and piece are given, never asked. `stop`: the
// step at which this filing halts (empty: none).
catalogue::FilingResult fileOnce(data::TdmVelmoImage& dm, const data::VelmoSettings& settings,
                                 Dialogs& dialogs, const catalogue::StageChoice& choice,
                                 const QByteArray& jpeg, const QString& name, int filingNumber,
                                 const QString& stop) {
    catalogue::ImageFiling filing(dm, settings, dialogs);
    if (!stop.isEmpty())
        filing.setStepObserver([&](catalogue::ImageFiling::Step step, const catalogue::FilingResult& r) {
            if (QLatin1String(stepName(step)) != stop)
                return;
            printLine(QStringLiteral("parada %1 %2 %3 %4").arg(name).arg(filingNumber).arg(stop, r.path));
            for (;;) {
                std::string ignored;
                if (!std::getline(std::cin, ignored))
                    QThread::sleep(1); // input closed: halted all the same, until killed
            }
        });
    return filing.file(choice, jpeg);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool wait = args.removeAll(QStringLiteral("--wait")) > 0;
    int stopFiling = 0;
    QString stopStep;
    for (const QString& a : args)
        if (a.startsWith(QLatin1String("--stop="))) {
            stopFiling = a.section(QLatin1Char('='), 1).section(QLatin1Char(':'), 0, 0).toInt();
            stopStep = a.section(QLatin1Char(':'), 1);
        }
    args.erase(std::remove_if(args.begin(), args.end(),
                              [](const QString& a) { return a.startsWith(QLatin1String("--stop=")); }),
               args.end());
    bool pieceOk = false, countOk = false;
    if (args.size() != 8) {
        std::fputs("uso: scale_filer <banco> <raiz das imagens> <exame> <etapa> <peça> <vezes> <imagem> "
                   "<nome> [--wait]\n",
                   stderr);
        return 2;
    }
    const QString database = args[0], imageRoot = args[1], exam = args[2], stage = args[3];
    const int piece = args[4].toInt(&pieceOk), count = args[5].toInt(&countOk);
    const QString picture = args[6], name = args[7];
    if (!pieceOk || !countOk || count < 0) {
        std::fputs("peça e vezes são números\n", stderr);
        return 2;
    }

    // The filer's own program folder: a Velmo.ini naming the database and the image root.
    QTemporaryDir folder;
    if (!test::writeProgramFolder(folder, database, imageRoot)) {
        std::fputs("sem pasta temporária\n", stderr);
        return 2;
    }
    data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath());
    data::EngineLifetime engine; // after the data module is gone
    const data::VelmoSettings settings(folder.path());
    test::HeadlessDialogs dialogs;
    std::unique_ptr<data::TdmVelmoImage> dm;
    try {
        dm = std::make_unique<data::TdmVelmoImage>(settings, dialogs);
        dm->openHeader(exam);
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 2;
    }
    if (!dm->quDadosGerais()) {
        std::fprintf(stderr, "o exame %s não tem requisição\n", qPrintable(exam));
        return 2;
    }

    if (wait) {
        // A workstation has been running for a while when it files: its first encode is not counted.
        try {
            catalogue::convertToJpeg(picture);
        } catch (const Error&) {
        }
        printLine(QStringLiteral("pronto"));
        std::string ignored;
        std::getline(std::cin, ignored);
    }

    const catalogue::StageChoice choice{stage, piece};
    int filed = 0;
    QElapsedTimer total;
    total.start();
    for (int i = 1; i <= count; ++i) {
        QElapsedTimer t;
        t.start();
        QByteArray jpeg;
        try {
            jpeg = test::withComment(catalogue::convertToJpeg(picture),
                                     (name + QLatin1Char(' ') + QString::number(i)).toUtf8());
        } catch (const Error& e) {
            printLine(QStringLiteral("falha %1 %2 leitura %3").arg(name).arg(i).arg(e.message()));
            continue;
        }
        const double encodeMs = t.nsecsElapsed() / 1e6;
        t.restart();
        const auto r =
            fileOnce(*dm, settings, dialogs, choice, jpeg, name, i, i == stopFiling ? stopStep : QString());
        const double coreMs = t.nsecsElapsed() / 1e6;
        if (r.outcome == catalogue::FilingResult::Outcome::Filed) {
            ++filed;
            printLine(QStringLiteral("arquivada %1 %2 %3 %4 %5 %6")
                          .arg(name)
                          .arg(i)
                          .arg(r.order)
                          .arg(encodeMs, 0, 'f', 2)
                          .arg(coreMs, 0, 'f', 2)
                          .arg(r.path));
        } else {
            printLine(QStringLiteral("falha %1 %2 %3 %4").arg(name).arg(i).arg(int(r.outcome)).arg(r.error));
        }
    }
    printLine(QStringLiteral("fim %1 %2 %3").arg(name).arg(filed).arg(total.nsecsElapsed() / 1e6, 0, 'f', 1));
    dm.reset();
    return filed == count ? 0 : 1;
}
