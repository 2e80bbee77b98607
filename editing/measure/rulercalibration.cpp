/*
 * Turns a ruler drawn over a known length into a pixels-per-millimetre scale and keeps it in the
 * bench settings, keyed by capture device and picture resolution. RulerCalibration holds the
 * chosen device, the resolution and the ruler's pixel length, and reads and writes the store
 * through m_bench. RulerCalibrationDialog holds a reference to that object. Its combo box
 * redirects the device through setDevice. Its length box only recomputes the previewed scale. Save
 * and remove write the store. After each change refresh reads everything back, so labels and
 * enabled states always come from the calibration object.
 */
#include "editing/measure/rulercalibration.h"

#include "platform/annotation/annotationitems.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace sorvan::editing {

namespace {

// Brazilian Portuguese formats numbers with a decimal comma. Omitting the group separator makes
// 1234.5 with 'f', 2 read "1234,50" rather than "1.234,50".
QLocale portuguese() {
    QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// For example, QSize(1920, 1080) gives "1920 x 1080".
QString sizeText(QSize size) {
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

} // namespace

RulerCalibration::RulerCalibration(data::BenchSettings bench, CaptureDevices devices, QSize resolution,
                                   double measuredPixels)
    : m_bench(std::move(bench)), m_devices(std::move(devices)), m_resolution(resolution),
      m_measured(measuredPixels) {
    // The device in use is kept only if it is listed. Otherwise the first listed name is used, or
    // an empty name when the list is empty. An empty name makes canCalibrate false and save
    // refuse.
    m_device = m_devices.names.contains(m_devices.current) ? m_devices.current : m_devices.names.value(0);
}

bool RulerCalibration::canCalibrate() const {
    // isValid and !isEmpty together need both width and height to be at least 1. The comparison
    // m_measured > 0 is false for a NaN length.
    return !m_device.isEmpty() && m_resolution.isValid() && !m_resolution.isEmpty() && m_measured > 0;
}

// The lookup always uses the device and resolution as they stand now, so it follows setDevice.
std::optional<data::Calibration> RulerCalibration::current() const {
    return m_bench.calibration(m_device, m_resolution);
}

QString RulerCalibration::currentText() const {
    const std::optional<data::Calibration> c = current();
    if (!c)
        return QStringLiteral("Este dispositivo ainda não foi calibrado nesta resolução.");
    // The scale is shown with two decimals and a comma, so 12.3 reads "12,30".
    const QString scale = portuguese().toString(c->pixelsPerMm, 'f', 2);
    // A calibration kept without a valid date gets the shorter message, with no date part.
    if (!c->date.isValid())
        return QStringLiteral("Calibrada: %1 pixels por milímetro.").arg(scale);
    return QStringLiteral("Calibrada em %1: %2 pixels por milímetro.")
        .arg(c->date.toString(QStringLiteral("dd/MM/yyyy HH:mm")), scale);
}

// Writing !(millimetres > 0) also rejects NaN, because any comparison with NaN is false. isfinite
// rejects infinity. For example, a 250-pixel ruler over 10 mm gives 25 pixels per millimetre.
double RulerCalibration::scaleFor(double millimetres) const {
    if (m_measured <= 0 || !(millimetres > 0) || !std::isfinite(millimetres))
        return 0;
    return m_measured / millimetres;
}

// The checks run in order and return the first reason that applies, so a missing device is
// reported before a missing ruler.
std::optional<QString> RulerCalibration::save(double millimetres, const QDateTime& now) {
    if (m_device.isEmpty())
        return QStringLiteral("Nenhum dispositivo de captura foi encontrado neste computador.");
    if (m_measured <= 0)
        return QStringLiteral(
            "Desenhe uma régua sobre um comprimento conhecido da imagem antes de calibrar.");
    // scaleFor returns 0 for a zero, negative or non-finite length, which maps to the message
    // asking for the real length.
    const double scale = scaleFor(millimetres);
    if (scale <= 0)
        return QStringLiteral("Informe o comprimento real da régua, em milímetros.");
    // The scale and `now` are written together as one calibration for the current device and
    // resolution. A refusal from the store becomes the last message.
    if (!m_bench.setCalibration(m_device, m_resolution, data::Calibration{scale, now}))
        return QStringLiteral("Não foi possível gravar a calibração nas preferências do usuário.");
    return std::nullopt;
}

// Removes only the entry for the current device and resolution, and passes back the store's own
// result.
bool RulerCalibration::remove() {
    return m_bench.removeCalibration(m_device, m_resolution);
}

RulerCalibrationDialog::RulerCalibrationDialog(RulerCalibration& calibration, QWidget* parent)
    : QDialog(parent), m_calibration(calibration) {
    setObjectName(QStringLiteral("fmCalibrarRegua"));
    setWindowTitle(QStringLiteral("Calibrar régua"));
    setAccessibleName(windowTitle());

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("Desenhe com a régua um comprimento conhecido da imagem (por "
                                            "exemplo, uma escala milimetrada fotografada na bancada) e "
                                            "informe esse comprimento. As próximas capturas deste "
                                            "dispositivo nesta resolução terão essa escala; as imagens já "
                                            "arquivadas não mudam."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    m_device = new QComboBox(this);
    m_device->setObjectName(QStringLiteral("cbDispositivoRegua"));
    m_device->setAccessibleName(QStringLiteral("Dispositivo de captura"));
    // The combo box is filled before any signal is connected, so filling it never calls setDevice.
    m_device->addItems(calibration.deviceNames());
    // indexOf gives -1 when the device name is empty, which leaves the box with no selection.
    m_device->setCurrentIndex(int(calibration.deviceNames().indexOf(calibration.device())));
    auto* deviceCaption = new QLabel(QStringLiteral("&Dispositivo:"), this);
    deviceCaption->setBuddy(m_device);
    form->addRow(deviceCaption, m_device);

    auto* resolution = new QLabel(sizeText(calibration.resolution()), this);
    resolution->setObjectName(QStringLiteral("lbResolucaoRegua"));
    resolution->setAccessibleName(resolution->text());
    auto* resolutionCaption = new QLabel(QStringLiteral("Resolução:"), this);
    resolutionCaption->setBuddy(resolution);
    form->addRow(resolutionCaption, resolution);

    // The ruler length is rounded for display only, so 249.6 pixels shows as "250 pixels". The
    // unrounded value is what scaleFor divides.
    auto* measured = new QLabel(calibration.measuredPixels() > 0
                                    ? QStringLiteral("%1 pixels").arg(qRound(calibration.measuredPixels()))
                                    : QStringLiteral("Nenhuma régua desenhada na imagem."),
                                this);
    measured->setObjectName(QStringLiteral("lbReguaDesenhada"));
    measured->setAccessibleName(measured->text());
    auto* measuredCaption = new QLabel(QStringLiteral("Régua desenhada:"), this);
    measuredCaption->setBuddy(measured);
    form->addRow(measuredCaption, measured);

    m_millimetres = new QDoubleSpinBox(this);
    m_millimetres->setObjectName(QStringLiteral("edComprimentoRegua"));
    m_millimetres->setAccessibleName(QStringLiteral("Comprimento real em milímetros"));
    m_millimetres->setLocale(portuguese());
    m_millimetres->setDecimals(2);
    // Zero is allowed, but it yields no scale, and save then refuses with the length message.
    m_millimetres->setRange(0.0, 100000.0);
    m_millimetres->setSuffix(QStringLiteral(" mm"));
    m_millimetres->setValue(10.0);
    auto* lengthCaption = new QLabel(QStringLiteral("&Comprimento real:"), this);
    lengthCaption->setBuddy(m_millimetres);
    form->addRow(lengthCaption, m_millimetres);

    m_scale = new QLabel(this);
    m_scale->setObjectName(QStringLiteral("lbEscalaRegua"));
    m_scale->setWordWrap(true);
    // This row has no caption. It shows the previewed scale and also the failure messages from
    // save and remove.
    form->addRow(m_scale);
    m_current = new QLabel(this);
    m_current->setObjectName(QStringLiteral("lbCalibracaoAtual"));
    m_current->setWordWrap(true);
    auto* currentCaption = new QLabel(QStringLiteral("Calibração atual:"), this);
    currentCaption->setBuddy(m_current);
    form->addRow(currentCaption, m_current);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(this);
    // The save button's AcceptRole alone does not close the dialog here. Only the clicked lambda
    // below calls accept, and only after a save succeeds.
    m_save = buttons->addButton(QStringLiteral("&Salvar calibração"), QDialogButtonBox::AcceptRole);
    m_save->setObjectName(QStringLiteral("buSalvarCalibracao"));
    m_remove = buttons->addButton(QStringLiteral("&Remover calibração"), QDialogButtonBox::ActionRole);
    m_remove->setObjectName(QStringLiteral("buRemoverCalibracao"));
    QPushButton* close = buttons->addButton(QStringLiteral("&Fechar"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("buFecharCalibracao"));
    layout->addWidget(buttons);

    // Switching device changes which stored calibration current() finds, so refresh rereads the
    // current calibration and the enabled states.
    connect(m_device, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        m_calibration.setDevice(name);
        refresh();
    });
    // Each change of the length only recomputes the previewed scale. Nothing is written until
    // save.
    connect(m_millimetres, &QDoubleSpinBox::valueChanged, this, [this] { refresh(); });
    // On refusal the dialog stays open and keeps the reason in m_failure. On success it clears
    // m_failure and accepts.
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> refused =
                m_calibration.save(m_millimetres->value(), QDateTime::currentDateTime())) {
            m_failure = *refused;
            m_scale->setText(*refused);
            m_scale->setAccessibleName(*refused);
            return;
        }
        m_failure.clear();
        accept();
    });
    // refresh rewrites the scale label, so the failure text must be set after it or it would be
    // erased.
    connect(m_remove, &QPushButton::clicked, this, [this] {
        m_failure =
            m_calibration.remove()
                ? QString()
                : QStringLiteral("Não foi possível remover a calibração das preferências do usuário.");
        refresh();
        if (!m_failure.isEmpty())
            m_scale->setText(m_failure);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // One refresh before the dialog is shown fills the scale and current-calibration labels and
    // sets which buttons start enabled.
    refresh();
}

void RulerCalibrationDialog::refresh() {
    // With no ruler or no usable length the scale is 0 and the label is left empty.
    const double scale = m_calibration.scaleFor(m_millimetres->value());
    m_scale->setText(
        scale > 0
            ? QStringLiteral("Escala: %1 pixels por milímetro.").arg(portuguese().toString(scale, 'f', 2))
            : QString());
    m_scale->setAccessibleName(m_scale->text());
    m_current->setText(m_calibration.currentText());
    m_current->setAccessibleName(m_current->text());
    // The length box and the save button share one condition: a device, a non-empty resolution and
    // a drawn ruler.
    m_millimetres->setEnabled(m_calibration.canCalibrate());
    m_save->setEnabled(m_calibration.canCalibrate());
    // Remove is enabled only while a calibration is kept, so a successful remove disables it on
    // this refresh.
    m_remove->setEnabled(m_calibration.current().has_value());
}

} // namespace sorvan::editing
