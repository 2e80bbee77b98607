#include "camera/principal.h"
#include "camera/velmofiling.h"
#include "capture/scanner/scannerdialogs.h"
#include "catalogue/panel/selectedimagepanel.h"
#include "data/db/dmvelmoimage.h"
#include "data/db/firebird.h"
#include "platform/camera/cameraview.h"
#include "platform/camera/testpatterncamerasource.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/scanner/sanescanner.h"
#include "tests/support/fixtures.h"
#include "tests/support/laboratory.h"
#include "workstation/examdialog/tfmexamabrir.h"
#include "workstation/mainwindow.h"

#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>

using namespace sorvan;
using namespace sorvan::workstation;

namespace {

// Every interface below `raiz`, as a screen reader walks the tree (hidden pages included: they are
// shown later and must be readable then).
void percorrer(QAccessibleInterface* raiz, const std::function<void(QAccessibleInterface*)>& visitar,
               int profundidade = 0) {
    if (!raiz || profundidade > 64)
        return;
    visitar(raiz);
    for (int i = 0; i < raiz->childCount(); ++i)
        percorrer(raiz->child(i), visitar, profundidade + 1);
}

QString descrever(QAccessibleInterface* i) {
    const QObject* o = i->object();
    return QStringLiteral("%1 \"%2\" (role %3)")
        .arg(o ? QString::fromLatin1(o->metaObject()->className()) + ' ' + o->objectName() +
                     (o->parent() ? QStringLiteral(" in ") + o->parent()->objectName() : QString())
               : QString("?"),
             i->text(QAccessible::Name))
        .arg(int(i->role()));
}

// Controls a user works with; each must have a name.
bool interativo(QAccessible::Role papel) {
    switch (papel) {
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

// What a screen reader cannot read in the window: value labels whose name hides their text, named
// controls without a name. A label that shows text must be read as that text; a fixed accessible
// name that differs from it (a caption in place of the value) is the fault. A label without text
// (an icon) may carry a name of its own.
QStringList faltasDeAcessibilidade(QWidget* janela) {
    QStringList faltas;
    percorrer(QAccessible::queryAccessibleInterface(janela), [&](QAccessibleInterface* i) {
        auto* widget = qobject_cast<QWidget*>(i->object());
        // Items of lists and tables are named by their models; popups (a combo box's list) by the
        // control that opens them.
        if (!widget || widget->window() != janela)
            return;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (!label->text().isEmpty() &&
                ((!label->accessibleName().isEmpty() && label->accessibleName() != label->text()) ||
                 i->text(QAccessible::Name).isEmpty()))
                faltas << QStringLiteral("value hidden: %1 shows \"%2\"").arg(descrever(i), label->text());
            return;
        }
        if (interativo(i->role()) && i->text(QAccessible::Name).trimmed().isEmpty())
            faltas << QStringLiteral("no name: %1").arg(descrever(i));
    });
    return faltas;
}

// The controls of `janela` in the order the Tab key visits them.
QList<QWidget*> ordemTab(QWidget* janela) {
    QList<QWidget*> ordem;
    QWidget* w = janela;
    do {
        w = w->nextInFocusChain();
        if (w->window() == janela && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
            w->isVisibleTo(janela) && !w->focusProxy())
            ordem.append(w);
    } while (w != janela && ordem.size() < 200);
    return ordem;
}

// The caption that names a value label through the buddy relation.
QString legendaDe(QWidget* valor) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(valor);
    const auto rotulos = i->relations(QAccessible::Label);
    return rotulos.isEmpty() ? QString() : rotulos.first().first->text(QAccessible::Name);
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath()); }

    // The workstation with an exam open and an image selected: every value reads as itself and is
    // named by its caption.
    void workstationWindow() {
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        const QString foto = lab.imageRoot() + "2024/05/000123A21.jpg";
        QDir().mkpath(QFileInfo(foto).path());
        QVERIFY(test::patternImage(200, 150).save(foto));
        TfmVelmoSorvan w({"000123"}, lab.programFolder(), dialogs);
        w.show();
        w.handleActivation();
        // Every page, those made after the first paint too.
        QTRY_VERIFY_WITH_TIMEOUT(w.findChild<QWidget*>("cbCapAuto"), 30000);
        w.setIndiceImagemSelecionada(2);
        auto* numero = w.findChild<QLabel*>("lbNumExame");
        auto* paciente = w.findChild<QLabel*>("lbPaciente");
        QLabel* etapa = w.pnVelmoInfo()->lbEtapa();
        QCOMPARE(numero->text(), QStringLiteral("000123"));
        QCOMPARE(etapa->text(), QStringLiteral("Macroscopia"));

        QCOMPARE(QAccessible::queryAccessibleInterface(&w)->role(), QAccessible::Window);
        const QStringList faltas = faltasDeAcessibilidade(&w);
        QVERIFY2(faltas.isEmpty(), qPrintable(faltas.join('\n')));
        for (QLabel* valor : {numero, paciente, etapa})
            QCOMPARE(QAccessible::queryAccessibleInterface(valor)->text(QAccessible::Name), valor->text());
        QCOMPARE(legendaDe(numero), QStringLiteral("Número do Exame"));
        QCOMPARE(legendaDe(paciente), QStringLiteral("Paciente"));
        QCOMPARE(legendaDe(etapa), QStringLiteral("Etapa:"));
        QVERIFY(dialogs.prompts().empty());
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
        const QStringList faltas = faltasDeAcessibilidade(&d);
        QVERIFY2(faltas.isEmpty(), qPrintable(faltas.join('\n')));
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
        QAccessibleInterface* janela = QAccessible::queryAccessibleInterface(&w);
        QCOMPARE(janela->role(), QAccessible::Window);
        QCOMPARE(janela->text(QAccessible::Name), QStringLiteral("Câmera"));
        const QStringList faltas = faltasDeAcessibilidade(&w);
        QVERIFY2(faltas.isEmpty(), qPrintable(faltas.join('\n')));

        auto* configuracao = w.findChild<QToolButton*>("btConfiguracaoCamera");
        QVERIFY(configuracao);
        QVERIFY(QAccessible::queryAccessibleInterface(configuracao)->state().focusable);
    }

    // The scanner's dialogs over SANE's test scanner: the scanner list, the option dialog and the
    // progress window; every control named, the options visited top to bottom, then the buttons.
    void scannerDialogs() {
        qputenv("SANE_CONFIG_DIR", qgetenv("SORVAN_FIXTURES") + "/sane");
        QVERIFY(scanner::initialiseSane());
        capture::ScannerChoiceDialog escolha(scanner::listScanners());
        escolha.show();
        QCOMPARE(QAccessible::queryAccessibleInterface(&escolha)->role(), QAccessible::Dialog);
        QStringList faltas = faltasDeAcessibilidade(&escolha);
        QVERIFY2(faltas.isEmpty(), qPrintable(faltas.join('\n')));
        QCOMPARE(QAccessible::queryAccessibleInterface(escolha.list())->text(QAccessible::Name),
                 QStringLiteral("Scanners encontrados"));

        ScriptedDialogs dialogs;
        scanner::Scanner aparelho(QStringLiteral("test:0"));
        capture::ScannerOptionsDialog opcoes(aparelho, dialogs, [] { return QImage(); });
        opcoes.show();
        faltas = faltasDeAcessibilidade(&opcoes);
        QVERIFY2(faltas.isEmpty(), qPrintable(faltas.join('\n')));
        // Each option is captioned by its label.
        QCOMPARE(legendaDe(opcoes.mode()), QStringLiteral("Modo:"));
        QCOMPARE(legendaDe(opcoes.resolution()), QStringLiteral("Resolução:"));
        QCOMPARE(legendaDe(opcoes.area(3)), QStringLiteral("Base:"));
        QStringList ordem;
        for (QWidget* w : ordemTab(&opcoes))
            ordem << w->objectName();
        QCOMPARE(ordem, (QStringList{"cbModo", "cbOrigem", "cbResolucao", "edEsquerda", "edTopo", "edDireita",
                                     "edBase", "btPreVisualizar", "btOk", "btCancelar"}));
        QCOMPARE(opcoes.findChild<QPushButton*>("btOk")->isDefault() ||
                     opcoes.findChild<QPushButton*>("btOk")->autoDefault(),
                 true);

        capture::ScanProgressDialog progresso;
        progresso.show();
        faltas = faltasDeAcessibilidade(&progresso);
        QVERIFY2(faltas.isEmpty(), qPrintable(faltas.join('\n')));
        QCOMPARE(QAccessible::queryAccessibleInterface(progresso.progressBar())->text(QAccessible::Name),
                 QStringLiteral("Digitalizando a página..."));
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
