#include "platform/scanner/scannedpage.h"

#include "platform/scanner/sanescanner.h"

#include <algorithm>
#include <cstring>

namespace sorvan::scanner {

PageAssembler::PageAssembler(const PageFormat& format, PageSink& sink) : m_format(format), m_sink(sink) {
    m_channels = format.colour ? 3 : 1;
    const qint64 needed = (qint64(format.width) * m_channels * format.depth + 7) / 8;
    if ((format.depth != 1 && format.depth != 8 && format.depth != 16) || format.width <= 0 ||
        format.bytesPerLine < needed || format.lines == 0)
        throw ScannerError(QStringLiteral("O scanner entrega a imagem num formato não suportado."));
    m_partial.reserve(format.bytesPerLine);
    if (format.depth != 8)
        m_converted.resize(qsizetype(format.width) * m_channels);
    m_sink.begin(format.width, format.lines, format.colour);
}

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
    if (m_format.depth == 8) {
        m_sink.addLines(line, count, m_format.bytesPerLine);
    } else {
        auto* out = reinterpret_cast<uchar*>(m_converted.data());
        const int samples = m_format.width * m_channels;
        for (int y = 0; y < count; ++y, line += m_format.bytesPerLine) {
            if (m_format.depth == 16) {
                for (int i = 0; i < samples; ++i) {
                    quint16 v;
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
    m_lines += count;
}

void PageAssembler::receive(const uchar* data, qsizetype size) {
    if (size <= 0)
        return;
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

void PageAssembler::end() {
    if (m_lines == 0)
        throw ScannerError(QStringLiteral("O scanner não entregou nenhuma imagem."));
    if (m_format.lines > 0 && m_lines < m_format.lines)
        throw ScannerError(
            QStringLiteral("A página chegou incompleta (%1 de %2 linhas).").arg(m_lines).arg(m_format.lines));
    m_sink.finish(m_lines);
}

void ImagePage::begin(int width, int lines, bool colour) {
    m_width = width;
    m_colour = colour;
    m_rowBytes = width * (colour ? 3 : 1);
    m_data.clear();
    if (lines > 0)
        m_data.reserve(size_t(m_rowBytes) * size_t(lines));
    m_image = QImage();
}

void ImagePage::addLines(const uchar* first, int count, qsizetype stride) {
    for (int y = 0; y < count; ++y, first += stride)
        m_data.insert(m_data.end(), first, first + m_rowBytes);
}

void ImagePage::finish(int lines) {
    QImage image(m_width, lines, m_colour ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    if (image.isNull())
        throw ScannerError(QStringLiteral("Memória insuficiente para a página digitalizada."));
    for (int y = 0; y < lines; ++y)
        std::memcpy(image.scanLine(y), m_data.data() + size_t(y) * size_t(m_rowBytes), size_t(m_rowBytes));
    m_data = {};
    m_image = std::move(image);
}

JpegPage::JpegPage(const JpegSettings& settings, int dpi, int previewSide)
    : m_settings(settings), m_dpi(dpi), m_previewSide(std::max(1, previewSide)) {}

JpegPage::~JpegPage() = default;

void JpegPage::begin(int width, int lines, bool colour) {
    m_width = width;
    m_channels = colour ? 3 : 1;
    m_jpeg.clear();
    m_preview = QImage();
    m_encoder.reset();
    m_whole.reset();
    try {
        if (lines > 0)
            m_encoder = std::make_unique<JpegRowEncoder>(width, lines, colour, m_settings, m_dpi);
    } catch (const Error& e) {
        throw ScannerError(e.message());
    }
    if (!m_encoder) {
        m_whole = std::make_unique<ImagePage>();
        m_whole->begin(width, lines, colour);
    }
    const int longer = std::max(width, lines);
    m_factor = std::max(1, (longer + m_previewSide - 1) / m_previewSide);
    m_reducedWidth = (width + m_factor - 1) / m_factor;
    m_columns.assign(size_t(width) * size_t(m_channels), 0);
    m_reduced.clear();
    if (lines > 0)
        m_reduced.reserve(size_t(m_reducedWidth) * size_t(m_channels) * size_t(lines / m_factor + 1));
    m_rowsInSum = 0;
    m_reducedRows = 0;
}

void JpegPage::reduce(const uchar* line) {
    // Lines are added sample by sample (the compiler makes this a vector loop); the boxes across
    // are summed once for every `m_factor` lines.
    quint32* column = m_columns.data();
    const int samples = m_width * m_channels;
    for (int i = 0; i < samples; ++i)
        column[i] += line[i];
    if (++m_rowsInSum == m_factor)
        flushReducedRow();
}

void JpegPage::flushReducedRow() {
    if (m_rowsInSum == 0)
        return;
    const size_t start = m_reduced.size();
    m_reduced.resize(start + size_t(m_reducedWidth) * size_t(m_channels));
    uchar* out = m_reduced.data() + start;
    const quint32* column = m_columns.data();
    for (int x = 0; x < m_reducedWidth; ++x, out += m_channels) {
        // The last box across may gather fewer pixels than the others.
        const int across = std::min(m_factor, m_width - x * m_factor);
        const float inverse = 1.0f / float(across * m_rowsInSum);
        if (m_channels == 3) {
            quint32 r = 0, g = 0, b = 0;
            for (int k = 0; k < across; ++k, column += 3) {
                r += column[0];
                g += column[1];
                b += column[2];
            }
            out[0] = uchar(float(r) * inverse + 0.5f);
            out[1] = uchar(float(g) * inverse + 0.5f);
            out[2] = uchar(float(b) * inverse + 0.5f);
        } else {
            quint32 v = 0;
            for (int k = 0; k < across; ++k)
                v += *column++;
            out[0] = uchar(float(v) * inverse + 0.5f);
        }
    }
    std::fill(m_columns.begin(), m_columns.end(), 0u);
    m_rowsInSum = 0;
    ++m_reducedRows;
}

void JpegPage::addLines(const uchar* first, int count, qsizetype stride) {
    try {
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
            m_jpeg = m_encoder->finish();
        } else {
            m_whole->finish(lines);
            QImage page = m_whole->image();
            page.setDotsPerMeterX(qRound(m_dpi / 0.0254));
            page.setDotsPerMeterY(qRound(m_dpi / 0.0254));
            JpegSettings settings = m_settings;
            settings.grayscale = m_channels == 1; // as the lines written as they come
            m_jpeg = encodeJpeg(page, settings);
            m_whole.reset();
        }
    } catch (const Error& e) {
        throw ScannerError(e.message());
    }
    flushReducedRow();
    QImage preview(m_reducedWidth, m_reducedRows,
                   m_channels == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    const int rowBytes = m_reducedWidth * m_channels;
    for (int y = 0; y < m_reducedRows; ++y)
        std::memcpy(preview.scanLine(y), m_reduced.data() + size_t(y) * size_t(rowBytes), size_t(rowBytes));
    m_reduced = {};
    m_preview = std::move(preview);
}

} // namespace sorvan::scanner
