#pragma once

#include "workstation/examdialog/exampickerlogic.h"

#include <QObject>
#include <memory>

class QWidget;

namespace sorvan::catalogue {
class ExamCatalogue;
class ExamSession;
} // namespace sorvan::catalogue

namespace sorvan::workstation {

class TfmExamAbrir;
using catalogue::ExamCatalogue;
using catalogue::ExamSession;

// Opening and closing an exam in the workstation: the toggle tuAbrirFechar with the exam selection
// dialog, AbrirExame and FecharExame. The main window reacts to the two signals (the four exam
// controls, the toggle's position, the editing view).
class ExamControl : public QObject {
    Q_OBJECT
public:
    // `session` gives the data module (connecting on first need) and holds the open exam.
    ExamControl(ExamSession& session, ExamCatalogue& catalogue, QWidget* window = nullptr, Clock clock = {});
    ~ExamControl() override;

    // The toggle was clicked and is now `pressed` (or released). Returns the position it must
    // show: pressed while an exam is open.
    bool toggleClicked(bool pressed);

    // Opens the exam `number`: its header row, its catalogue and strip. Whatever was selected
    // belongs to another exam and is let go.
    void AbrirExame(const QString& number);
    // Closes the open exam: the header, the main transaction, the strip and the selection.
    void FecharExame();
    bool isOpen() const { return m_open; }
    // The number the open exam was opened with (its header may hold no row); empty when none is open.
    const QString& openNumber() const { return m_openNumber; }

    // The dialog, once the toggle created it (with the data module).
    TfmExamAbrir* fmExamAbrir() const { return m_dialog.get(); }
    // Releases the dialog (the main window closes); the next toggle creates it again.
    void releaseDialog();

signals:
    void examOpened();
    // The editing view is emptied and its annotations cleared; the exam controls are disabled.
    void examClosed();

private:
    ExamSession& m_session;
    ExamCatalogue& m_catalogue;
    Dialogs& m_dialogs;
    QWidget* m_window;
    Clock m_clock;
    std::unique_ptr<TfmExamAbrir> m_dialog;
    bool m_open = false;
    QString m_openNumber;
};

} // namespace sorvan::workstation
