// Workstations filing 12-megapixel photographs into one exam at once over one Firebird server: 1, 2,
// 4 and 8 filer processes (tests/scale/filer.cpp, the filing core both programs share), filings per
// second and the share of each filing spent in the filing core (database round trips and the file
// write) rather than in the JPEG encode; the database's share is the core's time less that of
// writing the same file alone. Beside them, in the same run and interleaved round by round:
// the JPEG work alone (the laboratory encode of the same photograph, no database, no file), on one
// thread and on every core, so that one sees whether the database or the encode limits throughput.
#include "bench/photo.h"
#include "bench/timing.h"
#include "catalogue/filing/insercaoimagem.h"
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
#include <QtConcurrent>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

using namespace sorvan;

namespace {

constexpr int kRodadas = 7;
constexpr int kVezes = 2; // filings per filer and round
const int kFilers[] = {1, 2, 4, 8};

struct Figura {
    double porSegundo = 0; // filings per second, all filers together
    double nucleo = 0;     // share of the filers' time in the filing core
    double nucleoMs = 0;   // mean time of one filing in the filing core
    double jpegMs = 0;     // mean time of one filing's encode
};

// One round of `filers` filers, each filing kVezes times from the moment all are attached.
std::optional<Figura> rodada(int filers, const test::AlvoArquivamento& alvo, int rodadaNr) {
    test::Frota frota =
        test::iniciarFrota(QStringLiteral("r%1n%2f").arg(rodadaNr).arg(filers), filers, kVezes, alvo);
    if (!test::comecarJuntos(frota))
        return std::nullopt;
    QElapsedTimer relogio;
    relogio.start();
    if (!test::esperarFrota(frota, false))
        return std::nullopt;
    const double segundos = relogio.nsecsElapsed() / 1e9;
    double jpeg = 0, nucleo = 0;
    int feitas = 0;
    for (const auto& f : frota) {
        for (const test::Arquivada& a : f->arquivadas()) {
            jpeg += a.jpegMs;
            nucleo += a.nucleoMs;
            ++feitas;
        }
    }
    test::esperarFrota(frota);
    if (feitas != filers * kVezes) {
        for (const auto& f : frota)
            std::fprintf(stderr, "%s\n", qPrintable(f->relato()));
        return std::nullopt;
    }
    // The files go between rounds (their rows stay): a run of 12 MP pictures would fill the disk.
    QDirIterator it(alvo.raiz, {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::remove(it.next());
    return Figura{feitas / segundos, nucleo / (jpeg + nucleo), nucleo / feitas, jpeg / feitas};
}

// The JPEG work alone on `threads` threads, kVezes each: encodes per second.
double soJpeg(const QString& origem, int threads) {
    QElapsedTimer relogio;
    relogio.start();
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    std::vector<QFuture<void>> trabalhos;
    for (int t = 0; t < threads; ++t)
        trabalhos.push_back(QtConcurrent::run(&pool, [&origem] {
            for (int i = 0; i < kVezes; ++i)
                catalogue::converterParaJpeg(origem);
        }));
    for (auto& t : trabalhos)
        t.waitForFinished();
    return threads * kVezes / (relogio.nsecsElapsed() / 1e9);
}

// Writing the filed file alone: a new file in the image tree, written whole and closed, then removed;
// milliseconds. What the filing core spends beyond this goes to the database.
double soArquivo(const QString& raiz, const QByteArray& conteudo) {
    const QString caminho = raiz + QStringLiteral("so-arquivo.jpg");
    QElapsedTimer relogio;
    relogio.start();
    {
        QFile f(caminho);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(conteudo) != conteudo.size())
            return 0;
    }
    const double ms = relogio.nsecsElapsed() / 1e6;
    QFile::remove(caminho);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath());
    test::FirebirdServer servidor;
    if (!servidor.valid() || !servidor.start()) {
        std::fprintf(stderr, "no Firebird server: %s\n", qPrintable(servidor.error()));
        return 1;
    }
    test::Laboratory lab;
    if (!lab.valid())
        return 1;
    const QString origem = lab.programFolder() + QStringLiteral("/foto.jpg");
    if (!bench::writePhoto(origem, QSize(4000, 3000)))
        return 1;
    const test::AlvoArquivamento alvo{servidor.address(lab.databasePath()),
                                      lab.imageRoot(),
                                      QStringLiteral("000888"),
                                      QStringLiteral("A"),
                                      1,
                                      origem};
    const int nucleos = std::max(1, QThread::idealThreadCount());

    const QByteArray arquivo = catalogue::converterParaJpeg(origem);
    std::vector<double> jpegUm, jpegTodos, escrita;
    std::map<int, std::vector<double>> porSegundo, nucleo, nucleoMs, jpegMs;
    for (int r = 0; r < kRodadas; ++r) {
        jpegUm.push_back(soJpeg(origem, 1));
        jpegTodos.push_back(soJpeg(origem, nucleos));
        escrita.push_back(soArquivo(lab.imageRoot(), arquivo));
        for (int n : kFilers) {
            const auto f = rodada(n, alvo, r);
            if (!f) {
                std::fprintf(stderr, "a round of %d filers failed\n", n);
                return 1;
            }
            porSegundo[n].push_back(f->porSegundo);
            nucleo[n].push_back(f->nucleo);
            nucleoMs[n].push_back(f->nucleoMs);
            jpegMs[n].push_back(f->jpegMs);
        }
    }

    using bench::median;
    const double um = median(jpegUm), todos = median(jpegTodos), soEscrita = median(escrita);
    std::printf("12 MP photographs (%lld KB filed), %d rounds of %d filings per filer, medians\n",
                static_cast<long long>(arquivo.size() / 1024), kRodadas, kVezes);
    std::printf("JPEG only, one thread                 %6.2f filings/s\n", um);
    std::printf("JPEG only, %d threads (every core)     %6.2f filings/s\n", nucleos, todos);
    std::printf("writing the file alone                %6.1f ms\n", soEscrita);
    std::printf("filers  filings/s  encode ms  core ms  in the core  in the database\n");
    for (int n : kFilers) {
        const double nucleoN = median(nucleoMs[n]), jpegN = median(jpegMs[n]);
        std::printf("%6d  %9.2f  %9.1f  %7.1f  %9.1f %%  %13.1f %%\n", n, median(porSegundo[n]), jpegN,
                    nucleoN, 100 * median(nucleo[n]),
                    100 * std::max(0.0, nucleoN - soEscrita) / (jpegN + nucleoN));
    }
    // One filer against the encode alone: the database round trips and the file write of a filing
    // are a few milliseconds beside a 12 MP encode, so they should add no more than a tenth.
    std::printf("ratio scale_one_filer %.2f goal 1.1\n", um / median(porSegundo[1]));
    // Eight workstations against the encode on every core: the encode is the limit on this machine
    // (the server shares its cores), so eight filers should come within a fifth of it.
    std::printf("ratio scale_eight_filers %.2f goal 1.2\n", todos / median(porSegundo[8]));
    return 0;
}
