// How the image view copes with a 24-megapixel microscope picture: decoding, painting the visible part
// at several zooms, merging annotations and writing the companion file. Each figure is printed beside
// a baseline from the same run (Qt's own decoder; a naive whole-picture rescale per paint).
#include "bench/plainjpeg.h"
#include "bench/timing.h"
#include "platform/annotation/annotationlayer.h"
#include "platform/annotation/tools.h"
#include "platform/imaging/colourops.h"
#include "platform/imaging/imageio.h"
#include "platform/imaging/imageview.h"
#include "platform/jpeg/jpeg.h"
#include "tests/support/fixtures.h"
#include "tests/support/scripteddialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <vector>

using namespace sorvan;

namespace {

constexpr int kRuns = 7;

double millis(const std::function<void()>& work, int runs = 3) {
    return bench::bestMillis(work, runs);
}

void row(const char* what, double ours, const char* baselineName, double baseline) {
    std::printf("%-44s %9.1f ms   %-34s %9.1f ms\n", what, ours, baselineName, baseline);
}

} // namespace

int main(int argc, char** argv) {
    // The platform variable is set before QApplication is built, because the platform plugin is
    // chosen at construction; with it the view can be shown and rendered without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // 6000 × 4000 gives 24 megapixels, the figure printed just below.
    const QSize size(6000, 4000);
    const QString path = dir.filePath(QStringLiteral("lamina.jpg"));
    // The picture is encoded once into the temporary folder, and every decode below reads this
    // same file.
    saveJpeg(test::patternImage(size.width(), size.height()), path,
             JpegSettings::fromFactors(10, 10, 2, false, false));
    std::printf("picture %d x %d (%.0f megapixels)\n\n", size.width(), size.height(),
                size.width() * size.height() / 1e6);

    // Both sides decode the same file; the image Qt's reader returns is dropped, so only the
    // decode is timed.
    row("decode (libjpeg-turbo, damage checked)", millis([&] { loadPicture(path); }), "Qt's JPEG reader",
        millis([&] {
            QImageReader r(path);
            r.read();
        }));

    ImageView view;
    view.resize(1200, 800);
    view.show();
    view.setFileName(path);
    // The paint target has the viewport's size, so each render paints the whole visible part once.
    QImage frame(view.viewport()->size(), QImage::Format_RGB32);
    auto paintView = [&] {
        QPainter p(&frame);
        view.render(&p, QRectF(), view.viewport()->rect());
    };
    const QImage picture = view.image();
    // The first paint after the picture arrives (the view has no reduced copy yet), interleaved with
    // its baseline, median of kRuns.
    std::vector<double> firstPaints, wholeRescales;
    for (int run = 0; run < kRuns; ++run) {
        // Setting the picture again at the start of each run makes the timed paint that follows a
        // first paint again.
        view.setImage(picture);
        view.ZoomTo(0.15);
        firstPaints.push_back(millis(paintView, 1));
        // The baseline is timed in the same loop as the view's paint, so a slow stretch of the
        // machine tends to fall on both lists before the medians are taken.
        wholeRescales.push_back(millis(
            [&] {
                const QImage scaled =
                    picture.scaled(900, 600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                Q_UNUSED(scaled);
            },
            1));
    }
    const double firstPaint = bench::median(firstPaints);
    const double wholeRescale = bench::median(wholeRescales);
    row("first paint at 15 % (makes reduced copies)", firstPaint, "rescale whole picture to 15 %",
        wholeRescale);
    for (double zoom : {0.15, 0.5, 1.0, 2.0}) {
        view.ZoomTo(zoom);
        // The view scrolls halfway across, so the visible part lies inside the picture. At 15 %
        // the picture is 900 wide, narrower than the 1200-wide view, so the maximum and this value
        // are presumably 0.
        view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum() / 2);
        paintView(); // first paint makes the reduced copies this zoom needs
        char what[64];
        std::snprintf(what, sizeof what, "paint visible part at %.0f %%", zoom * 100);
        // Rescaling the whole picture is what a paint would cost without reduced copies and clipping.
        row(what, millis(paintView, 5), "rescale whole picture to that zoom",
            millis(
                [&] {
                    const QImage scaled = picture.scaled(int(size.width() * zoom), int(size.height() * zoom),
                                                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                    Q_UNUSED(scaled);
                },
                1));
    }

    const double copy = millis([&] {
        // Assigning a QImage shares its pixels; detach forces the real copy that the baseline is
        // meant to time.
        QImage c = picture;
        c.detach();
    });
    row("brightness (lookup table)", millis([&] { colourops::adjustedBrightness(picture, 10); }),
        "plain copy of the picture", copy);
    row("gamma (lookup table)", millis([&] { colourops::adjustedGamma(picture, 1.2); }),
        "plain copy of the picture", copy);
    // The HSL adjustment is timed in a single run, unlike the two lookup-table adjustments.
    row("hue, saturation, lightness", millis([&] { colourops::adjustedHsl(picture, 10, 10, 10); }, 1),
        "plain copy of the picture", copy);

    ScriptedDialogs dialogs;
    AnnotationLayer layer(dialogs);
    layer.AttachToView(&view);
    layer.PrepareLayer();
    auto addItems = [&] {
        for (int i = 0; i < 20; ++i) {
            // Each item is made, typed, placed, appended and only then freed. The types cycle
            // through eleven tools from tool::First, and the boxes step 250 to the right and 150
            // down. The last, i = 19, spans 4850–5350 by 2950–3250, inside the picture.
            const int e = layer.elements().NewElement();
            layer.elements().SetElementType(e, tool::First + i % 11);
            layer.elements().SetElementRect(e, 100 + i * 250, 100 + i * 150, 600 + i * 250, 400 + i * 150);
            layer.elements().AppendElement(e);
            layer.elements().FreeElement(e);
        }
    };
    addItems();
    // The companion file's name is the picture's name with ".tif" added.
    const QString companion = dir.filePath(QStringLiteral("lamina.jpg.tif"));
    std::vector<double> saves, encodes;
    // The same band buffers are passed to every encode, so each run encodes into what the previous
    // one left.
    std::vector<std::vector<unsigned char>> bands;
    for (int run = 0; run < kRuns; ++run) {
        saves.push_back(millis([&] { layer.SaveAnnotationFile(companion); }, 1));
        // Ours would encode this picture on every core: so does the plain encode.
        encodes.push_back(millis(
            [&] {
                bench::plainEncodeAsOurs(picture, JpegSettings::fromFactors(10, 10, 2, false, false), bands);
            },
            1));
    }
    const double save = bench::median(saves);
    const double encode = bench::median(encodes);
    const double load = millis(
        [&] {
            // The layer is prepared again before the read, so each timed load starts from the
            // prepared state rather than from the 20 items already added.
            layer.PrepareLayer();
            layer.LoadAnnotationFile(companion);
        },
        1);
    // Writing and reading are both set against the same encode median; the read is timed once, not
    // as a median of kRuns.
    row("companion file, 20 items: write", save, "libjpeg-turbo encode, every core", encode);
    row("companion file, 20 items: read", load, "libjpeg-turbo encode, every core", encode);
    // Merging the items into the picture, against QPainter drawing the same kinds of shapes in the same
    // boxes, antialiased, straight onto a picture of the same size already in the view's format.
    QImage canvas = view.image().convertToFormat(QImage::Format_RGB32);
    canvas.detach();
    const auto plainShapes = [&] {
        QPainter p(&canvas);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        p.setPen(QPen(Qt::blue, 1));
        for (int i = 0; i < 20; ++i) {
            const QRect box(QPoint(100 + i * 250, 100 + i * 150), QPoint(600 + i * 250, 400 + i * 150));
            // The cases follow the same i % 11 cycle as addItems, so each box gets a QPainter
            // shape of the matching kind.
            switch (tool::First + i % 11) {
            case tool::Text:
            case tool::Stamp:
            case tool::Button:
                p.drawRect(box);
                p.drawText(box, Qt::AlignCenter, QStringLiteral("Texto"));
                break;
            case tool::Ellipse:
                p.drawEllipse(box);
                break;
            case tool::Line:
            case tool::Ruler:
                p.drawLine(box.topLeft(), box.bottomRight());
                break;
            case tool::Polygon:
            case tool::Polyline:
            case tool::Freehand: {
                const QPoint corners[] = {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()};
                p.drawPolyline(corners, 4);
                break;
            }
            default:
                p.drawRect(box);
            }
        }
    };
    std::vector<double> merges, plains;
    for (int run = 0; run < kRuns; ++run) {
        // The layer is prepared and refilled before each run, so every timed merge starts from the
        // same 20 items.
        layer.PrepareLayer();
        addItems();
        merges.push_back(millis([&] { layer.MergeIntoImage(24); }, 1));
        plains.push_back(millis(plainShapes, 1));
    }
    const double merge = bench::median(merges), plain = bench::median(plains);
    row("merge 20 items into the picture", merge, "QPainter, same shapes, picture in place", plain);
    row("  the same", merge, "libjpeg-turbo encode, every core", encode);
    // Each ratio divides ours by its baseline. For example, a first paint of 30 ms against a 20 ms
    // whole rescale prints 1.50, which is exactly the goal.
    std::printf("\nratio view_first_paint_15 %.2f goal 1.5\n", firstPaint / wholeRescale);
    std::printf("ratio companion_write %.2f goal 0.3\n", save / encode);
    std::printf("ratio merge_20_items %.2f goal 1.2\n", merge / plain);
    return 0;
}
