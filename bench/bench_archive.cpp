// What sending one photograph to the hospital's DICOM archive costs (the object built around the JPEG's
// own bytes and sent by C-STORE over one association, as "Enviar ao arquivo DICOM" does, to a private
// Orthanc on this machine that stores it), beside the plain way with the same library: DCMTK's own
// service class user (DcmSCU) sending objects already in memory over one association to the same
// archive, the floor of any sending. Copying the same file to another folder is printed for
// information. The three are interleaved in the same run.
#include "bench/photo.h"
#include "bench/timing.h"
#include "catalogue/archive/archivejob.h"
#include "catalogue/archive/dicomobject.h"
#include "tests/support/orthancserver.h"

#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/scu.h>

#include <QCoreApplication>
#include <QCryptographicHash>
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
constexpr int kRounds = 6;

double millis(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// DCMTK's plain sending: one association with the photograph's storage class in JPEG Baseline, each
// data set sent by C-STORE, the association released. Returns how many the archive refused.
int plainSend(const catalogue::ArchiveAddress& address, std::vector<catalogue::ArchiveObject>& objects) {
    DcmSCU scu;
    scu.setPeerHostName(address.host.toStdString().c_str());
    scu.setPeerPort(address.port);
    scu.setPeerAETitle(address.calledAeTitle.toStdString().c_str());
    scu.setAETitle("PLAINBENCH");
    OFList<OFString> syntaxes;
    syntaxes.push_back(UID_JPEGProcess1TransferSyntax);
    scu.addPresentationContext(UID_VLPhotographicImageStorage, syntaxes);
    if (scu.initNetwork().bad() || scu.negotiateAssociation().bad())
        return int(objects.size());
    const T_ASC_PresentationContextID context =
        scu.findPresentationContextID(UID_VLPhotographicImageStorage, UID_JPEGProcess1TransferSyntax);
    int refused = 0;
    for (auto& object : objects) {
        Uint16 status = 0;
        if (scu.sendSTORERequest(context, "", object.file->getDataset(), status).bad() || status != 0)
            ++refused;
    }
    scu.releaseAssociation();
    return refused;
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

    std::vector<double> ours, plain, copying, building, digesting;
    int refused = 0, plainRefused = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Each round other stored names: the archive stores every image anew, as for another exam.
        std::vector<catalogue::ArchiveImage> images;
        for (int i = 0; i < kImages; ++i)
            images.push_back({paths[size_t(i)],
                              QStringLiteral("2024\\05\\R%1-000123A1%2.jpg").arg(round).arg(i + 1),
                              QStringLiteral("B%1").arg(round), QStringLiteral("Paciente de Teste"),
                              QStringLiteral("A"), QString::number(i + 1), QStringLiteral("Legenda")});
        // The plain way: the same photographs as objects already in memory, under names of their own so
        // that the archive stores them anew too.
        std::vector<catalogue::ArchiveObject> objects;
        for (auto image : images) {
            image.storedName.replace(QStringLiteral("R%1-").arg(round), QStringLiteral("P%1-").arg(round));
            image.examNumber = QStringLiteral("P%1").arg(round);
            objects.push_back(catalogue::buildArchiveObject(image, catalogue::ArchiveUids({})));
        }
        const auto ourSending = [&] {
            ours.push_back(millis([&] {
                               catalogue::ArchiveJob job(address, catalogue::ArchiveUids({}), images);
                               QEventLoop loop;
                               QObject::connect(&job, &catalogue::ArchiveJob::finished, &loop,
                                                &QEventLoop::quit);
                               job.start();
                               loop.exec();
                               for (const auto& outcome : job.outcomes())
                                   refused += outcome && outcome->sent ? 0 : 1;
                           }) /
                           kImages);
        };
        const auto plainSending = [&] {
            plain.push_back(millis([&] { plainRefused += plainSend(address, objects); }) / kImages);
        };
        // The archive goes on working a little after it answers: each side goes first in every other
        // round, so that neither always meets the other's leftovers.
        if (round % 2 == 0) {
            ourSending();
            plainSending();
        } else {
            plainSending();
            ourSending();
        }
        // Our side alone: each object built (the file read, its digest, the data set around its bytes).
        building.push_back(millis([&] {
                               for (const auto& image : images)
                                   catalogue::buildArchiveObject(image, catalogue::ArchiveUids({}));
                           }) /
                           kImages);
        // Its plain floor: each file read whole and its SHA-256 taken with Qt's own calls.
        digesting.push_back(millis([&] {
                                for (const QString& path : paths) {
                                    QFile file(path);
                                    if (file.open(QIODevice::ReadOnly))
                                        QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
                                }
                            }) /
                            kImages);
        const QString copies = dir.filePath(QStringLiteral("copia%1").arg(round));
        QDir().mkpath(copies);
        copying.push_back(millis([&] {
                              for (const QString& path : paths)
                                  QFile::copy(path, QDir(copies).filePath(QFileInfo(path).fileName()));
                          }) /
                          kImages);
    }
    const double o = bench::median(ours), p = bench::median(plain), built = bench::median(building);
    std::printf("send one 12 MP photograph to the archive (object + C-STORE, Orthanc stores it) %8.2f ms\n",
                o);
    std::printf("  of which the object built on our side (read, digest, data set)             %8.2f ms\n",
                built);
    std::printf("  the file read whole and its SHA-256 taken (QFile, QCryptographicHash)    %8.2f ms\n",
                bench::median(digesting));
    std::printf("DCMTK's DcmSCU sending the same object already in memory                      %8.2f ms\n",
                p);
    std::printf("(information) copy the same file to another folder (QFile::copy)              %8.2f ms\n",
                bench::median(copying));
    std::printf("photographs of %lld KB on average; %d and %d of %d sendings refused\n",
                static_cast<long long>(bytes / kImages / 1024), refused, plainRefused, kImages * kRounds);
    std::printf("ratio archive_send_image %.2f goal 1.3\n", o / p);
    std::printf("ratio archive_build_object %.2f goal 1.3\n", built / bench::median(digesting));
    return refused == 0 && plainRefused == 0 ? 0 : 1;
}
