// A laboratory's workstations at work on one Firebird server: reception, the grossing benches and the
// pathologists' rooms open exams, file pictures, write legends and close the exams again, each at a
// person's pace (bench/mixed_client.cpp, the workstation's own code). What the people feel is the wait
// at each step, so the figures are latencies: the 50th, 95th and 99th percentiles of opening an exam
// of 200 images until its list is read, and of the database's part of a filing (the numbering reads
// and the registration of the row, without the encode and the file's write). The baseline is the same
// client alone on the server, in the same run, just before twenty clients work at once over loopback,
// four on each of five exams, two by two filing into the same stage and piece. After the run the
// database and the image tree are checked: every filing the clients reported must be registered once,
// under its own number, in its own file, and no filing may have failed.
#include "bench/corewait.h"
#include "bench/photo.h"
#include "catalogue/filing/imageinsertion.h"
#include "catalogue/filing/names.h"
#include "data/db/dmvelmoimage.h"
#include "data/db/firebird.h"
#include "data/db/stages.h"
#include "tests/scale/headless.h"
#include "tests/support/firebirdserver.h"
#include "tests/support/laboratory.h"
#include "tests/support/scripteddialogs.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <numeric>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace sorvan;

namespace {

constexpr int kImagesPerExam = 200;
constexpr int kCrowd = 20;
constexpr int kCrowdExams = 5;
// Loops of the client alone, and of each of the twenty. Every exam then grows by the same number of
// filings in its run (100 = 4 clients × 25), so the lists read alone and in the crowd are as long.
constexpr int kAloneLoops = 100;
constexpr int kCrowdLoops = 25;
// The picture each filing encodes: a small photograph (1.9 MP), so that the encode does not hide
// the database; and the pictures of the prepared images, of thumbnail size.
const QSize kFilingPicture(1600, 1200);
const QSize kPreparedPicture(320, 240);

// Generous bounds for a loaded 2-core machine.
constexpr int kReadyMs = 120000;
constexpr int kEndMs = 900000;

// How the 200 images of an exam are spread: stage, piece, images.
struct Share {
    const char* stage;
    int piece;
    int images;
};
constexpr Share kShares[] = {{"A", 1, 40}, {"A", 2, 30}, {"A", 3, 20}, {"I", 1, 50},
                             {"I", 2, 30}, {"C", 1, 10}, {"R", 1, 20}};

QString examNumber(int e) {
    return QStringLiteral("1001%1").arg(e + 1, 2, 10, QLatin1Char('0'));
}

// The laboratory's exams of 200 images: rows through isql before the server holds the database, two
// in three with a legend (most images of a worked-up exam are described), and a small real JPEG file
// for each row in this month's folder of the image tree. Seconds taken, or a negative value on failure.
double prepareExams(const test::Laboratory& lab, int exams) {
    QElapsedTimer clock;
    clock.start();
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!bench::photo(kPreparedPicture, 7).save(&buffer, "JPG", 85))
            return -1;
    }
    const QString root = lab.imageRoot();
    const QDate today = QDate::currentDate();
    QString script;
    for (int e = 0; e < exams; ++e) {
        const QString exam = examNumber(e);
        script += QStringLiteral("INSERT INTO PACIENTES VALUES (%1, 'Paciente %1 da Conceição');\n"
                                 "INSERT INTO EXAMES VALUES ('%2', 'A', NULL, NULL);\n"
                                 "INSERT INTO REQUISICOES VALUES ('%2', %1, 3);\n")
                      .arg(100 + e)
                      .arg(exam);
        for (const Share& s : kShares) {
            const QString stage = QString::fromLatin1(s.stage);
            const data::Stage& table = data::stageForLetter(stage);
            for (int order = 1; order <= s.images; ++order) {
                const QString stored =
                    catalogue::storedNameThisMonth(root, exam, stage, s.piece, order, today);
                const QString legend =
                    order % 3 == 0 ? QStringLiteral("NULL")
                                   : QStringLiteral("'Fragmento %1, peça %2.'").arg(order).arg(s.piece);
                if (stage == QLatin1String("R"))
                    script += QStringLiteral("INSERT INTO IMAGENS (NUMEXAME, TIPO, IMAGEM, DESCRICAO) "
                                             "VALUES ('%1', 'R', '%2', %3);\n")
                                  .arg(exam, stored, legend);
                else
                    script += QStringLiteral("INSERT INTO %1 (NUMEXAME, PECA, %2, IMAGEM, DESCRICAO) "
                                             "VALUES ('%3', %4, %5, '%6', %7);\n")
                                  .arg(table.table, table.orderColumn, exam)
                                  .arg(s.piece)
                                  .arg(order)
                                  .arg(stored, legend);
                QFile f(catalogue::diskPath(root + stored));
                if (!f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size())
                    return -1;
            }
        }
    }
    script += QStringLiteral("COMMIT;\n");
    QString output;
    if (test::runIsql(script, &output,
                      {QStringLiteral("-user"), QStringLiteral("SYSDBA"), lab.databasePath()}) != 0) {
        std::fprintf(stderr, "%s\n", qPrintable(output));
        return -1;
    }
    return clock.nsecsElapsed() / 1e9;
}

// One running mixed_client (started with --wait), its output read as it comes.
class Client {
public:
    Client(int index, const QString& database, const QString& imageRoot, const QString& exam,
           const QString& stage, int piece, int loops, const QString& picture)
        : m_index(index), m_exam(exam), m_stage(stage), m_piece(piece) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_USER"), QStringLiteral("sysdba"));
        env.insert(QStringLiteral("ISC_PASSWORD"), QStringLiteral("tulipbook"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readOutput(); });
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/mixed_client"),
                        {database, imageRoot, exam, stage, QString::number(piece), QString::number(loops),
                         picture, QString::number(index), QStringLiteral("--wait")});
    }
    ~Client() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kEndMs);
        }
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    QString name() const { return QStringLiteral("c%1").arg(m_index); }
    const QString& exam() const { return m_exam; }
    const QString& stage() const { return m_stage; }
    int piece() const { return m_piece; }
    bool ready() const { return m_lines.contains(QStringLiteral("pronto")); }
    bool finished() const { return m_process.state() == QProcess::NotRunning; }
    void go() { m_process.write("\n"); }
    const QStringList& lines() const { return m_lines; }

    void readOutput() { test::takeLines(m_pending, m_process.readAllStandardOutput(), m_lines); }

private:
    int m_index;
    QString m_exam, m_stage;
    int m_piece;
    QProcess m_process;
    QByteArray m_pending;
    QStringList m_lines;
};

using Clients = std::vector<std::unique_ptr<Client>>;

// Where the machine's time went during a run, in seconds of one core: the whole machine busy, the
// clients (as each reported its own loops), the Firebird server (this process's child); and the time
// the clients' and the server's threads were ready to run but waited for a core.
struct Cpu {
    double wall = 0, machine = 0, clients = 0, server = 0;
    double clientsWaiting = 0, serverWaiting = 0;
    int cores = 1;
};

// CPU seconds of the whole machine so far: busy and total (/proc/stat, all cores).
std::pair<double, double> machineSeconds() {
    QFile f(QStringLiteral("/proc/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return {0, 0};
    const QList<QByteArray> t = f.readLine().simplified().split(' ');
    double total = 0, idle = 0;
    for (qsizetype i = 1; i < t.size() && i <= 8; ++i) {
        total += t[i].toDouble();
        if (i == 4 || i == 5) // idle, waiting for the disk
            idle += t[i].toDouble();
    }
    const double tick = double(sysconf(_SC_CLK_TCK));
    return {(total - idle) / tick, total / tick};
}

// The process id of the Firebird server this process started (its child named "firebird"), and the
// CPU seconds it used so far.
std::pair<QString, double> server() {
    const QByteArray parent = QByteArray::number(getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = f.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0 || !line.contains("(firebird)"))
            continue;
        // After the name: state, ppid, … utime (14th field of the line) and stime (15th).
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 12 && fields[1] == parent)
            return {pid, (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK))};
    }
    return {{}, 0};
}

// Measures what the cores did while it lives.
class CpuWatch {
public:
    CpuWatch() : m_machine(machineSeconds()), m_server(server()), m_serverWaiting(waiting()) {
        m_clock.start();
    }
    Cpu stop() const {
        const auto [busy, total] = machineSeconds();
        Cpu c;
        c.wall = m_clock.nsecsElapsed() / 1e9;
        c.machine = busy - m_machine.first;
        c.cores = std::max(1, int(std::lround((total - m_machine.second) / std::max(1e-9, c.wall))));
        c.server = server().second - m_server.second;
        c.serverWaiting = waiting() - m_serverWaiting;
        return c;
    }

private:
    double waiting() const { return m_server.first.isEmpty() ? 0 : bench::coreWaitSeconds(m_server.first); }

    QElapsedTimer m_clock;
    std::pair<double, double> m_machine;
    std::pair<QString, double> m_server;
    double m_serverWaiting;
};

// Starts the clients' loops together, once every one has attached and warmed up, and waits until all
// have ended; `cpu` gets what the machine and the server did from the start to the end of the loops.
// False when one did not get ready or did not end in time.
bool runTogether(Clients& clients, Cpu& cpu) {
    (void)QTest::qWaitFor(
        [&] {
            for (const auto& c : clients)
                if (!c->ready() && !c->finished())
                    return false;
            return true;
        },
        kReadyMs);
    for (const auto& c : clients)
        if (!c->ready()) {
            std::fprintf(stderr, "%s did not get ready: %s\n", qPrintable(c->name()),
                         qPrintable(c->lines().join(QStringLiteral(" / "))));
            return false;
        }
    for (const auto& c : clients)
        c->go();
    const CpuWatch watch;
    const bool ended = QTest::qWaitFor(
        [&] {
            for (const auto& c : clients)
                if (!c->finished())
                    return false;
            return true;
        },
        kEndMs);
    cpu = watch.stop();
    for (const auto& c : clients)
        c->readOutput();
    return ended;
}

// One filing a client reported.
struct Filing {
    QString client;
    int loop = 0;
    QString exam, stage;
    int piece = 0;
    int order = 0;
    QString path;
};

// What the clients of one run measured, by step, and what they filed.
struct Run {
    std::map<QString, std::vector<double>> ms; // step → times
    std::vector<Filing> filings;
    std::vector<int> filingStatements; // statements each filing sent
    Cpu cpu;                           // what the machine's cores did meanwhile
    int failedSteps = 0;
    int messages = 0;
    QStringList failures;
};

void collect(const Clients& clients, Run& run) {
    for (const auto& c : clients) {
        for (const QString& l : c->lines()) {
            const QStringList p = l.split(QLatin1Char(' '));
            const QString& kind = p.value(0);
            if (kind == QLatin1String("abre") && p.size() >= 4) {
                run.ms["open"].push_back(p[3].toDouble());
            } else if (kind == QLatin1String("arquivada") && p.size() >= 9) {
                run.ms["encode"].push_back(p[4].toDouble());
                run.ms["core"].push_back(p[5].toDouble());
                run.ms["database"].push_back(p[6].toDouble());
                run.filingStatements.push_back(p[7].toInt());
                run.filings.push_back({p[1], p[2].toInt(), c->exam(), c->stage(), c->piece(), p[3].toInt(),
                                       p.mid(8).join(' ')});
            } else if (kind == QLatin1String("relida") && p.size() >= 4) {
                run.ms["rebuild"].push_back(p[3].toDouble());
            } else if (kind == QLatin1String("legenda") && p.size() >= 5) {
                run.ms["legend"].push_back(p[3].toDouble());
                if (p[4] != QLatin1String("ok"))
                    ++run.failedSteps;
            } else if (kind == QLatin1String("fecha") && p.size() >= 4) {
                run.ms["close"].push_back(p[3].toDouble());
            } else if (kind == QLatin1String("falha")) {
                ++run.failedSteps;
                run.failures << l;
            } else if (kind == QLatin1String("fim") && p.size() >= 6) {
                run.cpu.clients += p[4].toDouble();
                run.cpu.clientsWaiting += p[5].toDouble();
            } else if (kind == QLatin1String("aviso")) {
                ++run.messages;
                run.failures << l;
            }
        }
    }
}

// The comment the client put in the file ("<client> <loop>"); empty when there is none.
QString commentOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray d = f.read(4096);
    if (d.size() < 6 || !d.startsWith("\xFF\xD8\xFF\xFE"))
        return {};
    const int length = (uchar(d[4]) << 8) | uchar(d[5]);
    if (length < 2 || d.size() < 4 + length)
        return {};
    return QString::fromUtf8(d.mid(6, length - 2));
}

// The check after the runs, against the database (each exam's listing as the workstation reads it)
// and the image tree.
struct Check {
    int expected = 0;        // filings the clients were to make
    int reported = 0;        // filings they reported filed
    int orderTwice = 0;      // an order number held by two rows of one exam, stage and piece
    int nameTwice = 0;       // a stored name registered by two rows
    int pathTwice = 0;       // a path reported by two filings
    int notAsReported = 0;   // a reported filing whose row or file is not its own
    int rowsUnreported = 0;  // rows beyond the prepared ones that no client reported
    int filesWithoutRow = 0; // files in the image tree that no row registers
    int failed() const { return expected - reported; }
    int duplicated() const { return orderTwice + nameTwice + pathTwice; }
};

Check check(data::TdmVelmoImage& dm, const QString& imageRoot, int exams, const std::vector<Filing>& filings,
            int expected) {
    Check c;
    c.expected = expected;
    c.reported = int(filings.size());
    QSet<QString> reportedPaths;
    for (const Filing& f : filings) {
        if (reportedPaths.contains(f.path))
            ++c.pathTwice;
        reportedPaths.insert(f.path);
    }
    const char* letters[] = {"A", "I", "C", "R"};
    QSet<QString> names, paths;
    QMap<QString, QString> rowPathByKey; // "exam stage piece order" → path
    int rows = 0;
    for (int e = 0; e < exams; ++e) {
        const QString exam = examNumber(e);
        const auto listings = dm.multiUseQuery(data::sql::imageListing(exam));
        QSet<QString> keys;
        for (size_t s = 0; s < listings.size(); ++s)
            for (const QVariantList& row : listings[s].rows) {
                ++rows;
                const QString key =
                    QStringLiteral("%1 %2 %3 %4")
                        .arg(exam, QLatin1String(letters[s]), row.at(1).toString(), row.at(2).toString());
                if (keys.contains(key))
                    ++c.orderTwice;
                keys.insert(key);
                const QString stored = row.at(4).toString();
                if (names.contains(stored))
                    ++c.nameTwice;
                names.insert(stored);
                const QString path = catalogue::diskPath(imageRoot + stored);
                paths.insert(path);
                rowPathByKey.insert(key, path);
            }
    }
    for (const Filing& f : filings) {
        const QString key = QStringLiteral("%1 %2 %3 %4").arg(f.exam, f.stage).arg(f.piece).arg(f.order);
        if (rowPathByKey.value(key) != f.path ||
            commentOf(f.path) != f.client + ' ' + QString::number(f.loop))
            ++c.notAsReported;
    }
    c.rowsUnreported = std::max(0, rows - exams * kImagesPerExam - c.reported);
    QDirIterator it(imageRoot, {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (!paths.contains(it.next()))
            ++c.filesWithoutRow;
    return c;
}

// Nearest-rank percentile.
double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t rank = size_t(std::ceil(p / 100.0 * double(v.size())));
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // bench_mixed [loops alone] [loops of each of the twenty]: shorter runs for a quick look.
    const int aloneLoops = argc > 1 ? std::max(1, std::atoi(argv[1])) : kAloneLoops;
    const int crowdLoops = argc > 2 ? std::max(1, std::atoi(argv[2])) : kCrowdLoops;
    data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath());
    test::FirebirdServer server;
    if (!server.valid()) {
        std::fprintf(stderr, "no Firebird server: %s\n", qPrintable(server.error()));
        return 1;
    }
    test::Laboratory lab;
    if (!lab.valid())
        return 1;
    const int exams = 1 + kCrowdExams; // the first for the client alone
    const double preparation = prepareExams(lab, exams);
    if (preparation < 0) {
        std::fprintf(stderr, "the exams could not be prepared\n");
        return 1;
    }
    if (!server.start()) {
        std::fprintf(stderr, "no Firebird server: %s\n", qPrintable(server.error()));
        return 1;
    }
    lab.writeIni(server.ini(lab.databasePath(), lab.imageRoot()));
    const QString picture = lab.programFolder() + QStringLiteral("/foto.jpg");
    if (!bench::writePhoto(picture, kFilingPicture))
        return 1;
    const QString database = server.address(lab.databasePath());
    const qint64 filedKb = catalogue::convertToJpeg(picture).size() / 1024;

    // The client alone, on an exam of its own.
    Run alone, crowd;
    QElapsedTimer clock;
    clock.start();
    {
        Clients one;
        one.push_back(std::make_unique<Client>(0, database, lab.imageRoot(), examNumber(0),
                                               QStringLiteral("A"), 1, aloneLoops, picture));
        if (!runTogether(one, alone.cpu))
            return 1;
        collect(one, alone);
    }
    const double aloneSeconds = clock.nsecsElapsed() / 1e9;
    // Twenty at once, four on each of five exams: two into macroscopy piece 1 and two into microscopy
    // piece 1, so that pairs number the same stage and piece at the same time.
    clock.restart();
    {
        Clients twenty;
        for (int i = 0; i < kCrowd; ++i)
            twenty.push_back(std::make_unique<Client>(
                i + 1, database, lab.imageRoot(), examNumber(1 + i % kCrowdExams),
                (i / kCrowdExams) % 2 == 0 ? QStringLiteral("A") : QStringLiteral("I"), 1, crowdLoops,
                picture));
        if (!runTogether(twenty, crowd.cpu))
            return 1;
        collect(twenty, crowd);
    }
    const double crowdSeconds = clock.nsecsElapsed() / 1e9;

    ScriptedDialogs dialogs;
    data::TdmVelmoImage dm(data::VelmoSettings(lab.programFolder()), dialogs);
    std::vector<Filing> all = alone.filings;
    all.insert(all.end(), crowd.filings.begin(), crowd.filings.end());
    const Check c = check(dm, lab.imageRoot(), exams, all, aloneLoops + kCrowd * crowdLoops);

    std::printf("Exams of %d images; each loop pauses 0.5-2 s, opens one, files a %d x %d picture (%lld KB "
                "filed), saves a legend and closes it\n",
                kImagesPerExam, kFilingPicture.width(), kFilingPicture.height(),
                static_cast<long long>(filedKb));
    std::printf(
        "%d exams prepared (rows and files) in %.1f s; one client alone: %d loops in %.0f s; %d clients "
        "at once: %d loops each in %.0f s\n",
        exams, preparation, aloneLoops, aloneSeconds, kCrowd, crowdLoops, crowdSeconds);
    std::printf(
        "milliseconds                  alone: p50     p95     p99      %2d clients: p50     p95     p99  "
        "p99 ratio\n",
        kCrowd);
    const std::pair<const char*, const char*> rows[] = {{"open", "open exam to list read"},
                                                        {"database", "filing, database part"},
                                                        {"core", "filing, whole core"},
                                                        {"encode", "filing, encode"},
                                                        {"rebuild", "rebuild after filing"},
                                                        {"legend", "legend saved (+rebuild)"},
                                                        {"close", "close exam"}};
    for (const auto& [key, label] : rows) {
        const auto& a = alone.ms[key];
        const auto& b = crowd.ms[key];
        std::printf("%-26s %4zu %7.1f %7.1f %7.1f   %4zu %9.1f %7.1f %7.1f  %9.2f\n", label, a.size(),
                    percentile(a, 50), percentile(a, 95), percentile(a, 99), b.size(), percentile(b, 50),
                    percentile(b, 95), percentile(b, 99),
                    percentile(b, 99) / std::max(1e-9, percentile(a, 99)));
    }
    // Where the cores went: a latency that grows with twenty clients is either waiting for a core (the
    // machine busy) or waiting inside the server; the statements per filing show the numbers passed
    // over because another workstation had just taken them.
    for (const auto& [label, run] : {std::pair<const char*, const Run&>{"alone", alone}, {"twenty", crowd}}) {
        const Cpu& u = run.cpu;
        const double share = 100.0 / std::max(1e-9, u.wall);
        // Loops ended (each closes its exam); the server's and a client's CPU per loop stay the same
        // when nothing inside them contends, however long the waits grow.
        const double loops = std::max<size_t>(1, run.ms.count("close") ? run.ms.at("close").size() : 0);
        const auto& st = run.filingStatements;
        const double meanStatements =
            st.empty() ? 0 : double(std::accumulate(st.begin(), st.end(), 0)) / double(st.size());
        const long passedOver = std::count_if(st.begin(), st.end(), [](int n) { return n > 4; });
        std::printf(
            "%-6s %3.0f s: cores busy %4.0f %% of %d00 %% (clients %3.0f %%, server %3.0f %%, the rest "
            "%3.0f %%); CPU per loop: server %.0f ms, client %.0f ms\n",
            label, u.wall, u.machine * share, u.cores, u.clients * share, u.server * share,
            std::max(0.0, u.machine - u.clients - u.server) * share, 1000 * u.server / loops,
            1000 * u.clients / loops);
        std::printf("       waiting for a core per loop, all threads: server %.0f ms, client %.0f ms; "
                    "statements per filing "
                    "%.2f, %ld filings passed over a number another had taken\n",
                    1000 * u.serverWaiting / loops, 1000 * u.clientsWaiting / loops, meanStatements,
                    passedOver);
    }
    std::printf("failed steps: alone %d, with %d clients %d; messages shown: %d and %d\n", alone.failedSteps,
                kCrowd, crowd.failedSteps, alone.messages, crowd.messages);
    for (const QString& f : alone.failures + crowd.failures)
        std::printf("  %s\n", qPrintable(f));
    std::printf(
        "filings: %d expected, %d reported filed, %d not found as reported (row or file not its own), "
        "%d rows no client reported, %d files without row\n",
        c.expected, c.reported, c.notAsReported, c.rowsUnreported, c.filesWithoutRow);
    std::printf("FAILED FILINGS: %d\n", c.failed());
    std::printf("DUPLICATED FILINGS: %d (order number twice in one exam, stage and piece: %d; stored name "
                "registered twice: %d; path filed twice: %d)\n",
                c.duplicated(), c.orderTwice, c.nameTwice, c.pathTwice);
    // A person at a workstation feels the slowest waits: with twenty workstations on the server, the
    // worst of a hundred should at most double.
    std::printf("ratio mixed_open_list_p99 %.2f goal 2.0\n",
                percentile(crowd.ms["open"], 99) / percentile(alone.ms["open"], 99));
    std::printf("ratio mixed_filing_db_p99 %.2f goal 2.0\n",
                percentile(crowd.ms["database"], 99) / percentile(alone.ms["database"], 99));
    return 0;
}
