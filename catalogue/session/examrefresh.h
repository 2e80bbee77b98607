#pragma once

#include "data/settings/velmosettings.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace sorvan::catalogue {

class ExamCatalogue;

// One look at an exam's image rows (imageFingerprint) on an attachment of its own, made at the first look
// and kept, with the statement compiled once: each later look is one transaction and one run of it.
// Throws data::DatabaseError; an attachment found lost is let go, and the next look makes a new one.
class FingerprintLook {
public:
    explicit FingerprintLook(data::VelmoSettings settings, int connectTimeoutSeconds = 0);
    ~FingerprintLook();
    FingerprintLook(const FingerprintLook&) = delete;
    FingerprintLook& operator=(const FingerprintLook&) = delete;

    QVariant read(const QString& exam);
    // Lets the attachment go (no exam open: none is held for nothing).
    void release();

private:
    struct Attachment;
    const data::VelmoSettings m_settings;
    const int m_connectTimeoutSeconds;
    std::unique_ptr<Attachment> m_attachment;
};

// Other workstations filing into the open exam (reception and macroscopy often file into one exam at the
// same time). While an exam is open, a thread of its own, on an attachment of its own, looks every few
// seconds with one cheap query (imageFingerprint) whether rows were added or removed since the catalogue
// was read. Only when they were is the window told; then, once the window is idle, the catalogue is
// rebuilt through AtualizarCatalogo, which keeps the selection and the legend being typed. When nothing
// changed the window's thread does nothing at all. No table or trigger of the laboratory's is needed.
class ExamRefresh : public QObject {
    Q_OBJECT
public:
    // How often to look, in milliseconds.
    static constexpr int kIntervalMs = 3000;
    // How long a look waits for a server out of reach before giving up until the next one.
    static constexpr int kConnectTimeoutSeconds = 10;

    // `idle`: whether the window may be rebuilt now (no dialog open, no filing or capture under way).
    ExamRefresh(data::VelmoSettings settings, ExamCatalogue& catalogue, std::function<bool()> idle,
                QObject* parent = nullptr);
    // Stops the looking thread and lets its attachment go.
    ~ExamRefresh() override;

    void setInterval(int ms);
    int interval() const;
    // Looks at once (the window was activated), on the looking thread.
    void lookNow();
    // Stops looking for good and lets the attachment go; the window calls it before the database engine
    // is shut down.
    void stop();

    // Looks done, and changes the window was told of, so far (for tests and the benchmark).
    int looks() const { return m_looks.load(); }
    int reports() const { return m_reports.load(); }

signals:
    // The catalogue was rebuilt because another workstation changed the exam's images.
    void refreshed();

private:
    // What the looking thread compares with: the open exam and its catalogue's fingerprint (an empty
    // exam or fingerprint: nothing to look at).
    void setTarget(const QString& exam, const QVariant& fingerprint);
    void watch();
    // On the window's thread: the exam's rows differ from `fingerprint`, the one the catalogue was read
    // with.
    void changed(const QString& exam, const QVariant& fingerprint);

    const data::VelmoSettings m_settings;
    ExamCatalogue& m_catalogue;
    std::function<bool()> m_idle;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::chrono::milliseconds m_interval{kIntervalMs};
    QString m_exam;
    QVariant m_fingerprint;
    bool m_lookNow = false;
    bool m_stopping = false;
    std::atomic<int> m_looks{0};
    std::atomic<int> m_reports{0};
    std::thread m_thread;
};

} // namespace sorvan::catalogue
