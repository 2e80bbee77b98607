#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace sorvan::catalogue {

class ExamCatalogue;
class ExamSession;

// Other workstations filing into the open exam (reception and macroscopy often file into one exam at the
// same time): while an exam is open and the window is idle, one cheap query (imageFingerprint) tells
// whether rows were added or removed since the catalogue was read; only then is the catalogue rebuilt,
// through AtualizarCatalogo, which keeps the selection and the legend being typed. Nothing else is done
// when nothing changed. No table or trigger of the laboratory's is needed.
class ExamRefresh : public QObject {
    Q_OBJECT
public:
    // How often to look, in milliseconds.
    static constexpr int kIntervalMs = 3000;

    // `idle`: whether the window may be rebuilt now (no dialog open, no filing or capture under way).
    ExamRefresh(ExamSession& session, ExamCatalogue& catalogue, std::function<bool()> idle,
                QObject* parent = nullptr);

    void setInterval(int ms) { m_timer.setInterval(ms); }
    int interval() const { return m_timer.interval(); }
    // Looks at once (the window was activated). Returns whether the catalogue was rebuilt.
    bool look();

signals:
    // The catalogue was rebuilt because another workstation changed the exam's images.
    void refreshed();

private:
    ExamSession& m_session;
    ExamCatalogue& m_catalogue;
    std::function<bool()> m_idle;
    QTimer m_timer;
};

} // namespace sorvan::catalogue
