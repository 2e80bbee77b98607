#pragma once

#include <QString>
#include <QTemporaryDir>

namespace sorvan::test {

// A fresh laboratory for one test: a program folder with its Velmo.ini, a real Firebird database
// created from the Velmo fixture schema (and, if asked, the demo data), and an empty image root.
class Laboratory {
public:
    enum class Data { SchemaOnly, Demo };
    explicit Laboratory(Data data = Data::Demo);

    bool valid() const { return m_valid; }
    QString programFolder() const { return m_dir.path(); }
    QString databasePath() const { return m_dir.filePath(QStringLiteral("velmo.fdb")); }
    // The image root as Velmo.ini names it: with its final separator.
    QString imageRoot() const { return m_dir.filePath(QStringLiteral("imagens")) + '/'; }
    QString iniPath() const { return m_dir.filePath(QStringLiteral("Velmo.ini")); }

    // Replaces Velmo.ini with `text` (the default one names the database and the image root).
    void writeIni(const QString& text) const;
    QString defaultIni() const;

    // Runs an SQL script through isql against the database; returns isql's output. Fails the test on
    // an isql error.
    QString isql(const QString& script) const;

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

// Runs the isql tool with `script` on stdin; the exit code and the output are returned.
int runIsql(const QString& script, QString* output, const QStringList& arguments = {});

} // namespace sorvan::test
