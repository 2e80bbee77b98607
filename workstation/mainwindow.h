#pragma once

#include "data/settings/velmosettings.h"
#include "workstation/commandline.h"

#include <QMainWindow>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QToolButton;

namespace sorvan {
class Dialogs;
namespace data {
class TdmVelmoImage;
}
} // namespace sorvan

namespace sorvan::workstation {

// Sorvan's main window: the exam page on the left, the operation pages (editing, capture,
// templates, colour grid, video, scanner) on the right above the thumbnail strip. It is a
// composition: each page is its own widget, and the window keeps only the open exam (the data
// module and its header row), the product variant and the selected catalogue entry.
class TfmVelmoSorvan : public QMainWindow {
    Q_OBJECT
public:
    // `arguments` without the program's name; `programFolder` holds Velmo.ini.
    TfmVelmoSorvan(const QStringList& arguments, const QString& programFolder, Dialogs& dialogs,
                   QWidget* parent = nullptr);
    ~TfmVelmoSorvan() override;

    bool bogUsaVelmo() const { return m_linha.bogUsaVelmo; }
    int IndiceImagemSelecionada() const { return m_indiceImagemSelecionada; }
    void setIndiceImagemSelecionada(int index) { m_indiceImagemSelecionada = index; }

    const QString& programFolder() const { return m_programFolder; }
    const data::VelmoSettings& settings() const { return m_settings; }
    Dialogs& dialogs() const { return m_dialogs; }

    // The data module, or null before its first need.
    data::TdmVelmoImage* dmVelmoImage() const { return m_dm.get(); }
    // Creates the data module (connecting to the database) on first need and reconnects it when it
    // is not connected. Throws sorvan::Error with a message for the user when the database cannot
    // be reached; the program stays as it was.
    data::TdmVelmoImage& garantirModuloDados();

    // The four exam controls ("Inserir de Arquivo", "Ir para Modelos", "Ir para Captura" and the
    // method list) and the toggle's pressed position follow whether an exam is open.
    void habilitarControlesExame(bool habilitar);

    // What the window does each time it becomes the active window. At the first activation it opens
    // the command-line exam (only then, so that it never replaces an exam opened since).
    void ativacao();

    // Pages and controls the other parts of the workstation fill or wire.
    QStackedWidget* pgOperacoes() const { return m_pgOperacoes; }
    QStackedWidget* pcVisualizacao() const { return m_pcVisualizacao; }
    QTabWidget* pcPrincipal() const { return m_pcPrincipal; }
    QToolButton* tuAbrirFechar() const { return m_tuAbrirFechar; }
    QComboBox* cbMetodoCaptura() const { return m_cbMetodoCaptura; }

signals:
    // The header row changed (an exam was opened, reloaded or closed).
    void exameCarregado();
    // Escape in the editing view or the window: the annotation tool goes back to selection.
    void escapePressionado();
    // The window-wide Delete key (action Action1): delete the selected annotations.
    void excluirAnotacoes();
    // The window is closing: pages release what they hold (the annotation layer first).
    void fechando();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* criarColunaEsquerda();
    QWidget* criarPaginaExame();
    QWidget* criarPainelImagem();
    QWidget* criarAreaDireita();
    void carregarExameDaLinhaDeComando();
    void mostrarCabecalho();
    void trocarPaginaPrincipal(int index);

    LinhaComando m_linha;
    QString m_programFolder;
    data::VelmoSettings m_settings;
    Dialogs& m_dialogs;
    std::unique_ptr<data::TdmVelmoImage> m_dm;
    int m_indiceImagemSelecionada = -1;
    bool m_primeiraAtivacaoFeita = false;

    QTabWidget* m_pcPrincipal = nullptr;
    QToolButton* m_tuAbrirFechar = nullptr;
    QLabel* m_lbNumExame = nullptr;
    QLabel* m_lbPaciente = nullptr;
    QPushButton* m_buVelmoArquivo = nullptr;
    QPushButton* m_buVelmoModelos = nullptr;
    QPushButton* m_buVelmoCaptura = nullptr;
    QComboBox* m_cbMetodoCaptura = nullptr;
    QStackedWidget* m_pgOperacoes = nullptr;
    QStackedWidget* m_pcVisualizacao = nullptr;
    QAction* m_action1 = nullptr;
};

} // namespace sorvan::workstation
