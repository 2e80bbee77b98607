/*
 * Checks the application's dialog layer: how an uncaught Error is reported, which texts the
 * standard message-box buttons carry, and how ScriptedDialogs answers prompts. ScriptedDialogs
 * records every prompt it receives and answers it from scripted replies, falling back to a default
 * when none is queued. main builds an Application rather than a plain QApplication, because the
 * first test reaches it through qApp to install the scripted dialogs.
 */
#include "platform/app/application.h"
#include "platform/error.h"
#include "tests/support/scripteddialogs.h"

#include <QPushButton>
#include <QTest>

using namespace sorvan;

// The default error report: an error thrown out of an event handler is shown in one "Erro" box and
// the event loop carries on.
class Thrower : public QObject {
public:
    // Throws only on QEvent::User; every other event goes to QObject as usual, so the object
    // otherwise behaves normally.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            throw Error(QStringLiteral("falhou a leitura"));
        return QObject::event(e);
    }
};

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    // Two User events are posted, and each throws. Two recorded prompts prove the loop survived
    // the first error and went on to deliver the second. The dialogs are unset at the end because
    // the local ScriptedDialogs is destroyed when the test returns.
    void uncaughtErrorIsReportedAndLoopContinues() {
        auto* app = qobject_cast<Application*>(qApp);
        ScriptedDialogs dialogs;
        app->setDialogs(&dialogs);
        Thrower thrower;
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QTRY_COMPARE(dialogs.prompts().size(), size_t(2));
        QCOMPARE(dialogs.prompts()[0].title, QStringLiteral("Erro"));
        QCOMPARE(dialogs.prompts()[0].icon, QMessageBox::Critical);
        QCOMPARE(dialogs.prompts()[0].text, QStringLiteral("falhou a leitura"));
        app->setDialogs(nullptr);
    }

    // Accelerator ampersands are stripped, so only the visible button text is compared.
    void standardButtonsArePortuguese() {
        QMessageBox box(QMessageBox::Question, "Pergunta", "?",
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Yes)->text().remove('&'), QStringLiteral("Sim"));
        QCOMPARE(box.button(QMessageBox::No)->text().remove('&'), QStringLiteral("Não"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text().remove('&'), QStringLiteral("Cancelar"));
    }

    // With no script queued, a question gets No and an input box returns its default text. After
    // answer and answerText queue replies, ask returns true and the next input box returns "novo".
    // Both inputBox calls were recorded, so two Input prompts are counted.
    void unscriptedPromptsAreDismissed() {
        ScriptedDialogs dialogs;
        QCOMPARE(dialogs.message(nullptr, QMessageBox::Question, "Pergunta", "?",
                                 QMessageBox::Yes | QMessageBox::No),
                 QMessageBox::No);
        QCOMPARE(dialogs.inputBox(nullptr, "Stamp Text", "Texto", "padrão"), QStringLiteral("padrão"));
        dialogs.answer(QMessageBox::Yes);
        dialogs.answerText("novo");
        QVERIFY(dialogs.ask(nullptr, "Pergunta", "?"));
        QCOMPARE(dialogs.inputBox(nullptr, "Stamp Text", "Texto", "padrão"), QStringLiteral("novo"));
        QCOMPARE(dialogs.prompts(ScriptedDialogs::Kind::Input).size(), size_t(2));
    }
};

int main(int argc, char** argv) {
    Application app(argc, argv, QStringLiteral("test_dialogs"));
    TestDialogs t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_dialogs.moc"
