#pragma once

#include <QDialog>
#include <QKeyCombination>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <functional>

class QAbstractButton;
class QCheckBox;
class QKeyEvent;

namespace sorvan {

// The capture key as it is stored: portable key text ("F9", "Ctrl+B"), empty for none.
QString captureKeyText(QKeyCombination key);
// The key the text names; a null combination for an empty or unknown text.
QKeyCombination captureKeyFromText(const QString& text);

// Hands-free capture: a foot pedal presents itself as a keyboard that sends one key. While the
// window shows a capture page and is the active window, that key runs the page's capture button, as
// a click does, whatever control has the focus; the key never reaches that control. A key held down
// captures once: the keyboard's repeats, and presses before the key was let go, are swallowed.
// Installed on the application, so that it sees the key before any widget does (and before a
// shortcut could take it).
class CaptureKeyFilter : public QObject {
    Q_OBJECT
public:
    // `window`: the window served. `captureButton`: the capture button of the capture page it shows
    // now, null when it shows none.
    CaptureKeyFilter(QWidget* window, std::function<QAbstractButton*()> captureButton,
                     QObject* parent = nullptr);
    ~CaptureKeyFilter() override;

    // The key (none by default: nothing is taken).
    void setKey(QKeyCombination key);
    QKeyCombination key() const { return m_key; }

    // Runs the capture button if the window shows a capture page and is active: what the key does,
    // also for the camera's own snapshot button. The click happens once control is back in the
    // event loop. False when nothing was run.
    bool trigger();

signals:
    // The capture button was run by the key or by trigger().
    void triggered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool matches(const QKeyEvent& event) const;
    QAbstractButton* shownButton() const;

    QPointer<QWidget> m_window;
    std::function<QAbstractButton*()> m_captureButton;
    QKeyCombination m_key;
    bool m_down = false; // the key went down on a capture page and was not let go since
};

// A field that takes the next key pressed in it (with its modifiers) instead of typing it: how the
// capture key is chosen, by pressing the pedal. Tab, Shift+Tab and Escape keep their meaning in the
// dialog.
class KeyCatcher : public QLineEdit {
    Q_OBJECT
public:
    explicit KeyCatcher(QWidget* parent = nullptr);
    QKeyCombination key() const { return m_key; }
    void setKey(QKeyCombination key);

signals:
    void keyChanged(QKeyCombination key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    QKeyCombination m_key;
};

// "Tecla de captura": the key is chosen by pressing it in the field; "Nenhuma" clears it; the
// shutter sound after each capture is switched on or off.
class CaptureKeyDialog : public QDialog {
    Q_OBJECT
public:
    CaptureKeyDialog(const QString& keyText, bool shutterSound, QWidget* parent = nullptr);

    KeyCatcher* keyField() const { return m_key; }
    QCheckBox* soundBox() const { return m_sound; }
    // The choice, as stored: the key's text (empty for none) and the sound.
    QString keyText() const { return captureKeyText(m_key->key()); }
    bool shutterSound() const;

private:
    KeyCatcher* m_key = nullptr;
    QCheckBox* m_sound = nullptr;
};

} // namespace sorvan
