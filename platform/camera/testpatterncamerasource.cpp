/*
 * Provides a CameraSource with two fixed devices whose frames are drawn on a timer, with inputs
 * and controls held in memory and checked by the source itself. hold marks a device as in use in a
 * process-wide set, and when SORVAN_TEST_CAMERA_LOCKS names a folder it also takes an exclusive
 * file lock. That way a second source in this or another process finds the device busy. Opening
 * failures go through failLater, guarded by m_generation as close increments it. Each timer tick
 * calls deliver, which draws a frame and overlays the settings once any of them differs from its
 * default.
 */
#include "platform/camera/testpatterncamerasource.h"

#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QSet>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sorvan {

namespace {

// The devices held by the test-pattern sources of this program, by index.
QSet<int>& heldHere() {
    // This is a function-local static, so every instance in the process shares one set.
    static QSet<int> held;
    return held;
}

QList<CameraControl> defaultControls() {
    // deliver compares m_controls with this list to tell whether any control was changed, and
    // reads its three entries by position.
    return {
        {1, QStringLiteral("Brilho"), CameraControl::Kind::Integer, 0, 255, 1, 128, 128, {}},
        {2, QStringLiteral("Contraste"), CameraControl::Kind::Integer, 0, 255, 1, 128, 128, {}},
        {3, QStringLiteral("Balanço de branco automático"), CameraControl::Kind::Boolean, 0, 1, 1, 1, 1, {}}};
}

} // namespace

TestPatternCameraSource::TestPatternCameraSource(QObject* parent)
    : CameraSource(parent), m_controls(defaultControls()) {
    // The interval is whole milliseconds from integer division, so 30 fps gives 33 ms.
    m_timer.setInterval(1000 / kFramesPerSecond);
    connect(&m_timer, &QTimer::timeout, this, &TestPatternCameraSource::deliver);
}

TestPatternCameraSource::~TestPatternCameraSource() {
    close();
}

bool TestPatternCameraSource::hold(int device) {
    if (heldHere().contains(device))
        return false;
    // The cross-process lock is taken only when the variable is set; otherwise the process-wide
    // set alone decides.
    const QString folder = qEnvironmentVariable("SORVAN_TEST_CAMERA_LOCKS");
    if (!folder.isEmpty()) {
        const QByteArray path =
            QFile::encodeName(QDir(folder).filePath(QStringLiteral("camera%1.trava").arg(device)));
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        // LOCK_NB makes a lock held elsewhere fail at once instead of waiting. The descriptor is
        // closed so it does not leak.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        // The lock lasts as long as this descriptor stays open, and close releases it.
        m_lockFile = fd;
    }
    heldHere().insert(device);
    return true;
}

void TestPatternCameraSource::failLater(Failure failure, const QString& detail) {
    // The detail is captured with the failure, and the same generation check drops a failure from
    // an earlier opening.
    QTimer::singleShot(0, this, [this, failure, detail, generation = m_generation] {
        if (generation == m_generation)
            emit failed(failure, detail);
    });
}

QList<CameraDeviceInfo> TestPatternCameraSource::devices() const {
    return {{QStringLiteral("teste:1"), QStringLiteral("Câmera de teste 1")},
            {QStringLiteral("teste:2"), QStringLiteral("Câmera de teste 2")}};
}

QList<QSize> TestPatternCameraSource::resolutions(int device) const {
    if (device < 0 || device >= devices().size())
        return {};
    // Both devices offer the same sizes.
    return {QSize(1920, 1080), QSize(1280, 720), QSize(640, 480), QSize(320, 240)};
}

QStringList TestPatternCameraSource::pixelFormats(int device) const {
    if (device < 0 || device >= devices().size())
        return {};
    // The first name is what an opening gets when the requested pixel format is empty or not
    // offered.
    return {QStringLiteral("RGB3"), QStringLiteral("YUYV")};
}

void TestPatternCameraSource::open(int device, const QSize& resolution) {
    openFormat(device, resolution, QString());
}

void TestPatternCameraSource::openFormat(int device, const QSize& resolution, const QString& pixelFormat) {
    close();
    // A bad index fails with an empty detail, after open returns.
    if (device < 0 || device >= devices().size()) {
        failLater(Failure::Other, QString());
        return;
    }
    if (!hold(device)) {
        failLater(Failure::Busy, QStringLiteral("Dispositivo ou recurso ocupado."));
        return;
    }
    // A size the device does not offer leaves it at its default, as a real camera does.
    m_device = device;
    m_size = resolutions(device).contains(resolution) ? resolution : defaultResolution();
    m_pixelFormat = pixelFormats(device).contains(pixelFormat) ? pixelFormat : pixelFormats(device).first();
    // These fields are reset at each opening, so input, controls, frame count and rate never carry
    // over from an earlier one.
    m_input = 0;
    m_controls = defaultControls();
    m_counter = 0;
    m_fps = kFramesPerSecond;
    m_timer.setInterval(1000 / m_fps);
    m_timer.start();
}

void TestPatternCameraSource::close() {
    ++m_generation;
    m_timer.stop();
    // Both the in-process mark and the file lock are given up, so the device can be held again.
    if (m_device >= 0)
        heldHere().remove(m_device);
    if (m_lockFile >= 0)
        ::close(m_lockFile); // lets the lock go
    m_lockFile = -1;
    m_device = -1;
}

QList<int> TestPatternCameraSource::frameRates(int device) const {
    if (device < 0 || device >= devices().size())
        return {};
    return {5, 10, 15, 30};
}

bool TestPatternCameraSource::requestFrameRate(int fps) {
    if (!isOpen())
        return false;
    const QStringList refusing = qEnvironmentVariable("SORVAN_TEST_CAMERA_REFUSE").split(QLatin1Char(','));
    // SORVAN_TEST_CAMERA_REFUSE lists device indices separated by commas: "1" makes device 1
    // refuse every rate. Rates outside frameRates are refused too.
    if (refusing.contains(QString::number(m_device)) || !frameRates(m_device).contains(fps))
        return false;
    m_fps = fps;
    // 15 fps gives an interval of 66 ms.
    m_timer.setInterval(1000 / m_fps);
    return true;
}

int TestPatternCameraSource::frameRate() const {
    return isOpen() ? m_fps : 0;
}

bool TestPatternCameraSource::isOpen() const {
    return m_device >= 0;
}

QStringList TestPatternCameraSource::inputs() const {
    if (!isOpen())
        return {};
    return {QStringLiteral("Composto"), QStringLiteral("S-Vídeo")};
}

int TestPatternCameraSource::currentInput() const {
    return isOpen() ? m_input : -1;
}

void TestPatternCameraSource::setInput(int index) {
    if (!isOpen() || index < 0 || index >= inputs().size())
        throw Error(QStringLiteral("A entrada %1 não existe neste dispositivo.").arg(index + 1));
    m_input = index;
}

QList<CameraControl> TestPatternCameraSource::controls() const {
    return isOpen() ? m_controls : QList<CameraControl>{};
}

void TestPatternCameraSource::setControl(quint32 id, int value) {
    for (CameraControl& c : m_controls)
        if (c.id == id && isOpen()) {
            // Both limits are allowed; only values outside them are refused.
            if (value < c.minimum || value > c.maximum)
                throw Error(
                    QStringLiteral("O valor %1 está fora dos limites de \"%2\".").arg(value).arg(c.name));
            c.value = value;
            return;
        }
    throw Error(QStringLiteral("O dispositivo não oferece esse ajuste."));
}

void TestPatternCameraSource::deliver() {
    // The second input shows the other device's pattern, so that changing the input is seen.
    const int pattern = m_input == 0 ? m_device : 1 - m_device;
    // The counter is incremented first, so the first frame of an opening is numbered 1.
    QImage image = frame(pattern, m_size, ++m_counter);
    if (m_pixelFormat != pixelFormats(m_device).first() || m_controls != defaultControls()) {
        QPainter p(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        // The font is a 24th of the frame height and at least 8 pixels: 1080 gives 45.
        font.setPixelSize(std::max(8, m_size.height() / 24));
        p.setFont(font);
        p.setPen(Qt::white);
        // The band behind the text is one and a half font heights tall and partly transparent.
        p.fillRect(QRect(0, 0, m_size.width(), font.pixelSize() * 3 / 2), QColor(0, 0, 0, 160));
        p.drawText(QRect(4, 0, m_size.width() - 8, font.pixelSize() * 3 / 2), Qt::AlignVCenter,
                   QStringLiteral("%1 · brilho %2 · contraste %3 · balanço %4")
                       .arg(m_pixelFormat)
                       .arg(m_controls[0].value)
                       .arg(m_controls[1].value)
                       .arg(m_controls[2].value ? QStringLiteral("auto") : QStringLiteral("manual")));
    }
    emit frameArrived(image);
}

QImage TestPatternCameraSource::frame(int device, const QSize& size, int counter) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    const int w = size.width();
    const int h = size.height();
    // Pattern 0 is seven vertical colour bars; any other pattern is a checkerboard.
    if (device == 0) {
        const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
        for (int i = 0; i < 7; ++i)
            p.fillRect(QRect(i * w / 7, 0, w / 7 + 1, h), bars[i]);
    } else {
        const int cell = std::max(8, w / 16);
        for (int y = 0; y < h; y += cell)
            for (int x = 0; x < w; x += cell) {
                // The grey rises with x, from 0 at the left edge to 255 at the right.
                const int grey = 255 * x / std::max(1, w - 1);
                p.fillRect(QRect(x, y, cell, cell),
                           ((x / cell + y / cell) % 2) ? QColor(grey, grey, grey) : QColor(20, 60, 120));
            }
    }

    // A bar that sweeps across, so a live picture is seen to move even between digit changes.
    p.fillRect(QRect((counter * 8) % std::max(1, w), h * 3 / 4, std::max(4, w / 40), h / 8), Qt::black);

    const QRect band(0, h / 3, w, h / 3);
    p.fillRect(band, QColor(0, 0, 0, 190));
    const QString text =
        QStringLiteral("Câmera %1 · quadro %2").arg(device + 1).arg(counter, 5, 10, QLatin1Char('0'));
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(std::max(6, band.height() / 3));
    // Shrunk until the whole text fits the width of the frame.
    const int room = w * 9 / 10;
    const int wide = QFontMetrics(font).horizontalAdvance(text);
    if (wide > room)
        font.setPixelSize(std::max(6, font.pixelSize() * room / wide));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(band, Qt::AlignCenter, text);
    // The painter is ended before the image is returned.
    p.end();
    return image;
}

} // namespace sorvan
