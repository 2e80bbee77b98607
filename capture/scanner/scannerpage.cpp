#include "capture/scanner/scannerpage.h"

#include "capture/scanner/scannerdialogs.h"
#include "platform/dialogs/dialogs.h"
#include "platform/jpeg/jpeg.h"
#include "platform/scanner/sanescanner.h"
#include "platform/scanner/scannedpage.h"

#include <QFile>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QThread>
#include <QVBoxLayout>
#include <memory>

namespace sorvan::capture {

namespace {

constexpr int kJpegQuality = 85;

} // namespace

ScannedImageBox::ScannedImageBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ImageHolder"));
    setAccessibleName(QStringLiteral("Página digitalizada"));
    setMinimumSize(80, 80);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ScannedImageBox::setPicture(const QImage& picture) {
    m_picture = picture;
    update();
}

void ScannedImageBox::paintEvent(QPaintEvent*) {
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize scaledSize = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - scaledSize.width()) / 2, (height() - scaledSize.height()) / 2),
                       scaledSize);
    painter.drawImage(target, m_picture);
}

ScannerPage::ScannerPage(CaptureHost& host, catalogue::FileIntoExam fileIntoExam, Dialogs& dialogs,
                         const QString& programFolder, QWidget* parent)
    : QWidget(parent), m_host(host), m_fileIntoExam(std::move(fileIntoExam)), m_dialogs(dialogs),
      m_handBack(programFolder), m_lister(&scanner::listScanners) {
    setObjectName(QStringLiteral("ScannerPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_imageHolder = new ScannedImageBox(this);
    layout->addWidget(m_imageHolder, 1);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel12"));
    auto* panelLayout = new QHBoxLayout(panel);
    m_goAcquire = new QPushButton(QStringLiteral("Conectar com dispositivo SANE e capturar"), panel);
    m_goAcquire->setObjectName(QStringLiteral("GoAcquire"));
    m_goAcquire->setCheckable(true); // may stay down; its state is not used
    panelLayout->addWidget(m_goAcquire);
    m_searching = new QProgressBar(panel);
    m_searching->setObjectName(QStringLiteral("scannerSearch"));
    m_searching->setAccessibleName(QStringLiteral("Procurando scanners"));
    m_searching->setRange(0, 0);
    m_searching->setMaximumWidth(80);
    m_searching->setTextVisible(false);
    m_searching->hide();
    panelLayout->addWidget(m_searching);
    panelLayout->addStretch();
    layout->addWidget(panel);
    // Every press changes the toggle's state once, however it was pressed: by mouse, by keyboard or
    // through the accessibility action, which toggles without clicking.
    connect(m_goAcquire, &QPushButton::toggled, this, &ScannerPage::GoAcquireClick);
}

ScannerPage::~ScannerPage() {
    if (!m_search)
        return;
    // A search still running goes on to its end on its own thread, then the thread goes.
    disconnect(m_search, nullptr, this, nullptr);
    connect(m_search, &QThread::finished, m_search, &QObject::deleteLater);
    if (m_search->isFinished()) { // it has ended already, unheard
        m_search->wait();
        delete m_search;
    }
}

QString ScannerPage::captureFile() const {
    return m_handBack.grabJpeg();
}

void ScannerPage::GoAcquireClick() {
    // The dialogs of an acquisition run event loops of their own: one acquisition at a time.
    if (m_busy)
        return;
    m_busy = true;
    auto search = std::make_shared<Search>();
    m_search = QThread::create([search, lister = m_lister] {
        QString reason;
        search->saneReady = scanner::initialiseSane(&reason);
        if (!search->saneReady)
            return;
        try {
            search->scanners = lister();
            search->listed = true;
        } catch (const scanner::ScannerError& e) {
            search->failure = e.message();
        }
    });
    connect(m_search, &QThread::finished, this, [this, search] {
        m_search->wait();
        delete m_search;
        m_search = nullptr;
        setSearching(false);
        searchEnded(*search);
    });
    setSearching(true);
    m_search->start();
}

void ScannerPage::setSearching(bool searching) {
    m_searching->setVisible(searching);
    if (searching)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void ScannerPage::endAcquisition() {
    m_busy = false;
    emit acquisitionEnded();
}

void ScannerPage::searchEnded(const Search& search) {
    const auto ended = qScopeGuard([this] { endAcquisition(); }); // also when filing throws
    QWidget* ownerWindow = m_host.ownerWindow();
    if (!search.saneReady)
        m_dialogs.notice(ownerWindow, noSaneText());
    else if (!search.listed)
        m_dialogs.error(ownerWindow,
                        QStringLiteral("Não foi possível listar os scanners.\rMensagem: ") + search.failure);
    else if (search.scanners.empty())
        m_dialogs.notice(ownerWindow, noScannerText());
    else
        acquire(search.scanners);
}

void ScannerPage::acquire(const std::vector<scanner::ScannerInfo>& scanners) {
    QWidget* ownerWindow = m_host.ownerWindow();
    // From the choice of the scanner until the page is filed, the exam must stay the one scanned into:
    // a code read meanwhile is kept for the end.
    m_host.captureWaitBegins(nullptr);
    const auto waitEnds = qScopeGuard([this] { m_host.captureWaitEnds(); });
    ScannerChoiceDialog choice(scanners, ownerWindow);
    if (m_dialogs.exec(choice) != QDialog::Accepted || choice.chosen() < 0)
        return;

    std::shared_ptr<scanner::Scanner> device;
    try {
        device = std::make_shared<scanner::Scanner>(scanners[size_t(choice.chosen())].name);
    } catch (const scanner::ScannerError& e) {
        m_dialogs.error(ownerWindow,
                        QStringLiteral("Não foi possível abrir o scanner.\rMensagem: ") + e.message());
        return;
    }

    // One scan with its progress window; a failure is told here and answers false.
    auto scan = [this, ownerWindow, &device](QWidget* owner, const std::shared_ptr<scanner::PageSink>& sink) {
        ScanProgressDialog progress(owner);
        emit scanStarted(&progress);
        m_host.captureWaitBegins(&progress); // a code read in the progress window is kept too
        try {
            return progress.scan(device, sink) == scanner::Scanner::Result::Page;
        } catch (const scanner::ScannerError& e) {
            m_dialogs.error(ownerWindow,
                            QStringLiteral("Não foi possível digitalizar a página.\rMensagem: ") +
                                e.message());
            return false;
        }
    };
    ScannerOptionsDialog options(
        *device, m_dialogs,
        [&] {
            auto preview = std::make_shared<scanner::ImagePage>();
            return scan(&options, preview) ? preview->image() : QImage();
        },
        ownerWindow);
    if (m_dialogs.exec(options) != QDialog::Accepted)
        return;
    try {
        options.apply();
    } catch (const scanner::ScannerError& e) {
        m_dialogs.error(ownerWindow,
                        QStringLiteral("O scanner recusou as opções escolhidas.\rMensagem: ") + e.message());
        return;
    }

    // Held until the page is filed: no other capture may replace or file the hand-back file meanwhile.
    catalogue::HandBackLock lock(m_handBack);
    if (!lock.acquire()) {
        m_dialogs.notice(ownerWindow, lock.busy() ? lock.message()
                                                  : QStringLiteral("Não foi possível capturar a imagem.\r") +
                                                        lock.message());
        return;
    }
    // A picture left by an earlier capture must never be filed as this one.
    const QString file = captureFile();
    QFile::remove(file);
    // The page is written to the file as JPEG while its lines arrive; the page box gets a reduced
    // picture of it. The file appears only once the page is whole: a failed or stopped scan, or a
    // failed write, leaves none behind.
    // Shared with the page: a scan given up may still write into it while it comes back; uncommitted,
    // it then goes without a trace.
    auto output = std::make_shared<QSaveFile>(file);
    if (!output->open(QIODevice::WriteOnly)) {
        m_dialogs.notice(ownerWindow, QStringLiteral("Não foi possível capturar a imagem."));
        return;
    }
    const double dpi = device->option(QStringLiteral("resolution")).value.toDouble();
    // A page scanned at a known resolution has a scale: 300 dpi is 118.11 pixels per centimetre,
    // written where other programs and the ruler read a real size.
    JpegSettings settings = JpegSettings::withQuality(kJpegQuality);
    if (dpi > 0)
        settings.dotsPerCentimetre = dpi / 2.54;
    auto page = std::make_shared<scanner::JpegPage>(settings, dpi > 0 ? qRound(dpi) : 72, 1600, output);
    if (!scan(ownerWindow, page))
        return;
    m_imageHolder->setPicture(page->preview());
    if (!output->commit() || !QFile::exists(file)) {
        m_dialogs.notice(ownerWindow, QStringLiteral("Não foi possível capturar a imagem."));
        return;
    }
    m_fileIntoExam(file, 0); // the page's file states its resolution
}

bool ScannerMethod::activate() {
    m_host.showPage(m_tsTwain);
    return true;
}

} // namespace sorvan::capture
