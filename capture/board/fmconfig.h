#pragma once

#include "data/settings/velmosettings.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace sorvan {
class CaptureControl;
class Dialogs;
} // namespace sorvan

namespace sorvan::capture {

// The capture board's settings dialog ("Configurações"): device, resolution, colour format and input
// of the capture control, the device's own settings, and the four remembered choices ("Dispositivo",
// "Resolucao", "Entrada", "Cor" in the section "Captura" of Velmo.ini). One instance lives as long
// as the capture page; creating it connects the chosen device.
class Tfmconfig : public QDialog {
    Q_OBJECT
public:
    Tfmconfig(CaptureControl& control, data::VelmoSettings settings, Dialogs& dialogs,
              QWidget* parent = nullptr);

    // Fills the lists and connects the chosen device. `warnWithoutDevice`: say here that there is
    // no device (the connect button says it itself, once). When the device cannot be connected the
    // reason is told and the lists stay unfilled.
    void FormCreate(bool warnWithoutDevice);
    // The creation could not connect the device (and said so).
    bool connectFailed() const { return m_connectFailed; }
    // Fills the resolution, colour and input lists from the connected device, selecting the device's
    // current values.
    void fillResources();
    // Selects the remembered resolution, input and colour (without applying them).
    void selectStored();
    // Stores the four selections (-1 for a list without selection).
    void FormClose();

    // Apply the list's choice to the device when it differs; throw sorvan::Error when the device
    // cannot change it.
    void ResolutionComboChange();
    void ColorFormatComboChange();
    void VideoInputChange();
    void VideoConfigClick();

    QComboBox* Combo1() const { return m_combo1; }
    QComboBox* ResolutionCombo() const { return m_resolution; }
    QComboBox* ColorFormatCombo() const { return m_colorFormat; }
    QComboBox* VideoInput() const { return m_videoInput; }

    static QString noDeviceText() {
        return QStringLiteral("Não há nenhum dispositivo de captura MCI instalado no sistema.");
    }

signals:
    // A note for the status line of the capture page (a remembered device that is gone).
    void notice(const QString& text);

private:
    void applyWithNotice(void (Tfmconfig::*apply)(), const QString& text);

    CaptureControl& m_control;
    data::VelmoSettings m_settings;
    Dialogs& m_dialogs;
    QComboBox* m_combo1 = nullptr;
    QComboBox* m_resolution = nullptr;
    QComboBox* m_colorFormat = nullptr;
    QComboBox* m_videoInput = nullptr;
    QLabel* m_inputLabel = nullptr;
    QComboBox* m_channel = nullptr;
    QPushButton* m_videoConfig = nullptr;
    bool m_connectFailed = false;
};

} // namespace sorvan::capture
