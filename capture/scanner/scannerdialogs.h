#pragma once

#include "platform/scanner/sanescanner.h"

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace sorvan {
class Dialogs;
}

namespace sorvan::capture {

// The source selection: the scanners SANE found, by vendor, model and name.
class ScannerChoiceDialog final : public QDialog {
    Q_OBJECT
public:
    ScannerChoiceDialog(const std::vector<scanner::ScannerInfo>& scanners, QWidget* parent = nullptr);
    QListWidget* list() const { return m_list; }
    // The chosen scanner's index, -1 for none.
    int chosen() const;

private:
    QListWidget* m_list = nullptr;
};

// The scanner's options a person sets before scanning: mode (colour, grey), resolution, source
// (flatbed, feeder) and scan area when the scanner offers them, with a preview when it can give one.
// The values go to the scanner with apply().
class ScannerOptionsDialog final : public QDialog {
    Q_OBJECT
public:
    // `scan` scans one page with the values set (for the preview); it answers an empty picture
    // when the scan was cancelled or failed (and told the user).
    ScannerOptionsDialog(scanner::Scanner& scanner, Dialogs& dialogs, std::function<QImage()> scan,
                         QWidget* parent = nullptr);

    scanner::Scanner& scanner() const { return m_scanner; }
    QComboBox* mode() const { return m_mode; }
    QComboBox* resolution() const { return m_resolution; }
    QComboBox* source() const { return m_source; }
    QPushButton* previewButton() const { return m_previewButton; }
    QLabel* previewLabel() const { return m_previewLabel; }
    QDoubleSpinBox* area(int i) const { return m_area[size_t(i)]; }

    // Sets the chosen values on the scanner. Throws scanner::ScannerError when it refuses one.
    void apply();

private:
    void previewClick();

    scanner::Scanner& m_scanner;
    Dialogs& m_dialogs;
    std::function<QImage()> m_scan;
    QComboBox* m_mode = nullptr;
    QComboBox* m_resolution = nullptr;
    QComboBox* m_source = nullptr;
    std::array<QDoubleSpinBox*, 4> m_area{}; // tl-x, tl-y, br-x, br-y
    QPushButton* m_previewButton = nullptr;
    QLabel* m_previewLabel = nullptr;
};

// The progress of one scan, with its Cancel button; the scan runs on a thread of its own while the
// window keeps painting. Cancel asks the scanner to stop and waits for it a bounded time: a scanner
// that does not stop is left to its thread, which holds the scanner and the page until it comes back
// and then releases them; nothing it delivers afterwards is used.
class ScanProgressDialog final : public QDialog {
    Q_OBJECT
public:
    explicit ScanProgressDialog(QWidget* parent = nullptr);
    QPushButton* cancelButton() const { return m_cancelButton; }
    QProgressBar* progressBar() const { return m_progressBar; }
    // How long a cancelled scan may take to stop, in milliseconds.
    void setStopLimit(int ms) { m_stopLimit = ms; }
    static int defaultStopLimit() { return 15000; }

    // Scans one page of `s` into `page`. Throws scanner::ScannerError as the scan does, and when
    // the scanner did not stop in time after a cancel.
    scanner::Scanner::Result scan(const std::shared_ptr<scanner::Scanner>& s,
                                  const std::shared_ptr<scanner::PageSink>& page);

    void reject() override;

    static QString noStopText() {
        return QStringLiteral("O scanner não parou depois do cancelamento. Desligue-o e ligue-o de novo "
                              "antes de digitalizar outra vez.");
    }

private:
    QProgressBar* m_progressBar = nullptr;
    QPushButton* m_cancelButton = nullptr;
    std::shared_ptr<scanner::Scanner> m_scanner;
    bool m_finished = false;
    bool m_notStopped = false;
    int m_stopLimit = defaultStopLimit();
};

} // namespace sorvan::capture
