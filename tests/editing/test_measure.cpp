// Measuring in millimetres: the picture's scale written with every JPEG the programs make and read
// back, kept through the editor's changes and filing, the ruler and the closed shapes in millimetres,
// the companion file that keeps the scale, and the calibration of a capture device from a ruler drawn
// on its picture.
#include "catalogue/filing/imageinsertion.h"
#include "data/settings/benchsettings.h"
#include "editing/measure/rulercalibration.h"
#include "platform/annotation/annotationitems.h"
#include "platform/annotation/companionfile.h"
#include "platform/annotation/tools.h"
#include "platform/imaging/imagedocument.h"
#include "platform/imaging/picturescale.h"
#include "platform/jpeg/jpeg.h"
#include "tests/editing/editingbench.h"
#include "tests/support/fixtures.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace sorvan;

namespace {

// A JPEG picture of `size` whose file states `pixelsPerMm` (0: none), as a capture or a scan writes it.
QString writePicture(const QString& path, QSize size, double pixelsPerMm) {
    JpegSettings settings = JpegSettings::withQuality(90);
    settings.dotsPerCentimetre = pixelsPerMm * 10;
    saveJpeg(test::patternImage(size.width(), size.height()), path, settings);
    return path;
}

ItemData ruler(QPointF from, QPointF to, double pixelsPerMm) {
    ItemData d;
    d.kind = tool::Ruler;
    d.id = 1;
    d.style = ItemStyle::defaultsFor(tool::Ruler);
    d.points = QPolygonF({from, to});
    d.pixelsPerMm = pixelsPerMm;
    return d;
}

QString labelOf(const ItemData& d) {
    const auto item = createAnnotationItem(d);
    return static_cast<RulerAnnotation*>(item.get())->label();
}

} // namespace

class TestMeasure : public QObject {
    Q_OBJECT
private slots:
    void rulerLabel_data() {
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<double>("pixelsPerMm");
        QTest::addColumn<QString>("label");
        QTest::newRow("no scale: pixels") << QPointF(250, 0) << 0.0 << "250 px";
        QTest::newRow("a scale: millimetres, decimal comma") << QPointF(124, 0) << 10.0 << "12,4 mm";
        QTest::newRow("at an angle") << QPointF(30, 40) << 2.0 << "25,0 mm";
        QTest::newRow("rounded to one decimal") << QPointF(100, 0) << 3.0 << "33,3 mm";
        QTest::newRow("no thousands separator") << QPointF(12345, 0) << 1.0 << "12345,0 mm";
        QTest::newRow("a scanned page, 300 dpi") << QPointF(1181.1, 0) << 300 / 25.4 << "100,0 mm";
    }
    void rulerLabel() {
        QFETCH(QPointF, to);
        QFETCH(double, pixelsPerMm);
        QFETCH(QString, label);
        QCOMPARE(labelOf(ruler({10, 10}, QPointF(10, 10) + to, pixelsPerMm)), label);
    }

    void areaInTheTooltip_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("pixelsPerMm");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("rectangle") << tool::Rectangle << 10.0 << "Área: 50,0 mm²";
        QTest::newRow("ellipse") << tool::Ellipse << 10.0 << "Área: 39,3 mm²";
        QTest::newRow("polygon (a triangle)") << tool::Polygon << 10.0 << "Área: 25,0 mm²";
        QTest::newRow("no scale, no area") << tool::Rectangle << 0.0 << "";
    }
    void areaInTheTooltip() {
        QFETCH(int, kind);
        QFETCH(double, pixelsPerMm);
        QFETCH(QString, tooltip);
        ItemData d;
        d.kind = kind;
        d.style = ItemStyle::defaultsFor(kind);
        d.pixelsPerMm = pixelsPerMm;
        d.rect = QRectF(20, 20, 100, 50);
        d.points = QPolygonF({{20, 20}, {120, 20}, {120, 70}}); // half of the rectangle
        QCOMPARE(createAnnotationItem(d)->toolTip(), tooltip);
    }

    // A companion reopened measures the same: the scale travels with each item; an item of a file
    // written before scales existed measures in pixels.
    void companionReopenedMeasuresTheSame() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("foto.jpg.tif"));
        std::vector<ItemData> items{ruler({10, 10}, {134, 10}, 10.0), ruler({0, 0}, {0, 80}, 0)};
        items[1].id = 2;
        writeCompanionFile(path, items, QSize(200, 100));
        const std::vector<ItemData> back = readCompanionFile(path);
        QCOMPARE(back.size(), size_t(2));
        QCOMPARE(back[0].pixelsPerMm, 10.0);
        QCOMPARE(labelOf(back[0]), QStringLiteral("12,4 mm"));
        QCOMPARE(labelOf(back[1]), QStringLiteral("80 px"));

        QByteArray old = itemsToXml(items, QSize(200, 100));
        old.replace(" pixels-per-mm=\"10\"", "");
        QCOMPARE(labelOf(itemsFromXml(old).at(0)), QStringLiteral("124 px"));
    }

    // The editor keeps the picture's scale through turns, mirrors and crops, scales it by a resize,
    // and writes it back when the picture is saved; a new ruler on it measures in millimetres.
    void editorKeepsTheScale_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<double>("after"); // pixels per mm of the saved file
        QTest::newRow("saved as it is") << "none" << 10.0;
        QTest::newRow("quarter turn") << "rotate" << 10.0;
        QTest::newRow("mirror") << "mirror" << 10.0;
        QTest::newRow("crop") << "crop" << 10.0;
        QTest::newRow("resize at 50 % halves it") << "resize50" << 5.0;
        QTest::newRow("resize at 200 % doubles it") << "resize200" << 20.0;
        QTest::newRow("sizes changed apart: no scale") << "stretch" << 0.0;
    }
    void editorKeepsTheScale() {
        QFETCH(QString, operation);
        QFETCH(double, after);
        QTemporaryDir dir;
        ImageDocument document;
        document.setFileName(writePicture(dir.filePath(QStringLiteral("a.jpg")), QSize(400, 300), 10.0));
        QCOMPARE(document.pixelsPerMm(), 10.0);
        if (operation == QLatin1String("rotate"))
            document.Rotate(270);
        else if (operation == QLatin1String("mirror"))
            document.Mirror();
        else if (operation == QLatin1String("crop"))
            document.Crop(10, 10, 100, 80);
        else if (operation == QLatin1String("resize50"))
            document.Resize(200, 150);
        else if (operation == QLatin1String("resize200"))
            document.Resize(800, 600);
        else if (operation == QLatin1String("stretch"))
            document.Resize(400, 150);
        document.AdjustBrightness(20); // a colour correction keeps it
        QCOMPARE(document.pixelsPerMm(), after);
        const QString saved = dir.filePath(QStringLiteral("b.jpg"));
        document.setSaveFileName(saved);
        document.SaveFile();
        QCOMPARE(readPixelsPerMm(saved), after);
    }

    // Filing converts every picture to JPEG: a known scale stays (an import, a scanned page), the
    // capture's calibration is given to a picture that has none (a bitmap from the capture window).
    void filingKeepsTheScale_data() {
        QTest::addColumn<double>("inFile");
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("filed");
        QTest::newRow("the file's own") << 10.0 << 0.0 << 10.0;
        QTest::newRow("a scanned page, 300 dpi (118 dots per cm)") << 11.811 << 0.0 << 11.8;
        QTest::newRow("the capture's calibration") << 0.0 << 12.5 << 12.5;
        QTest::newRow("none") << 0.0 << 0.0 << 0.0;
    }
    void filingKeepsTheScale() {
        QFETCH(double, inFile);
        QFETCH(double, given);
        QFETCH(double, filed);
        QTemporaryDir dir;
        const QString source = writePicture(dir.filePath(QStringLiteral("a.jpg")), QSize(64, 48), inFile);
        QCOMPARE(pixelsPerMmOfJpeg(catalogue::convertToJpeg(source, given)), filed);
    }

    // Kept per device and per resolution, in the user's store; a device's name may hold anything.
    void calibrationsAreKeptPerDeviceAndResolution() {
        QTemporaryDir dir;
        data::UserStore store(dir.filePath(QStringLiteral("usuario.ini")));
        data::BenchSettings bench(store);
        const QString camera = QStringLiteral("Câmera USB/HD [1]\\bancada");
        const QDateTime when(QDate(2025, 6, 5), QTime(14, 30));
        QVERIFY(bench.setCalibration(camera, QSize(1920, 1080), {12.5, when}));
        QVERIFY(bench.setCalibration(camera, QSize(640, 480), {4.2, when}));
        QCOMPARE(data::BenchSettings(store).calibration(camera, QSize(1920, 1080)),
                 std::optional<data::Calibration>(data::Calibration{12.5, when}));
        QCOMPARE(bench.pixelsPerMm(camera, QSize(640, 480)), 4.2);
        QCOMPARE(bench.pixelsPerMm(QStringLiteral("Outra câmera"), QSize(1920, 1080)), 0.0);
        QCOMPARE(bench.pixelsPerMm(camera, QSize(1280, 720)), 0.0);
        QVERIFY(!bench.setCalibration(camera, QSize(800, 600), {0.0, when}));
        QVERIFY(bench.removeCalibration(camera, QSize(1920, 1080)));
        QCOMPARE(bench.pixelsPerMm(camera, QSize(1920, 1080)), 0.0);
        QCOMPARE(bench.pixelsPerMm(camera, QSize(640, 480)), 4.2);

        // The hands-free choices: no key and the sound on until the user says otherwise.
        QCOMPARE(bench.captureKey(), QString());
        QVERIFY(bench.shutterSound());
        QVERIFY(bench.setCaptureKey(QStringLiteral("F9")) && bench.setShutterSound(false));
        QCOMPARE(data::BenchSettings(store).captureKey(), QStringLiteral("F9"));
        QVERIFY(!data::BenchSettings(store).shutterSound());
        QVERIFY(bench.setCaptureKey(QString()));
        QCOMPARE(bench.captureKey(), QString());
    }

    // "Calibrar régua..." on the objects page: a ruler of about 250 pixels drawn over 20 mm of a 1280 x
    // 720 picture of the camera in use gives it about 12.5 px/mm at that resolution; the dialog then shows
    // the date, and "Remover calibração" forgets it. The picture open keeps what it had.
    void calibrationFromTheObjectsPage() {
        test::EditingBench e;
        data::BenchSettings bench(data::UserStore(e.dir.filePath(QStringLiteral("usuario.ini"))));
        const QString picture =
            writePicture(e.dir.filePath(QStringLiteral("escala.jpg")), QSize(1280, 720), 0);
        e.controller().setCaptureDevices([] {
            return editing::CaptureDevices{{QStringLiteral("Câmera A"), QStringLiteral("Câmera B")},
                                           QStringLiteral("Câmera B")};
        });
        e.controller().AbrirImagemNoEditor(picture);
        QVERIFY(e.view().hasImage());

        // No ruler yet: the dialog says so and cannot keep anything.
        bool couldSave = true;
        e.dialogs.answerDialog([&](QDialog& d) {
            auto& dialog = static_cast<editing::RulerCalibrationDialog&>(d);
            couldSave = dialog.saveButton()->isEnabled();
            return int(QDialog::Rejected);
        });
        e.page.findChild<QPushButton*>(QStringLiteral("buCalibrarRegua"))->click();
        QVERIFY(!couldSave);

        e.layer().AppendItem(tool::Ruler, QRect(QPoint(100, 300), QPoint(350, 300)));
        const double length = e.controller().rulerLength(); // the ruler as the layer made it
        QVERIFY2(length > 249 && length < 252, qPrintable(QString::number(length)));
        QString device, before;
        e.dialogs.answerDialog([&](QDialog& d) {
            auto& dialog = static_cast<editing::RulerCalibrationDialog&>(d);
            device = dialog.device()->currentText();
            before = dialog.currentLabel()->text();
            dialog.millimetres()->setValue(20.0);
            dialog.saveButton()->click();
            return dialog.result();
        });
        e.page.findChild<QPushButton*>(QStringLiteral("buCalibrarRegua"))->click();
        QCOMPARE(device, QStringLiteral("Câmera B"));
        QCOMPARE(before, QStringLiteral("Este dispositivo ainda não foi calibrado nesta resolução."));
        const auto kept = bench.calibration(QStringLiteral("Câmera B"), QSize(1280, 720));
        QVERIFY(kept);
        QCOMPARE(kept->pixelsPerMm, length / 20.0);
        QVERIFY(std::abs(kept->date.secsTo(QDateTime::currentDateTime())) < 3600);
        QCOMPARE(bench.pixelsPerMm(QStringLiteral("Câmera A"), QSize(1280, 720)), 0.0);
        QCOMPARE(e.view().document().pixelsPerMm(), 0.0); // the picture open is not changed

        QString shown;
        bool removable = false;
        e.dialogs.answerDialog([&](QDialog& d) {
            auto& dialog = static_cast<editing::RulerCalibrationDialog&>(d);
            shown = dialog.currentLabel()->text();
            removable = dialog.removeButton()->isEnabled();
            dialog.removeButton()->click();
            return int(QDialog::Rejected);
        });
        e.page.findChild<QPushButton*>(QStringLiteral("buCalibrarRegua"))->click();
        QCOMPARE(shown, QStringLiteral("Calibrada em %1: %2 pixels por milímetro.")
                            .arg(kept->date.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                                 QString::number(length / 20.0, 'f', 2).replace('.', ',')));
        QVERIFY(removable);
        QVERIFY(!bench.calibration(QStringLiteral("Câmera B"), QSize(1280, 720)));
    }

    // A ruler drawn with the tool on a picture that has a scale measures in millimetres.
    void rulerDrawnOnAScaledPicture() {
        test::EditingBench e;
        e.controller().AbrirImagemNoEditor(
            writePicture(e.dir.filePath(QStringLiteral("p.jpg")), QSize(600, 400), 8.0));
        e.press("SBRegua");
        QWidget* port = e.view().viewport();
        const auto at = [&](QPointF p) { return e.view().mapToView(p).toPoint(); };
        QTest::mousePress(port, Qt::LeftButton, {}, at({100, 100}));
        QTest::mouseMove(port, at({200, 100}));
        QTest::mouseMove(port, at({300, 100}));
        QTest::mouseRelease(port, Qt::LeftButton, {}, at({300, 100}));
        const std::vector<ItemData> items = e.layer().items();
        QCOMPARE(items.size(), size_t(1));
        QCOMPARE(items[0].pixelsPerMm, 8.0);
        const double length = QLineF(items[0].points.front(), items[0].points.back()).length();
        QCOMPARE(labelOf(items[0]), millimetresText(length / 8.0));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestMeasure test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_measure.moc"
