#pragma once

#include <QDialog>

class QComboBox;

namespace sorvan {
class CameraSource;
}

namespace sorvan::capture {

// "Formato do Video": the pixel format, frame size and frame rate of the connected device. "OK"
// opens the device again with the choice.
class VideoFormatDialog : public QDialog {
    Q_OBJECT
public:
    VideoFormatDialog(CameraSource& source, int device, QWidget* parent = nullptr);
    // Applies the choice to the device; the text of what the device refused, empty when all was taken.
    QString apply();

    QComboBox* formats() const { return m_formats; }
    QComboBox* sizes() const { return m_sizes; }
    QComboBox* rates() const { return m_rates; }

private:
    CameraSource& m_source;
    int m_device;
    QComboBox* m_formats = nullptr;
    QComboBox* m_sizes = nullptr;
    QComboBox* m_rates = nullptr;
};

// "Origem do Video": the input of the connected device and its image settings, applied at once.
class VideoSourceDialog : public QDialog {
    Q_OBJECT
public:
    VideoSourceDialog(CameraSource& source, QWidget* parent = nullptr);
    QComboBox* inputs() const { return m_inputs; }

private:
    QComboBox* m_inputs = nullptr;
};

} // namespace sorvan::capture
