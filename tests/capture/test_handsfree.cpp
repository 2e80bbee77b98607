// Hands-free capture and the scale of a capture in the workstation's main window, with the
// test-pattern cameras and a real laboratory database: the capture key on each capture page, the
// key choice from the page, and the calibration that goes with the next capture of its device.
#include "capture/board/boardcapturepage.h"
#include "capture/capturecontroller.h"
#include "capture/capturestation.h"
#include "capture/video/mcicapturepage.h"
#include "capture/video/videocap.h"
#include "catalogue/model/examcatalogue.h"
#include "catalogue/panel/selectedimagepanel.h"
#include "data/settings/benchsettings.h"
#include "platform/camera/capturecontrol.h"
#include "platform/imaging/picturescale.h"
#include "platform/input/capturekey.h"
#include "tests/capture/station.h"
#include "tests/support/chooseranswer.h"
#include "workstation/fmvelmosorvan.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace sorvan;

namespace {

const QString kExam = QStringLiteral("000888");

// The workstation with `kExam` open, shown and active, its capture key `key`.
struct Bench : test::CaptureStation {
    explicit Bench(const QString& key) {
        data::BenchSettings().setCaptureKey(key);
        open({kExam});
        w->show();
        w->activateWindow();
    }
    capture::CaptureStation& station() const { return *w->captureStation(); }
    // Starts method `index` and waits until it shows a picture.
    bool startWithPicture(int index) {
        startMethod(index);
        if (index == capture::kBoardMethod) {
            station().boardPage().sbCapturaConectar()->click();
            return QTest::qWaitFor([this] { return station().boardPage().buCapturaCapturar()->isEnabled(); },
                                   30000);
        }
        return QTest::qWaitFor([this] { return station().videoCap().hasPicture(); }, 30000);
    }
    // The key as the pedal sends it to `to`: down, and up unless it is held.
    static void pedal(QWidget* to, QKeyCombination key, QEvent::Type type, bool repeat = false) {
        QKeyEvent event(type, key.key(), key.keyboardModifiers(), QStringLiteral("b"), repeat);
        QApplication::sendEvent(to, &event);
    }
    QString filedScale(size_t index) const {
        const QString stored = w->catalogue().items().at(index).caminho;
        return QString::number(readPixelsPerMm(QString(stored).replace('\\', '/')));
    }
};

} // namespace

class TestHandsFree : public QObject {
    Q_OBJECT
private slots:
    // On each capture page the key captures once per press, with the focus in the legend, and types
    // nothing there; on the editing page it is an ordinary key.
    void keyOnEachCapturePage_data() {
        QTest::addColumn<int>("method");
        QTest::newRow("Método 1, tsCaptura") << int(capture::kBoardMethod);
        QTest::newRow("Método 3, tsCapMCI") << int(capture::kCaptureWindowMethod);
    }
    void keyOnEachCapturePage() {
        QFETCH(int, method);
        Bench e(QStringLiteral("B"));
        QVERIFY(QTest::qWaitForWindowActive(e.w.get()));
        QVERIFY(e.startWithPicture(method));
        QPlainTextEdit* legend = e.w->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
        QVERIFY(legend);
        const QKeyCombination b(Qt::Key_B);

        test::answerChooser(e.dialogs, QStringLiteral("A"), 1);
        Bench::pedal(legend, b, QEvent::KeyPress);
        Bench::pedal(legend, b, QEvent::KeyPress, true); // held down
        Bench::pedal(legend, b, QEvent::KeyPress, true);
        QTRY_COMPARE(e.macroImages(kExam), 1);
        Bench::pedal(legend, b, QEvent::KeyRelease);
        QCoreApplication::processEvents();
        QCOMPARE(e.macroImages(kExam), 1);
        QCOMPARE(e.dialogs.prompts(ScriptedDialogs::Kind::Dialog).size(), size_t(1));
        QCOMPARE(legend->toPlainText(), QString());

        // The capture activated the method again (method 3 connects anew): its picture first.
        QVERIFY(QTest::qWaitFor(
            [&] {
                QAbstractButton* button = e.station().captureButtonShown();
                return button && button->isEnabled() &&
                       (method != capture::kCaptureWindowMethod || e.station().videoCap().hasPicture());
            },
            30000));
        test::answerChooser(e.dialogs, QStringLiteral("A"), 1);
        Bench::pedal(legend, b, QEvent::KeyPress);
        Bench::pedal(legend, b, QEvent::KeyRelease);
        QTRY_COMPARE(e.macroImages(kExam), 2);

        // The editing page: no capture, the key goes where the focus is.
        e.w->pgOperacoes()->setCurrentWidget(e.w->findChild<QWidget*>(QStringLiteral("tsEdicao")));
        QCOMPARE(e.station().captureButtonShown(), nullptr);
        Bench::pedal(legend, b, QEvent::KeyPress);
        Bench::pedal(legend, b, QEvent::KeyRelease);
        QCoreApplication::processEvents();
        QCOMPARE(e.macroImages(kExam), 2);
        QCOMPARE(e.dialogs.prompts(ScriptedDialogs::Kind::Dialog).size(), size_t(2));
    }

    // "Tecla de captura..." on the page: the key pressed in the dialog is stored for the user and
    // captures at once; the sound switch is stored with it.
    void keyChosenOnThePage() {
        Bench e{QString()};
        QVERIFY(QTest::qWaitForWindowActive(e.w.get()));
        QVERIFY(e.startWithPicture(capture::kBoardMethod));
        e.dialogs.answerDialog([](QDialog& d) {
            auto& dialog = static_cast<CaptureKeyDialog&>(d);
            dialog.show();
            QTest::keyClick(dialog.keyField(), Qt::Key_F9);
            dialog.soundBox()->setChecked(false);
            return int(QDialog::Accepted);
        });
        e.station().boardPage().captureKeyButton()->click();
        QCOMPARE(data::BenchSettings().captureKey(), QStringLiteral("F9"));
        QVERIFY(!data::BenchSettings().shutterSound());
        e.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(e.w.get()));

        test::answerChooser(e.dialogs, QStringLiteral("A"), 1);
        QTest::keyClick(e.w.get(), Qt::Key_F9);
        QTRY_COMPARE(e.macroImages(kExam), 1);
        data::BenchSettings().setShutterSound(true);
    }

    // A calibration of the camera at the resolution it captures goes with its next capture (method 1
    // writes it in its frame, method 3's bitmap gets it when filed); another resolution, or after
    // "Remover calibração", none.
    void calibrationGoesWithTheNextCapture_data() {
        QTest::addColumn<int>("method");
        QTest::newRow("Método 1") << int(capture::kBoardMethod);
        QTest::newRow("Método 3") << int(capture::kCaptureWindowMethod);
    }
    void calibrationGoesWithTheNextCapture() {
        QFETCH(int, method);
        Bench e{QString()};
        QVERIFY(e.startWithPicture(method));
        const QString camera = e.station().deviceInUse();
        QCOMPARE(camera, QStringLiteral("Câmera de teste 1"));
        const QSize size = method == capture::kBoardMethod
                               ? e.station().boardPage().Capture1().currentFrame().size()
                               : e.station().videoCap().frameSize();
        data::BenchSettings bench;
        QVERIFY(bench.setCalibration(camera, size, {12.5, QDateTime::currentDateTime()}));
        QVERIFY(bench.setCalibration(camera, size / 2, {99.0, QDateTime::currentDateTime()}));

        test::answerChooser(e.dialogs, QStringLiteral("A"), 1);
        e.station().controller().buCapturaCapturarClick();
        QCOMPARE(e.macroImages(kExam), 1);
        QCOMPARE(e.filedScale(0), QStringLiteral("12.5"));

        QVERIFY(bench.removeCalibration(camera, size));
        if (method == capture::kCaptureWindowMethod) // the re-activation reconnected it
            QVERIFY(QTest::qWaitFor([&] { return e.station().videoCap().hasPicture(); }, 30000));
        test::answerChooser(e.dialogs, QStringLiteral("A"), 1);
        e.station().controller().buCapturaCapturarClick();
        QCOMPARE(e.macroImages(kExam), 2);
        QCOMPARE(e.filedScale(1), QStringLiteral("0"));
    }
};

int main(int argc, char** argv) {
    // The test-pattern cameras, and a per-user store of this run only.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("SORVAN_TEST_CAMERA", "1");
    QApplication app(argc, argv);
    TestHandsFree test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_handsfree.moc"
