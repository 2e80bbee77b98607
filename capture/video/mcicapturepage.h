#pragma once

#include "capture/capturemethod.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace sorvan::capture {

class SequentialCapture;
class CaptureController;

// The page tsCapMCI that methods 2 (video file) and 3 (video capture window) share: the video area
// VideoArea, and under it the panel pnBuCapMet2e3 with the capture button JvXPButton15
// ("Capturar"), the sequential controls, the track bar of the video, the page's status line and the
// driver dialog buttons. The video units place their pictures in the video area and enable what they
// offer; their status texts go to the hidden label VideoLabel and are shown in the status line.
class MciCapturePage : public QWidget {
    Q_OBJECT
public:
    MciCapturePage(CaptureController& controller, SequentialCapture& sequential, QWidget* parent = nullptr);

    QWidget* VideoArea() const { return m_videoArea; }
    QWidget* pnBuCapMet2e3() const { return m_buttonPanel; }
    QPushButton* JvXPButton15() const { return m_captureButton; }
    QPushButton* VideoSourceBtn() const { return m_source; }
    QPushButton* VideoDisplayBtn() const { return m_display; }
    QPushButton* VideoFormatBtn() const { return m_format; }
    QSlider* VideoTBar() const { return m_trackBar; }
    QLabel* VideoLabel() const { return m_label; }
    // "Tecla de captura...": the hands-free capture key and the shutter sound (the station's).
    QPushButton* captureKeyButton() const { return m_captureKeyButton; }
    // The page's status line: the video units' latest status text.
    QLabel* statusLine() const { return m_status; }
    void setStatusText(const QString& text);

    // Sizes the video area for a page `pagesHeight` high: its height is what the button panel
    // leaves (less 8), its width that height's 4:3 (from the panel's top), its top-left corner kept.
    // The panel's height is the one the page's layout gives it, also before the page was first shown.
    void sizeVideoArea(int pagesHeight);

private:
    QWidget* m_videoArea = nullptr;
    QWidget* m_buttonPanel = nullptr;
    QPushButton* m_captureButton = nullptr;
    QCheckBox* m_capAuto = nullptr;
    QSpinBox* m_countSpin = nullptr;
    QPushButton* m_source = nullptr;
    QPushButton* m_display = nullptr;
    QPushButton* m_format = nullptr;
    QSlider* m_trackBar = nullptr;
    QPushButton* m_captureKeyButton = nullptr;
    QLabel* m_label = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace sorvan::capture
