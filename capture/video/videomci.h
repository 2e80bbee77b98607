#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QLabel>
#include <QWidget>

namespace sorvan {
class VideoFileView;
}

namespace sorvan::capture {

// The video file of method 2: "VIDEO.AVI" shown in the video area, paused on a frame the page's
// track bar chooses, so that the frame shown can be captured. A name with a folder is used as
// given. A name without one is looked up first in the program's current folder, then in the program
// folder (a program started from a desktop menu runs in the home folder); in each, the name as
// given comes first, then a file whose name differs only in case ("video.avi"), as the
// laboratory's other platform matches names.
class VideoMci : public QObject {
    Q_OBJECT
public:
    // `programFolder`: the folder of the running executable, the second place a video is looked for.
    explicit VideoMci(const QString& programFolder = QString(), QObject* parent = nullptr);
    ~VideoMci() override;

    void SetVideoPanel(QWidget* panel) { m_panel = panel; }
    void SetVideoFileName(const QString& name) { m_fileName = name; }
    void SetStatusLabel(QLabel* label) { m_label = label; }

    // Shows the file in the video panel on its first frame, closing what was open before. A missing
    // file or one that is not a video shows no window and says why in the status label.
    void OpenVideo();
    void CloseVideo();
    // Frames of the file's first stream; -1 when the file cannot be read or that stream is not video.
    int VideoFrameCount() const;

    // Shows frame `index` (from 0) of the open video.
    void showFrame(int index);
    // The frame shown, null when nothing is shown.
    QImage shownFrame() const;
    bool isOpen() const { return !m_view.isNull(); }
    // The file name resolved to a path of the file system: the file found, or the name in the
    // current folder when there is none.
    QString path() const;
    // The folders a name without a folder is looked up in, in order.
    QStringList searchFolders() const;

signals:
    // A frame was shown, or the video closed: whether there is a picture to capture changed.
    void frameChanged();
    // A status text went to the status label (which stays hidden): for the page's status line.
    void statusChanged(const QString& text);

private:
    void status(const QString& text);

    QPointer<QWidget> m_panel;
    QPointer<QLabel> m_label;
    QPointer<VideoFileView> m_view;
    QString m_programFolder;
    QString m_fileName = QStringLiteral("Video.avi");
};

} // namespace sorvan::capture
