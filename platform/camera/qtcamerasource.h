#pragma once

#include "platform/camera/camerasource.h"
#include "platform/camera/v4l2device.h"

#include <QCameraDevice>
#include <memory>

class QCamera;
class QMediaCaptureSession;
class QMediaDevices;
class QVideoFrame;
class QVideoSink;

namespace sorvan {

// The machine's cameras through Qt Multimedia (V4L2 devices on Linux, Media Foundation on
// Windows). Frames come from a video sink of a capture session and are handed on as images.
class QtCameraSource final : public CameraSource {
    Q_OBJECT
public:
    explicit QtCameraSource(QObject* parent = nullptr);
    ~QtCameraSource() override;

    QList<CameraDeviceInfo> devices() const override;
    QList<QSize> resolutions(int device) const override;
    void open(int device, const QSize& resolution) override;
    void close() override;
    bool isOpen() const override;

    // Pixel formats by Qt's names of them; inputs and controls through V4L2 (see V4l2Device).
    QStringList pixelFormats(int device) const override;
    void openFormat(int device, const QSize& resolution, const QString& pixelFormat) override;
    QStringList inputs() const override;
    int currentInput() const override;
    void setInput(int index) override;
    QList<CameraControl> controls() const override;
    void setControl(quint32 id, int value) override;
    // Frame rates from Qt's camera formats (each a range; the common rates inside one are offered).
    QList<int> frameRates(int device) const override;
    bool requestFrameRate(int fps) override;
    int frameRate() const override;

private:
    QList<QCameraDevice> orderedDevices() const;
    void onFrame(const QVideoFrame& frame);
    void onCameraError(const QString& detail);
    void failLater(Failure failure);

    QMediaDevices* m_mediaDevices = nullptr;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QVideoSink> m_sink;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<V4l2Device> m_v4l2;
    QByteArray m_openId;
    int m_generation = 0; // a failure queued for an earlier opening is dropped
};

// Puts device ids in their natural order ("/dev/video2" before "/dev/video10"), the order in which
// the camera view numbers the machine's cameras.
void sortDeviceIds(QList<QByteArray>& ids);

// Whether another program holds the V4L2 device `id` (a device node such as "/dev/video0") for
// streaming. Ids that are not device nodes, and devices that cannot be asked, count as not busy.
bool isVideoDeviceBusy(const QByteArray& id);

} // namespace sorvan
