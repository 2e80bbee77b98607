#include "platform/imaging/gifwriter.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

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

// A GIF pixel is either clear or opaque: alpha below half is clear.
bool isClear(QRgb pixel) {
    return qAlpha(pixel) < 128;
}

// The picture reduced to at most 256 colours; with `clear` pixels, one palette entry is kept for
// them, and its index is returned in `clearIndex` (else -1).
QImage indexedWithClear(const QImage& image, int* clearIndex) {
    *clearIndex = -1;
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    QImage colours = image.convertToFormat(QImage::Format_ARGB32); // colours not premultiplied
    std::vector<bool> clear(size_t(colours.width()) * size_t(colours.height()));
    bool anyClear = false;
    QRgb filler = qRgb(255, 255, 255);
    bool fillerFound = false;
    for (int y = 0; y < colours.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(colours.constScanLine(y));
        for (int x = 0; x < colours.width(); ++x) {
            const bool c = isClear(line[x]);
            clear[size_t(y) * size_t(colours.width()) + size_t(x)] = c;
            anyClear = anyClear || c;
            if (!c && !fillerFound) {
                filler = line[x] | 0xFF000000;
                fillerFound = true;
            }
        }
    }
    // Clear pixels take the colour of an opaque one, so that they add no colour to the palette.
    for (int y = 0; y < colours.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(colours.scanLine(y));
        for (int x = 0; x < colours.width(); ++x)
            line[x] = isClear(line[x]) ? filler : line[x] | 0xFF000000;
    }
    QImage indexed = colours.convertToFormat(QImage::Format_RGB32)
                         .convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    if (!anyClear)
        return indexed;
    QList<QRgb> palette = indexed.colorTable();
    int index = int(palette.size());
    if (index >= 256) {
        // 256 colours in use: the rarest one gives up its entry to the nearest of the others.
        std::vector<qint64> uses(256, 0);
        for (int y = 0; y < indexed.height(); ++y) {
            const uchar* line = indexed.constScanLine(y);
            for (int x = 0; x < indexed.width(); ++x)
                if (!clear[size_t(y) * size_t(indexed.width()) + size_t(x)])
                    ++uses[line[x]];
        }
        index = int(std::min_element(uses.begin(), uses.end()) - uses.begin());
        const QRgb given = palette[index];
        int nearest = index == 0 ? 1 : 0;
        const auto distance = [given](QRgb c) {
            const int r = qRed(c) - qRed(given), g = qGreen(c) - qGreen(given), b = qBlue(c) - qBlue(given);
            return r * r + g * g + b * b;
        };
        for (int i = 0; i < 256; ++i)
            if (i != index && distance(palette[i]) < distance(palette[nearest]))
                nearest = i;
        for (int y = 0; y < indexed.height(); ++y) {
            uchar* line = indexed.scanLine(y);
            for (int x = 0; x < indexed.width(); ++x)
                if (line[x] == index)
                    line[x] = uchar(nearest);
        }
        palette[index] = qRgb(255, 255, 255);
    } else {
        palette.append(qRgb(255, 255, 255));
    }
    indexed.setColorTable(palette);
    for (int y = 0; y < indexed.height(); ++y) {
        uchar* line = indexed.scanLine(y);
        for (int x = 0; x < indexed.width(); ++x)
            if (clear[size_t(y) * size_t(indexed.width()) + size_t(x)])
                line[x] = uchar(index);
    }
    *clearIndex = index;
    return indexed;
}

} // namespace

QByteArray encodeGif(const QImage& image) {
    if (image.isNull() || image.width() > 0xFFFF || image.height() > 0xFFFF)
        return {};
    int clearIndex = -1;
    const QImage indexed = indexedWithClear(image, &clearIndex);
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
    if (clearIndex >= 0) {
        // Graphic control extension: no disposal, no delay, the clear pixels' index.
        out.append(char(0x21));
        out.append(char(0xF9));
        out.append(char(4));
        out.append(char(0x01)); // a transparent index follows
        word(out, 0);
        out.append(char(clearIndex));
        out.append('\0');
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
