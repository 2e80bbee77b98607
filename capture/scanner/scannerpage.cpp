#include "capture/scanner/scannerpage.h"

#include "capture/scanner/scannerdialogs.h"
#include "platform/dialogs/dialogs.h"
#include "platform/jpeg/jpeg.h"
#include "platform/scanner/sanescanner.h"
#include "platform/scanner/scannedpage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <memory>

namespace sorvan::capture {

namespace {

constexpr int kQualidadeJpeg = 85;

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
    const QSize tamanho = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect alvo(QPoint((width() - tamanho.width()) / 2, (height() - tamanho.height()) / 2), tamanho);
    painter.drawImage(alvo, m_picture);
}

ScannerPage::ScannerPage(CaptureHost& host, Dialogs& dialogs, const QString& programFolder, QWidget* parent)
    : QWidget(parent), m_host(host), m_dialogs(dialogs), m_programFolder(programFolder) {
    setObjectName(QStringLiteral("ScannerPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_imageHolder = new ScannedImageBox(this);
    layout->addWidget(m_imageHolder, 1);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel12"));
    auto* painelLayout = new QHBoxLayout(panel);
    m_goAcquire = new QPushButton(QStringLiteral("Conectar com dispositivo SANE e capturar"), panel);
    m_goAcquire->setObjectName(QStringLiteral("GoAcquire"));
    m_goAcquire->setCheckable(true); // may stay down; its state is not used
    painelLayout->addWidget(m_goAcquire);
    painelLayout->addStretch();
    layout->addWidget(panel);
    connect(m_goAcquire, &QPushButton::clicked, this, &ScannerPage::GoAcquireClick);
}

QString ScannerPage::captureFile() const {
    return QDir(m_programFolder).filePath(QStringLiteral("captura.jpg"));
}

void ScannerPage::GoAcquireClick() {
    // The dialogs below run event loops of their own: one acquisition at a time.
    if (m_busy)
        return;
    m_busy = true;
    struct Livre {
        bool& busy;
        ~Livre() { busy = false; }
    } livre{m_busy};
    QWidget* ownerWindow = m_host.ownerWindow();

    QString motivo;
    if (!scanner::initialiseSane(&motivo)) {
        m_dialogs.notice(ownerWindow, noSaneText());
        return;
    }
    std::vector<scanner::ScannerInfo> scanners;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        scanners = scanner::listScanners();
        QApplication::restoreOverrideCursor();
    } catch (const scanner::ScannerError& e) {
        QApplication::restoreOverrideCursor();
        m_dialogs.error(ownerWindow,
                        QStringLiteral("Não foi possível listar os scanners.\rMensagem: ") + e.message());
        return;
    }
    if (scanners.empty()) {
        m_dialogs.notice(ownerWindow, noScannerText());
        return;
    }
    ScannerChoiceDialog escolha(scanners, ownerWindow);
    if (m_dialogs.exec(escolha) != QDialog::Accepted || escolha.chosen() < 0)
        return;

    std::shared_ptr<scanner::Scanner> aparelho;
    try {
        aparelho = std::make_shared<scanner::Scanner>(scanners[size_t(escolha.chosen())].name);
    } catch (const scanner::ScannerError& e) {
        m_dialogs.error(ownerWindow,
                        QStringLiteral("Não foi possível abrir o scanner.\rMensagem: ") + e.message());
        return;
    }

    // One scan with its progress window; a failure is told here and answers false.
    auto scan = [this, ownerWindow, &aparelho](QWidget* dono,
                                               const std::shared_ptr<scanner::PageSink>& destino) {
        ScanProgressDialog progress(dono);
        emit scanStarted(&progress);
        try {
            return progress.scan(aparelho, destino) == scanner::Scanner::Result::Page;
        } catch (const scanner::ScannerError& e) {
            m_dialogs.error(ownerWindow,
                            QStringLiteral("Não foi possível digitalizar a página.\rMensagem: ") +
                                e.message());
            return false;
        }
    };
    ScannerOptionsDialog options(
        *aparelho, m_dialogs,
        [&] {
            auto previa = std::make_shared<scanner::ImagePage>();
            return scan(&options, previa) ? previa->image() : QImage();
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

    // A picture left by an earlier capture must never be filed as this one.
    const QString file = captureFile();
    QFile::remove(file);
    // The page is written as JPEG while its lines arrive; the page box gets a reduced picture of it.
    const double dpi = aparelho->option(QStringLiteral("resolution")).value.toDouble();
    auto page = std::make_shared<scanner::JpegPage>(JpegSettings::withQuality(kQualidadeJpeg),
                                                    dpi > 0 ? qRound(dpi) : 72);
    if (!scan(ownerWindow, page))
        return;
    m_imageHolder->setPicture(page->preview());
    QSaveFile output(file); // a failed write leaves no file behind
    const bool written = output.open(QIODevice::WriteOnly) &&
                         output.write(page->jpeg()) == page->jpeg().size() && output.commit();
    if (!written || !QFile::exists(file)) {
        m_dialogs.notice(ownerWindow, QStringLiteral("Não foi possível capturar a imagem."));
        return;
    }
    m_host.InserirImagemEmExame(file);
}

bool ScannerMethod::activate() {
    m_host.showPage(m_tsTwain);
    return true;
}

} // namespace sorvan::capture
