// The editor's undo history on a 24-megapixel photograph: 20 quarter turns and 20 colour corrections,
// one after the other in turns (each correction then starts from a new base, the costliest case).
// Printed: what the history holds beside the picture's own size, under the default bound of 256 MB
// and without a bound, and the time to undo and redo each kind of step beside the time to do it,
// measured in the same run on the same picture. Nothing is asserted; bench/run-all collects the
// "ratio" lines.
#include "bench/bands.h"
#include "bench/photo.h"
#include "bench/timing.h"
#include "editing/colour/colourcorrection.h"
#include "editing/geometry/geometryediting.h"
#include "platform/annotation/annotationlayer.h"
#include "platform/imaging/edithistory.h"
#include "platform/imaging/imageview.h"
#include "tests/support/scripteddialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <vector>

using namespace sorvan;
using namespace sorvan::editing;

namespace {

constexpr int kPairs = 20;

double millis(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

double mb(qint64 bytes) {
    return double(bytes) / (1024.0 * 1024.0);
}

struct Timings {
    std::vector<double> turn, correction;
};

// The editor's parts wired as the editing page wires them, on a view showing `picture`.
struct Editor {
    ScriptedDialogs dialogs;
    ImageView view;
    AnnotationLayer layer{dialogs};
    EditHistory history;
    ColourCorrection colour{view};
    GeometryEditing geometry{view, layer, dialogs};

    explicit Editor(const QImage& picture, qint64 limit) {
        view.resize(1200, 800);
        view.show();
        view.setImage(picture);
        layer.AttachToView(&view);
        layer.setHistory(&history);
        colour.setHistory(&history);
        geometry.setHistory(&history);
        history.setMemoryLimit(limit);
        QObject::connect(&geometry, &GeometryEditing::changing, &colour, &ColourCorrection::finish);
        QObject::connect(&geometry, &GeometryEditing::geometryChanged, &colour, &ColourCorrection::newBase);
        QObject::connect(&history, &EditHistory::aboutToStep, &colour, &ColourCorrection::finish);
        // Two annotations that follow every turn, as in a laboratory's picture.
        layer.AppendItem(tool::Rectangle, QRect(1000, 800, 300, 200));
        layer.AppendItem(tool::Ellipse, QRect(3000, 2000, 250, 250));
        history.clear();
    }

    // Twenty turns and twenty corrections in turns; the time of each.
    Timings work() {
        Timings t;
        for (int i = 0; i < kPairs; ++i) {
            t.turn.push_back(millis([&] { geometry.turn(); }));
            ColourSliders v;
            v.brightness = 5 + i % 7;
            v.hue = 10 + i % 5;
            t.correction.push_back(millis([&] {
                colour.apply(v);
                colour.finish();
            }));
        }
        return t;
    }
    // Undoes (or redoes) every step kept, newest first; the time of each kind.
    Timings step(bool back) {
        Timings t;
        // The steps alternate turn, correction from the oldest: the kind of the next one to go follows.
        while (back ? history.canUndo() : history.canRedo()) {
            const bool isTurn =
                (back ? history.undoText() : history.redoText()) == QLatin1String("girar em 90");
            const double ms = millis([&] { back ? history.undo() : history.redo(); });
            (isTurn ? t.turn : t.correction).push_back(ms);
        }
        return t;
    }
};

void row(const char* what, const std::vector<double>& doing, const std::vector<double>& undoing,
         const std::vector<double>& redoing, const char* ratioName, double goal) {
    if (doing.empty() || undoing.empty() || redoing.empty())
        return;
    const double d = bench::median(doing), u = bench::median(undoing), r = bench::median(redoing);
    std::printf("%-22s do %8.1f ms   undo %8.1f ms (%.2f x)   redo %8.1f ms (%.2f x)   (%zu undone)\n", what,
                d, u, u / d, r, r / d, undoing.size());
    std::printf("ratio %s %.2f goal %.2f\n", ratioName, u / d, goal);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QSize size(6000, 4000);
    const QImage picture = bench::photo(size).convertToFormat(QImage::Format_RGB32);
    std::printf("photograph %d x %d (%.0f megapixels, %.1f MB in memory), %d threads, %d turns and %d "
                "corrections in turns\n\n",
                size.width(), size.height(), size.width() * size.height() / 1e6, mb(picture.sizeInBytes()),
                bench::coreThreads(), kPairs, kPairs);

    {
        // Without a bound: what the forty steps need.
        Editor editor(picture, qint64(1) << 40);
        editor.work();
        const qint64 used = editor.history.memoryUsed();
        std::printf("history without a bound:  %8.1f MB for %d steps (%.2f x the picture)\n", mb(used),
                    editor.history.undoCount(), double(used) / picture.sizeInBytes());
    }

    Editor editor(picture, EditHistory::kDefaultLimit);
    const Timings doing = editor.work();
    const qint64 used = editor.history.memoryUsed();
    std::printf("history within 256 MB:   %8.1f MB, %d of %d steps kept (%.2f x the picture)\n\n", mb(used),
                editor.history.undoCount(), 2 * kPairs, double(used) / picture.sizeInBytes());
    std::printf("ratio undo_history_24mp %.2f goal %.2f\n", double(used) / picture.sizeInBytes(),
                double(EditHistory::kDefaultLimit) / picture.sizeInBytes());
    const Timings undoing = editor.step(true);
    const Timings redoing = editor.step(false);
    row("quarter turn", doing.turn, undoing.turn, redoing.turn, "undo_quarter_turn", 1.2);
    row("colour correction", doing.correction, undoing.correction, redoing.correction, "undo_colour", 1.5);
    return 0;
}
