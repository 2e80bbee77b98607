/*
 * Decoding runs on a thread of its own, started with the view and stopped and joined when it is
 * destroyed. open(), close() and showFrame() only write requests into m_requests under m_mutex and
 * wake that thread, so a request not yet taken is overwritten by a newer one. Each open() and
 * close() raises m_generation. A decoded frame or failure is queued back to the interface thread
 * and dropped there when the generation moved on or the view was closed meanwhile.
 */
#include "platform/video/avvideofileview.h"

#include "platform/video/videofiledecoder.h"

#include <QPointer>
#include <cmath>
#include <memory>

namespace sorvan {

AvVideoFileView::AvVideoFileView(QWidget* parent) : VideoFileView(parent) {
    // Started in the body, so the mutex, condition and requests all exist before run() first reads
    // them.
    m_thread = std::thread([this] { run(); });
}

AvVideoFileView::~AvVideoFileView() {
    // The thread checks stop before any other request, so pending opens and frames are abandoned,
    // and a search in progress ends at its next superseded() check.
    post([](Requests& r) { r.stop = true; });
    m_thread.join();
    // Answers already posted to this view are dropped with it.
}

void AvVideoFileView::post(const std::function<void(Requests&)>& change) {
    {
        std::lock_guard lock(m_mutex);
        // The change runs under the lock, so the thread never copies a half-written request.
        change(m_requests);
    }
    m_wake.notify_one();
}

void AvVideoFileView::open(const QString& path, double framesPerSecond) {
    close();
    // A rate of zero or less falls back to 25, so showFrame() never divides by zero.
    m_fps = framesPerSecond > 0 ? framesPerSecond : 25.0;
    m_open = true;
    const quint64 generation = ++m_generation;
    // Opened, the view shows the first frame, unless another is asked for before it is decoded.
    post([&](Requests& r) {
        r.generation = generation;
        r.openPath = path;
        r.closeFile = false;
        // Replaces any frame still pending for the previous file.
        r.frameMillis = 0;
    });
}

void AvVideoFileView::close() {
    if (m_open) {
        m_open = false;
        const quint64 generation = ++m_generation;
        post([&](Requests& r) {
            r.generation = generation;
            // Drops a pending open and frame, leaving the thread only to release the decoder.
            r.openPath.reset();
            r.closeFile = true;
            r.frameMillis.reset();
        });
    }
    clearShownFrame();
}

void AvVideoFileView::showFrame(int index) {
    if (!m_open || index < 0)
        return;
    // The middle of the frame's time span, so that rounding never lands on its neighbour.
    const qint64 millis = qint64(std::floor((index + 0.5) * 1000.0 / m_fps));
    post([&](Requests& r) { r.frameMillis = millis; });
}

void AvVideoFileView::run() {
    std::unique_ptr<VideoFileDecoder> decoder;
    quint64 decoderGeneration = 0;
    for (;;) {
        Requests work;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] {
                return m_requests.stop || m_requests.openPath || m_requests.closeFile ||
                       m_requests.frameMillis;
            });
            if (m_requests.stop)
                return;
            // Copies, then clears the one-shot requests; generation and stop stay for the next
            // wake.
            work = m_requests;
            m_requests.openPath.reset();
            m_requests.closeFile = false;
            m_requests.frameMillis.reset();
        }
        // The old decoder goes before a new file is opened.
        if (work.closeFile || work.openPath)
            decoder.reset();
        const quint64 generation = work.generation;
        const auto answer = [this, generation](auto&& deliver) {
            // Queued to the interface thread; dropped there when the file changed meanwhile.
            QMetaObject::invokeMethod(
                this,
                [this, generation, deliver = std::move(deliver)] {
                    // m_generation is the interface thread's copy, read here on that thread.
                    if (generation == m_generation && m_open)
                        deliver();
                },
                Qt::QueuedConnection);
        };
        if (work.openPath) {
            decoder = std::make_unique<VideoFileDecoder>();
            decoderGeneration = generation;
            QString reason;
            if (!decoder->open(*work.openPath, &reason)) {
                decoder.reset();
                answer([this, reason] { emit failed(reason); });
                continue;
            }
        }
        // A decoder left from another generation never answers for the newer one.
        if (!work.frameMillis || !decoder || decoderGeneration != generation)
            continue;
        // A newer file or a stop ends the search: its frame could only be dropped.
        const auto superseded = [this, generation] {
            std::lock_guard lock(m_mutex);
            return m_requests.stop || m_requests.generation != generation;
        };
        QString reason;
        VideoFileDecoder::Frame frame = decoder->frameAt(*work.frameMillis, &reason, superseded);
        // A null image with no reason means the search was superseded, so nothing is sent.
        if (!frame.image.isNull())
            answer([this, frame = std::move(frame)] { setShownFrame(frame.image, frame.position); });
        else if (!reason.isEmpty())
            answer([this, reason] { emit failed(reason); });
    }
}

} // namespace sorvan
