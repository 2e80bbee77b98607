#include "platform/media/medialibrary.h"

#include "platform/app/installation.h"
#include "platform/camera/camerasource.h"
#include "platform/media/mediaentry.h"
#include "platform/media/shuttersound.h"
#include "platform/video/videofileview.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <QtDebug>

#include <dlfcn.h>

namespace sorvan::media {

namespace {

// Either all three pointers are set and failure is empty, or failure holds the user's text.
// Callers test only failure, never the pointers.
struct Library {
    decltype(&sorvan_media_camera_source) cameraSource = nullptr;
    decltype(&sorvan_media_video_file_view) videoFileView = nullptr;
    decltype(&sorvan_media_shutter_sound) shutterSound = nullptr;
    QString failure;
};

const Library& library() {
    // A function-local static, so loading happens once, thread-safely, on the first call. A failed
    // load is remembered and never retried.
    static const Library loaded = [] {
        Library l;
        const QString path =
            ownFilesFolder(QCoreApplication::applicationDirPath()) + QLatin1Char('/') + libraryFileName();
        // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here rather
        // than in the middle of a call. RTLD_LOCAL keeps the library's symbols out of later
        // lookups.
        void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (handle) {
            l.cameraSource =
                reinterpret_cast<decltype(l.cameraSource)>(dlsym(handle, "sorvan_media_camera_source"));
            l.videoFileView =
                reinterpret_cast<decltype(l.videoFileView)>(dlsym(handle, "sorvan_media_video_file_view"));
            l.shutterSound =
                reinterpret_cast<decltype(l.shutterSound)>(dlsym(handle, "sorvan_media_shutter_sound"));
        }
        if (!l.cameraSource || !l.videoFileView || !l.shutterSound) {
            // dlerror holds the message of the last failing dlopen or dlsym. When it has none, the
            // log shows the path instead.
            const char* why = dlerror();
            qWarning("The media library could not be loaded: %s", why ? why : qPrintable(path));
            l.failure = QStringLiteral("A biblioteca de vídeo do programa (%1) não pôde ser carregada.")
                            .arg(libraryFileName());
        }
        return l;
    }();
    return loaded;
}

} // namespace

QString libraryFileName() {
    return QStringLiteral("libsorvanmedia.so");
}

std::unique_ptr<CameraSource> createCameraSource(QObject* parent, QString* reason) {
    if (!library().failure.isEmpty()) {
        if (reason)
            *reason = library().failure;
        return nullptr;
    }
    return std::unique_ptr<CameraSource>(library().cameraSource(parent));
}

VideoFileView* createVideoFileView(QWidget* parent, QString* reason) {
    if (!library().failure.isEmpty()) {
        if (reason)
            *reason = library().failure;
        return nullptr;
    }
    return library().videoFileView(parent);
}

} // namespace sorvan::media

namespace sorvan {

namespace {

// Stands for the view when the media library cannot be loaded: every file fails with the reason.
class UnavailableVideoFileView final : public VideoFileView {
public:
    UnavailableVideoFileView(const QString& reason, QWidget* parent)
        : VideoFileView(parent), m_reason(reason) {}
    void open(const QString&, double) override {
        // Deferred to the event loop so the signal is not emitted inside open(). With this as the
        // context object, the call is dropped if the view is deleted first.
        QTimer::singleShot(0, this, [this] { emit failed(m_reason); });
    }
    void close() override { clearShownFrame(); }
    void showFrame(int) override {}

private:
    QString m_reason;
};

} // namespace

// Made here, beside the loading, so that every program that may load the media library (all make a
// camera source) also holds the view class that the library's view is made of.
VideoFileView* VideoFileView::create(QWidget* parent) {
    QString reason;
    if (VideoFileView* view = media::createVideoFileView(parent, &reason))
        return view;
    return new UnavailableVideoFileView(reason, parent);
}

} // namespace sorvan

namespace sorvan {

namespace {

// Stands for the sound when the media library cannot be loaded.
class SilentShutterSound final : public ShutterSound {
public:
    using ShutterSound::ShutterSound;
    void play() override {}
};

} // namespace

ShutterSound::~ShutterSound() = default;

ShutterSound* ShutterSound::create(QObject* parent) {
    if (!media::library().failure.isEmpty())
        return new SilentShutterSound(parent);
    return media::library().shutterSound(parent);
}

} // namespace sorvan
