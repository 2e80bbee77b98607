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
    QString aplicar();

    QComboBox* formatos() const { return m_formatos; }
    QComboBox* tamanhos() const { return m_tamanhos; }
    QComboBox* taxas() const { return m_taxas; }

private:
    CameraSource& m_source;
    int m_device;
    QComboBox* m_formatos = nullptr;
    QComboBox* m_tamanhos = nullptr;
    QComboBox* m_taxas = nullptr;
};

// "Origem do Video": the input of the connected device and its image settings, applied at once.
class VideoSourceDialog : public QDialog {
    Q_OBJECT
public:
    VideoSourceDialog(CameraSource& source, QWidget* parent = nullptr);
    QComboBox* entradas() const { return m_entradas; }

private:
    QComboBox* m_entradas = nullptr;
};

} // namespace sorvan::capture
