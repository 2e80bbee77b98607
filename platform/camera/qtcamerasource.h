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
    // Until the camera has delivered its first frame.
    bool isStarting() const override;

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
    int m_generation = 0;   // a failure queued for an earlier opening is dropped
    bool m_running = false; // the open camera has delivered a frame
};

// One way a device delivers: a resolution in a pixel format, over a range of frame rates (0 when
// the device does not say).
struct CameraMode {
    QSize resolution;
    QString pixelFormat;
    float minFrameRate = 0;
    float maxFrameRate = 0;
};

// The mode of `modes` that delivers `fps` frames per second in the resolution and pixel format of
// modes[current], the mode in use: a frame rate is asked for without changing the picture. The
// current mode when its range covers `fps`, else the one of the same kind with the narrowest range
// that does; -1 when none does (or `current` is not an index of `modes`).
int chooseFrameRateMode(const QList<CameraMode>& modes, int current, int fps);

// Puts device ids in their natural order ("/dev/video2" before "/dev/video10"), the order in which
// the camera view numbers the machine's cameras.
void sortDeviceIds(QList<QByteArray>& ids);

// Whether another program holds the V4L2 device `id` (a device node such as "/dev/video0") for
// streaming. Ids that are not device nodes, and devices that cannot be asked, count as not busy.
bool isVideoDeviceBusy(const QByteArray& id);

} // namespace sorvan
