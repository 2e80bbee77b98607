#include "platform/scanner/sanescanner.h"

#include <QByteArray>
#include <QMutex>
#include <cstring>
#include <sane/sane.h>
#include <sane/saneopts.h>
#include <sys/mman.h>

namespace sorvan::scanner {

namespace {

QString reason(SANE_Status status) {
    return QString::fromLocal8Bit(sane_strstatus(status));
}

QMutex& initMutex() {
    static QMutex mutex;
    return mutex;
}

// A picture whose memory is mapped and filled with pages in one go: a scanned page is tens of
// megabytes, and touching fresh memory a page at a time costs more than the scan itself.
struct Mapping {
    void* address;
    size_t size;
};

void releaseMapping(void* info) {
    auto* mapping = static_cast<Mapping*>(info);
    munmap(mapping->address, mapping->size);
    delete mapping;
}

QImage mappedImage(int width, int height, int bytesPerLine, QImage::Format format) {
    const size_t size = size_t(bytesPerLine) * size_t(height);
    void* address =
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (address == MAP_FAILED)
        return {};
    return QImage(static_cast<uchar*>(address), width, height, bytesPerLine, format, releaseMapping,
                  new Mapping{address, size});
}

double fromWord(const SANE_Option_Descriptor* d, SANE_Word w) {
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
}

SANE_Word toWord(const SANE_Option_Descriptor* d, double v) {
    return d->type == SANE_TYPE_FIXED ? SANE_FIX(v) : SANE_Word(qRound(v));
}

} // namespace

QString ScannerInfo::description() const {
    return QStringLiteral("%1 %2 (%3)").arg(vendor, model, name);
}

bool initialiseSane(QString* why) {
    static bool initialised = false;
    static SANE_Status status = SANE_STATUS_GOOD;
    QMutexLocker lock(&initMutex());
    if (!initialised) {
        SANE_Int version = 0;
        status = sane_init(&version, nullptr);
        initialised = true;
    }
    if (status != SANE_STATUS_GOOD && why)
        *why = reason(status);
    return status == SANE_STATUS_GOOD;
}

std::vector<ScannerInfo> listScanners() {
    QString why;
    if (!initialiseSane(&why))
        throw ScannerError(why);
    const SANE_Device** list = nullptr;
    const SANE_Status status = sane_get_devices(&list, SANE_FALSE);
    if (status != SANE_STATUS_GOOD)
        throw ScannerError(reason(status));
    std::vector<ScannerInfo> scanners;
    for (int i = 0; list && list[i]; ++i)
        scanners.push_back({QString::fromLocal8Bit(list[i]->name), QString::fromLocal8Bit(list[i]->vendor),
                            QString::fromLocal8Bit(list[i]->model), QString::fromLocal8Bit(list[i]->type)});
    return scanners;
}

Scanner::Scanner(const QString& name) {
    QString why;
    if (!initialiseSane(&why))
        throw ScannerError(why);
    SANE_Handle handle = nullptr;
    const SANE_Status status = sane_open(name.toLocal8Bit().constData(), &handle);
    if (status != SANE_STATUS_GOOD)
        throw ScannerError(reason(status));
    m_handle = handle;
}

Scanner::~Scanner() {
    if (m_handle)
        sane_close(static_cast<SANE_Handle>(m_handle));
}

int Scanner::optionIndex(const QString& name) const {
    const QByteArray wanted = name.toLatin1();
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(static_cast<SANE_Handle>(m_handle), i);
        if (!d)
            return -1;
        if (d->name && wanted == d->name)
            return i;
    }
}

std::vector<ScannerOption> Scanner::options() const {
    std::vector<ScannerOption> result;
    auto handle = static_cast<SANE_Handle>(m_handle);
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
        if (!d)
            break;
        if (!d->name || !*d->name || d->type == SANE_TYPE_GROUP)
            continue;
        ScannerOption o;
        o.name = QString::fromLatin1(d->name);
        o.title = QString::fromLocal8Bit(d->title ? d->title : d->name);
        o.active = SANE_OPTION_IS_ACTIVE(d->cap) && SANE_OPTION_IS_SETTABLE(d->cap);
        o.millimetre = d->unit == SANE_UNIT_MM;
        o.dpi = d->unit == SANE_UNIT_DPI;
        switch (d->type) {
        case SANE_TYPE_STRING:
            o.kind = ScannerOption::Kind::Text;
            break;
        case SANE_TYPE_BOOL:
            o.kind = ScannerOption::Kind::Boolean;
            break;
        case SANE_TYPE_INT:
        case SANE_TYPE_FIXED:
            o.kind = d->size == SANE_Int(sizeof(SANE_Word)) ? ScannerOption::Kind::Number
                                                            : ScannerOption::Kind::Other;
            break;
        default:
            o.kind = ScannerOption::Kind::Other;
        }
        if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
            for (int k = 0; d->constraint.string_list[k]; ++k)
                o.textChoices.append(QString::fromLocal8Bit(d->constraint.string_list[k]));
        } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
            for (int k = 1; k <= d->constraint.word_list[0]; ++k)
                o.numberChoices.append(fromWord(d, d->constraint.word_list[k]));
        } else if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
            o.hasRange = true;
            o.minimum = fromWord(d, d->constraint.range->min);
            o.maximum = fromWord(d, d->constraint.range->max);
            o.step = fromWord(d, d->constraint.range->quant);
        }
        if (SANE_OPTION_IS_ACTIVE(d->cap) && o.kind != ScannerOption::Kind::Other) {
            QByteArray buffer(qMax<int>(d->size, int(sizeof(SANE_Word))) + 1, '\0');
            if (sane_control_option(handle, i, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) ==
                SANE_STATUS_GOOD) {
                SANE_Word w = 0;
                std::memcpy(&w, buffer.constData(), sizeof w);
                if (o.kind == ScannerOption::Kind::Text)
                    o.value = QString::fromLocal8Bit(buffer.constData());
                else if (o.kind == ScannerOption::Kind::Boolean)
                    o.value = w == SANE_TRUE;
                else
                    o.value = fromWord(d, w);
            }
        }
        result.push_back(std::move(o));
    }
    return result;
}

ScannerOption Scanner::option(const QString& name) const {
    for (ScannerOption& o : options())
        if (o.name == name && o.active)
            return o;
    return {};
}

void Scanner::setOption(const QString& name, const QVariant& value) {
    auto handle = static_cast<SANE_Handle>(m_handle);
    const int index = optionIndex(name);
    const SANE_Option_Descriptor* d = index < 0 ? nullptr : sane_get_option_descriptor(handle, index);
    if (!d || !SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap))
        throw ScannerError(QStringLiteral("O scanner não oferece a opção \"%1\".").arg(name));
    QByteArray buffer(qMax<int>(d->size, int(sizeof(SANE_Word))) + 1, '\0');
    if (d->type == SANE_TYPE_STRING) {
        const QByteArray text = value.toString().toLocal8Bit().left(qMax(0, d->size - 1));
        std::memcpy(buffer.data(), text.constData(), size_t(text.size()));
    } else {
        const SANE_Word w = d->type == SANE_TYPE_BOOL ? (value.toBool() ? SANE_TRUE : SANE_FALSE)
                                                      : toWord(d, value.toDouble());
        std::memcpy(buffer.data(), &w, sizeof w);
    }
    const SANE_Status status =
        sane_control_option(handle, index, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
    if (status != SANE_STATUS_GOOD)
        throw ScannerError(QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(d->title), reason(status)));
}

void Scanner::cancel() {
    m_cancelled = true;
    sane_cancel(static_cast<SANE_Handle>(m_handle));
}

Scanner::Result Scanner::scanFirstPage(QImage* page, const std::function<void(int)>& progress) {
    auto handle = static_cast<SANE_Handle>(m_handle);
    m_cancelled = false;
    // The scan ends here whatever happens: a document feeder stops after its first page.
    struct EndScan {
        SANE_Handle h;
        ~EndScan() { sane_cancel(h); }
    } endScan{handle};

    SANE_Status status = sane_start(handle);
    if (status == SANE_STATUS_CANCELLED || m_cancelled)
        return Result::Cancelled;
    if (status != SANE_STATUS_GOOD)
        throw ScannerError(reason(status));
    SANE_Parameters p{};
    status = sane_get_parameters(handle, &p);
    if (status != SANE_STATUS_GOOD)
        throw ScannerError(reason(status));
    if ((p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB) || !p.last_frame ||
        (p.depth != 1 && p.depth != 8 && p.depth != 16) || p.bytes_per_line <= 0 || p.pixels_per_line <= 0)
        throw ScannerError(QStringLiteral("O scanner entrega a imagem num formato não suportado."));

    const qint64 expected = p.lines > 0 ? qint64(p.bytes_per_line) * p.lines : -1;
    const bool colour = p.format == SANE_FRAME_RGB;
    const int channels = colour ? 3 : 1;
    const QImage::Format format = colour ? QImage::Format_RGB888 : QImage::Format_Grayscale8;
    int lastPercent = -1;
    auto report = [&](qint64 done) {
        if (progress && expected > 0) {
            const int percent = int(qMin<qint64>(100, done * 100 / expected));
            if (percent != lastPercent)
                progress(lastPercent = percent);
        }
    };

    // The common case, 8 bits a sample and the height known: the scanner's lines go straight into the
    // picture, with no copy of the page in between.
    if (p.depth == 8 && p.lines > 0 && p.bytes_per_line == p.pixels_per_line * channels) {
        QImage image = mappedImage(p.pixels_per_line, p.lines, p.bytes_per_line, format);
        if (image.isNull())
            throw ScannerError(QStringLiteral("Memória insuficiente para a página digitalizada."));
        if (image.bytesPerLine() == p.bytes_per_line) {
            uchar* bits = image.bits();
            qint64 done = 0;
            for (;;) {
                SANE_Int length = 0;
                const auto room = SANE_Int(qMin<qint64>(expected - done, 1 << 20));
                if (room == 0) {
                    // The page is complete; a well-behaved scanner has nothing more than EOF to say.
                    break;
                }
                status = sane_read(handle, bits + done, room, &length);
                if (m_cancelled || status == SANE_STATUS_CANCELLED)
                    return Result::Cancelled;
                if (status == SANE_STATUS_EOF)
                    break;
                if (status != SANE_STATUS_GOOD)
                    throw ScannerError(reason(status));
                done += length;
                report(done);
            }
            if (done == 0)
                throw ScannerError(QStringLiteral("O scanner não entregou nenhuma imagem."));
            if (done < expected)
                throw ScannerError(QStringLiteral("A página chegou incompleta (%1 de %2 linhas).")
                                       .arg(done / p.bytes_per_line)
                                       .arg(p.lines));
            *page = std::move(image);
            if (progress)
                progress(100);
            return Result::Page;
        }
    }

    QByteArray data;
    if (expected > 0)
        data.reserve(expected);
    QByteArray chunk(256 * 1024, '\0');
    for (;;) {
        SANE_Int length = 0;
        status =
            sane_read(handle, reinterpret_cast<SANE_Byte*>(chunk.data()), SANE_Int(chunk.size()), &length);
        if (m_cancelled || status == SANE_STATUS_CANCELLED)
            return Result::Cancelled;
        if (status == SANE_STATUS_EOF)
            break;
        if (status != SANE_STATUS_GOOD)
            throw ScannerError(reason(status));
        data.append(chunk.constData(), length);
        report(data.size());
    }
    const int lines = int(data.size() / p.bytes_per_line);
    if (lines == 0)
        throw ScannerError(QStringLiteral("O scanner não entregou nenhuma imagem."));
    if (expected > 0 && data.size() < expected)
        throw ScannerError(
            QStringLiteral("A página chegou incompleta (%1 de %2 linhas).").arg(lines).arg(p.lines));

    QImage image(p.pixels_per_line, lines, format);
    if (image.isNull())
        throw ScannerError(QStringLiteral("Memória insuficiente para a página digitalizada."));
    for (int y = 0; y < lines; ++y) {
        const auto* in = reinterpret_cast<const uchar*>(data.constData()) + qint64(y) * p.bytes_per_line;
        uchar* out = image.scanLine(y);
        if (p.depth == 8) {
            std::memcpy(out, in, size_t(p.pixels_per_line) * size_t(channels));
        } else if (p.depth == 16) {
            const auto* in16 = reinterpret_cast<const quint16*>(in); // SANE gives the machine's order
            for (int i = 0; i < p.pixels_per_line * channels; ++i)
                out[i] = uchar(in16[i] >> 8);
        } else {
            // Line art: one bit per sample, the first sample in the high bit, 1 is black.
            for (int i = 0; i < p.pixels_per_line * channels; ++i)
                out[i] = (in[i / 8] & (0x80 >> (i % 8))) ? 0 : 255;
        }
    }
    *page = std::move(image);
    if (progress)
        progress(100);
    return Result::Page;
}

} // namespace sorvan::scanner
