/*
 * Implements CameraSource on Qt Multimedia, adding direct V4L2 checks and a V4l2Device for inputs
 * and controls. Devices are numbered in the natural order of their ids, so every method that takes
 * an index rebuilds that order through orderedDevices. openFormat closes any earlier camera,
 * checks that the device is free, picks a format, and wires camera, session and sink before
 * starting. Failures found before start reach the caller through failLater on a later event-loop
 * turn. m_generation, which close increments, drops a failure queued for an earlier opening.
 * Frames arrive in onFrame and are emitted as RGB32 images, and a camera error closes everything
 * and emits failed.
 */
#include "platform/camera/qtcamerasource.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <algorithm>
#include <cctype>
#include <cmath>

#include <cerrno>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace sorvan {

namespace {

// The formats of one resolution, best first: highest frame rate, then uncompressed before
// motion JPEG (less work per frame for the same picture).
QCameraFormat bestFormat(const QCameraDevice& device, const QSize& resolution,
                         const QString& pixelFormat = {}) {
    // A null format is returned when no format matches the size and the pixel format, if one was
    // given.
    QCameraFormat best;
    for (const QCameraFormat& f : device.videoFormats()) {
        if (f.resolution() != resolution)
            continue;
        if (!pixelFormat.isEmpty() && QVideoFrameFormat::pixelFormatToString(f.pixelFormat()) != pixelFormat)
            continue;
        const bool compressed = f.pixelFormat() == QVideoFrameFormat::Format_Jpeg;
        // A higher maximum rate always wins, so 60 fps motion JPEG beats 30 fps YUYV. At equal
        // rates an uncompressed format replaces a JPEG one, so 30 fps YUYV beats 30 fps JPEG.
        if (best.isNull() || f.maxFrameRate() > best.maxFrameRate() ||
            (f.maxFrameRate() == best.maxFrameRate() && !compressed &&
             best.pixelFormat() == QVideoFrameFormat::Format_Jpeg))
            best = f;
    }
    return best;
}

// The size a device is opened at when nothing is asked for: the largest it offers up to full HD
// (larger sizes of webcams come at a few frames per second), else the smallest. It is set
// explicitly, so that the mode in use is known when a frame rate is asked for.
QSize defaultResolution(const QCameraDevice& device) {
    // Sizes 640x480, 1920x1080 and 3840x2160 give 1920x1080, and sizes 2560x1440 and 3840x2160
    // alone give 2560x1440. A device with no formats gives an invalid QSize.
    QSize chosen;
    for (const QCameraFormat& f : device.videoFormats()) {
        const QSize size = f.resolution();
        const qint64 area = qint64(size.width()) * size.height();
        const qint64 chosenArea = qint64(chosen.width()) * chosen.height();
        const bool fits = area <= qint64(1920) * 1080;
        // chosen starts as an invalid size, so it counts as fitting only once a real size has been
        // taken.
        const bool chosenFits = chosen.isValid() && chosenArea <= qint64(1920) * 1080;
        if (!chosen.isValid() || (fits && (!chosenFits || area > chosenArea)) ||
            (!fits && !chosenFits && area < chosenArea))
            chosen = size;
    }
    return chosen;
}

// Owns a descriptor and closes it on destruction, or does nothing when it is negative, as after a
// failed open. Copying is deleted so the descriptor cannot be closed twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

bool isVideoDeviceBusy(const QByteArray& id) {
    if (!id.startsWith("/dev/"))
        return false;
    // O_NONBLOCK keeps the open from waiting on the device.
    FileDescriptor fd(::open(id.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return errno == EBUSY;
    // Asking to free the buffers is harmless for a device nobody streams from, and refused with
    // EBUSY while another file handle owns them.
    v4l2_requestbuffers request{};
    request.count = 0;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    // A successful request, or a refusal for any reason other than EBUSY, counts as not busy.
    return ::ioctl(fd.get(), VIDIOC_REQBUFS, &request) < 0 && errno == EBUSY;
}

QtCameraSource::QtCameraSource(QObject* parent)
    : CameraSource(parent), m_mediaDevices(new QMediaDevices(this)) {
    // A change in the system's video inputs is passed on as devicesChanged.
    connect(m_mediaDevices, &QMediaDevices::videoInputsChanged, this, &CameraSource::devicesChanged);
}

QtCameraSource::~QtCameraSource() {
    close();
}

namespace {

// Runs of digits compare by their value, everything else byte by byte. (QCollator's numeric mode
// is not available on every build of Qt, so it is done here.)
bool naturalLess(const QByteArray& a, const QByteArray& b) {
    // Compares "/dev/video2" with "/dev/video10" by reaching the digit runs "2" and "10" at the
    // same offset; the shorter run is the smaller number, so the result is true.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(uchar(a[i])) && std::isdigit(uchar(b[j]))) {
            qsizetype endA = i, endB = j;
            while (endA < a.size() && std::isdigit(uchar(a[endA])))
                ++endA;
            while (endB < b.size() && std::isdigit(uchar(b[endB])))
                ++endB;
            // Leading zeros do not count; then the longer run is the larger number.
            QByteArray numberA = a.mid(i, endA - i), numberB = b.mid(j, endB - j);
            // At least one digit is kept, so "000" becomes "0".
            while (numberA.size() > 1 && numberA.startsWith('0'))
                numberA.remove(0, 1);
            while (numberB.size() > 1 && numberB.startsWith('0'))
                numberB.remove(0, 1);
            // Once leading zeros are gone, runs of equal length compare byte by byte in the same
            // order as their values.
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size();
            if (numberA != numberB)
                return numberA < numberB;
            // Equal values such as "07" and "7" continue after their runs, so i and j can differ
            // from here on.
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return uchar(a[i]) < uchar(b[j]);
        ++i;
        ++j;
    }
    // When one side runs out, the one with less left is smaller: "cam" comes before "cam1". Equal
    // remainders give false, so the two are equivalent.
    return a.size() - i < b.size() - j;
}

} // namespace

void sortDeviceIds(QList<QByteArray>& ids) {
    // A stable sort keeps the system's order among equivalent ids.
    std::stable_sort(ids.begin(), ids.end(), naturalLess);
}

// The system's enumeration order is not guaranteed to be the same at every run, so the devices are
// put in the natural order of their ids: index 0 is the machine's first camera, as the laboratory
// knows it, at every start.
QList<QCameraDevice> QtCameraSource::orderedDevices() const {
    const QList<QCameraDevice> found = QMediaDevices::videoInputs();
    QList<QByteArray> ids;
    for (const QCameraDevice& d : found)
        ids.append(d.id());
    sortDeviceIds(ids);
    QList<QCameraDevice> list;
    // The contains check stops a device from being added twice when its id appears more than once
    // in ids.
    for (const QByteArray& id : ids)
        for (const QCameraDevice& d : found)
            if (d.id() == id && !list.contains(d))
                list.append(d);
    return list;
}

QList<CameraDeviceInfo> QtCameraSource::devices() const {
    QList<CameraDeviceInfo> result;
    for (const QCameraDevice& d : orderedDevices())
        result.append({QString::fromUtf8(d.id()), d.description()});
    return result;
}

QList<QSize> QtCameraSource::resolutions(int device) const {
    const QList<QCameraDevice> list = orderedDevices();
    // An index out of range gives an empty list, here and in the other index-taking methods.
    if (device < 0 || device >= list.size())
        return {};
    QList<QSize> sizes;
    for (const QCameraFormat& f : list[device].videoFormats())
        if (!sizes.contains(f.resolution()))
            sizes.append(f.resolution());
    // Sizes are sorted largest area first. The order of equal areas is unspecified, since
    // std::sort is not stable.
    std::sort(sizes.begin(), sizes.end(), [](const QSize& a, const QSize& b) {
        return qint64(a.width()) * a.height() > qint64(b.width()) * b.height();
    });
    return sizes;
}

QStringList QtCameraSource::pixelFormats(int device) const {
    const QList<QCameraDevice> list = orderedDevices();
    if (device < 0 || device >= list.size())
        return {};
    QStringList names;
    for (const QCameraFormat& f : list[device].videoFormats()) {
        // Names are kept once each, in the order of the device's formats.
        const QString name = QVideoFrameFormat::pixelFormatToString(f.pixelFormat());
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

namespace {

constexpr int kCommonRates[] = {5, 10, 15, 20, 25, 30, 60};

bool coversRate(const QCameraFormat& f, int fps) {
    // A tolerance of 0.01 at each end lets a range reported as up to 29.999 still cover 30.
    return f.minFrameRate() <= fps + 0.01f && fps - 0.01f <= f.maxFrameRate();
}

} // namespace

QList<int> QtCameraSource::frameRates(int device) const {
    const QList<QCameraDevice> list = orderedDevices();
    if (device < 0 || device >= list.size())
        return {};
    QList<int> rates;
    // The loop runs over the common rates first, so the result is ascending with each rate listed
    // once. The break stops at the first format that covers the rate. Formats with no reported
    // maximum never count.
    for (int fps : kCommonRates)
        for (const QCameraFormat& f : list[device].videoFormats())
            if (f.maxFrameRate() > 0 && coversRate(f, fps)) {
                rates.append(fps);
                break;
            }
    return rates;
}

int chooseFrameRateMode(const QList<CameraMode>& modes, int current, int fps) {
    if (current < 0 || current >= modes.size())
        return -1;
    const auto covers = [fps](const CameraMode& m) {
        return m.maxFrameRate > 0 && m.minFrameRate <= fps + 0.01f && fps - 0.01f <= m.maxFrameRate;
    };
    const CameraMode& now = modes[current];
    if (covers(now))
        return current;
    int chosen = -1;
    for (int i = 0; i < modes.size(); ++i) {
        const CameraMode& m = modes[i];
        if (m.resolution != now.resolution || m.pixelFormat != now.pixelFormat || !covers(m))
            continue;
        // Ties keep the earlier mode, since only a strictly narrower range replaces it. For 60 fps
        // at 640x480 YUYV, a 60..60 mode is taken over a 30..60 one.
        if (chosen < 0 ||
            m.maxFrameRate - m.minFrameRate < modes[chosen].maxFrameRate - modes[chosen].minFrameRate)
            chosen = i;
    }
    return chosen;
}

bool QtCameraSource::requestFrameRate(int fps) {
    if (!m_camera)
        return false;
    const QList<QCameraFormat> formats = m_camera->cameraDevice().videoFormats();
    QList<CameraMode> modes;
    bool anyRate = false;
    for (const QCameraFormat& f : formats) {
        // The device reports a rate when any of its formats has a maximum above zero.
        anyRate = anyRate || f.maxFrameRate() > 0;
        modes.append({f.resolution(), QVideoFrameFormat::pixelFormatToString(f.pixelFormat()),
                      f.minFrameRate(), f.maxFrameRate()});
    }
    if (!anyRate)
        return true; // the device does not say: it keeps its own rate
    // When the camera's format is not in the list, current is -1, chooseFrameRateMode gives -1,
    // and the request fails.
    const int current = int(formats.indexOf(m_camera->cameraFormat()));
    const int chosen = chooseFrameRateMode(modes, current, fps);
    if (chosen < 0)
        return false;
    if (chosen != current)
        m_camera->setCameraFormat(formats[chosen]);
    return true;
}

int QtCameraSource::frameRate() const {
    // The rate in use is rounded from the format's maximum: 29.97 gives 30. A closed source gives
    // 0.
    return m_camera ? int(std::lround(m_camera->cameraFormat().maxFrameRate())) : 0;
}

void QtCameraSource::open(int device, const QSize& resolution) {
    // An empty pixel format means that any format will do.
    openFormat(device, resolution, QString());
}

void QtCameraSource::openFormat(int device, const QSize& resolution, const QString& pixelFormat) {
    // Closing first increments m_generation, so a failure still queued from an earlier opening is
    // dropped.
    close();
    const QList<QCameraDevice> list = orderedDevices();
    if (device < 0 || device >= list.size()) {
        // Even a bad index is reported later, as every other outcome of opening is.
        failLater(Failure::Other);
        return;
    }
    const QCameraDevice& chosen = list[device];
    m_openId = chosen.id();
    // The check runs before a QCamera exists, so the only holder it can find is another program.
    if (isVideoDeviceBusy(m_openId)) {
        failLater(Failure::Busy);
        return;
    }

    m_camera = std::make_unique<QCamera>(chosen);
    QSize size = resolution;
    // Given a pixel format but no size, the size is that of the device's first format in that
    // pixel format.
    if (!size.isValid() && !pixelFormat.isEmpty())
        for (const QCameraFormat& f : chosen.videoFormats())
            if (QVideoFrameFormat::pixelFormatToString(f.pixelFormat()) == pixelFormat) {
                size = f.resolution();
                break;
            }
    if (!size.isValid())
        size = defaultResolution(chosen);
    if (size.isValid()) {
        QCameraFormat format = bestFormat(chosen, size, pixelFormat);
        // When the requested pixel format is not offered at that size, any pixel format at that
        // size is used. When none exists, the camera keeps its own format.
        if (format.isNull())
            format = bestFormat(chosen, size);
        if (!format.isNull())
            m_camera->setCameraFormat(format);
    }
    // Inputs and controls go to this V4l2Device. When it is not open, setInput and setControl fall
    // back to CameraSource's versions.
    m_v4l2 = std::make_unique<V4l2Device>(m_openId);
    m_sink = std::make_unique<QVideoSink>();
    m_session = std::make_unique<QMediaCaptureSession>();
    m_session->setCamera(m_camera.get());
    m_session->setVideoSink(m_sink.get());
    // Both connections are made before start, so the first frame and any early error reach this
    // object.
    connect(m_sink.get(), &QVideoSink::videoFrameChanged, this, &QtCameraSource::onFrame);
    connect(m_camera.get(), &QCamera::errorOccurred, this,
            [this](QCamera::Error, const QString& detail) { onCameraError(detail); });
    m_camera->start();
}

// Reported after open() returns, as every other outcome of opening.
void QtCameraSource::failLater(Failure failure) {
    // The generation is captured now. If close or another opening runs before the timer fires, the
    // numbers differ and nothing is emitted.
    QTimer::singleShot(0, this, [this, failure, generation = m_generation] {
        if (generation == m_generation)
            emit failed(failure, QString());
    });
}

void QtCameraSource::onFrame(const QVideoFrame& frame) {
    if (!m_camera || !frame.isValid())
        return;
    m_running = true; // before the frame is handed on: whoever waits for it sees it running
    // Qt converts the frame to whatever image format it produces, and the image is converted to
    // RGB32 only when it is in another format.
    const QImage image = frame.toImage();
    if (!image.isNull())
        emit frameArrived(
            image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32));
}

void QtCameraSource::onCameraError(const QString& detail) {
    // Our own camera is released first, so that only another program can still hold the device.
    const QByteArray id = m_openId;
    close();
    // The device counts as busy when the probe finds it held or when the camera's message mentions
    // "busy" in any case.
    const bool busy = isVideoDeviceBusy(id) || detail.contains(QLatin1String("busy"), Qt::CaseInsensitive);
    emit failed(busy ? Failure::Busy : Failure::Other, detail);
}

void QtCameraSource::close() {
    // The increment drops every failure queued by failLater before this point.
    ++m_generation;
    m_running = false;
    // Signals are disconnected before stop, so no frame or error handler runs on an object that is
    // being torn down.
    if (m_sink)
        m_sink->disconnect(this);
    if (m_camera) {
        m_camera->disconnect(this);
        m_camera->stop();
    }
    if (m_session) {
        // The session lets go of the sink and camera before the objects are destroyed: session
        // first, then camera, sink and the V4L2 device.
        m_session->setVideoSink(nullptr);
        m_session->setCamera(nullptr);
    }
    m_session.reset();
    m_camera.reset();
    m_sink.reset();
    m_v4l2.reset();
    m_openId.clear();
}

QStringList QtCameraSource::inputs() const {
    // With no device open, inputs() gives an empty list and currentInput() gives -1.
    return m_v4l2 ? m_v4l2->inputs() : QStringList{};
}

int QtCameraSource::currentInput() const {
    return m_v4l2 ? m_v4l2->currentInput() : -1;
}

void QtCameraSource::setInput(int index) {
    if (!m_v4l2 || !m_v4l2->isOpen())
        CameraSource::setInput(index);
    else
        m_v4l2->setInput(index);
}

QList<CameraControl> QtCameraSource::controls() const {
    return m_v4l2 ? m_v4l2->controls() : QList<CameraControl>{};
}

void QtCameraSource::setControl(quint32 id, int value) {
    if (!m_v4l2 || !m_v4l2->isOpen())
        CameraSource::setControl(id, value);
    else
        m_v4l2->setControl(id, value);
}

bool QtCameraSource::isOpen() const {
    // isOpen is true from opening until close, even before the first frame; isStarting covers that
    // gap.
    return m_camera != nullptr;
}

bool QtCameraSource::isStarting() const {
    return m_camera && !m_running;
}

} // namespace sorvan
