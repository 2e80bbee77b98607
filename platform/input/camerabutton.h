#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace sorvan {

// One event of an input device, as the kernel reports it (struct input_event without its time).
struct InputEvent {
    int type = 0;
    int code = 0;
    int value = 0;
};

// The events of one open input device. The real one reads the kernel's event device with libevdev;
// tests put their own behind it (a machine without such devices, or without uinput, has nothing to
// read).
class InputEventReader : public QObject {
    Q_OBJECT
public:
    ~InputEventReader() override;

signals:
    void eventRead(const sorvan::InputEvent& event);
    // The device went away (the camera was unplugged).
    void lost();

protected:
    using QObject::QObject;
};

// Opens the event device `node` ("/dev/input/event5") for reading; null with the reason in `error`
// (errno's code in `errorCode`, EACCES when the user may not read it) when it cannot.
using InputEventOpener =
    std::function<std::unique_ptr<InputEventReader>(const QString& node, QString* error, int* errorCode)>;
InputEventOpener evdevOpener();

// The event device of the camera whose video device is `videoNode` ("/dev/video0"): the input device
// that belongs to the same USB device, found in the system's device tree (libudev), never by its
// name. Empty when the camera has none (no snapshot button), or is not a USB camera.
QString cameraButtonNode(const QString& videoNode);

// The snapshot button of the open camera: many USB (UVC) cameras report it as KEY_CAMERA on an input
// device of their own. Each press (the key going down) is one pressed(); the key held (repeats) and let
// go count nothing. A device that cannot be read is said once through unavailable() (no permission:
// the user is not in the "input" group) and nothing more happens: capture goes on by the screen's
// buttons.
class CameraButton : public QObject {
    Q_OBJECT
public:
    // `findNode` finds the button's event device for a video device; `open` opens it.
    explicit CameraButton(std::function<QString(const QString& videoNode)> findNode = cameraButtonNode,
                          InputEventOpener open = evdevOpener(), QObject* parent = nullptr);
    ~CameraButton() override;

    // Watches the button of the camera at `videoNode` (an empty name stops watching). Watching the
    // same camera again changes nothing, also when it has no button or it could not be read.
    void watch(const QString& videoNode);
    void stop();
    // The event device read now, empty when none.
    QString node() const { return m_node; }

signals:
    void pressed();
    // Why the button cannot be read, in Portuguese; said once per camera.
    void unavailable(const QString& message);

private:
    void onEvent(const InputEvent& event);

    std::function<QString(const QString&)> m_findNode;
    InputEventOpener m_open;
    std::unique_ptr<InputEventReader> m_reader;
    QString m_video;
    QString m_node;
    bool m_held = false;
};

} // namespace sorvan
