#pragma once

#include "capture/capturemethod.h"
#include "editing/filebrowser.h"

namespace sorvan::catalogue {
class ImageInsertion;
}

namespace sorvan::workstation {

class TfmVelmoSorvan;

// The main window as the capture side sees it: navigation pane, operation pages, the open exam,
// filing and the exam switch of sequential capture.
class CaptureHostWindow final : public capture::CaptureHost {
public:
    // Captures are filed through `insercao`, the workstation's one way into the open exam.
    CaptureHostWindow(TfmVelmoSorvan& janela, catalogue::ImageInsertion& insercao)
        : m_janela(janela), m_insercao(insercao) {}

    QWidget* janela() const override;
    bool contextoExame() const override;
    bool exameAberto() const override;
    int metodoExame() const override;
    void mostrarPagina(QWidget* pagina) override;
    QWidget* paginaAtual() const override;
    int alturaPaginas() const override;
    void setIndiceImagemSelecionada(int indice) override;
    bool InserirImagemEmExame(const QString& arquivo) override;
    QString numExame() const override;
    int quantidadeImagens() const override;
    QStringList examesAbertos() override;
    void trocarExame(const QString& numExame) override;
    bool usaVelmo() const override;
    void AtualizarCatalogo() override;
    void mostrarEdicao() override;

private:
    TfmVelmoSorvan& m_janela;
    catalogue::ImageInsertion& m_insercao;
};

// The file browser's folder as the capture side sees it.
class FileBrowserFolder final : public capture::BrowsedFolder {
public:
    explicit FileBrowserFolder(editing::FileBrowser& navegador) : m_navegador(navegador) {}
    QString currentFolder() const override { return m_navegador.currentFolder(); }
    void refresh() override { m_navegador.refresh(); }

private:
    editing::FileBrowser& m_navegador;
};

} // namespace sorvan::workstation
