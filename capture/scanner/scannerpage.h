#pragma once

#include "capture/capturemethod.h"
#include "capture/handbackfolder.h"

#include <QImage>
#include <QWidget>

class QPushButton;

namespace sorvan {
class Dialogs;
}

namespace sorvan::capture {

class ScanProgressDialog;

// The picture box of the scanner page: the last scanned page, scaled to fit, proportions kept.
class ScannedImageBox final : public QWidget {
    Q_OBJECT
public:
    explicit ScannedImageBox(QWidget* parent = nullptr);
    void setPicture(const QImage& picture);
    const QImage& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

// The content of tsTwain ("Método 4"): the last scanned page (ImageHolder) and the button that picks a
// scanner, lets the person set its options and scans one page into the open exam (GoAcquire).
class ScannerPage final : public QWidget {
    Q_OBJECT
public:
    ScannerPage(CaptureHost& host, Dialogs& dialogs, const QString& programFolder, QWidget* parent = nullptr);

    ScannedImageBox* ImageHolder() const { return m_imageHolder; }
    QPushButton* GoAcquire() const { return m_goAcquire; }
    // The hand-back folder's "captura.jpg": the scanned page handed to filing.
    QString captureFile() const;

    void GoAcquireClick();

    static QString noSaneText() { return QStringLiteral("SANE não instalado"); }
    static QString noScannerText() { return QStringLiteral("Nenhum scanner encontrado."); }

signals:
    // A scan is about to run, with its progress window (tests reach its Cancel button here).
    void scanStarted(ScanProgressDialog* progress);

private:
    CaptureHost& m_host;
    Dialogs& m_dialogs;
    HandBackFolder m_handBack;
    ScannedImageBox* m_imageHolder = nullptr;
    QPushButton* m_goAcquire = nullptr;
    bool m_busy = false;
};

// "Método 4": the scanner page; every picture goes into the open exam through GoAcquire.
class ScannerMethod final : public CaptureMethod {
public:
    ScannerMethod(QWidget* tsTwain, ScannerPage& page, CaptureHost& host)
        : m_tsTwain(tsTwain), m_page(page), m_host(host) {}
    ScannerPage& scannerPage() const { return m_page; }
    QWidget* page() const override { return m_tsTwain; }
    bool activate() override;
    bool captureForExam(const HandBackFolder&) override { return false; }
    bool captureToFile(const HandBackFolder&, const QString&) override { return false; }
    bool canCapture() const override { return false; }

private:
    QWidget* m_tsTwain;
    ScannerPage& m_page;
    CaptureHost& m_host;
};

} // namespace sorvan::capture
