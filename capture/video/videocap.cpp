/*
 * Drives one live capture device through a CameraSource. ConnectCapture creates a CaptureWindow in
 * the video area and keeps the first device index below kMaxDrivers that opens and accepts 15
 * frames per second. Frames come in through frameArrived into onFrame, which keeps the latest
 * frame and shows it while the preview is on. GrabFrameToFile freezes the window on that frame and
 * writes it through writeWholeImage, which saves under a temporary name and then renames it. A
 * device failure stores its reason in m_lost and clears the frame, which blocks grabs until the
 * next ConnectCapture. Together, m_window, m_driver, m_frame and m_lost decide hasPicture and the
 * dialog answers.
 */
#include "capture/video/videocap.h"

#include "capture/video/videocapdialogs.h"
#include "platform/camera/camerasource.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QTemporaryFile>
#include <QWidget>
#include <climits>
#include <cstdio>

namespace sorvan::capture {

// The capture window: the live picture scaled to fill it, the still frame after a grab, and the
// state of the device in words when it has no picture.
class CaptureWindow final : public QWidget {
public:
    explicit CaptureWindow(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("JanelaCaptura"));
        setAccessibleName(QStringLiteral("Imagem ao vivo"));
        // Opaque painting is correct because paintEvent always fills the whole rectangle black
        // first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void display(const QImage& frame) {
        m_frame = frame;
        update();
    }
    void setState(const QString& text) {
        m_state = text;
        setAccessibleDescription(text);
        update();
    }

protected:
    // The frame is stretched to the window's rectangle without keeping its aspect ratio; the state
    // text is drawn on top of it, with an 8-pixel margin on each side.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        if (!m_frame.isNull())
            p.drawImage(rect(), m_frame);
        if (!m_state.isEmpty()) {
            p.setPen(Qt::white);
            p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_state);
        }
    }

private:
    QImage m_frame;
    QString m_state;
};

namespace {

// Linux limits: a name of at most NAME_MAX bytes per folder level and PATH_MAX bytes in all.
void checkName(const QString& path) {
    // The limits count bytes in the file system's encoding, not characters. The path fails when
    // its length reaches PATH_MAX, leaving room for the terminating zero byte, and each component
    // fails when it exceeds NAME_MAX.
    const QByteArray encoded = QFile::encodeName(path);
    bool tooLong = encoded.size() >= PATH_MAX;
    for (const QByteArray& part : encoded.split('/'))
        tooLong = tooLong || part.size() > NAME_MAX;
    if (tooLong)
        throw Error(QStringLiteral("O nome do arquivo é longo demais para o sistema: %1").arg(path));
}

} // namespace

void writeWholeImage(const QImage& image, const QString& path, const char* format) {
    checkName(path);
    // The image is encoded in memory first, so a format that fails to encode leaves no file behind
    // at all.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        throw Error(QStringLiteral("Não foi possível gravar a imagem em %1.").arg(path));
    // The temporary file sits in the target's folder, so the rename stays on one file system; the
    // XXXXXX part is replaced by a unique suffix.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(data) != data.size() || !file.flush())
        throw Error(QStringLiteral("Não foi possível gravar %1: %2").arg(path, file.errorString()));
    // On POSIX, rename replaces an existing file at `path` in one step, so readers see either the
    // old picture or the new one.
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        throw Error(QStringLiteral("Não foi possível gravar %1.").arg(path));
    // Auto-removal is switched off only after the rename succeeds, so on every thrown path the
    // temporary file is deleted along with the QTemporaryFile.
    file.setAutoRemove(false);
}

VideoCap::VideoCap(std::unique_ptr<CameraSource> source, Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_dialogs(dialogs) {
    connect(m_source.get(), &CameraSource::frameArrived, this, &VideoCap::onFrame);
    connect(
        m_source.get(), &CameraSource::failed, this, [this](CameraSource::Failure, const QString& detail) {
            // Failures while no device is connected, during probing in tryDriver or after a
            // disconnect, are ignored and set no reason.
            if (m_driver < 0)
                return;
            m_lost = detail.isEmpty()
                         ? QStringLiteral("O dispositivo de vídeo %1 deixou de responder.").arg(m_driverName)
                         : QStringLiteral("O dispositivo de vídeo %1 deixou de responder: %2")
                               .arg(m_driverName, detail);
            // Clearing the frame makes hasPicture false; pictureChanged then lets the capture
            // controls re-check it.
            m_frame = QImage();
            if (m_window) {
                m_window->display(QImage());
                m_window->setState(m_lost);
            }
            status(m_lost);
            emit pictureChanged();
        });
}

VideoCap::~VideoCap() {
    m_source->close();
}

void VideoCap::status(const QString& text) {
    if (m_label) {
        m_label->setText(text);
        // repaint paints the label at once instead of waiting for the event loop.
        m_label->repaint();
    }
    emit statusChanged(text);
}

bool VideoCap::tryDriver(int index) {
    // An index beyond the machine's device list fails without opening anything; open is given an
    // invalid QSize, so no frame size is requested.
    if (index >= m_source->devices().size())
        return false;
    m_source->open(index, QSize());
    if (!m_source->isOpen())
        return false;
    // The capture parameters: 15 frames per second. A device that refuses them is left for the next.
    if (!m_source->requestFrameRate(kFramesPerSecond)) {
        m_source->close();
        return false;
    }
    return true;
}

bool VideoCap::ConnectCapture() {
    if (!m_area)
        return false;
    // Removes any earlier window and closes the device first, so each call starts from nothing.
    DisconnectCapture();
    m_window = new CaptureWindow(m_area);
    m_window->setGeometry(0, 0, m_area->width(), m_area->height());
    m_window->show();
    // A new connection lifts the previous loss.
    m_lost.clear();
    int index = 0;
    // Tries indexes in order and stops at the first that accepts. With two devices, where device 0
    // refuses 15 fps and device 1 accepts, the loop ends at index 1. If both refuse, indexes 2 to
    // 9 fail on the size check and the index reaches 10, meaning no device.
    while (index < kMaxDrivers && !tryDriver(index))
        ++index;
    if (index < kMaxDrivers) {
        m_driver = index;
        m_driverName = m_source->devices().value(index).description.left(kMaxDriverName);
        status(QStringLiteral("Conectado: %1").arg(m_driverName));
        m_window->setState(QString());
    } else {
        m_driver = -1;
        status(QStringLiteral("Nenhum dispositivo de captura de vídeo aceitou a conexão."));
        m_window->setState(QStringLiteral("Nenhum dispositivo de captura de vídeo conectado."));
    }
    return true;
}

void VideoCap::DisconnectCapture() {
    if (!m_window)
        return;
    m_source->close();
    m_driver = -1;
    m_preview = false;
    m_frame = QImage();
    // Deleting the window makes the QPointer m_window null, which later calls test.
    delete m_window.data();
    emit pictureChanged();
}

void VideoCap::StartPreview() {
    ResumePreview();
}

// Turning preview on and redisplaying the last frame at once replaces a frozen still without
// waiting for the next frame.
void VideoCap::ResumePreview() {
    if (!m_window)
        return;
    m_preview = true;
    if (!m_frame.isNull())
        m_window->display(m_frame);
}

QString VideoCap::deviceName() const {
    return m_driver >= 0 ? m_source->devices().value(m_driver).description : QString();
}

bool VideoCap::hasPicture() const {
    return m_window && m_driver >= 0 && m_lost.isEmpty() && !m_frame.isNull();
}

// Frames arriving without a window or a connected device are dropped.
void VideoCap::onFrame(const QImage& frame) {
    if (!m_window || m_driver < 0)
        return;
    const bool firstFrame = m_frame.isNull();
    m_frame = frame;
    if (m_preview)
        m_window->display(frame);
    // pictureChanged fires only when the frame goes from null to non-null, not once per frame;
    // after a loss or a format change it fires again on the next frame.
    if (firstFrame)
        emit pictureChanged();
}

bool VideoCap::GrabFrameToFile() {
    if (!m_window)
        return false;
    // The loss check comes before the frame check because a loss also nulls the frame; otherwise a
    // lost device would give a silent false instead of its reason.
    if (!m_lost.isEmpty())
        throw Error(m_lost);
    if (m_frame.isNull())
        return false;
    // The window keeps the still frame until the preview resumes.
    m_preview = false;
    const QImage still = m_frame;
    m_window->display(still);
    writeWholeImage(still, m_grabFile, "BMP");
    return true;
}

// The dialogs the connected device offers: a format dialog when it names formats or sizes, a source
// dialog when it has inputs or settings. There is no display dialog on this platform. Without a
// window every answer is true, as the buttons are only ever disabled on a false answer.
bool VideoCap::HasFormatDialog() const {
    if (!m_window || m_driver < 0)
        return true;
    return !m_source->pixelFormats(m_driver).isEmpty() || !m_source->resolutions(m_driver).isEmpty();
}

bool VideoCap::HasSourceDialog() const {
    if (!m_window || m_driver < 0)
        return true;
    return !m_source->inputs().isEmpty() || !m_source->controls().isEmpty();
}

bool VideoCap::HasDisplayDialog() const {
    return !m_window || m_driver < 0;
}

void VideoCap::ShowFormatDialog() {
    if (!m_window || m_driver < 0)
        return;
    VideoFormatDialog dialog(*m_source, m_driver, m_window->window());
    if (m_dialogs.exec(dialog) != QDialog::Accepted)
        return;
    // The frame is cleared and pictureChanged emitted before the new format is applied, so capture
    // stays off until a frame in the new format arrives.
    m_frame = QImage();
    emit pictureChanged();
    const QString refusal = dialog.apply();
    if (!refusal.isEmpty())
        m_dialogs.error(m_window->window(), refusal);
}

void VideoCap::ShowSourceDialog() {
    if (!m_window || m_driver < 0)
        return;
    VideoSourceDialog dialog(*m_source, m_window->window());
    // The source dialog acts on the device as its controls change, so its result is not used.
    m_dialogs.exec(dialog);
}

} // namespace sorvan::capture
