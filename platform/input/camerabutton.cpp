/*
 * Finds the input event device that belongs to the same USB device as a camera's video node, and
 * turns the camera key it reports into one pressed() signal per press. cameraButtonNode does the
 * search through udev. CameraButton takes that search and an opener as functions, and evdevOpener
 * supplies the default opener, which reads the kernel's event device with libevdev. watch() starts
 * over for each new video node; stop() and the reader's lost signal clear the state so the same
 * node can be watched again. A failed open is reported through unavailable().
 */
#include "platform/input/camerabutton.h"

#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <libudev.h>
#include <linux/input-event-codes.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvan {

InputEventReader::~InputEventReader() = default;

namespace {

// libudev's objects, released with their own unref functions.
struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
};
template <typename T> using UdevPtr = std::unique_ptr<T, UdevDeleter>;

// The kernel's event device, read with libevdev whenever the descriptor has something.
class EvdevReader final : public InputEventReader {
public:
    EvdevReader(int fd, libevdev* device)
        : m_fd(fd), m_device(device), m_notifier(fd, QSocketNotifier::Read) {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] { readAll(); });
    }
    ~EvdevReader() override {
        m_notifier.setEnabled(false);
        libevdev_free(m_device);
        ::close(m_fd);
    }

private:
    void readAll() {
        input_event ev{};
        unsigned flag = LIBEVDEV_READ_FLAG_NORMAL;
        // Reading continues until the descriptor has nothing more (-EAGAIN), so a single
        // activation passes on every queued event.
        for (;;) {
            const int rc = libevdev_next_event(m_device, flag, &ev);
            if (rc == LIBEVDEV_READ_STATUS_SYNC) {
                // Events were dropped: libevdev now hands the changes that bring the state up to date.
                flag = LIBEVDEV_READ_FLAG_SYNC;
                emit eventRead(InputEvent{ev.type, ev.code, ev.value});
                continue;
            }
            if (rc == LIBEVDEV_READ_STATUS_SUCCESS) {
                emit eventRead(InputEvent{ev.type, ev.code, ev.value});
                continue;
            }
            // The resync is finished once it runs dry; normal reading resumes for any events still
            // queued.
            if (rc == -EAGAIN && flag == LIBEVDEV_READ_FLAG_SYNC) {
                flag = LIBEVDEV_READ_FLAG_NORMAL;
                continue;
            }
            if (rc != -EAGAIN) { // the device is gone
                // Disabled so that no further activation tries to read a device that has failed.
                m_notifier.setEnabled(false);
                emit lost();
            }
            return;
        }
    }

    int m_fd;
    libevdev* m_device;
    QSocketNotifier m_notifier;
};

} // namespace

InputEventOpener evdevOpener() {
    // error and errorCode are written on every failure without a null check, so callers must pass
    // both.
    return [](const QString& node, QString* error, int* errorCode) -> std::unique_ptr<InputEventReader> {
        // Non-blocking, so that libevdev_next_event returns -EAGAIN instead of stalling the GUI
        // thread once the queue is empty.
        const int fd = ::open(QFile::encodeName(node).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            *errorCode = errno;
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return nullptr;
        }
        libevdev* device = nullptr;
        const int rc = libevdev_new_from_fd(fd, &device);
        // libevdev reports failure as a negative errno; the descriptor is closed here because no
        // reader owns it yet.
        if (rc < 0) {
            ::close(fd);
            *errorCode = -rc;
            *error = QString::fromLocal8Bit(std::strerror(-rc));
            return nullptr;
        }
        return std::make_unique<EvdevReader>(fd, device);
    };
}

QString cameraButtonNode(const QString& videoNode) {
    struct stat info {};
    // Anything that is not an existing character device, such as an empty path, a plain file or a
    // missing node, has no button.
    if (videoNode.isEmpty() || ::stat(QFile::encodeName(videoNode).constData(), &info) != 0 ||
        !S_ISCHR(info.st_mode))
        return {};
    UdevPtr<udev> context(udev_new());
    if (!context)
        return {};
    UdevPtr<udev_device> video(udev_device_new_from_devnum(context.get(), 'c', info.st_rdev));
    if (!video)
        return {};
    // The camera itself: the USB device the video interface belongs to (not borrowed: owned by video).
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(video.get(), "usb", "usb_device");
    if (!usb)
        return {};
    const char* usbPath = udev_device_get_syspath(usb);
    UdevPtr<udev_enumerate> inputs(udev_enumerate_new(context.get()));
    udev_enumerate_add_match_subsystem(inputs.get(), "input");
    udev_enumerate_add_match_sysname(inputs.get(), "event*");
    udev_enumerate_scan_devices(inputs.get());
    udev_list_entry* entry = nullptr;
    // The first event device whose USB device ancestor has the camera's sysfs path is taken;
    // devices not on USB have no such ancestor and are skipped.
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(inputs.get())) {
        UdevPtr<udev_device> input(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        if (!input)
            continue;
        udev_device* owner = udev_device_get_parent_with_subsystem_devtype(input.get(), "usb", "usb_device");
        const char* node = udev_device_get_devnode(input.get());
        if (owner && node && std::strcmp(udev_device_get_syspath(owner), usbPath) == 0)
            return QString::fromLocal8Bit(node);
    }
    return {};
}

CameraButton::CameraButton(std::function<QString(const QString&)> findNode, InputEventOpener open,
                           QObject* parent)
    : QObject(parent), m_findNode(std::move(findNode)), m_open(std::move(open)) {}

CameraButton::~CameraButton() = default;

void CameraButton::stop() {
    m_reader.reset();
    m_video.clear();
    m_node.clear();
    m_held = false;
}

void CameraButton::watch(const QString& videoNode) {
    // The same camera again: already read, or already found without a button, or already said why not.
    if (videoNode == m_video)
        return;
    stop();
    m_video = videoNode;
    if (videoNode.isEmpty())
        return;
    const QString node = m_findNode(videoNode);
    if (node.isEmpty())
        return; // a camera without a button of its own
    QString error;
    int code = 0;
    // On failure m_video keeps the node, so watching the same camera again neither retries nor
    // repeats the message.
    m_reader = m_open(node, &error, &code);
    if (!m_reader) {
        emit unavailable(
            code == EACCES || code == EPERM
                ? QStringLiteral("O botão da câmera não pode ser usado: sem permissão para ler %1 "
                                 "(o usuário precisa pertencer ao grupo \"input\").")
                      .arg(node)
                : QStringLiteral("O botão da câmera não pode ser usado: %1 (%2).").arg(error, node));
        return;
    }
    m_node = node;
    connect(m_reader.get(), &InputEventReader::eventRead, this, &CameraButton::onEvent);
    connect(m_reader.get(), &InputEventReader::lost, this, [this] {
        // Unplugged: nothing more to read. The same camera, plugged again and connected, is watched anew.
        m_reader.release()->deleteLater();
        m_node.clear();
        m_video.clear();
        m_held = false;
    });
}

void CameraButton::onEvent(const InputEvent& event) {
    if (event.type != EV_KEY || event.code != KEY_CAMERA)
        return;
    // m_held stops a press that arrives after a lost release from sending a second signal: values
    // 1, 2, 2, 0, 1 give two pressed() signals, and 1, 1, 0 gives one.
    if (event.value == 1 && !m_held) {
        m_held = true;
        emit pressed();
    } else if (event.value == 0) {
        m_held = false;
    }
    // 2: the button held down, repeated by the kernel.
}

} // namespace sorvan
