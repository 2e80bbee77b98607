#include "editing/colour/colourcorrection.h"

#include "platform/imaging/edithistory.h"
#include "platform/imaging/imageview.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace sorvan::editing {

colourops::ColourValues ColourSliders::toColourValues() const {
    colourops::ColourValues v;
    v.brightness = brightness;
    v.contrast = contrast;
    v.gamma = std::max(1, gamma) / 100.0;
    v.hue = hue;
    v.saturation = saturation;
    v.lightness = lightness;
    return v;
}

ColourCorrection::ColourCorrection(ImageView& view, QObject* parent) : QObject(parent), m_view(view) {
    m_queue.setMaxThreadCount(1);
    connect(&m_work, &QFutureWatcher<QImage>::finished, this, &ColourCorrection::onFinished);
    // A picture changed by anything else (opened, turned, merged, a step undone) is the new base, and
    // the sliders go back to neutral: values kept from before would act on it a second time.
    connect(&m_view, &ImageView::imageChanged, this, [this] {
        if (!m_showing)
            newBase();
    });
}

void ColourCorrection::show(const QImage& picture) {
    m_showing = true;
    m_view.setImage(picture);
    m_showing = false;
    m_view.Refresh();
    m_shown = m_view.image().cacheKey();
}

ColourCorrection::~ColourCorrection() {
    m_work.waitForFinished();
}

void ColourCorrection::newBase() {
    ++m_generation; // whatever is in work was made from another picture
    m_pending.reset();
    // The base is taken from the view at the next release: holding it from now would keep a second
    // reference to the picture, and a turn or mirror could no longer work on it in place.
    m_base = QImage();
    m_shown = m_view.hasImage() ? m_view.image().cacheKey() : 0;
    m_buffers[0] = m_buffers[1] = QImage();
    if (m_values != ColourSliders{}) {
        m_values = ColourSliders{};
        emit neutralised();
    }
}

namespace {

const QString kStepText = QStringLiteral("correção de cor");

// One release: the base it corrected (shared by the releases of that base) and the values around it.
class ColourStep : public HistoryStep {
public:
    ColourStep(ColourCorrection& correction, std::shared_ptr<const StoredPixels> base,
               const ColourSliders& before, const ColourSliders& after)
        : HistoryStep(kStepText), m_correction(&correction), m_base(std::move(base)), m_before(before),
          m_after(after) {}
    std::vector<Held> held() const override {
        if (!m_base)
            return {};
        return {{m_base.get(), m_base->bytes()}};
    }
    void release() override { m_base.reset(); }

protected:
    void undoChange() override {
        if (m_correction && m_base)
            m_correction->restore(m_base, m_before);
    }
    void redoChange() override {
        if (m_correction && m_base)
            m_correction->restore(m_base, m_after);
    }

private:
    QPointer<ColourCorrection> m_correction;
    std::shared_ptr<const StoredPixels> m_base;
    ColourSliders m_before, m_after;
};

} // namespace

void ColourCorrection::apply(const ColourSliders& values) {
    const ColourSliders before = m_values;
    m_values = values;
    if (!m_view.hasImage())
        return;
    if (m_inWork) {
        m_pending = values; // replaces any release still waiting
    } else {
        takeBase();
        start(values);
    }
    if (values != before)
        record(before, values);
}

void ColourCorrection::takeBase() {
    // A picture changed behind our back (loaded, merged, a step undone) is the base from now on.
    if (m_base.isNull() || m_view.image().cacheKey() != m_shown)
        m_base = m_view.image();
}

void ColourCorrection::record(const ColourSliders& before, const ColourSliders& after) {
    if (!m_history || m_history->stepping())
        return;
    if (!m_storedBase || m_storedBaseKey != m_base.cacheKey()) {
        BusyCursor busy;
        m_storedBase = std::make_shared<const StoredPixels>(m_base);
        m_storedBaseKey = m_base.cacheKey();
    }
    m_history->push(new ColourStep(*this, m_storedBase, before, after));
}

void ColourCorrection::restore(const std::shared_ptr<const StoredPixels>& base, const ColourSliders& values) {
    finish();
    ++m_generation;
    m_pending.reset();
    BusyCursor busy;
    m_base = base->image();
    m_storedBase = base;
    m_storedBaseKey = m_base.cacheKey();
    m_buffers[0] = m_buffers[1] = QImage();
    if (values == ColourSliders{}) {
        show(m_base);
    } else {
        QImage corrected;
        colourops::correctInto(m_base, values.toColourValues(), corrected);
        show(corrected);
    }
    m_values = values;
    emit neutralised();
}

void ColourCorrection::start(const ColourSliders& values) {
    takeBase();
    m_sourceInWork = m_view.image().cacheKey();
    m_generationInWork = m_generation;
    m_inWork = true;
    if (!m_cursor)
        m_cursor.emplace();
    // The buffer travels with the work and comes back with the result; the view holds the other one.
    m_work.setFuture(QtConcurrent::run(&m_queue, [base = m_base, v = values.toColourValues(),
                                                  target = std::move(m_buffers[m_nextBuffer])]() mutable {
        colourops::correctInto(base, v, target);
        return target;
    }));
}

void ColourCorrection::onFinished() {
    if (!m_inWork || !m_work.isFinished())
        return; // a late signal of work already taken by finish()
    QImage result = m_work.result();
    m_work.setFuture(QFuture<QImage>());
    m_inWork = false;
    const bool current = m_generationInWork == m_generation && m_view.hasImage() &&
                         m_view.image().cacheKey() == m_sourceInWork;
    if (current && !m_pending) {
        show(result);
        m_buffers[m_nextBuffer] = std::move(result);
        m_nextBuffer ^= 1;
        emit applied();
    } else if (current) {
        m_buffers[m_nextBuffer] = std::move(result); // superseded: its buffer serves the next one
    }
    if (m_pending) {
        const ColourSliders next = *m_pending;
        m_pending.reset();
        // A release asked for on a picture that has since gone is not applied to its successor.
        if (current)
            start(next);
    }
    if (!m_inWork)
        m_cursor.reset();
}

void ColourCorrection::finish() {
    while (m_inWork) {
        m_work.waitForFinished();
        onFinished();
    }
}

} // namespace sorvan::editing
