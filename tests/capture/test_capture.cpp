// Capture in the workstation's main window with the test-pattern cameras and a real laboratory
// database: activating the methods, capturing into the exam and into a folder, sequential capture.
#include "capture/board/boardcapturepage.h"
#include "capture/capturecontroller.h"
#include "capture/capturestation.h"
#include "capture/sequentialcapture.h"
#include "capture/video/videocap.h"
#include "catalogue/model/examcatalogue.h"
#include "data/db/dmvelmoimage.h"
#include "platform/camera/capturecontrol.h"
#include "tests/capture/station.h"
#include "tests/support/chooseranswer.h"
#include "tests/support/laboratory.h"
#include "tests/support/scripteddialogs.h"
#include "workstation/fmvelmosorvan.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace sorvan;
using namespace sorvan::workstation;

namespace {

// The folder a file browser shows: a real folder whose pictures are listed again on refresh.
class TestBrowsedFolder final : public capture::BrowsedFolder {
public:
    // Keeps the folder as given; currentFolder() hands it back unchanged, so the save prompt's
    // default name is built in this temporary folder.
    explicit TestBrowsedFolder(const QString& folder) : m_folder(folder) {}
    QString currentFolder() const override { return m_folder; }
    // Counts each call and lists the folder's files again, sorted by name, so a test can check
    // both that the controller refreshed once and which file the capture left there.
    void refresh() override {
        ++refreshes;
        shown = QDir(m_folder).entryList(QDir::Files, QDir::Name);
    }
    // Stays empty until the first refresh; after a cancelled or failed save it is empty again
    // because the folder holds no files.
    QStringList shown;
    int refreshes = 0;

private:
    QString m_folder;
};

// A workstation on a fresh laboratory, with `exam` open when one is named.
struct Station : test::CaptureStation {
    // A non-empty `captureSection` replaces Velmo.ini with the default text plus a [Captura]
    // section holding these lines, e.g. "Metodo=2\r\n". The window then opens with the exam as its
    // only command-line argument, or with none.
    explicit Station(const QString& exam = {}, const QString& captureSection = {}) {
        if (!captureSection.isEmpty())
            lab.writeIni(lab.defaultIni() + QStringLiteral("[Captura]\r\n") + captureSection);
        open(exam.isEmpty() ? QStringList{} : QStringList{exam});
    }
    // Dereferences the window's capture station, so it needs open() to have run first; the
    // constructor always does that.
    capture::CaptureStation& captureStation() const { return *w->captureStation(); }
    capture::BoardCapturePage& page() const { return captureStation().boardPage(); }
    // Looks a child up by object name through the whole window; findChild gives null when the name
    // is missing or the type does not match.
    template <typename T> T* get(const char* name) const { return w->findChild<T*>(QLatin1String(name)); }

    // "Método 1" from the exam page, connected and showing the test pattern.
    bool connectMethod1() {
        // Index 0 of the exam page's list is "Método 1". The connect button is pressed after the
        // page is shown, and an enabled capture button is the sign that frames arrive. A false
        // return after 30 s lets callers fail through QVERIFY.
        startMethod(0);
        page().sbCapturaConectar()->click();
        return QTest::qWaitFor([this] { return page().buCapturaCapturar()->isEnabled(); }, 30000);
    }
};

// Whether `path` is a progressive JPEG (start-of-frame marker SOF2).
bool progressiveJpeg(const QString& path) {
    // An unreadable or missing file counts as not progressive.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = f.readAll();
    // The file must start with the JPEG start-of-image marker; the SOF2 bytes are searched for
    // anywhere in it.
    return data.startsWith("\xFF\xD8") && data.contains("\xFF\xC2");
}

} // namespace

// QtTest runs each private slot as a test, and a slot named with "_data" supplies the rows for the
// slot of the same name.
class TestCapture : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the exam on the command line (empty for none), the [Captura] lines, and the
    // control that triggers activation. It also gives the file list index set before that, the
    // page expected afterwards, the prompt texts expected, and the Metodo value Velmo.ini holds
    // afterwards.
    void activation_data() {
        QTest::addColumn<QString>("exam");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("control"); // which control activates
        QTest::addColumn<int>("fileListIndex");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("storedAfter");
        const QStringList none;
        // The controller's request to choose a method, expected as the only prompt when nothing is
        // selected.
        const QStringList choose{capture::CaptureController::chooseMethodText()};
        // Stored values 0 to 3 lead to tsCaptura, tsCapMCI, tsCapMCI and tsTwain; the stored value
        // is left as it was.
        QTest::newRow("Método 1 shows tsCaptura") << "000123"
                                                  << "Metodo=0\r\n"
                                                  << "buVelmoCaptura" << -1 << "tsCaptura" << none << 0;
        QTest::newRow("Método 2 shows tsCapMCI") << "000123"
                                                 << "Metodo=1\r\n"
                                                 << "buVelmoCaptura" << -1 << "tsCapMCI" << none << 1;
        QTest::newRow("Método 3 shows tsCapMCI") << "000123"
                                                 << "Metodo=2\r\n"
                                                 << "buVelmoCaptura" << -1 << "tsCapMCI" << none << 2;
        QTest::newRow("Método 4 shows tsTwain") << "000123"
                                                << "Metodo=3\r\n"
                                                << "buVelmoCaptura" << -1 << "tsTwain" << none << 3;
        // A stored 7 selects nothing in the list, so the page stays on tsEdicao, the user is
        // asked, and -1 is written back.
        QTest::newRow("stored 7: no selection, asks for a method, stores -1")
            << "000123"
            << "Metodo=7\r\n"
            << "buVelmoCaptura" << -1 << "tsEdicao" << choose << -1;
        QTest::newRow("no exam: the exam page does nothing")
            << ""
            << "Metodo=2\r\n"
            << "buVelmoCaptura" << -1 << "tsEdicao" << none << 2;
        // With index 1 on the file tab's list, tsCapMCI opens while Velmo.ini keeps the exam
        // page's 3.
        QTest::newRow("file tab without exam: its own method, the exam page's stored")
            << ""
            << "Metodo=3\r\n"
            << "JvXPButton7" << 1 << "tsCapMCI" << none << 3;
        QTest::newRow("file tab without selection: asks, stores the exam page's")
            << ""
            << "Metodo=3\r\n"
            << "JvXPButton7" << -1 << "tsEdicao" << choose << 3;
        // The file tab's list starts its own choice, never the exam page's method (here the scanner).
        QTest::newRow("file list changed with an exam: its own method")
            << "000123"
            << "Metodo=3\r\n"
            << "cbMetodoCapturaArq" << 0 << "tsCaptura" << none << 3;
        QTest::newRow("file list changed without exam: its own method")
            << ""
            << "Metodo=3\r\n"
            << "cbMetodoCapturaArq" << 2 << "tsCapMCI" << none << 3;
    }
    // The expected page, prompts and stored method are read straight from the row by QTEST.
    void activation() {
        QFETCH(QString, exam);
        QFETCH(QString, stored);
        QFETCH(QString, control);
        QFETCH(int, fileListIndex);
        Station e(exam, stored);
        auto* list = e.get<QComboBox>("cbMetodoCapturaArq");
        // Every row starts with the file tab's list unselected, whatever Velmo.ini holds.
        QCOMPARE(list->currentIndex(), -1);
        // Set before the control fires; -1 leaves the list unselected.
        list->setCurrentIndex(fileListIndex);
        // The exam button's handler is called directly, since click() does nothing on a disabled
        // button and the button is disabled without an exam.
        if (control == "buVelmoCaptura")
            e.captureStation()
                .controller()
                .buVelmoCapturaClick(); // what the button does (disabled without exam)
        else if (control == "JvXPButton7")
            e.get<QPushButton>("JvXPButton7")->click();
        else
            emit list->activated(fileListIndex);
        QTEST(e.currentPage(), "page");
        QTEST(e.texts(), "messages");
        QTEST(e.storedMethod(), "storedAfter");
        // No activation path leaves an image selected.
        QCOMPARE(e.w->IndiceImagemSelecionada(), -1);
    }

    void examCaptureEndToEnd() {
        // Exam 000888 starts with no images, so each count below is from this test's captures.
        Station e(QStringLiteral("000888"));
        QCOMPARE(e.w->catalogue().items().size(), size_t(0));
        QVERIFY(e.connectMethod1());
        QCOMPARE(e.currentPage(), QStringLiteral("tsCaptura"));
        QCOMPARE(e.page().buCapturaCapturar()->text(), QStringLiteral("Capturar para exame"));

        // While the chooser is open, a second press is ignored and the button is not usable.
        bool repeatIgnored = false;
        // Scripts the chooser's answer and hands it a callback that looks at the capture button
        // and presses it again. The single dialog counted afterwards shows that the second press
        // opened no second chooser.
        test::answerChooser(e.dialogs, QStringLiteral("A"), 1, [&] {
            repeatIgnored = !e.page().buCapturaCapturar()->isEnabled();
            e.captureStation().controller().buCapturaCapturarClick();
        });
        e.page().buCapturaCapturar()->click();
        QVERIFY(repeatIgnored);
        QCOMPARE(e.dialogs.prompts(ScriptedDialogs::Kind::Dialog).size(), size_t(1));

        // The hand-back file the capture writes in the program folder before filing.
        const QString handBack =
            QDir(e.lab.programFolder()).filePath(QStringLiteral("Capturadas/captura.jpg"));
        // The file is checked right after the first capture, while it is still on disk.
        QVERIFY(progressiveJpeg(handBack));
        // The first resolution of the list: the remembered choices default to 0 once "Captura" exists.
        QCOMPARE(QImage(handBack).size(), QSize(1920, 1080));
        QCOMPARE(e.macroImages(QStringLiteral("000888")), 1);
        QCOMPARE(e.w->catalogue().items().size(), size_t(1));
        const QString stored = e.w->catalogue().items().at(0).caminho;
        // The stored path may use backslashes; they are turned into forward slashes before
        // checking that the file exists here.
        QVERIFY2(QFile::exists(QString(stored).replace('\\', '/')), qPrintable(stored));
        QCOMPARE(e.currentPage(), QStringLiteral("tsCaptura"));
        // Method 0 was chosen on the exam page, so that is what Velmo.ini now holds.
        QCOMPARE(e.storedMethod(), 0);
        QVERIFY2(e.page().buCapturaCapturar()->isEnabled(), "usable again after filing");

        // Disconnected, there is nothing to capture: it says so, files nothing, and the last
        // picture is not left behind to be filed by mistake.
        e.dialogs.clear();
        // The connect button toggles, so this press disconnects.
        e.page().sbCapturaConectar()->click();
        QVERIFY(!e.page().buCapturaCapturar()->isEnabled());
        // Called directly because the button is now disabled.
        e.captureStation().controller().buCapturaCapturarClick();
        QCOMPARE(e.texts(), QStringList{capture::CaptureController::notCapturedText()});
        // The hand-back file is gone, so a later filing cannot pick up this old picture.
        QVERIFY(!QFile::exists(handBack));
        QCOMPARE(e.macroImages(QStringLiteral("000888")), 1);
    }

    // Method 1 and method 3 each have a camera source, and a camera streams to one holder: the
    // method being activated gets the first camera, the other lets it go and connects again when
    // it is used next.
    void oneCameraTwoMethods() {
        Station e(QStringLiteral("000888"));
        capture::VideoCap& cap = e.captureStation().videoCap();
        QVERIFY(e.connectMethod1());
        // Method 1 took the first camera.
        QCOMPARE(e.page().Capture1().device(), 0);

        // Index 2 is "Método 3"; opening it releases method 1's camera, and VideoCap connects
        // driver 0 instead.
        e.startMethod(2);
        QCOMPARE(e.currentPage(), QStringLiteral("tsCapMCI"));
        QVERIFY(!e.page().Capture1().connected());
        QCOMPARE(cap.connectedDriver(), 0);
        QVERIFY(QTest::qWaitFor([&] { return cap.hasPicture(); }, 30000));

        e.startMethod(0);
        QCOMPARE(e.currentPage(), QStringLiteral("tsCaptura"));
        // -1: VideoCap let the camera go when method 1 was started again.
        QCOMPARE(cap.connectedDriver(), -1);
        QVERIFY(e.page().Capture1().connected());
        QCOMPARE(e.page().Capture1().device(), 0);
        QVERIFY(QTest::qWaitFor([&] { return e.page().buCapturaCapturar()->isEnabled(); }, 30000));
        // No prompt appeared during either switch.
        QCOMPARE(e.texts(), QStringList{});

        // A method 1 the user disconnected stays disconnected.
        e.page().sbCapturaConectar()->click();
        // Going to method 3 and back must not reconnect a method 1 the user turned off.
        e.startMethod(2);
        e.startMethod(0);
        QVERIFY(!e.page().Capture1().connected());
    }

    // `chosen` is the path typed into the save prompt, relative to the browsed folder, and is
    // empty to cancel. `written` is the file expected in the folder. `format` is what QImageReader
    // reports for it. `error` says whether one message box appears.
    void folderCapture_data() {
        QTest::addColumn<QString>("chosen"); // relative to the browsed folder; empty: cancel
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("error");
        QTest::newRow("name without extension gets .jpg") << "lamina"
                                                          << "lamina.jpg" << QByteArray("jpeg") << false;
        QTest::newRow("a .png name is written as PNG") << "lamina.png"
                                                       << "lamina.png" << QByteArray("png") << false;
        QTest::newRow("cancel writes nothing") << ""
                                               << "" << QByteArray() << false;
        QTest::newRow("folder that does not exist: error box") << "nada/lamina.jpg"
                                                               << "" << QByteArray() << true;
    }
    void folderCapture() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        // The temporary folder and all its files are removed when the test ends.
        QTemporaryDir folder;
        // Declared before the station, so it is destroyed after the window that holds a pointer to
        // it.
        TestBrowsedFolder browsed(folder.path());
        Station e;
        e.captureStation().controller().setBrowsedFolder(&browsed);
        QCOMPARE(e.page().buCapturaCapturar()->text(), QStringLiteral("Capturar para exame"));
        // Index 1 of the navigation pane is the file tab; its list and JvXPButton7 start the same
        // method in folder mode, which changes the capture button's text.
        e.w->pcPrincipal()->setCurrentIndex(1);
        e.get<QComboBox>("cbMetodoCapturaArq")->setCurrentIndex(0);
        e.get<QPushButton>("JvXPButton7")->click();
        QCOMPARE(e.currentPage(), QStringLiteral("tsCaptura"));
        QCOMPARE(e.page().buCapturaCapturar()->text(), QStringLiteral("Capturar para pasta"));
        e.page().sbCapturaConectar()->click();
        QTRY_VERIFY_WITH_TIMEOUT(e.page().buCapturaCapturar()->isEnabled(), 30000);

        // An empty `chosen` queues no text answer; the "cancel writes nothing" row expects no file
        // from that.
        if (!chosen.isEmpty())
            e.dialogs.answerText(QDir(folder.path()).filePath(chosen));
        e.page().buCapturaCapturar()->click();
        const auto saves = e.dialogs.prompts(ScriptedDialogs::Kind::SavePicture);
        QCOMPARE(saves.size(), size_t(1));
        // The prompt proposes captura.jpg in the browsed folder whatever is finally chosen.
        QCOMPARE(saves[0].defaultValue, QDir(folder.path()).filePath(QStringLiteral("captura.jpg")));
        // Exactly one refresh in every row, including the cancel and the error.
        QCOMPARE(browsed.refreshes, 1);
        QCOMPARE(browsed.shown, written.isEmpty() ? QStringList{} : QStringList{written});
        if (!written.isEmpty()) {
            QImageReader reader(QDir(folder.path()).filePath(written));
            QTEST(reader.format(), "format");
            // The same 1920×1080 as a capture filed into an exam.
            QCOMPARE(reader.size(), QSize(1920, 1080));
        }
        const auto errors = e.dialogs.prompts(ScriptedDialogs::Kind::Message);
        QFETCH(bool, error);
        QCOMPARE(errors.size(), size_t(error ? 1 : 0));
        if (error)
            QVERIFY(errors[0].text.startsWith(
                QStringLiteral("Não foi possível fazer inserir a imagem selecionada.\r")));
        // No exam is open, so no image data module was ever created.
        QVERIFY(!e.w->dmVelmoImage()); // the database is not touched
        QVERIFY(
            !QFile::exists(QDir(e.lab.programFolder()).filePath(QStringLiteral("Capturadas/captura.jpg"))));
    }

    // `answers` are the buttons given to the successive message boxes, stored as ints. `proposed`
    // lists the exam numbers offered in order, `noNext` says whether the no-next-exam message
    // appeared, and `openAfter` is the exam open at the end. The rows fit a proposal once the
    // exam's images reach the count: 000123 with 4 images passes 3, while 000888 gets its first
    // and stays below 3.
    void sequential_data() {
        QTest::addColumn<QString>("exam");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("proposed");
        QTest::addColumn<bool>("noNext");
        QTest::addColumn<QString>("openAfter");
        using B = QMessageBox::StandardButton;
        // Open exams, by number: 000123 (4 images), 000888, 001000, 2024.0043, 2024/0042 (1 image).
        QTest::newRow("count 1, first image: next proposed at once, Yes opens it")
            << "2024.0043" << 1 << QList<int>{B::Yes} << QStringList{"2024/0042"} << false << "2024/0042";
        QTest::newRow("count 3, exam had 4 images: proposed, Cancel keeps the exam")
            << "000123" << 3 << QList<int>{B::Cancel} << QStringList{"000888"} << false << "000123";
        QTest::newRow("count 3, first image: no proposal")
            << "000888" << 3 << QList<int>{} << QStringList{} << false << "000888";
        QTest::newRow("last of the list: no next exam, the open one is not proposed")
            << "2024/0042" << 1 << QList<int>{} << QStringList{} << true << "2024/0042";
        QTest::newRow("not in the list: the second exam of the list")
            << "000777" << 1 << QList<int>{B::Cancel} << QStringList{"000888"} << false << "000777";
        QTest::newRow("No, No, Yes: the third exam after the open one")
            << "000123" << 1 << QList<int>{B::No, B::No, B::Yes}
            << QStringList{"000888", "001000", "2024.0043"} << false << "2024.0043";
        QTest::newRow("No to the last: no next exam")
            << "2024.0043" << 1 << QList<int>{B::No} << QStringList{"2024/0042"} << true << "2024.0043";
    }
    void sequential() {
        QFETCH(QString, exam);
        QFETCH(int, count);
        QFETCH(QList<int>, answers);
        Station e(exam);
        QVERIFY(e.connectMethod1());
        // Sets the count and ticks sequential capture before the capture starts.
        e.get<QSpinBox>("edQtdConf")->setValue(count);
        e.get<QCheckBox>("cbCapAuto")->setChecked(true);
        test::answerChooser(e.dialogs, QStringLiteral("A"), 1);
        // Queued in order; each message box takes the next answer.
        for (int a : answers)
            e.dialogs.answer(QMessageBox::StandardButton(a));
        e.page().buCapturaCapturar()->click();

        QStringList proposed;
        bool noNext = false;
        // Messages titled "Captura em sequência" are proposals; any other message is expected to
        // be the no-next-exam text.
        for (const auto& p : e.dialogs.prompts(ScriptedDialogs::Kind::Message)) {
            if (p.title == QStringLiteral("Captura em sequência")) {
                QVERIFY(p.text.startsWith(QStringLiteral("O próximo exame a ter imagem capturada é o:\r")));
                QCOMPARE(p.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
                // section('\r', 1) keeps everything after the first '\r', and chopped(1) drops its
                // last character, leaving the exam number.
                proposed.append(p.text.section('\r', 1).chopped(1));
            } else {
                QCOMPARE(p.text, capture::SequentialCapture::noNextExamText());
                noNext = true;
            }
        }
        QTEST(proposed, "proposed");
        QTEST(noNext, "noNext");
        QTEST(e.w->dmVelmoImage()->numExame(), "openAfter");
        QVERIFY2(e.page().Capture1().connected(), "the device stays connected across exams");
        // Closing the window is what releases the device; the capture page is still reachable
        // afterwards.
        e.w->close();
        QVERIFY2(!e.page().Capture1().connected(), "released when the window closes");
    }

    // The next exam is proposed only after a capture that went into the exam: a capture the user
    // did not file (chooser closed) or that failed (device disconnected) is shot again for the same
    // exam. The proposal's default answer is "Não", so Enter never opens another patient's exam.
    void sequentialOnlyAfterAFiledCapture() {
        Station e(QStringLiteral("2024.0043"));
        QVERIFY(e.connectMethod1());
        e.get<QSpinBox>("edQtdConf")->setValue(1);
        e.get<QCheckBox>("cbCapAuto")->setChecked(true);
        // Counts only the proposals among the messages recorded since the last clear().
        const auto proposals = [&] {
            int n = 0;
            for (const auto& p : e.dialogs.prompts(ScriptedDialogs::Kind::Message))
                n += p.title == QStringLiteral("Captura em sequência");
            return n;
        };
        // The exam holds one image: each filed capture would reach the count.
        test::answerChooser(e.dialogs, QStringLiteral("A"), 1);
        e.page().buCapturaCapturar()->click();
        QCOMPARE(proposals(), 1);
        e.dialogs.clear();

        // The chooser is closed with Rejected, so this capture is not filed and no proposal may
        // follow.
        e.dialogs.answerDialog([](QDialog&) { return int(QDialog::Rejected); });
        e.page().buCapturaCapturar()->click();
        QCOMPARE(e.dialogs.prompts(ScriptedDialogs::Kind::Dialog).size(), size_t(1));
        QCOMPARE(proposals(), 0);
        // Disconnects, then calls the handler directly because the button is disabled; only the
        // not-captured message appears.
        e.page().sbCapturaConectar()->click();
        e.captureStation().controller().buCapturaCapturarClick();
        QCOMPARE(e.messageTexts(), QStringList{capture::CaptureController::notCapturedText()});
        QCOMPARE(e.w->dmVelmoImage()->numExame(), QStringLiteral("2024.0043"));

        // Connected again, a filed capture: proposed, with "Não" as the default. The user who just
        // presses Enter stays in this exam (and no exam follows the last proposed one).
        e.dialogs.clear();
        e.page().sbCapturaConectar()->click();
        // Reconnecting can take a while; the button is enabled again once frames arrive.
        QTRY_VERIFY_WITH_TIMEOUT(e.page().buCapturaCapturar()->isEnabled(), 30000);
        test::answerChooser(e.dialogs, QStringLiteral("A"), 1);
        e.page().buCapturaCapturar()->click();
        const auto messages = e.dialogs.prompts(ScriptedDialogs::Kind::Message);
        QVERIFY(!messages.empty());
        QCOMPARE(messages[0].title, QStringLiteral("Captura em sequência"));
        // No answer is queued for this proposal; what matters is that its default button is "Não".
        QCOMPARE(messages[0].defaultButton, QMessageBox::No);
        QCOMPARE(e.w->dmVelmoImage()->numExame(), QStringLiteral("2024.0043"));
        // Two images: one from each filed capture; the rejected chooser and the disconnected
        // attempt added none.
        QCOMPARE(e.macroImages(QStringLiteral("2024.0043")), 2);
    }

    // The sequential controls belong to the exam: hidden while the navigation pane shows the files.
    void sequentialControlsFollowTheNavigation() {
        Station e;
        const char* names[] = {"cbCapAuto", "edQtdConf", "cbCapAutoMCI", "edQtdConfMCI"};
        // Going to the file tab, back and to it again checks that the controls hide and show again
        // on every switch.
        for (int page : {1, 0, 1}) {
            e.w->pcPrincipal()->setCurrentIndex(page);
            for (const char* name : names)
                QVERIFY2(e.get<QWidget>(name)->isHidden() == (page == 1), name);
        }
    }

    void countPairsMirrorAndAreStored() {
        {
            Station e;
            auto* countSpin = e.get<QSpinBox>("edQtdConf");
            auto* mciCountSpin = e.get<QSpinBox>("edQtdConfMCI");
            // A change in either count box is copied to the other and stored in the per-user
            // store.
            mciCountSpin->setValue(4);
            QCOMPARE(countSpin->value(), 4);
            QCOMPARE(*data::UserStore().imQtdCapSeq(), 4);
            // The MCI box shows 10, so the copied value is bound by that box's range.
            countSpin->setValue(11);
            QCOMPARE(mciCountSpin->value(), 10);
            e.get<QCheckBox>("cbCapAutoMCI")->setChecked(true);
            QVERIFY(e.get<QCheckBox>("cbCapAuto")->isChecked());
            e.get<QCheckBox>("cbCapAuto")->setChecked(false);
            QVERIFY(!e.get<QCheckBox>("cbCapAutoMCI")->isChecked());
            // Leaves 4 in the per-user store for the second station below.
            countSpin->setValue(4);
        }
        // The next start: 1 until tsCaptura is shown, then the stored count in both; never ticked.
        Station e;
        // The stored count is applied only when tsCaptura is shown, so the MCI box still shows 1
        // here.
        QCOMPARE(e.get<QSpinBox>("edQtdConfMCI")->value(), 1);
        e.w->pgOperacoes()->setCurrentWidget(e.get<QWidget>("tsCaptura"));
        e.w->show();
        // QTRY because the stored count may arrive only after the events of showing the window
        // have run.
        QTRY_COMPARE(e.get<QSpinBox>("edQtdConf")->value(), 4);
        QCOMPARE(e.get<QSpinBox>("edQtdConfMCI")->value(), 4);
        QVERIFY(!e.get<QCheckBox>("cbCapAuto")->isChecked());
    }
};

int main(int argc, char** argv) {
    // The test-pattern cameras, and a per-user store of this run only.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("SORVAN_TEST_CAMERA", "1");
    // A QApplication rather than a core application, since the tests build and click widgets.
    QApplication app(argc, argv);
    TestCapture test;
    // Runs the private slots in declaration order, each fed by its "_data" rows.
    return QTest::qExec(&test, argc, argv);
}

#include "test_capture.moc"
