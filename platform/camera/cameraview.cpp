/*
 * Shows the frames of one camera source in a widget run by a small state machine. play() opens the
 * chosen device and enters Starting; the source's frameArrived signal moves it to Live, and its
 * failed signal moves it to Busy or Failed. pause, stop and restart move it on from there. Every
 * change goes through setState, which keeps the accessible description, the repaint and
 * stateChanged in step. The settings menu is rebuilt each time it opens, and each choice in it
 * restarts the device. While no picture is shown, paintEvent writes stateText() over a black area.
 */
#include "platform/camera/cameraview.h"

#include <QActionGroup>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <cmath>

namespace sorvan {

namespace {

// A small gear for the settings button, drawn here so that it shows without an icon theme.
QIcon gearIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The pixmap is 32 by 32 and the origin moves to its centre, so the shapes below are laid out
    // around (0, 0).
    p.translate(16, 16);
    QPainterPath gear;
    // Eight teeth, one every 45 degrees. Each runs from radius 15 in to radius 7, so it overlaps
    // the body circle of radius 10.5.
    for (int i = 0; i < 8; ++i) {
        QPainterPath tooth;
        tooth.addRoundedRect(QRectF(-3.5, -15, 7, 8), 1.5, 1.5);
        gear.addPath(QTransform().rotate(i * 45.0).map(tooth));
    }
    gear.addEllipse(QPointF(0, 0), 10.5, 10.5);
    QPainterPath hole;
    hole.addEllipse(QPointF(0, 0), 4.5, 4.5);
    // simplified() joins the overlapping teeth and body into one outline, so the pen below draws
    // the outer edge and the hole but no seams between shapes.
    p.fillPath(gear.simplified().subtracted(hole), QColor(235, 235, 235));
    p.setPen(QPen(QColor(40, 40, 40), 1.2));
    p.drawPath(gear.simplified().subtracted(hole));
    p.end();
    return QIcon(pixmap);
}

QString sizeText(const QSize& size) {
    // Gives for example "1280 × 720" for a 1280 by 720 size.
    return QStringLiteral("%1 × %2").arg(size.width()).arg(size.height());
}

} // namespace

CameraView::CameraView(std::unique_ptr<CameraSource> source, QWidget* parent)
    : QWidget(parent), m_source(std::move(source)) {
    setAccessibleName(QStringLiteral("Imagem da câmera"));
    setMinimumSize(160, 120);
    // paintEvent fills the whole area itself, black first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);

    connect(m_source.get(), &CameraSource::frameArrived, this, &CameraView::onFrame);
    connect(m_source.get(), &CameraSource::failed, this, &CameraView::onFailed);
    connect(m_source.get(), &CameraSource::devicesChanged, this, &CameraView::onDevicesChanged);

    m_settingsMenu = new QMenu(this);
    m_settingsMenu->setObjectName(QStringLiteral("mnConfiguracaoCamera"));
    m_settingsMenu->setAccessibleName(QStringLiteral("Configurações da câmera"));
    connect(m_settingsMenu, &QMenu::aboutToShow, this, &CameraView::fillSettingsMenu);

    m_settingsButton = new QToolButton(this);
    m_settingsButton->setObjectName(QStringLiteral("btConfiguracaoCamera"));
    m_settingsButton->setAccessibleName(QStringLiteral("Configurações da câmera"));
    m_settingsButton->setToolTip(QStringLiteral("Escolher câmera e resolução"));
    m_settingsButton->setIcon(gearIcon());
    m_settingsButton->setIconSize(QSize(20, 20));
    m_settingsButton->setAutoRaise(true);
    m_settingsButton->setPopupMode(QToolButton::InstantPopup);
    m_settingsButton->setMenu(m_settingsMenu);
    // Reached with Tab like any other control; Space or Enter opens its menu.
    m_settingsButton->setFocusPolicy(Qt::TabFocus);
    // Starts the description at the Stopped text, so screen readers have it before the first state
    // change.
    setAccessibleDescription(stateText());
}

CameraView::~CameraView() {
    // Disconnects before closing, so nothing the source emits while closing calls back into a view
    // being destroyed.
    m_source->disconnect(this);
    m_source->close();
}

void CameraView::setState(State state) {
    const bool changed = m_state != state;
    m_state = state;
    // What the view paints over the picture ("Câmera 2 não encontrada" ...) is read by screen
    // readers too.
    setAccessibleDescription(stateText());
    // The description is refreshed even when the state stays the same, since stateText() also
    // depends on the failure detail and the number of devices. Only a real change repaints and
    // signals.
    if (!changed)
        return;
    update();
    emit stateChanged(state);
}

int CameraView::deviceCount() const {
    return int(m_source->devices().size());
}

void CameraView::play() {
    // A paused view still has its device running, so resuming needs only the state, not a new
    // opening.
    if (m_state == State::Paused) {
        setState(State::Live);
        return;
    }
    // Starting or Live already has the device open; opening it again would restart it.
    if (isActive())
        return;
    // The old frame and failure detail are dropped, so neither a stale picture nor an old reason
    // shows during the new attempt.
    m_frame = QImage();
    m_failureDetail.clear();
    if (m_deviceIndex < 0 || m_deviceIndex >= deviceCount()) {
        setState(State::NoCamera);
        return;
    }
    // The state becomes Starting before open() is called. A frame or failure reported from inside
    // open() then finds the view active rather than Stopped, where onFrame and onFailed drop it.
    setState(State::Starting);
    m_source->open(m_deviceIndex, m_resolution);
}

void CameraView::pause() {
    // Only a live view freezes. The device keeps delivering, and onFrame discards those frames
    // until play().
    if (m_state == State::Live)
        setState(State::Paused);
}

void CameraView::stop() {
    // Dropping the frame makes hasPicture() false, so capture() finds nothing after stopping.
    m_source->close();
    m_frame = QImage();
    setState(State::Stopped);
}

bool CameraView::isActive() const {
    return m_state == State::Starting || m_state == State::Live || m_state == State::Paused;
}

bool CameraView::hasPicture() const {
    return (m_state == State::Live || m_state == State::Paused) && !m_frame.isNull();
}

bool CameraView::capture() {
    // copy() gives the captured bitmap data of its own, not shared with the frame on screen.
    m_captured = hasPicture() ? m_frame.copy() : QImage();
    return !m_captured.isNull();
}

void CameraView::restart() {
    // Every state but Stopped counts as playing, Busy, Failed and NoCamera included, so a new
    // choice is tried at once after a failure. A stopped view stays stopped and keeps the choice
    // for the next play().
    const bool wasPlaying = m_state != State::Stopped;
    stop();
    if (wasPlaying)
        play();
}

void CameraView::setDeviceIndex(int index) {
    // Choosing the same device again retries it when it is busy or failed.
    if (index == m_deviceIndex && (isActive() || m_state == State::Stopped))
        return;
    // A new device starts at its own default resolution, since the size chosen for the old one may
    // not be among the new one's.
    if (index != m_deviceIndex)
        m_resolution = QSize();
    m_deviceIndex = index;
    restart();
}

void CameraView::setResolution(const QSize& resolution) {
    // Choosing the default twice is caught here too, as two invalid sizes compare equal.
    if (resolution == m_resolution)
        return;
    m_resolution = resolution;
    restart();
}

void CameraView::onFrame(const QImage& frame) {
    // Frames arriving while paused leave the frozen picture alone, and late frames after stop() or
    // a failure are dropped.
    if (m_state == State::Paused || !isActive())
        return;
    m_frame = frame;
    if (m_state == State::Starting)
        setState(State::Live);
    update();
}

void CameraView::onFailed(CameraSource::Failure failure, const QString& detail) {
    // A stopped view has already released the device, so a late failure must not turn it into Busy
    // or Failed.
    if (m_state == State::Stopped)
        return;
    // Releases the failed device; play() or choosing the device again opens it anew.
    m_source->close();
    m_frame = QImage();
    m_failureDetail = detail;
    setState(failure == CameraSource::Failure::Busy ? State::Busy : State::Failed);
}

// A camera plugged in while the view had none starts at once.
void CameraView::onDevicesChanged() {
    // Only a view waiting on a missing device reacts; other states are kept when devices come or
    // go.
    if (m_state == State::NoCamera && m_deviceIndex >= 0 && m_deviceIndex < deviceCount())
        play();
}

QString CameraView::stateText() const {
    switch (m_state) {
    case State::Stopped:
        return QStringLiteral("Câmera desligada");
    case State::NoCamera:
        return deviceCount() == 0 ? QStringLiteral("Nenhuma câmera encontrada")
                                  : QStringLiteral("Câmera %1 não encontrada").arg(m_deviceIndex + 1);
    case State::Starting:
        return QStringLiteral("Iniciando a câmera...");
    case State::Busy:
        return QStringLiteral("A câmera está em uso por outro programa");
    case State::Failed:
        return m_failureDetail.isEmpty()
                   ? QStringLiteral("Não foi possível abrir a câmera")
                   : QStringLiteral("Não foi possível abrir a câmera\n%1").arg(m_failureDetail);
    // No text while a picture is shown; paintEvent draws the frame instead.
    case State::Live:
    case State::Paused:
        break;
    }
    return {};
}

void CameraView::fillSettingsMenu() {
    // The menu is rebuilt before each showing, so the devices, resolutions and check marks follow
    // the current choices.
    m_settingsMenu->clear();
    const QList<CameraDeviceInfo> devices = m_source->devices();

    m_settingsMenu->addSection(QStringLiteral("Câmera"));
    if (devices.isEmpty())
        m_settingsMenu->addAction(QStringLiteral("Nenhuma câmera encontrada"))->setEnabled(false);
    // The groups are exclusive, so at most one device and one resolution show as checked.
    auto* deviceGroup = new QActionGroup(m_settingsMenu);
    for (int i = 0; i < devices.size(); ++i) {
        QAction* action = m_settingsMenu->addAction(devices[i].description);
        action->setCheckable(true);
        action->setChecked(i == m_deviceIndex);
        action->setActionGroup(deviceGroup);
        // The index is captured by value, so each action selects its own device.
        connect(action, &QAction::triggered, this, [this, i] { setDeviceIndex(i); });
    }

    // Resolutions of the chosen device. An index that is not a device gives an empty list, and the
    // menu ends after the devices.
    const QList<QSize> sizes = m_source->resolutions(m_deviceIndex);
    if (sizes.isEmpty())
        return;
    m_settingsMenu->addSection(QStringLiteral("Resolução"));
    auto* sizeGroup = new QActionGroup(m_settingsMenu);
    QAction* standard = m_settingsMenu->addAction(QStringLiteral("Padrão da câmera"));
    standard->setCheckable(true);
    standard->setChecked(!m_resolution.isValid());
    standard->setActionGroup(sizeGroup);
    connect(standard, &QAction::triggered, this, [this] { setResolution(QSize()); });
    for (const QSize& size : sizes) {
        QAction* action = m_settingsMenu->addAction(sizeText(size));
        action->setCheckable(true);
        action->setChecked(size == m_resolution);
        action->setActionGroup(sizeGroup);
        connect(action, &QAction::triggered, this, [this, size] { setResolution(size); });
    }
}

void CameraView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize hint = m_settingsButton->sizeHint();
    // Keeps the settings button in the top right corner at its preferred size, 4 pixels from both
    // edges.
    m_settingsButton->setGeometry(width() - hint.width() - 4, 4, hint.width(), hint.height());
}

void CameraView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (hasPicture()) {
        // The frame is scaled with its aspect kept and then centred. For example, a 640 × 480
        // frame in an 800 × 400 view becomes 533 × 400 at x 133, y 0.
        const QSize shown = m_frame.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, m_frame);
        return;
    }
    QFont big = font();
    big.setPointSizeF(font().pointSizeF() * 1.4);
    p.setFont(big);
    p.setPen(QColor(230, 230, 230));
    p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, stateText());
}

} // namespace sorvan
