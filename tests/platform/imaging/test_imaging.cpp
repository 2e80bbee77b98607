/*
 * Tests the imaging layer: drawn and deferred icons, GIF writing, EXIF orientation, loading and
 * saving, and ImageView's display modes, zoom, mapping and editing operations. Pictures come from
 * helpers here and in test fixtures, so the expected pixels are known. Files go through
 * loadPicture, savePicture, encodeJpeg and the view's SaveFile. Many checks read the view's image
 * back or grab its viewport. Files live in a QTemporaryDir member that lasts for the whole test
 * object. JPEG comparisons allow a per-channel tolerance, while lossless paths are compared
 * exactly.
 */
#include "platform/error.h"
#include "platform/icons/icons.h"
#include "platform/imaging/gifwriter.h"
#include "platform/imaging/imageio.h"
#include "platform/imaging/imageops.h"
#include "platform/imaging/imageview.h"
#include "platform/imaging/viewtoolwindow.h"
#include "platform/jpeg/jpeg.h"
#include "tests/support/fixtures.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

using namespace sorvan;

namespace {

// Pure colours survive JPEG well enough to be told apart.
bool near(QRgb a, QColor b, int tolerance = 40) {
    // Each channel must lie within tolerance. With the default 40, (230, 20, 10) still counts as
    // red.
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// The green block covers a quarter of each side: 96 x 64 gives a 24 x 16 block at the origin.
QImage markedImage(int w, int h) {
    // Red field with a green block in the top-left corner: enough to tell every turn apart.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 0; y < h / 4; ++y)
        for (int x = 0; x < w / 4; ++x)
            image.setPixel(x, y, qRgb(0, 255, 0));
    return image;
}

// An icon drawing with thin lines and a fill, so that every size comes out different.
void drawTestIcon(QPainter& p) {
    // Drawn in a 32-unit frame; callers scale the painter by side / 32 to get each size.
    p.setPen(QPen(icons::kInk, 1.5));
    p.setBrush(icons::kWarm);
    p.drawEllipse(QPointF(13, 15), 10, 7);
    p.drawLine(QPointF(2, 30), QPointF(30, 3));
}

} // namespace

class TestImaging : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Quality 95 keeps the pure colours used in these tests well within near()'s tolerance. The
    // path points into m_dir, so the file is removed with the test object.
    QString writeJpeg(const QString& name, const QImage& image) {
        const QString path = m_dir.filePath(name);
        saveJpeg(image, path, JpegSettings::withQuality(95));
        return path;
    }

private slots:
    // A drawn icon draws each of its sizes when first needed, and answers every request as an icon
    // holding all four sizes drawn at once: same pixels, same size, in every mode, whichever size was
    // asked for before.
    void drawnIconAnswersAsAllItsSizes_data() {
        QTest::addColumn<QSize>("before");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("mode");
        QTest::newRow("16, nothing before") << QSize() << QSize(16, 16) << int(QIcon::Normal);
        QTest::newRow("20 after 48") << QSize(48, 48) << QSize(20, 20) << int(QIcon::Normal);
        QTest::newRow("24 after 16") << QSize(16, 16) << QSize(24, 24) << int(QIcon::Normal);
        QTest::newRow("30 x 40 after 24") << QSize(24, 24) << QSize(30, 40) << int(QIcon::Normal);
        QTest::newRow("64 after 32") << QSize(32, 32) << QSize(64, 64) << int(QIcon::Normal);
        QTest::newRow("8 disabled") << QSize() << QSize(8, 8) << int(QIcon::Disabled);
        QTest::newRow("24 disabled after 24") << QSize(24, 24) << QSize(24, 24) << int(QIcon::Disabled);
        QTest::newRow("32 selected after 48") << QSize(48, 48) << QSize(32, 32) << int(QIcon::Selected);
    }
    // The reference icon is built by painting every one of the four sizes up front with the same
    // drawing and scale. Asking the drawn icon for "before" first fills its cache in a different
    // order, so equal results show the order of requests makes no difference.
    void drawnIconAnswersAsAllItsSizes() {
        QFETCH(QSize, before);
        QFETCH(QSize, size);
        QFETCH(int, mode);
        QIcon whole;
        for (int side : {16, 24, 32, 48}) {
            QPixmap pixmap(side, side);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(side / 32.0, side / 32.0);
            drawTestIcon(p);
            p.end();
            whole.addPixmap(pixmap);
        }
        const QIcon drawn = icons::drawn(drawTestIcon);
        QVERIFY(!drawn.isNull());
        if (before.isValid())
            drawn.pixmap(before);
        const auto m = QIcon::Mode(mode);
        QCOMPARE(drawn.actualSize(size, m), whole.actualSize(size, m));
        QCOMPARE(drawn.pixmap(size, 1.0, m).toImage(), whole.pixmap(size, 1.0, m).toImage());
    }

    // A deferred icon is made when it is first painted or asked for pixels, not when a button takes
    // it, and only once for all its copies.
    void deferredIconIsMadeWhenFirstNeeded() {
        // made counts calls to the factory. sizeHint lays out the button without needing pixels,
        // so the count must still be 0 afterwards. Pixmaps from the button's copy and from the
        // original must both match, with the factory called once in total.
        int made = 0;
        QPixmap picture(16, 16);
        picture.fill(Qt::darkCyan);
        const QIcon icon = icons::deferred([&] {
            ++made;
            return QIcon(picture);
        });
        QToolButton button;
        button.setIcon(icon);
        button.setIconSize(QSize(16, 16));
        button.sizeHint();
        QCOMPARE(made, 0);
        QVERIFY(!button.icon().isNull());
        QCOMPARE(button.icon().pixmap(QSize(16, 16)).toImage(), picture.toImage());
        QCOMPARE(icon.pixmap(QSize(16, 16)).toImage(), picture.toImage());
        QCOMPARE(made, 1);
    }

    // GIF is written by our own encoder (Qt only reads it): a picture of few colours comes back exactly,
    // a large one of many colours (the code table fills and starts afresh many times) at its size and
    // close in colour; "Salvar" over a .gif file writes GIF.
    void gifRoundTrip_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("fewColours");
        QTest::newRow("1 x 1, two colours") << QSize(1, 1) << true;
        QTest::newRow("37 x 23, few colours") << QSize(37, 23) << true;
        QTest::newRow("800 x 600, few colours") << QSize(800, 600) << true;
        QTest::newRow("1000 x 700, many colours") << QSize(1000, 700) << false;
    }
    // The few-colours rewrite gives red 5 levels, green 7 and blue 4, so at most 140 colours. That
    // fits a 256-entry palette, which makes the round trip exact. The many-colours picture can
    // only be checked roughly: the mean grey of a sample grid taken every 7 pixels must differ by
    // less than 8.
    void gifRoundTrip() {
        QFETCH(QSize, size);
        QFETCH(bool, fewColours);
        QImage picture = test::patternImage(size.width(), size.height());
        if (fewColours)
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    picture.setPixel(x, y, qRgb((x * 7 + y) % 5 * 60, (x / 3) % 7 * 40, ((x ^ y) & 3) * 80));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lamina.gif"));
        // SaveByExtension picks GIF from the ".gif" suffix; the default JpegSettings play no part
        // in it.
        savePicture(picture, path, SaveByExtension, JpegSettings());
        QImageReader reader(path);
        QCOMPARE(reader.format(), QByteArray("gif"));
        const QImage back = reader.read().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(back.size(), size);
        if (fewColours) {
            QCOMPARE(back, picture.convertToFormat(QImage::Format_RGB32));
            return;
        }
        const auto mean = [](const QImage& i) {
            double sum = 0;
            for (int y = 0; y < i.height(); y += 7)
                for (int x = 0; x < i.width(); x += 7)
                    sum += qGray(i.pixel(x, y));
            return sum / ((i.height() / 7 + 1) * (i.width() / 7 + 1));
        };
        QVERIFY(std::abs(mean(back) - mean(picture)) < 8);
    }

    // A picture with clear parts keeps them clear in GIF through one transparent index, the opaque
    // colours exactly; also when the opaque part already uses all 256 entries (the rarest colour then
    // gives way), and when the picture is loaded from a transparent GIF and saved again.
    void gifKeepsTransparency_data() {
        QTest::addColumn<int>("colours"); // distinct opaque colours
        QTest::newRow("few colours") << 5;
        QTest::newRow("all 256 entries in use") << 256;
    }
    void gifKeepsTransparency() {
        QFETCH(int, colours);
        // Columns 0 to 47 are opaque and columns 48 to 63 clear. The index i cycles through
        // "colours" distinct values, and the red channel alone keeps every value distinct.
        QImage picture(64, 40, QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const int i = (y * 48 + x) % colours;
                picture.setPixel(x, y, x >= 48 ? qRgba(0, 0, 0, 0) : qRgb(i, 255 - i, (i * 7) % 256));
            }
        picture.setPixel(50, 3, qRgba(255, 0, 0, 100)); // mostly clear: clear
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("molde.gif"));
        // The picture is saved in premultiplied form, so the writer must also handle that format.
        savePicture(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied), path, SaveByExtension,
                    JpegSettings());
        const QImage back = loadPicture(path).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(back.hasAlphaChannel());
        int changed = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                if (x >= 48) {
                    QCOMPARE(qAlpha(back.pixel(x, y)), 0);
                    continue;
                }
                // Every opaque pixel must come back fully opaque, and any pixel whose colour
                // changed is counted.
                QCOMPARE(qAlpha(back.pixel(x, y)), 255);
                if (back.pixel(x, y) != picture.pixel(x, y))
                    ++changed;
            }
        // With 256 colours one of them (its 3 of 1920 pixels at most) is drawn in its nearest neighbour.
        QVERIFY2(changed <= (colours == 256 ? 8 : 0), qPrintable(QString::number(changed)));

        // Opened and saved again (the file viewer's "Salvar" of a transparent GIF).
        ImageView view;
        // Loading and saving the same path through the view must reproduce the first result pixel
        // for pixel, transparency included.
        view.setFileName(path);
        view.setSaveFileName(path);
        view.SaveFile();
        const QImage again = loadPicture(path).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(again, back);
    }

    // The camera's EXIF orientation is applied on reading, all eight of them, in the full picture and
    // the reduced one: the result is the stored picture moved as the orientation says.
    void exifOrientationIsApplied_data() {
        QTest::addColumn<int>("orientation");
        // Mirror is horizontal and comes first, then the clockwise turn. Orientation 5 is
        // therefore a mirror followed by 270 degrees.
        QTest::addColumn<int>("turn");    // degrees clockwise, after the mirror
        QTest::addColumn<bool>("mirror"); // left and right swapped first
        QTest::newRow("1 as stored") << 1 << 0 << false;
        QTest::newRow("2 mirrored") << 2 << 0 << true;
        QTest::newRow("3 half turn") << 3 << 180 << false;
        QTest::newRow("4 upside down mirrored") << 4 << 180 << true;
        QTest::newRow("5 transposed") << 5 << 270 << true;
        QTest::newRow("6 quarter clockwise") << 6 << 90 << false;
        QTest::newRow("7 transverse") << 7 << 90 << true;
        QTest::newRow("8 quarter counter-clockwise") << 8 << 270 << false;
    }
    void exifOrientationIsApplied() {
        QFETCH(int, orientation);
        QFETCH(int, turn);
        QFETCH(bool, mirror);
        // The plain JPEG is written first, and the oriented file carries the same bytes with an
        // orientation tag added. The expected picture comes from decoding the plain file, so JPEG
        // loss is identical on both sides and the comparison can be exact.
        const QString plainPath =
            writeJpeg(QStringLiteral("plana%1.jpg").arg(orientation), markedImage(96, 64));
        QFile plainFile(plainPath);
        QVERIFY(plainFile.open(QIODevice::ReadOnly));
        const QString path = m_dir.filePath(QStringLiteral("camera%1.jpg").arg(orientation));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(test::withExifOrientation(plainFile.readAll(), orientation));
        f.close();
        const QImage stored = loadPicture(plainPath);
        const QImage expected = stored.mirrored(mirror, false).transformed(QTransform().rotate(turn));
        QCOMPARE(loadPicture(path), expected);
        const QImage reduced = loadPictureReduced(path, QSize(24, 24));
        // The reduced load fits the oriented picture into 24 x 24. For orientation 6, the 96 x 64
        // original turns into 64 x 96 and reduces to 16 x 24.
        QCOMPARE(reduced.size(), expected.size().scaled(24, 24, Qt::KeepAspectRatio));
        // The green corner block lands where the expected picture has it.
        for (const QPointF at :
             {QPointF(0.1, 0.1), QPointF(0.9, 0.1), QPointF(0.1, 0.9), QPointF(0.9, 0.9)}) {
            const bool green =
                qGreen(expected.pixel(int(at.x() * expected.width()), int(at.y() * expected.height()))) > 200;
            const QRgb small = reduced.pixel(int(at.x() * reduced.width()), int(at.y() * reduced.height()));
            QCOMPARE(qGreen(small) > 200, green);
        }
    }

    // A single setFileName must emit imageChanged exactly once and make the scene exactly as large
    // as the picture. Pixel (10, 100) lies in the pattern's red band.
    void loadsAJpegAndReportsItsSize() {
        ImageView view;
        QVERIFY(view.Initialize());
        QSignalSpy changed(&view, &ImageView::imageChanged);
        const QString path = writeJpeg("foto.jpg", test::patternImage(320, 200));
        view.setFileName(path);
        QCOMPARE(view.FileName(), path);
        QCOMPARE(view.ImageWidth(), 320);
        QCOMPARE(view.ImageHeight(), 200);
        QCOMPARE(changed.count(), 1);
        QVERIFY(near(view.image().pixel(10, 100), Qt::red));
        QCOMPARE(view.scene()->sceneRect(), QRectF(0, 0, 320, 200));
    }

    void unreadableFileLeavesTheViewAsItWas_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::newRow("text file named .jpg") << QByteArray("not a picture at all") << "texto.jpg";
        QTest::newRow("truncated JPEG") << QByteArray() << "cortada.jpg";
        QTest::newRow("missing file") << QByteArray() << "nao-existe.jpg";
    }
    // The view first shows a good picture at zoom 2. The bad file is text, the first half of a 400
    // x 300 JPEG, or absent, since empty content writes no file. Loading it must throw an Error
    // naming the file and leave the file name, size and zoom untouched.
    void unreadableFileLeavesTheViewAsItWas() {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        ImageView view;
        const QString good = writeJpeg("boa.jpg", test::patternImage(64, 48));
        view.setFileName(good);
        view.ZoomTo(2.0);

        const QString bad = m_dir.filePath(name);
        if (QTest::currentDataTag() == QByteArray("truncated JPEG")) {
            const QByteArray whole = encodeJpeg(test::patternImage(400, 300), JpegSettings::withQuality(90));
            content = whole.left(whole.size() / 2);
        }
        if (!content.isEmpty()) {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        try {
            view.setFileName(bad);
            QFAIL("loading an unreadable file must fail");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(name), qPrintable(e.message()));
            QVERIFY(e.message().startsWith("Não foi possível abrir a imagem"));
        }
        QCOMPARE(view.FileName(), good);
        QCOMPARE(view.ImageWidth(), 64);
        QCOMPARE(view.zoomFactor(), 2.0);
    }

    void displayModesFitThePicture_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSize>("picture");
        QTest::newRow("4 fit window, wide picture") << 4 << QSize(1600, 400);
        QTest::newRow("4 fit window, tall picture") << 4 << QSize(300, 1200);
        QTest::newRow("6 fit width, short picture") << 6 << QSize(1600, 400);
        QTest::newRow("6 fit width, tall picture scrolls down") << 6 << QSize(300, 1200);
        QTest::newRow("7 fit height, tall picture") << 7 << QSize(300, 1200);
        QTest::newRow("7 fit height, wide picture scrolls across") << 7 << QSize(1600, 400);
    }
    // Mode 4 fits the window, 6 the width and 7 the height. processEvents lets the view apply the
    // fit before it is measured. With FitWindow the whole picture must lie inside the viewport,
    // give or take a pixel, with one side matching. The other modes only pin the matching
    // dimension, so the rest may overflow and scroll.
    void displayModesFitThePicture() {
        QFETCH(int, mode);
        QFETCH(QSize, picture);
        ImageView view;
        view.resize(500, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setImage(test::patternImage(picture.width(), picture.height()));
        view.setAutoSize(mode);
        QCOMPARE(view.AutoSize(), mode);
        QCoreApplication::processEvents();

        const QRectF shown = view.mapToView(QRectF(0, 0, picture.width(), picture.height()));
        const QRect port = view.viewport()->rect();
        if (mode == ImageView::FitWindow) {
            QVERIFY(QRectF(port).adjusted(-1, -1, 1, 1).contains(shown));
            QVERIFY(qAbs(shown.width() - port.width()) <= 1 || qAbs(shown.height() - port.height()) <= 1);
        } else if (mode == ImageView::FitWidth) {
            QVERIFY2(qAbs(shown.width() - port.width()) <= 1, qPrintable(QString::number(shown.width())));
        } else {
            QVERIFY2(qAbs(shown.height() - port.height()) <= 1, qPrintable(QString::number(shown.height())));
        }
        // The fit follows the window.
        view.resize(700, 600);
        // After the window grows to 700 x 600, the fit is recomputed and the picture must be drawn
        // wider.
        QCoreApplication::processEvents();
        const QRectF after = view.mapToView(QRectF(0, 0, picture.width(), picture.height()));
        QVERIFY(after.width() > shown.width());
    }

    // ZoomTo leaves fit-window mode for ZoomFactor. At factor 2, an image offset of (10, 5)
    // becomes (20, 10) in the view, and mapToImage undoes mapToView. A factor of 0 is ignored.
    void zoomFactorAndMappingAgree() {
        ImageView view;
        view.resize(300, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setImage(test::patternImage(1000, 800));
        view.setAutoSize(ImageView::FitWindow);
        view.ZoomTo(2.0);
        QCOMPARE(view.AutoSize(), int(ImageView::ZoomFactor));
        QCOMPARE(view.zoomFactor(), 2.0);
        const QPointF a = view.mapToView(QPointF(100, 100));
        const QPointF b = view.mapToView(QPointF(110, 105));
        QCOMPARE(b - a, QPointF(20, 10));
        const QPointF back = view.mapToImage(view.mapToView(QPointF(123.5, 77.25)));
        QVERIFY(qAbs(back.x() - 123.5) < 1e-6 && qAbs(back.y() - 77.25) < 1e-6);
        view.ZoomTo(0); // nonsense factors change nothing
        QCOMPARE(view.zoomFactor(), 2.0);

        // Ctrl + wheel zooms about the point under the mouse.
        const QPointF mouse(120, 90);
        const QPointF under = view.mapToImage(mouse);
        // One notch of 120 with Ctrl held raises the zoom from 2.0 to 2.5, a step of 1.25 times.
        // The image point that was under the mouse must map back within 2 pixels of it.
        QWheelEvent wheel(mouse, view.viewport()->mapToGlobal(mouse), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
        QCOMPARE(view.zoomFactor(), 2.5);
        const QPointF still = view.mapToView(under);
        QVERIFY2((still - mouse).manhattanLength() <= 2,
                 qPrintable(QString("%1 %2").arg(still.x()).arg(still.y())));
    }

    void showsThePictureWhereTheMappingSays_data() {
        QTest::addColumn<double>("zoom");
        QTest::newRow("reduced copy at 20 %") << 0.2;
        QTest::newRow("full picture at 100 %") << 1.0;
        QTest::newRow("enlarged at 300 %") << 3.0;
    }
    // On the 2000-wide pattern each of the four bands is 500 pixels, so green covers 500 to 1000
    // and blue 1000 to 1500. Points at 950 and 1050 sit either side of the border. Centring on
    // (1000, 900) puts both near the middle of the window at each zoom.
    void showsThePictureWhereTheMappingSays() {
        QFETCH(double, zoom);
        ImageView view;
        view.resize(500, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setImage(test::patternImage(2000, 1200)); // red, green, blue, yellow bands across
        view.ZoomTo(zoom);
        view.centerOn(QPointF(1000, 900));
        const QImage shown = view.viewport()->grab().toImage();
        // Either side of the border between the green and the blue band, near the middle of the window.
        for (const auto& [x, colour] :
             {std::pair{950.0, QColor(Qt::green)}, std::pair{1050.0, QColor(Qt::blue)}}) {
            const QPoint p = view.mapToView(QPointF(x, 900)).toPoint();
            QVERIFY(shown.rect().contains(p));
            QVERIFY2(near(shown.pixel(p), colour, 8), qPrintable(QColor(shown.pixel(p)).name()));
        }
    }

    void savesByTypeAndExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("magic");
        QTest::newRow("type 8 writes JPEG whatever the name")
            << "saida.png" << 8 << QByteArray("\xFF\xD8\xFF");
        QTest::newRow("type 0 .jpg writes JPEG") << "saida.jpg" << 0 << QByteArray("\xFF\xD8\xFF");
        QTest::newRow("type 0 .png writes PNG") << "saida.png" << 0 << QByteArray("\x89PNG");
        QTest::newRow("type 0 .bmp writes BMP") << "saida.bmp" << 0 << QByteArray("BM");
    }
    // Type 8 forces JPEG whatever the suffix, while type 0 follows the suffix. The file's leading
    // bytes are checked rather than its name. The type number prefixes the name, so "8saida.png"
    // and "0saida.png" do not overwrite each other.
    void savesByTypeAndExtension() {
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(QByteArray, magic);
        ImageView view;
        view.setImage(markedImage(80, 60));
        const QString path = m_dir.filePath(QString::number(type) + name);
        view.setSaveFileName(path);
        view.setSaveFileType(type);
        view.SaveFile();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith(magic));
        const QImage back = loadPicture(path);
        QCOMPARE(back.size(), QSize(80, 60));
        QVERIFY(near(back.pixel(2, 2), Qt::green));
        QVERIFY(near(back.pixel(70, 50), Qt::red));
    }

    void failedSaveIsReported_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::newRow("unknown file type") << "x.jpg" << 3;
        QTest::newRow("format that cannot be written") << "x.pcx" << 0;
        QTest::newRow("folder that does not exist") << "nao/existe/x.jpg" << 8;
    }
    // Each case must throw an Error, and no file may be left at the target path.
    void failedSaveIsReported() {
        QFETCH(QString, name);
        QFETCH(int, type);
        ImageView view;
        view.setImage(markedImage(20, 20));
        view.setSaveFileName(m_dir.filePath(name));
        view.setSaveFileType(type);
        QVERIFY_THROWS_EXCEPTION(Error, view.SaveFile());
        QVERIFY(!QFile::exists(m_dir.filePath(name)));
    }

    void rotateTurnsCounterClockwise_data() {
        QTest::addColumn<double>("angle");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("greenAt");
        QTest::newRow("270: quarter turn clockwise") << 270.0 << QSize(480, 640) << QPoint(470, 10);
        QTest::newRow("90: quarter turn counter-clockwise") << 90.0 << QSize(480, 640) << QPoint(10, 630);
        QTest::newRow("180") << 180.0 << QSize(640, 480) << QPoint(630, 470);
        QTest::newRow("-90 is 270") << -90.0 << QSize(480, 640) << QPoint(470, 10);
    }
    // Positive angles turn counter-clockwise. The green block starts at the top-left of 640 x 480.
    // At 270 the size becomes 480 x 640 with green near the top-right (470, 10); at 90 it is near
    // the bottom-left (10, 630). -90 gives the same result as 270.
    void rotateTurnsCounterClockwise() {
        QFETCH(double, angle);
        QFETCH(QSize, size);
        QFETCH(QPoint, greenAt);
        ImageView view;
        view.setImage(markedImage(640, 480));
        view.Rotate(angle);
        QCOMPARE(QSize(view.ImageWidth(), view.ImageHeight()), size);
        QVERIFY(near(view.image().pixel(greenAt), Qt::green));
    }

    // At 45 degrees the bounding box grows to roughly (169 + 86) / √2, about 180 on each side. The
    // corners are then outside the old picture and take the back colour, while the centre stays
    // red.
    void obliqueTurnFillsCornersWithBackColor() {
        ImageView view;
        view.setImage(markedImage(169, 86));
        view.setBackColor(Qt::white);
        view.Rotate(45);
        QVERIFY(view.ImageWidth() > 169 && view.ImageHeight() > 86);
        QVERIFY(near(view.image().pixel(0, 0), Qt::white, 2));
        QVERIFY(near(view.image().pixel(view.ImageWidth() / 2, view.ImageHeight() / 2), Qt::red, 2));
    }

    void whiteBoxOfADrawingCanBeMadeClear() {
        // The mono image is filled with index 1 (white). The shaft is drawn in index 0 (black)
        // across rows 38 to 48 and columns 20 to 149.
        QImage arrow(169, 86, QImage::Format_Mono); // one bit per pixel, black on white
        arrow.fill(1);
        arrow.setColor(0, qRgb(0, 0, 0));
        arrow.setColor(1, qRgb(255, 255, 255));
        for (int y = 38; y < 49; ++y) // a thick shaft through the middle
            for (int x = 20; x < 150; ++x)
                arrow.setPixel(x, y, 0);
        // White is made clear and the back colour is transparent, so after the turn both the
        // uncovered corners and the former white are clear. A point 20 pixels below the centre
        // maps back to a point 20 from the old centre, outside the shaft's half-thickness of about
        // 5, and so to former white.
        ImageDocument loader;
        loader.setImage(imageops::withTransparentColour(arrow, Qt::white));
        loader.setBackColor(Qt::transparent);
        loader.Rotate(45);
        const QImage turned = loader.CopyBitmap();
        QCOMPARE(qAlpha(turned.pixel(0, 0)), 0);                                         // uncovered corner
        QCOMPARE(qAlpha(turned.pixel(turned.width() / 2, turned.height() / 2 + 20)), 0); // former white
        const QRgb shaft = turned.pixel(turned.width() / 2, turned.height() / 2);
        QVERIFY(qAlpha(shaft) > 128 && qRed(shaft) < 60);
    }

    // The crop keeps the green block, which starts at the origin. A crop outside the picture and a
    // zero-width resize both throw and leave the 638 x 478 size. The later Mirror moves the block
    // to the top-right.
    void geometryRefusesEmptyResults() {
        ImageView view;
        view.setImage(markedImage(641, 481));
        view.Crop(1, 1, 638, 478);
        QCOMPARE(QSize(view.ImageWidth(), view.ImageHeight()), QSize(638, 478));
        QVERIFY_THROWS_EXCEPTION(Error, view.Crop(700, 700, 10, 10));
        QVERIFY_THROWS_EXCEPTION(Error, view.Resize(0, 4));
        QCOMPARE(QSize(view.ImageWidth(), view.ImageHeight()), QSize(638, 478));
        view.Resize(319, 239);
        QCOMPARE(QSize(view.ImageWidth(), view.ImageHeight()), QSize(319, 239));
        view.Mirror();
        QVERIFY(near(view.image().pixel(view.ImageWidth() - 3, 3), Qt::green));
    }

    // A mirror done in place (nobody else holds the picture) gives what a mirrored copy gives, with
    // and without an alpha channel, over more rows than one band.
    void mirrorInPlace_data() {
        QTest::addColumn<bool>("alpha");
        QTest::newRow("opaque") << false;
        QTest::newRow("with alpha") << true;
    }
    // The odd width of 641 leaves a middle column that maps onto itself. In the alpha case every
    // third row is overwritten with blue whose alpha rises with x.
    void mirrorInPlace() {
        QFETCH(bool, alpha);
        QImage picture = test::patternImage(641, 300);
        if (alpha) {
            picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < picture.height(); y += 3)
                for (int x = 0; x < picture.width(); ++x)
                    picture.setPixel(x, y, qPremultiply(qRgba(0, 0, 255, x % 256)));
        }
        ImageView view;
        view.setImage(picture);
        // Dropping the local copy leaves the view as the only holder of the pixels. Otherwise a
        // write would detach and copy them, and the bits pointer compared below would change.
        picture = QImage(); // the view's picture is held by nobody else
        const QImage expected = view.image().mirrored(true, false);
        const uchar* pixels = view.image().constBits();
        view.Mirror();
        QCOMPARE(view.image(), expected);
        QCOMPARE(view.image().constBits(), pixels); // worked in place
    }

    void colourCorrections_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<double>("value");
        QTest::addColumn<QColor>("before");
        QTest::addColumn<QColor>("after");
        // Brightness +20 adds 20 % of 255, which is 51: 100 becomes 151. Contrast +50 scales the
        // distance from 128 by 1.5: 100 becomes 128 - 42 = 86 and 200 becomes 236. Gamma 2 gives
        // 255·√(64/255), about 128, and 255·√(128/255), about 181. Lightness -50 halves 255 to
        // 128.
        const QColor mid(100, 150, 200);
        QTest::newRow("brightness 0 changes nothing") << "brightness" << 0.0 << mid << mid;
        QTest::newRow("brightness +20 adds a fifth of full scale")
            << "brightness" << 20.0 << mid << QColor(151, 201, 251);
        QTest::newRow("brightness beyond 100 acts as 100")
            << "brightness" << 300.0 << mid << QColor(255, 255, 255);
        QTest::newRow("contrast -100 is flat grey") << "contrast" << -100.0 << mid << QColor(128, 128, 128);
        QTest::newRow("contrast +50 spreads from the middle")
            << "contrast" << 50.0 << mid << QColor(86, 161, 236);
        QTest::newRow("gamma 1 changes nothing") << "gamma" << 1.0 << mid << mid;
        QTest::newRow("gamma 2 lightens") << "gamma" << 2.0 << QColor(64, 128, 255) << QColor(128, 181, 255);
        QTest::newRow("gamma 0 acts as the smallest gamma")
            << "gamma" << 0.0 << QColor(200, 200, 255) << QColor(0, 0, 255);
        QTest::newRow("hue +100 turns half the wheel")
            << "hue" << 100.0 << QColor(255, 0, 0) << QColor(0, 255, 255);
        QTest::newRow("saturation -100 is grey")
            << "saturation" << -100.0 << QColor(255, 0, 0) << QColor(128, 128, 128);
        QTest::newRow("lightness +100 is white")
            << "lightness" << 100.0 << QColor(255, 0, 0) << QColor(255, 255, 255);
        QTest::newRow("lightness -50 darkens")
            << "lightness" << -50.0 << QColor(255, 0, 0) << QColor(128, 0, 0);
    }
    // The 300 x 200 picture spans more rows than one band, and the three sample points lie in
    // different parts of it. value is cast to qint16 for the integer adjustments, while gamma
    // takes it as a float.
    void colourCorrections() {
        QFETCH(QString, operation);
        QFETCH(double, value);
        QFETCH(QColor, before);
        QFETCH(QColor, after);
        QImage picture(300, 200, QImage::Format_RGB32); // more rows than one band, to cross bands
        picture.fill(before);
        ImageView view;
        view.setImage(picture);
        const qint16 v = qint16(value);
        if (operation == "brightness")
            view.AdjustBrightness(v);
        else if (operation == "contrast")
            view.AdjustContrast(v);
        else if (operation == "gamma")
            view.AdjustGamma(float(value));
        else if (operation == "hue")
            view.AdjustHSL(v, 0, 0);
        else if (operation == "saturation")
            view.AdjustHSL(0, v, 0);
        else
            view.AdjustHSL(0, 0, v);
        for (QPoint p : {QPoint(0, 0), QPoint(299, 199), QPoint(150, 130)})
            QVERIFY2(near(view.image().pixel(p), after, 1), qPrintable(QColor(view.image().pixel(p)).name()));
    }

    // The copy must keep green at (1, 1) after the view's picture is turned 180 degrees, which
    // moves red there in the view.
    void copyBitmapIsIndependent() {
        ImageView view;
        view.setImage(markedImage(40, 40));
        const QImage copy = view.CopyBitmap();
        view.Rotate(180);
        QVERIFY(near(copy.pixel(1, 1), Qt::green));
        QVERIFY(near(view.image().pixel(1, 1), Qt::red));
    }

    // The tool window's named buttons drive the view. tbMover selects Pan and takes the mouse,
    // tbAumentar zooms from 1.0 to 1.25, and tbSeta releases the mouse. Setting a tool from the
    // program checks the matching button, here tbLupa for Zoom.
    void toolWindowPansAndZooms() {
        ImageView view;
        view.resize(300, 300);
        view.setImage(test::patternImage(2000, 2000));
        view.ZoomTo(1.0);
        view.ShowToolWindow();
        ViewToolWindow* tools = view.toolWindow();
        QVERIFY(tools && tools->isVisible());
        QVERIFY(!view.ownsMouse());
        tools->button("tbMover")->click();
        QCOMPARE(view.viewTool(), ImageView::ViewTool::Pan);
        QVERIFY(view.ownsMouse());
        tools->button("tbAumentar")->click();
        QCOMPARE(view.zoomFactor(), 1.25);
        tools->button("tbSeta")->click();
        QVERIFY(!view.ownsMouse());
        view.setViewTool(ImageView::ViewTool::Zoom); // the window follows the program's choice
        QVERIFY(tools->button("tbLupa")->isChecked());
        view.setViewTool(ImageView::ViewTool::None);

        // The placing pointer hands presses to whoever places the arrow, in image pixels.
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The placing pointer makes the view own the mouse. A press at the view position of image
        // point (1000, 1000) emits MouseDown, whose third argument is that point in image pixels,
        // within one pixel.
        view.setMousePointer(ImageView::PlaceArrowPointer);
        QVERIFY(view.ownsMouse());
        QSignalSpy down(&view, &ImageView::MouseDown);
        const QPoint at = view.mapToView(QPointF(1000, 1000)).toPoint();
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(down.count(), 1);
        const QPointF where = down.at(0).at(2).toPointF();
        QVERIFY(qAbs(where.x() - 1000) <= 1 && qAbs(where.y() - 1000) <= 1);
    }
};

// QTEST_MAIN builds the application object widgets need and runs every private slot of
// TestImaging.
QTEST_MAIN(TestImaging)
#include "test_imaging.moc"
