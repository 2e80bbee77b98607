/*
 * Builds and drives the capture board's settings dialog over one CaptureControl. The constructor
 * lays out the device, resolution, colour and input lists and the driver-settings button. It wires
 * each list's user choice to a method that applies it to the device, turning a thrown Error into
 * an error box. FormCreate fills the device list, connects the chosen device and waits until it
 * runs. It then has fillResources read the device's own lists, and selectStored put the remembered
 * indexes over them, so selectStored must follow fillResources. FormClose writes the four list
 * indexes back to the settings.
 */
#include "capture/board/fmconfig.h"

#include "platform/camera/capturecontrol.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace sorvan::capture {

namespace {

// Puts a label in column 0 and its buddy combo box in column 1 of one grid row. The accessible
// name drops the caption's trailing colon, so "Dispositivo: " becomes "Dispositivo". labelOut
// hands back the label to callers that rename or hide it.
QComboBox* list(const QString& name, const QString& caption, QWidget* parent, QGridLayout* grid, int row,
                QLabel** labelOut = nullptr) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setAccessibleName(caption.trimmed().chopped(1));
    combo->setMinimumWidth(220);
    auto* label = new QLabel(caption, parent);
    label->setBuddy(combo);
    grid->addWidget(label, row, 0);
    grid->addWidget(combo, row, 1);
    if (labelOut)
        *labelOut = label;
    return combo;
}

// The error's message follows the list's text after a carriage return, so the box shows the
// context first and the device's reason below it.
QString withMessage(const QString& text, const Error& e) {
    return text + QStringLiteral("\rMensagem: ") + e.message();
}

} // namespace

Tfmconfig::Tfmconfig(CaptureControl& control, data::VelmoSettings settings, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_control(control), m_settings(std::move(settings)), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("fmconfig"));
    setWindowTitle(QStringLiteral("Configurações"));
    setAccessibleName(QStringLiteral("Configurações"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Configurações"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(group);
    m_combo1 = list(QStringLiteral("Combo1"), QStringLiteral("Dispositivo: "), group, grid, 0);
    m_resolution = list(QStringLiteral("ResolutionCombo"), QStringLiteral("Resolução:"), group, grid, 1);
    m_colorFormat = list(QStringLiteral("ColorFormatCombo"), QStringLiteral("Cor:"), group, grid, 2);
    m_videoInput =
        list(QStringLiteral("VideoInput"), QStringLiteral("Entrada:"), group, grid, 3, &m_inputLabel);
    m_inputLabel->setObjectName(QStringLiteral("InputLabel"));
    QLabel* channelLabel = nullptr;
    // The channel row is created with its label and both are hidden; fillResources clears it along
    // with the other lists but adds no entries.
    m_channel = list(QStringLiteral("Channel"), QStringLiteral("Canal:"), group, grid, 4, &channelLabel);
    m_channel->hide();
    channelLabel->hide();
    m_videoConfig = new QPushButton(QStringLiteral("Configurar dispositivo..."), group);
    m_videoConfig->setObjectName(QStringLiteral("VideoConfig"));
    m_videoConfig->setAccessibleName(QStringLiteral("Configurar dispositivo"));
    grid->addWidget(m_videoConfig, 5, 1);
    layout->addWidget(group);

    auto* closeButton = new QPushButton(QStringLiteral("Fechar"), this);
    closeButton->setObjectName(QStringLiteral("BitBtn1"));
    closeButton->setAccessibleName(QStringLiteral("Fechar"));
    closeButton->setDefault(true);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(closeButton, 0, Qt::AlignRight);

    // Only activated, which fires on a user's choice, applies the value to the device. The
    // setCurrentIndex calls in fillResources and selectStored do not emit it, so filling or
    // restoring the lists never changes the device.
    connect(m_resolution, &QComboBox::activated, this, [this] {
        applyWithNotice(&Tfmconfig::ResolutionComboChange,
                        QStringLiteral("Essa placa não suporta mudança de Resolução."));
    });
    connect(m_colorFormat, &QComboBox::activated, this, [this] {
        applyWithNotice(&Tfmconfig::ColorFormatComboChange,
                        QStringLiteral("Essa placa não suporta mudança de Formato de Cor."));
    });
    connect(m_videoInput, &QComboBox::activated, this, [this] {
        applyWithNotice(&Tfmconfig::VideoInputChange,
                        QStringLiteral("Essa placa não suporta mudança de Entrada de Vídeo."));
    });
    connect(m_videoConfig, &QPushButton::clicked, this, &Tfmconfig::VideoConfigClick);
}

// The apply method is called through the member pointer. A sorvan::Error is shown with the list's
// text and not rethrown, so the list keeps the user's choice even when the device refused it.
void Tfmconfig::applyWithNotice(void (Tfmconfig::*apply)(), const QString& text) {
    try {
        (this->*apply)();
    } catch (const Error& e) {
        m_dialogs.error(this, withMessage(text, e));
    }
}

void Tfmconfig::FormCreate(bool warnWithoutDevice) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on every exit: the early returns, the end, and an exception
    // from the control.
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    m_combo1->clear();
    const int count = m_control.deviceCount();
    // With no device a single placeholder entry fills the list; count stays 0, so the loop below
    // adds nothing.
    if (count < 1)
        m_combo1->addItem(QStringLiteral("No Capture Devices"));
    for (int i = 0; i < count; ++i)
        m_combo1->addItem(m_control.deviceName(i));
    // Row 0 is the default. A remembered device replaces it only when its index is in range.
    // Example: remembered 3 with two devices present emits a notice naming device 4 and the first
    // device, and row 0 stays. A negative remembered index keeps row 0 without a notice.
    m_combo1->setCurrentIndex(0);
    if (m_settings.capturaExists()) {
        const int stored = m_settings.dispositivo();
        if (stored >= 0 && stored < count)
            m_combo1->setCurrentIndex(stored);
        else if (count > 0 && stored >= count)
            // The remembered camera was unplugged (or the list shrank): the first device serves.
            emit notice(QStringLiteral("O dispositivo de captura escolhido antes (%1) não está presente; "
                                       "usando %2.")
                            .arg(stored + 1)
                            .arg(m_control.deviceName(0)));
    }
    // Without a device no connection is tried, the lists stay empty and the driver-settings button
    // is disabled.
    if (count <= 0) {
        if (warnWithoutDevice)
            m_dialogs.notice(this, noDeviceText());
        m_videoConfig->setEnabled(false);
        return;
    }
    try {
        // A device that is already connected is kept, even if the list now selects another row;
        // only the wait runs for it.
        if (!m_control.connected())
            m_control.connectDevice(m_combo1->currentIndex());
        // A device says only after a moment that it is busy or failing: its lists are read once it
        // runs, and a failure is told once, with its reason, instead of one box per list.
        m_control.waitForConnection();
    } catch (const Error& e) {
        // The flag is never cleared, and fillResources is skipped, so the resolution, colour and
        // input lists stay empty.
        m_connectFailed = true;
        m_dialogs.error(
            this, withMessage(QStringLiteral("Não foi possível conectar a um dispositivo de captura."), e));
        return;
    }
    fillResources();
    selectStored();
}

void Tfmconfig::fillResources() {
    for (QComboBox* c : {m_resolution, m_colorFormat, m_videoInput, m_channel})
        c->clear();
    // Each list is read in its own try block, so a property the board cannot report costs one box
    // and the remaining lists are still filled.
    try {
        for (int i = 0, n = m_control.resolutionCount(); i < n; ++i)
            m_resolution->addItem(m_control.resolutionName(i));
        m_resolution->setCurrentIndex(m_control.currentResolution());
    } catch (const Error& e) {
        m_dialogs.error(this, withMessage(QStringLiteral("Essa placa não suporta mudança de Resolução."), e));
    }
    try {
        for (int i = 0, n = m_control.colorFormatCount(); i < n; ++i)
            m_colorFormat->addItem(m_control.colorFormatName(i));
        m_colorFormat->setCurrentIndex(m_control.currentColorFormat());
    } catch (const Error& e) {
        m_dialogs.error(this,
                        withMessage(QStringLiteral("Essa placa não suporta mudança de Formato de Cor."), e));
    }
    try {
        const int inputs = m_control.inputCount();
        // When the device reports no inputs, the input list and its label are disabled and stay
        // empty.
        m_videoInput->setEnabled(inputs >= 1);
        m_inputLabel->setEnabled(inputs >= 1);
        for (int i = 0; i < inputs; ++i)
            m_videoInput->addItem(m_control.inputName(i));
        m_videoInput->setCurrentIndex(m_control.currentInput());
    } catch (const Error& e) {
        m_dialogs.error(
            this, withMessage(QStringLiteral("Essa placa não suporta mudança de Entrada de Vídeo."), e));
    }
    m_videoConfig->setEnabled(m_control.hasDriverDialog(1));
}

// Only the lists change here, not the device. Example: a resolution list of 4 entries and a
// remembered 6 is left without selection, as is a remembered -1.
void Tfmconfig::selectStored() {
    if (!m_settings.capturaExists())
        return;
    // -1 (a list stored without selection) leaves the list without selection; an index past the end
    // of the list does the same.
    auto select = [](QComboBox* c, int index) { c->setCurrentIndex(index < c->count() ? index : -1); };
    select(m_resolution, m_settings.resolucao());
    select(m_videoInput, m_settings.entrada());
    select(m_colorFormat, m_settings.cor());
}

// The list rows are stored, not the device's own values; with no device the placeholder makes the
// device row 0.
void Tfmconfig::FormClose() {
    m_settings.setDispositivo(m_combo1->currentIndex());
    m_settings.setResolucao(m_resolution->currentIndex());
    m_settings.setEntrada(m_videoInput->currentIndex());
    m_settings.setCor(m_colorFormat->currentIndex());
    if (const QString lost = m_settings.takeLostChoiceMessage(); !lost.isEmpty())
        m_dialogs.notice(this, lost);
}

// A negative row (empty or unselected list) and the row already current are skipped, so choosing
// the same entry again leaves the device untouched.
void Tfmconfig::ResolutionComboChange() {
    const int chosen = m_resolution->currentIndex();
    if (chosen >= 0 && chosen != m_control.currentResolution())
        m_control.setCurrentResolution(chosen);
}

void Tfmconfig::ColorFormatComboChange() {
    const int chosen = m_colorFormat->currentIndex();
    if (chosen >= 0 && chosen != m_control.currentColorFormat())
        m_control.setCurrentColorFormat(chosen);
}

void Tfmconfig::VideoInputChange() {
    const int chosen = m_videoInput->currentIndex();
    if (chosen >= 0 && chosen != m_control.currentInput())
        m_control.setCurrentInput(chosen);
}

// Driver dialog 1 opens only when the device reports it; an Error is shown with its bare message.
void Tfmconfig::VideoConfigClick() {
    try {
        if (m_control.hasDriverDialog(1))
            m_control.showDriverDialog(1, QString(), m_dialogs);
    } catch (const Error& e) {
        m_dialogs.error(this, e.message());
    }
}

} // namespace sorvan::capture
