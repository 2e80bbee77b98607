// Hands-free capture: the capture key taken from every control of an active window that shows a
// capture page, once per press, and the camera's snapshot button read from its input events.
#include "platform/input/camerabutton.h"
#include "platform/input/capturekey.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <cerrno>
#include <linux/input-event-codes.h>

using namespace sorvan;

namespace {

// A window with a text field (the legend), a capture button and another control, as a capture page
// shows them; `capturePageShown` says whether the page is the one shown.
struct Bench {
    QWidget window;
    QLineEdit* legend = new QLineEdit(&window);
    QPushButton* capture = new QPushButton(QStringLiteral("Capturar"), &window);
    QCheckBox* other = new QCheckBox(QStringLiteral("Outro"), &window);
    bool capturePageShown = true;
    int clicks = 0;
    CaptureKeyFilter filter{&window,
                            [this]() -> QAbstractButton* { return capturePageShown ? capture : nullptr; }};

    explicit Bench(const QString& key) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(legend);
        layout->addWidget(capture);
        layout->addWidget(other);
        QObject::connect(capture, &QPushButton::clicked, [this] { ++clicks; });
        filter.setKey(captureKeyFromText(key));
        window.show();
        window.activateWindow();
    }
    bool active() { return QTest::qWaitForWindowActive(&window); }
    // The key as the keyboard sends it: a press (maybe repeated while held) and a release.
    static void send(QWidget* to, QEvent::Type type, QKeyCombination key, bool autoRepeat = false,
                     const QString& text = {}) {
        QKeyEvent event(type, key.key(), key.keyboardModifiers(), text, autoRepeat);
        QApplication::sendEvent(to, &event);
    }
};

// Input events of a camera that exists only here.
class ScriptedReader final : public InputEventReader {
public:
    void send(int type, int code, int value) { emit eventRead(InputEvent{type, code, value}); }
    void unplug() { emit lost(); }
};

} // namespace

class TestInput : public QObject {
    Q_OBJECT
private slots:
    void keyText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored"); // what the choice is stored as, empty: no key
        QTest::newRow("a function key") << "F9"
                                        << "F9";
        QTest::newRow("a letter with a modifier") << "Ctrl+B"
                                                  << "Ctrl+B";
        QTest::newRow("nothing") << ""
                                 << "";
        QTest::newRow("a modifier alone is no key") << "Shift"
                                                    << "";
        QTest::newRow("two keys are no key") << "F9, F10"
                                             << "";
        QTest::newRow("unknown text") << "Pedal do pé"
                                      << "";
    }
    void keyText() {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QCOMPARE(captureKeyText(captureKeyFromText(text)), stored);
    }

    // Whatever has the focus, the key runs the capture button and is never typed; held down it
    // captures once; let go and pressed again it captures again.
    void keyCapturesOncePerPress_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("focus"); // 0 the legend, 1 the capture button, 2 another control
        QTest::newRow("a letter in the legend") << "B" << 0;
        QTest::newRow("a function key on the button") << "F9" << 1;
        QTest::newRow("with a modifier on another control") << "Ctrl+Space" << 2;
    }
    void keyCapturesOncePerPress() {
        QFETCH(QString, key);
        QFETCH(int, focus);
        Bench b(key);
        QVERIFY(b.active());
        QWidget* focused = focus == 0   ? static_cast<QWidget*>(b.legend)
                           : focus == 1 ? static_cast<QWidget*>(b.capture)
                                        : static_cast<QWidget*>(b.other);
        focused->setFocus();
        const QKeyCombination k = captureKeyFromText(key);
        QSignalSpy triggered(&b.filter, &CaptureKeyFilter::triggered);

        Bench::send(focused, QEvent::KeyPress, k, false, key.size() == 1 ? key.toLower() : QString());
        for (int i = 0; i < 5; ++i) // the keyboard repeats a key held down
            Bench::send(focused, QEvent::KeyPress, k, true, key.size() == 1 ? key.toLower() : QString());
        Bench::send(focused, QEvent::KeyPress, k, false); // a pedal that says nothing of repeats
        QTRY_COMPARE(b.clicks, 1);
        Bench::send(focused, QEvent::KeyRelease, k);
        QCOMPARE(triggered.size(), 1);
        QCOMPARE(b.legend->text(), QString());
        QCOMPARE(b.other->isChecked(), false);

        QTest::keyClick(focused, k.key(), k.keyboardModifiers());
        QTRY_COMPARE(b.clicks, 2);
        QCOMPARE(b.legend->text(), QString());
    }

    // Elsewhere the key is an ordinary key: on a page without capture, with the window inactive (a
    // dialog of the capture in front), and with no key chosen.
    void keyIgnored_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("capturePage");
        QTest::addColumn<bool>("windowActive");
        QTest::newRow("another page") << "B" << false << true;
        QTest::newRow("window inactive") << "B" << true << false;
        QTest::newRow("no key chosen") << "" << true << true;
    }
    void keyIgnored() {
        QFETCH(QString, key);
        QFETCH(bool, capturePage);
        QFETCH(bool, windowActive);
        Bench b(key);
        b.capturePageShown = capturePage;
        QVERIFY(b.active());
        QLineEdit elsewhere; // another window of the program
        if (!windowActive) {
            elsewhere.show();
            elsewhere.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        }
        QLineEdit* target = windowActive ? b.legend : &elsewhere;
        target->setFocus();
        QTest::keyClicks(target, QStringLiteral("b"));
        QCOMPARE(target->text(), QStringLiteral("b"));
        QCOMPARE(b.clicks, 0);
        if (!capturePage || !windowActive) { // the camera's button is not taken either
            QVERIFY(!b.filter.trigger());
            QCoreApplication::processEvents();
            QCOMPARE(b.clicks, 0);
        }
    }

    // A shortcut of the window on the same key does not run instead of the capture.
    void keyWinsOverAShortcut() {
        Bench b(QStringLiteral("Del"));
        auto* remove = new QAction(&b.window);
        remove->setShortcut(QKeySequence(Qt::Key_Delete));
        b.window.addAction(remove);
        QSignalSpy removed(remove, &QAction::triggered);
        QVERIFY(b.active());
        b.other->setFocus();
        QTest::keyClick(b.other, Qt::Key_Delete);
        QTRY_COMPARE(b.clicks, 1);
        QCOMPARE(removed.size(), 0);
        b.capturePageShown = false; // elsewhere the shortcut is the window's again
        QTest::keyClick(b.other, Qt::Key_Delete);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(b.clicks, 1);
    }

    // The dialog takes the pedal's key as it is pressed, Escape still closes it, "Nenhuma" clears it.
    void dialogTakesThePressedKey() {
        CaptureKeyDialog dialog(QStringLiteral("F9"), true);
        QCOMPARE(dialog.keyText(), QStringLiteral("F9"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.keyField()->setFocus();
        QTest::keyClick(dialog.keyField(), Qt::Key_Return);
        QCOMPARE(dialog.keyText(), QStringLiteral("Return"));
        QVERIFY(dialog.isVisible()); // Enter was taken as the key, not as OK
        QTest::keyClick(dialog.keyField(), Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(dialog.keyText(), QStringLiteral("Ctrl+Alt+P"));
        QTest::keyClick(dialog.keyField(), Qt::Key_Shift); // a modifier alone changes nothing
        QCOMPARE(dialog.keyText(), QStringLiteral("Ctrl+Alt+P"));
        dialog.findChild<QPushButton*>(QStringLiteral("buTeclaNenhuma"))->click();
        QCOMPARE(dialog.keyText(), QString());
        dialog.soundBox()->setChecked(false);
        QVERIFY(!dialog.shutterSound());
        QTest::keyClick(dialog.keyField(), Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // The button's events: a press is the key going down; the kernel's repeats while it is held, the
    // release and other keys count nothing.
    void cameraButtonEventPath() {
        ScriptedReader* reader = nullptr;
        QStringList opened;
        CameraButton button(
            [](const QString& video) {
                return video == QLatin1String("/dev/video2") ? QStringLiteral("/dev/input/event7")
                                                             : QString();
            },
            [&](const QString& node, QString*, int*) {
                opened << node;
                auto r = std::make_unique<ScriptedReader>();
                reader = r.get();
                return std::unique_ptr<InputEventReader>(std::move(r));
            });
        QSignalSpy pressed(&button, &CameraButton::pressed);
        button.watch(QStringLiteral("/dev/video0")); // a camera without a button
        QVERIFY(opened.isEmpty());
        button.watch(QStringLiteral("/dev/video2"));
        button.watch(QStringLiteral("/dev/video2")); // the same camera: nothing opened again
        QCOMPARE(opened, QStringList{QStringLiteral("/dev/input/event7")});
        QCOMPARE(button.node(), QStringLiteral("/dev/input/event7"));

        reader->send(EV_KEY, KEY_CAMERA, 1);
        reader->send(EV_SYN, SYN_REPORT, 0);
        reader->send(EV_KEY, KEY_CAMERA, 2);
        reader->send(EV_KEY, KEY_CAMERA, 2);
        reader->send(EV_KEY, KEY_CAMERA, 0);
        QCOMPARE(pressed.size(), 1);
        reader->send(EV_KEY, KEY_VOLUMEUP, 1); // another key of the camera
        reader->send(EV_KEY, KEY_CAMERA, 1);
        reader->send(EV_KEY, KEY_CAMERA, 1); // a down without its up (events dropped) is the same press
        QCOMPARE(pressed.size(), 2);

        reader->unplug();
        QTRY_VERIFY(button.node().isEmpty());
        button.watch(QStringLiteral("/dev/video2")); // plugged again and connected
        QCOMPARE(opened.size(), 2);
    }

    // A button the user may not read is said once, and capture goes on without it.
    void cameraButtonWithoutPermission() {
        int opens = 0;
        CameraButton button([](const QString&) { return QStringLiteral("/dev/input/event3"); },
                            [&](const QString&, QString* error, int* code) {
                                ++opens;
                                *error = QStringLiteral("Permission denied");
                                *code = EACCES;
                                return std::unique_ptr<InputEventReader>();
                            });
        QSignalSpy unavailable(&button, &CameraButton::unavailable);
        button.watch(QStringLiteral("/dev/video0"));
        button.watch(QStringLiteral("/dev/video0"));
        QCOMPARE(unavailable.size(), 1);
        QCOMPARE(unavailable.at(0).at(0).toString(),
                 QStringLiteral(
                     "O botão da câmera não pode ser usado: sem permissão para ler /dev/input/event3 (o "
                     "usuário precisa pertencer ao grupo \"input\")."));
        QCOMPARE(button.node(), QString());
    }

    // The real lookup, on this machine's device tree: a name that is no video device, or a camera that
    // is not on USB, has no button (the test-pattern cameras, a missing node).
    void cameraButtonNodeOfNoCamera_data() {
        QTest::addColumn<QString>("video");
        QTest::newRow("empty") << "";
        QTest::newRow("missing") << "/dev/video-none";
        QTest::newRow("a file") << QCoreApplication::applicationFilePath();
        QTest::newRow("a character device that is no camera") << "/dev/null";
    }
    void cameraButtonNodeOfNoCamera() {
        QFETCH(QString, video);
        QCOMPARE(cameraButtonNode(video), QString());
    }
};

QTEST_MAIN(TestInput)
#include "test_input.moc"
