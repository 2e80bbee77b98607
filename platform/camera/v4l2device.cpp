/*
 * Gives V4l2Device its reach into a video device's inputs and controls: the constructor opens a
 * file handle on the device node, every query and change goes through one table of three calls,
 * and the destructor closes the handle. The table is filled once, on first use, from libv4l2 when
 * it loads and from the kernel's open, close and ioctl otherwise. Queries on a closed device
 * answer an empty list or -1; changes on it, and changes the driver refuses, throw Error with the
 * system's reason.
 */
#include "platform/camera/v4l2device.h"

#include "platform/error.h"

#include <QtDebug>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace sorvan {

namespace {

// libv4l2 (with libv4lconvert) is loaded when a device is first opened here, not when the program
// starts. Should it be missing, the device is reached through the kernel's own calls: the inputs and
// the driver's controls are the same, only libv4l2's emulated controls are absent.
int kernelOpen(const char* file, int flags, ...) {
    // The variadic signature matches v4l2_open's type so this can fill the same pointer; only the
    // file and the flags are passed on.
    return ::open(file, flags);
}

int kernelIoctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    // Every request sent here carries exactly one pointer to its structure, so one argument is
    // read.
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    int result;
    // A call interrupted by a signal is repeated, so a signal arriving mid-query does not end an
    // enumeration early.
    do
        result = ::ioctl(fd, request, argument);
    while (result < 0 && errno == EINTR);
    return result;
}

// The three calls every method goes through; they start as the kernel's and are replaced only
// together.
struct V4l2Library {
    decltype(&v4l2_open) open = kernelOpen;
    decltype(&v4l2_close) close = ::close;
    decltype(&v4l2_ioctl) ioctl = kernelIoctl;
};

const V4l2Library& v4l2() {
    // A function-local static, so the library is looked up once, on the first call, and later
    // calls reuse the result.
    static const V4l2Library library = [] {
        V4l2Library l;
        void* handle = dlopen("libv4l2.so.0", RTLD_NOW | RTLD_GLOBAL);
        auto open = handle ? reinterpret_cast<decltype(&v4l2_open)>(dlsym(handle, "v4l2_open")) : nullptr;
        auto close = handle ? reinterpret_cast<decltype(&v4l2_close)>(dlsym(handle, "v4l2_close")) : nullptr;
        auto ioctl = handle ? reinterpret_cast<decltype(&v4l2_ioctl)>(dlsym(handle, "v4l2_ioctl")) : nullptr;
        // If any one symbol is missing, all three stay the kernel's, so open, close and ioctl come
        // from the same side.
        if (open && close && ioctl) {
            l.open = open;
            l.close = close;
            l.ioctl = ioctl;
        } else {
            // dlerror can return null, hence the fallback text.
            const char* why = dlerror();
            qWarning("libv4l2 could not be loaded (%s); devices are reached through the kernel's calls",
                     why ? why : "symbol missing");
        }
        return l;
    }();
    return library;
}

QString reason() {
    // Must be called right after the failed call, before anything else can change errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Driver names are fixed-size byte arrays that need not end in a zero byte; strnlen stops at the
// array's end, so a full 32-byte name gives 32 characters.
QString fromDriver(const __u8* text, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(text),
                             qsizetype(strnlen(reinterpret_cast<const char*>(text), size)));
}

} // namespace

V4l2Device::V4l2Device(const QByteArray& node) {
    // Anything not under /dev/ leaves m_fd at -1, and every method then treats the object as
    // closed. O_CLOEXEC keeps the handle out of programs started from this one.
    if (node.startsWith("/dev/"))
        m_fd = v4l2().open(node.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

V4l2Device::~V4l2Device() {
    if (m_fd >= 0)
        v4l2().close(m_fd);
}

QStringList V4l2Device::inputs() const {
    QStringList names;
    if (m_fd < 0)
        return names;
    // Inputs are numbered from 0; the first index the driver refuses ends the list, so a device
    // with three inputs answers 0, 1 and 2.
    for (__u32 i = 0;; ++i) {
        v4l2_input input{};
        input.index = i;
        if (v4l2().ioctl(m_fd, VIDIOC_ENUMINPUT, &input) < 0)
            break;
        names.append(fromDriver(input.name, sizeof input.name));
    }
    return names;
}

int V4l2Device::currentInput() const {
    int index = -1;
    // -1 both for a closed device and for a driver that cannot report its current input.
    if (m_fd < 0 || v4l2().ioctl(m_fd, VIDIOC_G_INPUT, &index) < 0)
        return -1;
    return index;
}

void V4l2Device::setInput(int index) {
    if (m_fd < 0)
        throw Error(QStringLiteral("O dispositivo não está conectado."));
    if (v4l2().ioctl(m_fd, VIDIOC_S_INPUT, &index) < 0)
        throw Error(QStringLiteral("O dispositivo recusou a entrada %1: %2").arg(index + 1).arg(reason()));
}

QList<CameraControl> V4l2Device::controls() const {
    QList<CameraControl> list;
    if (m_fd < 0)
        return list;
    v4l2_queryctrl query{};
    // The flag with id 0 asks for the first control; after each answer the flag is ORed into the
    // returned id so the driver gives the next, and the loop ends when it has none left.
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (v4l2().ioctl(m_fd, VIDIOC_QUERYCTRL, &query) == 0) {
        // Disabled and read-only controls, and types other than integer, boolean and menu, are
        // left out, as they cannot be set as one integer.
        const bool usable = !(query.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY)) &&
                            (query.type == V4L2_CTRL_TYPE_INTEGER || query.type == V4L2_CTRL_TYPE_BOOLEAN ||
                             query.type == V4L2_CTRL_TYPE_MENU);
        if (usable) {
            CameraControl c;
            c.id = query.id;
            c.name = fromDriver(query.name, sizeof query.name);
            c.kind = query.type == V4L2_CTRL_TYPE_BOOLEAN ? CameraControl::Kind::Boolean
                     : query.type == V4L2_CTRL_TYPE_MENU  ? CameraControl::Kind::Menu
                                                          : CameraControl::Kind::Integer;
            c.minimum = query.minimum;
            c.maximum = query.maximum;
            // A step of 0 from the driver becomes 1.
            c.step = std::max(1, query.step);
            c.defaultValue = query.default_value;
            v4l2_control value{};
            value.id = query.id;
            // A control whose value cannot be read shows its default.
            c.value = v4l2().ioctl(m_fd, VIDIOC_G_CTRL, &value) == 0 ? value.value : query.default_value;
            // Each index from minimum to maximum gets an entry; one the driver has no item for
            // gets its number as text, so items[i - minimum] always stands for value i.
            if (c.kind == CameraControl::Kind::Menu)
                for (int i = c.minimum; i <= c.maximum; ++i) {
                    v4l2_querymenu item{};
                    item.id = query.id;
                    item.index = __u32(i);
                    c.items.append(v4l2().ioctl(m_fd, VIDIOC_QUERYMENU, &item) == 0
                                       ? fromDriver(item.name, sizeof item.name)
                                       : QString::number(i));
                }
            list.append(c);
        }
        query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return list;
}

void V4l2Device::setControl(quint32 id, int value) {
    if (m_fd < 0)
        throw Error(QStringLiteral("O dispositivo não está conectado."));
    v4l2_control control{};
    control.id = id;
    control.value = value;
    if (v4l2().ioctl(m_fd, VIDIOC_S_CTRL, &control) < 0)
        throw Error(QStringLiteral("O dispositivo recusou o ajuste: %1").arg(reason()));
}

} // namespace sorvan
