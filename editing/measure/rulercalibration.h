#pragma once

#include "data/settings/benchsettings.h"

#include <QDateTime>
#include <QDialog>
#include <QSize>
#include <QStringList>
#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace sorvan::editing {

// The capture devices a calibration can be kept for: the names the capture pages list, and the one
// in use now (empty when none).
struct CaptureDevices {
    QStringList names;
    QString current;
};

// "Calibrar régua...": the user has drawn a ruler over a known length of a picture taken by a
// capture device (a millimetre scale photographed on the bench) and types that length. The scale,
// pixels per millimetre, is kept for that device at the picture's resolution (data::BenchSettings);
// from then on every capture from that device at that resolution carries it. Pictures filed before
// keep what they have. The logic, without widgets: the dialog below shows it.
class RulerCalibration {
public:
    // `measuredPixels`: the length of the ruler drawn, in image pixels (0: none drawn).
    RulerCalibration(data::BenchSettings bench, CaptureDevices devices, QSize resolution,
                     double measuredPixels);

    const QStringList& deviceNames() const { return m_devices.names; }
    const QString& device() const { return m_device; }
    void setDevice(const QString& device) { m_device = device; }
    QSize resolution() const { return m_resolution; }
    double measuredPixels() const { return m_measured; }
    // Whether a length can be typed and kept: a device, a resolution and a ruler.
    bool canCalibrate() const;

    // The calibration kept now for the device at the resolution.
    std::optional<data::Calibration> current() const;
    // What the dialog says about it: "Calibrada em 05/06/2025 14:30: 12,34 pixels por milímetro." or
    // "Este dispositivo ainda não foi calibrado nesta resolução."
    QString currentText() const;
    // The scale `millimetres` gives for the ruler drawn; 0 when it gives none.
    double scaleFor(double millimetres) const;
    // Keeps the scale `millimetres` gives, dated `now`. Returns the reason in Portuguese when it
    // cannot, or nothing.
    std::optional<QString> save(double millimetres, const QDateTime& now);
    // Forgets the device's calibration at the resolution ("Remover calibração"); false when the
    // store could not be written.
    bool remove();

private:
    data::BenchSettings m_bench;
    CaptureDevices m_devices;
    QString m_device;
    QSize m_resolution;
    double m_measured;
};

// The dialog of "Calibrar régua...": the device, the picture's resolution, the ruler's length in
// pixels, the real length in millimetres, the calibration kept now with its date, and the buttons
// "Salvar calibração", "Remover calibração" and "Fechar". Messages go through the caller.
class RulerCalibrationDialog : public QDialog {
    Q_OBJECT
public:
    RulerCalibrationDialog(RulerCalibration& calibration, QWidget* parent = nullptr);

    QComboBox* device() const { return m_device; }
    QDoubleSpinBox* millimetres() const { return m_millimetres; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* removeButton() const { return m_remove; }
    QLabel* currentLabel() const { return m_current; }
    // Why the last save failed, empty when it did not.
    const QString& failure() const { return m_failure; }

private:
    void refresh();

    RulerCalibration& m_calibration;
    QComboBox* m_device = nullptr;
    QDoubleSpinBox* m_millimetres = nullptr;
    QLabel* m_current = nullptr;
    QLabel* m_scale = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_remove = nullptr;
    QString m_failure;
};

} // namespace sorvan::editing
