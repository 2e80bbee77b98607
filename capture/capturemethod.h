#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace sorvan::catalogue {
class HandBackFolder;
}

namespace sorvan::capture {

// The five capture methods, by the item index of the method lists (the value stored as "Metodo").
enum Method : int {
    kBoardMethod = 0,         // "Método 1": capture board, page tsCaptura
    kVideoFileMethod = 1,     // "Método 2": video file, page tsCapMCI
    kCaptureWindowMethod = 2, // "Método 3": video capture window, page tsCapMCI
    kScannerMethod = 3,       // "Método 4": scanner, page tsTwain
    kCameraProgramMethod = 4, // "Método 5": the camera program, run to its end
    kMethodCount = 5,
};

// The list texts of the methods; the file-browser list offers only the first three.
QStringList methodTexts(int count = kMethodCount);

// One capture method: how it is activated and how it takes one picture. The capture flow
// (CaptureController) does everything the methods share: the hand-back folder, the choice between the
// exam and the browsed folder, filing, the re-activation and the sequential step.
class CaptureMethod {
public:
    virtual ~CaptureMethod() = default;

    // The page the method shows on the operation pages, or null (the camera program has none).
    virtual QWidget* page() const = 0;
    // Activates the method (prepares its device, shows its page through the host). Returns false
    // when it refused, having told the user why; the method is then not remembered.
    virtual bool activate() = 0;
    // Exam context: writes one picture, whole, to handBack.capturedJpeg(). Returns false, writing
    // nothing there, when there was nothing to capture; the flow then tells the user.
    virtual bool captureForExam(const catalogue::HandBackFolder& handBack) = 0;
    // Folder context: writes one picture to `file`, in the format its name asks for. Returns false
    // when there was nothing to capture; throws sorvan::Error when the picture could not be written.
    virtual bool captureToFile(const catalogue::HandBackFolder& handBack, const QString& file) = 0;
    // Whether the method can take a picture right now (a device connected and showing a picture).
    virtual bool canCapture() const = 0;
    // The scale of the picture the last capture took, in pixels per millimetre: the user's
    // calibration of its device at its resolution (data::BenchSettings); 0 when there is none.
    virtual double capturedPixelsPerMm() const { return 0; }
};

// What the capture side needs of the main window: the navigation pane, the operation pages, the
// open exam and filing. The main window implements it over its pieces; tests drive the real window.
class CaptureHost {
public:
    virtual ~CaptureHost() = default;

    // Owner of messages and dialogs.
    virtual QWidget* ownerWindow() const = 0;
    // The navigation pane shows the exam page (tsVelmo): captures go into the exam; otherwise into
    // the browsed folder.
    virtual bool examContext() const = 0;
    // An exam is open (the exam page's capture controls are enabled).
    virtual bool examOpen() const = 0;
    // The item index of cbMetodoCaptura, -1 for no selection.
    virtual int examMethod() const = 0;
    virtual void showPage(QWidget* page) = 0;
    virtual QWidget* currentPage() const = 0;
    // Height of the operation pages (for sizing the video area).
    virtual int pagesHeight() const = 0;
    virtual void setIndiceImagemSelecionada(int index) = 0;

    // Sequential capture: the open exam, its number of images in the strip, the exams that can be
    // opened (ListaExamesAbertos, by exam number), and the switch to another exam.
    virtual QString examNumber() const = 0;
    virtual int imageCount() const = 0;
    virtual QStringList openExams() = 0;
    virtual void switchExam(const QString& examNumber) = 0;

    // The camera program hand-off: the product variant (false when started with "TAVO"), the rebuild
    // of the strip from the database, and the editing page.
    virtual bool usesVelmo() const { return true; }
    virtual void AtualizarCatalogo() {}
    virtual void showEditing() {}

    // A method waits (the camera program's run, a scan until its page is filed), maybe with a window of
    // its own: what the user does meanwhile, in the main window or in `waitWindow` (a barcode read, for
    // one), is kept for when the wait is over. Called again during one wait it names the window that
    // shows now; captureWaitEnds() comes once, when the method has finished what follows the wait.
    virtual void captureWaitBegins(QWidget* waitWindow) { Q_UNUSED(waitWindow); }
    virtual void captureWaitEnds() {}
};

// The folder the file browser shows, for captures made while the navigation pane shows "Arquivos".
class BrowsedFolder {
public:
    virtual ~BrowsedFolder() = default;
    // The folder selected in the folder tree, a path of the file system; empty when none.
    virtual QString currentFolder() const = 0;
    // Shows the folder's pictures again (a capture may have added one).
    virtual void refresh() = 0;
};

} // namespace sorvan::capture
