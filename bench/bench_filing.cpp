// What filing one 12-megapixel photograph costs in the workstation (read the picture, write it as the
// laboratory's JPEG), beside libjpeg-turbo's own decode and plain encode of the same file with the
// same settings and threads, measured interleaved in the same run. And what the exam's identity inside
// the file adds to a filing (the XMP packet made by exiv2, put into the stream, the file written in its
// parts rather than whole), beside the same plain decode and encode.
#include "bench/photo.h"
#include "bench/plainjpeg.h"
#include "bench/timing.h"
#include "catalogue/filing/examidentity.h"
#include "catalogue/filing/imageinsertion.h"
#include "platform/jpeg/jpeg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace sorvan;

namespace {

// libjpeg-turbo alone: decode the file into one buffer on one thread (as ours), encode it with the
// filing's settings on the threads ours uses (every core for a photograph this size).
size_t plainRoundTrip(const QByteArray& file, std::vector<std::vector<unsigned char>>& out) {
    return bench::plainEncodeAsOurs(bench::plainDecode(file), catalogue::filingJpegSettings(), out);
}

double millis(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

using bench::median;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("foto.jpg"));
    if (!bench::writePhoto(path, QSize(4000, 3000)))
        return 1;
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray file = f.readAll();

    std::vector<double> ours, baseline, identity;
    qsizetype oursSize = 0;
    size_t baselineSize = 0;
    std::vector<std::vector<unsigned char>> out;
    const QByteArray filed = catalogue::convertToJpeg(path);
    const QString plainFile = dir.filePath(QStringLiteral("sem.jpg")),
                  identifiedFile = dir.filePath(QStringLiteral("com.jpg"));
    // What the filing core writes: the identity's packet, the stream with it, in parts (less the same
    // stream written whole, which a filing without the identity writes).
    const auto write = [](const QString& name, const std::vector<QByteArrayView>& parts) {
        QFile::remove(name);
        QFile target(name);
        target.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        for (QByteArrayView part : parts)
            target.write(part.data(), part.size());
    };
    for (int i = 0; i < 9; ++i) {
        ours.push_back(millis([&] { oursSize = catalogue::convertToJpeg(path).size(); }));
        baseline.push_back(millis([&] { baselineSize = plainRoundTrip(file, out); }));
        const double withIdentity = millis([&] {
            const JpegWithXmp j =
                withXmpPacket(filed, catalogue::examIdentityXmp(catalogue::identityFiledNow(
                                         QStringLiteral("000123"), QStringLiteral("A"), 2, 1)));
            write(identifiedFile, j.parts);
        });
        const double without = millis([&] { write(plainFile, {QByteArrayView(filed)}); });
        identity.push_back(std::max(0.0, withIdentity - without));
    }
    const double o = median(ours), b = median(baseline);
    std::printf("file one 12 MP photograph (read + laboratory JPEG)  %8.1f ms  %6lld KB\n", o,
                static_cast<long long>(oursSize / 1024));
    std::printf("libjpeg-turbo decode + encode, same settings/threads %7.1f ms  %6lld KB\n", b,
                static_cast<long long>(baselineSize / 1024));
    std::printf("ratio filing_jpeg %.2f goal 1.2\n", o / b);
    const double m = median(identity);
    std::printf("exam identity (XMP by exiv2, put in, file in parts)  %8.3f ms\n", m);
    std::printf("ratio filing_metadata %.4f goal 0.02\n", m / b);
    return 0;
}
