#include "platform/app/application.h"

#include "platform/dialogs/qtdialogs.h"
#include "platform/error.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace sorvan {

Application::Application(int& argc, char** argv, const QString& name)
    : QApplication(argc, argv), m_ownDialogs(std::make_unique<QtDialogs>()), m_dialogs(m_ownDialogs.get()) {
    // Only the name: with a display name set, Qt appends it to every window title ("Escolher —
    // SorvanCamera"), and the titles are the system's own. applicationDisplayName() still gives
    // the name (the title of plain notices).
    setApplicationName(name);
    setOrganizationName(QStringLiteral("Brask"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    auto* translator = new QTranslator(this);
    if (translator->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
}

Application::~Application() = default;

void Application::setDialogs(Dialogs* dialogs) {
    m_dialogs = dialogs ? dialogs : m_ownDialogs.get();
}

Dialogs& Application::dialogs() {
    return *m_dialogs;
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const Error& e) {
        reportError(e.message());
    } catch (const std::exception& e) {
        reportError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void Application::reportError(const QString& message) {
    m_dialogs->error(nullptr, message);
}

} // namespace sorvan
