#pragma once

#include "platform/camera/camerasource.h"

#include <QSet>
#include <QStringList>
#include <QTimer>

namespace sorvan::test {

// A camera the test drives by hand: a given number of devices, frames pushed with show(), and a
// failure of the next opening on request. It records every opening and closing. Like a V4L2 device,
// each device has one holder among the fake cameras of the test: opening one that another holds
// leaves this one closed and reports Busy once the events run.
class FakeCameraSource final : public CameraSource {
public:
    explicit FakeCameraSource(int deviceCount = 1) : m_deviceCount(deviceCount) {}
    ~FakeCameraSource() override { release(); }

    QList<CameraDeviceInfo> devices() const override {
        QList<CameraDeviceInfo> list;
        for (int i = 0; i < m_deviceCount; ++i)
            list.append({QStringLiteral("fake:%1").arg(i), QStringLiteral("Câmera falsa %1").arg(i + 1)});
        return list;
    }
    QList<QSize> resolutions(int device) const override {
        if (device < 0 || device >= m_deviceCount)
            return {};
        return {QSize(800, 600), QSize(320, 240)};
    }
    void open(int device, const QSize& resolution) override {
        release();
        log.append(QStringLiteral("open %1").arg(device));
        if (held().contains(device)) {
            QTimer::singleShot(0, this, [this, generation = ++m_generation] {
                if (generation == m_generation)
                    emit failed(Failure::Busy, QStringLiteral("Dispositivo ou recurso ocupado"));
            });
            return;
        }
        held().insert(device);
        m_openDevice = device;
        m_openResolution = resolution;
    }
    void close() override {
        if (m_openDevice >= 0)
            log.append(QStringLiteral("close %1").arg(m_openDevice));
        release();
    }
    bool isOpen() const override { return m_openDevice >= 0; }

    // Delivers one frame from the open device, as a back end would.
    void show(const QImage& frame) {
        if (m_openDevice >= 0)
            emit frameArrived(frame);
    }
    void fail(Failure failure, const QString& detail = {}) {
        release();
        emit failed(failure, detail);
    }
    void setDeviceCount(int count) {
        m_deviceCount = count;
        emit devicesChanged();
    }

    int openDevice() const { return m_openDevice; }
    QSize openResolution() const { return m_openResolution; }
    QStringList log;

private:
    // The devices the fake cameras of this test hold.
    static QSet<int>& held() {
        static QSet<int> devices;
        return devices;
    }
    void release() {
        ++m_generation;
        held().remove(m_openDevice);
        m_openDevice = -1;
    }

    int m_deviceCount;
    int m_openDevice = -1;
    QSize m_openResolution;
    int m_generation = 0;
};

// A frame of one flat colour: frames of different colour or size are told apart even after a round
// trip through JPEG.
inline QImage flatFrame(const QColor& colour, const QSize& size = QSize(64, 48)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace sorvan::test
