#pragma once

#include "catalogue/filing/insercaoimagem.h"
#include "workstation/examdialog/examabrirlogica.h"

#include <QObject>
#include <memory>

class QWidget;

namespace sorvan::catalogue {
class CatalogoExame;
}

namespace sorvan::workstation {

class TfmExamAbrir;
using catalogue::CatalogoExame;
using catalogue::ProvedorModulo;

// Opening and closing an exam in the workstation: the toggle tuAbrirFechar with the exam selection
// dialog, AbrirExame and FecharExame. The main window reacts to the two signals (the four exam
// controls, the toggle's position, the editing view).
class ControleExame : public QObject {
    Q_OBJECT
public:
    // `garantirModulo` creates the data module on first need (connecting) and reconnects it.
    ControleExame(ProvedorModulo garantirModulo, CatalogoExame& catalogo, Dialogs& dialogs,
                  QWidget* janela = nullptr, Relogio relogio = {});
    ~ControleExame() override;

    // The toggle was clicked and is now `pressionado` (or released). Returns the position it must
    // show: pressed while an exam is open.
    bool tuAbrirFecharClicado(bool pressionado);

    // Opens the exam `numero`: its header row, its catalogue and strip. Whatever was selected
    // belongs to another exam and is let go.
    void AbrirExame(const QString& numero);
    // Closes the open exam: the header, the main transaction, the strip and the selection.
    void FecharExame();
    bool aberto() const { return m_aberto; }

    // The dialog, once the toggle created it (with the data module).
    TfmExamAbrir* fmExamAbrir() const { return m_dialogo.get(); }
    // Releases the dialog (the main window closes); the next toggle creates it again.
    void liberarDialogo();

signals:
    void exameAberto();
    // The editing view is emptied and its annotations cleared; the exam controls are disabled.
    void exameFechado();

private:
    ProvedorModulo m_modulo;
    CatalogoExame& m_catalogo;
    Dialogs& m_dialogs;
    QWidget* m_janela;
    Relogio m_relogio;
    std::unique_ptr<TfmExamAbrir> m_dialogo;
    bool m_aberto = false;
};

} // namespace sorvan::workstation
