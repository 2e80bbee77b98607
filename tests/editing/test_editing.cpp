/*
 * Drives the editing page through Qt Test and checks what each action leaves in the annotation
 * layer, the tool buttons, the tool defaults and the recorded dialogs. Each case builds its own
 * Bench: the shared bench plus helpers that write pattern JPEGs into its temporary folder and open
 * them. The page's dialogs are ScriptedDialogs, so an answer must be queued before the press that
 * raises the prompt, and a prompt left without an answer acts as cancelled. Cases press buttons by
 * mouse click or accessible action and fill the layer directly through its element calls. They
 * then read back the layer's items, tool styles and current tool, and compare the buttons' checked
 * state with the controller's own record. inkTowards judges which way an arrow picture points by
 * counting its opaque pixels on each side of its centre.
 */
#include "editing/page/arrow.h"
#include "editing/page/editingcontroller.h"
#include "editing/page/editingpage.h"
#include "platform/annotation/annotationlayer.h"
#include "platform/imaging/imageops.h"
#include "platform/imaging/imageview.h"
#include "tests/editing/editingbench.h"
#include "tests/support/fixtures.h"
#include "tests/support/scripteddialogs.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cmath>

using namespace sorvan;
using namespace sorvan::editing;

namespace {

// The editing page (the shared bench) with the tool buttons' state and a picture to open.
struct Bench : test::EditingBench {
    // The layer's current tool number; the slots compare it with the tool:: constants or with the
    // plain numbers in the data tables.
    int tool() { return layer().currentTool(); }
    // Looks the button up by object name and returns whether it is checked; the result is used
    // directly, so the name must be one of the page's buttons, unlike press, which stops with a
    // message.
    bool down(const char* name) { return page.button(QString::fromLatin1(name))->isChecked(); }
    // Writes a w×h pattern picture as JPEG into the bench's temporary folder and returns its full
    // path; a later call with the same name overwrites the file.
    QString jpeg(const QString& name, int w = 400, int h = 300) {
        const QString path = dir.filePath(name);
        // The whole run stops if the file cannot be written, because every check after it would
        // depend on that picture.
        if (!test::patternImage(w, h).save(path, "JPG"))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // Always writes foto.jpg, so a second call replaces the file the first one wrote and loads it
    // again; arrowButtonAgreesWithTheTool uses this to reopen the same path.
    QString open(int w = 400, int h = 300) {
        const QString path = jpeg(QStringLiteral("foto.jpg"), w, h);
        page.AbrirImagemNoEditor(path);
        return path;
    }
    // Finds a descendant of the page by object name and type; null when either does not match, and
    // callers use the result without a check.
    template <typename T> T* child(const char* name) { return page.findChild<T*>(QString::fromLatin1(name)); }
};

// The ink of a picture item on each side of its centre along `direction`: an arrow carries more of
// it on the side it points to (its head).
double inkTowards(const QImage& picture, QPointF direction) {
    // The centre lies at half the size in pixel units, so for a 169-pixel-wide bitmap it is at x =
    // 84.5 and no column sits exactly on it.
    const QPointF centre(picture.width() / 2.0, picture.height() / 2.0);
    double towards = 0, away = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) > 128) {
                // The sign of the dot product of this offset with `direction` picks the side;
                // offsets at right angles to it give 0 and are counted as away.
                const QPointF d = QPointF(x, y) - centre;
                (d.x() * direction.x() + d.y() * direction.y() > 0 ? towards : away) += 1;
            }
    // A ratio rather than a difference, so the 1.2 threshold used by the tests holds at any arrow
    // size; with no ink away the divisor is 1, e.g. 30 pixels towards and 0 away give 30, and an
    // image with no ink at all gives 0.
    return towards / std::max(1.0, away);
}

} // namespace

// Each private slot is one case, and a slot ending in _data feeds rows to the slot of the same
// name; every case builds its own Bench, so no page, settings file or queued answer passes from
// one case to the next.
class TestEditing : public QObject {
    Q_OBJECT
private slots:
    // Checks the bitmap drawArrow makes on its own, before it is sized or turned: one bit deep,
    // 169×86, black on white, pointing left.
    void arrowBitmap() {
        const QImage arrow = drawArrow();
        QCOMPARE(arrow.size(), QSize(169, 86));
        QCOMPARE(arrow.depth(), 1);
        QCOMPARE(QColor(arrow.pixel(1, 43)), QColor(Qt::black));   // the tip, on the left
        QCOMPARE(QColor(arrow.pixel(168, 43)), QColor(Qt::black)); // the shaft reaches the right edge
        QCOMPARE(QColor(arrow.pixel(168, 0)), QColor(Qt::white));  // white around it
        QCOMPARE(QColor(arrow.pixel(0, 0)), QColor(Qt::white));
        // White is made transparent first, because inkTowards counts opaque pixels and a one-bit
        // image is opaque everywhere; the remaining black must lie left of the centre more than
        // 1.2 times as much as right of it.
        QVERIFY(inkTowards(imageops::withTransparentColour(arrow, Qt::white), {-1, 0}) > 1.2);
    }

    // Each row: the button's object name, its expected Tag property, the tool number the layer
    // must hold after a click on it, and its tooltip. The two select buttons share one tool
    // number.
    void toolButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("toolNumber");
        QTest::addColumn<QString>("hint");
        QTest::newRow("SBLapis") << "SBLapis" << 1 << 4103 << "Lapis";
        QTest::newRow("SBLinha") << "SBLinha" << 2 << 4102 << "Linha";
        QTest::newRow("SBLetra") << "SBLetra" << 3 << 4097 << "Texto";
        QTest::newRow("SBCirculo") << "SBCirculo" << 5 << 4099 << "Circunferência e Elipse";
        QTest::newRow("SBQuadrado") << "SBQuadrado" << 6 << 4098 << "Retangulo ou Quadrado";
        QTest::newRow("SBPoligono") << "SBPoligono" << 7 << 4100
                                    << "Poligono (para terminar dê um duplo clique)";
        QTest::newRow("SBMultiLinha")
            << "SBMultiLinha" << 8 << 4101 << "Multi-linha (para terminar dê um duplo clique)";
        QTest::newRow("SBRegua") << "SBRegua" << 10 << 4107 << "Régua";
        // "After another tool" because toolButtons first presses a different drawing tool, so this
        // click has to switch away from it instead of finding its own tool already chosen.
        QTest::newRow("SBSeta after another tool") << "SBSeta" << 0 << 4096 << "Selecionar itens";
        QTest::newRow("SpeedButton1 after another tool") << "SpeedButton1" << 0 << 4096 << "Selecionar itens";
    }
    void toolButtons() {
        QFETCH(QString, button);
        QFETCH(int, toolNumber);
        Bench b;
        b.open();
        b.press("SBApontador4"); // arms the arrow pointer, which every tool button puts back
        // Some other tool is chosen first so the click below is a real change: SBLinha normally,
        // SBLapis when SBLinha itself is the button under test.
        b.press(button == QLatin1String("SBLinha") ? "SBLapis" : "SBLinha");
        QToolButton* toolButton = b.page.button(button);
        // QTEST takes the expected value from the row's "tag" column by name, so that column needs
        // no QFETCH.
        QTEST(toolButton->property("Tag").toInt(), "tag");
        QTEST(toolButton->toolTip(), "hint");
        QVERIFY(!toolButton->accessibleName().isEmpty());
        QVERIFY(!toolButton->icon().isNull());
        QTest::mouseClick(toolButton, Qt::LeftButton);
        QCOMPARE(b.tool(), toolNumber);
        QVERIFY(toolButton->isChecked());
        // Whatever tool the click chose, the view's pointer mode is back to 0, the value it also
        // has once an arrow button is released.
        QCOMPARE(b.view().MousePointer(), 0);
        // Only for the select tool: its two buttons, one in each group, must both end checked.
        if (toolNumber == tool::Selection) {
            QVERIFY(b.down("SBSeta"));
            QVERIFY(b.down("SpeedButton1"));
        }
    }

    // One button of a group down at a time; pressing the down one releases it and selects its tool
    // again; the two pages' groups leave each other alone; plain buttons never stay down.
    void buttonGroups() {
        Bench b;
        b.open();
        // Right after an image opens, both select buttons are down, one in each group.
        QVERIFY(b.down("SBSeta"));
        QVERIFY(b.down("SpeedButton1"));

        // The pencil releases SBSeta in its own group but leaves SpeedButton1, in the other group,
        // down.
        b.press("SBLapis");
        QVERIFY(b.down("SBLapis"));
        QVERIFY(!b.down("SBSeta"));
        QVERIFY(b.down("SpeedButton1"));

        // Changing the tool through the layer leaves SBLapis checked, so the press below lands on
        // a button that is already down; the loop then shows the whole drawing group up while the
        // layer holds the freehand tool.
        b.layer().SelectTool(b.layer().CurrentLayer(), tool::Selection);
        b.press("SBLapis");
        for (const char* name : {"SBSeta", "SBLapis", "SBLinha", "SBLetra", "SBCarimbo", "SBCirculo",
                                 "SBQuadrado", "SBPoligono", "SBMultiLinha"})
            QVERIFY2(!b.down(name), name);
        QCOMPARE(b.tool(), tool::Freehand);

        // With SBQuadrado down in the drawing group, arming an arrow changes only the objects
        // group, where SBApontador3 takes the place of SpeedButton1.
        b.press("SBQuadrado");
        b.press("SBApontador3");
        QVERIFY(b.down("SBApontador3"));
        QVERIFY(!b.down("SpeedButton1"));
        QVERIFY(b.down("SBQuadrado"));
        // The ruler is in the objects group too, so it releases the arrow button.
        b.press("SBRegua");
        QVERIFY(!b.down("SBApontador3"));
        QVERIFY(b.down("SBRegua"));

        // With no files queued on the scripted dialogs the open dialog yields nothing: no item is
        // added, and SBImagem, a push-only button, leaves SBRegua down.
        b.press("SBImagem"); // the file dialog is cancelled
        QVERIFY(!b.down("SBImagem"));
        QVERIFY(b.down("SBRegua"));
        QVERIFY(b.layer().items().empty());

        // The select button pressed while down still ends down, with its twin.
        b.press("SBSeta");
        // The first press moves from the ruler to selection, the second clicks SBSeta while it is
        // already down; unlike SBLapis above, it must not end released.
        b.press("SBSeta");
        QVERIFY(b.down("SBSeta"));
        QVERIFY(b.down("SpeedButton1"));
        QVERIFY(!b.down("SBRegua"));
        QCOMPARE(b.tool(), tool::Selection);
    }

    // A screen reader works a button through its accessible actions: a button that stays down offers
    // "toggle", a plain one "press". Either way the button does what a click does.
    void toolButtonsAnswerTheAccessibleAction_data() {
        // staysDown tells which accessible action the button must offer and whether it ends
        // checked.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("toolNumber");
        QTest::addColumn<bool>("staysDown");
        QTest::newRow("SBCarimbo") << "SBCarimbo" << int(tool::Stamp) << true;
        QTest::newRow("SBLapis") << "SBLapis" << int(tool::Freehand) << true;
        QTest::newRow("SBRegua") << "SBRegua" << int(tool::Ruler) << true;
        QTest::newRow("SBApontador3 arms the arrows") << "SBApontador3" << int(tool::Selection) << true;
        QTest::newRow("SBSeta after another tool") << "SBSeta" << int(tool::Selection) << true;
        // SBImagem opens the picture dialog; with no files queued nothing is added and the tool
        // stays on selection.
        QTest::newRow("SBImagem, a plain button") << "SBImagem" << int(tool::Selection) << false;
    }
    void toolButtonsAnswerTheAccessibleAction() {
        QFETCH(QString, button);
        QFETCH(int, toolNumber);
        QFETCH(bool, staysDown);
        Bench b;
        b.open();
        // Queued for every row, though only SBCarimbo asks for text; for the other buttons the
        // answer is left unused.
        b.dialogs.answerText(QStringLiteral("Lâmina 3"));
        // SBSeta is already down right after opening; choosing the line tool first gives its
        // toggle action a change to make.
        if (button == QLatin1String("SBSeta"))
            b.press("SBLinha");
        QToolButton* toolButton = b.page.button(button);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(toolButton);
        QVERIFY(accessible && accessible->actionInterface());
        // The offered action names are read from the button's accessible interface, which is how a
        // checkable button is told apart from a plain one.
        const QStringList actions = accessible->actionInterface()->actionNames();
        const QString action = staysDown ? QAccessibleActionInterface::toggleAction()
                                         : QAccessibleActionInterface::pressAction();
        // On failure the message lists the actions the button does offer.
        QVERIFY2(actions.contains(action), qPrintable(actions.join(u',')));
        accessible->actionInterface()->doAction(action);
        // QTRY_COMPARE keeps the event loop running while it waits, in case the action's effect
        // comes through queued events after doAction returns.
        QTRY_COMPARE(b.tool(), toolNumber);
        QCOMPARE(toolButton->isChecked(), staysDown);
        // The controller keeps its own record of which buttons are down; it must agree with the
        // widget's checked state.
        QCOMPARE(b.controller().buttons().isDown(button), staysDown);
        if (button == QLatin1String("SBCarimbo"))
            QCOMPARE(b.layer().tools().DefaultStampText(), QStringLiteral("Lâmina 3"));
        // Each SBApontador button puts the view into its arrow-placing pointer mode.
        if (button.startsWith(QLatin1String("SBApontador")))
            QCOMPARE(b.view().MousePointer(), int(ImageView::PlaceArrowPointer));
        if (button == QLatin1String("SBImagem"))
            QCOMPARE(b.dialogs.prompts(ScriptedDialogs::Kind::OpenPictures).size(), size_t(1));
    }

    // An arrow button shows down exactly while a press on the picture places an arrow: choosing any
    // other tool or opening an image releases it.
    void arrowButtonAgreesWithTheTool_data() {
        // Each row names what is done while the right-pointing arrow is armed; an empty string
        // means opening the image again instead of pressing a button.
        QTest::addColumn<QString>("then");
        QTest::newRow("a drawing tool") << "SBLapis";
        QTest::newRow("the select button") << "SBSeta";
        QTest::newRow("the stamp") << "SBCarimbo";
        QTest::newRow("an image opened again") << "";
    }
    void arrowButtonAgreesWithTheTool() {
        QFETCH(QString, then);
        Bench b;
        b.open(800, 600);
        b.press("SBApontador3");
        QVERIFY(b.down("SBApontador3"));
        if (then.isEmpty())
            b.open(800, 600);
        else
            b.press(qPrintable(then));
        QVERIFY(!b.down("SBApontador3"));
        QVERIFY(b.down("SpeedButton1"));
        // The objects group reports SpeedButton1 as its down button, so no arrow button stays
        // recorded as down.
        QVERIFY(b.controller().buttons().downInGroup(ToolButtonGroups::Objects) ==
                QLatin1String("SpeedButton1"));
        QCOMPARE(b.view().MousePointer(), 0);
        // With the tool on selection, a click on the viewport adds no item, which shows arrow
        // placing is really off and not only the button drawn up.
        b.layer().SelectTool(b.layer().CurrentLayer(), tool::Selection);
        QTest::mouseClick(b.view().viewport(), Qt::LeftButton, {}, QPoint(100, 100));
        QVERIFY(b.layer().items().empty());
        // Pressed again, it arms again.
        b.press("SBApontador3");
        QVERIFY(b.down("SBApontador3"));
        // A click at the same point now adds exactly one item, the arrow.
        QTest::mouseClick(b.view().viewport(), Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(b.layer().items().size(), size_t(1));
    }

    // answered false queues no text, which the scripted input dialog gives back as Cancel.
    void stampPrompt_data() {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("stampText");
        QTest::newRow("a text") << true << "Lâmina 3"
                                << "Lâmina 3";
        QTest::newRow("Cancel keeps the text") << false << ""
                                               << "anterior";
        // An empty answer replaces the previous stamp text with an empty one, unlike the palette
        // prompt in palettePrompts, which keeps the old text.
        QTest::newRow("an empty answer is taken") << true << ""
                                                  << "";
    }
    void stampPrompt() {
        QFETCH(bool, answered);
        QFETCH(QString, answer);
        Bench b;
        b.open();
        // A known previous text, so the prompt's default value and the Cancel row can be checked
        // against it.
        b.layer().tools().setDefaultStampText(QStringLiteral("anterior"));
        if (answered)
            b.dialogs.answerText(answer);
        b.press("SBCarimbo");
        // Exactly one input prompt per press of the stamp button, whatever the answer.
        const auto prompts = b.dialogs.prompts(ScriptedDialogs::Kind::Input);
        QCOMPARE(prompts.size(), size_t(1));
        QCOMPARE(prompts[0].title, QStringLiteral("Digite o texto do carimbo:"));
        QCOMPARE(prompts[0].text, QStringLiteral("Digite o texto"));
        QCOMPARE(prompts[0].defaultValue, QStringLiteral("anterior"));
        QTEST(b.layer().tools().DefaultStampText(), "stampText");
        // The stamp tool is chosen even when the prompt was cancelled.
        QCOMPARE(b.tool(), tool::Stamp);
    }

    // Checks the tool defaults and the settings widgets as they stand after the bench's first
    // activation, before any image is opened.
    void toolDefaultsAtCreation() {
        Bench b;
        const ToolDefaults& l = b.layer().tools();
        for (int t : {tool::Picture, tool::Stamp, tool::Text})
            QCOMPARE(l.toolStyle(t).penWidth, 0);
        for (int t : {tool::Line, tool::Freehand})
            QCOMPARE(l.toolStyle(t).penWidth, 1);
        for (int t : {tool::Rectangle, tool::Ellipse, tool::Polygon})
            QCOMPARE(l.toolStyle(t).backStyle, backstyle::Translucent);
        QCOMPARE(l.toolStyle(tool::Text).backStyle, backstyle::Transparent);
        QCOMPARE(l.toolStyle(tool::Ruler).rulerSetting, 2054);
        QVERIFY(l.DefaultStampText().isEmpty());
        QVERIFY(b.layer().palette().inUse());
        // The fill combo starts on its "Transparente" entry and the hatch combo on no entry at all
        // (index -1).
        QCOMPARE(b.child<QComboBox>("ComboBox3")->currentText(), QStringLiteral("Transparente"));
        QCOMPARE(b.child<QComboBox>("ComboBoxEx1")->currentIndex(), -1);
        QCOMPARE(b.child<QSpinBox>("edLargura")->value(), 1);
        // The arrow size slider starts at 3, the value arrows_data uses for a whole, unscaled
        // arrow.
        QCOMPARE(b.child<QSlider>("sdTamanho")->value(), 3);
        // Copy and paste start disabled: nothing is selected and nothing has been copied.
        QVERIFY(!b.page.findChild<QWidget*>("sbCopiar")->isEnabled());
        QVERIFY(!b.page.findChild<QWidget*>("sbColar")->isEnabled());
        // Each named widget must exist inside the page; the name itself is the failure message.
        for (const char* name :
             {"JvNavigationPane2", "JvPanelPageDesenho", "JvPanelPageObjetos", "JvPanelPageCor",
              "JvPanelPageResolucao", "pnCorLinha", "pnCorPreenchimento", "trbarLargura", "imConfig"})
            QVERIFY2(b.page.findChild<QWidget*>(name), name);
        QVERIFY(b.page.findChild<QWidget*>("JvPanelPageDesenho")->isVisible());
    }

    void lineAndFillSettings() {
        Bench b;
        const ToolDefaults& l = b.layer().tools();
        const QColor red(200, 10, 20), green(0, 160, 60);

        // The queued colour answers only the next colour dialog, so the second SBcorLinha press
        // below finds no answer and everything stays red.
        b.dialogs.answerColor(red);
        b.press("SBcorLinha");
        // The line colour reaches the seven line-drawing tools listed by number, while the text
        // tool keeps its blue pen.
        for (int t : {4107, 4102, 4101, 4103, 4100, 4099, 4098})
            QCOMPARE(l.toolStyle(t).penColor, red);
        // For the three filled shapes the hatch colour follows the line colour too.
        for (int t : {4100, 4099, 4098})
            QCOMPARE(l.toolStyle(t).hatchColor, red);
        QCOMPARE(l.toolStyle(tool::Text).penColor, QColor(Qt::blue));
        // The swatch frame shows the chosen colour through its Window palette role.
        QCOMPARE(b.child<QFrame>("pnCorLinha")->palette().color(QPalette::Window), red);
        b.press("SBcorLinha"); // cancelled: nothing changes
        QCOMPARE(l.toolStyle(tool::Line).penColor, red);

        b.dialogs.answerColor(green);
        b.press("SBcorPreenchimento");
        for (int t : {4100, 4099, 4098})
            QCOMPARE(l.toolStyle(t).fillColor, green);
        QCOMPARE(b.child<QFrame>("pnCorPreenchimento")->palette().color(QPalette::Window), green);

        // The track bar writes the box, the box sets the six line tools' width.
        b.child<QSlider>("trbarLargura")->setValue(7);
        QCOMPARE(b.child<QSpinBox>("edLargura")->value(), 7);
        for (int t : {4102, 4103, 4098, 4099, 4100, 4101})
            QCOMPARE(l.toolStyle(t).penWidth, 7);
        // Tools outside the six keep their own width: text, stamp and picture stay 0, the ruler
        // stays 1.
        for (int t : {tool::Text, tool::Stamp, tool::Picture})
            QCOMPARE(l.toolStyle(t).penWidth, 0);
        QCOMPARE(l.toolStyle(tool::Ruler).penWidth, 1);
        // A box left without a number is width 0: a one-pixel line.
        auto* edLargura = b.child<QSpinBox>("edLargura");
        // The spin box's inner line edit is edited directly, because QSpinBox::setValue cannot
        // leave the text empty.
        auto* text = edLargura->findChild<QLineEdit*>();
        text->selectAll();
        // Select-all then Backspace empties the field, and the page writes width 0 to the same six
        // tools.
        QTest::keyClick(text, Qt::Key_Backspace);
        QCOMPARE(edLargura->text(), QString());
        for (int t : {4102, 4103, 4098, 4099, 4100, 4101})
            QCOMPARE(l.toolStyle(t).penWidth, 0);

        auto* fill = b.child<QComboBox>("ComboBox3");
        QCOMPARE(fill->count(), 3);
        QCOMPARE(fill->itemText(0), QStringLiteral("Sem fundo"));
        QCOMPARE(fill->itemText(1), QStringLiteral("Opaco"));
        // Index 1 is the opaque entry; only the three filled shapes take it, and the text tool
        // keeps its transparent back.
        fill->setCurrentIndex(1);
        for (int t : {4098, 4099, 4100})
            QCOMPARE(l.toolStyle(t).backStyle, backstyle::Opaque);
        QCOMPARE(l.toolStyle(tool::Text).backStyle, backstyle::Transparent);

        auto* hatching = b.child<QComboBox>("ComboBoxEx1");
        const QStringList texts{"Sem linhas",     "Horizontais",  "Verticais", "Diagonal (C-B)",
                                "Diagonal (B-C)", "Quadriculado", "Cruzadas"};
        // Each hatch entry sets the value 5999 plus its index for all three filled shapes: "Sem
        // linhas" at 0 gives 5999, "Cruzadas" at 6 gives 6005.
        for (int i = 0; i < texts.size(); ++i) {
            QCOMPARE(hatching->itemText(i), texts[i]);
            hatching->setCurrentIndex(i);
            for (int t : {4098, 4099, 4100})
                QCOMPARE(l.toolStyle(t).hatch, 5999 + i);
        }
    }

    // box is the item size expected at the row's slider value; an invalid QSize marks a diagonal,
    // whose box the test computes from the turned bitmap. pointsTo is a unit vector handed to
    // inkTowards.
    void arrows_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("size");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QPointF>("pointsTo");
        // sqrt(0.5) ≈ 0.7071 makes each diagonal a unit vector, e.g. (-0.7071, -0.7071) for
        // up-left.
        const double d = std::sqrt(0.5);
        // Size 1 is a quarter of the 169×86 bitmap with integer division: 169 / 4 = 42 and 86 / 4
        // = 21.
        QTest::newRow("left, size 1: a quarter") << "SBApontador1" << 1 << QSize(42, 21) << QPointF(-1, 0);
        QTest::newRow("left, size 3: whole") << "SBApontador1" << 3 << QSize(169, 86) << QPointF(-1, 0);
        // Size 2 is half, and up is the bitmap turned a quarter turn, so the sides swap: 86 / 2 =
        // 43 wide and 169 / 2 = 84 high.
        QTest::newRow("up, size 2: half, turned") << "SBApontador2" << 2 << QSize(43, 84) << QPointF(0, -1);
        QTest::newRow("right") << "SBApontador3" << 3 << QSize(169, 86) << QPointF(1, 0);
        // Down is also a quarter turn, at full size, so 86 wide and 169 high.
        QTest::newRow("down") << "SBApontador4" << 3 << QSize(86, 169) << QPointF(0, 1);
        QTest::newRow("up left") << "SBApontador5" << 3 << QSize() << QPointF(-d, -d);
        QTest::newRow("up right") << "SBApontador6" << 3 << QSize() << QPointF(d, -d);
        QTest::newRow("down right") << "SBApontador7" << 3 << QSize() << QPointF(d, d);
        QTest::newRow("down left, size 1") << "SBApontador8" << 1 << QSize() << QPointF(-d, d);
    }
    // An arrow lands where the view was pressed, at any zoom, sized by the slider and turned by its
    // button, without a file written anywhere.
    void arrows() {
        QFETCH(QString, button);
        QFETCH(int, size);
        QFETCH(QSize, box);
        QFETCH(QPointF, pointsTo);
        Bench b;
        b.open(800, 600);
        // Zoom and scroll offsets make view and image coordinates differ, so the placement must be
        // checked through mapToImage and not against the raw press point.
        b.view().ZoomTo(1.5);
        b.view().horizontalScrollBar()->setValue(40);
        b.view().verticalScrollBar()->setValue(25);
        // The program folder's listing is taken before any arrow is placed, to compare with the
        // listing taken afterwards.
        const QStringList programFolder = QDir(QCoreApplication::applicationDirPath()).entryList();
        b.child<QSlider>("sdTamanho")->setValue(size);
        QTest::mouseClick(b.page.button(button), Qt::LeftButton);
        QCOMPARE(b.view().MousePointer(), 19);

        const QPoint press(130, 90);
        // The click goes to the viewport, the widget of the scroll area that receives its mouse
        // events.
        QTest::mouseClick(b.view().viewport(), Qt::LeftButton, {}, press);
        // The image point under the press at the current zoom and scroll; the item's top-left
        // corner is this point rounded down.
        const QPointF at = b.view().mapToImage(press);
        QCOMPARE(b.layer().items().size(), size_t(1));
        const ItemData arrow = b.layer().items().front();
        QCOMPARE(arrow.kind, tool::Picture);
        // The diagonal's box is the drawArrow bitmap turned by the angle arrowAngle gives the
        // button, on white; size 1 divides both sides by 4 with integer division, size 3 keeps
        // them whole.
        if (!box.isValid()) { // a diagonal: the turned bitmap's box, at its size
            const QSize turned = imageops::rotated(drawArrow(), *arrowAngle(button), Qt::white).size();
            box = size == 1 ? QSize(turned.width() / 4, turned.height() / 4) : turned;
            // A turned bitmap must come out wider than the plain 169, which shows the turn was
            // applied.
            QVERIFY(turned.width() > 169);
        }
        // E.g. a press mapping to the image point (113.4, 76.7) must give a rect at (113, 76) of
        // the row's box size.
        QCOMPARE(arrow.rect, QRectF(std::floor(at.x()), std::floor(at.y()), box.width(), box.height()));
        QVERIFY2(inkTowards(arrow.picture, pointsTo) > 1.2, "the arrow points the wrong way");
        QCOMPARE(qAlpha(arrow.picture.pixel(0, 0)), 0); // no white box over the picture
        // Placing an arrow leaves the layer on the selection tool with SBSeta down, and the arrow
        // button down alongside it.
        QCOMPARE(b.tool(), tool::Selection);
        QVERIFY(b.down("SBSeta"));
        QVERIFY(b.down(qPrintable(button)));
        // The listing must match exactly: placing arrows left no file behind in the program's
        // folder.
        QCOMPARE(QDir(QCoreApplication::applicationDirPath()).entryList(), programFolder);

        // The button stays down: the next press places another arrow; Escape leaves it down.
        QTest::mouseClick(b.view().viewport(), Qt::LeftButton, {}, press + QPoint(60, 40));
        QCOMPARE(b.layer().items().size(), size_t(2));
        // Escape is sent to the view itself; the arrow mode survives it.
        QTest::keyClick(&b.view(), Qt::Key_Escape);
        QCOMPARE(b.tool(), tool::Selection);
        QVERIFY(b.down(qPrintable(button)));
        // Released, it places no more arrows and gives the mouse back to the layer.
        QTest::mouseClick(b.page.button(button), Qt::LeftButton);
        QCOMPARE(b.view().MousePointer(), 0);
        QTest::mouseClick(b.view().viewport(), Qt::LeftButton, {}, press + QPoint(200, 100));
        QCOMPARE(b.layer().items().size(), size_t(2));
    }

    void pictureFromFile() {
        Bench b;
        b.open();
        const QString picture = b.jpeg(QStringLiteral("carimbo.jpg"), 64, 48);
        // The dialog answers with two files; the checks below find a single picture item, the
        // first file's, at (10, 10) in its own 64×48 size.
        b.dialogs.answerFiles({picture, b.jpeg(QStringLiteral("outra.jpg"), 10, 10)});
        b.press("SBImagem");
        QCOMPARE(b.layer().items().size(), size_t(1));
        QCOMPARE(b.layer().items().front().kind, tool::Picture);
        QCOMPARE(b.layer().items().front().rect, QRectF(10, 10, 64, 48));

        // A file that is not a picture is reported; nothing is placed.
        const QString bad = b.dir.filePath(QStringLiteral("nada.jpg"));
        // A file with a picture name but plain text inside, so the file is chosen yet cannot be
        // loaded.
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
        f.close();
        b.dialogs.answerFiles({bad});
        b.press("SBImagem");
        QCOMPARE(b.layer().items().size(), size_t(1));
        // Only the last recorded message is checked, by its title.
        QCOMPARE(b.dialogs.prompts(ScriptedDialogs::Kind::Message).back().title, QStringLiteral("Erro"));
    }

    void favouritePicture_data() {
        QTest::addColumn<QString>("stored"); // "file", "missing" or "" for no value
        QTest::newRow("stored value of an existing file") << "file";
        QTest::newRow("stored file is gone") << "missing";
        QTest::newRow("no stored value") << "";
    }
    void favouritePicture() {
        QFETCH(QString, stored);
        Bench b;
        b.open();
        const QString favourite = b.jpeg(QStringLiteral("favorita.jpg"), 50, 30);
        // Opened on the same ini file the bench gave the page, so the test writes the page's
        // stored favourite and reads back what the page stored.
        data::UserStore store(b.dir.filePath(QStringLiteral("usuario.ini")));
        // For "missing" the stored path names a file never written; for the empty row the value is
        // worked out but not stored.
        const QString value = stored == "file" ? favourite : b.dir.filePath(QStringLiteral("sumiu.jpg"));
        if (!stored.isEmpty())
            store.setImConfigurada(value);

        // Showing the objects page is what makes the controller read the stored favourite and look
        // for its file.
        QTest::mouseClick(b.page.findChild<QWidget*>("btPaginaJvPanelPageObjetos"), Qt::LeftButton);
        QVERIFY(b.page.findChild<QWidget*>("JvPanelPageObjetos")->isVisible());
        auto* imConfig = b.child<QToolButton>("imConfig");
        // imConfig() holds the path only when it names an existing file; a missing file leaves it
        // empty, as no value does.
        QCOMPARE(b.controller().imConfig(), stored == "file" ? favourite : QString());
        QCOMPARE(!imConfig->icon().isNull(), stored == "file");
        // The button places the favourite at (10, 10) in its own 50×30 size; without a usable file
        // nothing is placed.
        QTest::mouseClick(imConfig, Qt::LeftButton);
        QCOMPARE(b.layer().items().size(), size_t(stored == "file" ? 1 : 0));
        if (stored == "file")
            QCOMPARE(b.layer().items().front().rect, QRectF(10, 10, 50, 30));
        // The store is left as it was: a stored path to a missing file is not removed.
        QCOMPARE(store.imConfigurada().value_or(QString()), stored.isEmpty() ? QString() : value);

        // "Apontar para outra imagem": cancelled changes nothing, a choice is stored and shown.
        QAction* pointElsewhere = b.page.findChild<QAction*>("Apontarparaoutraimagem1");
        QCOMPARE(pointElsewhere->text(), QStringLiteral("Apontar para outra imagem"));
        // No files are queued, so the dialog yields nothing and the stored value is unchanged.
        pointElsewhere->trigger();
        QCOMPARE(store.imConfigurada().value_or(QString()), stored.isEmpty() ? QString() : value);
        const QString other = b.jpeg(QStringLiteral("outra favorita.jpg"), 20, 20);
        b.dialogs.answerFiles({other});
        // This time the dialog answers with another file, which becomes both the stored value and
        // the controller's, and gives the button an icon.
        pointElsewhere->trigger();
        QCOMPARE(store.imConfigurada().value_or(QString()), other);
        QCOMPARE(b.controller().imConfig(), other);
        QVERIFY(!imConfig->icon().isNull());

        // Gone since: no longer shown the next time the page is shown, nor placed; the value stays.
        QVERIFY(QFile::remove(other));
        // Going to the drawing page and back shows the objects page again, which repeats the file
        // check; the removed file now leaves the path empty and the icon cleared.
        QTest::mouseClick(b.page.findChild<QWidget*>("btPaginaJvPanelPageDesenho"), Qt::LeftButton);
        QTest::mouseClick(b.page.findChild<QWidget*>("btPaginaJvPanelPageObjetos"), Qt::LeftButton);
        QVERIFY(b.controller().imConfig().isEmpty());
        QVERIFY(imConfig->icon().isNull());
        const size_t before = b.layer().items().size();
        // The click adds nothing while the store still names the removed file.
        QTest::mouseClick(imConfig, Qt::LeftButton);
        QCOMPARE(b.layer().items().size(), before);
        QCOMPARE(store.imConfigurada().value_or(QString()), other);
    }

    void openImage_data() {
        QTest::addColumn<QString>("companion"); // "good", "damaged", "beside" (a.tif only) or "none"
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("warnings");
        // Columns: which companion .tif is written, whether the question is answered Yes, and how
        // many questions, items and warnings are expected.
        QTest::newRow("companion, Yes: loaded") << "good" << true << 1 << 2 << 0;
        QTest::newRow("companion, No: plain image") << "good" << false << 1 << 0 << 0;
        QTest::newRow("damaged companion, Yes: told, image open") << "damaged" << true << 1 << 0 << 1;
        // "beside" writes foto.tif rather than foto.jpg.tif; only the image's full file name plus
        // ".tif" counts as its companion, so nothing is asked.
        QTest::newRow("only foto.tif: nothing asked") << "beside" << true << 0 << 0 << 0;
        QTest::newRow("no companion") << "none" << true << 0 << 0 << 0;
    }
    void openImage() {
        QFETCH(QString, companion);
        QFETCH(bool, answerYes);
        Bench b;
        const QString path = b.jpeg(QStringLiteral("foto.jpg"), 320, 240);
        // A real companion is saved by a separate layer, view and dialogs, so the bench's page
        // meets only the file: two shapes, a rectangle and an ellipse.
        if (companion == "good") {
            ScriptedDialogs other;
            ImageView view;
            AnnotationLayer writer(other);
            view.setFileName(path);
            writer.AttachToView(&view);
            writer.PrepareLayer();
            for (int kind : {tool::Rectangle, tool::Ellipse}) {
                // Each element is created in a scratch slot, given a type and rect, appended, then
                // freed, the same order used for the bench's own element below.
                const int e = writer.elements().NewElement();
                writer.elements().SetElementType(e, kind);
                writer.elements().SetElementRect(e, 10, 10, 90, 60);
                writer.elements().AppendElement(e);
                writer.elements().FreeElement(e);
            }
            writer.SaveAnnotationFile(path + ".tif");
        } else if (companion != "none") {
            // "damaged" puts the broken bytes at the companion name, "beside" at foto.tif, a name
            // that is not looked for.
            QFile f(companion == "damaged" ? path + ".tif" : b.dir.filePath(QStringLiteral("foto.tif")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The length 12 is given because the literal holds a zero byte that would end a C
            // string; the bytes do not make a readable TIFF.
            f.write("II*\0 damaged", 12);
        }
        // Something drawn on the image shown before, and tools left elsewhere.
        b.page.AbrirImagemNoEditor(b.jpeg(QStringLiteral("antes.jpg"), 100, 100));
        const int e = b.layer().elements().NewElement();
        b.layer().elements().SetElementType(e, tool::Line);
        b.layer().elements().SetElementRect(e, 1, 1, 50, 50);
        // AppendElement returns the new item's id, which must be positive.
        QVERIFY(b.layer().elements().AppendElement(e) > 0);
        b.layer().elements().FreeElement(e);
        // The pencil and an armed arrow are left chosen, so the checks after opening show that
        // opening resets both.
        b.press("SBLapis");
        b.press("SBApontador2");
        // Prompts recorded so far are dropped, so only those raised by the second opening are
        // counted.
        b.dialogs.clear();

        // The answer is for the companion question; when no question is asked it stays unused.
        b.dialogs.answer(answerYes ? QMessageBox::Yes : QMessageBox::No);
        b.page.AbrirImagemNoEditor(path);
        // The new image is shown in every row, whatever happened to its companion.
        QCOMPARE(b.view().ImageWidth(), 320);
        const auto messages = b.dialogs.prompts(ScriptedDialogs::Kind::Message);
        int questions = 0, warnings = 0;
        for (const auto& m : messages) {
            if (m.icon == QMessageBox::Question) {
                ++questions;
                QCOMPARE(m.title, QStringLiteral("Pergunta"));
                QCOMPARE(m.text, QStringLiteral("Há anotação para essa imagem. Deseja abri-la?"));
            } else if (m.icon == QMessageBox::Warning) {
                ++warnings;
                QVERIFY(m.text.contains(path + ".tif"));
            }
        }
        QTEST(questions, "questions");
        QTEST(warnings, "warnings");
        // With Yes and a good companion the two saved shapes are loaded; in every other row the
        // layer is empty, so the line drawn on the previous image never carries over.
        QTEST(int(b.layer().items().size()), "items");
        QCOMPARE(b.tool(), tool::Selection);
        QVERIFY(b.down("SBSeta"));
        QCOMPARE(b.view().MousePointer(), 0);
        // The layer stays attached to the bench's view after the reopening.
        QCOMPARE(b.layer().view(), &b.view());
    }

    void imageThatCannotBeReadKeepsTheView() {
        Bench b;
        const QString shown = b.open(120, 80);
        const QString bad = b.dir.filePath(QStringLiteral("estragada.jpg"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The bytes begin with the JPEG start marker but are no picture, so the file is found yet
        // cannot be decoded.
        f.write("\xff\xd8 broken");
        f.close();
        b.page.AbrirImagemNoEditor(bad);
        // The view keeps the earlier image's file name; the failure shows only as an "Erro"
        // message.
        QCOMPARE(b.view().FileName(), shown);
        QCOMPARE(b.dialogs.prompts(ScriptedDialogs::Kind::Message).back().title, QStringLiteral("Erro"));
    }

    // The palette menus: built once, exact entries, ids from 1000 never repeated.
    void paletteEntries() {
        Bench b;
        const auto& entries = b.layer().palette().entries();
        const size_t built = entries.size();
        // A second firstActivation must not build the entries again; the count is compared with
        // what the bench's own first call built.
        b.page.firstActivation();
        QCOMPARE(entries.size(), built);

        // The text tool comes first: pen width 1 to 5, then the pen colours.
        QCOMPARE(entries[0].tool, tool::Text);
        QCOMPARE(entries[0].menu, 2);
        QCOMPARE(entries[0].caption, QStringLiteral("Set pen width"));
        // The heading row has id 0 and attribute 0, so the loop below neither numbers it nor lists
        // it as a command.
        QCOMPARE(entries[0].id, 0);
        QCOMPARE(entries[0].group, 5);
        QCOMPARE(entries[0].attribute, 0);
        for (int i = 1; i <= 5; ++i) {
            QCOMPARE(entries[size_t(i)].caption, QString::number(i));
            // Widths 1 to 5 get ids 999 + i, i.e. 1000 to 1004.
            QCOMPARE(entries[size_t(i)].id, 999 + i);
            QCOMPARE(entries[size_t(i)].attribute, 5);
            QCOMPARE(entries[size_t(i)].value, qint64(i));
        }
        QCOMPARE(entries[6].caption, QStringLiteral("Set pen color"));
        const QStringList colours{"Red", "Green", "Blue", "Yellow", "Magenta", "Black", "White"};
        const qint64 values[] = {0x0000FF, 0x008000, 0xFF0000, 0x00FFFF, 0xFF00FF, 0, 0xFFFFFF};
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(entries[size_t(7 + i)].caption, colours[i]);
            QCOMPARE(entries[size_t(7 + i)].value, values[i]);
            // The colours carry the numbering on: Red is 1005 and White, the seventh, is 1011.
            QCOMPARE(entries[size_t(7 + i)].id, 1005 + i);
            QCOMPARE(entries[size_t(7 + i)].group, 1);
        }

        // Over the whole table: tools never decrease, each numbered entry follows the previous one
        // by exactly one, and its attribute equals its group; unnumbered entries with a nonzero
        // attribute are commands, collected as "tool attribute caption".
        std::vector<int> ids;
        QStringList commands;
        int lastTool = 0;
        for (const PaletteEntry& e : entries) {
            QVERIFY(e.tool >= lastTool); // tools in increasing order
            lastTool = e.tool;
            if (e.id != 0) {
                QVERIFY(ids.empty() || e.id == ids.back() + 1);
                ids.push_back(e.id);
                QCOMPARE(e.attribute, e.group);
            } else if (e.attribute != 0) {
                commands << QStringLiteral("%1 %2 %3").arg(e.tool).arg(e.attribute).arg(e.caption);
            }
        }
        // Starting at 1000 and stepping by one as checked above, the ids run 1000, 1001, … with no
        // gap and no repeat.
        QCOMPARE(ids.front(), 1000);
        QCOMPARE(commands, QStringList({"4097 2 Set text color...", "4097 11 Set text font...",
                                        "4104 10 Set stamp text...", "4104 11 Set stamp font...",
                                        "4106 11 Set button font...", "4106 256 Set button caption..."}));
        // Every tool number from Text to Ruler must have a palette menu; each is closed at once so
        // the next can open.
        for (int t = tool::Text; t <= tool::Ruler; ++t) {
            QMenu* menu = b.layer().showPaletteMenu(t, QPoint(10, 10));
            QVERIFY2(menu, qPrintable(QString::number(t)));
            menu->close();
        }
    }

    // A right click on the view with a drawing tool opens its palette; choosing "Black" sets colour 0.
    void paletteChoice() {
        Bench b;
        b.open();
        b.press("SBLinha");
        // A right click on the viewport with the line tool chosen opens the palette menu that the
        // layer keeps in palette().menu().
        QTest::mouseClick(b.view().viewport(), Qt::RightButton, {}, QPoint(50, 50));
        QMenu* menu = b.layer().palette().menu();
        QVERIFY(menu);
        QVERIFY(menu->isVisible());
        QAction* black = nullptr;
        // The colour submenu is found by its heading text, then the Black entry inside it.
        for (QAction* heading : menu->actions())
            if (heading->text() == QStringLiteral("Set pen color"))
                for (QAction* a : heading->menu()->actions())
                    if (a->text() == QStringLiteral("Black"))
                        black = a;
        QVERIFY(black);
        black->trigger();
        // Only the current tool's pen colour changes: the line goes black while the freehand tool
        // keeps blue.
        QCOMPARE(b.layer().tools().toolStyle(tool::Line).penColor, QColor(Qt::black));
        QCOMPARE(b.layer().tools().toolStyle(tool::Freehand).penColor, QColor(Qt::blue));
        menu->close();

        // The menu key on the view opens the same palette.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5), b.view().mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(&b.view(), &key);
        QVERIFY(b.layer().palette().menu());
        QVERIFY(b.layer().palette().menu()->isVisible());
        b.layer().palette().menu()->close();
    }

    void palettePrompts_data() {
        QTest::addColumn<int>("attribute");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        // Attribute 10 is the stamp-text command and 256 the button-caption command, as listed in
        // the palette table's commands.
        QTest::newRow("stamp text") << 10 << true << "URGENTE"
                                    << "URGENTE";
        // Here an empty answer keeps the old text, unlike the stamp button's own prompt in
        // stampPrompt.
        QTest::newRow("stamp text, empty answer keeps it") << 10 << true << ""
                                                           << "antes";
        QTest::newRow("stamp text, Cancel keeps it") << 10 << false << ""
                                                     << "antes";
        QTest::newRow("button caption") << 256 << true << "Ver lâmina"
                                        << "Ver lâmina";
        QTest::newRow("button caption, empty answer keeps it") << 256 << true << ""
                                                               << "antes";
    }
    void palettePrompts() {
        QFETCH(int, attribute);
        QFETCH(bool, answered);
        QFETCH(QString, answer);
        Bench b;
        const bool stamp = attribute == 10;
        stamp ? b.layer().tools().setDefaultStampText(QStringLiteral("antes"))
              : b.layer().tools().setDefaultButtonText(QStringLiteral("antes"));
        if (answered)
            b.dialogs.answerText(answer);
        const int t = stamp ? tool::Stamp : tool::Button;
        // The layer's palette selection signal is emitted directly with the tool and the command's
        // attribute, so no menu has to be shown and clicked.
        emit b.layer().OnPaletteMenuSelect(t, 2, 0, attribute, 0);
        const auto prompts = b.dialogs.prompts(ScriptedDialogs::Kind::Input);
        QCOMPARE(prompts.size(), size_t(1));
        QCOMPARE(prompts[0].title, stamp ? QStringLiteral("Stamp Text") : QStringLiteral("Button Caption"));
        QCOMPARE(prompts[0].text,
                 stamp ? QStringLiteral("New Stamp text:") : QStringLiteral("New Button caption:"));
        QCOMPARE(prompts[0].defaultValue, QStringLiteral("antes"));
        QTEST(stamp ? b.layer().tools().DefaultStampText() : b.layer().tools().DefaultButtonText(),
              "expected");
    }

    void copyPasteDeleteEscape() {
        Bench b;
        b.open();
        auto* copy = b.page.findChild<QToolButton*>("sbCopiar");
        auto* paste = b.page.findChild<QToolButton*>("sbColar");
        const int e = b.layer().elements().NewElement();
        b.layer().elements().SetElementType(e, tool::Rectangle);
        b.layer().elements().SetElementRect(e, 20, 20, 120, 80);
        const int id = b.layer().elements().AppendElement(e);
        b.layer().elements().FreeElement(e);
        QVERIFY(!copy->isEnabled());
        // Selecting the item enables copy; paste stays off until something has been copied.
        b.layer().SelectItem(b.layer().CurrentLayer(), id);
        QVERIFY(copy->isEnabled());
        QVERIFY(!paste->isEnabled());
        QTest::mouseClick(copy, Qt::LeftButton);
        QVERIFY(paste->isEnabled());
        // Paste adds a second item alongside the original.
        QTest::mouseClick(paste, Qt::LeftButton);
        QCOMPARE(b.layer().items().size(), size_t(2));

        b.page.deleteAnnotations(); // the pasted copy is the selection now
        QCOMPARE(b.layer().items().size(), size_t(1));
        QCOMPARE(b.layer().items().front().id, id);
        // With the selection deleted copy is off again; paste stays on because a copied item is
        // still held.
        QVERIFY(!copy->isEnabled());
        QVERIFY(paste->isEnabled()); // for the rest of the run

        // Escape is tried both through the page's escapePressed call and as a key sent to the
        // view; each time a drawing tool gives way to selection.
        b.press("SBPoligono");
        b.page.escapePressed();
        QCOMPARE(b.tool(), tool::Selection);
        QVERIFY(b.down("SBSeta"));
        b.press("SBCirculo");
        QTest::keyClick(&b.view(), Qt::Key_Escape);
        QCOMPARE(b.tool(), tool::Selection);
        QVERIFY(b.down("SBSeta"));
    }

    // The order in which the Tab key visits the page's controls, those not shown included (a control
    // that hands its focus to another is left out): the view, the colour variation grid (a hidden
    // child of the page until the main window places it), the bar under the view, the navigation
    // pages as they are built (colour, resolution, drawing, objects), and last the buttons that choose
    // a page.
    void tabOrder() {
        Bench b;
        QStringList order;
        // One full turn of the focus chain, starting after the page and stopping when it comes
        // back to the page.
        for (QWidget* w = b.page.nextInFocusChain(); w != &b.page; w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && b.page.isAncestorOf(w))
                order << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                    : w->objectName());
        const QStringList expected{
            "Xpress1",
            // the colour variation grid
            "cbCorAlterar", "edCorVariar", "JvXPButton12", "JvXPButton14", "Xpress2", "Xpress3", "Xpress4",
            "Xpress5", "Xpress6", "Xpress7",
            // the bar
            "sbCopiar", "sbColar", "sbDesfazer", "sbRefazer", "ComboBox2", "JvXPButton2", "JvXPButton3",
            "JvXPButton4",
            // colour
            "sdBrilho", "sdContraste", "sdGamma", "sdHue", "sdSaturacao", "sdLuminosidade", "JvXPButton1",
            // resolution
            "edTamanhoNovo", "JvXPButton6",
            // drawing
            "SBSeta", "SBLapis", "SBLinha", "SBMultiLinha", "SBLetra", "SBCarimbo", "SBQuadrado", "SBCirculo",
            "SBPoligono", "SBJanela", "SBRodar", "SBFlip", "SBcrop", "sbCropFinal", "SBcorLinha",
            "SBcorPreenchimento", "trbarLargura", "edLargura", "ComboBox3", "ComboBoxEx1",
            // objects
            "SBImagem", "SpeedButton1", "SBRegua", "SBApontador5", "SBApontador2", "SBApontador6",
            "SBApontador1", "SBApontador3", "SBApontador8", "SBApontador4", "SBApontador7", "sdTamanho",
            "imConfig", "buCalibrarRegua",
            // the page buttons
            "btPaginaJvPanelPageDesenho", "btPaginaJvPanelPageObjetos", "btPaginaJvPanelPageCor",
            "btPaginaJvPanelPageResolucao"};
        QCOMPARE(order, expected);
    }

    void toolWindowButtonWarnsFirst() {
        Bench b;
        b.open();
        // The scripted message box returns at once, after which the view's tool window is open.
        b.press("SBJanela");
        const auto messages = b.dialogs.prompts(ScriptedDialogs::Kind::Message);
        QCOMPARE(messages.size(), size_t(1));
        QCOMPARE(messages[0].title, QStringLiteral("Atenção"));
        QCOMPARE(messages[0].icon, QMessageBox::Warning);
        QCOMPARE(messages[0].text,
                 QStringLiteral(
                     "Antes de fechar a janela que irá aparecer, deixe marcada a ferramenta \"Seta\", sem "
                     "isso as demais ferramentas não poderão ser usadas!"));
        QVERIFY(b.view().toolWindow());
        QVERIFY(b.view().toolWindow()->isVisible());
        // Closed so the window does not outlive the case.
        b.view().toolWindow()->close();
    }
};

QTEST_MAIN(TestEditing)
#include "test_editing.moc"
