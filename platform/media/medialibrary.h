#pragma once

#include <QString>
#include <memory>

class QObject;
class QWidget;

namespace sorvan {
class CameraSource;
class VideoFileView;
} // namespace sorvan

namespace sorvan::media {

// Qt Multimedia, with the libraries it brings (PulseAudio, Qt Network, D-Bus, codecs), serves only the
// machine's cameras and the video file view. It lives in the programs' media library
// (libsorvanmedia.so, installed with the programs: see ownFilesFolder), loaded the first time one of them is
// made, so that it is no part of the programs' start-up.

// The file name of the media library in the programs' own files folder.
QString libraryFileName();

// The machine's cameras through Qt Multimedia; null, with the reason in Portuguese, when the media
// library cannot be loaded.
std::unique_ptr<CameraSource> createCameraSource(QObject* parent, QString* reason);
// A video file view played by Qt Multimedia; null, with the reason, when the library cannot be loaded.
VideoFileView* createVideoFileView(QWidget* parent, QString* reason);

} // namespace sorvan::media
