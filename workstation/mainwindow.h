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
namespace catalogue {
class ThumbnailLoader;
class ExamCatalogue;
class ExamSession;
class ImageEditorService;
class ImageInsertion;
class SelectedImagePanel;
class ThumbnailStrip;
} // namespace catalogue
namespace editing {
class FilePages;
class EditingPage;
} // namespace editing
namespace capture {
class Captura;
}
} // namespace sorvan

namespace sorvan::workstation {

class ExamControl;
class CaptureHostWindow;
class FileBrowserFolder;
class ExamImageEditor;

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
    // The selected catalogue entry, -1 for none. The captures, the file import and the templates
    // set it to -1.
    int IndiceImagemSelecionada() const;
    void setIndiceImagemSelecionada(int index);

    const QString& programFolder() const { return m_programFolder; }
    const data::VelmoSettings& settings() const { return m_settings; }
    Dialogs& dialogs() const { return m_dialogs; }

    // The open exam: the data module, created (connecting to the database) on first need and
    // connected again when it is not; the pieces that open exams, list and file images use it.
    catalogue::ExamSession& examSession() const { return *m_session; }
    // The data module, or null before its first need.
    data::TdmVelmoImage* dmVelmoImage() const;

    // The four exam controls ("Inserir de Arquivo", "Ir para Modelos", "Ir para Captura" and the
    // method list) and the toggle's pressed position follow whether an exam is open.
    void habilitarControlesExame(bool habilitar);

    // What the window does each time it becomes the active window. At the first activation it opens
    // the command-line exam (only then, so that it never replaces an exam opened since).
    void ativacao();

    // The catalogue of the open exam (AtualizarCatalogo), the strip and the selected-image panel.
    catalogue::ExamCatalogue& catalogo() const { return *m_catalogo; }
    catalogue::ThumbnailStrip* tiraMiniaturas() const { return m_tira; }
    catalogue::SelectedImagePanel* pnVelmoInfo() const { return m_painel; }
    // Opening and closing exams (AbrirExame, FecharExame, the toggle).
    ExamControl& controleExame() const { return *m_controle; }
    // Files a picture into the open exam and rebuilds the strip; every way in ends here.
    bool InserirImagemEmExame(const QString& origem);
    // The editing view that opens the selected image (the editing page).
    void setEditor(catalogue::ImageEditorService* editor);
    // The editing page on tsEdicao: the view, its annotation layer and the tools.
    editing::EditingPage* paginaEdicao() const { return m_paginaEdicao; }
    // The capture methods and their pages (tsCaptura, tsCapMCI, tsTwain).
    capture::Captura* captura() const;
    // The file tab, the file viewer, the templates page and the import from files; its
    // fileBrowser() gives the browsed folder and the refresh of the file viewer.
    editing::FilePages* paginasArquivos() const;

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
    // The file tab, the templates and the capture pages, with their wiring. Once.
    void construirPaginasOcultas();
    void carregarExameDaLinhaDeComando();
    void mostrarCabecalho();
    void trocarPaginaPrincipal(int index);
    void tuAbrirFecharClicado(bool pressionado);
    // Lets the pages and the exam dialog go, then the data module (disconnecting). Once.
    void liberar();

    CommandLine m_linha;
    QString m_programFolder;
    data::VelmoSettings m_settings;
    Dialogs& m_dialogs;
    catalogue::ExamSession* m_session = nullptr;
    std::unique_ptr<catalogue::ThumbnailLoader> m_miniaturas;
    catalogue::ExamCatalogue* m_catalogo = nullptr;
    catalogue::ImageInsertion* m_insercao = nullptr;
    ExamControl* m_controle = nullptr;
    catalogue::ThumbnailStrip* m_tira = nullptr;
    catalogue::SelectedImagePanel* m_painel = nullptr;
    catalogue::ImageEditorService* m_editor = nullptr;
    editing::EditingPage* m_paginaEdicao = nullptr;
    std::unique_ptr<CaptureHostWindow> m_hospedeCaptura;
    capture::Captura* m_captura = nullptr;
    editing::FilePages* m_paginasArquivos = nullptr;
    std::unique_ptr<FileBrowserFolder> m_pastaNavegada;
    std::unique_ptr<ExamImageEditor> m_editorExame;
    bool m_primeiraAtivacaoFeita = false;
    bool m_paginasAposPintura = false; // the hidden pages wait for the window's first paint
    bool m_liberada = false;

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
