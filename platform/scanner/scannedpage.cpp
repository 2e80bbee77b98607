/*
 * Turns the raw byte stream of a SANE scan into whole 8-bit lines and hands them to a PageSink.
 * Building a PageAssembler calls the sink's begin. receive() then rebuilds lines across read
 * boundaries, and deliver() converts 1- and 16-bit samples to 8 bits before addLines; end() checks
 * the line count and calls finish. ImagePage collects the lines into a QImage. JpegPage encodes
 * them as JPEG, streaming when the height is known and otherwise holding the page whole, and
 * meanwhile shrinks them by box averaging into a preview whose longer side fits the given side.
 */
#include "platform/scanner/scannedpage.h"

#include "platform/scanner/sanescanner.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace sorvan::scanner {

PageAssembler::PageAssembler(const PageFormat& format, PageSink& sink) : m_format(format), m_sink(sink) {
    m_channels = format.colour ? 3 : 1;
    const qint64 needed = (qint64(format.width) * m_channels * format.depth + 7) / 8;
    // Refuses depths other than 1, 8 and 16, a width that is not positive, lines shorter than
    // their samples need, and a height of zero; -1 stands for an unknown height and passes.
    if ((format.depth != 1 && format.depth != 8 && format.depth != 16) || format.width <= 0 ||
        format.bytesPerLine < needed || format.lines == 0)
        throw ScannerError(QStringLiteral("O scanner entrega a imagem num formato não suportado."));
    // m_partial never holds more than one line.
    m_partial.reserve(format.bytesPerLine);
    // Only the converted depths need a scratch line, one 8-bit sample per channel per pixel.
    if (format.depth != 8)
        m_converted.resize(qsizetype(format.width) * m_channels);
    // The sink begins as soon as the assembler exists, before any data arrives.
    m_sink.begin(format.width, format.lines, format.colour);
}

// Compares the bytes received with the expected total: at 1000 bytes a line and 200 lines, 50000
// bytes gives 50000 * 100 / 200000 = 25. The result is capped at 100 and is 0 whenever the height
// is unknown.
int PageAssembler::percent() const {
    if (m_format.lines <= 0)
        return 0;
    return int(std::min<qint64>(100, m_bytes * 100 / (qint64(m_format.bytesPerLine) * m_format.lines)));
}

void PageAssembler::deliver(const uchar* line, int count) {
    // Lines past the announced height have no place in the page.
    if (m_format.lines > 0)
        count = std::min(count, m_format.lines - m_lines);
    if (count <= 0)
        return;
    // Passes 8-bit lines straight through with the source stride, so the sink skips any padding at
    // the end of each line.
    if (m_format.depth == 8) {
        m_sink.addLines(line, count, m_format.bytesPerLine);
    } else {
        // Converts other depths one line at a time into m_converted and hands each over alone,
        // with a stride of exactly its samples.
        auto* out = reinterpret_cast<uchar*>(m_converted.data());
        const int samples = m_format.width * m_channels;
        for (int y = 0; y < count; ++y, line += m_format.bytesPerLine) {
            if (m_format.depth == 16) {
                for (int i = 0; i < samples; ++i) {
                    quint16 v;
                    // Reads the 16-bit sample in the machine's byte order and keeps only its high
                    // byte, so 0xABCD becomes 0xAB.
                    std::memcpy(&v, line + 2 * i, 2);
                    out[i] = uchar(v >> 8);
                }
            } else {
                // One bit per sample, the first sample in the high bit, 1 is black.
                for (int i = 0; i < samples; ++i)
                    out[i] = (line[i / 8] & (0x80 >> (i % 8))) ? 0 : 255;
            }
            m_sink.addLines(out, 1, samples);
        }
    }
    // Counts only the lines actually delivered, after the trim to the announced height.
    m_lines += count;
}

// With 10-byte lines, 4 bytes held over and 25 new ones: 6 complete the held line and deliver it,
// the next 10 deliver one whole line, and the last 9 wait for the next call.
void PageAssembler::receive(const uchar* data, qsizetype size) {
    if (size <= 0)
        return;
    // Counts every received byte, lines past the height included, which is why percent() caps at
    // 100.
    m_bytes += size;
    const qsizetype bpl = m_format.bytesPerLine;
    if (!m_partial.isEmpty()) {
        const qsizetype take = std::min(size, bpl - m_partial.size());
        m_partial.append(reinterpret_cast<const char*>(data), take);
        data += take;
        size -= take;
        if (m_partial.size() < bpl)
            return;
        deliver(reinterpret_cast<const uchar*>(m_partial.constData()), 1);
        m_partial.clear();
    }
    const auto whole = int(size / bpl);
    if (whole > 0)
        deliver(data, whole);
    const qsizetype rest = size - qsizetype(whole) * bpl;
    if (rest > 0)
        m_partial.append(reinterpret_cast<const char*>(data) + size - rest, rest);
}

// Treats a page with no delivered line as empty; with a known height the page must also be
// complete, and only then does the sink hear finish.
void PageAssembler::end() {
    if (m_lines == 0)
        throw ScannerError(QStringLiteral("O scanner não entregou nenhuma imagem."));
    if (m_format.lines > 0 && m_lines < m_format.lines)
        throw ScannerError(
            QStringLiteral("A página chegou incompleta (%1 de %2 linhas).").arg(m_lines).arg(m_format.lines));
    m_sink.finish(m_lines);
}

// Resets all state so one ImagePage can take another page; rows are stored without padding, width
// times channels bytes each.
void ImagePage::begin(int width, int lines, bool colour) {
    m_width = width;
    m_colour = colour;
    m_rowBytes = width * (colour ? 3 : 1);
    m_data.clear();
    if (lines > 0)
        m_data.reserve(size_t(m_rowBytes) * size_t(lines));
    m_image = QImage();
}

// Copies m_rowBytes from each line and steps by the caller's stride, which drops any padding.
void ImagePage::addLines(const uchar* first, int count, qsizetype stride) {
    for (int y = 0; y < count; ++y, first += stride)
        m_data.insert(m_data.end(), first, first + m_rowBytes);
}

void ImagePage::finish(int lines) {
    // Makes the QImage only now, once the final line count is known; a null image means it could
    // not be allocated.
    QImage image(m_width, lines, m_colour ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    if (image.isNull())
        throw ScannerError(QStringLiteral("Memória insuficiente para a página digitalizada."));
    for (int y = 0; y < lines; ++y)
        std::memcpy(image.scanLine(y), m_data.data() + size_t(y) * size_t(m_rowBytes), size_t(m_rowBytes));
    // Releases the collected bytes once they are copied, so the page is not held twice.
    m_data = {};
    m_image = std::move(image);
}

// Raises a preview side below 1 to 1, so the factor division in begin never divides by zero.
JpegPage::JpegPage(const JpegSettings& settings, int dpi, int previewSide, std::shared_ptr<QIODevice> output)
    : m_settings(settings), m_dpi(dpi), m_previewSide(std::max(1, previewSide)), m_output(std::move(output)) {
}

JpegPage::~JpegPage() = default;

void JpegPage::begin(int width, int lines, bool colour) {
    m_width = width;
    m_channels = colour ? 3 : 1;
    m_jpeg.clear();
    m_preview = QImage();
    m_encoder.reset();
    m_whole.reset();
    try {
        // A row encoder needs the height up front, so with an unknown height none is made, and the
        // page is held whole in an ImagePage until finish.
        if (lines > 0)
            m_encoder =
                std::make_unique<JpegRowEncoder>(width, lines, colour, m_settings, m_dpi, m_output.get());
    } catch (const Error& e) {
        // Rethrows encoder failures as ScannerError, so the scanning code sees one error type.
        throw ScannerError(e.message());
    }
    if (!m_encoder) {
        m_whole = std::make_unique<ImagePage>();
        m_whole->begin(width, lines, colour);
    }
    const int longer = std::max(width, lines);
    // Takes the ceiling of the longer side over the preview side: 2480 by 3508 with side 512 gives
    // 4019 / 512 = 7, so the preview is 355 by 502.
    m_factor = std::max(1, (longer + m_previewSide - 1) / m_previewSide);
    m_reducedWidth = (width + m_factor - 1) / m_factor;
    // Keeps one running sum for each sample across the whole line.
    m_columns.assign(size_t(width) * size_t(m_channels), 0);
    m_reduced.clear();
    // With the height known the reduced rows go straight into their picture.
    m_reducedPicture = QImage();
    if (lines > 0)
        m_reducedPicture = QImage(m_reducedWidth, (lines + m_factor - 1) / m_factor,
                                  colour ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    m_rowsInSum = 0;
    m_reducedRows = 0;
}

void JpegPage::reduce(const uchar* line) {
    // Lines are added sample by sample (the compiler makes these vector loops), the first of a box
    // copied in; the boxes across are summed once for every `m_factor` lines.
    quint32* column = m_columns.data();
    const int samples = m_width * m_channels;
    if (m_rowsInSum == 0) {
        for (int i = 0; i < samples; ++i)
            column[i] = line[i];
    } else {
        for (int i = 0; i < samples; ++i)
            column[i] += line[i];
    }
    // After m_factor lines one reduced row is written and the next band starts.
    if (++m_rowsInSum == m_factor)
        flushReducedRow();
}

namespace {

// A box's mean, rounded, by a multiplication: (sum + count / 2) / count, exact for every sum a box of
// at most 255 a sample reaches while count < 2^16.
struct BoxMean {
    // The reciprocal is 2^40 divided by count and rounded up, and half is added before the
    // multiply: for count 4, a sum of 10 gives (10 + 2) * 2^38 >> 40 = 3.
    explicit BoxMean(quint32 count) : reciprocal(((quint64(1) << 40) + count - 1) / count), half(count / 2) {}
    uchar operator()(quint32 sum) const { return uchar((quint64(sum + half) * reciprocal) >> 40); }
    quint64 reciprocal;
    quint32 half;
};

// The `boxes` boxes `Across` columns wide of summed rows, `Channels` samples a pixel; the common
// widths and channels are instantiated so that the compiler unrolls the box.
template <int Across, int Channels>
void meanBoxes(const quint32* column, uchar* out, int boxes, BoxMean mean) {
    // Each output pixel sums, channel by channel, the column sums of Across neighbouring pixels,
    // which lie pixel after pixel with Channels samples each.
    for (int x = 0; x < boxes; ++x, out += Channels, column += Channels * Across) {
        for (int c = 0; c < Channels; ++c) {
            quint32 sum = 0;
            for (int k = 0; k < Across; ++k)
                sum += column[k * Channels + c];
            out[c] = mean(sum);
        }
    }
}

// Does the same for any width and channel count; it serves the other factors and the narrower last
// box.
void meanBoxes(const quint32* column, uchar* out, int boxes, int across, int channels, BoxMean mean) {
    for (int x = 0; x < boxes; ++x, out += channels, column += channels * across) {
        for (int c = 0; c < channels; ++c) {
            quint32 sum = 0;
            for (int k = 0; k < across; ++k)
                sum += column[k * channels + c];
            out[c] = mean(sum);
        }
    }
}

} // namespace

void JpegPage::flushReducedRow() {
    if (m_rowsInSum == 0)
        return;
    uchar* out = nullptr;
    // Writes rows into the preallocated picture while it has room; with the height unknown they
    // are appended to m_reduced.
    if (!m_reducedPicture.isNull() && m_reducedRows < m_reducedPicture.height()) {
        out = m_reducedPicture.scanLine(m_reducedRows);
    } else {
        const size_t start = m_reduced.size();
        m_reduced.resize(start + size_t(m_reducedWidth) * size_t(m_channels));
        out = m_reduced.data() + start;
    }
    // The boxes across are all `m_factor` wide but the last.
    const quint32* column = m_columns.data();
    const int full = m_width / m_factor;
    // Divides by the box's pixel count, factor across times the rows summed, so a last band of
    // fewer than m_factor lines still gets its true mean.
    const BoxMean mean(quint32(m_factor * m_rowsInSum));
    // With 1 or 3 channels, factor * 4 + channels tells each factor and channel pair apart: factor
    // 3 in colour gives 15.
    const int shape = m_factor * 4 + m_channels;
    switch (shape) {
    case 2 * 4 + 3:
        meanBoxes<2, 3>(column, out, full, mean);
        break;
    case 3 * 4 + 3:
        meanBoxes<3, 3>(column, out, full, mean);
        break;
    case 4 * 4 + 3:
        meanBoxes<4, 3>(column, out, full, mean);
        break;
    case 2 * 4 + 1:
        meanBoxes<2, 1>(column, out, full, mean);
        break;
    case 3 * 4 + 1:
        meanBoxes<3, 1>(column, out, full, mean);
        break;
    case 4 * 4 + 1:
        meanBoxes<4, 1>(column, out, full, mean);
        break;
    default:
        meanBoxes(column, out, full, m_factor, m_channels, mean);
        break;
    }
    if (full < m_reducedWidth) { // the last box across gathers fewer pixels than the others
        // In the 2480-wide example with factor 7, 354 full boxes cover 2478 pixels and the last
        // box averages the remaining 2.
        const int across = m_width - full * m_factor;
        meanBoxes(column + qsizetype(full) * m_factor * m_channels, out + qsizetype(full) * m_channels, 1,
                  across, m_channels, BoxMean(quint32(across * m_rowsInSum)));
    }
    m_rowsInSum = 0;
    ++m_reducedRows;
}

void JpegPage::addLines(const uchar* first, int count, qsizetype stride) {
    try {
        // Sends lines to the encoder when the height was known and to the whole-page ImagePage
        // otherwise; either way the preview is reduced from the same lines.
        if (m_encoder)
            m_encoder->addRows(first, count, stride);
        else
            m_whole->addLines(first, count, stride);
    } catch (const Error& e) {
        throw ScannerError(e.message());
    }
    for (int y = 0; y < count; ++y)
        reduce(first + qsizetype(y) * stride);
}

void JpegPage::finish(int lines) {
    try {
        if (m_encoder) {
            // The row encoder took the lines as they arrived; its result is kept in m_jpeg.
            m_jpeg = m_encoder->finish();
        } else {
            m_whole->finish(lines);
            QImage page = m_whole->image();
            // Stores the resolution as dots per metre: 300 dpi gives 300 / 0.0254 = 11811.
            page.setDotsPerMeterX(qRound(m_dpi / 0.0254));
            page.setDotsPerMeterY(qRound(m_dpi / 0.0254));
            JpegSettings settings = m_settings;
            settings.grayscale = m_channels == 1; // as the lines written as they come
            m_jpeg = encodeJpeg(page, settings);
            m_whole.reset();
            // With an output, the bytes are written there and then dropped from m_jpeg.
            if (m_output && m_output->write(m_jpeg) != m_jpeg.size())
                throw Error(QStringLiteral("Não foi possível gravar a imagem em JPEG: %1")
                                .arg(m_output->errorString()));
            if (m_output)
                m_jpeg.clear();
        }
    } catch (const Error& e) {
        throw ScannerError(e.message());
    }
    // Flushes a last band of fewer than m_factor lines.
    flushReducedRow();
    // When every reduced row fitted in the preallocated picture, that picture becomes the preview
    // as it is; otherwise the preview is built from the appended rows.
    if (!m_reducedPicture.isNull() && m_reduced.empty()) {
        m_preview = std::move(m_reducedPicture);
        m_reducedPicture = QImage();
        return;
    }
    QImage preview(m_reducedWidth, m_reducedRows,
                   m_channels == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    const int rowBytes = m_reducedWidth * m_channels;
    for (int y = 0; y < m_reducedRows; ++y)
        std::memcpy(preview.scanLine(y), m_reduced.data() + size_t(y) * size_t(rowBytes), size_t(rowBytes));
    m_reduced = {};
    m_preview = std::move(preview);
}

} // namespace sorvan::scanner
