#pragma once

#include "platform/camera/camerasource.h"
#include "platform/jpeg/jpeg.h"

#include <QImage>
#include <QSize>
#include <QWidget>
#include <memory>

namespace sorvan {

class Dialogs;

// The capture board control of the workstation's first capture method (`Capture1`): it lists the
// devices of its camera source, connects to one, shows its live picture at the size of the video
// frame, offers the device's resolutions, pixel formats, inputs and own settings, and writes the
// frame shown to a file on request.
//
// Connecting is asynchronous: connectDevice() starts the device; the first frame, or a failure,
// follows through the events below. Everything that the device cannot do throws sorvan::Error with
// the reason, in Portuguese.
class CaptureControl : public QWidget {
    Q_OBJECT
public:
    // Status codes of deviceStatus().
    static constexpr int kStatusConnecting = 100;
    static constexpr int kStatusLive = 101;
    static constexpr int kStatusDisconnected = 102;
    // Error codes of deviceError().
    static constexpr int kErrorFailed = 200;
    static constexpr int kErrorBusy = 201;

    explicit CaptureControl(std::unique_ptr<CameraSource> source, QWidget* parent = nullptr);
    ~CaptureControl() override;

    CameraSource& source() const { return *m_source; }

    int deviceCount() const;
    QString deviceName(int index) const;
    // The device in use (or last used), -1 before the first connection.
    int device() const { return m_device; }

    // Connected: the device is open, with or without a picture yet.
    bool connected() const;
    // A frame has arrived since the device was (re)started: there is something to capture.
    bool hasPicture() const { return connected() && !m_frame.isNull(); }
    void connectDevice(int index);
    void disconnectDevice();
    // How long waitForConnection() waits at most for a device to start.
    static constexpr int kConnectWaitMs = 10000;
    // Waits, with events flowing, until the device of the last connectDevice() runs (it shows a
    // picture, or is open and not starting) or has failed, at most `timeoutMs`. Throws
    // sorvan::Error with the reason when it failed, or when it is not open and said nothing in time;
    // a device still starting when the time is up is left to go on.
    void waitForConnection(int timeoutMs = kConnectWaitMs);
    // Inside waitForConnection(): the one who waits reports a failure, not the error event's receiver.
    bool waitingForConnection() const { return m_waiting; }

    QString frameFile() const { return m_frameFile; }
    void setFrameFile(const QString& path) { m_frameFile = path; }
    // The scale written with the next frames as JPEG (pixels per millimetre; 0: none).
    void setFramePixelsPerMm(double pixelsPerMm) { m_framePixelsPerMm = pixelsPerMm; }
    // How frames are written as JPEG: luminance factor 32, chrominance factor 36, subsampling setting
    // 2, progressive, as the capture page has always written them.
    static JpegSettings frameJpegSettings();
    // Writes the frame shown to frameFile(): JPEG with frameJpegSettings() unless the name asks for
    // another format Qt can write (".png", ".bmp", ...). The file appears whole or not at all.
    // Throws sorvan::Error when there is no picture or the file cannot be written.
    void captureFrame();
    // The frame shown, at the camera's resolution.
    const QImage& currentFrame() const { return m_frame; }

    int videoWidth() const { return m_frame.width(); }
    int videoHeight() const { return m_frame.height(); }

    // The device's choices. Lists are of the connected device; changing one restarts the picture.
    int resolutionCount() const;
    QString resolutionName(int index) const;
    int currentResolution() const;
    void setCurrentResolution(int index);
    int colorFormatCount() const;
    QString colorFormatName(int index) const;
    int currentColorFormat() const;
    void setCurrentColorFormat(int index);
    int inputCount() const;
    QString inputName(int index) const;
    int currentInput() const;
    void setCurrentInput(int index);

    // Dialog 1 is the device's own settings (its controls); no other number is offered.
    bool hasDriverDialog(int number) const;
    // Shows the device's settings dialog through `dialogs`; `title` empty gives the device's name.
    void showDriverDialog(int number, const QString& title, Dialogs& dialogs);

    QSize sizeHint() const override;

signals:
    void deviceStatus(int statusCode, const QString& statusText);
    void deviceError(int errorCode, const QString& errorText);
    // connected() or hasPicture() changed.
    void stateChanged();
    // The size of the video frame changed (the page gives the control that size).
    void videoResized(const QSize& size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void requireConnected() const;
    void restart();
    void onFrame(const QImage& frame);
    void onFailed(CameraSource::Failure failure, const QString& detail);

    std::unique_ptr<CameraSource> m_source;
    int m_device = -1;
    QSize m_resolution;    // asked for; invalid = the device's default
    QString m_pixelFormat; // asked for; empty = the device's default
    int m_input = -1;      // chosen; -1 = the device's own
    QString m_frameFile;
    double m_framePixelsPerMm = 0;
    QImage m_frame;
    QString m_failure; // the error text of the last connection's failure, empty while none
    bool m_waiting = false;
};

} // namespace sorvan
