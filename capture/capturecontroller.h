#pragma once

#include "capture/capturemethod.h"
#include "catalogue/filing/fileintoexam.h"
#include "catalogue/filing/handbackfolder.h"
#include "data/settings/velmosettings.h"

#include <QObject>
#include <array>

namespace sorvan {
class Dialogs;
}

namespace sorvan::capture {

class SequentialCapture;

// The capture flow the methods share: activating a method (buVelmoCapturaClick from the exam page,
// JvXPButton7Click from the file browser), remembering it as "Metodo", and taking one picture
// (buCapturaCapturarClick) into the exam through the hand-back folder or into the browsed folder.
class CaptureController : public QObject {
    Q_OBJECT
public:
    // Captures for the exam are filed through `fileIntoExam`.
    CaptureController(CaptureHost& host, catalogue::FileIntoExam fileIntoExam, Dialogs& dialogs,
                      data::VelmoSettings settings, catalogue::HandBackFolder handBack,
                      SequentialCapture& sequential, QObject* parent = nullptr);

    // The method of list index `index`; null leaves the index without a method.
    void setMethod(int index, CaptureMethod* method);
    CaptureMethod* method(int index) const;
    // The file browser's folder, for captures from the "Arquivos" page; null while there is none.
    void setBrowsedFolder(BrowsedFolder* folder) { m_folder = folder; }

    // Activates the method selected in the exam page's list; nothing while no exam is open.
    void buVelmoCapturaClick();
    // Activates method `fileIndex` of the file browser's list (-1: none), with or without an
    // exam; remembers the exam page's method all the same.
    void JvXPButton7Click(int fileIndex);
    // Takes one picture with the method of the page shown. A press while a picture is being filed
    // is ignored.
    void buCapturaCapturarClick();
    bool capturing() const { return m_capturing; }

    // The caption of the capture button on tsCaptura for the navigation pane's page now.
    QString statusCaption() const;

    const catalogue::HandBackFolder& handBack() const { return m_handBack; }

    static QString chooseMethodText() { return QStringLiteral("Escolha um método de captura."); }
    static QString notCapturedText() { return QStringLiteral("Não foi possível capturar a imagem."); }

signals:
    // A capture started or ended (the pages disable their capture buttons meanwhile).
    void capturingChanged(bool capturing);
    // A picture was taken and kept: filed into the exam or written to the chosen file.
    void pictureKept();

private:
    void activate(int index, bool forExam);
    CaptureMethod* methodOfPage() const;
    // Takes the hand-back lock and clears the last capture's pictures; false, having told the user
    // why, when another capture holds the lock.
    bool takeHandBack(catalogue::HandBackLock& lock);
    void captureForExam(CaptureMethod& method);
    void captureToFolder(CaptureMethod& method);

    CaptureHost& m_host;
    catalogue::FileIntoExam m_fileIntoExam;
    Dialogs& m_dialogs;
    data::VelmoSettings m_settings;
    catalogue::HandBackFolder m_handBack;
    SequentialCapture& m_sequential;
    BrowsedFolder* m_folder = nullptr;
    std::array<CaptureMethod*, kMethodCount> m_methods{};
    int m_active = -1;
    bool m_capturing = false;
};

} // namespace sorvan::capture
