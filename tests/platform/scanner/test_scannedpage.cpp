// A scanned page fed to the JPEG writer as a scanner delivers it: bytes in pieces of any size, 8 or 16
// bits a sample or line art, grey or colour; an empty or cut page is refused and gives no JPEG.
#include "platform/scanner/sanescanner.h"
#include "platform/scanner/scannedpage.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <cstring>
#include <memory>

using namespace sorvan;
using namespace sorvan::scanner;

Q_DECLARE_METATYPE(sorvan::scanner::PageFormat)

namespace {

// The sample the test page has at (x, y), channel c: bands that survive JPEG's losses.
uchar sample(int x, int y, int c) {
    return uchar(((x / 16) * 40 + (y / 16) * 70 + c * 90) % 256);
}

// `lines` lines of the test page in the scanner's own layout for `f`.
QByteArray rowsOf(const PageFormat& f, int lines) {
    const int channels = f.colour ? 3 : 1;
    QByteArray data(qsizetype(f.bytesPerLine) * lines, '\0');
    for (int y = 0; y < lines; ++y) {
        auto* line = reinterpret_cast<uchar*>(data.data()) + qsizetype(y) * f.bytesPerLine;
        for (int x = 0; x < f.width; ++x)
            for (int c = 0; c < channels; ++c) {
                const int i = x * channels + c;
                const uchar v = sample(x, y, c);
                if (f.depth == 8) {
                    line[i] = v;
                } else if (f.depth == 16) {
                    const quint16 w = quint16(v << 8 | 0x7f);
                    std::memcpy(line + 2 * i, &w, 2);
                } else if (v < 128) { // line art: 1 is black
                    line[i / 8] |= uchar(0x80 >> (i % 8));
                }
            }
    }
    return data;
}

// What the page should look like once in 8 bits.
uchar expectedSample(const PageFormat& f, int x, int y, int c) {
    const uchar v = sample(x, y, c);
    return f.depth == 1 ? (v < 128 ? 0 : 255) : v;
}

} // namespace

class TestScannedPage : public QObject {
    Q_OBJECT
private slots:
    void paginaCompletaViraJpeg_data() {
        QTest::addColumn<PageFormat>("formato");
        QTest::addColumn<int>("pedaco"); // bytes a read delivers
        // width, lines, bytes per line, depth, colour
        QTest::newRow("colour, 8 bits, whole lines at a time") << PageFormat{64, 48, 192, 8, true} << 192 * 5;
        QTest::newRow("colour, 8 bits, lines cut across reads") << PageFormat{64, 48, 192, 8, true} << 1000;
        QTest::newRow("colour, 8 bits, one byte a read") << PageFormat{20, 9, 60, 8, true} << 1;
        QTest::newRow("grey, 8 bits, padded lines") << PageFormat{61, 40, 64, 8, false} << 333;
        QTest::newRow("grey, 16 bits") << PageFormat{40, 32, 80, 16, false} << 77;
        QTest::newRow("colour, 16 bits") << PageFormat{40, 32, 240, 16, true} << 4096;
        QTest::newRow("line art") << PageFormat{64, 32, 8, 1, false} << 3;
        QTest::newRow("height told only at the end") << PageFormat{64, -1, 192, 8, true} << 500;
    }
    void paginaCompletaViraJpeg() {
        QFETCH(PageFormat, formato);
        QFETCH(int, pedaco);
        const int lines = formato.lines > 0 ? formato.lines : 24;
        const QByteArray data = rowsOf(formato, lines);
        JpegPage jpeg(JpegSettings::withQuality(85), 300, 16);
        PageAssembler assembler(formato, jpeg);
        for (qsizetype i = 0; i < data.size(); i += pedaco)
            assembler.receive(reinterpret_cast<const uchar*>(data.constData()) + i,
                              qMin<qsizetype>(pedaco, data.size() - i));
        assembler.end();
        QCOMPARE(assembler.lines(), lines);

        QImage decoded;
        QVERIFY(decoded.loadFromData(jpeg.jpeg(), "JPEG"));
        QCOMPARE(decoded.size(), QSize(formato.width, lines));
        QCOMPARE(decoded.isGrayscale(), !formato.colour);
        QCOMPARE(qRound(decoded.dotsPerMeterX() * 0.0254), 300);
        // Sampled inside the bands, away from the edges JPEG blurs.
        for (int y = 8; y < lines; y += 16)
            for (int x = 8; x < formato.width; x += 16) {
                const QRgb p = decoded.pixel(x, y);
                const int channels[3] = {qRed(p), qGreen(p), qBlue(p)};
                for (int c = 0; c < (formato.colour ? 3 : 1); ++c)
                    QVERIFY2(qAbs(channels[c] - expectedSample(formato, x, y, c)) <= 12,
                             qPrintable(QStringLiteral("(%1, %2) channel %3: %4 instead of %5")
                                            .arg(x)
                                            .arg(y)
                                            .arg(c)
                                            .arg(channels[c])
                                            .arg(expectedSample(formato, x, y, c))));
            }

        // The page box's picture: the page reduced by a whole factor to at most 16 pixels a side,
        // each pixel the average of its box (the boxes of the last row and column may be smaller).
        const QImage preview = jpeg.preview();
        const int factor = (qMax(formato.width, lines) + 15) / 16;
        QCOMPARE(preview.size(), QSize((formato.width + factor - 1) / factor, (lines + factor - 1) / factor));
        for (int py = 0; py < preview.height(); ++py)
            for (int px = 0; px < preview.width(); ++px)
                for (int c = 0; c < (formato.colour ? 3 : 1); ++c) {
                    int sum = 0, n = 0;
                    for (int y = py * factor; y < qMin(lines, (py + 1) * factor); ++y)
                        for (int x = px * factor; x < qMin(formato.width, (px + 1) * factor); ++x, ++n)
                            sum += expectedSample(formato, x, y, c);
                    const QRgb p = preview.pixel(px, py);
                    const int value = formato.colour ? (c == 0   ? qRed(p)
                                                        : c == 1 ? qGreen(p)
                                                                 : qBlue(p))
                                                     : qGray(p);
                    QVERIFY2(qAbs(value - (sum + n / 2) / n) <= 1,
                             qPrintable(QStringLiteral("reduced (%1, %2): %3 instead of %4")
                                            .arg(px)
                                            .arg(py)
                                            .arg(value)
                                            .arg((sum + n / 2) / n)));
                }
    }

    // A page that ends early is refused with the reason; no JPEG is made of it.
    void paginaIncompletaRecusada_data() {
        QTest::addColumn<PageFormat>("formato");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("motivo");
        const PageFormat a4{64, 48, 192, 8, true};
        QTest::newRow("no byte at all") << a4 << 0 << "O scanner não entregou nenhuma imagem.";
        QTest::newRow("less than one line") << a4 << 100 << "O scanner não entregou nenhuma imagem.";
        QTest::newRow("cut after 30 lines")
            << a4 << 192 * 30 + 17 << "A página chegou incompleta (30 de 48 linhas).";
        QTest::newRow("last line missing")
            << a4 << 192 * 47 << "A página chegou incompleta (47 de 48 linhas).";
        QTest::newRow("height unknown, nothing came")
            << PageFormat{64, -1, 192, 8, true} << 0 << "O scanner não entregou nenhuma imagem.";
    }
    void paginaIncompletaRecusada() {
        QFETCH(PageFormat, formato);
        QFETCH(int, bytes);
        QFETCH(QString, motivo);
        const QByteArray data = rowsOf(formato, formato.lines > 0 ? formato.lines : 1).left(bytes);
        JpegPage jpeg(JpegSettings::withQuality(85), 300);
        PageAssembler assembler(formato, jpeg);
        assembler.receive(reinterpret_cast<const uchar*>(data.constData()), data.size());
        try {
            assembler.end();
            QFAIL("an incomplete page was accepted");
        } catch (const ScannerError& e) {
            QCOMPARE(e.message(), motivo);
        }
        QVERIFY(jpeg.jpeg().isEmpty());
        QVERIFY(jpeg.preview().isNull());
    }

    // The stream written to a device as it is made (the capture file): the same picture, nothing kept
    // in memory; a device that refuses a piece ends the scan with the reason.
    void paginaGravadaNoDispositivo_data() {
        QTest::addColumn<int>("altura");    // as announced: -1 when told only at the end
        QTest::addColumn<qint64>("aceita"); // bytes the device takes before refusing; -1: all
        QTest::newRow("height known") << 600 << qint64(-1);
        QTest::newRow("height told at the end") << -1 << qint64(-1);
        QTest::newRow("device full on the way") << 600 << qint64(2000);
        QTest::newRow("device full, height told at the end") << -1 << qint64(2000);
    }
    void paginaGravadaNoDispositivo() {
        QFETCH(int, altura);
        QFETCH(qint64, aceita);
        // Takes bytes until its room runs out, then refuses with a reason.
        class Device final : public QBuffer {
        public:
            explicit Device(qint64 room) : m_room(room) {}
            qint64 writeData(const char* data, qint64 size) override {
                if (m_room >= 0 && pos() + size > m_room) {
                    setErrorString(QStringLiteral("Não há espaço no disco."));
                    return -1;
                }
                return QBuffer::writeData(data, size);
            }

        private:
            qint64 m_room;
        };
        const PageFormat f{400, altura, 1200, 8, true};
        const QByteArray data = rowsOf(f, 600);
        auto device = std::make_shared<Device>(aceita);
        QVERIFY(device->open(QIODevice::WriteOnly));
        JpegPage jpeg(JpegSettings::withQuality(85), 300, 100, device);
        PageAssembler assembler(f, jpeg);
        try {
            assembler.receive(reinterpret_cast<const uchar*>(data.constData()), data.size());
            assembler.end();
            QVERIFY2(aceita < 0, "a refused write went unnoticed");
        } catch (const ScannerError& e) {
            QVERIFY2(aceita >= 0, qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("Não há espaço no disco.")),
                     qPrintable(e.message()));
            return;
        }
        QVERIFY(jpeg.jpeg().isEmpty());
        QImage decoded;
        QVERIFY(decoded.loadFromData(device->data(), "JPEG"));
        QCOMPARE(decoded.size(), QSize(400, 600));
        QCOMPARE(qRound(decoded.dotsPerMeterX() * 0.0254), 300);
        const int factor = altura > 0 ? 6 : 4; // the height unknown, the width alone sets it
        QCOMPARE(jpeg.preview().size(), QSize((400 + factor - 1) / factor, 600 / factor));
    }

    // Lines beyond the announced height have no place in the picture; a format that cannot be read
    // is refused before any line.
    void alemDaAltura() {
        const PageFormat f{16, 8, 48, 8, true};
        const QByteArray data = rowsOf(f, 12);
        JpegPage jpeg(JpegSettings::withQuality(85), 300);
        PageAssembler assembler(f, jpeg);
        assembler.receive(reinterpret_cast<const uchar*>(data.constData()), data.size());
        assembler.end();
        QImage decoded;
        QVERIFY(decoded.loadFromData(jpeg.jpeg(), "JPEG"));
        QCOMPARE(decoded.size(), QSize(16, 8));

        for (const PageFormat& bad : {PageFormat{16, 8, 40, 8, true}, PageFormat{16, 8, 48, 4, true},
                                      PageFormat{0, 8, 48, 8, true}, PageFormat{16, 0, 48, 8, true}}) {
            JpegPage otherJpeg(JpegSettings::withQuality(85), 300);
            QVERIFY_THROWS_EXCEPTION(ScannerError, PageAssembler(bad, otherJpeg));
        }
    }
};

QTEST_GUILESS_MAIN(TestScannedPage)
#include "test_scannedpage.moc"
