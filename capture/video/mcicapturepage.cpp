/*
 * Builds the MCI capture page: a black video area placed by hand inside a holder, with a row of
 * controls below it holding the capture button, the sequential-capture pair, a hidden position
 * slider, a status label and the format, source and capture-key buttons. The capture button calls
 * the controller's capture click and is disabled while the controller reports capturing.
 * sizeVideoArea sizes the video area from the height the pages get, once the button panel has its
 * laid-out height.
 */
#include "capture/video/mcicapturepage.h"

#include "capture/capturecontroller.h"
#include "capture/sequentialcapture.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace sorvan::capture {

MciCapturePage::MciCapturePage(CaptureController& controller, SequentialCapture& sequential, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("MciCapturePage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // The video area is placed by hand (the units size it), inside a plain holder.
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("pnVideoArea"));
    m_videoArea = new QWidget(holder);
    m_videoArea->setObjectName(QStringLiteral("VideoArea"));
    m_videoArea->setAccessibleName(QStringLiteral("Área de vídeo"));
    m_videoArea->setAutoFillBackground(true);
    QPalette blackPalette = m_videoArea->palette();
    blackPalette.setColor(QPalette::Window, Qt::black);
    m_videoArea->setPalette(blackPalette);
    // 320 by 240 is only the starting size; sizeVideoArea replaces it with one taken from the page
    // height.
    m_videoArea->setGeometry(0, 0, 320, 240);
    layout->addWidget(holder, 1);

    m_buttonPanel = new QWidget(this);
    m_buttonPanel->setObjectName(QStringLiteral("pnBuCapMet2e3"));
    auto* buttons = new QHBoxLayout(m_buttonPanel);
    buttons->setContentsMargins(4, 4, 4, 4);
    m_captureButton = new QPushButton(QStringLiteral("Capturar"), m_buttonPanel);
    m_captureButton->setObjectName(QStringLiteral("JvXPButton15"));
    m_captureButton->setAccessibleName(QStringLiteral("Capturar"));
    buttons->addWidget(m_captureButton);
    // The shared SequentialCapture makes this pair, mirrors its state with the pairs made before
    // and hides it when the controls are hidden; this layout only places it.
    sequential.createControls(m_buttonPanel, QStringLiteral("cbCapAutoMCI"), QStringLiteral("edQtdConfMCI"),
                              m_capAuto, m_countSpin);
    buttons->addWidget(m_capAuto);
    buttons->addWidget(m_countSpin);
    m_trackBar = new QSlider(Qt::Horizontal, m_buttonPanel);
    m_trackBar->setObjectName(QStringLiteral("VideoTBar"));
    m_trackBar->setAccessibleName(QStringLiteral("Posição no vídeo"));
    m_trackBar->setRange(0, 99);
    m_trackBar->hide();
    buttons->addWidget(m_trackBar, 1);
    auto* statusCaption = new QLabel(QStringLiteral("Situação:"), m_buttonPanel);
    m_status = new QLabel(m_buttonPanel);
    m_status->setObjectName(QStringLiteral("VideoStatus"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A long text is cut on the screen rather than widening the window; it is read whole.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusCaption->setBuddy(m_status);
    buttons->addWidget(statusCaption);
    buttons->addWidget(m_status, 1);
    auto button = [&](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, m_buttonPanel);
        b->setObjectName(name);
        b->setAccessibleName(text);
        buttons->addWidget(b);
        return b;
    };
    m_format = button(QStringLiteral("VideoFormatBtn"), QStringLiteral("Formato do Video"));
    m_source = button(QStringLiteral("VideoSourceBtn"), QStringLiteral("Origem do Video"));
    m_display = button(QStringLiteral("VideoDisplayBtn"), QStringLiteral("Video - Display"));
    m_display->hide();
    m_captureKeyButton = button(QStringLiteral("buTeclaCapturaMCI"), QStringLiteral("Tecla de captura..."));
    m_captureKeyButton->setAccessibleName(QStringLiteral("Tecla de captura"));
    m_captureKeyButton->setToolTip(QStringLiteral("A tecla (ou o pedal) que captura sem as mãos"));
    // The label is hidden from the start.
    m_label = new QLabel(QStringLiteral("**"), m_buttonPanel);
    m_label->setObjectName(QStringLiteral("VideoLabel"));
    m_label->hide();
    buttons->addWidget(m_label);
    layout->addWidget(m_buttonPanel);

    connect(m_captureButton, &QPushButton::clicked, &controller, &CaptureController::buCapturaCapturarClick);
    connect(&controller, &CaptureController::capturingChanged, m_captureButton,
            [this](bool capturing) { m_captureButton->setEnabled(!capturing); });
}

void MciCapturePage::setStatusText(const QString& text) {
    // The label ignores its width hint and may be cut on the screen, so the tooltip carries the
    // whole text.
    m_status->setText(text);
    m_status->setToolTip(text);
}

void MciCapturePage::sizeVideoArea(int pagesHeight) {
    // Before the page is first shown its layout has not run, and the panel still has the height of a
    // widget never laid out: the page is laid out here at the height it is to have.
    if (!isVisible()) {
        resize(width(), pagesHeight);
        // Running the layout at this geometry gives the button panel its real height, which the
        // next line subtracts.
        layout()->setGeometry(rect());
    }
    const int freeHeight = pagesHeight - m_buttonPanel->height();
    // The width is 4:3 of the free height, and the 8 pixels come off the height only. For example,
    // pages 488 high with a 40-pixel panel give a free height of 448, so the area is
    // lround(597.18) = 597 wide and 440 high.
    m_videoArea->resize(int(std::lround(freeHeight * 1.333)), freeHeight - 8);
}

} // namespace sorvan::capture
