#pragma once

#include "platform/error.h"
#include "platform/scanner/scannedpage.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace sorvan::scanner {

// A failure of the scanner interface, with SANE's own reason in the message.
class ScannerError : public Error {
public:
    using Error::Error;
};

// One scanner as SANE lists it.
struct ScannerInfo {
    QString name; // SANE's device name, e.g. "test:0"
    QString vendor;
    QString model;
    QString type;
    // "vendor model (name)", as the source selection lists it.
    QString description() const;
};

// Initialises SANE once for the process; it stays initialised for the program's run (SANE's own
// configuration, or the folder named by SANE_CONFIG_DIR, decides which backends are asked).
// False, with SANE's reason, when SANE could not be initialised.
bool initialiseSane(QString* reason = nullptr);

// The scanners SANE finds now. Throws ScannerError.
std::vector<ScannerInfo> listScanners();

// One option of a scanner, as far as the option dialog uses it.
struct ScannerOption {
    enum class Kind { Text, Number, Boolean, Other };
    QString name;
    QString title;
    Kind kind = Kind::Other;
    bool active = false; // settable by software and not inactive
    bool millimetre = false;
    bool dpi = false;
    QStringList textChoices;                   // a string list constraint
    QList<double> numberChoices;               // a word list constraint
    double minimum = 0, maximum = 0, step = 0; // a range constraint (step 0: any value)
    bool hasRange = false;
    QVariant value;
};

// One opened scanner. Scanning may run on another thread than the one that opened it; cancel() may be
// called from any thread while a scan runs.
class Scanner {
public:
    // Opens the scanner `name`. Throws ScannerError.
    explicit Scanner(const QString& name);
    ~Scanner();
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    // The options of the scanner now (they may change after a value was set).
    std::vector<ScannerOption> options() const;
    // The option `name`, or an option with empty name when the scanner has none (or it is inactive).
    ScannerOption option(const QString& name) const;
    // Sets option `name` (text, number or boolean). Throws ScannerError when the scanner refuses.
    void setOption(const QString& name, const QVariant& value);

    enum class Result { Page, Cancelled };
    // Scans one page, handing its lines to `sink` as they arrive; a document feeder is stopped after
    // the first page. `progress` receives 0..100 (called on the scanning thread). A page that arrives
    // empty or incomplete, or a scanner that fails, throws ScannerError with the reason; the sink
    // then never hears that the page finished.
    Result scanFirstPage(PageSink& sink, const std::function<void(int)>& progress = {});
    // The same, the page kept whole in `page`.
    Result scanFirstPage(QImage* page, const std::function<void(int)>& progress = {});
    // Asks a running scan to stop; scanFirstPage then answers Cancelled.
    void cancel();
    // SANE's own handle of the open device (a SANE_Handle), for code that speaks to SANE directly:
    // the benchmark's plain baseline reads pages through it.
    void* nativeHandle() const { return m_handle; }

private:
    int optionIndex(const QString& name) const;
    void* m_handle = nullptr;
    std::atomic<bool> m_cancelled{false};
    // Whether a scan is between sane_start and its own closing sane_cancel. cancel() reaches SANE
    // only then: a second sane_cancel beside the scan's own would have the backend wait a second
    // time for its reader, and a backend whose reader never ends would then hold the caller too.
    std::mutex m_activeGuard;
    bool m_active = false;
};

} // namespace sorvan::scanner
