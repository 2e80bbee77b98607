/*
 * Checks the JPEG encoder and its helpers end to end: each test encodes or saves a picture, then
 * reads the result back through libjpeg, QImage, readXmpPacket, the pixels-per-mm readers or
 * outside tools (ImageMagick's identify, exiv2) and compares what came out with what went in.
 * readHeader opens a stream only as far as its header, so the settings can be checked as they
 * landed in the stream: the sampling factors, the first quantization steps and whether the stream
 * is progressive. Each data-driven slot runs once per row of its matching _data table. Files are
 * saved in temporary directories, so rows do not see each other's output.
 */
#include "platform/error.h"
#include "platform/imaging/picturescale.h"
#include "platform/jpeg/jpeg.h"
#include "tests/support/exiv2tool.h"
#include "tests/support/fixtures.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

using namespace sorvan;

namespace {
// What the encoder actually wrote, read back from the stream's header.
struct Header {
    int width, height, components;
    // Sampling factors of component 0, the luma in a YCbCr stream; with colour components at 1,
    // 2×2 means 4:2:0 and 2×1 means 4:2:2.
    int lumaH, lumaV;
    // The DC step of quantization tables 0 and 1, or 0 when libjpeg holds no such table.
    unsigned lumaQ0, chromaQ0;
    // True when libjpeg finds more than one scan, as in a progressive stream.
    bool progressive;
};

// Uses libjpeg's standard error manager, whose fatal-error handler exits the process, so a broken
// stream ends the run instead of throwing.
Header readHeader(const QByteArray& data) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()), data.size());
    // TRUE makes libjpeg insist on an image, not a tables-only stream.
    jpeg_read_header(&info, TRUE);
    Header h{int(info.image_width),
             int(info.image_height),
             info.num_components,
             info.comp_info[0].h_samp_factor,
             info.comp_info[0].v_samp_factor,
             info.quant_tbl_ptrs[0] ? info.quant_tbl_ptrs[0]->quantval[0] : 0u,
             info.quant_tbl_ptrs[1] ? info.quant_tbl_ptrs[1]->quantval[0] : 0u,
             bool(jpeg_has_multiple_scans(&info))};
    // All values are copied into h first, because the table pointers belong to info and die with
    // it.
    jpeg_destroy_decompress(&info);
    return h;
}
} // namespace

class TestJpeg : public QObject {
    Q_OBJECT
private slots:
    void settingsReachTheStream_data() {
        QTest::addColumn<JpegSettings>("settings");
        QTest::addColumn<int>("lumaH");
        QTest::addColumn<int>("lumaV");
        QTest::addColumn<bool>("progressive");
        // The third argument picks colour sampling (0 gives 1×1, 1 gives 2×1, 2 gives 2×2 on
        // luma), the fourth turns on progressive and the fifth grey.
        QTest::newRow("filing factors 10/10, setting 2: 4:2:0 baseline")
            << JpegSettings::fromFactors(10, 10, 2, false, false) << 2 << 2 << false;
        QTest::newRow("capture factors 32/36, setting 2, progressive")
            << JpegSettings::fromFactors(32, 36, 2, true, false) << 2 << 2 << true;
        QTest::newRow("setting 0 keeps full colour")
            << JpegSettings::fromFactors(10, 10, 0, false, false) << 1 << 1 << false;
        QTest::newRow("setting 1 halves colour across")
            << JpegSettings::fromFactors(10, 10, 1, false, false) << 2 << 1 << false;
    }
    void settingsReachTheStream() {
        QFETCH(JpegSettings, settings);
        QFETCH(int, lumaH);
        QFETCH(int, lumaV);
        QFETCH(bool, progressive);
        // 120×80 is not a whole number of 16-pixel 4:2:0 blocks across (7.5), yet the header must
        // report the exact size.
        const QByteArray data = encodeJpeg(test::patternImage(120, 80), settings);
        const Header h = readHeader(data);
        QCOMPARE(h.width, 120);
        QCOMPARE(h.height, 80);
        // Every row here encodes in colour, so three components are always expected.
        QCOMPARE(h.components, 3);
        QCOMPARE(h.lumaH, lumaH);
        QCOMPARE(h.lumaV, lumaV);
        QCOMPARE(h.progressive, progressive);
    }

    // JPEG has no transparency: clear parts come out white, half-clear ones halfway to white, opaque
    // ones as they are, whatever colour the clear pixels hide and however the alpha is stored; a large
    // picture (encoded in pieces) too.
    void transparencyIsLaidOverWhite_data() {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QSize>("size");
        QTest::newRow("premultiplied, as pictures are loaded")
            << QImage::Format_ARGB32_Premultiplied << QSize(64, 48);
        QTest::newRow("straight alpha hiding green") << QImage::Format_ARGB32 << QSize(64, 48);
        QTest::newRow("RGBA bytes") << QImage::Format_RGBA8888 << QSize(64, 48);
        // Large enough to be encoded in pieces, so rows in later pieces are checked too.
        QTest::newRow("large, in pieces") << QImage::Format_ARGB32_Premultiplied << QSize(2400, 1600);
    }
    void transparencyIsLaidOverWhite() {
        QFETCH(QImage::Format, format);
        QFETCH(QSize, size);
        const int w = size.width(), h = size.height();
        // Drawn with straight alpha and converted to each row's format afterwards, so the same
        // colours arrive premultiplied, straight or as RGBA bytes.
        QImage picture(size, QImage::Format_ARGB32);
        picture.fill(qRgba(0, 255, 0, 0)); // clear, hiding green
        // Three vertical bands; for w = 64 the blue covers x 0–20, the half-clear black x 21–41,
        // and x 42 onward keeps the clear fill.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (x < w / 3)
                    picture.setPixel(x, y, qRgba(0, 0, 255, 255)); // opaque blue
                else if (x < 2 * w / 3)
                    picture.setPixel(x, y, qRgba(0, 0, 0, 128)); // half-clear black
        // QImage::fromData finds the format from the bytes themselves.
        const QImage back = QImage::fromData(
            encodeJpeg(picture.convertToFormat(format), JpegSettings::fromFactors(5, 5, 0, false, false)));
        QCOMPARE(back.size(), size);
        // A tolerance of 12 per channel absorbs JPEG's losses at this quality.
        const auto near = [](QRgb c, int r, int g, int b) {
            return std::abs(qRed(c) - r) < 12 && std::abs(qGreen(c) - g) < 12 && std::abs(qBlue(c) - b) < 12;
        };
        // The top, middle and near-bottom rows, so in the large picture the samples fall in
        // different pieces.
        for (int y : {2, h / 2, h - 3}) {
            QVERIFY2(near(back.pixel(w / 6, y), 0, 0, 255),
                     qPrintable(QString::number(back.pixel(w / 6, y), 16)));
            // Alpha 128 black over white gives 255 × (1 − 128/255) = 127 in each channel.
            QVERIFY2(near(back.pixel(w / 2, y), 127, 127, 127),
                     qPrintable(QString::number(back.pixel(w / 2, y), 16)));
            // The clear band must show white, not the green stored under zero alpha.
            QVERIFY2(near(back.pixel(5 * w / 6, y), 255, 255, 255),
                     qPrintable(QString::number(back.pixel(5 * w / 6, y), 16)));
        }
    }

    void luminanceAndChrominanceScaleApart() {
        const Header fine = readHeader(
            encodeJpeg(test::patternImage(64, 64), JpegSettings::fromFactors(0, 90, 2, false, false)));
        // Quality 100 brings every luminance step to 1; quality 10 leaves chrominance steps coarse.
        QCOMPARE(fine.lumaQ0, 1u);
        // 50 is a loose bound that a coarse table passes and a fine table would not.
        QVERIFY(fine.chromaQ0 > 50);
    }

    void savedFileDecodesAndReplacesTheOld() {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.jpg");
        saveJpeg(test::patternImage(40, 30), path, JpegSettings::withQuality(100));
        // The second save to the same path must replace the first file; the 20×10 size proves it
        // did.
        saveJpeg(test::patternImage(20, 10), path, JpegSettings::withQuality(100));
        const QImage back(path);
        QCOMPARE(back.size(), QSize(20, 10));
        QCOMPARE(QColor(back.pixel(3, 8)).red() > 200, true); // the red band survived
    }

    // A large picture is encoded in pieces on several cores and the pieces joined: one stream that
    // libjpeg reads without a warning, of the whole size, close to the picture on every row (a wrong
    // join gives grey or shifted rows after it).
    void largePictureInPieces_data() {
        QTest::addColumn<JpegSettings>("settings");
        QTest::addColumn<QSize>("size");
        QTest::newRow("4:2:0") << JpegSettings::fromFactors(10, 10, 2, false, false) << QSize(2000, 1200);
        // 1203 = 75 × 16 + 3, so the last 4:2:0 block row is only partly filled; 1999 is likewise
        // uneven across.
        QTest::newRow("4:2:0, height not a whole number of MCUs")
            << JpegSettings::fromFactors(10, 10, 2, false, false) << QSize(1999, 1203);
        QTest::newRow("4:2:2") << JpegSettings::fromFactors(10, 10, 1, false, false) << QSize(2000, 1200);
        // 4:4:4 blocks are 8 rows high, and 1301 = 162 × 8 + 5 leaves a partial one.
        QTest::newRow("4:4:4") << JpegSettings::fromFactors(10, 10, 0, false, false) << QSize(1600, 1301);
        // The fifth argument makes a grey stream; its rows are compared with the Grayscale8
        // conversion.
        QTest::newRow("grey") << JpegSettings::fromFactors(10, 10, 2, false, true) << QSize(2000, 1100);
    }
    void largePictureInPieces() {
        QFETCH(JpegSettings, settings);
        QFETCH(QSize, size);
        const QImage picture = test::patternImage(size.width(), size.height());
        const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8); // what a grey JPEG holds
        const QByteArray data = encodeJpeg(picture, settings);
        QVERIFY(data.contains("\xFF\xDD")); // a restart interval: the picture went in pieces

        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()), data.size());
        jpeg_read_header(&info, TRUE);
        // Forces the output to 1 or 3 channels, matching the comparison below.
        info.out_color_space = settings.grayscale ? JCS_GRAYSCALE : JCS_RGB;
        jpeg_start_decompress(&info);
        QCOMPARE(QSize(int(info.output_width), int(info.output_height)), size);
        const int channels = info.output_components;
        // One scanline buffer, reused for every row.
        std::vector<unsigned char> line(size_t(size.width() * channels));
        int worstRow = -1;
        double worst = 0;
        // output_scanline rises with each read, so y is the index of the row about to be read.
        while (info.output_scanline < info.output_height) {
            const int y = int(info.output_scanline);
            JSAMPROW row = line.data();
            jpeg_read_scanlines(&info, &row, 1);
            // Reads the source row as QRgb, which relies on the pattern image being a 32-bit
            // format.
            const QRgb* original = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            const uchar* originalGrey = grey.constScanLine(y);
            double error = 0;
            for (int x = 0; x < size.width(); ++x) {
                const unsigned char* p = line.data() + x * channels;
                // The per-pixel error is the summed absolute difference over the channels, up to
                // 765 in colour.
                error += settings.grayscale
                             ? std::abs(p[0] - originalGrey[x])
                             : std::abs(p[0] - qRed(original[x])) + std::abs(p[1] - qGreen(original[x])) +
                                   std::abs(p[2] - qBlue(original[x]));
            }
            // The mean per pixel of this row; the worst row is kept so a failure can name where a
            // join went wrong.
            error /= size.width();
            if (error > worst) {
                worst = error;
                worstRow = y;
            }
        }
        jpeg_finish_decompress(&info);
        // num_warnings counts damaged data, such as a bad restart marker, that libjpeg recovered
        // from without failing.
        const long warnings = errors.num_warnings;
        jpeg_destroy_decompress(&info);
        QCOMPARE(warnings, 0L);
        // The limit of 12 applies to the summed channels, so in colour it is about 4 per channel.
        QVERIFY2(worst < 12, qPrintable(QStringLiteral("row %1 off by %2").arg(worstRow).arg(worst)));
    }

    // An XMP packet goes into the stream the encoder writes (in one piece or joined from pieces) or into
    // a stream already made (replacing the packet it held, after its Exif segment): the file still
    // decodes, we read the packet back, and so does an outside reader (the exiv2 tool).
    void xmpPacketTravelsWithTheStream_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QSize>("size");
        QTest::newRow("encoded in one piece") << "encode" << QSize(64, 48);
        QTest::newRow("encoded in pieces") << "encode" << QSize(2000, 1200);
        // The rows choose the way in: saveJpeg with a packet, withXmpPacket on a finished stream,
        // or withXmpPacket on a stream that already holds a packet and an Exif segment.
        QTest::newRow("put into a finished stream") << "insert" << QSize(64, 48);
        QTest::newRow("put into a camera stream, over an older packet") << "replace" << QSize(64, 48);
    }
    void xmpPacketTravelsWithTheStream() {
        QFETCH(QString, way);
        QFETCH(QSize, size);
        // Builds a complete packet in which only dc:identifier changes, so two packets can be told
        // apart by their id.
        const auto packet = [](const char* id) {
            return QByteArray(
                       "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                       "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                       "rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:identifier=\"") +
                   id + "\"/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
        };
        const QImage picture = test::patternImage(size.width(), size.height());
        const JpegSettings settings = JpegSettings::fromFactors(10, 10, 2, false, false);
        QTemporaryDir dir;
        const QString file = dir.filePath("foto.jpg");
        if (way == "encode") {
            saveJpeg(picture, file, settings, packet("000123"));
        } else {
            QByteArray stream = encodeJpeg(picture, settings);
            if (way == "replace")
                stream = test::withExifOrientation(
                    [&] {
                        QByteArray joined;
                        for (QByteArrayView part : withXmpPacket(stream, packet("antigo")).parts)
                            joined += part.toByteArray();
                        return joined;
                    }(),
                    1);
            // The parts are QByteArrayView, which own nothing, so they are written out while their
            // backing arrays still exist.
            const JpegWithXmp identified = withXmpPacket(stream, packet("000123"));
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            for (QByteArrayView part : identified.parts)
                out.write(part.data(), part.size());
            out.close();
            if (way == "replace") {
                QFile in(file);
                QVERIFY(in.open(QIODevice::ReadOnly));
                const QByteArray written = in.readAll();
                QVERIFY(!written.contains("antigo"));
                // The Exif segment must come before the segment carrying the XMP namespace
                // signature.
                QVERIFY(written.indexOf("Exif") < written.indexOf("http://ns.adobe.com/xap/1.0/"));
            }
        }
        // The packet must come back byte for byte.
        QCOMPARE(readXmpPacket(file), packet("000123"));
        QCOMPARE(QImage(file).size(), size);
        QCOMPARE(test::xmpByExiv2Tool(file).value("Xmp.dc.identifier"), QStringLiteral("000123"));
        // Input that is not a JPEG is refused with Error.
        QVERIFY_THROWS_EXCEPTION(Error, withXmpPacket(QByteArray("not a jpeg"), packet("000123")));
    }

    // The scale goes in the standard place, JFIF dots per centimetre: read back here, and by the
    // photo tools of other programs (ImageMagick). Without a scale the stream keeps saying dots per
    // inch, which is no scale. A scale in an EXIF block written by exiv2 (centimetres, a fraction) is
    // read too, and wins over the whole-number JFIF density.
    void densityInCentimetres_data() {
        QTest::addColumn<double>("dotsPerCentimetre");
        QTest::addColumn<double>("readBack"); // pixels per mm
        QTest::addColumn<QString>("identify");
        QTest::newRow("a calibrated camera") << 125.0 << 12.5 << "125x125 PixelsPerCentimeter";
        // JFIF density holds whole numbers, so 118.11 is written as 118 and read back as 11.8
        // pixels per mm.
        QTest::newRow("a 300 dpi scan: 118.11, as 118") << 118.11 << 11.8 << "118x118 PixelsPerCentimeter";
        // With no scale, both readers report 0.
        QTest::newRow("no scale") << 0.0 << 0.0 << "96x96 PixelsPerInch";
    }
    void densityInCentimetres() {
        QFETCH(double, dotsPerCentimetre);
        QFETCH(double, readBack);
        QFETCH(QString, identify);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.jpg"));
        JpegSettings settings = JpegSettings::withQuality(90);
        settings.dotsPerCentimetre = dotsPerCentimetre;
        QImage picture = test::patternImage(2000, 1100); // encoded in pieces on every core
        // 3780 dots per metre × 0.0254 = 96.01, the 96 dpi identify reports when no scale is set.
        picture.setDotsPerMeterX(3780);
        picture.setDotsPerMeterY(3780);
        saveJpeg(picture, path, settings);
        QCOMPARE(readPixelsPerMm(path), readBack);
        // The byte-stream reader must agree with the file reader, on a small picture encoded in
        // one piece.
        QCOMPARE(pixelsPerMmOfJpeg(encodeJpeg(test::patternImage(64, 48), settings)), readBack);

        QProcess peer;
        peer.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%xx%y %U"), path});
        // Waits at most 60 s; a missing identify tool makes the test fail here.
        QVERIFY(peer.waitForFinished(60000));
        QCOMPARE(QString::fromLatin1(peer.readAllStandardOutput()).trimmed(), identify);

        QProcess exiv2;
        // exiv2's mo command changes the file in place; ResolutionUnit 3 means centimetres in
        // EXIF.
        exiv2.start(QStringLiteral("exiv2"),
                    {QStringLiteral("-M"), QStringLiteral("set Exif.Image.XResolution 11811/1000"),
                     QStringLiteral("-M"), QStringLiteral("set Exif.Image.YResolution 11811/1000"),
                     QStringLiteral("-M"), QStringLiteral("set Exif.Image.ResolutionUnit 3"),
                     QStringLiteral("mo"), path});
        QVERIFY(exiv2.waitForFinished(60000));
        QCOMPARE(exiv2.exitCode(), 0);
        // 11811/1000 = 11.811 per cm, or 1.1811 per mm, which beats the whole-number JFIF value;
        // compared within 1e-9 because it comes from a fraction.
        QVERIFY(std::abs(readPixelsPerMm(path) - 1.1811) < 1e-9);
    }

    void failuresAreErrors() {
        // A null image fails as an Error, not as an empty result.
        QVERIFY_THROWS_EXCEPTION(Error, encodeJpeg(QImage(), JpegSettings{}));
        // A folder that does not exist makes saving throw Error.
        QVERIFY_THROWS_EXCEPTION(
            Error, saveJpeg(test::patternImage(8, 8), "/nonexistent-folder/a.jpg", JpegSettings{}));
    }
};

QTEST_MAIN(TestJpeg)
#include "test_jpeg.moc"
