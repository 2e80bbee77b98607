#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include <QLabel>
#include <QWidget>

namespace sorvan {
class CameraSource;
class Dialogs;
} // namespace sorvan

namespace sorvan::capture {

class CaptureWindow;

// The video capture window of method 3: one live view placed in the video area, showing the first
// capture device (of up to ten, in the machine's order) that accepts the capture parameters (15
// frames per second). It grabs single frames into the grab file as a bitmap, and offers the device's
// format and source dialogs. Status texts go to the status label.
class VideoCap : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxDrivers = 10;
    static constexpr int kFramesPerSecond = 15;
    static constexpr int kMaxDriverName = 80;

    VideoCap(std::unique_ptr<CameraSource> source, Dialogs& dialogs, QObject* parent = nullptr);
    ~VideoCap() override;

    void SetCaptureArea(QWidget* area) { m_area = area; }
    void SetStatusLabel(QLabel* label) { m_label = label; }
    void SetGrabFileName(const QString& path) { m_grabFile = path; }

    // Creates the window in the video area and connects the first device that accepts the capture
    // parameters. False only when there is no video area; true also when no device connected.
    bool ConnectCapture();
    // Disconnects the device and removes the window; nothing happens without a window.
    void DisconnectCapture();
    // The live picture, scaled to the window (again after a grab froze it).
    void StartPreview();
    void ResumePreview();
    // Grabs the frame shown and writes it whole to the grab file as a bitmap, whatever the file's
    // extension; the window then shows that still frame until ResumePreview(). False, writing
    // nothing, when there is no picture. Throws sorvan::Error when the device was lost (with the
    // reason) or the file cannot be written (a name longer than the system allows included).
    bool GrabFrameToFile();

    bool HasFormatDialog() const;
    bool HasSourceDialog() const;
    bool HasDisplayDialog() const;
    void ShowFormatDialog();
    void ShowSourceDialog();

    // The device connected (an index of the machine's devices), -1 for none.
    int connectedDriver() const { return m_driver; }
    QString driverName() const { return m_driverName; }
    // The connected device's whole name as the machine lists it (empty for none), and the size of
    // its frames (invalid before the first): what a calibration is kept by.
    QString deviceName() const;
    QSize frameSize() const { return m_frame.size(); }
    bool hasWindow() const { return !m_window.isNull(); }
    bool hasPicture() const;
    // The last frame of the device, null before the first.
    QImage currentFrame() const { return m_frame; }
    CameraSource& source() const { return *m_source; }

signals:
    // A picture arrived or the device was lost: whether a grab can be made changed.
    void pictureChanged();
    // A status text went to the status label (which stays hidden): for the page's status line.
    void statusChanged(const QString& text);

private:
    bool tryDriver(int index);
    void status(const QString& text);
    void onFrame(const QImage& frame);

    std::unique_ptr<CameraSource> m_source;
    Dialogs& m_dialogs;
    QPointer<QWidget> m_area;
    QPointer<QLabel> m_label;
    QPointer<CaptureWindow> m_window;
    QString m_driverName = QStringLiteral("No Driver");
    QString m_captureFile = QStringLiteral("Video.avi");
    QString m_grabFile = QStringLiteral("Image.bmp");
    int m_driver = -1;
    bool m_preview = false;
    QString m_lost; // why the device stopped, empty while it works
    QImage m_frame;
};

// Writes `image` whole to `path` in the format `format` (e.g. "BMP", "JPEG"): under a temporary
// name in the same folder, then renamed. Throws sorvan::Error with a readable reason, also for a
// name longer than the system allows (never cut).
void writeWholeImage(const QImage& image, const QString& path, const char* format);

} // namespace sorvan::capture
