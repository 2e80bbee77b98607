#include "platform/camera/camerasource.h"

#include "platform/camera/qtcamerasource.h"
#include "platform/camera/testpatterncamerasource.h"

namespace sorvan {

CameraSource::~CameraSource() = default;

std::unique_ptr<CameraSource> createCameraSource(QObject* parent) {
    if (qEnvironmentVariable("SORVAN_TEST_CAMERA") == QLatin1String("1"))
        return std::make_unique<TestPatternCameraSource>(parent);
    return std::make_unique<QtCameraSource>(parent);
}

} // namespace sorvan
