// The exam strip with many 12-megapixel photographs: opening an exam of 200 and one of 500 (files in the
// system's cache, new loader) until every thumbnail is shown; the rebuild after one filing (the
// user-interface thread's part, and the CPU of the whole rebuild); and an exam of 2,000: the first screenful,
// scrolling while the rest loads, memory per thumbnail. Each figure is printed beside a baseline measured in
// the same run, interleaved, medians of 7; nothing is asserted. Arguments name the parts to run (open,
// rebuild, large); none runs them all.
#include "bench/bands.h"
#include "bench/photo.h"
#include "bench/timing.h"
#include "catalogue/model/examcatalogue.h"
#include "catalogue/session/examsession.h"
#include "catalogue/strip/thumbnailsource.h"
#include "catalogue/strip/thumbnailstrip.h"
#include "catalogue/strip/thumbnailtile.h"
#include "data/db/dmvelmoimage.h"
#include "data/db/firebird.h"
#include "tests/support/laboratory.h"
#include "tests/support/scripteddialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <qplatformdefs.h>
#include <unistd.h>
#include <vector>

using namespace sorvan;
using namespace sorvan::catalogue;

namespace {

constexpr int kRuns = 7;
const QString kExam = QStringLiteral("000123");

using bench::median;

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double residentKb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / 1024.0;
}

void row(const char* what, double ours, const char* unit, const char* baselineName, double baseline) {
    std::printf("%-48s %9.1f %-3s  %-44s %9.1f %s\n", what, ours, unit, baselineName, baseline, unit);
}

// Waits, serving events, until `done` holds (at most a few minutes). The thread sleeps between
// events: QCoreApplication::processEvents with a time returns as soon as no event is waiting, so a loop
// around it would spin and take a core from the decoders.
void waitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 300000) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Waits until `done` holds, looking again at each answer of the loader once the strip has taken it, and
// every 50 ms in case the last thing awaited is not an answer (at most a few minutes); then lets the
// window do what the last answer asked of it (painting the tile). The thread sleeps in between: unlike
// waitFor it does not wake every few milliseconds, so the waiting itself costs next to nothing in a
// measurement of the user-interface thread's time. `done` should be cheap while the loader is busy: it
// is asked at every answer.
void waitForAnswers(ThumbnailSource& source, const std::function<bool()>& done) {
    QEventLoop loop;
    const auto check = [&] {
        if (done())
            loop.quit();
    };
    QObject::connect(&source, &ThumbnailSource::thumbnailReady, &loop, check, Qt::DirectConnection);
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, &loop, check);
    clock.start(50);
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    QCoreApplication::processEvents();
}

// The same reduced decode the loader makes, on as many threads as the loader's pool (one per core):
// what the strip's work is worth.
void decodeOnLoaderThreads(const QStringList& paths) {
    static QThreadPool pool;
    pool.setMaxThreadCount(bench::coreThreads());
    QtConcurrent::blockingMap(&pool, paths, [](const QString& p) {
        QImageReader r(p);
        r.setScaledSize(r.size().scaled(114, 114, Qt::KeepAspectRatio));
        r.read();
    });
}

// One laboratory whose exam 000123 holds `n` photographs (hard links to a few distinct 12-megapixel
// pictures, so that thousands cost little disk), and the workstation's catalogue of it.
struct Exam {
    test::Laboratory lab;
    ScriptedDialogs dialogs;
    std::unique_ptr<ExamSession> session;
    std::unique_ptr<ExamCatalogue> examCatalogue;
    QStringList sources;
    int images = 0;

    explicit Exam(const QStringList& originals) : sources(originals) {
        QDir().mkpath(lab.imageRoot() + "bench");
        lab.isql("DELETE FROM IMAGENSMACRO; DELETE FROM IMAGENSMICRO; DELETE FROM IMAGENSCONC; "
                 "DELETE FROM IMAGENS; COMMIT;");
        session = std::make_unique<ExamSession>(data::VelmoSettings(lab.programFolder()), dialogs);
        session->module().openHeader(kExam);
        examCatalogue = std::make_unique<ExamCatalogue>(*session);
    }
    // Files `count` more photographs into piece 3 (rows and files, as filing leaves them).
    void add(int count) {
        QString sql;
        for (int i = 0; i < count; ++i) {
            const int order = ++images;
            const QString name = QStringLiteral("bench/000123A3_%1.jpg").arg(order);
            ::link(QFile::encodeName(sources[order % sources.size()]).constData(),
                   QFile::encodeName(lab.imageRoot() + name).constData());
            sql += QStringLiteral("INSERT INTO IMAGENSMACRO VALUES ('%1', 3, %2, '%3', NULL);\n")
                       .arg(kExam)
                       .arg(order)
                       .arg(QString(name).replace('/', '\\'));
        }
        lab.isql(sql + "COMMIT;");
    }
    QStringList paths() const {
        QStringList p;
        for (const ItemCatalogo& i : examCatalogue->items())
            p << QString(i.caminho).replace('\\', '/');
        return p;
    }
};

// A strip as the workstation shows it, with its own loader.
struct Strip {
    ThumbnailLoader loader;
    ThumbnailStrip strip;
    Strip(ExamCatalogue& examCatalogue, QSize size) : strip(examCatalogue, loader) {
        strip.resize(size);
        strip.show();
    }
    bool allShown() const {
        return std::none_of(strip.tiles().begin(), strip.tiles().end(),
                            [](auto* t) { return t->state() == ThumbnailState::Loading; });
    }
    bool shown(int first, int last) const {
        const auto& m = strip.tiles();
        return int(m.size()) >= last && std::none_of(m.begin() + first, m.begin() + last, [](auto* t) {
                   return t->state() == ThumbnailState::Loading;
               });
    }
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath());
    data::EngineLifetime engine;
    std::vector<std::pair<QString, std::pair<double, double>>> ratios;
    const QStringList parts = app.arguments().mid(1);
    const auto want = [&](const char* part) {
        return parts.isEmpty() || parts.contains(QLatin1String(part));
    };

    QTemporaryDir originals;
    QStringList sources;
    for (unsigned i = 0; i < 4; ++i) {
        sources << originals.filePath(QStringLiteral("foto%1.jpg").arg(i));
        if (!bench::writePhoto(sources.constLast(), QSize(4000, 3000), i + 1))
            return 1;
    }
    const QSize stripSize(1200, 300); // two rows of nine tiles in sight
    std::printf("photographs of 4000 x 3000; strip of %d x %d; %d cores\n\n", stripSize.width(),
                stripSize.height(), QThread::idealThreadCount());

    // 1. Opening an exam of 200 and one of 500: catalogue listed, every thumbnail shown. The files are
    // in the system's cache (written just before, and read by a first decode of them all); the
    // program's own thumbnail cache is empty, as when the workstation starts with the exam: each
    // open is a new strip with a new loader.
    for (const int n : {200, 500}) {
        if (!want("open"))
            break;
        Exam exam(sources);
        exam.add(n);
        exam.examCatalogue->AtualizarCatalogo();
        const QStringList paths = exam.paths();
        decodeOnLoaderThreads(paths);
        std::vector<double> ours, base;
        for (int run = 0; run < kRuns; ++run) {
            exam.examCatalogue->clear();
            QElapsedTimer t;
            t.start();
            {
                Strip strip(*exam.examCatalogue, stripSize);
                exam.examCatalogue->AtualizarCatalogo();
                waitFor([&] { return strip.allShown(); });
                ours.push_back(t.nsecsElapsed() / 1e6);
            }
            t.restart();
            decodeOnLoaderThreads(paths);
            base.push_back(t.nsecsElapsed() / 1e6);
        }
        char what[64];
        std::snprintf(what, sizeof what, "strip of %d: open -> all thumbnails", n);
        row(what, median(ours), "ms", "reduced-scale Qt decode of them, same threads", median(base));
        ratios.push_back({n == 200 ? QStringLiteral("strip_open_200") : QStringLiteral("strip_open_500_warm"),
                          {median(ours), median(base)}});
    }

    // 2. The rebuild after one filing, user-interface thread: 500 and 2,000 images.
    // 3. The exam of 2,000: first screenful, scrolling, memory.
    for (const int n : {500, 2000}) {
        Exam exam(sources);
        exam.add(n);
        exam.examCatalogue->AtualizarCatalogo();

        const bool large = n == 2000 && want("large");
        if (large) {
            // First screenful, beside decoding that screenful alone.
            std::vector<double> ours, base;
            for (int run = 0; run < kRuns; ++run) {
                exam.examCatalogue->clear();
                QElapsedTimer t;
                t.start();
                int inSight = 0;
                {
                    Strip strip(*exam.examCatalogue, stripSize);
                    exam.examCatalogue->AtualizarCatalogo();
                    const int perRow =
                        (stripSize.width() - ThumbnailStrip::kLimit) / ThumbnailStrip::kStepX + 1;
                    const int rows =
                        (strip.strip.viewport()->height() - ThumbnailStrip::kTop) / ThumbnailStrip::kStepY +
                        1;
                    inSight = perRow * rows;
                    waitFor([&] { return strip.shown(0, inSight); });
                    ours.push_back(t.nsecsElapsed() / 1e6);
                }
                t.restart();
                decodeOnLoaderThreads(exam.paths().mid(0, inSight));
                base.push_back(t.nsecsElapsed() / 1e6);
            }
            row("strip of 2000: open -> first screenful", median(ours), "ms",
                "decoding that screenful alone, same threads", median(base));
            ratios.push_back({"strip_2000_first_screen", {median(ours), median(base)}});
        }

        exam.examCatalogue->clear();
        // Runs before the strip's own handler of the catalogue's signal (connected earlier).
        double started = 0;
        QObject::connect(exam.examCatalogue.get(), &ExamCatalogue::reloaded,
                         [&] { started = threadCpuMs(); });
        const double rssBefore = residentKb();
        Strip strip(*exam.examCatalogue, stripSize);
        exam.examCatalogue->AtualizarCatalogo();
        if (large) {
            // Scrolling while the thumbnails load: each step one row down, then painted.
            std::vector<double> steps;
            QImage frame(strip.strip.viewport()->size(), QImage::Format_RGB32);
            QScrollBar* bar = strip.strip.verticalScrollBar();
            for (int v = 0; v <= bar->maximum() && steps.size() < 400; v += ThumbnailStrip::kStepY / 2) {
                QElapsedTimer t;
                t.start();
                bar->setValue(v);
                QCoreApplication::processEvents();
                strip.strip.viewport()->render(&frame);
                steps.push_back(t.nsecsElapsed() / 1e6);
            }
            std::sort(steps.begin(), steps.end());
            const double p95 = steps[steps.size() * 95 / 100];
            row("strip of 2000: scroll step + paint, 95th pct.", p95, "ms", "one frame at 60 Hz",
                1000.0 / 60);
            ratios.push_back({"strip_2000_scroll_step", {p95, 1000.0 / 60}});
        }
        waitFor([&] { return strip.allShown() && !strip.loader.busy(); });
        QCoreApplication::processEvents();
        const double perThumbnail = (residentKb() - rssBefore) / n;
        if (large) {
            // Against the raw pixels of one tile at its size, 4 bytes each: what any way of keeping
            // the thumbnails ready to paint costs at least.
            const double tileKb =
                ThumbnailTile::kSide * (ThumbnailTile::kSide + ThumbnailTile::kTitleBand) * 4 / 1024.0;
            row("strip of 2000: memory per thumbnail (resident)", perThumbnail, "KB",
                "raw pixels of one tile", tileKb);
            ratios.push_back({"strip_2000_memory", {perThumbnail, tileKb}});
        }

        if (!want("rebuild"))
            continue;
        // The rebuild after one filing: the strip's part on the user-interface thread (from the
        // catalogue's signal until the new thumbnail is shown), against one frame at 60 Hz; and the
        // CPU of the whole rebuild on every thread of the process (the catalogue's listing, the file
        // checks on a worker, the new picture's thumbnail), against the same work's floor: the
        // system's bare stat() of every file (names already encoded) and Qt's reduced decode of the
        // new picture.
        std::vector<double> ours, whole, allThreads, base, bare, newDecode;
        for (int run = 0; run < kRuns; ++run) {
            exam.add(1);
            const double cpu0 = threadCpuMs();
            const double process0 = processCpuMs();
            exam.examCatalogue->AtualizarCatalogo();
            waitForAnswers(strip.loader, [&] { return !strip.loader.busy() && strip.allShown(); });
            const double end = threadCpuMs();
            allThreads.push_back(processCpuMs() - process0);
            ours.push_back(end - started);
            whole.push_back(end - cpu0);
            const QStringList paths = exam.paths();
            const double s0 = threadCpuMs();
            for (const QString& p : paths)
                QFileInfo(p).lastModified();
            base.push_back(threadCpuMs() - s0);
            std::vector<QByteArray> names;
            for (const QString& p : paths)
                names.push_back(QFile::encodeName(p));
            const double b0 = threadCpuMs();
            for (const QByteArray& name : names) {
                QT_STATBUF info;
                QT_STAT(name.constData(), &info);
            }
            const double d0 = threadCpuMs();
            QImageReader r(paths.last());
            r.setScaledSize(r.size().scaled(114, 114, Qt::KeepAspectRatio));
            r.read();
            bare.push_back(threadCpuMs() - b0);
            newDecode.push_back(threadCpuMs() - d0);
        }
        char what[96];
        std::snprintf(what, sizeof what, "rebuild after one filing, %d images, UI thread", n + 1);
        row(what, median(ours), "ms", "one frame at 60 Hz", 1000.0 / 60);
        row("  with the catalogue's own listing, UI thread", median(whole), "ms", "one frame at 60 Hz",
            1000.0 / 60);
        row("  whole rebuild, CPU of every thread", median(allThreads), "ms",
            "bare stat() of every file + new thumbnail", median(bare));
        row("  (information: the new thumbnail's decode alone)", median(newDecode), "ms", "", 0);
        row("  (information: stat of every file through QFileInfo)", median(base), "ms", "bare stat()",
            median(bare));
        ratios.push_back({QStringLiteral("strip_rebuild_%1_ui").arg(n + 1), {median(ours), 1000.0 / 60}});
        ratios.push_back(
            {QStringLiteral("strip_rebuild_%1_cpu").arg(n + 1), {median(allThreads), median(bare)}});
    }

    std::printf("\n");
    for (const auto& [name, figures] : ratios) {
        const double goal = name.startsWith("strip_open")                              ? 1.1
                            : name == "strip_2000_first_screen"                        ? 1.2
                            : name.startsWith("strip_rebuild") && name.endsWith("_ui") ? 0.1
                            : name.startsWith("strip_rebuild")                         ? 2.0
                            : name == "strip_2000_memory"                              ? 1.1
                                                                                       : 1.0;
        std::printf("ratio %s %.2f goal %.2f\n", qPrintable(name), figures.first / figures.second, goal);
    }
    return 0;
}
