// Colour correction and the variation grid, geometry with the annotations following it, and saving.
#include "editing/colour/colourcorrection.h"
#include "editing/colour/variationspage.h"
#include "editing/geometry/geometryediting.h"
#include "editing/page/editingcontroller.h"
#include "editing/page/editingpage.h"
#include "editing/saving/imagesaving.h"
#include "platform/annotation/annotationlayer.h"
#include "platform/imaging/colourops.h"
#include "platform/imaging/imageio.h"
#include "platform/imaging/imageops.h"
#include "platform/imaging/imageview.h"
#include "platform/jpeg/jpeg.h"
#include "tests/editing/editingbench.h"
#include "tests/support/fixtures.h"
#include "tests/support/scripteddialogs.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <csignal>
#include <sys/resource.h>

using namespace sorvan;
using namespace sorvan::editing;

namespace {

const QRgb kRed = qRgb(255, 0, 0);

// The editing page with a picture open: a pattern with a red 9 x 9 mark centred on (100, 60).
struct Bench : test::EditingBench {
    QString file;

    explicit Bench(int w = 640, int h = 480, const QString& nome = QStringLiteral("foto.bmp")) {
        QImage picture = test::patternImage(w, h);
        {
            QPainter p(&picture);
            p.fillRect(QRect(96, 56, 9, 9), kRed);
        }
        file = dir.filePath(nome);
        if (!picture.save(file))
            qFatal("cannot write %s", qPrintable(file));
        page.AbrirImagemNoEditor(file);
    }
    GeometryEditing& geometryEditing() { return controller().geometryEditing(); }
    QString caption(const char* nome) { return page.findChild<QLabel*>(QString::fromLatin1(nome))->text(); }
    // A released slider at `value`, as the keyboard leaves it, without waiting for the result.
    void releaseWithoutWaiting(int slider, int value) { page.colourSlider(slider)->setValue(value); }
    // The corrections asked for so far are shown (they are worked on away from the UI thread).
    bool corrected() {
        return QTest::qWaitFor([this] { return !controller().colourCorrection().inProgress(); }, 60000);
    }
    // A released slider, and its result shown.
    bool release(int slider, int value) {
        releaseWithoutWaiting(slider, value);
        return corrected();
    }
};

QImage withoutAlpha(const QImage& i) {
    return i.convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestImageEditing : public QObject {
    Q_OBJECT
private slots:
    // The grid's values and labels, as the characteristic, the step and the clicks set them.
    void gridValuesAndLabels_data() {
        QTest::addColumn<int>("caracteristica");
        QTest::addColumn<int>("passo");
        QTest::addColumn<QList<int>>("cliques");
        QTest::addColumn<QList<int>>("valores"); // XpCentro, Xpress2 .. Xpress7
        QTest::addColumn<QString>("superior");
        QTest::addColumn<QString>("inferior");
        QTest::newRow("Brilho, step 5")
            << 0 << 5 << QList<int>{} << QList<int>{0, 15, 10, 5, -5, -10, -15} << "Extremo superior: 15"
            << "Extremo inferior: -15";
        QTest::newRow("Gamma starts at 100")
            << 2 << 5 << QList<int>{} << QList<int>{100, 115, 110, 105, 95, 90, 85} << "Extremo superior: 115"
            << "Extremo inferior: 85";
        QTest::newRow("top left with C 0 and step 10")
            << 3 << 10 << QList<int>{1} << QList<int>{30, 60, 50, 40, 20, 10, 0} << "Extremo superior: 60"
            << "Extremo inferior: 0";
        QTest::newRow("bottom right twice, beyond the sliders")
            << 4 << 10 << QList<int>{6, 6} << QList<int>{-60, -30, -40, -50, -70, -80, -90}
            << "Extremo superior: -30"
            << "Extremo inferior: -90";
        QTest::newRow("the centre does nothing")
            << 5 << 5 << QList<int>{0} << QList<int>{0, 15, 10, 5, -5, -10, -15} << "Extremo superior: 15"
            << "Extremo inferior: -15";
    }
    void gridValuesAndLabels() {
        QFETCH(int, caracteristica);
        QFETCH(int, passo);
        QFETCH(QList<int>, cliques);
        QFETCH(QList<int>, valores);
        ScriptedDialogs dialogs;
        VariationsPage page(dialogs);
        page.findChild<QSpinBox*>(QStringLiteral("edCorVariar"))->setValue(passo);
        page.cbCorAlterarChange(caracteristica);
        for (int cell : cliques)
            page.Xpress2Click(cell);
        for (int i = 0; i < ColourVariations::kCells; ++i)
            QCOMPARE(page.variations().value(i), valores[i]);
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("lbCorValor"))->text(), QString::number(valores[0]));
        QTEST(page.findChild<QLabel*>(QStringLiteral("lbCorSup"))->text(), "superior");
        QTEST(page.findChild<QLabel*>(QStringLiteral("lbCorInferior"))->text(), "inferior");
    }

    // The cells come from one reduced copy of the stored file, each at its own value; gamma at 0 or
    // below acts as the smallest gamma, values beyond +-100 as the range's end.
    void gridCellsAndBounds() {
        Bench b(1200, 900);
        VariationsPage& grid = b.page.variationsPage();
        grid.tsCorVisualizarShow(b.file);
        QVERIFY(std::max(grid.reduced().width(), grid.reduced().height()) <= VariationsPage::kReducedSide);
        grid.findChild<QSpinBox*>(QStringLiteral("edCorVariar"))->setValue(10);
        grid.cbCorAlterarChange(ColourVariations::Brightness);
        for (int i = 0; i < ColourVariations::kCells; ++i)
            QCOMPARE(grid.cell(i), colourops::adjustedBrightness(grid.reduced(), grid.variations().value(i)));

        const QImage img = test::patternImage(64, 48);
        QCOMPARE(ColourVariations::apply(img, ColourVariations::Gamma, -40),
                 colourops::adjustedGamma(img, 0.01));
        QCOMPARE(ColourVariations::apply(img, ColourVariations::Gamma, 0),
                 colourops::adjustedGamma(img, 0.01));
        QCOMPARE(ColourVariations::apply(img, ColourVariations::Saturation, 250),
                 colourops::adjustedHsl(img, 0, 100, 0));
        QCOMPARE(withoutAlpha(ColourVariations::apply(img, ColourVariations::None, 30)), withoutAlpha(img));
    }

    // Each release applies the six values to the picture as it was before any correction.
    void correctionsDoNotPileUp() {
        Bench b;
        const QImage original = b.view().image();
        // The lightness label as built, then the slider's caption once its value changed.
        QCOMPARE(b.caption("lbLuminosidade"), QStringLiteral("Luminosidada: 0"));
        QVERIFY(b.release(5, 10));
        QCOMPARE(b.caption("lbLuminosidade"), QStringLiteral("Luminosidade: 10"));
        QVERIFY(b.release(5, 0));
        QVERIFY(b.release(0, 10)); // sdBrilho
        QCOMPARE(b.caption("lbBrilho"), QStringLiteral("Brilho: 10"));
        QVERIFY(b.release(1, 5)); // sdContraste
        const QImage expected = colourops::adjustedContrast(colourops::adjustedBrightness(original, 10), 5);
        QCOMPARE(withoutAlpha(b.view().image()), withoutAlpha(expected));
        QVERIFY(b.release(0, 0));
        QCOMPARE(withoutAlpha(b.view().image()), withoutAlpha(colourops::adjustedContrast(original, 5)));
        // Gamma slider at its minimum is gamma 0.01; hue, saturation, lightness after it.
        QVERIFY(b.release(1, 0));
        QVERIFY(b.release(2, 1));
        QVERIFY(b.release(4, -30));
        QCOMPARE(withoutAlpha(b.view().image()),
                 withoutAlpha(colourops::adjustedHsl(colourops::adjustedGamma(original, 0.01), 0, -30, 0)));
        QCOMPARE(b.caption("lbGamma"), QStringLiteral("Gamma: 1"));

        // A turn makes the corrected picture the base; the sliders go back to neutral.
        const QImage corrected = b.view().image().copy();
        b.press("SBRodar");
        QCOMPARE(b.page.colourSlider(2)->value(), 100);
        QCOMPARE(b.caption("lbSaturacao"), QStringLiteral("Saturação: 0"));
        QVERIFY(b.release(3, 20));
        QCOMPARE(
            withoutAlpha(b.view().image()),
            withoutAlpha(colourops::adjustedHsl(imageops::rotated(corrected, 270, Qt::white), 20, 0, 0)));
        // Opening an image puts the sliders back without applying anything.
        b.page.AbrirImagemNoEditor(b.file);
        QCOMPARE(b.page.colourSlider(3)->value(), 0);
        QCOMPARE(withoutAlpha(b.view().image()), withoutAlpha(original));
    }

    // A release still in work never lands over a newer one, nor on a picture opened or cleared
    // meanwhile; a turn asked for meanwhile turns the corrected picture.
    void releaseInWork_data() {
        QTest::addColumn<QString>("depois");
        QTest::addColumn<int>("mostradas"); // corrections shown in the view
        QTest::newRow("two newer releases") << "soltar" << 1;
        QTest::newRow("another image opened") << "abrir" << 0;
        QTest::newRow("editor cleared") << "limpar" << 0;
        QTest::newRow("quarter turn") << "girar" << 1;
    }
    void releaseInWork() {
        QFETCH(QString, depois);
        QFETCH(int, mostradas);
        Bench b(1600, 1200);
        const QImage original = b.view().image().copy();
        int applied = 0;
        QObject context;
        connect(&b.controller().colourCorrection(), &ColourCorrection::applied, &context,
                [&applied] { ++applied; });
        b.releaseWithoutWaiting(0, 40);
        QImage expected;
        if (depois == QLatin1String("soltar")) {
            b.releaseWithoutWaiting(0, -40);
            b.releaseWithoutWaiting(1, 30);
            expected = colourops::adjustedContrast(colourops::adjustedBrightness(original, -40), 30);
        } else if (depois == QLatin1String("abrir")) {
            const QString other = b.dir.filePath(QStringLiteral("outra.bmp"));
            QVERIFY(test::patternImage(320, 240).save(other));
            b.page.AbrirImagemNoEditor(other);
            expected = loadPicture(other);
        } else if (depois == QLatin1String("limpar")) {
            b.page.LimparEditor();
        } else {
            b.press("SBRodar");
            expected = imageops::rotated(colourops::adjustedBrightness(original, 40), 270, Qt::white);
        }
        QVERIFY(b.corrected());
        QCOMPARE(b.view().hasImage(), !expected.isNull());
        if (!expected.isNull())
            QCOMPARE(withoutAlpha(b.view().image()), withoutAlpha(expected));
        QCOMPARE(applied, mostradas);
    }

    // A typed zoom applies once typing pauses, never on the way ("75" does not pass through 7 %); Enter
    // or leaving the box applies it at once; a pick from the list applies at once.
    void zoomBoxTypedAndPicked() {
        Bench b;
        b.page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&b.page));
        auto* zoom = b.page.findChild<QComboBox*>(QStringLiteral("ComboBox2"));
        QLineEdit* field = zoom->lineEdit();
        b.view().ZoomTo(1.0);
        QList<double> shown; // every scale the view took
        QObject context;
        connect(&b.view(), &ImageView::displayChanged, &context,
                [&] { shown.append(b.view().zoomFactor()); });
        zoom->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_7);
        QCOMPARE(b.view().zoomFactor(), 1.0);
        QTest::keyClick(field, Qt::Key_5);
        QCOMPARE(b.view().zoomFactor(), 1.0);
        QTRY_COMPARE_WITH_TIMEOUT(b.view().zoomFactor(), 0.75, 20000); // no Enter: the pause applies it
        for (double f : shown)
            QVERIFY2(f > 0.7, qPrintable(QString::number(f))); // never 7 % on the way
        QVERIFY(zoom->hasFocus());
        QCOMPARE(zoom->count(), qsizetype(GeometryEditing::zoomItems().size())); // typed values stay out

        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("40"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(b.view().zoomFactor(), 0.4); // Enter does not wait for the pause

        zoom->showPopup();
        QAbstractItemView* list = zoom->view();
        const QRect item = list->visualRect(zoom->model()->index(1, 0)); // "50"
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        QCOMPARE(b.view().zoomFactor(), 0.5);

        zoom->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("150"));
        QCOMPARE(b.view().zoomFactor(), 0.5);
        b.view().setFocus();
        QTRY_COMPARE(b.view().zoomFactor(), 1.5);
    }

    // Sizes after each operation, with an annotation around the red mark still around it, and a
    // picture item (an arrow) turned with the picture.
    void geometryAndAnnotationsFollowing_data() {
        QTest::addColumn<QString>("operacao");
        QTest::addColumn<QSize>("original");
        QTest::addColumn<QSize>("resultado");
        QTest::newRow("quarter turn") << "turn" << QSize(640, 480) << QSize(480, 640);
        QTest::newRow("four quarter turns") << "turn4" << QSize(640, 480) << QSize(640, 480);
        QTest::newRow("mirror") << "mirror" << QSize(640, 480) << QSize(640, 480);
        QTest::newRow("crop with the frame unmoved") << "crop" << QSize(640, 480) << QSize(638, 478);
        QTest::newRow("crop with the frame partly off the picture")
            << "cropOff" << QSize(640, 480) << QSize(560, 440);
        QTest::newRow("resize 50 % of 641 x 481") << "resize50" << QSize(641, 481) << QSize(320, 240);
        QTest::newRow("resize 150 %") << "resize150" << QSize(640, 480) << QSize(960, 720);
    }
    void geometryAndAnnotationsFollowing() {
        QFETCH(QString, operacao);
        QFETCH(QSize, original);
        QFETCH(QSize, resultado);
        Bench b(original.width(), original.height());
        const QImage before = b.view().image().copy();
        const int mark = b.layer().AppendItem(tool::Rectangle, QRect(94, 54, 13, 13));
        QImage arrow(20, 10, QImage::Format_ARGB32_Premultiplied);
        arrow.fill(Qt::black);
        const int figure = b.layer().AppendItem(tool::Picture, QRect(300, 300, 20, 10), arrow);
        if (operacao.startsWith(QLatin1String("turn"))) {
            for (int i = 0; i < (operacao == QLatin1String("turn4") ? 4 : 1); ++i)
                b.press("SBRodar");
        } else if (operacao == QLatin1String("mirror")) {
            b.press("SBFlip");
        } else if (operacao.startsWith(QLatin1String("crop"))) {
            b.press("SBcrop");
            QVERIFY(b.page.button(QStringLiteral("sbCropFinal"))->isEnabled());
            const int cropFrame = b.geometryEditing().cropFrame();
            QCOMPARE(*b.layer().GetItemRect(b.layer().CurrentLayer(), cropFrame), (ItemRect{1, 1, 639, 479}));
            if (operacao == QLatin1String("cropOff"))
                b.layer().store().find(cropFrame)->setFrame(QRectF(80, 40, 700, 600));
            b.press("sbCropFinal");
            QVERIFY(!b.layer().store().find(cropFrame));
            QVERIFY(!b.page.button(QStringLiteral("sbCropFinal"))->isEnabled());
            QVERIFY(b.page.button(QStringLiteral("SBSeta"))->isChecked());
        } else {
            b.page.findChild<QSpinBox*>(QStringLiteral("edTamanhoNovo"))
                ->setValue(operacao == QLatin1String("resize50") ? 50 : 150);
            QCOMPARE(b.caption("lbTamanhoNovo"),
                     QStringLiteral("%1 x %2").arg(resultado.width()).arg(resultado.height()));
            QTest::mouseClick(b.page.findChild<QWidget*>(QStringLiteral("JvXPButton6")), Qt::LeftButton);
            QCOMPARE(b.page.findChild<QSpinBox*>(QStringLiteral("edTamanhoNovo"))->value(), 100);
        }
        QCOMPARE(b.view().image().size(), resultado);
        if (operacao == QLatin1String("turn"))
            QCOMPARE(withoutAlpha(b.view().image()),
                     withoutAlpha(before.transformed(QTransform().rotate(90))));
        else if (operacao == QLatin1String("turn4"))
            QCOMPARE(withoutAlpha(b.view().image()), withoutAlpha(before));
        else if (operacao == QLatin1String("mirror"))
            QCOMPARE(withoutAlpha(b.view().image()), withoutAlpha(before.mirrored(true, false)));
        const QString tamanho = QStringLiteral("%1 x %2").arg(resultado.width()).arg(resultado.height());
        QCOMPARE(b.caption("lbTamanhoAtual"), tamanho);
        QCOMPARE(b.caption("lbTamanhoNovo"), tamanho);
        // The annotation still frames the red mark.
        const QPoint centre = b.layer().store().find(mark)->frame().center().toPoint();
        QVERIFY2(qRed(b.view().image().pixel(centre)) > 200 && qGreen(b.view().image().pixel(centre)) < 60,
                 qPrintable(QStringLiteral("(%1, %2)").arg(centre.x()).arg(centre.y())));
        const bool lyingDown = operacao == QLatin1String("turn");
        QCOMPARE(b.layer().store().find(figure)->data().picture.size(),
                 lyingDown ? QSize(10, 20) : QSize(20, 10));
    }

    // sbCropFinal without a frame (another tool chosen, or the frame deleted) says so and cuts nothing.
    void cropWithoutFrame_data() {
        QTest::addColumn<bool>("apagada");
        QTest::newRow("another tool chosen") << false;
        QTest::newRow("frame deleted") << true;
    }
    void cropWithoutFrame() {
        QFETCH(bool, apagada);
        Bench b;
        b.press("SBcrop");
        if (apagada) {
            b.layer().DeleteSelected();
        } else {
            b.press("SBLapis");
            QVERIFY(!b.page.button(QStringLiteral("sbCropFinal"))->isEnabled());
            QCOMPARE(b.layer().items().size(), size_t(1)); // the frame stays as a rectangle
        }
        b.controller().sbCropFinalClick();
        QCOMPARE(b.view().image().size(), QSize(640, 480));
        const auto warnings = b.dialogs.prompts(ScriptedDialogs::Kind::Message);
        QCOMPARE(warnings.size(), size_t(1));
        QVERIFY(warnings[0].text.contains(QStringLiteral("moldura de corte")));
        QCOMPARE(warnings[0].title, QStringLiteral("Atenção"));
        QCOMPARE(warnings[0].icon, QMessageBox::Warning); // "Atenção" always comes with the warning icon
    }

    // "Salvar como..." burns the annotations in; "Salvar itens..." writes the plain picture and the
    // companion beside it. The format follows the extension.
    void saveByExtension_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QByteArray>("formato");
        QTest::newRow("jpg") << "saida.jpg" << QByteArray("jpeg");
        QTest::newRow("jpeg") << "saida.jpeg" << QByteArray("jpeg");
        QTest::newRow("bmp") << "saida.bmp" << QByteArray("bmp");
        QTest::newRow("gif") << "saida.gif" << QByteArray("gif");
        QTest::newRow("no extension: JPEG") << "saida" << QByteArray("jpeg");
    }
    void saveByExtension() {
        QFETCH(QString, nome);
        QFETCH(QByteArray, formato);
        for (const bool items : {false, true}) {
            Bench b;
            ItemStyle style = b.layer().tools().toolStyle(tool::Rectangle);
            style.backStyle = 2; // opaque
            style.fillColor = QColor(0, 0, 255);
            b.layer().tools().setToolStyle(tool::Rectangle, style);
            const int id = b.layer().AppendItem(tool::Rectangle, QRect(200, 200, 60, 40));
            const QString target = b.dir.filePath(nome);
            const QString written = QFileInfo(target).suffix().isEmpty() ? target + ".jpg" : target;
            b.dialogs.answer(QMessageBox::Yes);
            b.dialogs.answerText(target);
            QVERIFY(items ? b.controller().saving().JvXPButton4Click()
                          : b.controller().saving().JvXPButton3Click());
            QImageReader reader(written);
            QCOMPARE(reader.format(), formato);
            const QImage readBack = reader.read();
            const QRgb middle = readBack.pixel(230, 220);
            if (items) {
                QVERIFY(qBlue(middle) < 200 || qRed(middle) > 60); // not burnt in
                QVERIFY(QFile::exists(written + ".tif"));
                QCOMPARE(b.layer().items().size(), size_t(1));
                AnnotationLayer other(b.dialogs);
                other.LoadAnnotationFile(written + ".tif");
                QCOMPARE(other.items().size(), size_t(1));
                QCOMPARE(other.items().front().frame(), b.layer().store().find(id)->frame());
            } else {
                QVERIFY2(qBlue(middle) > 200 && qRed(middle) < 60, qPrintable(QString::number(middle, 16)));
                QVERIFY(b.layer().items().empty());
                QVERIFY(!QFile::exists(written + ".tif"));
            }
            QCOMPARE(b.dialogs.prompts(ScriptedDialogs::Kind::SavePicture).front().defaultValue, b.file);
        }
    }

    // Each save button under the view runs its own save: "Salvar" merges and writes over the picture's
    // file once the merge is agreed to, "Salvar como..." asks for a file after the same question, and
    // "Salvar itens..." asks the question of the separate pair, then for a file. The file dialog is
    // dismissed: only "Salvar" merges the annotations.
    void saveButtons_data() {
        QTest::addColumn<QString>("botao");
        QTest::addColumn<bool>("escolheArquivo");
        QTest::addColumn<QString>("pergunta");
        QTest::newRow("Salvar") << "JvXPButton2" << false << "unir permanentemente";
        QTest::newRow("Salvar como...") << "JvXPButton3" << true << "unir permanentemente";
        QTest::newRow("Salvar itens...") << "JvXPButton4" << true << "salvar separadamente";
    }
    void saveButtons() {
        QFETCH(QString, botao);
        QFETCH(bool, escolheArquivo);
        QFETCH(QString, pergunta);
        Bench b;
        b.layer().AppendItem(tool::Rectangle, QRect(200, 200, 60, 40));
        b.dialogs.clear();
        b.dialogs.answer(QMessageBox::Yes);
        auto* button = b.page.findChild<QPushButton*>(botao);
        QVERIFY(button);
        QCOMPARE(button->text(), QString::fromUtf8(QTest::currentDataTag()));
        QTest::mouseClick(button, Qt::LeftButton);
        const auto& prompts = b.dialogs.prompts();
        QCOMPARE(prompts.size(), size_t(escolheArquivo ? 2 : 1));
        QCOMPARE(prompts[0].kind, ScriptedDialogs::Kind::Message);
        QVERIFY2(prompts[0].text.contains(pergunta), qPrintable(prompts[0].text));
        if (escolheArquivo)
            QCOMPARE(prompts[1].kind, ScriptedDialogs::Kind::SavePicture);
        QCOMPARE(b.layer().items().empty(), !escolheArquivo);
    }

    // A write that fails half way leaves the stored file as it was, says "Erro" with the reason, and
    // gives back the annotations the merge took. A large picture is written piece by piece as it is
    // encoded: a failure after the first pieces is the same.
    void saveFailureLeavesTheStoredFileIntact_data() {
        QTest::addColumn<QSize>("tamanho");
        QTest::addColumn<QString>("nome");
        QTest::newRow("BMP written at once") << QSize(1600, 1200) << "foto.bmp";
        QTest::newRow("JPEG written in pieces") << QSize(2400, 1600) << "foto.jpg";
    }
    void saveFailureLeavesTheStoredFileIntact() {
        QFETCH(QSize, tamanho);
        QFETCH(QString, nome);
        Bench b(tamanho.width(), tamanho.height(), nome);
        const QByteArray before = [&] {
            QFile f(b.file);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        b.layer().AppendItem(tool::Rectangle, QRect(200, 200, 60, 40));
        const QImage shown = b.view().image();
        b.dialogs.answer(QMessageBox::Yes);
        // Files may grow to 64 KiB only: the write of the new picture fails part way.
        rlimit oldLimit{};
        getrlimit(RLIMIT_FSIZE, &oldLimit);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = oldLimit;
        limit.rlim_cur = 64 * 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool saved = b.controller().saving().JvXPButton2Click();
        setrlimit(RLIMIT_FSIZE, &oldLimit);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!saved);
        QFile f(b.file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        const auto errors = b.dialogs.prompts(ScriptedDialogs::Kind::Message);
        QCOMPARE(errors.back().title, QStringLiteral("Erro"));
        QCOMPARE(b.layer().items().size(), size_t(1));
        QCOMPARE(b.view().image(), shown);
        QCOMPARE(QDir(b.dir.path()).entryList(QDir::Files).size(), qsizetype(1)); // no temporary left
    }

    // The grid's "Salvar" writes the stored file with the grid's correction, exactly (the fixture is
    // lossless), and leaves the editor alone: the turned picture and the rectangle around the red mark
    // stay as the user left them, unsaved.
    void gridSaveKeepsTheEditorsWork() {
        Bench b;
        const QImage stored = loadPicture(b.file);
        b.press("SBRodar");
        const QImage turned = b.view().image().copy();
        QCOMPARE(turned.size(), QSize(480, 640));
        // The mark at (100, 60) lies at (419, 100) once turned clockwise.
        QCOMPARE(turned.pixel(419, 100), kRed);
        const int mark = b.layer().AppendItem(tool::Rectangle, QRect(413, 94, 13, 13));
        const QRectF frame = b.layer().store().find(mark)->frame();

        VariationsPage& grid = b.page.variationsPage();
        b.page.JvXPButton1Click();
        QCOMPARE(grid.reduced().size(), QSize(320, 240)); // the stored file, not the editor's turn
        grid.cbCorAlterarChange(ColourVariations::Brightness);
        grid.Xpress2Click(1); // C = 15
        b.dialogs.answer(QMessageBox::Yes);
        QVERIFY(grid.JvXPButton12Click());
        QCOMPARE(b.dialogs.prompts(ScriptedDialogs::Kind::Message).back().text,
                 QStringLiteral("Essa operação irá alterar as cores da imagem.\rDeseja continuar?"));
        QCOMPARE(withoutAlpha(loadPicture(b.file)), withoutAlpha(colourops::adjustedBrightness(stored, 15)));

        QCOMPARE(withoutAlpha(b.view().image()), withoutAlpha(turned));
        QCOMPARE(b.layer().items().size(), size_t(1));
        QCOMPARE(b.layer().store().find(mark)->frame(), frame);
        QCOMPARE(b.view().FileName(), b.file);
    }

    // Once the editor is emptied (the exam closed), the grid has no file: its "Salvar" writes nothing.
    void gridForgetsItsFileWithTheEditor() {
        Bench b;
        const QByteArray before = [&] {
            QFile f(b.file);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        VariationsPage& grid = b.page.variationsPage();
        b.page.JvXPButton1Click();
        grid.cbCorAlterarChange(ColourVariations::Brightness);
        grid.Xpress2Click(1);
        b.page.LimparEditor();
        b.dialogs.answer(QMessageBox::Yes);
        const bool written = grid.JvXPButton12Click();
        QFile f(b.file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QVERIFY(!written);
        QVERIFY(grid.file().isEmpty());
        QVERIFY(grid.cell(0).isNull());
    }

    // "Salvar itens..." over an existing pair: when the picture cannot be written, or the companion
    // cannot be put in place, both files on disk are the pair that was there before, and no
    // temporary file is left.
    void itemsSaveKeepsThePairOnFailure_data() {
        QTest::addColumn<QString>("falha");
        QTest::newRow("picture write fails") << "imagem";
        QTest::newRow("companion cannot be put in place") << "anotacao";
    }
    void itemsSaveKeepsThePairOnFailure() {
        QFETCH(QString, falha);
        // A noisy picture: its JPEG is far larger than the companion.
        QImage noise(2400, 1600, QImage::Format_RGB32);
        quint32 seed = 7;
        for (int y = 0; y < noise.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                line[x] = 0xFF000000u | (seed >> 8);
            }
        }
        test::EditingBench b;
        const QString file = b.dir.filePath(QStringLiteral("foto.jpg"));
        const QString companion = file + QStringLiteral(".tif");
        QVERIFY(noise.save(file, "JPG", 90));
        b.page.AbrirImagemNoEditor(file);
        b.layer().AppendItem(tool::Rectangle, QRect(200, 200, 60, 40));
        b.dialogs.answer(QMessageBox::Yes);
        b.dialogs.answerText(file);
        QVERIFY(b.controller().saving().JvXPButton4Click());
        const auto bytes = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray picture = bytes(file);
        QByteArray items = bytes(companion);
        QVERIFY(!picture.isEmpty() && !items.isEmpty());
        QVERIFY(items.size() < picture.size() / 4);

        // New work: the picture turned, a second item.
        b.press("SBRodar");
        b.layer().AppendItem(tool::Ellipse, QRect(20, 30, 80, 50));
        b.dialogs.answer(QMessageBox::Yes);
        b.dialogs.answerText(file);
        bool saved = true;
        if (falha == QLatin1String("imagem")) {
            // Files may grow only to twice the companion: the picture fails, the companion would not.
            rlimit oldLimit{};
            getrlimit(RLIMIT_FSIZE, &oldLimit);
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = oldLimit;
            limit.rlim_cur = rlim_t(items.size()) * 2 + 4096;
            setrlimit(RLIMIT_FSIZE, &limit);
            saved = b.controller().saving().JvXPButton4Click();
            setrlimit(RLIMIT_FSIZE, &oldLimit);
            std::signal(SIGXFSZ, oldHandler);
        } else {
            // Something in the companion's place that a file cannot replace.
            QVERIFY(QFile::remove(companion));
            QVERIFY(QDir().mkpath(companion + QStringLiteral("/dentro")));
            items.clear();
            saved = b.controller().saving().JvXPButton4Click();
        }
        QVERIFY(!saved);
        QCOMPARE(b.dialogs.prompts(ScriptedDialogs::Kind::Message).back().title, QStringLiteral("Erro"));
        QCOMPARE(bytes(file), picture);
        if (items.isEmpty())
            QVERIFY(QFileInfo(companion).isDir());
        else
            QCOMPARE(bytes(companion), items);
        for (const QString& name : QDir(b.dir.path()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!name.startsWith(u'.'), qPrintable(name)); // no temporary file left
    }

    // A camera picture whose EXIF orientation is 6 (turn a quarter clockwise) stands upright in the
    // editor, in the grid and in the strip's reduced copy; the grid's and the editor's "Salvar" write
    // it upright and without the tag, so that every viewer shows it the same way.
    void cameraOrientationOneRule() {
        test::EditingBench b;
        // Lying as the camera stored it: 200 x 100 with a red block at the top left.
        QImage lying(200, 100, QImage::Format_RGB32);
        lying.fill(Qt::blue);
        QPainter(&lying).fillRect(QRect(0, 0, 40, 30), Qt::red);
        const QByteArray plain = encodeJpeg(lying, JpegSettings::withQuality(95));
        const QString plainFile = b.dir.filePath(QStringLiteral("plana.jpg"));
        const QString file = b.dir.filePath(QStringLiteral("camera.jpg"));
        const std::pair<QString, QByteArray> files[] = {{plainFile, plain},
                                                        {file, test::withExifOrientation(plain, 6)}};
        for (const auto& [path, data] : files) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(data);
        }
        const QImage upright = loadPicture(plainFile).transformed(QTransform().rotate(90));
        QCOMPARE(upright.size(), QSize(100, 200));
        QCOMPARE(qRed(upright.pixel(95, 5)) > 200, true); // the red block now at the top right

        b.page.AbrirImagemNoEditor(file);
        QCOMPARE(withoutAlpha(b.view().image()), withoutAlpha(upright));
        b.page.JvXPButton1Click();
        VariationsPage& grid = b.page.variationsPage();
        QCOMPARE(withoutAlpha(grid.reduced()), withoutAlpha(upright));
        const QImage thumbnail = loadPictureReduced(file, QSize(50, 50));
        QCOMPARE(thumbnail.size(), QSize(25, 50));
        QVERIFY(qRed(thumbnail.pixel(23, 2)) > 200 && qBlue(thumbnail.pixel(23, 2)) < 60);

        auto checkWritten = [&] {
            QImageReader reader(file);
            QCOMPARE(reader.transformation(), QImageIOHandler::TransformationNone);
            reader.setAutoTransform(false);
            const QImage back = reader.read();
            QCOMPARE(back.size(), QSize(100, 200));
            QVERIFY(qRed(back.pixel(95, 5)) > 200 && qBlue(back.pixel(95, 5)) < 60);
            QVERIFY(qBlue(back.pixel(5, 195)) > 200);
        };
        b.dialogs.answer(QMessageBox::Yes);
        QVERIFY(grid.JvXPButton12Click());
        checkWritten();
        if (QTest::currentTestFailed())
            return;
        b.dialogs.answer(QMessageBox::Yes);
        QVERIFY(b.controller().saving().JvXPButton2Click());
        checkWritten();
        if (QTest::currentTestFailed())
            return;
        b.page.AbrirImagemNoEditor(file);
        QCOMPARE(b.view().image().size(), QSize(100, 200));
    }
};

QTEST_MAIN(TestImageEditing)
#include "test_image_editing.moc"
