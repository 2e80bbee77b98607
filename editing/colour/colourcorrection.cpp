#include "editing/colour/colourcorrection.h"

#include "platform/imaging/imageview.h"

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

void ColourCorrection::apply(const ColourSliders& values) {
    m_values = values;
    if (!m_view.hasImage())
        return;
    if (m_inWork) {
        m_pending = values; // replaces any release still waiting
        return;
    }
    start(values);
}

void ColourCorrection::start(const ColourSliders& values) {
    // A picture changed behind our back (loaded, merged) is the base from now on.
    if (m_base.isNull() || m_view.image().cacheKey() != m_shown)
        m_base = m_view.image();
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
        m_view.setImage(result);
        m_view.Refresh();
        m_shown = m_view.image().cacheKey();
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
