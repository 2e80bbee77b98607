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
    CaptureHostWindow(TfmVelmoSorvan& ownerWindow, catalogue::ImageInsertion& insercao)
        : m_janela(ownerWindow), m_insercao(insercao) {}

    QWidget* ownerWindow() const override;
    bool examContext() const override;
    bool examOpen() const override;
    int examMethod() const override;
    void showPage(QWidget* page) override;
    QWidget* currentPage() const override;
    int pagesHeight() const override;
    void setIndiceImagemSelecionada(int index) override;
    bool InserirImagemEmExame(const QString& file) override;
    QString examNumber() const override;
    int imageCount() const override;
    QStringList openExams() override;
    void switchExam(const QString& examNumber) override;
    bool usesVelmo() const override;
    void AtualizarCatalogo() override;
    void showEditing() override;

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
