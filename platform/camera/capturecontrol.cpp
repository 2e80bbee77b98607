/*
 * Joins one camera source to a widget that the workstation drives by calls. connectDevice() and
 * the choice setters go through restart(), which opens the device with the remembered resolution,
 * pixel format and input. The source's frames and failures come back through onFrame and onFailed,
 * which keep m_frame and m_failure for hasPicture(), waitForConnection() and captureFrame(). They
 * also report through deviceStatus, deviceError and stateChanged. waitForConnection() makes the
 * asynchronous start a blocking call: it runs a local event loop until stateChanged shows a result
 * or the time runs out.
 */
#include "platform/camera/capturecontrol.h"

#include "platform/camera/devicesettingsdialog.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sorvan {

CaptureControl::CaptureControl(std::unique_ptr<CameraSource> source, QWidget* parent)
    : QWidget(parent), m_source(std::move(source)) {
    setObjectName(QStringLiteral("Capture1"));
    setAccessibleName(QStringLiteral("Imagem ao vivo"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(320, 240);
    // m_source owns the source, so the source is taken from any QObject parent it had; otherwise
    // that parent would delete it a second time.
    m_source->setParent(nullptr);
    connect(m_source.get(), &CameraSource::frameArrived, this, &CaptureControl::onFrame);
    connect(m_source.get(), &CameraSource::failed, this, &CaptureControl::onFailed);
}

CaptureControl::~CaptureControl() {
    // Disconnects before closing, so nothing emitted while the device closes reaches a control
    // being destroyed.
    m_source->disconnect(this);
    m_source->close();
}

int CaptureControl::deviceCount() const {
    return int(m_source->devices().size());
}

QString CaptureControl::deviceName(int index) const {
    const QList<CameraDeviceInfo> list = m_source->devices();
    if (index < 0 || index >= list.size())
        throw Error(QStringLiteral("O dispositivo %1 não existe.").arg(index + 1));
    return list[index].description;
}

bool CaptureControl::connected() const {
    return m_source->isOpen();
}

void CaptureControl::connectDevice(int index) {
    if (index < 0 || index >= deviceCount())
        throw Error(QStringLiteral("O dispositivo %1 não existe.").arg(index + 1));
    // Resolution, format and input were choices for the previous device and are dropped.
    // Connecting the same index again keeps them and only reopens.
    if (index != m_device) {
        m_resolution = QSize();
        m_pixelFormat.clear();
        m_input = -1;
    }
    m_device = index;
    restart();
}

void CaptureControl::restart() {
    // Clearing the frame and the last failure makes waitForConnection() wait for the outcome of
    // this opening, not the previous one.
    m_frame = QImage();
    m_failure.clear();
    emit deviceStatus(kStatusConnecting, QStringLiteral("Conectando a %1...").arg(deviceName(m_device)));
    m_source->openFormat(m_device, m_resolution, m_pixelFormat);
    // Some devices forget their input when they are opened again; the choice is kept.
    if (m_input >= 0 && m_source->isOpen() && m_source->currentInput() != m_input) {
        // The input is reapplied only when the device is open at once. A refusal is swallowed, so
        // the reopened device runs on its own input instead of the connection failing.
        try {
            m_source->setInput(m_input);
        } catch (const Error&) {
        }
    }
    // stateChanged tells watchers that hasPicture() is false until the first new frame.
    update();
    emit stateChanged();
}

void CaptureControl::waitForConnection(int timeoutMs) {
    const auto settled = [this] {
        // Settled means a failure was recorded, or the device is open and either shows a frame or
        // is no longer starting. A device with no starting phase settles as soon as it is open.
        return !m_failure.isEmpty() || (connected() && (!m_frame.isNull() || !m_source->isStarting()));
    };
    // A connection that has already settled returns or throws without entering the event loop.
    if (!settled()) {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        const auto check = [&] {
            if (settled())
                loop.quit();
        };
        // Each stateChanged (first frame, failure) checks again; otherwise the timer ends the loop
        // after timeoutMs.
        connect(this, &CaptureControl::stateChanged, &loop, check);
        m_waiting = true;
        // The guard resets m_waiting however the block is left, so waitingForConnection() is true
        // only while the loop runs.
        const auto done = qScopeGuard([this] { m_waiting = false; });
        limit.start(timeoutMs);
        loop.exec();
    }
    if (!m_failure.isEmpty())
        throw Error(m_failure);
    // A device that is open but still starting when time runs out passes this check. Only one that
    // neither opened nor failed is reported as not responding.
    if (!connected())
        throw Error(QStringLiteral("O dispositivo não respondeu."));
}

void CaptureControl::disconnectDevice() {
    const bool was = connected();
    m_source->close();
    m_frame = QImage();
    update();
    // Disconnected is reported only when a device was open, but stateChanged is always emitted.
    if (was)
        emit deviceStatus(kStatusDisconnected, QStringLiteral("Desconectado."));
    emit stateChanged();
}

void CaptureControl::onFrame(const QImage& frame) {
    // A null frame means this is the first since restart(). A null image has size 0 × 0, so the
    // first frame also counts as resized.
    const bool first = m_frame.isNull();
    const bool resized = m_frame.size() != frame.size();
    m_frame = frame;
    if (resized)
        emit videoResized(frame.size());
    if (first) {
        // For example, a first 1280 × 720 frame emits videoResized(1280 × 720), then status 101
        // with the device name followed by ": 1280 x 720".
        emit deviceStatus(
            kStatusLive,
            QStringLiteral("%1: %2 x %3").arg(deviceName(m_device)).arg(frame.width()).arg(frame.height()));
        emit stateChanged();
    }
    update();
}

void CaptureControl::onFailed(CameraSource::Failure failure, const QString& detail) {
    // Releases the device. The text recorded below then makes waitForConnection() throw, and the
    // cleared frame makes hasPicture() false.
    m_source->close();
    m_frame = QImage();
    update();
    QString text = failure == CameraSource::Failure::Busy
                       ? QStringLiteral("O dispositivo está em uso por outro programa.")
                       : QStringLiteral("O dispositivo não pôde ser usado.");
    if (!detail.isEmpty())
        text += QLatin1Char(' ') + detail;
    m_failure = text;
    emit deviceError(failure == CameraSource::Failure::Busy ? kErrorBusy : kErrorFailed, text);
    emit stateChanged();
}

namespace {

// Writes `data` beside `path` under a temporary name and renames it into place: whoever reads the
// file (the filing routine, the camera program, a file browser) sees the old picture or the new one,
// never half a frame. The frame file is a hand-back file, not an archive: it is not forced to disk.
void writeWhole(const QString& path, const QByteArray& data) {
    // The temporary name sits in the same directory as `path`, so the rename below stays within
    // one file system.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(data) != data.size() || !file.flush())
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, file.errorString()));
    // Readable like any other picture of the laboratory, not only by its writer.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    file.close();
    // If the rename fails, auto-removal is still on, and the temporary file is deleted when `file`
    // goes out of scope.
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    // After the rename the temporary name no longer exists; auto-removal is turned off so the
    // destructor removes nothing.
    file.setAutoRemove(false);
}

} // namespace

JpegSettings CaptureControl::frameJpegSettings() {
    return JpegSettings::fromFactors(32, 36, 2, true, false);
}

void CaptureControl::captureFrame() {
    if (!hasPicture())
        throw Error(QStringLiteral("Não há imagem a capturar: o dispositivo não está conectado ou ainda não "
                                   "mostrou nenhuma imagem."));
    const QString suffix = QFileInfo(m_frameFile).suffix().toLower();
    // Any suffix Qt cannot write, an empty one included, also gives JPEG: "frame.xyz" is written
    // as JPEG under that name.
    const bool jpeg = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ||
                      !QImageWriter::supportedImageFormats().contains(suffix.toLatin1());
    if (jpeg) {
        JpegSettings settings = frameJpegSettings();
        // The scale goes in as dots per centimetre: 4 pixels per millimetre gives 40, and 0 stays
        // 0.
        settings.dotsPerCentimetre = m_framePixelsPerMm * 10;
        writeWhole(m_frameFile, encodeJpeg(m_frame, settings));
        return;
    }
    // QSaveFile writes to a temporary file and replaces frameFile only on commit(), so these
    // formats also appear whole or not at all.
    QSaveFile file(m_frameFile);
    QImageWriter writer(&file, suffix.toLatin1());
    if (!file.open(QIODevice::WriteOnly) || !writer.write(m_frame) || !file.commit())
        throw Error(QStringLiteral("Não foi possível gravar %1: %2")
                        .arg(m_frameFile, writer.error() != QImageWriter::UnknownError ? writer.errorString()
                                                                                       : file.errorString()));
}

// Guards each choice accessor below, since lists and current values are only those of an open
// device.
void CaptureControl::requireConnected() const {
    if (!connected())
        throw Error(QStringLiteral("O dispositivo não está conectado."));
}

int CaptureControl::resolutionCount() const {
    requireConnected();
    return int(m_source->resolutions(m_device).size());
}

QString CaptureControl::resolutionName(int index) const {
    requireConnected();
    const QList<QSize> list = m_source->resolutions(m_device);
    if (index < 0 || index >= list.size())
        throw Error(QStringLiteral("A resolução %1 não existe.").arg(index + 1));
    return QStringLiteral("%1 x %2").arg(list[index].width()).arg(list[index].height());
}

int CaptureControl::currentResolution() const {
    requireConnected();
    const QList<QSize> list = m_source->resolutions(m_device);
    // What was asked for, else what arrives (the device's own default).
    if (m_resolution.isValid() && list.contains(m_resolution))
        return int(list.indexOf(m_resolution));
    return m_frame.isNull() ? -1 : int(list.indexOf(m_frame.size()));
}

void CaptureControl::setCurrentResolution(int index) {
    requireConnected();
    const QList<QSize> list = m_source->resolutions(m_device);
    if (index < 0 || index >= list.size())
        throw Error(QStringLiteral("A resolução %1 não existe.").arg(index + 1));
    m_resolution = list[index];
    restart();
}

int CaptureControl::colorFormatCount() const {
    requireConnected();
    return int(m_source->pixelFormats(m_device).size());
}

QString CaptureControl::colorFormatName(int index) const {
    requireConnected();
    const QStringList list = m_source->pixelFormats(m_device);
    if (index < 0 || index >= list.size())
        throw Error(QStringLiteral("O formato de cor %1 não existe.").arg(index + 1));
    return list[index];
}

int CaptureControl::currentColorFormat() const {
    requireConnected();
    const QStringList list = m_source->pixelFormats(m_device);
    if (list.isEmpty())
        return -1;
    // The device's own choice is the first it lists.
    return m_pixelFormat.isEmpty() ? 0 : int(list.indexOf(m_pixelFormat));
}

void CaptureControl::setCurrentColorFormat(int index) {
    requireConnected();
    const QStringList list = m_source->pixelFormats(m_device);
    if (index < 0 || index >= list.size())
        throw Error(QStringLiteral("O formato de cor %1 não existe.").arg(index + 1));
    m_pixelFormat = list[index];
    restart();
}

int CaptureControl::inputCount() const {
    requireConnected();
    return int(m_source->inputs().size());
}

QString CaptureControl::inputName(int index) const {
    requireConnected();
    const QStringList list = m_source->inputs();
    if (index < 0 || index >= list.size())
        throw Error(QStringLiteral("A entrada %1 não existe.").arg(index + 1));
    return list[index];
}

int CaptureControl::currentInput() const {
    requireConnected();
    return m_source->currentInput();
}

void CaptureControl::setCurrentInput(int index) {
    requireConnected();
    // m_input changes only after setInput() succeeds, so restart() never reapplies a refused
    // input.
    m_source->setInput(index);
    m_input = index;
}

bool CaptureControl::hasDriverDialog(int number) const {
    // Only number 1 exists, and only while an open device has controls to show.
    return number == 1 && connected() && !m_source->controls().isEmpty();
}

void CaptureControl::showDriverDialog(int number, const QString& title, Dialogs& dialogs) {
    if (!hasDriverDialog(number))
        throw Error(QStringLiteral("O dispositivo não tem essa janela de configuração."));
    // The dialog works on the source directly, so its changes apply to the open device. It is
    // parented to the top-level window.
    DeviceSettingsDialog dialog(*m_source, title.isEmpty() ? deviceName(m_device) : title, window());
    dialogs.exec(dialog);
}

QSize CaptureControl::sizeHint() const {
    // The page gives the control the video frame's size; 320 × 240 before any frame.
    return m_frame.isNull() ? QSize(320, 240) : m_frame.size();
}

void CaptureControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_frame.isNull()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    // At equal size the frame is drawn pixel for pixel; otherwise it is stretched over the whole
    // area without keeping its aspect.
    if (m_frame.size() == size())
        p.drawImage(0, 0, m_frame);
    else
        p.drawImage(rect(), m_frame);
}

} // namespace sorvan
