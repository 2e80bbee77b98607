#pragma once

#include "platform/camera/camerasource.h"

#include <QTimer>

namespace sorvan {

// Two synthetic cameras for machines without one: "Câmera de teste 1" shows colour bars,
// "Câmera de teste 2" a checkerboard with a grey ramp. Every frame carries its number in large
// digits, so a frozen picture and a captured frame can be told apart from the live one by eye.
//
// Each behaves like a small capture board, so that the board's settings can be tried without
// hardware: four resolutions, two pixel formats ("RGB3", "YUYV"), two inputs ("Composto" shows the
// device's own pattern, "S-Vídeo" the other device's) and three controls (brightness, contrast,
// automatic white balance) whose values are written on the picture. They run at 5, 10, 15 or 30
// frames per second; the environment variable SORVAN_TEST_CAMERA_REFUSE lists devices (by index,
// separated by commas, e.g. "0" or "0,1") that refuse every requested frame rate, as a capture
// driver that does not accept the capture parameters.
//
// Like a V4L2 device, each streams to one holder at a time: a second opening of a device that is held
// fails as busy. Within one program that always holds; across programs (the workstation and the
// camera program it starts) when the environment variable SORVAN_TEST_CAMERA_LOCKS names a folder,
// where each held device keeps an exclusive lock on a file of its own. The system lets the lock go
// when the holder ends, however it ends.
class TestPatternCameraSource final : public CameraSource {
    Q_OBJECT
public:
    static constexpr int kFramesPerSecond = 15;
    static QSize defaultResolution() { return {640, 480}; }

    explicit TestPatternCameraSource(QObject* parent = nullptr);
    ~TestPatternCameraSource() override;

    QList<CameraDeviceInfo> devices() const override;
    QList<QSize> resolutions(int device) const override;
    void open(int device, const QSize& resolution) override;
    void close() override;
    bool isOpen() const override;

    QStringList pixelFormats(int device) const override;
    void openFormat(int device, const QSize& resolution, const QString& pixelFormat) override;
    QStringList inputs() const override;
    int currentInput() const override;
    void setInput(int index) override;
    QList<CameraControl> controls() const override;
    void setControl(quint32 id, int value) override;
    QList<int> frameRates(int device) const override;
    bool requestFrameRate(int fps) override;
    int frameRate() const override;

    // The picture device `device` shows as its frame number `counter`.
    static QImage frame(int device, const QSize& size, int counter);

private:
    void deliver();
    // Takes device `device` for this source; false when another holder has it.
    bool hold(int device);
    void failLater(Failure failure, const QString& detail);

    QTimer m_timer;
    int m_device = -1;
    QSize m_size;
    QString m_pixelFormat;
    int m_input = 0;
    QList<CameraControl> m_controls;
    int m_counter = 0;
    int m_fps = kFramesPerSecond;
    int m_lockFile = -1;  // the lock held in SORVAN_TEST_CAMERA_LOCKS, -1 for none
    int m_generation = 0; // a failure queued for an earlier opening is dropped
};

} // namespace sorvan
