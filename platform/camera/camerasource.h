#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

namespace sorvan {

// One video capture device as the camera view lists it.
struct CameraDeviceInfo {
    QString id;          // what the back end opens it by (a device node such as "/dev/video0")
    QString description; // the name shown to the user
};

// One setting the open device adjusts itself (brightness, contrast, white balance, exposure...), as
// the device reports it. Menus list their items from `minimum` on.
struct CameraControl {
    enum class Kind { Integer, Boolean, Menu };
    quint32 id = 0;
    QString name;
    Kind kind = Kind::Integer;
    int minimum = 0;
    int maximum = 0;
    int step = 1;
    int defaultValue = 0;
    int value = 0;
    QStringList items;

    bool operator==(const CameraControl&) const = default;
};

// A source of live camera frames: the device list of the machine and the frames of the one device
// that is open. The camera view (CameraView) does everything else: showing, freezing, capturing.
// Frames and failures arrive asynchronously, after open() has returned.
class CameraSource : public QObject {
    Q_OBJECT
public:
    enum class Failure {
        Busy,  // the device exists but another program holds it
        Other, // the device could not be opened or stopped delivering
    };
    Q_ENUM(Failure)

    ~CameraSource() override;

    // The devices in a stable order: index 0 is the first device of the machine, and the same
    // devices give the same order at every run.
    virtual QList<CameraDeviceInfo> devices() const = 0;
    // The resolutions `device` offers, largest first; empty when the index is not a device.
    virtual QList<QSize> resolutions(int device) const = 0;

    // Starts `device` at `resolution`; an invalid size leaves the device at its own default. Any
    // device open before is closed first. Frames then arrive through frameArrived(); a device that
    // cannot be started reports through failed(). A device is held by one opening at a time, as a
    // V4L2 driver streams to one file handle: while another source (of this program or another) holds
    // it, isOpen() stays false and failed() follows with Failure::Busy.
    virtual void open(int device, const QSize& resolution) = 0;
    // Stops the frames and releases the device. Nothing arrives after it returns.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Open, but the device has not yet shown that it runs: a real device takes a moment to start,
    // and a failing one fails only then. The first frame or failed() ends it. A device that runs as
    // soon as it is opened is never starting.
    virtual bool isStarting() const { return false; }

    // The capture board's choices. A back end offers what its devices have; the defaults describe a
    // device without them, and changing what is not there throws sorvan::Error with the reason.
    //
    // The pixel formats `device` delivers ("YUYV", "MJPG", ...), in a stable order.
    virtual QStringList pixelFormats(int device) const;
    // Like open(), in the pixel format named (one of pixelFormats(); empty for the device's own).
    virtual void openFormat(int device, const QSize& resolution, const QString& pixelFormat);
    // The video inputs of the open device (a board's composite and S-Video sockets) and the one in
    // use, -1 when the device has none.
    virtual QStringList inputs() const;
    virtual int currentInput() const;
    virtual void setInput(int index);
    // The settings of the open device, with their current values.
    virtual QList<CameraControl> controls() const;
    virtual void setControl(quint32 id, int value);
    // The frame rates (frames per second) `device` offers, in a stable order; empty when it does not
    // say. requestFrameRate() asks the open device for `fps`; false when the device refuses, which
    // leaves it open at its own rate. frameRate() is the rate in use, 0 when unknown.
    virtual QList<int> frameRates(int device) const;
    virtual bool requestFrameRate(int fps);
    virtual int frameRate() const;

signals:
    void frameArrived(const QImage& frame);
    void failed(sorvan::CameraSource::Failure failure, const QString& detail);
    void devicesChanged();

protected:
    using QObject::QObject;
};

// The back end the programs use, chosen here and nowhere else: the synthetic test-pattern cameras
// when the environment variable SORVAN_TEST_CAMERA is "1" (so the camera program can be tried on a
// machine without a camera), otherwise the machine's own cameras through Qt Multimedia.
std::unique_ptr<CameraSource> createCameraSource(QObject* parent = nullptr);

} // namespace sorvan
