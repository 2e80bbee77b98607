#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <memory>

namespace sorvan {

// One video capture device as the camera view lists it.
struct CameraDeviceInfo {
    QString id;          // what the back end opens it by (a device node such as "/dev/video0")
    QString description; // the name shown to the user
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
    // cannot be started reports through failed().
    virtual void open(int device, const QSize& resolution) = 0;
    // Stops the frames and releases the device. Nothing arrives after it returns.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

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
