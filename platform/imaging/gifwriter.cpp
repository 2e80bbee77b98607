#include "platform/imaging/gifwriter.h"

#include <algorithm>
#include <unordered_map>

namespace sorvan {

namespace {

// Codes of variable width, least significant bit first, in sub-blocks of at most 255 bytes.
class CodeWriter {
public:
    explicit CodeWriter(QByteArray& out) : m_out(out) {}
    void write(int code, int width) {
        m_bits |= quint32(code) << m_count;
        m_count += width;
        while (m_count >= 8) {
            push(char(m_bits & 0xFF));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    void finish() {
        if (m_count > 0)
            push(char(m_bits & 0xFF));
        flushBlock();
        m_out.append('\0'); // block terminator
    }

private:
    void push(char byte) {
        m_block.append(byte);
        if (m_block.size() == 255)
            flushBlock();
    }
    void flushBlock() {
        if (m_block.isEmpty())
            return;
        m_out.append(char(m_block.size()));
        m_out.append(m_block);
        m_block.clear();
    }
    QByteArray& m_out;
    QByteArray m_block;
    quint32 m_bits = 0;
    int m_count = 0;
};

void word(QByteArray& out, int value) {
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

} // namespace

QByteArray encodeGif(const QImage& image) {
    if (image.isNull() || image.width() > 0xFFFF || image.height() > 0xFFFF)
        return {};
    const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    QList<QRgb> palette = indexed.colorTable();
    int bits = 1;
    while ((1 << bits) < palette.size())
        ++bits;
    palette.resize(1 << bits, qRgb(0, 0, 0));

    QByteArray out("GIF89a");
    word(out, indexed.width());
    word(out, indexed.height());
    out.append(char(0x80 | (7 << 4) | (bits - 1))); // global colour table of 2^bits entries
    out.append('\0');                               // background colour
    out.append('\0');                               // aspect ratio
    for (QRgb c : palette) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    out.append(char(0x2C)); // image descriptor
    word(out, 0);
    word(out, 0);
    word(out, indexed.width());
    word(out, indexed.height());
    out.append('\0');

    const int minCode = std::max(2, bits);
    out.append(char(minCode));
    const int clear = 1 << minCode, end = clear + 1;
    int width = minCode + 1, last = end; // `last`: the newest code in the table
    std::unordered_map<quint32, int> table;
    CodeWriter codes(out);
    codes.write(clear, width);
    int run = -1; // the code of the pixels read and not yet written
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar* line = indexed.constScanLine(y);
        for (int x = 0; x < indexed.width(); ++x) {
            const int pixel = line[x];
            if (run < 0) {
                run = pixel;
                continue;
            }
            const quint32 key = quint32(run) << 8 | quint32(pixel);
            if (const auto it = table.find(key); it != table.end()) {
                run = it->second;
                continue;
            }
            codes.write(run, width);
            table.emplace(key, ++last);
            if (last >= (1 << width) && width < 12)
                ++width;
            if (last == 4095) { // the table is full: start afresh
                codes.write(clear, width);
                table.clear();
                width = minCode + 1;
                last = end;
            }
            run = pixel;
        }
    }
    codes.write(run, width);
    // The reader adds a table entry for the code just written and may widen its codes before the end.
    if (last + 1 >= (1 << width) && width < 12)
        ++width;
    codes.write(end, width);
    codes.finish();
    out.append(char(0x3B)); // trailer
    return out;
}

} // namespace sorvan
