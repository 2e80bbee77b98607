/*
 * Drives the main window TfmVelmoSorvan through its editing page on a test laboratory, with
 * ScriptedDialogs answers queued before the action that raises each dialog and its prompts
 * recorded for checking afterwards. Each test builds its own laboratory and window, shows the
 * window and calls handleActivation, then acts through widgets, keys and page methods. It checks
 * the annotation layer, the image view and which tab pgOperacoes shows. The colour-grid test runs
 * twice from its data table, once closing the exam and once opening one over a picture, and
 * compares the picture's bytes before and after the grid's save.
 */
#include "catalogue/model/examcatalogue.h"
#include "catalogue/strip/thumbnailstrip.h"
#include "catalogue/strip/thumbnailtile.h"
#include "data/db/firebird.h"
#include "editing/colour/colourvariations.h"
#include "editing/colour/variationspage.h"
#include "editing/page/editingpage.h"
#include "platform/annotation/annotationlayer.h"
#include "platform/imaging/imageview.h"
#include "tests/support/fixtures.h"
#include "tests/support/laboratory.h"
#include "tests/support/scripteddialogs.h"
#include "workstation/examdialog/examcontrol.h"
#include "workstation/fmvelmosorvan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace sorvan;
using namespace sorvan::workstation;

// The editing page inside the main window: first activation, the window's keys, closing, and an
// image of the exam opened from the strip.
class TestEditingWindow : public QObject {
    Q_OBJECT
private slots:
    // Runs once before any test slot, since every window below reaches the database and needs the
    // Firebird environment prepared from the executable's folder.
    void initTestCase() { data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath()); }

    void firstActivationKeysAndClosing() {
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        // An empty argument list, so no exam is opened at start-up; the later tests pass the exam
        // number 000123.
        TfmVelmoSorvan w({}, lab.programFolder(), dialogs);
        editing::EditingPage* page = w.editingPage();
        QVERIFY(page);
        // Later checks on pgOperacoes' current widget rely on the page sitting on the tab named
        // tsEdicao.
        QCOMPARE(page->parentWidget()->objectName(), QStringLiteral("tsEdicao"));
        AnnotationLayer& layer = page->Notate1();
        QVERIFY(layer.palette().entries().empty()); // built at the first activation, not before
        w.resize(1200, 800);
        w.show();
        // The window must be really active before activation is handled, so handleActivation runs
        // in the same state as a real first focus.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The first activation attaches the layer to the editing view Xpress1 and fills its
        // palette.
        w.handleActivation();
        QCOMPARE(layer.view(), &page->Xpress1());
        const size_t entries = layer.palette().entries().size();
        QVERIFY(entries > 0);
        // A second activation must neither rebuild nor append to the palette, so the entry count
        // stays the same.
        w.handleActivation();
        QCOMPARE(layer.palette().entries().size(), entries);

        QTemporaryDir dir;
        const QString photo = dir.filePath(QStringLiteral("foto.jpg"));
        QVERIFY(test::patternImage(300, 200).save(photo, "JPG"));
        // Another tab is made current first, so the check that opening an image returns to
        // tsEdicao shows a real switch.
        w.pgOperacoes()->setCurrentIndex(1);
        page->AbrirImagemNoEditor(photo);
        QCOMPARE(w.pgOperacoes()->currentWidget()->objectName(), QStringLiteral("tsEdicao"));
        // The element is built in scratch storage and appended to the layer, which returns the id
        // used to select it; the scratch element is then freed. The selection gives Delete
        // something to remove.
        const int e = layer.elements().NewElement();
        layer.elements().SetElementType(e, tool::Ellipse);
        layer.elements().SetElementRect(e, 10, 10, 100, 80);
        const int id = layer.elements().AppendElement(e);
        layer.elements().FreeElement(e);
        layer.SelectItem(layer.CurrentLayer(), id);

        // Delete anywhere in the window deletes the selected annotations.
        w.findChild<QWidget*>("tuAbrirFechar")->setFocus();
        // The key goes to the window while an unrelated button, the exam open/close one, holds
        // focus.
        QTest::keyClick(&w, Qt::Key_Delete);
        QVERIFY(layer.items().empty());

        // Escape on the window returns to the selection tool.
        QTest::mouseClick(page->button(QStringLiteral("SBQuadrado")), Qt::LeftButton);
        // Clicking SBQuadrado sets the rectangle tool, so Escape has a tool to leave.
        QCOMPARE(layer.currentTool(), tool::Rectangle);
        QTest::keyClick(&w, Qt::Key_Escape);
        QCOMPARE(layer.currentTool(), tool::Selection);
        // The toolbar follows the layer: the arrow button SBSeta is checked again.
        QVERIFY(page->button(QStringLiteral("SBSeta"))->isChecked());

        w.close();
        // Closing the window detaches the layer from its view.
        QVERIFY(!layer.view());
    }

    // A click on a thumbnail opens the image in the editing view and offers its annotation file.
    void thumbnailOpensImageWithItsAnnotations() {
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        // The catalogue search below looks for this same file name, so the tile clicked is the one
        // for this picture.
        const QString photo = lab.imageRoot() + "2024/05/000123A21.jpg";
        QDir().mkpath(QFileInfo(photo).path());
        QVERIFY(test::patternImage(200, 150).save(photo));
        {
            // A separate view, layer and dialog set write the annotation file before the window
            // exists, and the block ends them before the window is built, so the window only reads
            // the file.
            ScriptedDialogs other;
            ImageView view;
            AnnotationLayer writer(other);
            view.setFileName(photo);
            writer.AttachToView(&view);
            writer.PrepareLayer();
            const int e = writer.elements().NewElement();
            writer.elements().SetElementType(e, tool::Rectangle);
            writer.elements().SetElementRect(e, 5, 5, 60, 40);
            writer.elements().AppendElement(e);
            writer.elements().FreeElement(e);
            // Saved under the picture's name plus .tif; the window is expected to find it there
            // and ask whether to open it.
            writer.SaveAnnotationFile(photo + ".tif");
        }
        TfmVelmoSorvan w({"000123"}, lab.programFolder(), dialogs);
        w.resize(1200, 800);
        w.show();
        w.handleActivation();
        // A window still to appear opens the exam after its first paint.
        QTRY_VERIFY_WITH_TIMEOUT(w.examControl().isOpen(), 30000);
        const auto& thumbnails = w.thumbnailStrip()->tiles();
        QVERIFY(thumbnails.size() > 2);
        // index stays -1 if no item matches. The same index is then used into the tiles, so tiles
        // and catalogue items must be in the same order.
        int index = -1;
        for (size_t i = 0; i < w.catalogue().items().size(); ++i)
            if (w.catalogue().items()[i].caminho.endsWith(QStringLiteral("000123A21.jpg")))
                index = int(i);
        QVERIFY(index >= 0);
        // Yes answers the question about opening the annotation file, queued before the click that
        // raises it.
        dialogs.answer(QMessageBox::Yes);
        QTest::mouseClick(thumbnails[size_t(index)], Qt::LeftButton);
        editing::EditingPage* page = w.editingPage();
        QCOMPARE(page->Xpress1().ImageWidth(), 200);
        // Exactly one item: the rectangle written above was loaded with the picture.
        QCOMPARE(page->Notate1().items().size(), size_t(1));
        QCOMPARE(dialogs.prompts(ScriptedDialogs::Kind::Message).back().text,
                 QStringLiteral("Há anotação para essa imagem. Deseja abri-la?"));

        // Closing the exam empties the view and the layer.
        w.tuAbrirFechar()->click();
        // The image view and the layer are both emptied by the close.
        QVERIFY(!page->Xpress1().hasImage());
        QVERIFY(page->Notate1().items().empty());
    }

    // Closing the exam, or opening one while the editor holds a picture, takes the window back from
    // the colour grid to the editing page, and the grid forgets its file: its "Salvar" no longer
    // writes the picture of the exam shown before.
    void colourGridDoesNotOutliveTheExam_data() {
        // fechar true starts with exam 000123 and closes it; false starts with no exam and opens
        // 000123 while the editor holds a picture.
        QTest::addColumn<bool>("fechar");
        QTest::newRow("exam closed") << true;
        QTest::newRow("exam opened over a picture from the file viewer") << false;
    }
    void colourGridDoesNotOutliveTheExam() {
        QFETCH(bool, fechar);
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        // Only the closing case starts with an exam, since it needs one to close.
        TfmVelmoSorvan w(fechar ? QStringList{"000123"} : QStringList{}, lab.programFolder(), dialogs);
        w.resize(1200, 800);
        w.show();
        w.handleActivation();
        if (fechar)
            QTRY_VERIFY_WITH_TIMEOUT(w.examControl().isOpen(), 30000);
        QTemporaryDir dir;
        const QString photo = dir.filePath(QStringLiteral("paciente_anterior.bmp"));
        QVERIFY(test::patternImage(200, 150).save(photo));
        // The picture's bytes are kept so the end of the test can show the grid's save left the
        // file unchanged.
        const QByteArray before = [&] {
            QFile f(photo);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        editing::EditingPage* page = w.editingPage();
        page->AbrirImagemNoEditor(photo);
        // JvXPButton1Click leads from the editor to the colour grid on tab tsCorVisualizar.
        page->JvXPButton1Click();
        QCOMPARE(w.pgOperacoes()->currentWidget()->objectName(), QStringLiteral("tsCorVisualizar"));
        editing::VariationsPage& grid = page->variationsPage();
        // A brightness variation is chosen and a cell clicked, so the grid holds a change it could
        // save.
        grid.cbCorAlterarChange(editing::ColourVariations::Brightness);
        grid.Xpress2Click(1);

        if (fechar)
            w.tuAbrirFechar()->click();
        else
            w.examControl().AbrirExame(QStringLiteral("000123"));
        QCOMPARE(w.examControl().isOpen(), !fechar);
        // Yes is queued in case the save asks, so a false result comes from the grid having no
        // file, not from a declined question.
        dialogs.answer(QMessageBox::Yes);
        const bool written = grid.JvXPButton12Click();
        QFile f(photo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before); // the previous exam's picture is not rewritten
        QVERIFY(!written);
        QCOMPARE(w.pgOperacoes()->currentWidget()->objectName(), QStringLiteral("tsEdicao"));
        QVERIFY(grid.file().isEmpty());
    }
};

QTEST_MAIN(TestEditingWindow)
#include "test_editing_window.moc"
