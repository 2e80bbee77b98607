#pragma once

#include "data/settings/velmosettings.h"

#include <QObject>
#include <QString>
#include <future>
#include <memory>

namespace sorvan {
class Dialogs;
namespace data {
class TdmVelmoImage;
}
} // namespace sorvan

namespace sorvan::catalogue {

// The open exam of a program: its data module, created (connecting to the laboratory database) at
// the first need and connected again when the connection went away, and through it the exam whose
// header row is held. The workstation's main window owns one and hands it to the pieces that open
// exams, list and file images; the camera program keeps one for its filings.
class ExamSession : public QObject {
    Q_OBJECT
public:
    // How a failed connection is told to the user: the data module's own message, or (the
    // workstation) that message under a line naming the database. A settings file without a
    // database name is always told by the data module, which says what is wrong with the file.
    enum class ConnectionMessage { AsGiven, NamingTheDatabase };

    ExamSession(data::VelmoSettings settings, Dialogs& dialogs,
                ConnectionMessage message = ConnectionMessage::NamingTheDatabase, QObject* parent = nullptr);
    ~ExamSession() override;

    // The data module, created on first need and connected. Throws sorvan::Error with a message for
    // the user when the database cannot be reached; nothing changes then, and the next need tries
    // again.
    data::TdmVelmoImage& module();
    // Starts creating the data module (attaching to the database) on another thread, so that the
    // attachment is made while the caller goes on (the workstation builds its window meanwhile); the
    // first need takes it over. A failure is reported at that need as any other, and the need after it
    // tries again.
    void attachAhead();
    // Whether the attachment started by attachAhead() is still being made: true until
    // attachmentAheadDone() is signalled, once it is made or has failed (the first need may still wait a
    // moment for its result then).
    bool attaching() const;
    // The data module, or null before its first need.
    data::TdmVelmoImage* existingModule() const { return m_dm.get(); }
    // NUMEXAME of the open exam; empty when none is open (or before the first need).
    QString examNumber() const;
    // Disconnects and lets the data module go; the next need creates it again.
    void release();

    const data::VelmoSettings& settings() const { return m_settings; }
    Dialogs& dialogs() const { return m_dialogs; }

signals:
    // The header row changed: an exam was opened, reloaded or closed.
    void headerChanged();
    // The attachment started by attachAhead() is made, or has failed (the first need reports it).
    void attachmentAheadDone();

private:
    void tellAttachedAhead(int attempt);

    data::VelmoSettings m_settings;
    Dialogs& m_dialogs;
    ConnectionMessage m_message;
    std::unique_ptr<data::TdmVelmoImage> m_dm;
    // The attachment started by attachAhead(), until taken over or let go.
    std::future<std::unique_ptr<data::TdmVelmoImage>> m_ahead;
    int m_aheadAttempt = 0;   // counts the attachments started ahead
    bool m_aheadDone = false; // the latest has been told done
};

} // namespace sorvan::catalogue
