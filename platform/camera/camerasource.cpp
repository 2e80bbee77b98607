#include "platform/camera/camerasource.h"

#include "platform/camera/testpatterncamerasource.h"
#include "platform/error.h"
#include "platform/media/medialibrary.h"

#include <QTimer>

namespace sorvan {

CameraSource::~CameraSource() = default;

QStringList CameraSource::pixelFormats(int) const {
    return {};
}

// The pixel format is ignored; the device opens as open() does.
void CameraSource::openFormat(int device, const QSize& resolution, const QString&) {
    open(device, resolution);
}

QStringList CameraSource::inputs() const {
    return {};
}

int CameraSource::currentInput() const {
    return -1;
}

void CameraSource::setInput(int) {
    throw Error(QStringLiteral("O dispositivo não tem entradas de vídeo que possam ser escolhidas."));
}

QList<CameraControl> CameraSource::controls() const {
    return {};
}

void CameraSource::setControl(quint32, int) {
    throw Error(QStringLiteral("O dispositivo não oferece esse ajuste."));
}

QList<int> CameraSource::frameRates(int) const {
    return {};
}

// Reports success without changing anything.
bool CameraSource::requestFrameRate(int) {
    return true; // a device that does not say keeps its own rate
}

int CameraSource::frameRate() const {
    return 0;
}

namespace {

// Stands for the machine's cameras when the media library cannot be loaded: no devices, and an
// opening fails with the reason.
class UnavailableCameraSource final : public CameraSource {
public:
    UnavailableCameraSource(const QString& reason, QObject* parent)
        : CameraSource(parent), m_reason(reason) {}
    QList<CameraDeviceInfo> devices() const override { return {}; }
    QList<QSize> resolutions(int) const override { return {}; }
    void open(int, const QSize&) override {
        // failed is emitted from the event loop after open() has returned, not inside the call.
        QTimer::singleShot(0, this, [this] { emit failed(Failure::Other, m_reason); });
    }
    void close() override {}
    bool isOpen() const override { return false; }

private:
    QString m_reason;
};

} // namespace

std::unique_ptr<CameraSource> createCameraSource(QObject* parent) {
    // Only the exact value "1" selects the test pattern.
    if (qEnvironmentVariable("SORVAN_TEST_CAMERA") == QLatin1String("1"))
        return std::make_unique<TestPatternCameraSource>(parent);
    QString reason;
    if (std::unique_ptr<CameraSource> cameras = media::createCameraSource(parent, &reason))
        return cameras;
    // The text media::createCameraSource left in reason becomes the message of every failed
    // opening.
    return std::make_unique<UnavailableCameraSource>(reason, parent);
}

} // namespace sorvan
