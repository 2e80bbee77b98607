#pragma once

#include "capture/capturemethod.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace sorvan {
class Dialogs;
}

namespace sorvan::capture {

// "Método 5": the camera program. Activating it starts SorvanCamera from the program folder for the
// open exam and waits until it has ended; the camera program files its captures into the exam
// itself. Meanwhile the window keeps painting and shows that it waits, but takes no input, so the
// exam cannot change under the camera program. Afterwards the strip is read again from the database
// and the editing page is shown.
class CameraProgramMethod final : public QObject, public CaptureMethod {
    Q_OBJECT
public:
    CameraProgramMethod(CaptureHost& host, Dialogs& dialogs, const QString& programFolder,
                        QObject* parent = nullptr);

    // The command line words after the program: exam number, variant word, "SORVAN". Each is one
    // argument of its own, exactly as given (no shell, no quoting).
    static QStringList arguments(const QString& examNumber, bool usesVelmo);
    // "SorvanCamera" beside the workstation (installed: the same bin folder), else on PATH; empty when
    // neither has it.
    QString programPath() const;
    // Runs just before the camera program starts: the window lets go of the camera it holds, which
    // the camera program is going to open.
    void setBeforeStart(std::function<void()> beforeStart) { m_beforeStart = std::move(beforeStart); }

    QWidget* page() const override { return nullptr; }
    bool activate() override;
    bool captureForExam(const catalogue::HandBackFolder&) override { return false; }
    bool captureToFile(const catalogue::HandBackFolder&, const QString&) override { return false; }
    bool canCapture() const override { return false; }

    static QString noExamText() { return QStringLiteral("Exame não selecioinado."); }
    static QString noProgramText() { return QStringLiteral("Aplicação SorvanCamera não encontrada."); }
    static QString notStartedText() {
        return QStringLiteral("Não foi possível iniciar a aplicação SorvanCamera.");
    }
    static QString endedUnexpectedlyText() {
        return QStringLiteral("A aplicação SorvanCamera terminou de forma inesperada. As imagens que ela já "
                              "tinha salvo no exame foram mantidas.");
    }

signals:
    // The camera program runs with process id `pid` (before the wait begins).
    void programStarted(qint64 pid);

private:
    CaptureHost& m_host;
    Dialogs& m_dialogs;
    QString m_programFolder;
    std::function<void()> m_beforeStart;
};

} // namespace sorvan::capture
