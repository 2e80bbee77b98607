#pragma once

#include "capture/capturemethod.h"
#include "editing/files/filebrowser.h"

namespace sorvan::workstation {

class TfmVelmoSorvan;

// The main window as the capture side sees it: navigation pane, operation pages, the open exam and
// the exam switch of sequential capture. Filing is the window's FileIntoExam, handed to the station.
class CaptureHostWindow final : public capture::CaptureHost {
public:
    explicit CaptureHostWindow(TfmVelmoSorvan& window) : m_window(window) {}

    QWidget* ownerWindow() const override;
    bool examContext() const override;
    bool examOpen() const override;
    int examMethod() const override;
    void showPage(QWidget* page) override;
    QWidget* currentPage() const override;
    int pagesHeight() const override;
    void setIndiceImagemSelecionada(int index) override;
    QString examNumber() const override;
    int imageCount() const override;
    QStringList openExams() override;
    void switchExam(const QString& examNumber) override;
    bool usesVelmo() const override;
    void AtualizarCatalogo() override;
    void showEditing() override;
    void captureWaitBegins(QWidget* waitWindow) override;
    void captureWaitEnds() override;

private:
    TfmVelmoSorvan& m_window;
};

// The file browser's folder as the capture side sees it.
class FileBrowserFolder final : public capture::BrowsedFolder {
public:
    explicit FileBrowserFolder(editing::FileBrowser& browser) : m_browser(browser) {}
    QString currentFolder() const override { return m_browser.currentFolder(); }
    void refresh() override { m_browser.refresh(); }

private:
    editing::FileBrowser& m_browser;
};

} // namespace sorvan::workstation
