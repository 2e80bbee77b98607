#pragma once

#include "platform/camera/camerasource.h"

#include <QDialog>
#include <QHash>

class QLabel;

namespace sorvan {

// The device's own settings ("Configurar dispositivo..."): one row per control the open device
// reports (a slider for a range, a box for on/off, a list for a menu). A change is applied at once;
// a value the device refuses is reported in the dialog and the control goes back to the device's
// value. "Padrão" restores every control's default.
class DeviceSettingsDialog : public QDialog {
    Q_OBJECT
public:
    DeviceSettingsDialog(CameraSource& source, const QString& title, QWidget* parent = nullptr);

private:
    void apply(quint32 id, int value);
    void restoreDefaults();

    CameraSource& m_source;
    QLabel* m_status = nullptr;
    QHash<quint32, QWidget*> m_editors; // by control id
};

} // namespace sorvan
