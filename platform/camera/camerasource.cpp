#include "platform/camera/camerasource.h"

#include "platform/camera/qtcamerasource.h"
#include "platform/camera/testpatterncamerasource.h"
#include "platform/error.h"

namespace sorvan {

CameraSource::~CameraSource() = default;

QStringList CameraSource::pixelFormats(int) const {
    return {};
}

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

bool CameraSource::requestFrameRate(int) {
    return true; // a device that does not say keeps its own rate
}

int CameraSource::frameRate() const {
    return 0;
}

std::unique_ptr<CameraSource> createCameraSource(QObject* parent) {
    if (qEnvironmentVariable("SORVAN_TEST_CAMERA") == QLatin1String("1"))
        return std::make_unique<TestPatternCameraSource>(parent);
    return std::make_unique<QtCameraSource>(parent);
}

} // namespace sorvan
