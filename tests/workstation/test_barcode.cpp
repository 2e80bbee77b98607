// A barcode reader anywhere in the main window: a code is taken from the focused control and checked
// against the open exam; a person typing as fast as a quick typist is never taken for a reader. The
// keys are fed with chosen times on a clock the test moves, never typed in real time.
#include "catalogue/model/examcatalogue.h"
#include "catalogue/panel/selectedimagepanel.h"
#include "catalogue/strip/thumbnailstrip.h"
#include "data/db/firebird.h"
#include "tests/support/fixtures.h"
#include "tests/support/laboratory.h"
#include "tests/support/scripteddialogs.h"
#include "workstation/barcode/barcodekeyfilter.h"
#include "workstation/barcode/exambarcodecheck.h"
#include "workstation/barcode/readertiming.h"
#include "workstation/examdialog/examcontrol.h"
#include "workstation/examheaderline.h"
#include "workstation/fmvelmosorvan.h"

#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>

using namespace sorvan;
using namespace sorvan::workstation;

namespace {

// The workstation with exam 000123 open, its first image selected, and a clock the test moves. Exam
// 000123 carries the barcode "000123" and exam 000888 the barcode "7891234567895".
struct Window {
    test::Laboratory lab;
    ScriptedDialogs dialogs;
    qint64 now = 100000;
    std::unique_ptr<TfmVelmoSorvan> w;

    Window() {
        lab.isql("UPDATE EXAMES SET EX_NR_CODIGO_BARRA='000123' WHERE NUMEXAME='000123';COMMIT;");
        const QString photo = lab.imageRoot() + "2024/05/000123A11.jpg";
        QDir().mkpath(QFileInfo(photo).path());
        if (!test::patternImage(200, 150).save(photo))
            qWarning("the image could not be written");
        w = std::make_unique<TfmVelmoSorvan>(QStringList{}, lab.programFolder(), dialogs);
        w->barcodeReader().setClock([this] { return now; });
        w->resize(1100, 760);
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("the window did not become active");
        w->examControl().AbrirExame(QStringLiteral("000123"));
        w->enableExamControls(true);
        w->setIndiceImagemSelecionada(0);
        dialogs.clear();
    }
    // Types `text` into `target` (which has the focus), `step` ms between keys, and then Enter.
    void type(QWidget* target, const QString& text, qint64 step) {
        for (const QChar c : text) {
            QTest::keyClick(target, c.toLatin1());
            now += step;
        }
        QTest::keyClick(target, Qt::Key_Return);
        now += 5000; // the next entry comes after a pause
    }
    QWidget* control(const QString& which) const {
        if (which == "legend")
            return w->pnVelmoInfo()->Memo1();
        if (which == "zoom")
            return w->findChild<QComboBox*>("ComboBox2");
        // A spin box on the screen: the new size's percentage, on the editing tools' resolution page.
        auto* spin = w->findChild<QSpinBox*>("edTamanhoNovo");
        for (QWidget* p = spin; p && p != w.get(); p = p->parentWidget())
            p->show();
        return spin;
    }
    static QString textOf(QWidget* control) {
        if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
            return memo->toPlainText();
        if (auto* combo = qobject_cast<QComboBox*>(control))
            return combo->currentText();
        return static_cast<QSpinBox*>(control)->text();
    }
};

} // namespace

class TestBarcode : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath()); }

    // A reader's burst in the legend memo, the zoom box or a spin box never reaches the control; what
    // the code names decides what follows.
    void readerBurstAnywhereInTheWindow_data() {
        QTest::addColumn<QString>("controle");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("resposta"); // the button of the warning, when one is shown
        QTest::addColumn<QString>("exame");    // the exam open afterwards
        QTest::addColumn<QString>("situacao"); // the status line
        QTest::addColumn<QString>("mensagem"); // a notice
        QTest::newRow("legend memo, the open exam") << "legend"
                                                    << "000123"
                                                    << ""
                                                    << "000123"
                                                    << "Exame 000123 confirmado pelo código de barras"
                                                    << "";
        QTest::newRow("zoom box, another exam, opened") << "zoom"
                                                        << "7891234567895"
                                                        << "buAbrirExameLido"
                                                        << "000888"
                                                        << ""
                                                        << "";
        QTest::newRow("spin box, another exam, kept") << "spin"
                                                      << "7891234567895"
                                                      << "buContinuarNoExame"
                                                      << "000123"
                                                      << ""
                                                      << "";
        QTest::newRow("legend memo, a code of no exam") << "legend"
                                                        << "5550001"
                                                        << ""
                                                        << "000123"
                                                        << "" << examNotFoundText();
    }
    void readerBurstAnywhereInTheWindow() {
        QFETCH(QString, controle);
        QFETCH(QString, codigo);
        QFETCH(QString, resposta);
        QFETCH(QString, exame);
        QFETCH(QString, situacao);
        QFETCH(QString, mensagem);
        Window t;
        QWidget* target = t.control(controle);
        QVERIFY(target);
        target->setFocus();
        QVERIFY(target->hasFocus());
        const QString before = Window::textOf(target);
        QString warning;
        if (!resposta.isEmpty())
            t.dialogs.answerDialog([&](QDialog& d) {
                auto& box = static_cast<QMessageBox&>(d);
                warning = box.text();
                box.findChild<QPushButton*>(resposta)->click();
                return 0;
            });
        t.type(target, codigo, 5);

        QCOMPARE(Window::textOf(target), before);
        QCOMPARE(t.w->examControl().openNumber(), exame);
        QCOMPARE(t.w->statusBar()->currentMessage(), situacao);
        if (!resposta.isEmpty())
            QCOMPARE(warning, QStringLiteral("O código lido é do exame 000888 (paciente Luíza Câmara), mas o "
                                             "exame aberto é 000123 (paciente José da Conceição)."));
        const auto notices = t.dialogs.prompts(ScriptedDialogs::Kind::Message);
        QCOMPARE(notices.size(), size_t(mensagem.isEmpty() ? 0 : 1));
        if (!mensagem.isEmpty())
            QCOMPARE(notices[0].text, mensagem);
        QCOMPARE(t.dialogs.prompts(ScriptedDialogs::Kind::Dialog).size(), size_t(resposta.isEmpty() ? 0 : 1));
        // The window answers the header line with the exam now open.
        QVERIFY(t.w->examHeaderLine()->text().startsWith("Exame " + exame));
    }

    // A quick typist (40 ms a key) typing the number of an exam into the legend: every key reaches the
    // memo, in order, and nothing is looked up.
    void aTypistIsNeverTakenForAReader() {
        Window t;
        QPlainTextEdit* memo = t.w->pnVelmoInfo()->Memo1();
        memo->setFocus();
        memo->clear();
        t.type(memo, "000123", 40);
        QCOMPARE(memo->toPlainText(), QStringLiteral("000123\n"));
        QVERIFY(t.dialogs.prompts().empty());
        QVERIFY(t.w->statusBar()->currentMessage().isEmpty());
        // A reader right after, in the same memo, is a reader again.
        t.type(memo, "000123", 5);
        QCOMPARE(memo->toPlainText(), QStringLiteral("000123\n"));
        QCOMPARE(t.w->statusBar()->currentMessage(), ExamBarcodeCheck::confirmedText("000123"));
    }

    // The exam number and patient above every operation page, one label a screen reader reads whole.
    void headerLineOnEveryPage() {
        Window t;
        const QString line = QStringLiteral("Exame 000123 · Paciente: José da Conceição");
        ExamHeaderLine* header = t.w->examHeaderLine();
        for (int page = 0; page < t.w->pgOperacoes()->count(); ++page) {
            t.w->pgOperacoes()->setCurrentIndex(page);
            QVERIFY(header->isVisible());
            QCOMPARE(header->text(), line);
        }
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(header);
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Name), line);
        t.w->examControl().FecharExame();
        QCOMPARE(header->text(), QStringLiteral("Nenhum exame aberto"));
    }
};

QTEST_MAIN(TestBarcode)
#include "test_barcode.moc"
