#pragma once

#include "capture/capturemethod.h"
#include "data/settings/velmosettings.h"

#include <QObject>

class QCheckBox;
class QSpinBox;
class QWidget;

namespace sorvan {
class Dialogs;
}

namespace sorvan::capture {

// Sequential capture across exams: after each capture filed into the exam, once the exam holds the
// configured number of images, the next exam of the open-exams list is proposed and opened on the
// user's consent. Two control pairs (on tsCaptura and tsCapMCI) show the same state; the count is
// kept in the per-user store as "imQtdCapSeq", the ticked state only for the run.
class SequentialCapture : public QObject {
    Q_OBJECT
public:
    SequentialCapture(CaptureHost& host, Dialogs& dialogs, data::UserStore store, QObject* parent = nullptr);

    // Creates one pair of controls ("Mudar auto para o próx. exam. em:" and the count, 1 to 10) on
    // `parent`, named `boxName` and `countName`, and mirrors it with the pairs made before.
    void createControls(QWidget* parent, const QString& boxName, const QString& countName, QCheckBox*& box,
                        QSpinBox*& count);

    // Shows or hides every pair, those made later included.
    void setControlsShown(bool shown);

    bool active() const;
    int count() const;
    // Loads the stored count into the controls (each time tsCaptura is shown). A missing or
    // unreadable value leaves the controls as they are.
    void loadCount();

    // One proposal after an exam capture, for exam `examNumber` (in and out); true means ask again
    // (the user said No: the exam after the proposed one comes next). "Não" is the default answer.
    bool ProporProximoExame(QString& examNumber);
    // The proposals after a filed capture, from the open exam, while the user says No.
    void proposeAfterCapture();

    static QString noNextExamText() {
        return QStringLiteral("Não há próximo exame na lista de exames abertos.");
    }

private:
    void setActive(bool active);
    void setCount(int value);

    CaptureHost& m_host;
    Dialogs& m_dialogs;
    data::UserStore m_store;
    QList<QCheckBox*> m_boxes;
    QList<QSpinBox*> m_counts;
    bool m_shown = true;
};

} // namespace sorvan::capture
