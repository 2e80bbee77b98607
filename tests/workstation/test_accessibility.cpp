#include "camera/fmprincipal.h"
#include "camera/velmofiling.h"
#include "capture/capturestation.h"
#include "capture/scanner/scannerdialogs.h"
#include "capture/scanner/scannerpage.h"
#include "catalogue/chooser/fmmensagemescolher.h"
#include "catalogue/panel/selectedimagepanel.h"
#include "data/db/dmvelmoimage.h"
#include "data/db/firebird.h"
#include "platform/camera/cameraview.h"
#include "platform/camera/testpatterncamerasource.h"
#include "platform/imaging/imageview.h"
#include "platform/imaging/viewtoolwindow.h"
#include "platform/scanner/sanescanner.h"
#include "tests/support/fixtures.h"
#include "tests/support/laboratory.h"
#include "tests/support/scripteddialogs.h"
#include "workstation/examdialog/fmexamabrir.h"
#include "workstation/fmvelmosorvan.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <functional>

using namespace sorvan;
using namespace sorvan::workstation;

namespace {

// Every interface below `root`, as a screen reader walks the tree (hidden pages included: they are
// shown later and must be readable then).
void walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit,
          int depth = 0) {
    if (!root || depth > 64)
        return;
    visit(root);
    for (int i = 0; i < root->childCount(); ++i)
        walk(root->child(i), visit, depth + 1);
}

QString describe(QAccessibleInterface* i) {
    const QObject* o = i->object();
    return QStringLiteral("%1 \"%2\" (role %3)")
        .arg(o ? QString::fromLatin1(o->metaObject()->className()) + ' ' + o->objectName() +
                     (o->parent() ? QStringLiteral(" in ") + o->parent()->objectName() : QString())
               : QString("?"),
             i->text(QAccessible::Name))
        .arg(int(i->role()));
}

// Controls a user works with; each must have a name.
bool isInteractive(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::PageTab:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Tree:
        return true;
    default:
        return false;
    }
}

// The text a control shows on the screen as its caption: a button's text (unless only its icon is
// shown) or a group's title. Labels are checked on their own; values (fields, lists) are not captions.
QString visibleText(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (auto* tool = qobject_cast<QToolButton*>(widget);
            tool && !tool->icon().isNull() &&
            (tool->toolButtonStyle() == Qt::ToolButtonIconOnly ||
             (tool->toolButtonStyle() == Qt::ToolButtonFollowStyle &&
              tool->style()->styleHint(QStyle::SH_ToolButtonStyle, nullptr, tool) == Qt::ToolButtonIconOnly)))
            return {};
        return button->text();
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->title();
    return {};
}

// A caption as it is said: without its mnemonic marks and a closing ':' or '...', blanks run
// together, in lower case.
QString spoken(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
    text = text.simplified();
    for (const QString& end : {QStringLiteral("..."), QStringLiteral("\u2026"), QStringLiteral(":")})
        if (text.endsWith(end))
            text.chop(end.size());
    return text.trimmed().toLower();
}

// What a screen reader cannot read in the window: value labels whose name hides their text, named
// controls without a name, captions missing from the control's name. A label that shows text must be read as
// that text; a fixed accessible name that differs from it (a caption in place of the value) is the fault. A
// label without text (an icon) may carry a name of its own.
QStringList accessibilityGaps(QWidget* window) {
    QStringList gaps;
    walk(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface* i) {
        auto* widget = qobject_cast<QWidget*>(i->object());
        // Items of lists and tables are named by their models; popups (a combo box's list) by the
        // control that opens them.
        if (!widget || widget->window() != window)
            return;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (!label->text().isEmpty() &&
                ((!label->accessibleName().isEmpty() && label->accessibleName() != label->text()) ||
                 i->text(QAccessible::Name).isEmpty()))
                gaps << QStringLiteral("value hidden: %1 shows \"%2\"").arg(describe(i), label->text());
            return;
        }
        if (isInteractive(i->role()) && i->text(QAccessible::Name).trimmed().isEmpty())
            gaps << QStringLiteral("no name: %1").arg(describe(i));
        // A person using speech input says what the screen shows: the name holds the visible text.
        const QString shown = visibleText(widget);
        if (!shown.isEmpty() && !spoken(i->text(QAccessible::Name)).contains(spoken(shown)))
            gaps << QStringLiteral("name without the visible text: %1 shows \"%2\"").arg(describe(i), shown);
    });
    return gaps;
}

// The controls of `window` in the order the Tab key visits them.
QList<QWidget*> tabOrder(QWidget* window) {
    QList<QWidget*> ordem;
    QWidget* w = window;
    do {
        w = w->nextInFocusChain();
        if (w->window() == window && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
            w->isVisibleTo(window) && !w->focusProxy())
            ordem.append(w);
    } while (w != window && ordem.size() < 200);
    return ordem;
}

// The caption that names a value label through the buddy relation.
QString captionOf(QWidget* value) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(value);
    const auto labels = i->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
}

// A workstation with an exam open, for one activation of one control of its capture pages.
struct CaptureBench {
    test::Laboratory lab;
    ScriptedDialogs dialogs;
    TfmVelmoSorvan w{{"000123"}, lab.programFolder(), dialogs};

    CaptureBench() { w.handleActivation(); }
    capture::CaptureStation& station() { return *w.captureStation(); }
    // The checkable buttons of the capture pages, by name.
    QMap<QString, QAbstractButton*> checkableButtons() {
        station(); // the pages are filled
        QMap<QString, QAbstractButton*> buttons;
        for (const char* page : {"tsCaptura", "tsCapMCI", "tsTwain"})
            for (QAbstractButton* b :
                 w.pgOperacoes()->findChild<QWidget*>(page)->findChildren<QAbstractButton*>())
                if (b->isCheckable())
                    buttons.insert(b->objectName(), b);
        return buttons;
    }
    // What the user can tell after an activation, once what it started has ended: the messages and
    // dialogs shown, and the state of every checkable button of the capture pages.
    QString outcome() {
        QStringList seen;
        if (!QTest::qWaitFor([this] { return !station().scannerPage().acquiring(); }, 120000))
            seen << QStringLiteral("the scanner page did not end its acquisition");
        for (const auto& p : dialogs.prompts())
            seen << QStringLiteral("%1 \"%2\" \"%3\"").arg(int(p.kind)).arg(p.title, p.text);
        const auto buttons = checkableButtons();
        for (auto it = buttons.begin(); it != buttons.end(); ++it)
            seen << it.key() + (it.value()->isChecked() ? QStringLiteral(" down") : QStringLiteral(" up"));
        return seen.join(QStringLiteral("; "));
    }
};

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath());
        // SANE's test scanners, before SANE is first used in this process.
        qputenv("SANE_CONFIG_DIR", qgetenv("SORVAN_FIXTURES") + "/sane");
    }

    // The workstation with an exam open and an image selected: every value reads as itself and is
    // named by its caption.
    void workstationWindow() {
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        const QString photo = lab.imageRoot() + "2024/05/000123A21.jpg";
        QDir().mkpath(QFileInfo(photo).path());
        QVERIFY(test::patternImage(200, 150).save(photo));
        TfmVelmoSorvan w({"000123"}, lab.programFolder(), dialogs);
        w.show();
        w.handleActivation();
        // Every page, those made after the first paint too.
        QTRY_VERIFY_WITH_TIMEOUT(w.findChild<QWidget*>("cbCapAuto"), 30000);
        w.setIndiceImagemSelecionada(2);
        auto* number = w.findChild<QLabel*>("lbNumExame");
        auto* patient = w.findChild<QLabel*>("lbPaciente");
        QLabel* etapa = w.pnVelmoInfo()->lbEtapa();
        QCOMPARE(number->text(), QStringLiteral("000123"));
        QCOMPARE(etapa->text(), QStringLiteral("Macroscopia"));

        QCOMPARE(QAccessible::queryAccessibleInterface(&w)->role(), QAccessible::Window);
        const QStringList gaps = accessibilityGaps(&w);
        QVERIFY2(gaps.isEmpty(), qPrintable(gaps.join('\n')));
        for (QLabel* value : {number, patient, etapa})
            QCOMPARE(QAccessible::queryAccessibleInterface(value)->text(QAccessible::Name), value->text());
        QCOMPARE(captionOf(number), QStringLiteral("Número do Exame"));
        QCOMPARE(captionOf(patient), QStringLiteral("Paciente"));
        QCOMPARE(captionOf(etapa), QStringLiteral("Etapa:"));
        QVERIFY(dialogs.prompts().empty());
    }

    // Every checkable button of the capture pages does through its accessibility action what a click
    // does (a screen reader or a switch user toggles it, which sends no click). Each button is tried
    // on a workstation of its own, once clicked and once through the action; every button that
    // differs is named.
    void captureButtonsAnswerTheirAction() {
        QStringList names;
        {
            CaptureBench bench;
            names = bench.checkableButtons().keys();
        }
        for (const char* expected : {"GoAcquire", "sbCapturaConectar", "cbCapAuto", "cbCapAutoMCI"})
            QVERIFY2(names.contains(QLatin1String(expected)), qPrintable(names.join(u',')));
        QStringList failures;
        for (const QString& name : names) {
            QString before, clicked, viaAction;
            {
                CaptureBench bench;
                before = bench.outcome();
                bench.checkableButtons().value(name)->click();
                clicked = bench.outcome();
            }
            {
                CaptureBench bench;
                QAccessibleInterface* button =
                    QAccessible::queryAccessibleInterface(bench.checkableButtons().value(name));
                QVERIFY(button && button->actionInterface());
                const QStringList actions = button->actionInterface()->actionNames();
                const QString action = actions.contains(QAccessibleActionInterface::toggleAction())
                                           ? QAccessibleActionInterface::toggleAction()
                                           : QAccessibleActionInterface::pressAction();
                QVERIFY2(actions.contains(action), qPrintable(name + ": " + actions.join(u',')));
                button->actionInterface()->doAction(action);
                viaAction = bench.outcome();
            }
            if (clicked == before)
                failures << QStringLiteral("%1: a click changes nothing that can be seen").arg(name);
            else if (viaAction != clicked)
                failures << QStringLiteral("%1: a click gives [%2], the accessibility action [%3]")
                                .arg(name, clicked, viaAction);
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    }

    // Smaller windows: the stage and piece chooser and the view's own tool window.
    void smallWindows() {
        ScriptedDialogs dialogs;
        catalogue::TfmMensagemEscolher chooser(dialogs);
        chooser.show();
        QStringList gaps = accessibilityGaps(&chooser);
        QVERIFY2(gaps.isEmpty(), qPrintable(gaps.join('\n')));

        ImageView view;
        view.ShowToolWindow();
        QVERIFY(view.toolWindow());
        gaps = accessibilityGaps(view.toolWindow());
        QVERIFY2(gaps.isEmpty(), qPrintable(gaps.join('\n')));
        QCOMPARE(QAccessible::queryAccessibleInterface(view.toolWindow()->button("tbAumentar"))
                     ->text(QAccessible::Name),
                 QStringLiteral("Aumentar o zoom (+)"));
    }

    // The exam dialog: "N Exame(s)" reads as the count.
    void examDialog() {
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        data::TdmVelmoImage dm(data::VelmoSettings(lab.programFolder()), dialogs);
        TfmExamAbrir d(dm, dialogs);
        d.show();
        d.prepare();
        QCOMPARE(d.StatusBar()->text(), QStringLiteral("5 Exame(s)"));
        QCOMPARE(QAccessible::queryAccessibleInterface(d.StatusBar())->text(QAccessible::Name),
                 QStringLiteral("5 Exame(s)"));
        QCOMPARE(QAccessible::queryAccessibleInterface(&d)->role(), QAccessible::Dialog);
        const QStringList gaps = accessibilityGaps(&d);
        QVERIFY2(gaps.isEmpty(), qPrintable(gaps.join('\n')));
    }

    // The camera program's window with the test-pattern camera: a window, every control named, and
    // the camera's settings button in the keyboard's reach.
    void cameraWindow() {
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        camera::VelmoExamFiling filing(data::VelmoSettings(lab.programFolder()), dialogs);
        camera::TfmPrincipal w({"SorvanCamera", "000123", "VELMO", "SORVAN"},
                               std::make_unique<TestPatternCameraSource>(), filing, dialogs,
                               lab.programFolder());
        w.show();
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&w);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Câmera"));
        const QStringList gaps = accessibilityGaps(&w);
        QVERIFY2(gaps.isEmpty(), qPrintable(gaps.join('\n')));

        auto* settingsButton = w.findChild<QToolButton*>("btConfiguracaoCamera");
        QVERIFY(settingsButton);
        QVERIFY(QAccessible::queryAccessibleInterface(settingsButton)->state().focusable);
    }

    // The scanner's dialogs over SANE's test scanner: the scanner list, the option dialog and the
    // progress window; every control named, the options visited top to bottom, then the buttons.
    void scannerDialogs() {
        QVERIFY(scanner::initialiseSane());
        capture::ScannerChoiceDialog choice(scanner::listScanners());
        choice.show();
        QCOMPARE(QAccessible::queryAccessibleInterface(&choice)->role(), QAccessible::Dialog);
        QStringList gaps = accessibilityGaps(&choice);
        QVERIFY2(gaps.isEmpty(), qPrintable(gaps.join('\n')));
        QCOMPARE(QAccessible::queryAccessibleInterface(choice.list())->text(QAccessible::Name),
                 QStringLiteral("Scanners encontrados"));

        ScriptedDialogs dialogs;
        scanner::Scanner device(QStringLiteral("test:0"));
        capture::ScannerOptionsDialog options(device, dialogs, [] { return QImage(); });
        options.show();
        gaps = accessibilityGaps(&options);
        QVERIFY2(gaps.isEmpty(), qPrintable(gaps.join('\n')));
        // Each option is captioned by its label.
        QCOMPARE(captionOf(options.mode()), QStringLiteral("Modo:"));
        QCOMPARE(captionOf(options.resolution()), QStringLiteral("Resolução:"));
        QCOMPARE(captionOf(options.area(3)), QStringLiteral("Base:"));
        QStringList ordem;
        for (QWidget* w : tabOrder(&options))
            ordem << w->objectName();
        QCOMPARE(ordem, (QStringList{"cbModo", "cbOrigem", "cbResolucao", "edEsquerda", "edTopo", "edDireita",
                                     "edBase", "btPreVisualizar", "btOk", "btCancelar"}));
        QCOMPARE(options.findChild<QPushButton*>("btOk")->isDefault() ||
                     options.findChild<QPushButton*>("btOk")->autoDefault(),
                 true);

        capture::ScanProgressDialog progress;
        progress.show();
        gaps = accessibilityGaps(&progress);
        QVERIFY2(gaps.isEmpty(), qPrintable(gaps.join('\n')));
        QCOMPARE(QAccessible::queryAccessibleInterface(progress.progressBar())->text(QAccessible::Name),
                 QStringLiteral("Digitalizando a página..."));
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
