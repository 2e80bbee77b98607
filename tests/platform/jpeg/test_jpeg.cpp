#include "platform/error.h"
#include "platform/jpeg/jpeg.h"
#include "tests/support/fixtures.h"

#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include <jpeglib.h>

using namespace sorvan;

namespace {
// What the encoder actually wrote, read back from the stream's header.
struct Header {
    int width, height, components;
    int lumaH, lumaV;
    unsigned lumaQ0, chromaQ0;
    bool progressive;
};

Header readHeader(const QByteArray& data) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()), data.size());
    jpeg_read_header(&info, TRUE);
    Header h{int(info.image_width),
             int(info.image_height),
             info.num_components,
             info.comp_info[0].h_samp_factor,
             info.comp_info[0].v_samp_factor,
             info.quant_tbl_ptrs[0] ? info.quant_tbl_ptrs[0]->quantval[0] : 0u,
             info.quant_tbl_ptrs[1] ? info.quant_tbl_ptrs[1]->quantval[0] : 0u,
             bool(jpeg_has_multiple_scans(&info))};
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
        const QByteArray data = encodeJpeg(test::patternImage(120, 80), settings);
        const Header h = readHeader(data);
        QCOMPARE(h.width, 120);
        QCOMPARE(h.height, 80);
        QCOMPARE(h.components, 3);
        QCOMPARE(h.lumaH, lumaH);
        QCOMPARE(h.lumaV, lumaV);
        QCOMPARE(h.progressive, progressive);
    }

    void luminanceAndChrominanceScaleApart() {
        const Header fine = readHeader(
            encodeJpeg(test::patternImage(64, 64), JpegSettings::fromFactors(0, 90, 2, false, false)));
        // Quality 100 brings every luminance step to 1; quality 10 leaves chrominance steps coarse.
        QCOMPARE(fine.lumaQ0, 1u);
        QVERIFY(fine.chromaQ0 > 50);
    }

    void savedFileDecodesAndReplacesTheOld() {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.jpg");
        saveJpeg(test::patternImage(40, 30), path, JpegSettings::withQuality(100));
        saveJpeg(test::patternImage(20, 10), path, JpegSettings::withQuality(100));
        const QImage back(path);
        QCOMPARE(back.size(), QSize(20, 10));
        QCOMPARE(QColor(back.pixel(3, 8)).red() > 200, true); // the red band survived
    }

    void failuresAreErrors() {
        QVERIFY_THROWS_EXCEPTION(Error, encodeJpeg(QImage(), JpegSettings{}));
        QVERIFY_THROWS_EXCEPTION(
            Error, saveJpeg(test::patternImage(8, 8), "/nonexistent-folder/a.jpg", JpegSettings{}));
    }
};

QTEST_MAIN(TestJpeg)
#include "test_jpeg.moc"
