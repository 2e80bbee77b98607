#pragma once

#include "platform/camera/camerasource.h"

#include <QByteArray>
#include <QStringList>

namespace sorvan {

// What Qt Multimedia does not reach of a V4L2 device: its video inputs and its own controls
// (brightness, contrast, white balance, exposure...), through libv4l2 on a file handle of our own.
// A closed or missing device has neither; changes it refuses throw sorvan::Error with the reason.
class V4l2Device {
public:
    V4l2Device() = default;
    // Opens the device node `node` ("/dev/video0"); anything else leaves the object closed.
    explicit V4l2Device(const QByteArray& node);
    ~V4l2Device();
    V4l2Device(const V4l2Device&) = delete;
    V4l2Device& operator=(const V4l2Device&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    QStringList inputs() const;
    int currentInput() const;
    void setInput(int index);
    QList<CameraControl> controls() const;
    void setControl(quint32 id, int value);

private:
    int m_fd = -1;
};

} // namespace sorvan
