/*
 * Builds the two device dialogs that VideoCap opens. The format dialog fills three combo boxes
 * (pixel format, frame size and frame rate) from the CameraSource for one device, and changes
 * nothing until apply() is called after OK. The source dialog sets the input and the embedded
 * image settings on the device as soon as the user changes them. Both dialogs lay out their
 * labelled combos through one helper, which names each combo and gives its caption label the combo
 * as buddy.
 */
#include "capture/video/videocapdialogs.h"

#include "platform/camera/camerasource.h"
#include "platform/camera/devicesettingsdialog.h"
#include "platform/error.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace sorvan::capture {

namespace {

// The label gets a colon appended and the combo as its buddy, so the label's shortcut and
// accessibility point at the combo; both widgets are parented to `parent`.
QComboBox* list(QWidget* parent, const char* name, const QString& labelText, QFormLayout* form) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    auto* caption = new QLabel(labelText + QLatin1Char(':'), parent);
    caption->setBuddy(combo);
    form->addRow(caption, combo);
    return combo;
}

} // namespace

VideoFormatDialog::VideoFormatDialog(CameraSource& source, int device, QWidget* parent)
    : QDialog(parent), m_source(source), m_device(device) {
    setObjectName(QStringLiteral("VideoFormatDialog"));
    setWindowTitle(QStringLiteral("Formato do Video"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    m_formats = list(this, "cbFormatoPixel", QStringLiteral("Formato de pixel"), form);
    m_sizes = list(this, "cbTamanhoQuadro", QStringLiteral("Tamanho do quadro"), form);
    m_rates = list(this, "cbTaxaQuadros", QStringLiteral("Quadros por segundo"), form);
    m_formats->addItems(source.pixelFormats(device));
    for (const QSize& s : source.resolutions(device))
        m_sizes->addItem(QStringLiteral("%1 × %2").arg(s.width()).arg(s.height()), s);
    for (int fps : source.frameRates(device))
        m_rates->addItem(QString::number(fps), fps);
    // Only the frame rate is preselected, and only when the device's current rate is in the list;
    // the format and size combos start on their first entries.
    if (const int current = m_rates->findData(source.frameRate()); current >= 0)
        m_rates->setCurrentIndex(current);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString VideoFormatDialog::apply() {
    // With an empty list the combo gives an invalid QSize or an empty format text, and openFormat
    // receives exactly those.
    m_source.openFormat(m_device, m_sizes->currentData().toSize(), m_formats->currentText());
    const int fps = m_rates->currentData().toInt();
    // An empty rate list gives 0, and then no rate is requested. A refused choice of 30 returns "O
    // dispositivo não aceitou 30 quadros por segundo.", for the caller to show.
    if (fps > 0 && !m_source.requestFrameRate(fps))
        return QStringLiteral("O dispositivo não aceitou %1 quadros por segundo.").arg(fps);
    return {};
}

VideoSourceDialog::VideoSourceDialog(CameraSource& source, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("VideoSourceDialog"));
    setWindowTitle(QStringLiteral("Origem do Video"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    m_inputs = list(this, "cbEntradaVideo", QStringLiteral("Entrada de vídeo"), form);
    m_inputs->addItems(source.inputs());
    m_inputs->setCurrentIndex(source.currentInput());
    // With one input or none there is nothing to switch, so the combo is disabled.
    m_inputs->setEnabled(m_inputs->count() > 1);
    auto* refusal = new QLabel(this);
    refusal->setObjectName(QStringLiteral("lbRecusaEntrada"));
    refusal->setWordWrap(true);
    refusal->hide();
    layout->addWidget(refusal);
    // activated fires only on the user's choice, not on setCurrentIndex, so putting back the
    // device's current input after a refusal does not run this handler again.
    connect(m_inputs, &QComboBox::activated, this, [&source, refusal, this](int index) {
        try {
            source.setInput(index);
            refusal->hide();
        } catch (const Error& e) {
            refusal->setText(e.message());
            refusal->show();
            m_inputs->setCurrentIndex(source.currentInput());
        }
    });
    // The device's own image settings, embedded; their "Fechar" closes this dialog.
    if (!source.controls().isEmpty()) {
        auto* adjustments = new DeviceSettingsDialog(source, QStringLiteral("Ajustes da imagem"), this);
        // The Qt::Widget flag embeds the settings dialog in this layout instead of opening it as a
        // separate window.
        adjustments->setWindowFlags(Qt::Widget);
        layout->addWidget(adjustments);
        connect(adjustments, &QDialog::finished, this, &QDialog::accept);
    } else {
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
        buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Fechar"));
        // The Close button emits rejected, which this connection maps to accept, the same outcome
        // as the embedded settings' "Fechar".
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
        layout->addWidget(buttons);
    }
}

} // namespace sorvan::capture
