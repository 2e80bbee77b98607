#pragma once

#include <QFrame>
#include <QImage>

namespace sorvan::camera {

// The preview box of the camera window (`cxImage1`): the frame of the last capture, fitted into
// the box with its proportions kept and centred. Empty until the first capture.
class PreviewBox : public QFrame {
    Q_OBJECT
public:
    explicit PreviewBox(QWidget* parent = nullptr);

    const QImage& picture() const { return m_picture; }
    void setPicture(const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

} // namespace sorvan::camera
