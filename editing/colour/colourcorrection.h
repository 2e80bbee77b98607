#pragma once

#include "editing/page/busycursor.h"
#include "platform/imaging/colourops.h"

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QThreadPool>
#include <memory>
#include <optional>

namespace sorvan {
class EditHistory;
class ImageView;
class StoredPixels;
} // namespace sorvan

namespace sorvan::editing {

// The six colour sliders of `JvPanelPageCor` as one value: brightness, contrast, hue, saturation and
// lightness -100..100 (neutral 0), gamma in hundredths 1..500 (neutral 100).
struct ColourSliders {
    int brightness = 0, contrast = 0, gamma = 100, hue = 0, saturation = 0, lightness = 0;
    bool operator==(const ColourSliders&) const = default;
    // As the colour functions take them; gamma held at 0.01 at least.
    colourops::ColourValues toColourValues() const;
};

// Direct colour correction of the picture in the editing view. Corrections do not pile up: each
// release of a slider applies the six current values to the picture as it was before any colour
// correction (the base). Opening a picture, a geometry operation or a save makes the picture then
// shown the new base, and the sliders go back to neutral.
//
// The pixels are worked on away from the UI thread (the view keeps painting, with the busy cursor):
// one correction runs at a time, and a release that comes meanwhile waits for it and then replaces
// it, so an older result never lands over a newer one. A result lands only on the picture it was
// made from: opening or clearing a picture, a new base or a change of the picture made elsewhere
// drops what is in flight.
//
// Each release that changes the values is one step of the editor's history. The steps of one base
// share one stored copy of it: undoing a step shows the base corrected by the values before it (the
// sliders show them again), redoing shows it with the values after.
class ColourCorrection : public QObject {
    Q_OBJECT
public:
    explicit ColourCorrection(ImageView& view, QObject* parent = nullptr);
    ~ColourCorrection() override;

    // Applies `values` to the base and shows the result in the view when it is ready.
    void apply(const ColourSliders& values);
    // Waits for the corrections asked for so far and shows the last one (before the picture is turned,
    // cut or saved, so that these work on what the user last saw asked for).
    void finish();
    // True while a correction is being worked on or waits to be.
    bool inProgress() const { return m_inWork || m_pending.has_value(); }
    // The picture now shown becomes the base; the values are neutral again. Drops what is in flight.
    void newBase();
    const ColourSliders& values() const { return m_values; }

    // Where the releases are recorded; null records nothing.
    void setHistory(EditHistory* history) { m_history = history; }
    // Undo and redo: `base` corrected by `values` is shown at once, and is where the next release
    // starts from.
    void restore(const std::shared_ptr<const StoredPixels>& base, const ColourSliders& values);

signals:
    // The values went back to neutral, or to those of a step undone or redone (the page shows them on
    // its sliders and labels).
    void neutralised();
    // A correction was shown in the view.
    void applied();

private:
    void start(const ColourSliders& values);
    void onFinished();
    void takeBase();
    // Shows a correction of ours in the view.
    void show(const QImage& picture);
    void record(const ColourSliders& before, const ColourSliders& after);

    ImageView& m_view;
    EditHistory* m_history = nullptr;
    QImage m_base;
    std::shared_ptr<const StoredPixels> m_storedBase; // the history's copy of m_base, once recorded
    qint64 m_storedBaseKey = 0;                       // the picture m_storedBase was made from
    qint64 m_shown = 0;  // the picture this object last showed, or the one in work was made from
    QImage m_buffers[2]; // alternate: the view holds one while the next release fills the other
    int m_nextBuffer = 0;
    ColourSliders m_values;
    quint64 m_generation = 0; // bumped by newBase(): results of an older generation are dropped
    quint64 m_generationInWork = 0;
    qint64 m_sourceInWork = 0; // the picture shown when the correction in work began
    bool m_inWork = false;
    bool m_showing = false;
    std::optional<ColourSliders> m_pending; // a release that came while one was in work
    // One thread that waits on the correction, which itself runs in bands on every core.
    QThreadPool m_queue;
    QFutureWatcher<QImage> m_work;
    std::optional<BusyCursor> m_cursor;
};

} // namespace sorvan::editing
