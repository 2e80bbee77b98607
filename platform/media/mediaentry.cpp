/*
 * Exposes the media library's three factories as unmangled C functions, each building the concrete
 * Qt-based camera source, video view or shutter sound behind its abstract type.
 */
#include "platform/media/mediaentry.h"

#include "platform/camera/qtcamerasource.h"
#include "platform/media/qtshuttersound.h"
#include "platform/video/avvideofileview.h"

extern "C" {

sorvan::CameraSource* sorvan_media_camera_source(QObject* parent) {
    return new sorvan::QtCameraSource(parent);
}

sorvan::VideoFileView* sorvan_media_video_file_view(QWidget* parent) {
    return new sorvan::AvVideoFileView(parent);
}

sorvan::ShutterSound* sorvan_media_shutter_sound(QObject* parent) {
    return new sorvan::QtShutterSound(parent);
}
}
