#include "platform/media/mediaentry.h"

#include "platform/camera/qtcamerasource.h"
#include "platform/video/avvideofileview.h"

extern "C" {

sorvan::CameraSource* sorvan_media_camera_source(QObject* parent) {
    return new sorvan::QtCameraSource(parent);
}

sorvan::VideoFileView* sorvan_media_video_file_view(QWidget* parent) {
    return new sorvan::AvVideoFileView(parent);
}
}
