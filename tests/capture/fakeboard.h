#pragma once

#include "platform/camera/camerasource.h"
#include "platform/error.h"

#include <QStringList>

namespace sorvan::test {

// A capture board the test drives by hand: a given number of devices with two resolutions, two
// pixel formats and two inputs, frames pushed with show(). It can refuse to change its input, as
// boards without an input switch do. Every opening is recorded.
class FakeBoard final : public CameraSource {
public:
    explicit FakeBoard(int deviceCount = 2) : m_deviceCount(deviceCount) {}

    QList<CameraDeviceInfo> devices() const override {
        QList<CameraDeviceInfo> list;
        for (int i = 0; i < m_deviceCount; ++i)
            list.append({QStringLiteral("placa:%1").arg(i), QStringLiteral("Placa %1").arg(i + 1)});
        return list;
    }
    QList<QSize> resolutions(int device) const override {
        if (device < 0 || device >= m_deviceCount)
            return {};
        return {QSize(800, 600), QSize(320, 240)};
    }
    QStringList pixelFormats(int device) const override {
        if (device < 0 || device >= m_deviceCount)
            return {};
        return {QStringLiteral("YUYV"), QStringLiteral("MJPG")};
    }
    void open(int device, const QSize& resolution) override { openFormat(device, resolution, {}); }
    void openFormat(int device, const QSize& resolution, const QString& format) override {
        m_open = device;
        m_input = 0;
        openings.append(QStringLiteral("%1 %2x%3 %4")
                            .arg(device)
                            .arg(resolution.width())
                            .arg(resolution.height())
                            .arg(format.isEmpty() ? QStringLiteral("-") : format));
    }
    void close() override { m_open = -1; }
    bool isOpen() const override { return m_open >= 0; }
    QStringList inputs() const override {
        return isOpen() ? QStringList{QStringLiteral("Composto"), QStringLiteral("S-Vídeo")} : QStringList{};
    }
    int currentInput() const override { return isOpen() ? m_input : -1; }
    void setInput(int index) override {
        if (refuseInput)
            throw Error(QStringLiteral("entrada fixa"));
        m_input = index;
    }

    void show(const QImage& frame) {
        if (isOpen())
            emit frameArrived(frame);
    }
    void fail(const QString& detail) {
        m_open = -1;
        emit failed(Failure::Other, detail);
    }
    int openDevice() const { return m_open; }

    bool refuseInput = false;
    QStringList openings;

private:
    int m_deviceCount;
    int m_open = -1;
    int m_input = 0;
};

inline QImage flatFrame(const QColor& colour, const QSize& size = QSize(320, 240)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace sorvan::test
