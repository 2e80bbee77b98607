#pragma once

#include "platform/camera/camerasource.h"
#include "platform/error.h"

#include <QSet>
#include <QStringList>
#include <QTimer>

namespace sorvan::test {

inline QImage flatFrame(const QColor& colour, const QSize& size = QSize(320, 240)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A capture board the test drives by hand: a given number of devices with two resolutions, two
// pixel formats and two inputs, frames pushed with show(). It can refuse to change its input, as
// boards without an input switch do. Every opening is recorded.
//
// Like a real device it can answer an opening late: with `startsLate`, it is open but starting until
// the events run, then it shows a grey frame, or fails with `lateFailure` when that is set.
// And like a V4L2 device each device has one holder among all fake boards of the test: opening one
// that another holds leaves this one closed and reports Busy once the events run.
class FakeBoard final : public CameraSource {
public:
    explicit FakeBoard(int deviceCount = 2) : m_deviceCount(deviceCount) {}
    ~FakeBoard() override { close(); }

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
        close();
        openings.append(QStringLiteral("%1 %2x%3 %4")
                            .arg(device)
                            .arg(resolution.width())
                            .arg(resolution.height())
                            .arg(format.isEmpty() ? QStringLiteral("-") : format));
        if (held().contains(device)) {
            later([this] { emit failed(Failure::Busy, QStringLiteral("Dispositivo ou recurso ocupado")); });
            return;
        }
        held().insert(device);
        m_open = device;
        m_input = 0;
        if (!startsLate)
            return;
        m_starting = true;
        later([this, resolution] {
            m_starting = false;
            if (!lateFailure.isEmpty()) {
                fail(lateFailure);
                return;
            }
            show(flatFrame(Qt::gray, resolution.isValid() ? resolution : QSize(800, 600)));
        });
    }
    void close() override {
        ++m_generation;
        held().remove(m_open);
        m_open = -1;
        m_starting = false;
    }
    bool isOpen() const override { return m_open >= 0; }
    bool isStarting() const override { return m_starting; }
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
        close();
        emit failed(Failure::Other, detail);
    }
    int openDevice() const { return m_open; }

    bool refuseInput = false;
    bool startsLate = false;
    QString lateFailure;
    QStringList openings;

private:
    // The devices the fake boards of this test hold.
    static QSet<int>& held() {
        static QSet<int> devices;
        return devices;
    }
    // Runs `answer` when the events run next, unless the board was closed or opened again meanwhile.
    template <typename Answer> void later(Answer answer) {
        QTimer::singleShot(0, this, [this, answer, generation = m_generation] {
            if (generation == m_generation)
                answer();
        });
    }

    int m_deviceCount;
    int m_open = -1;
    int m_input = 0;
    bool m_starting = false;
    int m_generation = 0;
};

} // namespace sorvan::test
