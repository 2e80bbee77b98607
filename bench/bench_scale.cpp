// Workstations filing 12-megapixel photographs into one exam at once over one Firebird server: 1, 2,
// 4 and 8 filer processes (tests/scale/filer.cpp, the filing core both programs share), filings per
// second and the share of each filing spent in the filing core (database round trips and the file
// write) rather than in the JPEG encode; the database's share is the core's time less that of
// writing the same file alone. Beside them, in the same run and interleaved round by round:
// the JPEG work alone done the plain way (libjpeg-turbo's decode and encode of the same photograph with
// the filing's settings, no database, no file): one filing at a time with the encode on every core as
// a filer's, on one thread, and one per core at once, so that one sees whether the database or the
// encode limits throughput.
#include "bench/photo.h"
#include "bench/plainjpeg.h"
#include "bench/timing.h"
#include "catalogue/filing/imageinsertion.h"
#include "data/db/firebird.h"
#include "tests/scale/filers.h"
#include "tests/support/firebirdserver.h"
#include "tests/support/laboratory.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cstdio>
#include <map>
#include <optional>
#include <thread>
#include <vector>

using namespace sorvan;

namespace {

constexpr int kRounds = 7;
constexpr int kFilingsPerFiler = 2; // filings per filer and round
const int kFilers[] = {1, 2, 4, 8};

struct Figure {
    double perSecond = 0; // filings per second, all filers together
    double coreShare = 0; // share of the filers' time in the filing core
    double coreMs = 0;    // mean time of one filing in the filing core
    double encodeMs = 0;  // mean time of one filing's encode
};

// One round of `filers` filers, each filing kFilingsPerFiler times from the moment all are attached.
std::optional<Figure> runRound(int filers, const test::FilingTarget& target, int roundNumber) {
    test::Fleet fleet = test::startFleet(QStringLiteral("r%1n%2f").arg(roundNumber).arg(filers), filers,
                                         kFilingsPerFiler, target);
    if (!test::startTogether(fleet))
        return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    if (!test::waitForFleet(fleet, false))
        return std::nullopt;
    const double seconds = clock.nsecsElapsed() / 1e9;
    double encodeSum = 0, coreSum = 0;
    int count = 0;
    for (const auto& f : fleet) {
        for (const test::FilingReport& a : f->filings()) {
            encodeSum += a.encodeMs;
            coreSum += a.coreMs;
            ++count;
        }
    }
    test::waitForFleet(fleet);
    if (count != filers * kFilingsPerFiler) {
        for (const auto& f : fleet)
            std::fprintf(stderr, "%s\n", qPrintable(f->transcript()));
        return std::nullopt;
    }
    // The files go between rounds (their rows stay): a run of 12 MP pictures would fill the disk.
    QDirIterator it(target.imageRoot, {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::remove(it.next());
    return Figure{count / seconds, coreSum / (encodeSum + coreSum), coreSum / count, encodeSum / count};
}

// The JPEG work alone, the plain way (libjpeg-turbo's decode and encode with the filing's settings):
// `jobs` threads, each filing kFilingsPerFiler pictures one after the other; each encode on every core
// (as a filer's own) when `encodeOnEveryCore`, else on its job's thread. Filings per second.
double encodeOnly(const QByteArray& picture, int jobs, bool encodeOnEveryCore) {
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> threads;
    for (int t = 0; t < jobs; ++t)
        threads.emplace_back([&picture, encodeOnEveryCore] {
            std::vector<std::vector<unsigned char>> bands(1);
            for (int i = 0; i < kFilingsPerFiler; ++i) {
                const QImage pixels = bench::plainDecode(picture);
                if (encodeOnEveryCore)
                    bench::plainEncodeAsOurs(pixels, catalogue::filingJpegSettings(), bands);
                else
                    bench::plainEncode(pixels, catalogue::filingJpegSettings(), bands[0]);
            }
        });
    for (auto& t : threads)
        t.join();
    return jobs * kFilingsPerFiler / (clock.nsecsElapsed() / 1e9);
}

// Writing the filed file alone: a new file in the image tree, written whole and closed, then removed;
// milliseconds. What the filing core spends beyond this goes to the database.
double writeOnly(const QString& imageRoot, const QByteArray& content) {
    const QString path = imageRoot + QStringLiteral("so-arquivo.jpg");
    QElapsedTimer clock;
    clock.start();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(content) != content.size())
            return 0;
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    QFile::remove(path);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath());
    test::FirebirdServer server;
    if (!server.valid() || !server.start()) {
        std::fprintf(stderr, "no Firebird server: %s\n", qPrintable(server.error()));
        return 1;
    }
    test::Laboratory lab;
    if (!lab.valid())
        return 1;
    const QString picture = lab.programFolder() + QStringLiteral("/foto.jpg");
    if (!bench::writePhoto(picture, QSize(4000, 3000)))
        return 1;
    const test::FilingTarget target{server.address(lab.databasePath()),
                                    lab.imageRoot(),
                                    QStringLiteral("000888"),
                                    QStringLiteral("A"),
                                    1,
                                    picture};
    const int coreCount = std::max(1, QThread::idealThreadCount());

    const QByteArray filed = catalogue::convertToJpeg(picture);
    QFile pictureFile(picture);
    pictureFile.open(QIODevice::ReadOnly);
    const QByteArray pictureBytes = pictureFile.readAll();
    std::vector<double> encodeOne, encodeOneThread, encodeAll, writes;
    std::map<int, std::vector<double>> perSecond, coreShare, coreMs, encodeMs;
    for (int r = 0; r < kRounds; ++r) {
        encodeOne.push_back(encodeOnly(pictureBytes, 1, true));
        encodeOneThread.push_back(encodeOnly(pictureBytes, 1, false));
        encodeAll.push_back(encodeOnly(pictureBytes, coreCount, false));
        writes.push_back(writeOnly(lab.imageRoot(), filed));
        for (int n : kFilers) {
            const auto f = runRound(n, target, r);
            if (!f) {
                std::fprintf(stderr, "a round of %d filers failed\n", n);
                return 1;
            }
            perSecond[n].push_back(f->perSecond);
            coreShare[n].push_back(f->coreShare);
            coreMs[n].push_back(f->coreMs);
            encodeMs[n].push_back(f->encodeMs);
        }
    }

    using bench::median;
    const double one = median(encodeOne), all = median(encodeAll), writeAlone = median(writes);
    std::printf("12 MP photographs (%lld KB filed), %d rounds of %d filings per filer, medians\n",
                static_cast<long long>(filed.size() / 1024), kRounds, kFilingsPerFiler);
    std::printf("JPEG only, one at a time, encode on every core  %6.2f filings/s\n", one);
    std::printf("JPEG only, one thread                           %6.2f filings/s\n", median(encodeOneThread));
    std::printf("JPEG only, %d at once, one thread each           %6.2f filings/s\n", coreCount, all);
    std::printf("writing the file alone                %6.1f ms\n", writeAlone);
    std::printf("filers  filings/s  encode ms  core ms  in the core  in the database\n");
    for (int n : kFilers) {
        const double coreN = median(coreMs[n]), encodeN = median(encodeMs[n]);
        std::printf("%6d  %9.2f  %9.1f  %7.1f  %9.1f %%  %13.1f %%\n", n, median(perSecond[n]), encodeN,
                    coreN, 100 * median(coreShare[n]),
                    100 * std::max(0.0, coreN - writeAlone) / (encodeN + coreN));
    }
    // One filer against the encode alone: the database round trips and the file write of a filing
    // are a few milliseconds beside a 12 MP encode, so they should add no more than a tenth.
    std::printf("ratio scale_one_filer %.2f goal 1.1\n", one / median(perSecond[1]));
    // Eight workstations against the encode on every core: the encode is the limit on this machine
    // (the server shares its cores), so eight filers should come within a fifth of it.
    std::printf("ratio scale_eight_filers %.2f goal 1.2\n", all / median(perSecond[8]));
    return 0;
}
