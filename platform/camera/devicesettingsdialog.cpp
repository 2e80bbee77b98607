/*
 * Builds a form with one editor per control that the CameraSource reports, and keeps each editor
 * in m_editors under its control id. Every change the user makes goes through apply, which sets
 * the control on the source and shows any Error message in the status label, or clears the label
 * on success. restoreDefaults applies each control's default and then moves the matching editor to
 * it with its signals blocked. The source is held by reference, so it must outlive the dialog.
 */
#include "platform/camera/devicesettingsdialog.h"

#include "platform/error.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace sorvan {

DeviceSettingsDialog::DeviceSettingsDialog(CameraSource& source, const QString& title, QWidget* parent)
    : QDialog(parent), m_source(source) {
    setObjectName(QStringLiteral("DeviceSettingsDialog"));
    setWindowTitle(title);
    setAccessibleName(title);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // The controls are read once, here, so the editors show the values the source reported when
    // the dialog was built.
    for (const CameraControl& c : m_source.controls()) {
        QWidget* editor = nullptr;
        // The object name comes from the control id: id 3 gives "controle3".
        const QString name = QStringLiteral("controle%1").arg(c.id);
        switch (c.kind) {
        case CameraControl::Kind::Boolean: {
            auto* box = new QCheckBox(this);
            box->setChecked(c.value != 0);
            // The checkbox state is sent as 1 for on and 0 for off.
            connect(box, &QCheckBox::toggled, this, [this, id = c.id](bool on) { apply(id, on ? 1 : 0); });
            editor = box;
            break;
        }
        case CameraControl::Kind::Menu: {
            auto* list = new QComboBox(this);
            list->addItems(c.items);
            // A menu value is an offset from the control's minimum. With minimum 1 and value 3,
            // item 2 is shown, and the lambda below turns index 2 back into 3.
            list->setCurrentIndex(c.value - c.minimum);
            // Only the user's choices are applied, because activated is not emitted by
            // setCurrentIndex.
            connect(list, &QComboBox::activated, this,
                    [this, id = c.id, minimum = c.minimum](int index) { apply(id, minimum + index); });
            editor = list;
            break;
        }
        case CameraControl::Kind::Integer: {
            auto* slider = new QSlider(Qt::Horizontal, this);
            slider->setRange(c.minimum, c.maximum);
            slider->setSingleStep(c.step);
            // The page step is a tenth of the range but never less than one step: a range of
            // 0..255 with step 1 gives 25.
            slider->setPageStep(std::max(c.step, (c.maximum - c.minimum) / 10));
            slider->setValue(c.value);
            slider->setMinimumWidth(200);
            // Each value the slider passes through is sent to the source.
            connect(slider, &QSlider::valueChanged, this, [this, id = c.id](int value) { apply(id, value); });
            editor = slider;
            break;
        }
        }
        editor->setObjectName(name);
        editor->setAccessibleName(c.name);
        m_editors.insert(c.id, editor);
        auto* caption = new QLabel(c.name + QLatin1Char(':'), this);
        // The buddy lets the caption's mnemonic move the focus to the editor.
        caption->setBuddy(editor);
        form->addRow(caption, editor);
    }
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lbStatusDispositivo"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Fechar"));
    auto* defaults = buttons->addButton(QStringLiteral("Padrão"), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QStringLiteral("buPadrao"));
    connect(defaults, &QPushButton::clicked, this, &DeviceSettingsDialog::restoreDefaults);
    // The Close button has the reject role, so rejected is what it emits. Here it closes the
    // dialog with an Accepted result.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    layout->addWidget(buttons);
}

void DeviceSettingsDialog::apply(quint32 id, int value) {
    try {
        // setControl reports a refusal by throwing Error, and the error's message is shown in
        // place of the status.
        m_source.setControl(id, value);
        m_status->clear();
    } catch (const Error& e) {
        m_status->setText(e.message());
    }
}

void DeviceSettingsDialog::restoreDefaults() {
    // The controls are read again from the source. A control with no editor gets a null value from
    // m_editors, every cast fails, and only apply runs for it.
    for (const CameraControl& c : m_source.controls()) {
        apply(c.id, c.defaultValue);
        QWidget* editor = m_editors.value(c.id);
        // Without the blocker, setting the editor would emit its change signal and apply the
        // default a second time.
        const QSignalBlocker block(editor);
        if (auto* slider = qobject_cast<QSlider*>(editor))
            slider->setValue(c.defaultValue);
        else if (auto* box = qobject_cast<QCheckBox*>(editor))
            box->setChecked(c.defaultValue != 0);
        else if (auto* list = qobject_cast<QComboBox*>(editor))
            list->setCurrentIndex(c.defaultValue - c.minimum);
    }
}

} // namespace sorvan
