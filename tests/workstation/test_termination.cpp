#include "tests/support/laboratory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

// The Firebird client takes SIGTERM for itself; the programs must still end on it (a session that
// logs out, a "kill" from the laboratory's administrator), closing their database attachment.
class TestTermination : public QObject {
    Q_OBJECT
private slots:
    void terminationSignalEndsTheProgram_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("workstation with an exam open") << "Sorvan" << QStringList{"000123"};
    }
    void terminationSignalEndsTheProgram() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        sorvan::test::Laboratory lab;
        QVERIFY(lab.valid());
        // The program runs from the laboratory's folder, where its Velmo.ini is.
        const QString bin = QCoreApplication::applicationDirPath();
        const QString copy = QDir(lab.programFolder()).filePath(program);
        QVERIFY(QFile::copy(QDir(bin).filePath(program), copy));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("FIREBIRD", QDir(bin).filePath("firebird"));
        process.setProcessEnvironment(env);
        process.start(copy, arguments);
        QVERIFY(process.waitForStarted());

        // Wait until the program holds its attachment: the embedded engine then has the database
        // file open in that process. (The monitoring tables are no way to see it: asking them makes
        // every attached process answer, which is what this test must not depend on.)
        const QString database = QFileInfo(lab.databasePath()).canonicalFilePath();
        const auto holdsDatabase = [&] {
            const QDir fds(QStringLiteral("/proc/%1/fd").arg(process.processId()));
            for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
                if (fd.symLinkTarget() == database)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(holdsDatabase(), 30000);

        process.terminate();
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        // The database is free and whole for the next program.
        QVERIFY(lab.isql("SELECT 'exams=' || COUNT(*) FROM EXAMES;").contains("exams=8"));
    }
};

QTEST_GUILESS_MAIN(TestTermination)
#include "test_termination.moc"
