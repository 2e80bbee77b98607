#pragma once

#include <QApplication>
#include <memory>

namespace sorvan {

class Dialogs;

// The application object of both programs. It loads Qt's Portuguese translations, so that standard
// buttons read "Sim", "Não", "Cancelar", and it is the default error report: an error that no
// handler caught is shown in an "Erro" box and only the current handler ends; the event loop goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv, const QString& name);
    ~Application() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // Where the default error report shows its box. The application keeps its own QtDialogs until
    // another one is given (tests give a scripted one).
    void setDialogs(Dialogs* dialogs);
    Dialogs& dialogs();

    // Shows one uncaught error. Public so that code running outside an event (start-up) reports alike.
    void reportError(const QString& message);

private:
    std::unique_ptr<Dialogs> m_ownDialogs;
    Dialogs* m_dialogs = nullptr;
};

} // namespace sorvan
