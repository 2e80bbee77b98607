#pragma once

#include "data/settings/inifile.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

namespace sorvan::data {

// The per-user store of the workstation (the registry key "\SOFTWARE\Brask\Sorvan\" of the original
// platform): Qt's native settings under organisation "Brask", application "Sorvan". Read and written
// at the moment of use, nothing cached.
class UserStore {
public:
    UserStore(); // the user's own store
    // A store kept in the given file (INI format); tests use this to stay away from the user's store.
    explicit UserStore(const QString& filePath);

    // The file that holds the store, for messages.
    QString location() const;

    // "imConfigurada": full path of the favourite picture; nothing when absent.
    std::optional<QString> imConfigurada() const;
    void setImConfigurada(const QString& path);
    // "imQtdCapSeq": captures per exam of the sequential capture; nothing when absent. A value that
    // is not a 32-bit integer is an error (sorvan::Error), as a registry value of the wrong type is.
    std::optional<qint32> imQtdCapSeq() const;
    void setImQtdCapSeq(qint32 count);

    // "UndoMemoryMB": how much memory the editor's undo history may hold, in megabytes; 256 when absent
    // or not a whole number of at least 1.
    int undoMemoryMB() const;
    void setUndoMemoryMB(int megabytes);

    // The images this user sent to the hospital's DICOM archive, by stored name ("2024\05\000123A11.jpg"),
    // with the moment the archive accepted each. Read whole (the strip marks every tile at once).
    QHash<QString, QDateTime> dicomSent() const;
    // False when the store could not be written.
    bool setDicomSent(const QString& storedName, const QDateTime& when);

    // Any other value, by its name ("Captura/Metodo"); nothing when absent.
    std::optional<QString> value(const QString& name) const;
    // False when the store could not be written.
    bool setValue(const QString& name, const QVariant& value);
    // Forgets a value; false when the store could not be written.
    bool remove(const QString& name);

private:
    QString m_filePath; // empty: the native store
};

// Section [DICOM] of "Velmo.ini": the hospital's image archive, written by the administrator. Without
// "Destino" nothing is sent and nothing of the sending shows.
struct DicomSettings {
    QString destino;         // "host:port" of the archive
    QString aeTitleDestino;  // the archive's AE title
    QString aeTitleLocal;    // this workstation's; default "SORVAN"
    QString raizUid;         // the laboratory's UID root; empty: UUID-derived UIDs under 2.25
    bool automatico = false; // each filed image is queued for sending

    bool configured() const { return !destino.isEmpty(); }
};

// Every value of "Velmo.ini" that the two programs use, each key named once with its default.
// The file is read afresh at every call. It lies in the program folder (beside both executables),
// where the laboratory's other programs expect it; when it is not there, the system-wide file of
// an installation is read (/etc/velmo/Velmo.ini).
//
// The remembered choices of section [Captura] go to that file when this user may write it. When not
// (an installed program, an ordinary account), they go to the user's own store, which from then on
// takes precedence for those keys; a later write that reaches the file forgets the user's copy.
// The administrator's keys of section [Geral] are never written.
class VelmoSettings {
public:
    // `programFolder` is the folder of the running executable; `userStore` receives the choices the
    // file cannot keep; `systemFolder` is where an installation keeps the file.
    explicit VelmoSettings(const QString& programFolder, UserStore userStore = UserStore(),
                           const QString& systemFolder = defaultSystemFolder());

    static QString fileName() { return QStringLiteral("Velmo.ini"); }
    // "/etc/velmo", or the folder named by SORVAN_SYSTEM_SETTINGS (a test's stand-in for it).
    static QString defaultSystemFolder();
    // The file in use now: the program folder's when it exists, else the system's when that exists,
    // else the program folder's (where a missing file is reported and first written).
    IniFile file() const;
    // Every file looked for, in order, for messages.
    QStringList placesLooked() const;

    // [Geral] — written from outside the programs.
    QString caminhoBanco() const; // database name handed to the client, default empty
    // Why no database can be named: the file missing, empty or unreadable, or "CaminhoBanco" absent
    // or empty; names the file looked for. Empty when "CaminhoBanco" holds a value.
    QString databasePathProblem() const;
    QString caminhoImagens() const; // image root, used as a plain prefix, default empty
    // Credentials of the laboratory database; empty when not set (the client then takes ISC_USER /
    // ISC_PASSWORD from the environment).
    QString usuario() const;
    QString senha() const;

    // [DICOM] — read afresh at every call, like the rest.
    DicomSettings dicom() const;

    // [Captura] — the remembered choices of the workstation.
    int metodo() const; // 0..4 for "Método 1".."Método 5", -1 none; default 0
    void setMetodo(int index);
    QString localInserirArq() const; // folder of the last imported file, with its final "\"
    // A folder whose name holds a line break cannot be kept in the file: it is not remembered (the
    // value stays as it was) and false is returned.
    bool setLocalInserirArq(const QString& folder);
    // Every setter of a remembered choice: when neither the file nor the user's store can be written,
    // the choice is lost for this time. The first such loss of this object and of its copies leaves
    // a message naming both places for takeLostChoiceMessage(), so that the user is told once.
    bool capturaExists() const; // whether the section "Captura" is present at all
    int dispositivo() const;
    void setDispositivo(int index);
    int resolucao() const;
    void setResolucao(int index);
    int entrada() const;
    void setEntrada(int index);
    int cor() const;
    void setCor(int index);

    // The message about a choice that could not be kept anywhere, once: empty when there is none or
    // when it was taken already (by this object or a copy).
    QString takeLostChoiceMessage();

private:
    QString readChoice(const QString& key) const;
    int readChoice(const QString& key, int defaultValue) const;
    void writeChoice(const QString& key, const QString& value);

    IniFile m_programFile;
    IniFile m_systemFile;
    UserStore m_userStore;
    // Shared by the copies of one object: a lost choice is told once.
    struct LostChoice {
        bool noticed = false;
        QString message; // until taken
    };
    std::shared_ptr<LostChoice> m_lostChoice = std::make_shared<LostChoice>();
};

} // namespace sorvan::data
