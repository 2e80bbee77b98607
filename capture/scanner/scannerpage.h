#pragma once

#include "capture/capturemethod.h"
#include "catalogue/filing/fileintoexam.h"
#include "catalogue/filing/handbackfolder.h"

#include "platform/scanner/sanescanner.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <vector>

class QProgressBar;
class QPushButton;
class QThread;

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
//
// SANE finds its scanners on a thread of its own: a backend may search the network for seconds, and
// the window keeps working meanwhile. The page shows that it is searching, and the scanner list opens
// when the search has ended.
class ScannerPage final : public QWidget {
    Q_OBJECT
public:
    // Lists the scanners; runs on the searching thread. Throws scanner::ScannerError.
    using ScannerLister = std::function<std::vector<scanner::ScannerInfo>()>;

    // A scanned page is filed through `fileIntoExam`.
    ScannerPage(CaptureHost& host, catalogue::FileIntoExam fileIntoExam, Dialogs& dialogs,
                const QString& programFolder, QWidget* parent = nullptr);
    ~ScannerPage() override;

    ScannedImageBox* ImageHolder() const { return m_imageHolder; }
    QPushButton* GoAcquire() const { return m_goAcquire; }
    // Shown while SANE searches for scanners.
    QProgressBar* searchIndicator() const { return m_searching; }
    // The hand-back folder's "captura.jpg": the scanned page handed to filing.
    QString captureFile() const;
    // Replaces SANE's own listing (scanner::listScanners), e.g. by one that also reports where it ran.
    void setScannerLister(ScannerLister lister) { m_lister = std::move(lister); }

    // Starts an acquisition: the search for scanners, then (when it has ended) the scanner list, the
    // options and the scan. Does nothing while an acquisition is under way.
    void GoAcquireClick();
    // From GoAcquireClick until the acquisition has ended, whichever way.
    bool acquiring() const { return m_busy; }

    static QString noSaneText() { return QStringLiteral("SANE não instalado"); }
    static QString noScannerText() { return QStringLiteral("Nenhum scanner encontrado."); }

signals:
    // A scan is about to run, with its progress window (tests reach its Cancel button here).
    void scanStarted(ScanProgressDialog* progress);
    // The acquisition GoAcquireClick started has ended (filed, cancelled or failed).
    void acquisitionEnded();

private:
    // What the search found: SANE's state and the scanners, or why there are none.
    struct Search {
        bool saneReady = false;
        bool listed = false; // false: the listing failed, for `failure`
        std::vector<scanner::ScannerInfo> scanners;
        QString failure;
    };
    void searchEnded(const Search& search);
    void acquire(const std::vector<scanner::ScannerInfo>& scanners);
    void setSearching(bool searching);
    void endAcquisition();

    CaptureHost& m_host;
    catalogue::FileIntoExam m_fileIntoExam;
    Dialogs& m_dialogs;
    catalogue::HandBackFolder m_handBack;
    ScannerLister m_lister;
    ScannedImageBox* m_imageHolder = nullptr;
    QPushButton* m_goAcquire = nullptr;
    QProgressBar* m_searching = nullptr;
    QThread* m_search = nullptr;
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
    bool captureForExam(const catalogue::HandBackFolder&) override { return false; }
    bool captureToFile(const catalogue::HandBackFolder&, const QString&) override { return false; }
    bool canCapture() const override { return false; }

private:
    QWidget* m_tsTwain;
    ScannerPage& m_page;
    CaptureHost& m_host;
};

} // namespace sorvan::capture
