#pragma once

#include "data/settings/inifile.h"

#include <QString>
#include <optional>

namespace sorvan::data {

// Every value of "Velmo.ini" that the two programs use, each key named once with its default.
// The file lies in the program folder (beside both executables) and is read afresh at every call.
class VelmoSettings {
public:
    // `programFolder` is the folder of the running executable.
    explicit VelmoSettings(const QString& programFolder);

    static QString fileName() { return QStringLiteral("Velmo.ini"); }
    const IniFile& file() const { return m_file; }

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

    // [Captura] — the remembered choices of the workstation.
    int metodo() const; // 0..4 for "Método 1".."Método 5", -1 none; default 0
    void setMetodo(int index);
    QString localInserirArq() const; // folder of the last imported file, with its final "\"
    // A folder whose name holds a line break cannot be kept in the file: it is not remembered (the
    // value stays as it was) and false is returned.
    bool setLocalInserirArq(const QString& folder);
    bool capturaExists() const; // whether the section "Captura" is present at all
    int dispositivo() const;
    void setDispositivo(int index);
    int resolucao() const;
    void setResolucao(int index);
    int entrada() const;
    void setEntrada(int index);
    int cor() const;
    void setCor(int index);

private:
    IniFile m_file;
};

// The per-user store of the workstation (the registry key "\SOFTWARE\Brask\Sorvan\" of the original
// platform): Qt's native settings under organisation "Brask", application "Sorvan". Read and written
// at the moment of use, nothing cached.
class UserStore {
public:
    UserStore(); // the user's own store
    // A store kept in the given file (INI format); tests use this to stay away from the user's store.
    explicit UserStore(const QString& filePath);

    // "imConfigurada": full path of the favourite picture; nothing when absent.
    std::optional<QString> imConfigurada() const;
    void setImConfigurada(const QString& path);
    // "imQtdCapSeq": captures per exam of the sequential capture; nothing when absent. A value that
    // is not a 32-bit integer is an error (sorvan::Error), as a registry value of the wrong type is.
    std::optional<qint32> imQtdCapSeq() const;
    void setImQtdCapSeq(qint32 count);

private:
    QString m_filePath; // empty: the native store
};

} // namespace sorvan::data
