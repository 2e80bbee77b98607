#pragma once

class QObject;
class QWidget;

namespace sorvan {
class CameraSource;
class VideoFileView;
class ShutterSound;
} // namespace sorvan

// The entry points of the media library, found by name when it is loaded (media/medialibrary.h).
// Each returns a new object owned by the caller (and by `parent` when given).
extern "C" {
sorvan::CameraSource* sorvan_media_camera_source(QObject* parent);
sorvan::VideoFileView* sorvan_media_video_file_view(QWidget* parent);
sorvan::ShutterSound* sorvan_media_shutter_sound(QObject* parent);
}
