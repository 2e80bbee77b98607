/*
 * Talks to scanners through SANE, loading the library by name at first use and resolving each
 * entry point into one shared table. initialiseSane initialises SANE once under a mutex and
 * remembers the outcome, and both listScanners and the Scanner constructor go through it before
 * asking SANE anything else. A Scanner owns one open device handle. options() and setOption()
 * translate SANE's descriptors and word-sized values to and from Qt types. scanFirstPage() runs
 * start, parameters and a read loop that feeds a PageAssembler, and every way out of it ends with
 * sane_cancel. cancel() may come from another thread and reaches SANE only while a scan is active.
 */
#include "platform/scanner/sanescanner.h"

#include <QByteArray>
#include <QMutex>
#include <QtDebug>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <sane/sane.h>
#include <sane/saneopts.h>
#include <thread>
#include <type_traits>
#include <vector>

namespace sorvan::scanner {

namespace {

// How long a scan that ends early waits before it cancels (see scanFirstPage).
constexpr int kSettleBeforeCancelMs = 50;

// SANE and what its backends bring (USB, XML, device enumeration) are loaded when a scanner is first
// asked for, not when the program starts: only the scanner method needs them. The library of the
// interface version this program was built against, found by its fixed name.
#define SORVAN_SANE_TEXT(x) #x
// Turns the major version into text, so a build against major 1 gives "libsane.so.1".
#define SORVAN_SANE_SONAME(major) "libsane.so." SORVAN_SANE_TEXT(major)

// Holds one entry point for each SANE call this file makes, each typed by decltype from sane.h's
// declaration, so calls through it check their arguments as direct calls would; failure stays
// empty only when every pointer was found.
struct SaneLibrary {
    decltype(&sane_init) init = nullptr;
    decltype(&sane_get_devices) getDevices = nullptr;
    decltype(&sane_open) open = nullptr;
    decltype(&sane_close) close = nullptr;
    decltype(&sane_get_option_descriptor) optionDescriptor = nullptr;
    decltype(&sane_control_option) controlOption = nullptr;
    decltype(&sane_get_parameters) parameters = nullptr;
    decltype(&sane_start) start = nullptr;
    decltype(&sane_read) read = nullptr;
    decltype(&sane_cancel) cancel = nullptr;
    decltype(&sane_strstatus) statusText = nullptr;
    QString failure; // why the library could not be used; empty when it can
};

// Loads the library once per process: one thread builds the static local, and every later caller
// on any thread gets the same table, including a failed one, which is never retried.
const SaneLibrary& sane() {
    static const SaneLibrary library = [] {
        SaneLibrary s;
        // RTLD_NOW resolves all of the library's symbols here, so a dependency that cannot be
        // resolved makes this dlopen fail rather than a later call.
        void* handle = dlopen(SORVAN_SANE_SONAME(SANE_CURRENT_MAJOR), RTLD_NOW | RTLD_GLOBAL);
        if (!handle) {
            const char* why = dlerror();
            // dlerror may return null; the library's name then stands as the reason.
            s.failure = QString::fromLocal8Bit(why ? why : SORVAN_SANE_SONAME(SANE_CURRENT_MAJOR));
            qWarning("SANE could not be loaded: %s", qPrintable(s.failure));
            return s;
        }
        bool complete = true;
        // Stores each symbol cast to the field's own pointer type; every lookup runs even after
        // one fails, and complete stays true only if all of them succeed.
        auto find = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            complete = complete && function;
        };
        find(s.init, "sane_init");
        find(s.getDevices, "sane_get_devices");
        find(s.open, "sane_open");
        find(s.close, "sane_close");
        find(s.optionDescriptor, "sane_get_option_descriptor");
        find(s.controlOption, "sane_control_option");
        find(s.parameters, "sane_get_parameters");
        find(s.start, "sane_start");
        find(s.read, "sane_read");
        find(s.cancel, "sane_cancel");
        find(s.statusText, "sane_strstatus");
        // With any symbol missing the table cannot be used; initialiseSane checks failure before
        // any pointer is called.
        if (!complete) {
            s.failure =
                QStringLiteral("%1 sem as funções do SANE").arg(SORVAN_SANE_SONAME(SANE_CURRENT_MAJOR));
            qWarning("SANE could not be loaded: %s", qPrintable(s.failure));
        }
        return s;
    }();
    return library;
}

// Reached only after initialiseSane has seen an empty failure, so statusText is present.
QString reason(SANE_Status status) {
    return QString::fromLocal8Bit(sane().statusText(status));
}

// Serialises the one-time sane_init across threads that open or list scanners at the same time.
QMutex& initMutex() {
    static QMutex mutex;
    return mutex;
}

// Words of SANE_TYPE_FIXED hold SANE's 16.16 fixed point, which SANE_UNFIX turns into a double;
// integer words are taken as they are.
double fromWord(const SANE_Option_Descriptor* d, SANE_Word w) {
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
}

// Does the reverse of fromWord; integer options are rounded, so 299.6 sets 300.
SANE_Word toWord(const SANE_Option_Descriptor* d, double v) {
    return d->type == SANE_TYPE_FIXED ? SANE_FIX(v) : SANE_Word(qRound(v));
}

} // namespace

QString ScannerInfo::description() const {
    return QStringLiteral("%1 %2 (%3)").arg(vendor, model, name);
}

// Keeps the outcome of the first sane_init: a failed init is reported again on every call and
// never retried, and a good one is never repeated.
bool initialiseSane(QString* why) {
    static bool initialised = false;
    static SANE_Status status = SANE_STATUS_GOOD;
    QMutexLocker lock(&initMutex());
    // Reports a library that did not load before sane_init is touched, because its pointer may be
    // null.
    if (!sane().failure.isEmpty()) {
        if (why)
            *why = sane().failure;
        return false;
    }
    if (!initialised) {
        SANE_Int version = 0;
        status = sane().init(&version, nullptr);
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
    // Passing SANE_FALSE for local_only asks for network devices as well as local ones.
    const SANE_Status status = sane().getDevices(&list, SANE_FALSE);
    if (status != SANE_STATUS_GOOD)
        throw ScannerError(reason(status));
    std::vector<ScannerInfo> scanners;
    // Walks the list up to its null terminator, and a null list counts as no scanners; each string
    // is copied into a QString, so nothing of SANE's list is kept.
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
    // Encodes the name in the local 8-bit encoding, the same one listScanners used to decode it.
    const SANE_Status status = sane().open(name.toLocal8Bit().constData(), &handle);
    if (status != SANE_STATUS_GOOD)
        throw ScannerError(reason(status));
    // Stores the handle only after a good open, so the destructor closes only a device that SANE
    // opened.
    m_handle = handle;
}

Scanner::~Scanner() {
    if (m_handle)
        sane().close(static_cast<SANE_Handle>(m_handle));
}

// Option 0 of a SANE device is its option count, so the search starts at 1 and ends at the first
// index without a descriptor; the first option with the name wins, and -1 means none has it.
int Scanner::optionIndex(const QString& name) const {
    const QByteArray wanted = name.toLatin1();
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane().optionDescriptor(static_cast<SANE_Handle>(m_handle), i);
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
        const SANE_Option_Descriptor* d = sane().optionDescriptor(handle, i);
        if (!d)
            break;
        // Skips nameless entries and group headings, which only arrange the backend's list and
        // carry no value.
        if (!d->name || !*d->name || d->type == SANE_TYPE_GROUP)
            continue;
        ScannerOption o;
        o.name = QString::fromLatin1(d->name);
        o.title = QString::fromLocal8Bit(d->title ? d->title : d->name);
        // Counts an option as active only when it is both not inactive and settable by software,
        // the same condition setOption demands.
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
            // Treats an option as a Number only when it fills a single word; one whose size spans
            // several words is Other, and its value is not read.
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
            // Element 0 of a word list holds its length, so the values are elements 1 through that
            // count.
            for (int k = 1; k <= d->constraint.word_list[0]; ++k)
                o.numberChoices.append(fromWord(d, d->constraint.word_list[k]));
        } else if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
            o.hasRange = true;
            o.minimum = fromWord(d, d->constraint.range->min);
            o.maximum = fromWord(d, d->constraint.range->max);
            // A quant of 0 becomes step 0, which the header reads as any value.
            o.step = fromWord(d, d->constraint.range->quant);
        }
        if (SANE_OPTION_IS_ACTIVE(d->cap) && o.kind != ScannerOption::Kind::Other) {
            // Makes the buffer at least one word plus one more byte than the option, all zeroed,
            // so a string the backend fills to full size still ends in a terminator, and a word
            // can be read even from a smaller option.
            QByteArray buffer(qMax<int>(d->size, int(sizeof(SANE_Word))) + 1, '\0');
            // A value that cannot be read stays an invalid QVariant, and the option is still
            // listed.
            if (sane().controlOption(handle, i, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) ==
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
    // Reads every option afresh from the device, so the answer reflects earlier setOption calls; a
    // matching option that is inactive yields the empty default.
    for (ScannerOption& o : options())
        if (o.name == name && o.active)
            return o;
    return {};
}

void Scanner::setOption(const QString& name, const QVariant& value) {
    auto handle = static_cast<SANE_Handle>(m_handle);
    // Looks the option up by name on each call, since setting one option may change which others
    // are active.
    const int index = optionIndex(name);
    const SANE_Option_Descriptor* d = index < 0 ? nullptr : sane().optionDescriptor(handle, index);
    if (!d || !SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap))
        throw ScannerError(QStringLiteral("O scanner não oferece a opção \"%1\".").arg(name));
    QByteArray buffer(qMax<int>(d->size, int(sizeof(SANE_Word))) + 1, '\0');
    if (d->type == SANE_TYPE_STRING) {
        // Cuts the text to one byte short of the option's size, leaving the zeroed terminator in
        // place: an option of size 10 keeps at most 9 bytes.
        const QByteArray text = value.toString().toLocal8Bit().left(qMax(0, d->size - 1));
        std::memcpy(buffer.data(), text.constData(), size_t(text.size()));
    } else {
        // Converts numbers into the option's own form through toWord, so a fixed option receives a
        // 16.16 word and an integer option a rounded one.
        const SANE_Word w = d->type == SANE_TYPE_BOOL ? (value.toBool() ? SANE_TRUE : SANE_FALSE)
                                                      : toWord(d, value.toDouble());
        std::memcpy(buffer.data(), &w, sizeof w);
    }
    // Does not ask for the info flags; callers re-read options() to see what the backend changed.
    const SANE_Status status =
        sane().controlOption(handle, index, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
    if (status != SANE_STATUS_GOOD)
        throw ScannerError(QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(d->title), reason(status)));
}

void Scanner::cancel() {
    // Sets the flag before taking the lock, so a scan between its reads sees it even when SANE
    // itself is not called.
    m_cancelled = true;
    const std::lock_guard lock(m_activeGuard);
    if (m_active)
        sane().cancel(static_cast<SANE_Handle>(m_handle));
}

Scanner::Result Scanner::scanFirstPage(PageSink& sink, const std::function<void(int)>& progress) {
    auto handle = static_cast<SANE_Handle>(m_handle);
    // Starts each scan uncancelled, so a cancel() made before this call has no effect on it.
    m_cancelled = false;
    {
        const std::lock_guard lock(m_activeGuard);
        m_active = true;
    }
    // The scan ends here whatever happens: a document feeder stops after its first page. From
    // here on a cancel from another thread leaves SANE alone: this is the scan's last call, and
    // if the backend never comes back from it, only this thread waits.
    //
    // A scan that ends before its page is complete (an error, an empty page, a cancel) waits a moment
    // first. Backends built on SANE's thread helper read the page on a thread of their own, which
    // sane_cancel ends asynchronously, at whatever instruction it is: caught inside the memory
    // allocator, just after sane_start, it would leave the allocator's lock held for good, and a later
    // thread of this program would wait on it forever. The moment lets that thread get past its start.
    struct EndScan {
        Scanner* scanner;
        SANE_Handle h;
        bool complete = false;
        // Runs on every way out of the scan, whether return or throw; m_active is cleared under
        // the guard first, so no cancel() from another thread can call SANE once this closing
        // sane_cancel is due.
        ~EndScan() {
            {
                const std::lock_guard lock(scanner->m_activeGuard);
                scanner->m_active = false;
            }
            // complete is set only once the page has ended whole, so every other way out takes the
            // settle wait.
            if (!complete)
                std::this_thread::sleep_for(std::chrono::milliseconds(kSettleBeforeCancelMs));
            sane().cancel(h);
        }
    } endScan{this, handle};

    SANE_Status status = sane().start(handle);
    // Honours a cancel() that arrived during sane_start even if the backend reported success.
    if (status == SANE_STATUS_CANCELLED || m_cancelled)
        return Result::Cancelled;
    if (status != SANE_STATUS_GOOD)
        throw ScannerError(reason(status));
    SANE_Parameters p{};
    status = sane().parameters(handle, &p);
    if (status != SANE_STATUS_GOOD)
        throw ScannerError(reason(status));
    // Accepts only single-frame grey or RGB pages; a page delivered as separate frames, with
    // last_frame false, is refused.
    if ((p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB) || !p.last_frame)
        throw ScannerError(QStringLiteral("O scanner entrega a imagem num formato não suportado."));

    // Passes a line count from SANE that is not positive on as -1, the unknown height that
    // PageAssembler accepts.
    PageAssembler page(PageFormat{p.pixels_per_line, p.lines > 0 ? p.lines : -1, p.bytes_per_line, p.depth,
                                  p.format == SANE_FRAME_RGB},
                       sink);
    int lastPercent = -1;
    // Whole lines go from this buffer to the sink as soon as they are read.
    std::vector<SANE_Byte> buffer(size_t(std::max(p.bytes_per_line, 256 * 1024)));
    for (;;) {
        SANE_Int length = 0;
        status = sane().read(handle, buffer.data(), SANE_Int(buffer.size()), &length);
        // Checks for a cancel after each read, so the scan stops within one read of a cancel().
        if (m_cancelled || status == SANE_STATUS_CANCELLED)
            return Result::Cancelled;
        if (status == SANE_STATUS_EOF)
            break;
        if (status != SANE_STATUS_GOOD)
            throw ScannerError(reason(status));
        // The assembler keeps any part of a line that spans two reads.
        page.receive(buffer.data(), length);
        // Reports progress only when the whole percent changes; with an unknown height percent()
        // stays 0 until the final 100.
        if (progress && page.percent() != lastPercent)
            progress(lastPercent = page.percent());
    }
    // end() throws for an empty or short page, leaving complete false so that the closing cancel
    // waits first.
    page.end();
    endScan.complete = true;
    if (progress)
        progress(100);
    return Result::Page;
}

// Collects the page in an ImagePage and copies it out only when a page arrived; on Cancelled,
// `page` is left as it was.
Scanner::Result Scanner::scanFirstPage(QImage* page, const std::function<void(int)>& progress) {
    ImagePage whole;
    const Result result = scanFirstPage(whole, progress);
    if (result == Result::Page)
        *page = whole.image();
    return result;
}

} // namespace sorvan::scanner
