/*
 * Builds one fresh Velmo laboratory per test. The schema (and, for Demo, the demo data) is run
 * through isql once per test program into a template database that is kept for the program's life.
 * Each Laboratory copies that template into its own temporary folder, makes the image root and
 * writes the default Velmo.ini. valid() is true only when the copy succeeded. runIsql is the
 * shared way to feed a script to isql-fb, used both for the templates and for Laboratory::isql.
 */
#include "tests/support/laboratory.h"

#include "data/db/firebird.h"
#include "tests/support/fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace sorvan::test {

namespace {

QString readFixture(const QString& name) {
    QFile f(fixturePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The schema is built once per test program into a template database; each laboratory copies it,
// which is much faster than running the schema again and gives the same fresh database.
QString templateDatabase(Laboratory::Data data) {
    // A static folder, so the templates outlive each laboratory and each kind is built only on its
    // first request.
    static QTemporaryDir dir;
    const QString path = dir.filePath(data == Laboratory::Data::Demo ? "demo.fdb" : "schema.fdb");
    if (QFile::exists(path))
        return path;
    QString script = QStringLiteral("SET SQL DIALECT 3;\nCREATE DATABASE '%1' USER 'SYSDBA' PAGE_SIZE 8192 "
                                    "DEFAULT CHARACTER SET WIN1252;\n")
                         .arg(path) +
                     readFixture("velmo_schema.sql");
    if (data == Laboratory::Data::Demo)
        script += readFixture("velmo_demo.sql");
    QString output;
    if (runIsql(script, &output) != 0 || !QFile::exists(path)) {
        qWarning("creating the fixture database failed: %s", qPrintable(output));
        // The broken file is removed, so the exists() check above does not hand it out and a later
        // call tries again.
        QFile::remove(path);
        return {};
    }
    return path;
}

} // namespace

int runIsql(const QString& script, QString* output, const QStringList& arguments) {
    data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath());
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    // "-ch UTF8" matches the UTF-8 bytes written at the next write, and the caller's arguments
    // (user, database path) follow the fixed ones.
    isql.start(QStringLiteral("isql-fb"), QStringList{"-q", "-ch", "UTF8", "-b"} + arguments);
    if (!isql.waitForStarted(30000)) {
        if (output)
            *output = QStringLiteral("isql-fb did not start");
        return -1;
    }
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(120000);
    if (output)
        *output = QString::fromUtf8(isql.readAll());
    // -1 when isql-fb did not start or crashed; otherwise isql's own exit code.
    return isql.exitStatus() == QProcess::NormalExit ? isql.exitCode() : -1;
}

Laboratory::Laboratory(Data data) {
    const QString source = templateDatabase(data);
    // Copying fails when the template could not be built, and then m_valid stays false with no ini
    // or image root written.
    if (source.isEmpty() || !QFile::copy(source, databasePath()))
        return;
    // The copy gets owner read and write permissions whatever the template file carried.
    QFile::setPermissions(databasePath(), QFile::ReadOwner | QFile::WriteOwner);
    QDir().mkpath(imageRoot());
    writeIni(defaultIni());
    m_valid = true;
}

QString Laboratory::defaultIni() const {
    return QStringLiteral(
               "[Geral]\r\nCaminhoBanco=%1\r\nCaminhoImagens=%2\r\nUsuario=sysdba\r\nSenha=tulipbook\r\n")
        .arg(databasePath(), imageRoot());
}

void Laboratory::writeIni(const QString& text) const {
    QFile f(iniPath());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text.toUtf8());
}

QString Laboratory::isql(const QString& script) const {
    QString output;
    // Names the database file itself, so isql opens it directly and not through a server.
    const int rc = runIsql(script, &output, {"-user", "SYSDBA", databasePath()});
    if (rc != 0)
        qWarning("isql failed (%d): %s", rc, qPrintable(output));
    return output;
}

} // namespace sorvan::test
