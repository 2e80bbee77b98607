/*
 * Widget tests of the camera window TfmPrincipal, driven through Harness: a fake camera source,
 * scripted dialogs, a temporary program folder and RecordingFiling in place of the exam filing
 * unless a real filing is passed. Each test builds the window from a command line split as the
 * program receives it. It shows frames through the fake camera and clicks buttons by object name.
 * It then checks the hand-back files, the filing calls, the dialogs' titles and texts, and whether
 * the window closed. A few tests run VelmoExamFiling against the laboratory database end to end.
 * One test checks ConvertBMP_JPG on its own.
 */
#include "camera/examfiling.h"
#include "camera/fmprincipal.h"
#include "camera/handback.h"
#include "camera/previewbox.h"
#include "camera/velmofiling.h"
#include "catalogue/filing/handbackfolder.h"
#include "data/settings/benchsettings.h"
#include "platform/app/application.h"
#include "platform/camera/cameraview.h"
#include "platform/error.h"
#include "platform/imaging/picturescale.h"
#include "tests/platform/camera/fakecamerasource.h"
#include "tests/support/fixtures.h"
#include "tests/support/laboratory.h"
#include "tests/support/scripteddialogs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

using namespace sorvan;
using namespace sorvan::camera;
using namespace std::chrono_literals;
using sorvan::test::FakeCameraSource;
using sorvan::test::flatFrame;
using Outcome = sorvan::catalogue::FilingResult::Outcome;

namespace {

// The exam filing as the window sees it: it answers with a scripted outcome (or throws, as the
// real one does when the database is out of reach) and records what it was given, reading the
// capture file at the moment of the call.
class RecordingFiling final : public ExamFiling {
public:
    // One fileCapture call. picture is the capture loaded when the call was made, so a later
    // capture overwriting the file does not change what was recorded.
    struct Call {
        QString exam;
        QString capturedJpeg;
        bool chooseStage;
        QImage picture;
    };
    std::vector<Call> calls;
    // Returned whenever error is empty. Tests change only its outcome, so every success message
    // names the same stored file.
    catalogue::FilingResult result = filed();
    QString error; // when set, every call throws it

    static catalogue::FilingResult filed() {
        catalogue::FilingResult r;
        r.outcome = Outcome::Filed;
        // The stored name has backslashes; the window's success message shows only its last part,
        // 777A21.jpg.
        r.storedName = QStringLiteral("2026\\12\\777A21.jpg");
        r.path = QStringLiteral("/imagens/2026/12/777A21.jpg");
        return r;
    }

    catalogue::FilingResult fileCapture(const QString& exam, const QString& capturedJpeg,
                                        bool chooseStage) override {
        // The call is recorded before the throw, so calls counts failed attempts too.
        calls.push_back({exam, capturedJpeg, chooseStage, QImage(fileSystemPath(capturedJpeg))});
        if (!error.isEmpty())
            throw Error(error);
        return result;
    }
};

// The title the window puts on its success messages; it comes from the Application built in main.
QString appTitle() {
    return QApplication::applicationDisplayName();
}

void writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // On failure QVERIFY returns only from this helper; the failure is still recorded for the
    // running test.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    // A missing or unreadable file reads as an empty array, which differs from every expected
    // content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// JPEG compression shifts colours slightly; a tolerance of 4 per channel absorbs that for flat
// frames.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4 &&
           std::abs(a.blue() - b.blue()) <= 4;
}

// One camera window over a temporary program folder, a fake camera and scripted dialogs.
struct Harness {
    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    RecordingFiling recording;
    FakeCameraSource* camera = nullptr;
    std::unique_ptr<TfmPrincipal> window;

    // The window owns the source once it is moved in; camera keeps a raw pointer to it, valid
    // while window lives. The exit pause is set to zero so Capturar e sair closes at once; one
    // test sets a pause of its own.
    explicit Harness(const QString& line, int devices = 1, ExamFiling* filing = nullptr) {
        auto source = std::make_unique<FakeCameraSource>(devices);
        camera = source.get();
        window = std::make_unique<TfmPrincipal>(QProcess::splitCommand(line), std::move(source),
                                                filing ? *filing : recording, dialogs, folder.path());
        window->setExitPause(0ms);
        window->show();
    }

    QString path(const QString& relative) const { return folder.filePath(relative); }
    QPushButton* button(const char* name) const {
        // Buttons are looked up by object name; a wrong name gives null and the click or check
        // that uses it fails.
        return window->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    void click(const char* name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
    CameraView& view() const { return *window->cameraView(); }

    // Each prompt is flattened to title|text, the form the expected lists are written in.
    QStringList prompts() const {
        QStringList list;
        for (const auto& p : dialogs.prompts())
            list << p.title + QLatin1Char('|') + p.text;
        return list;
    }

    // Old files of an earlier capture and of the workstation's grabs, to see them replaced or kept.
    void leaveOldFiles() const {
        // The content velho marks a file as untouched; tests compare against it to see which files
        // a capture rewrote or removed.
        for (const char* name :
             {"captura.jpg", "captura.bmp", "Capturadas/captura.jpg", "Capturadas/captura.bmp"})
            writeText(path(QString::fromLatin1(name)), "velho");
    }
};

} // namespace

class TestCameraWindow : public QObject {
    Q_OBJECT
private slots:
    // Sizes, object names and captions the window must keep; the button positions are checked only
    // relative to each other, as two rows of two.
    void windowAsTheLaboratoryKnowsIt() {
        Harness h(QStringLiteral("SorvanCamera 777"));
        QCOMPARE(h.window->windowTitle(), QStringLiteral("Câmera"));
        QCOMPARE(h.window->size(), QSize(705, 351));
        QCOMPARE(h.window->findChild<QWidget*>("Panel2")->width(), 290);
        QCOMPARE(h.window->findChild<QWidget*>("Panel3")->height(), 90);
        QCOMPARE(h.window->findChild<QWidget*>("cxImage1")->size(), QSize(267, 233));
        QVERIFY(h.window->findChild<QWidget*>("Panel1")->isAncestorOf(&h.view()));
        QCOMPARE(h.view().objectName(), QStringLiteral("dxCameraControl1"));

        const std::pair<const char*, const char*> captions[] = {{"bbCapturar", "Capturar e sair"},
                                                                {"bbSalvar", "Capturar e continuar"},
                                                                {"bbAlterarCamera", "Alterna câmera"},
                                                                {"bbSair", "Sair"}};
        for (const auto& [name, caption] : captions) {
            QCOMPARE(h.button(name)->text(), QString::fromUtf8(caption));
            QCOMPARE(h.button(name)->size(), QSize(117, 25));
        }
        // Each button's top-left corner in window coordinates, so buttons in different panels can
        // be compared.
        const auto at = [&](const char* name) { return h.button(name)->mapTo(h.window.get(), QPoint()); };
        QCOMPARE(at("bbCapturar").y(), at("bbSalvar").y());
        QCOMPARE(at("bbAlterarCamera").y(), at("bbSair").y());
        QVERIFY(at("bbCapturar").y() < at("bbAlterarCamera").y());
        QCOMPARE(at("bbCapturar").x(), at("bbAlterarCamera").x());
        QVERIFY(at("bbCapturar").x() < at("bbSalvar").x());

        // Tab order: Capturar e sair, Sair, Alterna câmera, Capturar e continuar.
        QStringList order;
        // The walk follows the focus chain from bbCapturar and keeps only push buttons until four
        // are collected; the expected list shows the order among them.
        QWidget* w = h.button("bbCapturar");
        while (order.size() < 4) {
            if (qobject_cast<QPushButton*>(w))
                order << w->objectName();
            w = w->nextInFocusChain();
        }
        QCOMPARE(order, (QStringList{"bbCapturar", "bbSair", "bbAlterarCamera", "bbSalvar"}));

        // Every named widget except Qt's internal qt_ ones must carry an accessible name; the
        // failure message names the widget.
        for (QWidget* child : h.window->findChildren<QWidget*>())
            if (!child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_")))
                QVERIFY2(!child->accessibleName().isEmpty(), qPrintable(child->objectName()));
    }

    // Hands-free: the user's capture key captures and goes on, as "Capturar e continuar", once per
    // press and whatever has the focus; the camera's calibration at the frame's size goes with the
    // capture's JPEG.
    void captureKeyAndCalibration() {
        // The capture key and calibration are kept in BenchSettings; the scope guard clears both
        // on every exit from the test, including a failed check.
        data::BenchSettings bench;
        QVERIFY(bench.setCaptureKey(QStringLiteral("F9")));
        // The calibration is tied to a camera name and a frame size: 12.5 pixels per mm applies
        // only to 640×480 frames from that camera.
        QVERIFY(bench.setCalibration(QStringLiteral("Câmera falsa 1"), QSize(640, 480),
                                     {12.5, QDateTime::currentDateTime()}));
        const auto forget = qScopeGuard([&] {
            bench.setCaptureKey(QString());
            bench.removeCalibration(QStringLiteral("Câmera falsa 1"), QSize(640, 480));
        });
        Harness h(QStringLiteral("SorvanCamera 777"));
        // The key presses are sent to a button while the window is active, so the capture key
        // works whatever widget has the focus.
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        h.camera->show(flatFrame(Qt::red, QSize(640, 480)));
        h.button("bbSair")->setFocus();
        QTest::keyPress(h.button("bbSair"), Qt::Key_F9);
        QTest::keyPress(h.button("bbSair"), Qt::Key_F9); // held: no second capture
        // QTRY_COMPARE waits for the capture the key started; a second call would mean the held
        // key captured twice.
        QTRY_COMPARE(h.recording.calls.size(), size_t(1));
        QTest::keyRelease(h.button("bbSair"), Qt::Key_F9);
        QVERIFY(h.window->isVisible()); // "Sair" was not pressed, the program goes on
        // The calibration travels inside the JPEG and is read back from the file with
        // readPixelsPerMm.
        QCOMPARE(readPixelsPerMm(h.path("Capturadas/captura.jpg")), 12.5);

        h.camera->show(flatFrame(Qt::red, QSize(320, 240))); // another resolution: no calibration
        QTest::keyClick(h.button("bbSair"), Qt::Key_F9);
        QTRY_COMPARE(h.recording.calls.size(), size_t(2));
        // A frame size without a calibration writes 0.0, not the calibration of the previous
        // capture.
        QCOMPARE(readPixelsPerMm(h.path("Capturadas/captura.jpg")), 0.0);
    }

    void startShowsTheFirstCameraWithoutTouchingTheExam_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("captureEnabled");
        // Both capture buttons are enabled only with a non-blank exam number, in either mode;
        // Alterna câmera and Sair stay enabled in every row.
        QTest::newRow("exam number") << "SorvanCamera 04016044 VELMO SORVAN" << true;
        QTest::newRow("no words") << "SorvanCamera" << false;
        QTest::newRow("blank exam number") << R"(SorvanCamera "  " TAVO SORVAN)" << false;
        QTest::newRow("path mode also needs the exam number")
            << R"(SorvanCamera " " VELMO DIARIO /tmp/a.jpg)" << false;
    }
    void startShowsTheFirstCameraWithoutTouchingTheExam() {
        QFETCH(QString, line);
        QFETCH(bool, captureEnabled);
        Harness h(line, 2);
        QCOMPARE(h.button("bbCapturar")->isEnabled(), captureEnabled);
        QCOMPARE(h.button("bbSalvar")->isEnabled(), captureEnabled);
        QVERIFY(h.button("bbAlterarCamera")->isEnabled());
        QVERIFY(h.button("bbSair")->isEnabled());
        // Two devices exist, yet the fake source's log shows that only device 0 was opened at
        // start.
        QCOMPARE(h.camera->log, QStringList{"open 0"});
        QVERIFY(h.recording.calls.empty());
        QVERIFY(h.dialogs.prompts().empty());
    }

    void sairEndsAndReleasesTheCamera() {
        Harness h(QStringLiteral("SorvanCamera 777"));
        h.camera->show(flatFrame(Qt::red));
        h.click("bbSair");
        QVERIFY(!h.window->isVisible());
        // Sair closes the window and releases the camera without filing anything or asking
        // anything.
        QVERIFY(!h.camera->isOpen());
        QVERIFY(h.recording.calls.empty());
        QVERIFY(h.dialogs.prompts().empty());
    }

    void captureReplacesTheHandBackFiles() {
        Harness h(QStringLiteral("SorvanCamera 777 VELMO SORVAN"));
        h.leaveOldFiles();
        // Two rounds with different colours show that each capture rewrites the files instead of
        // keeping the first one.
        for (const QColor colour : {QColor(Qt::red), QColor(Qt::darkGreen)}) {
            h.camera->show(flatFrame(colour, QSize(640, 480)));
            h.click("bbSalvar");

            // The old files in the program folder itself are removed; after a capture the
            // hand-back files exist only under Capturadas.
            QVERIFY(!QFile::exists(h.path("captura.jpg")));
            QVERIFY(!QFile::exists(h.path("captura.bmp")));
            const QImage bitmap(h.path("Capturadas/captura.bmp"), "BMP");
            QCOMPARE(bitmap.size(), QSize(640, 480));
            // The bitmap keeps the exact colour; the JPEG only comes near it.
            QCOMPARE(bitmap.pixelColor(320, 240), colour);
            const QImage jpeg(h.path("Capturadas/captura.jpg"), "JPEG");
            QCOMPARE(jpeg.size(), QSize(640, 480));
            QVERIFY(near(jpeg.pixelColor(320, 240), colour));
            // The preview shows the captured frame while the view returns to Live, since Capturar
            // e continuar leaves the window open.
            QCOMPARE(h.window->previewBox()->picture().pixelColor(0, 0), colour);
            QCOMPARE(h.view().state(), CameraView::State::Live);
        }
        QVERIFY(h.window->isVisible());
        QCOMPARE(h.recording.calls.size(), size_t(2));
        const RecordingFiling::Call& last = h.recording.calls.back();
        QCOMPARE(last.exam, QStringLiteral("777"));
        // The filing receives the Capturadas path joined with a backslash, the same form the
        // filing tests pass in.
        QCOMPARE(last.capturedJpeg, h.folder.path() + QStringLiteral("/Capturadas\\captura.jpg"));
        QVERIFY(last.chooseStage);
        QCOMPARE(last.picture.size(), QSize(640, 480)); // the file was complete when the filing ran
        QVERIFY(near(last.picture.pixelColor(10, 10), Qt::darkGreen));
        // Both captures report the same name because RecordingFiling's result never changes
        // between calls.
        const QString saved = appTitle() + QStringLiteral("|Imagem 777A21.jpg salvo com sucesso.");
        QCOMPARE(h.prompts(), (QStringList{saved, saved}));
    }

    void capturarESairFreezesShowsThePreviewThenResumes() {
        Harness h(QStringLiteral("SorvanCamera 777 TAVO SORVAN"));
        // A 20 ms pause keeps the frozen frame on screen while the zero-delay timer below runs
        // during it.
        h.window->setExitPause(20ms);
        h.leaveOldFiles();
        h.camera->show(flatFrame(Qt::red));

        std::optional<CameraView::State> stateDuringPause;
        QImage previewDuringPause;
        QByteArray bitmapDuringPause;
        // The timer runs while the click is still inside its pause, so it sees the view's state,
        // the preview and the bitmap at that moment.
        QTimer::singleShot(0, h.window.get(), [&] {
            stateDuringPause = h.view().state();
            previewDuringPause = h.window->previewBox()->picture();
            bitmapDuringPause = readAll(h.path("Capturadas/captura.bmp"));
            h.camera->show(flatFrame(Qt::blue)); // the live picture goes on behind the frozen one
        });
        h.click("bbCapturar");

        // The blue frame sent during the pause must not reach the files: the capture keeps the red
        // frame that was frozen at the click.
        QCOMPARE(stateDuringPause, std::optional(CameraView::State::Paused));
        QCOMPARE(previewDuringPause.pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(bitmapDuringPause, QByteArray("velho")); // files are written after the pause
        QCOMPARE(QImage(h.path("Capturadas/captura.bmp")).pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(h.recording.calls.size(), size_t(1));
        // chooseStage follows the variant word: TAVO gives false, while VELMO or no variant word
        // gives true.
        QVERIFY(!h.recording.calls[0].chooseStage);
        QVERIFY(!h.window->isVisible());
        QVERIFY(!h.camera->isOpen());
    }

    void deliveryOutcome_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("exitButton");
        // In path mode (DIARIO) the JPEG is copied to the target and no filing is called, so those
        // rows carry 0 as an unused outcome.
        QTest::addColumn<int>("outcome"); // exam mode: a filing's Outcome, or -1 when the filing throws
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("prompts");
        QTest::addColumn<bool>("ends");

        const QString exam = QStringLiteral("SorvanCamera 777 VELMO SORVAN");
        // {dir} is replaced by a temporary folder when the row runs; the quotes keep the blank in
        // alvo final.jpg inside one word.
        const QString path = QStringLiteral(R"(SorvanCamera 777 VELMO DIARIO "{dir}/alvo final.jpg")");
        const QString saved = QStringLiteral("{app}|Imagem 777A21.jpg salvo com sucesso.");
        const QString pathSaved = QStringLiteral("{app}|Imagem alvo final.jpg salvo com sucesso.");
        const QString notSaved = QStringLiteral("Erro|Não foi possível salvar a imagem no Velmo.");
        const QString replace = QStringLiteral("Substituir|Arquivo já existe. Deseja substituir?");
        // NoButton as answer means no answer is queued for a question.
        const int none = QMessageBox::NoButton;
        const auto o = [](Outcome outcome) { return int(outcome); };

        QTest::newRow("exam: filed, Capturar e sair ends")
            << exam << true << o(Outcome::Filed) << false << none << QStringList{saved} << true;
        QTest::newRow("exam: filed, Capturar e continuar stays")
            << exam << false << o(Outcome::Filed) << false << none << QStringList{saved} << false;
        // A capture that was not filed is never dropped unnoticed: the user is told, and "Capturar e
        // sair" keeps the program open for another try.
        QTest::newRow("exam: chooser closed without a stage, told and stays open")
            << exam << true << o(Outcome::Declined) << false << none
            << QStringList{"Atenção|Nenhuma etapa foi escolhida: a imagem não foi salva no Velmo."} << false;
        QTest::newRow("exam: copy failed, told and stays open")
            << exam << true << o(Outcome::WriteFailed) << false << none << QStringList{notSaved} << false;
        QTest::newRow("exam: insert failed, told and stays open")
            << exam << true << o(Outcome::RegistrationFailed) << false << none << QStringList{notSaved}
            << false;
        QTest::newRow("exam: exam not found, told and stays open")
            << exam << true << o(Outcome::NoExam) << false << none
            << QStringList{"Erro|O exame 777 não foi encontrado. A imagem não foi salva."} << false;
        QTest::newRow("exam: database out of reach keeps the program open")
            << exam << true << -1 << false << none << QStringList{"Erro|banco inacessível"} << false;

        QTest::newRow("path: new file, Capturar e sair ends")
            << path << true << 0 << false << none << QStringList{pathSaved} << true;
        QTest::newRow("path: new file, Capturar e continuar stays")
            << path << false << 0 << false << none << QStringList{pathSaved} << false;
        // An existing target brings up the Substituir question; No leaves the old content in place
        // and the window open even after Capturar e sair.
        QTest::newRow("path: No to the overwrite question stays open")
            << path << true << 0 << true << int(QMessageBox::No) << QStringList{replace} << false;
        QTest::newRow("path: Yes to the overwrite question replaces the file")
            << path << true << 0 << true << int(QMessageBox::Yes) << QStringList{replace, pathSaved} << true;
        // The target's folder does not exist and is never created, so the copy fails with the
        // general error text.
        QTest::newRow("path: target in a missing folder")
            << QStringLiteral("SorvanCamera 777 VELMO DIARIO {dir}/falta/alvo.jpg") << true << 0 << false
            << none << QStringList{notSaved} << false;
        QTest::newRow("path: no target word") << QStringLiteral("SorvanCamera 777 VELMO DIARIO") << true << 0
                                              << false << none << QStringList{notSaved} << false;
    }
    void deliveryOutcome() {
        QFETCH(QString, line);
        QFETCH(bool, exitButton);
        QFETCH(int, outcome);
        QFETCH(bool, targetExists);
        QFETCH(int, answer);
        QFETCH(QStringList, prompts);
        QFETCH(bool, ends);

        QTemporaryDir targets;
        Harness h(line.replace(QLatin1String("{dir}"), targets.path()));
        // The target as the window read it from its command line; it is empty when the line has no
        // target word.
        const QString target = h.window->stgCaminhoImagem();
        if (targetExists)
            writeText(target, "antigo");
        // Only rows with an overwrite question queue an answer.
        if (answer != QMessageBox::NoButton)
            h.dialogs.answer(QMessageBox::StandardButton(answer));
        if (outcome < 0)
            h.recording.error = QStringLiteral("banco inacessível");
        else
            h.recording.result.outcome = Outcome(outcome);

        h.camera->show(flatFrame(Qt::red));
        h.click(exitButton ? "bbCapturar" : "bbSalvar");

        // The application title is known only at run time, so it is put into the expected texts
        // here.
        prompts.replaceInStrings(QLatin1String("{app}"), appTitle());
        QCOMPARE(h.prompts(), prompts);
        QCOMPARE(!h.window->isVisible(), ends);
        // The filing is called only in exam mode; path mode never touches the exam.
        QCOMPARE(h.recording.calls.size(), size_t(h.window->bogSorvan() ? 1 : 0));
        if (!h.window->bogSorvan()) {
            // In path mode success is judged from the last expected prompt. On success the target
            // holds the hand-back JPEG byte for byte. Otherwise an existing target keeps antigo,
            // and a missing one is never made.
            const bool delivered = prompts.last().endsWith(QLatin1String("salvo com sucesso."));
            if (delivered)
                QCOMPARE(readAll(target), readAll(h.path("Capturadas/captura.jpg")));
            else if (targetExists)
                QCOMPARE(readAll(target), QByteArray("antigo"));
            else
                QVERIFY(target.isEmpty() || !QFile::exists(target));
            QVERIFY(!QDir(targets.filePath("falta")).exists()); // no folder is made for the target
        }
    }

    // A throwing filing leaves the window open after Capturar e sair. Clearing error lets the
    // second press file the capture and close the window.
    void filingErrorLeavesTheProgramOpenAndTheNextCaptureTriesAgain() {
        Harness h(QStringLiteral("SorvanCamera 777"));
        h.recording.error = QStringLiteral("banco inacessível");
        h.camera->show(flatFrame(Qt::red));
        h.click("bbCapturar");
        h.recording.error.clear();
        h.click("bbCapturar");
        QCOMPARE(h.recording.calls.size(), size_t(2));
        QCOMPARE(h.prompts(),
                 (QStringList{"Erro|banco inacessível",
                              appTitle() + QStringLiteral("|Imagem 777A21.jpg salvo com sucesso.")}));
        QVERIFY(!h.window->isVisible());
    }

    // A program folder that cannot hold the hand-back files (installed under /usr or /opt): the
    // capture goes through the per-user folder instead, the one the workstation uses, and is filed
    // from there; nothing is written beside the program. When that folder cannot be made either,
    // the capture stops with the reason. A file where "Capturadas" should be stops the superuser as
    // well as anyone, and /proc is a read-only file system for all.
    void handBackFolderOutsideTheProgramFolder_data() {
        QTest::addColumn<bool>("perUserUsable");
        QTest::newRow("per-user folder") << true;
        QTest::newRow("neither folder") << false;
    }
    void handBackFolderOutsideTheProgramFolder() {
        QFETCH(bool, perUserUsable);
        QTemporaryDir data;
        // XDG_DATA_HOME is pointed at a temporary folder so the per-user folder lands inside it;
        // the guard restores the old value, or unsets it if it was unset before.
        const QByteArray previousData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        const auto restore = qScopeGuard([&] {
            if (previousData.isNull())
                qunsetenv("XDG_DATA_HOME");
            else
                qputenv("XDG_DATA_HOME", previousData);
        });
        // With XDG_DATA_HOME set, the per-user folder is that folder plus Brask/Sorvan.
        const QString perUser = data.filePath(QStringLiteral("Brask/Sorvan"));
        QCOMPARE(catalogue::HandBackFolder::perUserFolder(), perUser);
        if (!perUserUsable)
            writeText(data.filePath(QStringLiteral("Brask")), "um arquivo no lugar da pasta");

        Harness h(QStringLiteral("SorvanCamera 777"));
        // A file where Capturadas would go makes the program folder unusable for hand-back files.
        writeText(h.path("Capturadas"), "um arquivo no lugar da pasta");
        // HandBackFolder gives the per-user folder for the blocked program folder and for a
        // read-only one, and keeps a writable folder as it is.
        QCOMPARE(catalogue::HandBackFolder(h.folder.path()).folder(), perUser);
        QCOMPARE(catalogue::HandBackFolder(QStringLiteral("/proc")).folder(), perUser);
        QCOMPARE(catalogue::HandBackFolder(data.path()).folder(), data.path()); // a writable one is kept
        h.camera->show(flatFrame(Qt::red));
        h.click("bbCapturar");
        // Only the blocking file remains in the program folder: nothing was written beside the
        // program.
        QCOMPARE(QDir(h.folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("Capturadas")});
        if (!perUserUsable) {
            QCOMPARE(h.dialogs.prompts().size(), size_t(1));
            QCOMPARE(h.dialogs.prompts()[0].title, QStringLiteral("Erro"));
            QVERIFY(h.dialogs.prompts()[0].text.startsWith(QStringLiteral("Não foi possível criar a pasta")));
            QVERIFY(h.recording.calls.empty());
            QVERIFY(h.window->isVisible());
            // When neither folder can be made, the capture stops before filing and the view ends
            // Live again.
            QCOMPARE(h.view().state(), CameraView::State::Live);
            return;
        }
        QCOMPARE(h.prompts(),
                 QStringList{appTitle() + QStringLiteral("|Imagem 777A21.jpg salvo com sucesso.")});
        QCOMPARE(h.recording.calls.size(), size_t(1));
        // The filing got the per-user path, joined in the same backslash form.
        QCOMPARE(h.recording.calls[0].capturedJpeg, perUser + QStringLiteral("/Capturadas\\captura.jpg"));
        QVERIFY(near(h.recording.calls[0].picture.pixelColor(5, 5), Qt::red));
        QCOMPARE(QImage(perUser + QStringLiteral("/Capturadas/captura.bmp"), "BMP").pixelColor(5, 5),
                 QColor(Qt::red));
        QVERIFY(!h.window->isVisible());
    }

    // Another capture holds the hand-back files (here through a lock of its own on the lock file, as
    // another process would): after a short wait the user is told, and neither the other capture's
    // files nor the exam are touched. Once the other capture has ended, the same press goes through.
    void captureWaitsForAnotherCapture() {
        Harness h(QStringLiteral("SorvanCamera 777"));
        h.leaveOldFiles();
        // A second lock on the same folder; acquire(0ms) takes it without waiting, so the window's
        // own attempt finds it held.
        auto other = std::make_unique<catalogue::HandBackLock>(catalogue::HandBackFolder(h.folder.path()));
        QVERIFY(other->acquire(0ms));
        h.camera->show(flatFrame(Qt::red));
        h.click("bbCapturar");
        // After its wait the window reports busyText under Atenção and files nothing; the old
        // files stay as they were.
        QCOMPARE(h.prompts(), QStringList{QStringLiteral("Atenção|") + catalogue::HandBackLock::busyText()});
        QVERIFY(h.recording.calls.empty());
        for (const char* name :
             {"captura.jpg", "captura.bmp", "Capturadas/captura.jpg", "Capturadas/captura.bmp"})
            QCOMPARE(readAll(h.path(QString::fromLatin1(name))), QByteArray("velho"));
        QVERIFY(h.window->isVisible());

        // Releasing the other lock lets the same button go through: the capture is filed and the
        // window closes.
        other.reset();
        h.click("bbCapturar");
        QCOMPARE(h.recording.calls.size(), size_t(1));
        QVERIFY(near(h.recording.calls[0].picture.pixelColor(5, 5), Qt::red));
        QVERIFY(!h.window->isVisible());
    }

    // The program's own filing against the laboratory database, end to end: capture, hand-back
    // files, numbering, the file in the month folder, the row, and the message the user reads.
    void capturesAreFiledIntoTheExam() {
        sorvan::test::Laboratory lab;
        QVERIFY(lab.valid());
        ScriptedDialogs filingDialogs;
        // The filing has dialogs of its own and a fixed clock, so the stored names and the month
        // folder are known in advance.
        VelmoExamFiling filing(data::VelmoSettings(lab.programFolder()), filingDialogs,
                               [] { return QDate(2026, 12, 13); });
        // A real filing is passed in, so the window files through VelmoExamFiling and the
        // Harness's RecordingFiling is never called.
        Harness h(QStringLiteral("SorvanCamera 2024/0042 TAVO SORVAN"), 1, &filing);
        h.camera->show(flatFrame(Qt::red));
        h.click("bbSalvar");
        // Two Capturar e continuar presses store orders 1 and 2 of exam 2024/0042 and leave the
        // window open.
        h.click("bbSalvar");
        QCOMPARE(h.prompts(), (QStringList{appTitle() + "|Imagem 2024_0042R1.jpg salvo com sucesso.",
                                           appTitle() + "|Imagem 2024_0042R2.jpg salvo com sucesso."}));
        const QImage filed(lab.imageRoot() + "2026/12/2024_0042R2.jpg");
        QVERIFY(near(filed.pixelColor(5, 5), Qt::red));
        QVERIFY(lab.isql("SELECT 'n=' || COUNT(*) FROM IMAGENS WHERE NUMEXAME = '2024/0042' AND "
                         "IMAGEM = '2026\\12\\2024_0042R2.jpg';")
                    .contains("n=1"));
        // The filing's own dialogs stay silent; the success messages come from the window through
        // the Harness's dialogs.
        QVERIFY(filingDialogs.prompts().empty());
        QVERIFY(h.window->isVisible());
    }

    // The database out of reach: an "Erro" box, the program stays open, the next capture tries again.
    void unreachableDatabaseKeepsTheProgramOpen() {
        sorvan::test::Laboratory lab;
        // Settings that point at a missing database make the filing fail; the error box must not
        // show the credential string written in these settings.
        lab.writeIni("[Geral]\nCaminhoBanco=/nao/existe/velmo.fdb\nSenha=tulipbook\n");
        ScriptedDialogs dialogs;
        VelmoExamFiling filing(data::VelmoSettings(lab.programFolder()), dialogs);
        Harness h(QStringLiteral("SorvanCamera 000123 TAVO SORVAN"), 1, &filing);
        h.camera->show(flatFrame(Qt::red));
        h.click("bbCapturar");
        QCOMPARE(h.dialogs.prompts().size(), size_t(1));
        QCOMPARE(h.dialogs.prompts()[0].title, QStringLiteral("Erro"));
        QVERIFY(!h.dialogs.prompts()[0].text.contains("tulipbook"));
        QVERIFY(h.window->isVisible());
        // Restoring the default settings lets the next press reach the database with the same
        // filing object.
        lab.writeIni(lab.defaultIni());
        h.click("bbCapturar");
        QCOMPARE(h.dialogs.prompts().size(), size_t(2));
        QVERIFY2(h.dialogs.prompts()[1].text.endsWith("salvo com sucesso."),
                 qPrintable(h.dialogs.prompts()[1].text));
        QVERIFY(!h.window->isVisible()); // "Capturar e sair" ends the program after a filing
    }

    void captureWithoutPictureIsRefused_data() {
        QTest::addColumn<int>("devices");
        QTest::addColumn<bool>("busy");
        // Three ways the view has no frame: no frame shown yet, a camera failing as Busy, and no
        // device at all.
        QTest::newRow("camera still starting") << 1 << false;
        QTest::newRow("camera held by another program") << 1 << true;
        QTest::newRow("no camera") << 0 << false;
    }
    void captureWithoutPictureIsRefused() {
        QFETCH(int, devices);
        QFETCH(bool, busy);
        // Path mode with a target that must not appear; the refusal comes before any file is
        // written.
        Harness h(QStringLiteral("SorvanCamera 777 VELMO DIARIO /tmp/nao-deve-existir.jpg"), devices);
        h.leaveOldFiles();
        if (busy)
            h.camera->fail(CameraSource::Failure::Busy);
        h.click("bbCapturar");
        h.click("bbSalvar");
        const QString refused =
            QStringLiteral("Atenção|A câmera não está mostrando imagem. Nada foi capturado.");
        QCOMPARE(h.prompts(), (QStringList{refused, refused}));
        // The refusal is a warning box, not an error.
        QCOMPARE(h.dialogs.prompts()[0].icon, QMessageBox::Warning);
        for (const char* name :
             {"captura.jpg", "captura.bmp", "Capturadas/captura.jpg", "Capturadas/captura.bmp"})
            QCOMPARE(readAll(h.path(QString::fromLatin1(name))), QByteArray("velho"));
        // The preview stays empty because nothing was captured.
        QVERIFY(h.window->previewBox()->picture().isNull());
        QVERIFY(h.window->isVisible());
    }

    void alternaCamera_data() {
        QTest::addColumn<int>("devices");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("told");
        QTest::newRow("first to second") << 2 << 0 << 1 << 1 << false;
        QTest::newRow("second to first") << 2 << 1 << 1 << 0 << false;
        QTest::newRow("twice returns to the first") << 2 << 0 << 2 << 0 << false;
        // Any camera other than the first switches to the first, and the first switches to the
        // second.
        QTest::newRow("third camera chosen in the view returns to the first") << 3 << 2 << 1 << 0 << false;
        QTest::newRow("one camera: there is no second") << 1 << 0 << 1 << 0 << true;
        QTest::newRow("no camera at all") << 0 << 0 << 1 << 0 << true;
    }
    void alternaCamera() {
        QFETCH(int, devices);
        QFETCH(int, start);
        QFETCH(int, presses);
        QFETCH(int, expected);
        QFETCH(bool, told);
        Harness h(QStringLiteral("SorvanCamera 777"), devices);
        // The starting camera is set through the view, as a choice made in the view would set it.
        h.view().setDeviceIndex(start);
        for (int i = 0; i < presses; ++i)
            h.click("bbAlterarCamera");
        QCOMPARE(h.view().deviceIndex(), expected);
        // With no device, the fake source opened nothing to compare.
        if (devices > 0)
            QCOMPARE(h.camera->openDevice(), expected);
        // The user is told only with fewer than two cameras, and the index then stays 0.
        QCOMPARE(h.prompts(),
                 told ? QStringList{"Atenção|Não há uma segunda câmera conectada a este computador."}
                      : QStringList{});
    }

    // ConvertBMP_JPG accepts only a lower-case .bmp extension. Its message names the extension it
    // found, which is empty when the file name has no dot.
    void convertBmpJpg_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refusedExtension"); // empty: converted
        QTest::newRow("bitmap") << "captura.bmp"
                                << "";
        QTest::newRow("extension in capitals") << "captura.BMP"
                                               << ".BMP";
        QTest::newRow("other format") << "captura.bmp.png"
                                      << ".png";
        // The backslash makes captura a file inside pasta.d, so the only dot is in the folder name
        // and no extension is found.
        QTest::newRow("dot only in the folder name") << "pasta.d\\captura"
                                                     << "{none}";
    }
    void convertBmpJpg() {
        QFETCH(QString, name);
        QFETCH(QString, refusedExtension);
        QTemporaryDir dir;
        const QString bitmap = dir.path() + QLatin1Char('/') + name;
        // fileSystemPath turns the backslash into a separator, so the folder pasta.d is created
        // for that row.
        QDir().mkpath(QFileInfo(fileSystemPath(bitmap)).absolutePath());
        QVERIFY(sorvan::test::patternImage(200, 100).save(fileSystemPath(bitmap), "BMP"));
        ScriptedDialogs dialogs;

        const bool converted = ConvertBMP_JPG(bitmap, 100, dialogs);

        // The expected JPEG name replaces everything after the last dot with .jpg.
        const QString jpeg = fileSystemPath(bitmap).section(QLatin1Char('.'), 0, -2) + QStringLiteral(".jpg");
        if (refusedExtension.isEmpty()) {
            QVERIFY(converted);
            QVERIFY(dialogs.prompts().empty());
            const QImage written(jpeg, "JPEG");
            QCOMPARE(written.size(), QSize(200, 100));
            QVERIFY(near(written.pixelColor(12, 80), Qt::red));
        } else {
            QVERIFY(!converted);
            refusedExtension.replace(QLatin1String("{none}"), QString());
            QCOMPARE(dialogs.prompts().size(), size_t(1));
            QCOMPARE(dialogs.prompts()[0].text,
                     QStringLiteral("Formato diferente de bmp\rFormato atual : ") + refusedExtension);
            // A refused conversion writes no JPEG in the folder.
            QCOMPARE(QDir(dir.path()).entryList({"*.jpg"}, QDir::Files), QStringList{});
        }
    }
};

int main(int argc, char** argv) {
    // The Application is created before qExec, so the tests see the program's name and display
    // title.
    Application app(argc, argv, QStringLiteral("SorvanCamera"));
    TestCameraWindow t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_camera_window.moc"
