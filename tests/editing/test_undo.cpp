// Undo and redo in the editor: every kind of change to the picture and its annotations, the end of the
// history, its memory bound, the buttons and the keys.
#include "editing/colour/colourcorrection.h"
#include "editing/geometry/geometryediting.h"
#include "editing/page/editingcontroller.h"
#include "editing/page/editingpage.h"
#include "editing/saving/imagesaving.h"
#include "platform/annotation/annotationlayer.h"
#include "platform/imaging/edithistory.h"
#include "platform/imaging/imageview.h"
#include "tests/editing/editingbench.h"
#include "tests/support/fixtures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <array>

using namespace sorvan;
using namespace sorvan::editing;

namespace {

// Everything undo must put back: the pixels, every item (geometry, style, text, id, stacking),
// what the colour sliders show and the picture's scale.
struct State {
    QImage picture;
    std::vector<ItemData> items;
    std::array<int, 6> sliders{};
    double pixelsPerMm = 0;
};

// A noise picture: nothing for the deflater to find, so a stored copy costs its raw size.
QImage noise(int w, int h, QImage::Format format = QImage::Format_RGB32) {
    QImage picture(w, h, format);
    QRandomGenerator random(7);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const quint32 v = random.generate();
            row[x] = format == QImage::Format_RGB32 ? (v | 0xFF000000u) : qPremultiply(v);
        }
    }
    return picture;
}

// The editing page with a small picture open (a pattern with a red mark) and two items on it: a
// rectangle around the mark and a stamp with its text.
struct Bench : test::EditingBench {
    QString file;
    int rectangle = 0, text = 0;

    explicit Bench(const QImage& picture = markedPattern(), int undoMemoryMB = 0) {
        if (undoMemoryMB > 0)
            QSettings(dir.filePath(QStringLiteral("usuario.ini")), QSettings::IniFormat)
                .setValue(QStringLiteral("UndoMemoryMB"), undoMemoryMB);
        file = dir.filePath(QStringLiteral("foto.bmp"));
        if (!picture.save(file))
            qFatal("cannot write %s", qPrintable(file));
        page.AbrirImagemNoEditor(file);
        view().document().setPixelsPerMm(10); // as a calibrated capture has: a resize changes it
        rectangle = layer().AppendItem(tool::Rectangle, QRect(90, 50, 21, 21));
        layer().tools().setDefaultStampText(QStringLiteral("Nota"));
        text = layer().AppendItem(tool::Stamp, QRect(180, 150, 100, 30));
        history().clear(); // the two items are where the cases start
    }
    static QImage markedPattern() {
        QImage picture = test::patternImage(320, 240);
        QPainter p(&picture);
        p.fillRect(QRect(96, 56, 9, 9), Qt::red);
        return picture;
    }
    EditHistory& history() { return controller().history(); }
    QWidget* port() { return view().viewport(); }
    QPoint at(const QPointF& imagePos) { return view().mapToView(imagePos).toPoint(); }
    void drag(const QPointF& from, const QPointF& to) {
        QTest::mousePress(port(), Qt::LeftButton, {}, at(from));
        QTest::mouseMove(port(), at((from + to) / 2));
        QTest::mouseMove(port(), at(to));
        QTest::mouseRelease(port(), Qt::LeftButton, {}, at(to));
    }
    void click(const QPointF& p) { QTest::mouseClick(port(), Qt::LeftButton, {}, at(p)); }
    QRectF frameOf(int id) { return layer().store().find(id)->frame(); }
    bool corrected() {
        return QTest::qWaitFor([this] { return !controller().colourCorrection().inProgress(); }, 60000);
    }
    State state() {
        State s{view().image().convertToFormat(QImage::Format_RGB32), layer().items(), {}};
        for (int i = 0; i < 6; ++i)
            s.sliders[size_t(i)] = page.colourSlider(i)->value();
        s.pixelsPerMm = view().document().pixelsPerMm();
        return s;
    }
    QToolButton* barButton(const char* name) {
        return page.findChild<QToolButton*>(QString::fromLatin1(name));
    }
};

void compareStates(const State& actual, const State& expected) {
    QCOMPARE(actual.picture, expected.picture);
    QCOMPARE(actual.items.size(), expected.items.size());
    for (size_t i = 0; i < actual.items.size(); ++i)
        QVERIFY2(actual.items[i] == expected.items[i], qPrintable(QStringLiteral("item %1").arg(i)));
    QCOMPARE(actual.sliders, expected.sliders);
    QCOMPARE(actual.pixelsPerMm, expected.pixelsPerMm);
}

// Each action as the user does it, after what it needs set up first (`prepare`).
void prepare(Bench& b, const QString& action) {
    if (action == QLatin1String("crop")) {
        b.press("SBcrop");
        // The frame's corners dragged inwards, as the user fits it (each drag a step of its own).
        const int frame = b.controller().geometryEditing().cropFrame();
        b.drag(b.frameOf(frame).topLeft(), QPointF(40, 30));
        b.drag(b.frameOf(frame).bottomRight(), QPointF(240, 180));
        QCOMPARE(b.frameOf(frame), QRectF(40, 30, 200, 150));
    } else if (action == QLatin1String("second colour correction")) {
        b.page.colourSlider(0)->setValue(20);
        QVERIFY(b.corrected());
    } else if (action == QLatin1String("text typed")) {
        QTest::mouseDClick(b.port(), Qt::LeftButton, {}, b.at(b.frameOf(b.text).center()));
        QVERIFY(b.layer().textEditing().editor());
    }
}

void act(Bench& b, const QString& action) {
    if (action == QLatin1String("item added")) {
        b.layer().AppendItem(tool::Ellipse, QRect(20, 20, 40, 30));
    } else if (action == QLatin1String("item deleted")) {
        b.click(b.frameOf(b.rectangle).center());
        b.page.deleteAnnotations();
    } else if (action == QLatin1String("item moved by a drag")) {
        b.drag(b.frameOf(b.rectangle).center(), b.frameOf(b.rectangle).center() + QPointF(30, 20));
    } else if (action == QLatin1String("item resized by its handle")) {
        b.click(b.frameOf(b.rectangle).center());
        b.drag(b.frameOf(b.rectangle).bottomRight(), b.frameOf(b.rectangle).bottomRight() + QPointF(25, 15));
    } else if (action == QLatin1String("item nudged by a key")) {
        b.click(b.frameOf(b.rectangle).center());
        QTest::keyClick(&b.view(), Qt::Key_Right, Qt::ShiftModifier);
    } else if (action == QLatin1String("text typed")) {
        QTest::keyClicks(b.layer().textEditing().editor(), QStringLiteral("Laudo"));
        QTest::keyClick(b.layer().textEditing().editor(), Qt::Key_Return, Qt::ControlModifier);
    } else if (action == QLatin1String("text drawn and typed")) {
        b.press("SBLetra");
        b.click(QPointF(20, 200));
        QTest::keyClicks(b.layer().textEditing().editor(), QStringLiteral("Biopsia"));
        QTest::keyClick(b.layer().textEditing().editor(), Qt::Key_Return, Qt::ControlModifier);
    } else if (action == QLatin1String("items pasted")) {
        b.click(b.frameOf(b.rectangle).center());
        QTest::mouseClick(b.barButton("sbCopiar"), Qt::LeftButton);
        QTest::mouseClick(b.barButton("sbColar"), Qt::LeftButton);
    } else if (action == QLatin1String("quarter turn")) {
        b.press("SBRodar");
    } else if (action == QLatin1String("mirror")) {
        b.press("SBFlip");
    } else if (action == QLatin1String("crop")) {
        QTest::mouseClick(b.page.button(QStringLiteral("sbCropFinal")), Qt::LeftButton);
    } else if (action == QLatin1String("resize")) {
        b.page.findChild<QSpinBox*>(QStringLiteral("edTamanhoNovo"))->setValue(60);
        QTest::mouseClick(b.page.findChild<QWidget*>(QStringLiteral("JvXPButton6")), Qt::LeftButton);
    } else if (action == QLatin1String("colour correction")) {
        b.page.colourSlider(3)->setValue(40); // hue
        QVERIFY(b.corrected());
    } else if (action == QLatin1String("second colour correction")) {
        b.page.colourSlider(1)->setValue(-30); // contrast, with the brightness still at 20
        QVERIFY(b.corrected());
    } else if (action == QLatin1String("merge into the picture")) {
        b.layer().MergeIntoImage(24);
    }
}

} // namespace

class TestUndo : public QObject {
    Q_OBJECT
private slots:
    // Every kind of change, undone and redone: after undo the picture, every item and the sliders are
    // as before it; after redo, as after it; and undo works again after redo. Each is one step, named
    // as the undo button says it.
    void undoAndRedo_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("passo");
        QTest::newRow("item added") << "item added"
                                    << "incluir anotação";
        QTest::newRow("item deleted") << "item deleted"
                                      << "excluir anotação";
        QTest::newRow("item moved by a drag") << "item moved by a drag"
                                              << "mover anotação";
        QTest::newRow("item resized by its handle") << "item resized by its handle"
                                                    << "redimensionar anotação";
        QTest::newRow("item nudged by a key") << "item nudged by a key"
                                              << "mover anotação";
        QTest::newRow("text typed into a text item") << "text typed"
                                                     << "editar texto";
        QTest::newRow("text drawn and typed: one step") << "text drawn and typed"
                                                        << "incluir anotação";
        QTest::newRow("items pasted") << "items pasted"
                                      << "colar anotações";
        QTest::newRow("quarter turn, items following") << "quarter turn"
                                                       << "girar em 90";
        QTest::newRow("mirror, items following") << "mirror"
                                                 << "espelho";
        QTest::newRow("crop, frame removed and items following") << "crop"
                                                                 << "cortar";
        QTest::newRow("resize, items following") << "resize"
                                                 << "redimensionar a imagem";
        QTest::newRow("colour correction") << "colour correction"
                                           << "correção de cor";
        QTest::newRow("second colour correction on one base") << "second colour correction"
                                                              << "correção de cor";
        QTest::newRow("merge into the picture") << "merge into the picture"
                                                << "unir anotações à imagem";
    }
    void undoAndRedo() {
        QFETCH(QString, action);
        QFETCH(QString, passo);
        Bench b;
        prepare(b, action);
        if (QTest::currentTestFailed())
            return;
        const State before = b.state();
        const int steps = b.history().undoCount();
        act(b, action);
        if (QTest::currentTestFailed())
            return;
        const State after = b.state();
        QVERIFY(after.picture != before.picture || !(after.items == before.items));
        QCOMPARE(b.history().undoCount(), steps + 1);
        QCOMPARE(b.history().undoText(), passo);

        b.controller().undo();
        compareStates(b.state(), before);
        QCOMPARE(b.history().redoText(), passo);
        b.controller().redo();
        compareStates(b.state(), after);
        b.controller().undo();
        compareStates(b.state(), before);
        QCOMPARE(b.history().undoCount(), steps);
    }

    // Undo goes back step by step through mixed kinds, and redo forward again, to the same pixels.
    void severalStepsBackAndForth() {
        Bench b;
        const State start = b.state();
        b.press("SBRodar");
        b.page.colourSlider(0)->setValue(25);
        QVERIFY(b.corrected());
        b.drag(b.frameOf(b.rectangle).center(), b.frameOf(b.rectangle).center() + QPointF(10, 10));
        b.press("SBFlip");
        const State end = b.state();
        QCOMPARE(b.history().undoCount(), 4);
        for (int i = 0; i < 4; ++i)
            b.controller().undo();
        compareStates(b.state(), start);
        QVERIFY(!b.history().canUndo());
        for (int i = 0; i < 4; ++i)
            b.controller().redo();
        compareStates(b.state(), end);
        // A new change after an undo leaves nothing to redo.
        b.controller().undo();
        b.layer().AppendItem(tool::Ellipse, QRect(5, 5, 10, 10));
        QVERIFY(!b.history().canRedo());
    }

    // Opening another image, closing the exam and saving end the history.
    void historyEnds_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("opening another image") << "open";
        QTest::newRow("closing the exam") << "close";
        QTest::newRow("saving") << "save";
        QTest::newRow("saving the items apart") << "saveItems";
    }
    void historyEnds() {
        QFETCH(QString, how);
        Bench b;
        b.press("SBRodar");
        b.layer().AppendItem(tool::Ellipse, QRect(20, 20, 40, 30));
        b.controller().undo();
        QVERIFY(b.history().canUndo() && b.history().canRedo());
        if (how == QLatin1String("open")) {
            const QString other = b.dir.filePath(QStringLiteral("outra.bmp"));
            QVERIFY(test::patternImage(100, 80).save(other));
            b.page.AbrirImagemNoEditor(other);
        } else if (how == QLatin1String("close")) {
            b.page.LimparEditor();
        } else if (how == QLatin1String("save")) {
            b.dialogs.answer(QMessageBox::Yes);
            QVERIFY(b.controller().saving().JvXPButton2Click());
        } else {
            b.dialogs.answer(QMessageBox::Yes);
            b.dialogs.answerText(b.dir.filePath(QStringLiteral("copia.bmp")));
            QVERIFY(b.controller().saving().JvXPButton4Click());
        }
        QVERIFY(!b.history().canUndo());
        QVERIFY(!b.history().canRedo());
        QVERIFY(!b.barButton("sbDesfazer")->isEnabled());
        QVERIFY(!b.barButton("sbRefazer")->isEnabled());
        QCOMPARE(b.history().memoryUsed(), qint64(0));
    }

    // A save that fails takes its merge back through the history, and leaves nothing to redo.
    void failedSaveLeavesNoStep() {
        Bench b;
        b.press("SBRodar");
        const State before = b.state();
        QVERIFY(QFile::remove(b.file));
        QVERIFY(QDir().mkdir(b.file)); // a folder where the file goes: the write fails
        b.dialogs.answer(QMessageBox::Yes);
        QVERIFY(!b.controller().saving().JvXPButton2Click());
        compareStates(b.state(), before);
        QVERIFY(!b.history().canRedo());
        QCOMPARE(b.history().undoText(), QStringLiteral("girar em 90"));
    }

    // Beyond the user's bound the oldest steps go: what is left stays within it and still undoes.
    void memoryBoundDropsTheOldest() {
        // Each cut keeps the picture it replaced; noise keeps its three colour bytes per pixel (only the
        // alpha byte is left out): 470 x 470, then 468 x 468, then 466 x 466 pixels, about 0.63 MB each.
        // The bound is 1 MB: one cut fits, two do not.
        Bench b(noise(470, 470), 1);
        QCOMPARE(b.history().memoryLimit(), qint64(1024 * 1024));
        for (int i = 0; i < 3; ++i) {
            b.press("SBcrop"); // the frame one pixel in from each edge
            QTest::mouseClick(b.page.button(QStringLiteral("sbCropFinal")), Qt::LeftButton);
            QVERIFY(b.history().memoryUsed() <= b.history().memoryLimit());
        }
        QCOMPARE(b.view().image().size(), QSize(464, 464));
        QVERIFY(b.history().memoryUsed() >= 466 * 466 * 3);
        // Only the last cut (with its frame) is left.
        QCOMPARE(b.history().undoCount(), 2);
        b.controller().undo();
        b.controller().undo();
        QCOMPARE(b.view().image().size(), QSize(466, 466));
        QVERIFY(!b.history().canUndo());
        QVERIFY(!b.barButton("sbDesfazer")->isEnabled());
        b.controller().redo();
        b.controller().redo();
        QCOMPARE(b.view().image().size(), QSize(464, 464));
    }

    // Stored pictures come back pixel for pixel; a photograph-like one is kept in less than its size,
    // noise raw.
    void storedPixels_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<bool>("smaller");
        QTest::newRow("pattern, opaque") << test::patternImage(301, 203) << true;
        QTest::newRow("pattern with alpha")
            << test::patternImage(301, 203).convertToFormat(QImage::Format_ARGB32_Premultiplied) << true;
        QTest::newRow("noise, opaque: the alpha byte left out") << noise(150, 90) << true;
        QTest::newRow("noise with alpha") << noise(150, 90, QImage::Format_ARGB32_Premultiplied) << false;
        QTest::newRow("a picture of another format")
            << test::patternImage(64, 48).convertToFormat(QImage::Format_Grayscale8) << false;
    }
    void storedPixels() {
        QFETCH(QImage, picture);
        QFETCH(bool, smaller);
        const StoredPixels stored(picture);
        QCOMPARE(stored.image(), picture);
        QCOMPARE(stored.image().format(), picture.format());
        QCOMPARE(stored.bytes() < picture.sizeInBytes(), smaller);
        QVERIFY(stored.bytes() <= picture.sizeInBytes());
    }

    // The buttons are enabled only with something to undo or redo, and say what in their tip and to
    // screen readers.
    void buttonsFollowTheHistory() {
        Bench b;
        QToolButton* undo = b.barButton("sbDesfazer");
        QToolButton* redo = b.barButton("sbRefazer");
        QVERIFY(undo && redo);
        QCOMPARE(undo->text(), QStringLiteral("Desfazer"));
        QCOMPARE(redo->text(), QStringLiteral("Refazer"));
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        QCOMPARE(undo->toolTip(), QStringLiteral("Desfazer"));
        QVERIFY(!undo->accessibleName().isEmpty());

        b.press("SBRodar");
        QVERIFY(undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        QCOMPARE(undo->toolTip(), QStringLiteral("Desfazer: girar em 90"));
        QCOMPARE(undo->accessibleDescription(), QStringLiteral("Desfazer: girar em 90"));

        QTest::mouseClick(undo, Qt::LeftButton);
        QVERIFY(!undo->isEnabled());
        QVERIFY(redo->isEnabled());
        QCOMPARE(redo->toolTip(), QStringLiteral("Refazer: girar em 90"));
        QCOMPARE(redo->accessibleDescription(), QStringLiteral("Refazer: girar em 90"));
        QCOMPARE(b.view().image().size(), QSize(320, 240));

        QTest::mouseClick(redo, Qt::LeftButton);
        QCOMPARE(b.view().image().size(), QSize(240, 320));
        QCOMPARE(b.page.findChild<QLabel*>(QStringLiteral("lbTamanhoAtual"))->text(),
                 QStringLiteral("240 x 320"));
    }

    // Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y with the focus in the view; while a text item is being edited,
    // Ctrl+Z is the text editor's own.
    void keys() {
        Bench b;
        b.page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&b.page));
        b.press("SBRodar");
        b.press("SBFlip");
        b.view().setFocus();
        QVERIFY(b.view().hasFocus());
        QTest::keyClick(&b.view(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(b.history().undoCount(), 1);
        QTest::keyClick(&b.view(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(b.history().undoCount(), 0);
        QCOMPARE(b.view().image().size(), QSize(320, 240));
        QTest::keyClick(&b.view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(b.history().undoCount(), 1);
        QTest::keyClick(&b.view(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(b.history().undoCount(), 2);

        // Typing in a text item: Ctrl+Z takes back the typing inside the editor, not a step.
        const QImage picture = b.view().image();
        QTest::mouseDClick(b.port(), Qt::LeftButton, {}, b.at(b.frameOf(b.text).center()));
        QPlainTextEdit* editor = b.layer().textEditing().editor();
        QVERIFY(editor);
        QVERIFY(editor->hasFocus());
        QTest::keyClicks(editor, QStringLiteral("xyz"));
        QCOMPARE(editor->toPlainText(), QStringLiteral("xyz"));
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(b.layer().textEditing().editor(), editor);
        QVERIFY(editor->toPlainText() != QStringLiteral("xyz"));
        QCOMPARE(b.history().undoCount(), 2);
        QVERIFY(!b.history().canRedo());
        QCOMPARE(b.view().image(), picture);
    }
};

QTEST_MAIN(TestUndo)
#include "test_undo.moc"
