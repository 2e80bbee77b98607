// What sending one photograph to the hospital's DICOM archive costs (the object built around the JPEG's
// own bytes and sent by C-STORE over one association, as "Enviar ao arquivo DICOM" does, to a private
// Orthanc on this machine that stores it), beside copying the same file to another folder, measured
// interleaved in the same run.
#include "bench/photo.h"
#include "bench/timing.h"
#include "catalogue/archive/archivejob.h"
#include "tests/support/orthancserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

using namespace sorvan;

namespace {

constexpr int kImages = 8; // one exam's worth
constexpr int kRounds = 5;

double millis(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    test::OrthancServer orthanc;
    if (!orthanc.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(orthanc.error()));
        return 1;
    }
    QTemporaryDir dir;
    std::vector<QString> paths;
    qint64 bytes = 0;
    for (int i = 0; i < kImages; ++i) {
        paths.push_back(dir.filePath(QStringLiteral("000123A1%1.jpg").arg(i + 1)));
        if (!bench::writePhoto(paths.back(), QSize(4000, 3000), unsigned(i + 1)))
            return 1;
        bytes += QFileInfo(paths.back()).size();
    }
    catalogue::ArchiveAddress address;
    address.host = QStringLiteral("127.0.0.1");
    address.port = quint16(orthanc.dicomPort());
    address.calledAeTitle = QString::fromLatin1(test::OrthancServer::kAeTitle);
    address.callingAeTitle = QStringLiteral("SORVANBENCH");

    std::vector<double> ours, baseline, building;
    int refused = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Each round other stored names: the archive stores every image anew, as for another exam.
        std::vector<catalogue::ArchiveImage> images;
        for (int i = 0; i < kImages; ++i)
            images.push_back({paths[size_t(i)],
                              QStringLiteral("2024\\05\\R%1-000123A1%2.jpg").arg(round).arg(i + 1),
                              QStringLiteral("B%1").arg(round), QStringLiteral("Paciente de Teste"),
                              QStringLiteral("A"), QString::number(i + 1), QStringLiteral("Legenda")});
        ours.push_back(millis([&] {
                           catalogue::ArchiveJob job(address, catalogue::ArchiveUids({}), images);
                           QEventLoop loop;
                           QObject::connect(&job, &catalogue::ArchiveJob::finished, &loop, &QEventLoop::quit);
                           job.start();
                           loop.exec();
                           for (const auto& outcome : job.outcomes())
                               refused += outcome && outcome->sent ? 0 : 1;
                       }) /
                       kImages);
        // Our side alone: each object built (the file read, its digest, the data set around its bytes).
        building.push_back(millis([&] {
                               for (const auto& image : images)
                                   catalogue::buildArchiveObject(image, catalogue::ArchiveUids({}));
                           }) /
                           kImages);
        const QString copies = dir.filePath(QStringLiteral("copia%1").arg(round));
        QDir().mkpath(copies);
        baseline.push_back(millis([&] {
                               for (const QString& path : paths)
                                   QFile::copy(path, QDir(copies).filePath(QFileInfo(path).fileName()));
                           }) /
                           kImages);
    }
    const double o = bench::median(ours), b = bench::median(baseline), built = bench::median(building);
    std::printf("send one 12 MP photograph to the archive (object + C-STORE, Orthanc stores it) %8.2f ms\n",
                o);
    std::printf("  of which the object built on our side (read, digest, data set)             %8.2f ms\n",
                built);
    std::printf("copy the same file to another folder (QFile::copy)                             %8.2f ms\n",
                b);
    std::printf("photographs of %lld KB on average; %d of %d sendings refused\n",
                static_cast<long long>(bytes / kImages / 1024), refused, kImages * kRounds);
    std::printf("ratio archive_send_image %.2f goal 25\n", o / b);
    std::printf("ratio archive_build_object %.2f goal 5\n", built / b);
    return refused == 0 ? 0 : 1;
}
