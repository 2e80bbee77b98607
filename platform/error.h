#pragma once

#include <QString>
#include <stdexcept>

namespace sorvan {

// Our own error type: library errors are caught where they happen and travel up as this, with a
// message fit to show the laboratory user. What no handler catches reaches the application's
// default error report (see Application), which shows it in an "Erro" box.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace sorvan
