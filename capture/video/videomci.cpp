/*
 * Shows a video file paused on a frame inside the video panel, through a VideoFileView that each
 * OpenVideo creates and CloseVideo removes. path() resolves the name: a name with a folder is
 * taken against the current folder, and a bare name is looked up in searchFolders(), exact match
 * before a case-insensitive one. OpenVideo checks that the file exists and that its header
 * describes a video before it creates a view. Each failure is reported through status(), which
 * sets the label and emits statusChanged. frameChanged is relayed from the view's frameShown and
 * also emitted on close, so listeners can check shownFrame() again.
 */
#include "capture/video/videomci.h"

#include "platform/video/videofileview.h"
#include "platform/video/videoheader.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace sorvan::capture {

namespace {

// The file of `folder` named `name`, or else one whose name differs only in case (the first in
// name order, when several do); empty when there is none.
QString findInFolder(const QString& folder, const QString& name) {
    const QDir dir(folder);
    // The exact name wins, even where a case-sensitive file system also holds other spellings of
    // it.
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.absoluteFilePath(name);
    // Hidden and system entries are included, so any file whose name matches can be found.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.absoluteFilePath(entry);
    return {};
}

bool namesAFolder(const QString& name) {
    // "VIDEO.AVI" names no folder and is searched for; "dados/VIDEO.AVI" or an absolute path is
    // used as given, the relative one against the current folder.
    return QFileInfo(name).isAbsolute() || name.contains(QLatin1Char('/'));
}

} // namespace

VideoMci::VideoMci(const QString& programFolder, QObject* parent)
    : QObject(parent), m_programFolder(programFolder) {}

VideoMci::~VideoMci() {
    CloseVideo();
}

QStringList VideoMci::searchFolders() const {
    QStringList folders{QDir::currentPath()};
    if (!m_programFolder.isEmpty()) {
        const QString program = QDir(m_programFolder).absolutePath();
        // The program folder is added only when it differs from the current folder, so one folder
        // is never searched, or named in the not-found message, twice.
        if (program != folders.front())
            folders.append(program);
    }
    return folders;
}

QString VideoMci::path() const {
    if (namesAFolder(m_fileName))
        return QDir::current().absoluteFilePath(m_fileName);
    for (const QString& folder : searchFolders())
        if (const QString found = findInFolder(folder, m_fileName); !found.isEmpty())
            return found;
    // With no match the name still resolves to the current folder, so the exists check in
    // OpenVideo fails and VideoFrameCount reads nothing.
    return QDir::current().absoluteFilePath(m_fileName);
}

void VideoMci::status(const QString& text) {
    if (m_label)
        m_label->setText(text);
    emit statusChanged(text);
}

int VideoMci::VideoFrameCount() const {
    return readVideoHeader(path()).frameCount;
}

void VideoMci::OpenVideo() {
    // One video at a time: a second activation replaces the first.
    CloseVideo();
    // Without a panel nothing is shown and no status is given.
    if (!m_panel)
        return;
    const QString file = path();
    if (!QFileInfo::exists(file)) {
        if (namesAFolder(m_fileName)) {
            status(QStringLiteral("Arquivo de vídeo %1 não encontrado.").arg(QDir::toNativeSeparators(file)));
        } else {
            QStringList folders;
            for (const QString& folder : searchFolders())
                folders.append(QDir::toNativeSeparators(folder));
            // The searched folders are joined with " nem em ", in search order.
            status(QStringLiteral("Arquivo de vídeo %1 não encontrado em %2.")
                       .arg(m_fileName, folders.join(QStringLiteral(" nem em "))));
        }
        return;
    }
    const VideoHeader header = readVideoHeader(file);
    // A file that is not video, or has no frames, is rejected before any window is created.
    if (!header.isVideo() || header.frameCount < 1) {
        status(QStringLiteral("O arquivo %1 não é um vídeo que possa ser mostrado.").arg(m_fileName));
        return;
    }
    // The video window is placed 5 pixels up and left of the panel's position, at the panel's size.
    auto* view = VideoFileView::create(m_panel);
    view->setGeometry(m_panel->x() - 5, m_panel->y() - 5, m_panel->width(), m_panel->height());
    view->show();
    m_view = view;
    connect(view, &VideoFileView::frameShown, this, &VideoMci::frameChanged);
    connect(view, &VideoFileView::failed, this, [this, view](const QString& reason) {
        // A failure from a view that has since been replaced is ignored, so it cannot close the
        // current video.
        if (m_view != view)
            return;
        status(QStringLiteral("Não foi possível mostrar o vídeo %1.%2")
                   .arg(m_fileName, reason.isEmpty() ? QString() : QStringLiteral(" ") + reason));
        CloseVideo();
    });
    // An empty status clears an earlier error text.
    status(QString());
    // 25 frames per second is used when the header gives no rate.
    view->open(file, header.framesPerSecond > 0 ? header.framesPerSecond : 25.0);
}

void VideoMci::CloseVideo() {
    if (!m_view)
        return;
    QPointer<VideoFileView> view = m_view;
    // m_view is cleared before the view is touched, so a CloseVideo re-entered from the view's own
    // signals returns at once.
    m_view = nullptr;
    view->close();
    view->hide();
    view->deleteLater(); // may be closing from inside the view's own signal
    // Listeners learn that the frame, and with it the capture, is gone.
    emit frameChanged();
}

void VideoMci::showFrame(int index) {
    // With no open video the index is ignored.
    if (m_view)
        m_view->showFrame(index);
}

QImage VideoMci::shownFrame() const {
    return m_view ? m_view->shownFrame() : QImage();
}

} // namespace sorvan::capture
