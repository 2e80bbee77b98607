#pragma once

#include <QDir>
#include <QFile>
#include <QString>

namespace sorvan::bench {

// Seconds the living threads of process `pid` ("self" for this one) have spent runnable but waiting
// for a core, from the scheduler's own account (/proc/<pid>/task/*/schedstat, its second field, in
// nanoseconds). A thread that ended takes its share with it. On a machine with cores to spare this
// stays near nothing however much the process works; it grows when processes queue for the cores.
inline double coreWaitSeconds(const QString& pid = QStringLiteral("self")) {
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    double nanoseconds = 0;
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (f.open(QIODevice::ReadOnly))
            nanoseconds += f.readAll().simplified().split(' ').value(1).toDouble();
    }
    return nanoseconds / 1e9;
}

} // namespace sorvan::bench
