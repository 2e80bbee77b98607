#pragma once

#include "platform/jpeg/jpeg.h"

#include <QByteArray>
#include <QImage>
#include <memory>
#include <vector>

namespace sorvan::scanner {

// The shape of a page as the scanner announces it when the scan starts.
struct PageFormat {
    int width = 0;        // pixels per line
    int lines = -1;       // -1: not known before the page ends (a hand scanner)
    int bytesPerLine = 0; // as delivered, padding included
    int depth = 8;        // bits per sample: 1 (line art), 8 or 16
    bool colour = false;  // red, green, blue samples for each pixel; else one grey sample
};

// Receives a page's lines top to bottom as they arrive, 8 bits a sample: RGB888 in colour,
// Grayscale8 otherwise.
class PageSink {
public:
    virtual ~PageSink() = default;
    // `lines` is -1 when the height is not known yet.
    virtual void begin(int width, int lines, bool colour) = 0;
    virtual void addLines(const uchar* first, int count, qsizetype stride) = 0;
    // Every line arrived: `lines` of them, at least one, as many as announced when that was known.
    virtual void finish(int lines) = 0;
};

// Turns the bytes a scanner delivers, in pieces of any size, into whole 8-bit lines for a sink, and
// tells a complete page from an empty or cut one. Line art (1 is black) and 16-bit samples (the
// machine's byte order) become 8 bits; 8-bit lines reach the sink without a copy when whole.
class PageAssembler {
public:
    // Throws ScannerError for a format that cannot be read.
    PageAssembler(const PageFormat& format, PageSink& sink);
    void receive(const uchar* data, qsizetype size);
    // The scanner ended the page. Throws ScannerError when no line arrived or fewer than it
    // announced; the sink then never hears finish().
    void end();
    int lines() const { return m_lines; }
    qint64 bytes() const { return m_bytes; }
    // How much of the announced page arrived, 0..100 (0 while the height is unknown).
    int percent() const;

private:
    void deliver(const uchar* line, int count);

    PageFormat m_format;
    PageSink& m_sink;
    int m_channels = 1;
    int m_lines = 0;
    qint64 m_bytes = 0;
    QByteArray m_partial;   // the start of a line whose end has not arrived yet
    QByteArray m_converted; // one line in 8 bits, for line art and 16-bit samples
};

// A page kept whole as a picture (the option dialog's preview scan).
class ImagePage final : public PageSink {
public:
    void begin(int width, int lines, bool colour) override;
    void addLines(const uchar* first, int count, qsizetype stride) override;
    void finish(int lines) override;
    const QImage& image() const { return m_image; }

private:
    int m_width = 0;
    int m_rowBytes = 0;
    bool m_colour = false;
    std::vector<uchar> m_data;
    QImage m_image;
};

// A page written as JPEG while it arrives, with a reduced picture of it for the screen: the full page
// is never held in memory when its height is known (else it is kept and encoded at the end).
class JpegPage final : public PageSink {
public:
    // `previewSide`: the reduced picture's longer side at most, in pixels. With `output` (open for
    // writing, used only from the scanning thread until finish(); shared, as a scan that was given
    // up may still write while it comes back), the stream is written there as it is made and jpeg()
    // stays empty; a refused write ends the scan with a ScannerError.
    JpegPage(const JpegSettings& settings, int dpi, int previewSide = 1600,
             std::shared_ptr<QIODevice> output = nullptr);
    ~JpegPage() override;
    void begin(int width, int lines, bool colour) override;
    void addLines(const uchar* first, int count, qsizetype stride) override;
    void finish(int lines) override;
    // The JPEG stream, once finished (empty when written to a device).
    const QByteArray& jpeg() const { return m_jpeg; }
    // The page reduced by a whole factor (box average), once finished.
    const QImage& preview() const { return m_preview; }

private:
    void reduce(const uchar* line);
    void flushReducedRow();

    JpegSettings m_settings;
    int m_dpi;
    int m_previewSide;
    int m_width = 0;
    int m_channels = 3;
    std::unique_ptr<JpegRowEncoder> m_encoder;
    std::unique_ptr<ImagePage> m_whole; // height unknown: the page is kept and encoded at the end
    int m_factor = 1;
    int m_reducedWidth = 0;
    int m_rowsInSum = 0;
    std::vector<quint32> m_columns; // each sample of the lines summed so far
    std::shared_ptr<QIODevice> m_output;
    QImage m_reducedPicture;      // the reduced rows, when the page's height was known
    std::vector<uchar> m_reduced; // the reduced rows, when it was not
    int m_reducedRows = 0;
    QByteArray m_jpeg;
    QImage m_preview;
};

} // namespace sorvan::scanner
