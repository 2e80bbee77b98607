#pragma once

// Running several scale_filer processes at once (the scale test and bench/bench_scale).

#include "tests/scale/headless.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <memory>
#include <vector>

namespace sorvan::test {

// Generous bounds for a loaded 2-core machine; a run normally takes seconds.
constexpr int kFilersReadyMs = 120000;
constexpr int kFilersEndMs = 600000;

// Where the filers file, and what.
struct FilingTarget {
    QString database;  // connection text of the database on the server
    QString imageRoot; // image root, with its final separator
    QString exam;
    QString stage;
    int piece = 1;
    QString picture; // the picture each filing encodes
};

// One filing a filer reported.
struct FilingReport {
    QString filer;
    int filing = 0;
    int order = 0;
    double encodeMs = 0;
    double coreMs = 0;
    QString path;
};

// One running scale_filer (started with --wait), its output read as it comes.
class Filer {
public:
    // `extra`: further arguments (--stop).
    Filer(const QString& name, int count, const FilingTarget& target, const QStringList& extra = {})
        : m_name(name) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_USER"), QStringLiteral("sysdba"));
        env.insert(QStringLiteral("ISC_PASSWORD"), QStringLiteral("tulipbook"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readOutput(); });
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/scale_filer"),
                        QStringList{target.database, target.imageRoot, target.exam, target.stage,
                                    QString::number(target.piece), QString::number(count), target.picture,
                                    name, QStringLiteral("--wait")} +
                            extra);
    }
    ~Filer() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kFilersEndMs);
        }
    }
    Filer(const Filer&) = delete;
    Filer& operator=(const Filer&) = delete;

    const QString& name() const { return m_name; }
    bool ready() const { return m_lines.contains(QStringLiteral("pronto")); }
    // The "parada" line of a filer started with --stop, once it halted there; empty before.
    QString halt() const {
        for (const QString& l : m_lines)
            if (l.startsWith(QLatin1String("parada ")))
                return l;
        return {};
    }
    void go() { m_process.write("\n"); }
    // Its last line, "fim …", has come (the process may still be releasing the database).
    bool done() const { return !m_lines.isEmpty() && m_lines.back().startsWith(QLatin1String("fim ")); }
    bool finished() const { return m_process.state() == QProcess::NotRunning; }
    bool succeeded() const {
        return finished() && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    void kill() { m_process.kill(); }
    void waitForExit() { m_process.waitForFinished(kFilersEndMs); }
    // The output so far, for a failure message.
    QString transcript() const { return m_name + QStringLiteral(": ") + m_lines.join(QStringLiteral(" / ")); }

    std::vector<FilingReport> filings() const {
        std::vector<FilingReport> r;
        for (const QString& l : m_lines) {
            const QStringList p = l.split(QLatin1Char(' '));
            if (p.size() >= 7 && p[0] == QLatin1String("arquivada"))
                r.push_back({p[1], p[2].toInt(), p[3].toInt(), p[4].toDouble(), p[5].toDouble(),
                             p.mid(6).join(QLatin1Char(' '))});
        }
        return r;
    }

    // Takes in what the process wrote and was not read yet.
    void readOutput() { takeLines(m_pending, m_process.readAllStandardOutput(), m_lines); }

private:
    QString m_name;
    QProcess m_process;
    QByteArray m_pending;
    QStringList m_lines;
};

using Fleet = std::vector<std::unique_ptr<Filer>>;

// `filers` filers named prefix1, prefix2, …, each to file `count` times.
inline Fleet startFleet(const QString& prefix, int filers, int count, const FilingTarget& target) {
    Fleet fleet;
    for (int i = 0; i < filers; ++i)
        fleet.push_back(std::make_unique<Filer>(prefix + QString::number(i + 1), count, target));
    return fleet;
}

// Waits until every filer has attached and opened the exam, then lets them all go at once. False
// when one ended or did not get ready in time.
inline bool startTogether(Fleet& fleet) {
    // Ends early when a filer died; that one is then not ready.
    (void)QTest::qWaitFor(
        [&] {
            for (const auto& f : fleet)
                if (!f->ready() && !f->finished())
                    return false;
            return true;
        },
        kFilersReadyMs);
    for (const auto& f : fleet)
        if (!f->ready())
            return false;
    for (const auto& f : fleet)
        f->go();
    return true;
}

// Waits until every filer has ended (`process`) or printed its last line.
inline bool waitForFleet(const Fleet& fleet, bool process = true) {
    const bool end = QTest::qWaitFor(
        [&] {
            for (const auto& f : fleet)
                if (!f->finished() && (process || !f->done()))
                    return false;
            return true;
        },
        kFilersEndMs);
    for (const auto& f : fleet)
        f->readOutput();
    return end;
}

} // namespace sorvan::test
