#pragma once

#include "data/db/dmvelmoimage.h"
#include "data/settings/velmosettings.h"
#include "tests/support/laboratory.h"
#include "tests/support/scripteddialogs.h"
#include "workstation/fmvelmosorvan.h"

#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>
#include <memory>

namespace sorvan::test {

// The workstation as the capture tests drive it: a fresh laboratory, scripted dialogs and the main
// window. Each test program adds what its capture method needs.
struct CaptureStation {
    Laboratory lab;
    ScriptedDialogs dialogs;
    std::unique_ptr<workstation::TfmVelmoSorvan> w;

    // Opens the main window with the command line `line` and activates it, so the command-line exam
    // opens.
    void open(const QStringList& line) {
        w = std::make_unique<workstation::TfmVelmoSorvan>(line, lab.programFolder(), dialogs);
        w->handleActivation();
    }
    // Chooses capture method `index` on the exam page and presses "Ir para Captura".
    void startMethod(int index) {
        w->cbMetodoCaptura()->setCurrentIndex(index);
        w->findChild<QPushButton*>(QStringLiteral("buVelmoCaptura"))->click();
    }
    // The texts of every prompt shown so far, or of the message boxes only.
    QStringList texts() const { return textsOf(dialogs.prompts()); }
    QStringList messageTexts() const { return textsOf(dialogs.prompts(ScriptedDialogs::Kind::Message)); }
    QString currentPage() const { return w->pgOperacoes()->currentWidget()->objectName(); }
    // The capture method Velmo.ini holds.
    int storedMethod() const { return data::VelmoSettings(lab.programFolder()).metodo(); }
    // Macroscopy images registered for `exam`.
    int macroImages(const QString& exam) const {
        return w->dmVelmoImage()
            ->multiUseQuery(data::Statement{
                QStringLiteral("SELECT COUNT(*) FROM IMAGENSMACRO WHERE NUMEXAME = ?"), {exam}})
            .rows.at(0)
            .at(0)
            .toInt();
    }

private:
    template <typename Prompts> static QStringList textsOf(const Prompts& prompts) {
        QStringList t;
        for (const auto& p : prompts)
            t.append(p.text);
        return t;
    }
};

} // namespace sorvan::test
