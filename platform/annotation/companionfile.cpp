/*
 * Companion annotation files are TIFF images that hold two things: a reduced, transparent drawing
 * of the items that any viewer can show, and the items' full description as XML in the image
 * description tag. Writing renders the items, serializes them with itemsToXml, encodes the TIFF
 * through libtiff into a memory buffer by way of callbacks on a QBuffer, and only then replaces
 * the file on disk through QSaveFile. Reading loads the whole file into memory, opens it with the
 * same callbacks and parses the description with Reader, which throws Error on the first bad
 * value, so a failed read returns no items. The MemoryFile passed to libtiff as its handle
 * collects the first libtiff error message for the thrown Error.
 */
#include "platform/annotation/companionfile.h"

#include "platform/annotation/tools.h"
#include "platform/error.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cstdarg>
#include <cstdio>

#include <tiffio.h>

namespace sorvan {

namespace {

// Written on the root element; Reader rejects any file with a higher number.
constexpr int kFormatVersion = 1;
const QString kRoot = QStringLiteral("sorvan-annotations");

QString number(double v) {
    // 17 significant digits let a double be read back to the same value.
    return QString::number(v, 'g', 17);
}

QString colorText(const QColor& c) {
    // HexArgb keeps the alpha channel, so translucent colours survive a save and load.
    return c.name(QColor::HexArgb);
}

// --- XML writing ---------------------------------------------------------------------------------------

void writeStyle(QXmlStreamWriter& xml, const ItemStyle& s) {
    xml.writeStartElement(QStringLiteral("style"));
    xml.writeAttribute(QStringLiteral("pen-color"), colorText(s.penColor));
    xml.writeAttribute(QStringLiteral("text-color"), colorText(s.textColor));
    xml.writeAttribute(QStringLiteral("back-color"), colorText(s.backColor));
    xml.writeAttribute(QStringLiteral("fill-color"), colorText(s.fillColor));
    xml.writeAttribute(QStringLiteral("pen-width"), QString::number(s.penWidth));
    xml.writeAttribute(QStringLiteral("back-style"), QString::number(s.backStyle));
    xml.writeAttribute(QStringLiteral("hatch"), QString::number(s.hatch));
    xml.writeAttribute(QStringLiteral("hatch-color"), colorText(s.hatchColor));
    xml.writeAttribute(QStringLiteral("font"), s.font.toString());
    xml.writeAttribute(QStringLiteral("ruler-setting"), QString::number(s.rulerSetting));
    xml.writeEndElement();
}

void writeItem(QXmlStreamWriter& xml, const ItemData& d) {
    xml.writeStartElement(QStringLiteral("item"));
    xml.writeAttribute(QStringLiteral("kind"), QString::number(d.kind));
    xml.writeAttribute(QStringLiteral("id"), QString::number(d.id));
    xml.writeAttribute(QStringLiteral("option-a"), QString::number(d.optionA));
    xml.writeAttribute(QStringLiteral("option-b"), QString::number(d.optionB));
    // Written only when positive; Reader leaves the scale at its default when the attribute is
    // absent.
    if (d.pixelsPerMm > 0)
        xml.writeAttribute(QStringLiteral("pixels-per-mm"), number(d.pixelsPerMm));
    writeStyle(xml, d.style);
    // Point-based kinds store their polyline as space-separated "x,y" pairs; every other kind
    // stores a rect.
    if (usesPoints(d.kind)) {
        QStringList points;
        for (const QPointF& p : d.points)
            points << number(p.x()) + ',' + number(p.y());
        xml.writeTextElement(QStringLiteral("points"), points.join(' '));
    } else {
        xml.writeStartElement(QStringLiteral("rect"));
        xml.writeAttribute(QStringLiteral("x"), number(d.rect.x()));
        xml.writeAttribute(QStringLiteral("y"), number(d.rect.y()));
        xml.writeAttribute(QStringLiteral("width"), number(d.rect.width()));
        xml.writeAttribute(QStringLiteral("height"), number(d.rect.height()));
        xml.writeEndElement();
    }
    if (!d.text.isEmpty())
        xml.writeTextElement(QStringLiteral("text"), d.text);
    if (!d.picture.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // The picture goes in as base64 PNG text in the picture element.
        d.picture.save(&buffer, "PNG");
        xml.writeStartElement(QStringLiteral("picture"));
        xml.writeAttribute(QStringLiteral("format"), QStringLiteral("png"));
        xml.writeCharacters(QString::fromLatin1(png.toBase64()));
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

// --- XML reading ---------------------------------------------------------------------------------------

class Reader {
public:
    explicit Reader(const QByteArray& text) : m_xml(text) {}

    // The root name and version are checked before any item is read; unknown child elements are
    // skipped, and items keep the order of the document.
    std::vector<ItemData> read() {
        if (!m_xml.readNextStartElement() || m_xml.name() != kRoot)
            fail(QStringLiteral("não é uma lista de anotações"));
        bool ok = false;
        const int version = m_xml.attributes().value(QStringLiteral("version")).toInt(&ok);
        // A missing or non-numeric version fails toInt, just as 0 or a negative does.
        if (!ok || version < 1)
            fail(QStringLiteral("a versão do formato não foi informada"));
        // With kFormatVersion 1, a file that says version 2 is rejected, naming the number it
        // gave.
        if (version > kFormatVersion)
            fail(
                QStringLiteral("foi gravada por uma versão mais nova do programa (formato %1)").arg(version));
        std::vector<ItemData> items;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QStringLiteral("item"))
                items.push_back(readItem());
            else
                m_xml.skipCurrentElement();
        }
        // readNextStartElement returns false both at the root's end and on a parse error, so the
        // loop's end alone does not mean the document was well formed.
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return items;
    }

private:
    // Throws, so no caller runs on past a failure.
    [[noreturn]] void fail(const QString& why) { throw Error(why); }

    // A missing attribute reads as empty text, which toInt rejects, so every attribute read
    // through integer, real or color is required.
    int integer(const QXmlStreamAttributes& a, const QString& name) {
        bool ok = false;
        const int v = a.value(name).toInt(&ok);
        if (!ok)
            fail(QStringLiteral("valor inválido em \"%1\" (linha %2)").arg(name).arg(m_xml.lineNumber()));
        return v;
    }
    // Infinity and NaN are rejected as well as text that is not a number.
    double real(const QXmlStreamAttributes& a, const QString& name) {
        bool ok = false;
        const double v = a.value(name).toDouble(&ok);
        if (!ok || !std::isfinite(v))
            fail(QStringLiteral("valor inválido em \"%1\" (linha %2)").arg(name).arg(m_xml.lineNumber()));
        return v;
    }
    QColor color(const QXmlStreamAttributes& a, const QString& name) {
        const QColor c = QColor::fromString(a.value(name));
        if (!c.isValid())
            fail(QStringLiteral("cor inválida em \"%1\" (linha %2)").arg(name).arg(m_xml.lineNumber()));
        return c;
    }

    ItemStyle readStyle() {
        const QXmlStreamAttributes a = m_xml.attributes();
        ItemStyle s;
        s.penColor = color(a, QStringLiteral("pen-color"));
        s.textColor = color(a, QStringLiteral("text-color"));
        s.backColor = color(a, QStringLiteral("back-color"));
        s.fillColor = color(a, QStringLiteral("fill-color"));
        // Only the pen width is clamped: 5000 becomes 1000 and -3 becomes 0; the other integers
        // are taken as they are.
        s.penWidth = std::clamp(integer(a, QStringLiteral("pen-width")), 0, 1000);
        s.backStyle = integer(a, QStringLiteral("back-style"));
        s.hatch = integer(a, QStringLiteral("hatch"));
        s.hatchColor = color(a, QStringLiteral("hatch-color"));
        if (!s.font.fromString(a.value(QStringLiteral("font")).toString()))
            fail(QStringLiteral("fonte inválida (linha %1)").arg(m_xml.lineNumber()));
        s.rulerSetting = integer(a, QStringLiteral("ruler-setting"));
        // Style has no children that are read; skipping moves the reader past its end tag so that
        // readItem's loop goes on with the next sibling.
        m_xml.skipCurrentElement();
        return s;
    }

    QPolygonF readPoints() {
        QPolygonF points;
        const QString text = m_xml.readElementText();
        // SkipEmptyParts tolerates runs of spaces; a pair such as "1,2,3" or a lone "5" fails the
        // size test.
        for (const QString& pair : text.split(' ', Qt::SkipEmptyParts)) {
            const QStringList xy = pair.split(',');
            bool okX = false, okY = false;
            const double x = xy.value(0).toDouble(&okX), y = xy.value(1).toDouble(&okY);
            if (xy.size() != 2 || !okX || !okY || !std::isfinite(x) || !std::isfinite(y))
                fail(QStringLiteral("ponto inválido \"%1\" (linha %2)").arg(pair).arg(m_xml.lineNumber()));
            points << QPointF(x, y);
        }
        return points;
    }

    ItemData readItem() {
        const QXmlStreamAttributes a = m_xml.attributes();
        ItemData d;
        d.kind = integer(a, QStringLiteral("kind"));
        // The kind is checked first, since defaultsFor and usesPoints depend on it.
        if (!isItemKind(d.kind))
            fail(QStringLiteral("tipo de item desconhecido %1 (linha %2)")
                     .arg(d.kind)
                     .arg(m_xml.lineNumber()));
        d.id = integer(a, QStringLiteral("id"));
        d.optionA = integer(a, QStringLiteral("option-a"));
        d.optionB = integer(a, QStringLiteral("option-b"));
        // Files written before scales were kept have none: their rulers measure in pixels.
        if (a.hasAttribute(QStringLiteral("pixels-per-mm")))
            d.pixelsPerMm = std::max(0.0, real(a, QStringLiteral("pixels-per-mm")));
        // An item without a style element keeps its kind's defaults; a later style element
        // replaces them whole.
        d.style = ItemStyle::defaultsFor(d.kind);
        while (m_xml.readNextStartElement()) {
            const auto name = m_xml.name();
            if (name == QStringLiteral("style")) {
                d.style = readStyle();
            } else if (name == QStringLiteral("rect")) {
                const QXmlStreamAttributes r = m_xml.attributes();
                d.rect = QRectF(real(r, QStringLiteral("x")), real(r, QStringLiteral("y")),
                                real(r, QStringLiteral("width")), real(r, QStringLiteral("height")));
                m_xml.skipCurrentElement();
            } else if (name == QStringLiteral("points")) {
                d.points = readPoints();
            } else if (name == QStringLiteral("text")) {
                d.text = m_xml.readElementText();
            } else if (name == QStringLiteral("picture")) {
                // An empty or undecodable picture element throws rather than leaving an empty
                // picture.
                const QByteArray png = QByteArray::fromBase64(m_xml.readElementText().toLatin1());
                if (!d.picture.loadFromData(png, "PNG"))
                    fail(QStringLiteral("figura danificada (linha %1)").arg(m_xml.lineNumber()));
                // Converted to the same two formats that MergeIntoImage chooses between.
                d.picture = d.picture.convertToFormat(
                    d.picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
            } else {
                m_xml.skipCurrentElement();
            }
        }
        // A rect or points element that is missing leaves ItemData's defaults in place.
        return d;
    }

    QXmlStreamReader m_xml;
};

// --- libtiff over memory -------------------------------------------------------------------------------

struct MemoryFile {
    QBuffer* buffer;
    QString error;
};

tmsize_t readProc(thandle_t h, void* data, tmsize_t size) {
    // QBuffer returns the bytes moved, or -1 on failure, which is what libtiff expects.
    return static_cast<MemoryFile*>(h)->buffer->read(static_cast<char*>(data), size);
}
tmsize_t writeProc(thandle_t h, void* data, tmsize_t size) {
    return static_cast<MemoryFile*>(h)->buffer->write(static_cast<const char*>(data), size);
}
toff_t seekProc(thandle_t h, toff_t offset, int whence) {
    QBuffer* b = static_cast<MemoryFile*>(h)->buffer;
    qint64 target = qint64(offset);
    if (whence == SEEK_CUR)
        target += b->pos();
    else if (whence == SEEK_END)
        target += b->size();
    // Seeking past the end of a buffer opened for writing pads it with zeros: a size of 100 and a
    // target of 120 write 20 zero bytes, after which the seek succeeds.
    if (target > b->size() && b->openMode().testFlag(QIODevice::WriteOnly)) {
        b->seek(b->size());
        b->write(QByteArray(target - b->size(), '\0'));
    }
    return b->seek(target) ? toff_t(b->pos()) : toff_t(-1);
}
// The buffer belongs to the caller, so closing does nothing.
int closeProc(thandle_t) {
    return 0;
}
toff_t sizeProc(thandle_t h) {
    return toff_t(static_cast<MemoryFile*>(h)->buffer->size());
}
// Returns 0 to refuse mapping, so libtiff reads through readProc.
int mapProc(thandle_t, void**, toff_t*) {
    return 0;
}
void unmapProc(thandle_t, void*, toff_t) {}

int onTiffError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    char text[512];
    // The message is formatted into 512 bytes and cut off at that length.
    std::vsnprintf(text, sizeof text, format, args);
    auto* file = static_cast<MemoryFile*>(user);
    // Only the first error is kept; later ones do not overwrite it.
    if (file->error.isEmpty())
        file->error = QString::fromLocal8Bit(text);
    Q_UNUSED(module);
    return 1;
}
int onTiffWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1; // unknown tags and the like are no reason to bother the user
}

struct TiffHandle {
    // TIFFClose runs on every way out of the scope, throws included; when writing, the end of the
    // scope is what closes the TIFF before the bytes are saved.
    TIFF* tiff = nullptr;
    ~TiffHandle() {
        if (tiff)
            TIFFClose(tiff);
    }
};

TIFF* openTiff(MemoryFile& file, const char* mode) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    // The handlers are set for this open only, with &file as their user data, so messages go to
    // this MemoryFile.
    TIFFOpenOptionsSetErrorHandlerExtR(options, onTiffError, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options, onTiffWarning, &file);
    TIFF* tiff = TIFFClientOpenExt("anotacoes", mode, &file, readProc, writeProc, seekProc, closeProc,
                                   sizeProc, mapProc, unmapProc, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

QString companionError(const QString& path, const QString& why) {
    return QStringLiteral("Não foi possível ler o arquivo de anotações \"%1\": %2.")
        .arg(QDir::toNativeSeparators(path), why);
}

} // namespace

// Images within the side limit keep their size; larger ones are scaled to fit it with their aspect
// kept and at least 1 by 1. With a side of S, an image of 2S by S becomes S by S/2.
QSize companionPageSize(const QSize& imageSize) {
    if (imageSize.width() <= kCompanionPageSide && imageSize.height() <= kCompanionPageSide)
        return imageSize;
    return imageSize.scaled(kCompanionPageSide, kCompanionPageSide, Qt::KeepAspectRatio).expandedTo({1, 1});
}

QByteArray itemsToXml(const std::vector<ItemData>& items, const QSize& imageSize) {
    QByteArray text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(kRoot);
    xml.writeAttribute(QStringLiteral("version"), QString::number(kFormatVersion));
    // The full image size is recorded, not the reduced page size.
    xml.writeAttribute(QStringLiteral("image-width"), QString::number(imageSize.width()));
    xml.writeAttribute(QStringLiteral("image-height"), QString::number(imageSize.height()));
    for (const ItemData& item : items)
        writeItem(xml, item);
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

std::vector<ItemData> itemsFromXml(const QByteArray& xml) {
    return Reader(xml).read();
}

void writeCompanionFile(const QString& path, const std::vector<ItemData>& items, const QSize& imageSize) {
    auto failure = [&path](const QString& why) {
        return Error(QStringLiteral("Não foi possível gravar o arquivo de anotações \"%1\": %2")
                         .arg(QDir::toNativeSeparators(path), why));
    };
    // An empty size would make the scale below divide by zero, so it is rejected first.
    if (imageSize.isEmpty())
        throw failure(QStringLiteral("não há imagem aberta."));

    // A large picture's drawing is a reduced rendering: viewers still show where the items are, and
    // the file costs a fraction of the picture's own encoding. Drawn and stored premultiplied (TIFF's
    // associated alpha), so the rows go to the file as they are.
    const QSize pageSize = companionPageSize(imageSize);
    QImage drawing(pageSize, QImage::Format_RGBA8888_Premultiplied);
    if (drawing.isNull())
        throw failure(QStringLiteral("memória insuficiente."));
    // Premultiplied transparent: every pixel not covered by an item stays fully clear in the file.
    drawing.fill(Qt::transparent);
    {
        QPainter painter(&drawing);
        // Maps image pixels onto the page, e.g. a factor of 0.5 when the page is half the image's
        // width.
        painter.scale(double(pageSize.width()) / imageSize.width(),
                      double(pageSize.height()) / imageSize.height());
        renderItems(painter, items);
    }
    const QByteArray description = itemsToXml(items, imageSize);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Opened for both reading and writing for libtiff's callbacks, which read, write and seek in
    // the same buffer.
    buffer.open(QIODevice::ReadWrite);
    MemoryFile file{&buffer, {}};
    {
        TiffHandle h{openTiff(file, "w")};
        if (!h.tiff)
            throw failure(file.error);
        TIFF* t = h.tiff;
        // Associated alpha is TIFF's name for premultiplied alpha, matching the drawing's format.
        const uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(pageSize.width()));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(pageSize.height()));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // Mostly empty rows: run lengths pack them well at a small fraction of deflate's time, and
        // every TIFF reader knows them.
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
        // Strips of 64 rows each keep packbits runs within a strip bounded.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(64));
        TIFFSetField(t, TIFFTAG_SOFTWARE, "Sorvan");
        // The XML goes in as a C string, so the full item list travels inside the image.
        TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, description.constData());
        for (int y = 0; y < drawing.height(); ++y)
            if (TIFFWriteScanline(t, drawing.scanLine(y), uint32_t(y), 0) < 0)
                throw failure(file.error);
        if (!TIFFWriteDirectory(t))
            throw failure(file.error);
    }
    QSaveFile out(path);
    // QSaveFile replaces the target only on commit, so a failed save leaves any file already there
    // unchanged.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw failure(out.errorString());
}

std::vector<ItemData> readCompanionFile(const QString& path) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw Error(companionError(path, in.errorString()));
    // The whole file is read into memory for libtiff's callbacks.
    QByteArray bytes = in.readAll();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    MemoryFile file{&buffer, {}};
    TiffHandle h{openTiff(file, "r")};
    if (!h.tiff)
        throw Error(companionError(path, QStringLiteral("não é um arquivo TIFF válido")));
    char* description = nullptr;
    // A TIFF without a description, such as one that did not come from writeCompanionFile, is
    // refused rather than read as having no items.
    if (!TIFFGetField(h.tiff, TIFFTAG_IMAGEDESCRIPTION, &description) || !description)
        throw Error(companionError(path, QStringLiteral("o arquivo não contém a lista de anotações")));
    try {
        return itemsFromXml(QByteArray(description));
    } catch (const Error& e) {
        // Reader's message is wrapped with the file's path.
        throw Error(companionError(path, e.message()));
    }
}

} // namespace sorvan
