// The capture board page and its settings dialog over a fake board: lists, remembered choices,
// connecting and disconnecting, a machine without devices, a board that refuses a change.
#include "capture/board/boardcapturepage.h"
#include "capture/board/fmconfig.h"
#include "capture/capturecontroller.h"
#include "capture/sequentialcapture.h"
#include "platform/camera/capturecontrol.h"
#include "platform/camera/testpatterncamerasource.h"
#include "platform/error.h"
#include "tests/capture/fakeboard.h"
#include "tests/support/scripteddialogs.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace sorvan;
using namespace sorvan::capture;

namespace {

// The operation pages of a window, without an exam: enough for the board, which files nothing here.
class PagesWithoutExam final : public CaptureHost {
public:
    QStackedWidget pages;
    QWidget* ownerWindow() const override { return nullptr; }
    bool examContext() const override { return true; }
    bool examOpen() const override { return false; }
    int examMethod() const override { return 0; }
    void showPage(QWidget* page) override { pages.setCurrentWidget(page); }
    QWidget* currentPage() const override { return pages.currentWidget(); }
    int pagesHeight() const override { return pages.height(); }
    void setIndiceImagemSelecionada(int) override {}
    QString examNumber() const override { return {}; }
    int imageCount() const override { return 0; }
    QStringList openExams() override { return {}; }
    void switchExam(const QString&) override {}
};

// One capture page over a fake board, with its own program folder and Velmo.ini.
struct BoardBench {
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    PagesWithoutExam host;
    test::FakeBoard* board = nullptr;
    std::unique_ptr<SequentialCapture> sequential;
    std::unique_ptr<CaptureController> controller;
    BoardCapturePage* page = nullptr;

    explicit BoardBench(int devices = 2, const QString& ini = {}) {
        QFile f(dir.filePath(QStringLiteral("Velmo.ini")));
        f.open(QIODevice::WriteOnly);
        f.write(ini.toUtf8());
        f.close();
        create(devices);
    }
    void create(int devices) {
        auto fake = std::make_unique<test::FakeBoard>(devices);
        board = fake.get();
        sequential = std::make_unique<SequentialCapture>(
            host, dialogs, data::UserStore(dir.filePath(QStringLiteral("u.ini"))));
        controller = std::make_unique<CaptureController>(host, catalogue::FileIntoExam{}, dialogs, settings(),
                                                         catalogue::HandBackFolder(dir.path()), *sequential);
        page = new BoardCapturePage(std::move(fake), *controller, *sequential, settings(), dialogs);
        host.pages.addWidget(page);
    }
    data::VelmoSettings settings() const { return data::VelmoSettings(dir.path()); }
    QToolButton* connectButton() const { return page->sbCapturaConectar(); }
    QPushButton* captureButton() const { return page->buCapturaCapturar(); }
    QProgressBar* animation() const { return page->findChild<QProgressBar*>(QStringLiteral("Animate1")); }
    QStringList texts() const {
        QStringList t;
        for (const auto& p : dialogs.prompts())
            t.append(p.text);
        return t;
    }
};

QStringList itemTexts(const QComboBox* c) {
    QStringList list;
    for (int i = 0; i < c->count(); ++i)
        list.append(c->itemText(i));
    return list;
}

} // namespace

class TestCaptureBoard : public QObject {
    Q_OBJECT
private slots:
    void connectShowDisconnect() {
        BoardBench b;
        QVERIFY(!b.captureButton()->isEnabled());
        b.connectButton()->click();
        QVERIFY(b.page->Capture1().connected());
        QVERIFY(b.connectButton()->isChecked());
        QVERIFY(b.animation()->isVisibleTo(b.page));
        QVERIFY2(!b.captureButton()->isEnabled(), "nothing to capture before the first picture");
        QCOMPARE(b.board->openings, QStringList{"0 -1x-1 -"});

        b.board->show(test::flatFrame(Qt::red, QSize(800, 600)));
        QVERIFY(b.captureButton()->isEnabled());
        QVERIFY(!b.animation()->isVisibleTo(b.page));
        QCOMPARE(b.page->Capture1().size(), QSize(800, 600)); // the control takes the frame's size
        QVERIFY(b.page->LblStatus()->text().contains(QStringLiteral("Placa 1")));

        b.connectButton()->click();
        QVERIFY(!b.page->Capture1().connected());
        QCOMPARE(b.board->openDevice(), -1); // released
        QVERIFY(!b.connectButton()->isChecked());
        QVERIFY2(!b.captureButton()->isEnabled(), "no capture while disconnected");
        QVERIFY(b.dialogs.prompts().empty());
    }

    void noDeviceSaysSoOnce() {
        BoardBench b(0);
        b.connectButton()->click();
        QCOMPARE(b.texts(), QStringList{Tfmconfig::noDeviceText()});
        QVERIFY(!b.connectButton()->isChecked());
        QVERIFY(!b.captureButton()->isEnabled());
        QVERIFY(!b.animation()->isVisibleTo(b.page));

        // "Opções" shows the dialog with its single entry, and says it once more there.
        b.dialogs.clear();
        b.page->JvXPButton13Click();
        QCOMPARE(itemTexts(b.page->fmconfig()->Combo1()), QStringList{"No Capture Devices"});
        QCOMPARE(b.texts(), (QStringList{Tfmconfig::noDeviceText(), "fmconfig"}));
    }

    void failureWhileConnecting() {
        BoardBench b;
        b.connectButton()->click();
        b.board->fail(QStringLiteral("sem sinal"));
        QCOMPARE(b.texts(), QStringList{"Não foi possível conectar a um dispositivo de captura.\rMensagem: O "
                                        "dispositivo não pôde ser usado. sem sinal"});
        QVERIFY(!b.connectButton()->isChecked());
        QVERIFY(!b.captureButton()->isEnabled());
        QVERIFY(b.page->LblStatus()->text().contains(QStringLiteral("sem sinal")));

        // A device lost after its picture came is a state of the page, not a failed connection.
        b.dialogs.clear();
        b.connectButton()->click();
        b.board->show(test::flatFrame(Qt::blue));
        b.board->fail(QStringLiteral("desconectada"));
        QVERIFY(b.dialogs.prompts().empty());
        QVERIFY(!b.captureButton()->isEnabled());
        QVERIFY(b.page->LblStatus()->text().contains(QStringLiteral("desconectada")));
    }

    // A real device answers its opening late; a busy or failing one fails only then. The dialog's
    // creation and the connect button wait for the answer: a failure is one box with its reason,
    // and the lists stay unfilled; a device that starts late is listed as any other.
    void lateAnswerOfTheDevice_data() {
        QTest::addColumn<bool>("throughConnect");
        QTest::addColumn<QString>("lateFailure"); // what the fake board fails with, late
        QTest::addColumn<bool>("heldElsewhere");  // another holder has the device
        QTest::addColumn<QString>("reason");      // empty: the device starts
        const QString failed = QStringLiteral("O dispositivo não pôde ser usado. sem sinal");
        const QString busy =
            QStringLiteral("O dispositivo está em uso por outro programa. Dispositivo ou recurso ocupado");
        QTest::newRow("Opções, fails late") << false << "sem sinal" << false << failed;
        QTest::newRow("Opções, busy") << false << QString() << true << busy;
        QTest::newRow("Opções, starts late") << false << QString() << false << QString();
        QTest::newRow("Conectar, fails late") << true << "sem sinal" << false << failed;
        QTest::newRow("Conectar, busy") << true << QString() << true << busy;
        QTest::newRow("Conectar, starts late") << true << QString() << false << QString();
    }
    void lateAnswerOfTheDevice() {
        QFETCH(bool, throughConnect);
        QFETCH(QString, lateFailure);
        QFETCH(bool, heldElsewhere);
        QFETCH(QString, reason);
        test::FakeBoard other;
        if (heldElsewhere)
            other.open(0, QSize());
        BoardBench b;
        b.board->startsLate = true;
        b.board->lateFailure = lateFailure;
        if (throughConnect)
            b.connectButton()->click();
        else
            b.page->JvXPButton13Click();

        const bool starts = reason.isEmpty();
        QStringList expected;
        if (!starts)
            expected.append("Não foi possível conectar a um dispositivo de captura.\rMensagem: " + reason);
        if (!throughConnect)
            expected.append("fmconfig");
        QCOMPARE(b.texts(), expected);
        Tfmconfig* config = b.page->fmconfig();
        QVERIFY(config);
        QCOMPARE(b.page->Capture1().connected(), starts);
        QCOMPARE(b.connectButton()->isChecked(), starts);
        QCOMPARE(config->ResolutionCombo()->count(), starts ? 2 : 0);
        QCOMPARE(config->ColorFormatCombo()->count(), starts ? 2 : 0);
        QCOMPARE(config->VideoInput()->count(), starts ? 2 : 0);
        if (starts)
            QCOMPARE(config->ResolutionCombo()->currentIndex(), 0); // the size of the frame shown
        // One attempt per press, and nothing more is said afterwards.
        QCOMPARE(b.board->openings.size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(b.texts(), expected);
    }

    // A second "Opções" shows the lists as they were left: the remembered choices are not
    // replaced by the device's values when it closes.
    void secondOptionsKeepsTheStoredChoices() {
        BoardBench b(2, "[Captura]\nDispositivo=0\nResolucao=1\nEntrada=1\nCor=1\n");
        b.page->JvXPButton13Click(); // connects the device, at its own values, without applying them
        b.board->show(test::flatFrame(Qt::green, QSize(800, 600)));
        QCOMPARE(b.page->Capture1().currentResolution(), 0);
        QCOMPARE(b.page->Capture1().currentInput(), 0);
        b.page->JvXPButton13Click();
        Tfmconfig* config = b.page->fmconfig();
        QCOMPARE(config->ResolutionCombo()->currentIndex(), 1);
        QCOMPARE(config->ColorFormatCombo()->currentIndex(), 1);
        QCOMPARE(config->VideoInput()->currentIndex(), 1);
        const data::VelmoSettings s = b.settings();
        QCOMPARE(s.resolucao(), 1);
        QCOMPARE(s.cor(), 1);
        QCOMPARE(s.entrada(), 1);
    }

    // "Conectar" does the same when a screen reader or a switch toggles it through its accessible
    // action, which toggles the button without a click.
    void connectThroughTheAccessibleAction() {
        BoardBench b;
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(b.connectButton());
        QVERIFY(button && button->actionInterface());
        const QString toggle = QAccessibleActionInterface::toggleAction();
        QVERIFY(button->actionInterface()->actionNames().contains(toggle));
        button->actionInterface()->doAction(toggle);
        QVERIFY(b.page->Capture1().connected());
        QVERIFY(b.connectButton()->isChecked());
        QCOMPARE(b.board->openings, QStringList{"0 -1x-1 -"});
        button->actionInterface()->doAction(toggle);
        QVERIFY(!b.page->Capture1().connected());
        QVERIFY(!b.connectButton()->isChecked());
        // A mouse click still connects once.
        b.connectButton()->click();
        QCOMPARE(b.board->openings.size(), 2);
        QVERIFY(b.page->Capture1().connected());
    }

    void optionsListsAndStoresTheChoices() {
        BoardBench b;
        QList<QStringList> lists;
        int entrada = -2;
        b.dialogs.answerDialog([&](QDialog& d) -> int {
            auto& config = static_cast<Tfmconfig&>(d);
            for (const QComboBox* c :
                 {config.Combo1(), config.ResolutionCombo(), config.ColorFormatCombo(), config.VideoInput()})
                lists.append(itemTexts(c));
            entrada = config.VideoInput()->currentIndex();
            // The user picks the smaller resolution, the second format and the second input.
            config.ResolutionCombo()->setCurrentIndex(1);
            emit config.ResolutionCombo()->activated(1);
            config.ColorFormatCombo()->setCurrentIndex(1);
            emit config.ColorFormatCombo()->activated(1);
            config.VideoInput()->setCurrentIndex(1);
            emit config.VideoInput()->activated(1);
            config.Combo1()->setCurrentIndex(1); // takes effect at the next connection
            return int(QDialog::Accepted);
        });
        b.page->JvXPButton13Click();
        QCOMPARE(lists, (QList<QStringList>{{"Placa 1", "Placa 2"},
                                            {"800 x 600", "320 x 240"},
                                            {"YUYV", "MJPG"},
                                            {"Composto", "S-Vídeo"}}));
        QCOMPARE(entrada, 0);
        // Creating the dialog connected the device, and the connect button shows it.
        QVERIFY(b.connectButton()->isChecked());
        QCOMPARE(b.board->openings, (QStringList{"0 -1x-1 -", "0 320x240 -", "0 320x240 MJPG"}));
        QCOMPARE(b.board->currentInput(), 1);
        const data::VelmoSettings s = b.settings();
        QCOMPARE(s.dispositivo(), 1);
        QCOMPARE(s.resolucao(), 1);
        QCOMPARE(s.cor(), 1);
        QCOMPARE(s.entrada(), 1);

        // The next run: "Conectar" applies the remembered choices to the remembered device.
        BoardBench next;
        QFile::remove(next.dir.filePath("Velmo.ini"));
        QVERIFY(QFile::copy(b.dir.filePath("Velmo.ini"), next.dir.filePath("Velmo.ini")));
        next.connectButton()->click();
        QCOMPARE(next.board->openings, (QStringList{"1 -1x-1 -", "1 -1x-1 MJPG", "1 320x240 MJPG"}));
        QCOMPARE(next.board->currentInput(), 1);
        QVERIFY(next.dialogs.prompts().empty());
    }

    void listWithoutSelectionStoresMinusOne() {
        BoardBench b;
        b.board->startsLate = true; // its first frame, 800 x 600, comes while the dialog is made
        b.connectButton()->click();
        b.board->show(test::flatFrame(Qt::green, QSize(800, 600)));
        b.dialogs.answerDialog([](QDialog& d) -> int {
            static_cast<Tfmconfig&>(d).ColorFormatCombo()->setCurrentIndex(-1);
            return int(QDialog::Accepted);
        });
        b.page->JvXPButton13Click();
        QCOMPARE(b.settings().cor(), -1);
        QCOMPARE(b.settings().resolucao(), 0);

        // Stored -1 leaves the list without selection when the dialog is made again, and the
        // connection keeps the device's own format. (The first run has ended: its device is free.)
        b.page->Capture1().disconnectDevice();
        BoardBench next;
        QFile::remove(next.dir.filePath("Velmo.ini"));
        QVERIFY(QFile::copy(b.dir.filePath("Velmo.ini"), next.dir.filePath("Velmo.ini")));
        next.connectButton()->click();
        QCOMPARE(next.page->fmconfig()->ColorFormatCombo()->currentIndex(), -1);
        QCOMPARE(next.board->openings.last(), QStringLiteral("0 800x600 -"));
    }

    void boardThatCannotChangeItsInput() {
        BoardBench b(2, "[Captura]\nDispositivo=0\nResolucao=0\nEntrada=1\nCor=0\n");
        b.board->refuseInput = true;
        b.connectButton()->click();
        QCOMPARE(b.texts(), QStringList{"Essa placa não suporta mudança de Entrada de Vídeo"});
        QVERIFY2(b.page->Capture1().connected(), "the connection goes on");

        b.dialogs.clear();
        b.dialogs.answerDialog([](QDialog& d) -> int {
            auto* entrada = static_cast<Tfmconfig&>(d).VideoInput();
            entrada->setCurrentIndex(1);
            emit entrada->activated(1);
            return int(QDialog::Accepted);
        });
        b.page->JvXPButton13Click();
        QCOMPARE(b.texts(), (QStringList{"fmconfig", "Essa placa não suporta mudança de Entrada de Vídeo.\r"
                                                     "Mensagem: entrada fixa"}));
    }

    // The test-pattern cameras behave as a small board, so that the dialog can be tried without one.
    void testPatternBoardAndItsOwnSettings() {
        CaptureControl control(std::make_unique<TestPatternCameraSource>());
        control.connectDevice(0);
        QTRY_VERIFY_WITH_TIMEOUT(control.hasPicture(), 30000);
        QCOMPARE(control.resolutionCount(), 4);
        QCOMPARE(control.colorFormatCount(), 2);
        QCOMPARE(control.inputCount(), 2);
        QVERIFY(control.hasDriverDialog(1));
        QVERIFY(!control.hasDriverDialog(2));

        // The second input shows the other camera's checkerboard instead of the colour bars.
        QCOMPARE(control.currentFrame().pixelColor(2, 2), QColor(Qt::white));
        control.setCurrentInput(1);
        QTRY_COMPARE_WITH_TIMEOUT(control.currentFrame().pixelColor(2, 2), QColor(20, 60, 120), 30000);

        ScriptedDialogs dialogs;
        dialogs.answerDialog([](QDialog& d) -> int {
            d.findChild<QSlider*>(QStringLiteral("controle1"))->setValue(200);
            d.findChild<QCheckBox*>(QStringLiteral("controle3"))->setChecked(false);
            return QDialog::Accepted;
        });
        control.showDriverDialog(1, QString(), dialogs);
        QCOMPARE(dialogs.prompts().at(0).title, QStringLiteral("Câmera de teste 1"));
        const QList<CameraControl> controls = control.source().controls();
        QCOMPARE(controls.at(0).value, 200);
        QCOMPARE(controls.at(2).value, 0);
        QVERIFY_THROWS_EXCEPTION(Error, control.source().setControl(1, 999));
        control.disconnectDevice();
        QVERIFY(!control.hasDriverDialog(1));
    }

    void rememberedDeviceUnplugged() {
        BoardBench b(2, "[Captura]\nDispositivo=3\n");
        b.connectButton()->click();
        QCOMPARE(b.board->openDevice(), 0);
        QVERIFY(b.dialogs.prompts().empty());
        QVERIFY(b.page->LblStatus()->text().contains(QStringLiteral("não está presente")));
    }
};

QTEST_MAIN(TestCaptureBoard)
#include "test_capture_board.moc"
