#include "platform/imaging/edithistory.h"

#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <numeric>
#include <set>
#include <utility>

namespace sorvan {

// --- stored pixels ---------------------------------------------------------------------------------------

namespace {

// Rows are deflated in bands of about this many bytes: enough bands to keep every core busy, each
// large enough for the deflater to find its matches.
constexpr qint64 kBandBytes = 1 << 20;
// The fastest deflate level: photographs gain little from the slower ones, and a step is kept while the
// user waits.
constexpr int kLevel = 1;

bool storableFormat(QImage::Format f) {
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
           f == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

StoredPixels::StoredPixels(const QImage& image) : m_size(image.size()), m_format(image.format()) {
    if (image.isNull() || !storableFormat(image.format())) {
        m_raw = image;
        return;
    }
    const int w = image.width(), h = image.height();
    m_withAlpha = image.format() != QImage::Format_RGB32;
    const int channels = m_withAlpha ? 4 : 3;
    m_rowsPerBand = int(std::clamp<qint64>(kBandBytes / (qint64(w) * channels), 1, h));
    const int bandCount = (h + m_rowsPerBand - 1) / m_rowsPerBand;
    std::vector<int> bands(static_cast<size_t>(bandCount));
    std::iota(bands.begin(), bands.end(), 0);
    m_bands.resize(size_t(bandCount));
    const bool withAlpha = m_withAlpha;
    const int rowsPerBand = m_rowsPerBand;
    QtConcurrent::blockingMap(bands, [&](int band) {
        const int first = band * rowsPerBand, last = std::min(h, first + rowsPerBand);
        QByteArray packed(qsizetype(last - first) * w * channels, Qt::Uninitialized);
        auto* out = reinterpret_cast<uchar*>(packed.data());
        for (int y = first; y < last; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            QRgb left = 0;
            for (int x = 0; x < w; ++x) {
                const QRgb p = row[x];
                *out++ = uchar(qRed(p) - qRed(left));
                *out++ = uchar(qGreen(p) - qGreen(left));
                *out++ = uchar(qBlue(p) - qBlue(left));
                if (withAlpha)
                    *out++ = uchar(qAlpha(p) - qAlpha(left));
                left = p;
            }
        }
        m_bands[size_t(band)] = qCompress(packed, kLevel);
    });
    qint64 total = 0;
    for (const QByteArray& b : m_bands)
        total += b.size();
    if (total >= image.sizeInBytes()) {
        m_bands.clear(); // a picture of noise: the raw pixels are smaller
        m_raw = image;
    }
}

QImage StoredPixels::image() const {
    if (m_bands.empty())
        return m_raw;
    const int w = m_size.width(), h = m_size.height();
    const int channels = m_withAlpha ? 4 : 3;
    QImage result(m_size, m_format);
    if (result.isNull())
        return result;
    std::vector<int> bands(m_bands.size());
    std::iota(bands.begin(), bands.end(), 0);
    QtConcurrent::blockingMap(bands, [&](int band) {
        const QByteArray packed = qUncompress(m_bands[size_t(band)]);
        const auto* in = reinterpret_cast<const uchar*>(packed.constData());
        const int first = band * m_rowsPerBand, last = std::min(h, first + m_rowsPerBand);
        if (packed.size() != qsizetype(last - first) * w * channels)
            return; // cannot happen short of memory running out: the rows stay as allocated
        for (int y = first; y < last; ++y) {
            auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
            uchar r = 0, g = 0, b = 0, a = 0;
            for (int x = 0; x < w; ++x) {
                r = uchar(r + *in++);
                g = uchar(g + *in++);
                b = uchar(b + *in++);
                a = m_withAlpha ? uchar(a + *in++) : uchar(0xFF);
                row[x] = qRgba(r, g, b, a);
            }
        }
    });
    return result;
}

qint64 StoredPixels::bytes() const {
    if (m_bands.empty())
        return m_raw.sizeInBytes();
    qint64 total = 0;
    for (const QByteArray& b : m_bands)
        total += b.size();
    return total;
}

// --- steps -----------------------------------------------------------------------------------------------

void HistoryStep::undo() {
    undoChange();
}

void HistoryStep::redo() {
    if (!m_pushed) {
        m_pushed = true; // done already when it was made
        return;
    }
    redoChange();
}

// Steps taken together as one: undone last to first, redone first to last.
class EditHistory::Group : public HistoryStep {
public:
    explicit Group(const QString& text) : HistoryStep(text) {}
    void add(HistoryStep* step) {
        step->redo(); // takes the step as done, as a push does
        m_steps.emplace_back(step);
    }
    bool empty() const { return m_steps.empty(); }
    std::vector<Held> held() const override {
        std::vector<Held> all;
        for (const auto& s : m_steps)
            for (const Held& h : s->held())
                all.push_back(h);
        return all;
    }
    void release() override {
        for (const auto& s : m_steps)
            s->release();
    }

protected:
    void undoChange() override {
        for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it)
            (*it)->undo();
    }
    void redoChange() override {
        for (const auto& s : m_steps)
            s->redo();
    }

private:
    std::vector<std::unique_ptr<HistoryStep>> m_steps;
};

// --- the history -----------------------------------------------------------------------------------------

EditHistory::EditHistory(QObject* parent) : QObject(parent) {}

EditHistory::~EditHistory() {
    delete m_group;
}

void EditHistory::push(HistoryStep* step) {
    if (m_group) {
        m_group->add(step);
        return;
    }
    m_stack.push(step);
    keepWithinLimit();
    emit changed();
}

void EditHistory::beginGroup(const QString& text) {
    if (m_groupDepth++ == 0)
        m_group = new Group(text);
}

void EditHistory::endGroup() {
    if (m_groupDepth == 0 || --m_groupDepth > 0)
        return;
    Group* group = std::exchange(m_group, nullptr);
    if (group->empty()) {
        delete group;
        return;
    }
    push(group);
}

bool EditHistory::canUndo() const {
    return m_stack.index() > m_floor;
}

bool EditHistory::canRedo() const {
    return m_stack.canRedo();
}

QString EditHistory::undoText() const {
    return canUndo() ? m_stack.undoText() : QString();
}

QString EditHistory::redoText() const {
    return m_stack.redoText();
}

void EditHistory::undo() {
    emit aboutToStep(); // may add a step: the one then undone
    if (!canUndo())
        return;
    m_stepping = true;
    m_stack.undo();
    m_stepping = false;
    emit changed();
}

void EditHistory::redo() {
    emit aboutToStep(); // may add a step, which leaves nothing to redo
    if (!canRedo())
        return;
    m_stepping = true;
    m_stack.redo();
    m_stepping = false;
    emit changed();
}

void EditHistory::clear() {
    delete std::exchange(m_group, nullptr);
    m_groupDepth = 0;
    const bool had = m_stack.count() > 0;
    m_stack.clear();
    m_floor = 0;
    if (had)
        emit changed();
}

void EditHistory::discardRedo() {
    if (!m_stack.canRedo())
        return;
    // An obsolete command pushed is not kept; the push still drops the steps above the current one.
    auto* cut = new QUndoCommand;
    cut->setObsolete(true);
    m_stack.push(cut);
    emit changed();
}

void EditHistory::setMemoryLimit(qint64 bytes) {
    m_limit = std::max<qint64>(0, bytes);
    keepWithinLimit();
    emit changed();
}

qint64 EditHistory::memoryUsed() const {
    std::set<const void*> counted;
    qint64 total = 0;
    for (int i = m_floor; i < m_stack.count(); ++i)
        if (const auto* step = dynamic_cast<const HistoryStep*>(m_stack.command(i)))
            for (const HistoryStep::Held& h : step->held())
                if (counted.insert(h.key).second)
                    total += h.bytes;
    return total;
}

int EditHistory::undoCount() const {
    return m_stack.index() - m_floor;
}

int EditHistory::redoCount() const {
    return m_stack.count() - m_stack.index();
}

void EditHistory::keepWithinLimit() {
    while (m_floor < m_stack.index() && memoryUsed() > m_limit) {
        // QUndoStack drops its oldest commands only by count: the step stays in its list, empty, below
        // the floor that undo does not pass.
        if (auto* step = dynamic_cast<HistoryStep*>(const_cast<QUndoCommand*>(m_stack.command(m_floor))))
            step->release();
        ++m_floor;
    }
}

} // namespace sorvan
