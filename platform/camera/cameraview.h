#pragma once

#include "platform/camera/camerasource.h"

#include <QImage>
#include <QWidget>
#include <memory>

class QMenu;
class QToolButton;

namespace sorvan {

// The live camera view of the camera program (`dxCameraControl1`): the picture of one device of its
// source, stretched proportionally into the view, a settings button of its own for choosing device
// and resolution, and the state of the camera written in the view itself when there is no picture.
//
// Playing opens the device `deviceIndex()` (0, the first device, unless another was chosen); pausing
// freezes the picture shown while the device keeps running, so that playing again resumes at once.
// Capturing copies the frame shown, at the resolution the camera delivers, into capturedBitmap().
class CameraView : public QWidget {
    Q_OBJECT
public:
    enum class State {
        Stopped,  // not playing; the device is released
        NoCamera, // the chosen device does not exist (or the machine has none)
        Starting, // the device is opening; no frame yet
        Live,
        Paused, // the last frame stays on screen
        Busy,   // another program holds the device
        Failed, // the device could not be opened or stopped delivering
    };
    Q_ENUM(State)

    explicit CameraView(std::unique_ptr<CameraSource> source, QWidget* parent = nullptr);
    ~CameraView() override;

    CameraSource& source() const { return *m_source; }

    // Starts the live picture on the chosen device, or resumes it after pause().
    void play();
    // Freezes the picture shown. Nothing happens unless the view is live.
    void pause();
    // Stops the live picture and releases the device.
    void stop();
    // The device is open (starting, live or frozen).
    bool isActive() const;

    // A picture is on screen (live or frozen).
    bool hasPicture() const;
    // Copies the frame shown into capturedBitmap(). Without a picture on screen the captured bitmap
    // is emptied and false is returned.
    bool capture();
    const QImage& capturedBitmap() const { return m_captured; }

    int deviceCount() const;
    int deviceIndex() const { return m_deviceIndex; }
    // Selects a device by its index in the source's list; while the view is active it is stopped
    // and started again on the new device. The resolution returns to the device's default. The same
    // index again tries the device anew when it could not be started.
    void setDeviceIndex(int index);
    // The chosen resolution; an invalid size is the device's own default.
    QSize resolution() const { return m_resolution; }
    void setResolution(const QSize& resolution);

    State state() const { return m_state; }
    // What the view writes over its area in this state; empty while a picture is shown.
    QString stateText() const;

    QToolButton* settingsButton() const { return m_settingsButton; }

signals:
    void stateChanged(sorvan::CameraView::State state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setState(State state);
    void onFrame(const QImage& frame);
    void onFailed(CameraSource::Failure failure, const QString& detail);
    void onDevicesChanged();
    void restart();
    void fillSettingsMenu();

    std::unique_ptr<CameraSource> m_source;
    QToolButton* m_settingsButton = nullptr;
    QMenu* m_settingsMenu = nullptr;
    State m_state = State::Stopped;
    int m_deviceIndex = 0;
    QSize m_resolution;
    QImage m_frame; // the frame on screen, at the camera's resolution
    QImage m_captured;
    QString m_failureDetail;
};

} // namespace sorvan
