/*
 * Exercises the INI reader and writer and the settings layer above it against files made in
 * temporary folders. Each _data slot lists rows, and its paired slot builds a file, runs IniFile,
 * VelmoSettings or UserStore on it, then compares the result or the bytes left on disk. The
 * reading rows cover case-insensitive sections and keys, trimming, quote stripping, defaults and
 * 8-bit text. The writing rows check that only the affected line changes and that line endings are
 * kept. Later tests check that line breaks are refused before the file changes, which folder
 * supplies the file, and where a remembered choice is stored when writes fail.
 */
#include "data/settings/inifile.h"
#include "data/settings/velmosettings.h"
#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace sorvan;
using namespace sorvan::data;

namespace {
// Replaces the file's contents, creating the file if needed. If the open fails, QVERIFY returns
// from this helper and records the running test as failed, but the caller keeps going.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
// Returns an empty array both for a missing file and for an empty one, so comparing against empty
// bytes cannot tell the two apart.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes a folder and what it holds unwritable for the code under test until the end of the scope:
// by mode bits and, for the superuser (whom mode bits do not stop), by acting as the account "nobody"
// meanwhile, as an ordinary account meets an installed program's files.
class ReadOnlyForUs {
public:
    // Only the folder's own regular files get 0444, since entryList with QDir::Files does not
    // recurse. The folder gets 0555, so names in it can be neither added, removed nor renamed.
    explicit ReadOnlyForUs(const QString& folder) : m_folder(folder) {
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            ::chmod(QFile::encodeName(QDir(folder).filePath(name)).constData(), 0444);
        ::chmod(QFile::encodeName(folder).constData(), 0555);
        // Only the effective id is switched, so the destructor can return to root. A failed switch
        // leaves m_actedAsNobody false, and the destructor then does not try to switch back.
        if (::geteuid() == 0)
            m_actedAsNobody = ::seteuid(65534) == 0;
    }
    // Root is restored before the chmod, because the other account may not change the folder's
    // mode. The files stay 0444. This does not stop QTemporaryDir from deleting them, because
    // removing a name needs write access to the folder, not to the file.
    ~ReadOnlyForUs() {
        if (m_actedAsNobody)
            (void)::seteuid(0);
        ::chmod(QFile::encodeName(m_folder).constData(), 0755);
    }
    // Copies are forbidden so that only one object restores the id and the mode.
    ReadOnlyForUs(const ReadOnlyForUs&) = delete;
    ReadOnlyForUs& operator=(const ReadOnlyForUs&) = delete;

private:
    QString m_folder;
    // True only when the constructor's seteuid succeeded.
    bool m_actedAsNobody = false;
};

// A temporary folder that every account may enter and read (and write, when asked).
QString openFolder(QTemporaryDir& dir, bool writable) {
    ::chmod(QFile::encodeName(dir.path()).constData(), writable ? 0777 : 0755);
    // QTemporaryDir makes its folder for its owner alone, so without these modes another account
    // reached through ReadOnlyForUs could not enter it. The path is returned so the call can sit
    // inside an expression that builds a path under it.
    return dir.path();
}
} // namespace

// Each private slot is a test. A slot ending in _data supplies rows for the slot of the same name
// without the suffix, and that slot runs once per row.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    // The columns are the file bytes, the section and key to look up, and the string readString
    // must return when given 'padrão' as its default.
    void reading_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // The file has a comment line, CRLF endings, trailing blanks, quoted values, an unpaired
        // quote, an empty value, and a second section [geral] that differs only in case. The
        // other-case row expects the first section's value, not 'segunda'.
        const QByteArray ini = "; comentário\r\n[Geral]\r\nCaminhoBanco = D:\\Velmo\\velmo.fdb  \r\n"
                               "CaminhoImagens=\"D:\\Imagens\\\"\r\nAspas='x'\r\nMeia=\"aberta\r\nvazio=\r\n"
                               "[geral]\r\nCaminhoBanco=segunda\r\n[Captura]\r\nMetodo=4\r\n";
        QTest::newRow("blanks around the value are dropped") << ini << "Geral"
                                                             << "CaminhoBanco"
                                                             << "D:\\Velmo\\velmo.fdb";
        QTest::newRow("section and key in other case") << ini << "GERAL"
                                                       << "caminhobanco"
                                                       << "D:\\Velmo\\velmo.fdb";
        QTest::newRow("one pair of double quotes dropped, backslash kept") << ini << "Geral"
                                                                           << "CaminhoImagens"
                                                                           << "D:\\Imagens\\";
        QTest::newRow("single quotes dropped too") << ini << "Geral"
                                                   << "Aspas"
                                                   << "x";
        // Only a matching pair at both ends is removed, so "aberta with no closing quote comes
        // back as written.
        QTest::newRow("unpaired quote kept") << ini << "Geral"
                                             << "Meia"
                                             << "\"aberta";
        // A key that exists with nothing after = gives an empty string, not the default.
        QTest::newRow("empty value") << ini << "Geral"
                                     << "vazio"
                                     << "";
        QTest::newRow("missing key gives the default") << ini << "Geral"
                                                       << "Senha"
                                                       << "padrão";
        QTest::newRow("missing section gives the default") << ini << "Outra"
                                                           << "Metodo"
                                                           << "padrão";
        // Metodo exists only under [Captura], so lookup stays inside the named section.
        QTest::newRow("a key of another section is not seen") << ini << "Geral"
                                                              << "Metodo"
                                                              << "padrão";
        QTest::newRow("LF endings") << QByteArray("[Geral]\nUsuario=sysdba\n") << "Geral"
                                    << "Usuario"
                                    << "sysdba";
        // These file bytes are single-byte Windows-1252 rather than UTF-8. The expected QString
        // holds the same letters, so the reader must convert from that encoding.
        QTest::newRow("Windows-1252 text")
            << QByteArray("[Geral]\nCaminhoImagens=D:\\Imagens\\Patologia\xe7\xe3o\\\n") << "Geral"
            << "CaminhoImagens"
            << "D:\\Imagens\\Patologiação\\";
    }
    // Each row writes its bytes into a fresh temporary folder, so no row sees another row's file.
    void reading() {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QTemporaryDir dir;
        writeFile(dir.filePath("Velmo.ini"), file);
        QTEST(IniFile(dir.filePath("Velmo.ini")).readString(section, key, "padrão"), "expected");
    }

    // Any value that does not parse fully as a 32-bit int falls back to the default 7: words,
    // trailing characters, the empty string, and 4294967296, which is 2^32. Blanks around a number
    // are tolerated.
    void integers_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("number") << "4" << 4;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("blanks") << "  3 " << 3;
        QTest::newRow("not a number") << "quatro" << 7;
        QTest::newRow("trailing text") << "4x" << 7;
        QTest::newRow("beyond 32 bits") << "4294967296" << 7;
        QTest::newRow("empty") << "" << 7;
    }
    void integers() {
        QFETCH(QString, value);
        QTemporaryDir dir;
        writeFile(dir.filePath("Velmo.ini"), "[Captura]\nMetodo=" + value.toUtf8() + "\n");
        // The section and key are passed in a different case from the file's [Captura] and Metodo,
        // so every row also checks case-insensitive lookup.
        QTEST(IniFile(dir.filePath("Velmo.ini")).readInteger("captura", "METODO", 7), "expected");
    }

    // Each row gives the file before the write, the target, and the exact bytes expected after
    // writeInteger stores 3. Comparing whole bytes shows that comments, blank lines and other
    // sections survive.
    void writingChangesOnlyItsLine_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("after");
        const QByteArray base =
            "; Velmo\r\n[Geral]\r\nCaminhoBanco=x.fdb\r\n\r\n[Captura]\r\nmetodo=1\r\n\r\n[Outra]\r\nA=1\r\n";
        // The existing key keeps its place but takes the caller's spelling: metodo=1 becomes
        // Metodo=3.
        QTest::newRow("existing key, other case")
            << base << "Captura"
            << "Metodo"
            << QByteArray("; "
                          "Velmo\r\n[Geral]\r\nCaminhoBanco=x.fdb\r\n\r\n[Captura]\r\nMetodo=3\r\n\r\n[Outra]"
                          "\r\nA=1\r\n");
        // The new line goes directly after CaminhoBanco=x.fdb, ahead of the blank line that
        // separates [Geral] from [Captura].
        QTest::newRow("new key goes after the section's last entry")
            << base << "Geral"
            << "Metodo"
            << QByteArray("; "
                          "Velmo\r\n[Geral]\r\nCaminhoBanco=x.fdb\r\nMetodo=3\r\n\r\n[Captura]\r\nmetodo="
                          "1\r\n\r\n[Outra]\r\nA=1\r\n");
        // An absent section is appended after all the existing text, using the file's CRLF
        // endings.
        QTest::newRow("new section at the end") << base << "Nova"
                                                << "Metodo" << base + "[Nova]\r\nMetodo=3\r\n";
        // The last line had no ending, so the writer first adds an LF; the new lines use LF as the
        // file does.
        QTest::newRow("LF file stays LF, last line without ending")
            << QByteArray("[Geral]\nA=1") << "Captura"
            << "Metodo" << QByteArray("[Geral]\nA=1\n[Captura]\nMetodo=3\n");
        // Empty bytes mean no file is written beforehand, and the file that gets created uses
        // CRLF.
        QTest::newRow("missing file is created") << QByteArray() << "Captura"
                                                 << "Metodo" << QByteArray("[Captura]\r\nMetodo=3\r\n");
    }
    void writingChangesOnlyItsLine() {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QTemporaryDir dir;
        const QString path = dir.filePath("Velmo.ini");
        // Skipping the write for empty bytes is what makes the missing-file row start with no file
        // at all.
        if (!before.isEmpty())
            writeFile(path, before);
        IniFile(path).writeInteger(section, key, 3);
        QTEST(readFile(path), "after");
        // Reading back without a default confirms the written text parses as the integer 3.
        QCOMPARE(IniFile(path).readInteger(section, key), 3);
    }

    // The folder does not exist, so the write must throw Error. A later read then gives the
    // default 0 rather than the value 1 that was refused.
    void unwritableFileIsAnError() {
        IniFile file("/nonexistent-folder/Velmo.ini");
        QVERIFY_THROWS_EXCEPTION(Error, file.writeString("Captura", "Metodo", "1"));
        QCOMPARE(file.readInteger("Captura", "Metodo", 0), 0);
    }

    // A written value with a line break would add lines, keys or sections of its own to the file the
    // laboratory shares: it is refused and the file stays byte for byte as it was.
    void lineBreaksNeverReachTheFile_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Written raw, each of these values would start new lines, and the first would add its own
        // [Geral] section.
        QTest::newRow("LF in a value") << "Captura"
                                       << "LocalInserirArq"
                                       << "D:\\Fotos\n[Geral]\nCaminhoBanco=x";
        QTest::newRow("CR in a value") << "Captura"
                                       << "LocalInserirArq"
                                       << "D:\\Fotos\rSenha=x";
        QTest::newRow("CR LF in a value") << "Captura"
                                          << "Metodo"
                                          << "1\r\nCaminhoImagens=/tmp/";
        QTest::newRow("line break in a key") << "Captura"
                                             << "Metodo\nSenha"
                                             << "1";
        // A section containing ]\n[ would end the header early and open a second header, [Geral].
        QTest::newRow("line break in a section") << "Captura]\n[Geral"
                                                 << "Senha"
                                                 << "1";
    }
    // The file is written first, so the byte comparison after the throw shows it was neither
    // truncated nor partly rewritten.
    void lineBreaksNeverReachTheFile() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString path = dir.filePath("Velmo.ini");
        const QByteArray before = "[Geral]\r\nCaminhoBanco=a.fdb\r\n[Captura]\r\nMetodo=2\r\n";
        writeFile(path, before);
        QVERIFY_THROWS_EXCEPTION(Error, IniFile(path).writeString(section, key, value));
        QCOMPARE(readFile(path), before);
    }

    // Through VelmoSettings the refusal is a false return, not an exception, and the file keeps
    // its bytes. A path without breaks is then accepted and read back, so the object stays usable
    // after the refusal.
    void folderWithALineBreakIsNotRemembered() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Velmo.ini");
        const QByteArray before = "[Captura]\r\nLocalInserirArq=/fotos/\r\n";
        writeFile(path, before);
        VelmoSettings settings(dir.path());
        QVERIFY(!settings.setLocalInserirArq("/fotos/nova\n[Geral]\nCaminhoBanco=/x/"));
        QCOMPARE(readFile(path), before);
        QVERIFY(settings.setLocalInserirArq("/fotos/boa/"));
        QCOMPARE(settings.localInserirArq(), QStringLiteral("/fotos/boa/"));
    }

    // The object is made before the file exists, yet it later sees the file's values, so getters
    // reflect the file at the time of each call. [GERAL] in upper case is still found.
    void velmoSettingsReadAfreshEachTime() {
        QTemporaryDir dir;
        VelmoSettings settings(dir.path());
        // With no file, metodo gives 0, the Captura section is reported absent and the database
        // path is empty.
        QCOMPARE(settings.metodo(), 0);
        QVERIFY(!settings.capturaExists());
        QVERIFY(settings.caminhoBanco().isEmpty());
        writeFile(dir.filePath("Velmo.ini"),
                  "[GERAL]\nCaminhoBanco=a.fdb\nCaminhoImagens=D:\\Img\\\n[Captura]\nMetodo=4\n");
        QCOMPARE(settings.caminhoBanco(), QStringLiteral("a.fdb"));
        QCOMPARE(settings.caminhoImagens(), QStringLiteral("D:\\Img\\"));
        QCOMPARE(settings.metodo(), 4);
        // The setters' return values are ignored here; the reads that follow check that the values
        // arrived and that CaminhoBanco is unchanged.
        settings.setLocalInserirArq("D:\\Fotos\\");
        settings.setDispositivo(2);
        settings.setCor(-1);
        QCOMPARE(settings.localInserirArq(), QStringLiteral("D:\\Fotos\\"));
        QCOMPARE(settings.dispositivo(), 2);
        QCOMPARE(settings.cor(), -1);
        QCOMPARE(settings.caminhoBanco(), QStringLiteral("a.fdb"));
        QVERIFY(settings.capturaExists());
    }

    // The program folder's file comes first (the laboratory's other programs expect it there); an
    // installation's system-wide file is read when it is not there; a missing file names both places.
    void settingsFileIsFoundWhereLooked_data() {
        QTest::addColumn<bool>("inProgramFolder");
        QTest::addColumn<bool>("inSystemFolder");
        QTest::addColumn<QString>("database");
        QTest::newRow("program folder only") << true << false << "programa.fdb";
        QTest::newRow("system folder only") << false << true << "sistema.fdb";
        QTest::newRow("both: the program folder's") << true << true << "programa.fdb";
        QTest::newRow("neither") << false << false << "";
    }
    void settingsFileIsFoundWhereLooked() {
        QFETCH(bool, inProgramFolder);
        QFETCH(bool, inSystemFolder);
        QTemporaryDir program, system;
        if (inProgramFolder)
            writeFile(program.filePath("Velmo.ini"), "[Geral]\r\nCaminhoBanco=programa.fdb\r\n");
        if (inSystemFolder)
            writeFile(system.filePath("Velmo.ini"), "[Geral]\r\nCaminhoBanco=sistema.fdb\r\n");
        // The user store is placed in the program folder and the system folder is passed
        // explicitly, so no real system or home location is touched.
        const VelmoSettings settings(program.path(), UserStore(program.filePath("Sorvan.conf")),
                                     system.path());
        QTEST(settings.caminhoBanco(), "database");
        // Only when neither file exists must databasePathProblem name both candidate paths;
        // QVERIFY2 prints the message if it does not.
        if (!inProgramFolder && !inSystemFolder) {
            const QString problem = settings.databasePathProblem();
            QVERIFY2(problem.contains(program.filePath("Velmo.ini")) &&
                         problem.contains(system.filePath("Velmo.ini")),
                     qPrintable(problem));
        }
    }

    // A remembered choice goes to the shared file when this user may write it, else to the user's own
    // store (which then takes precedence); a choice kept nowhere is said once, naming both places.
    void rememberedChoiceLandsWhereItCan_data() {
        QTest::addColumn<bool>("fileWritable");
        QTest::addColumn<bool>("storeWritable");
        QTest::addColumn<QString>("landsIn"); // "arquivo", "usuário" or "nenhum"
        QTest::newRow("shared file writable") << true << true << "arquivo";
        QTest::newRow("shared file read-only") << false << true << "usuário";
        QTest::newRow("nothing writable") << false << false << "nenhum";
    }
    void rememberedChoiceLandsWhereItCan() {
        QFETCH(bool, fileWritable);
        QFETCH(bool, storeWritable);
        QFETCH(QString, landsIn);
        QTemporaryDir program, user;
        const QByteArray before = "[Geral]\r\nCaminhoBanco=a.fdb\r\n[Captura]\r\nMetodo=1\r\n";
        writeFile(program.filePath("Velmo.ini"), before);
        // A store below a plain file cannot be made by anyone, the superuser included.
        writeFile(user.filePath("arquivo"), "");
        // When the store must fail, its path runs through the plain file arquivo. When it must
        // work, the user folder is opened to everyone so the store still works after the switch of
        // account.
        const QString storePath = storeWritable ? QDir(openFolder(user, true)).filePath("Sorvan.conf")
                                                : user.filePath("arquivo/Sorvan.conf");
        UserStore store(storePath);
        // Seeds an earlier Cor in the store, so the shared-file row can check that the store's
        // copy is cleared. The check is skipped when the store cannot be written.
        QVERIFY(!storeWritable || store.setValue("Captura/Cor", "7")); // an earlier choice of this user
        ::chmod(QFile::encodeName(storePath).constData(), 0666);
        openFolder(program, true);
        // The system folder is a name that does not exist, so only the program folder's file can
        // be found.
        VelmoSettings settings(program.path(), store, program.path() + "/sem-sistema");

        // std::optional lets only the read-only rows enter the read-only scope. reset() below ends
        // that scope before the files are checked.
        std::optional<ReadOnlyForUs> readOnly;
        if (!fileWritable)
            readOnly.emplace(program.path());
        // Metodo already exists in [Captura] and Cor does not, so the shared-file row shows both
        // an in-place replacement and an append.
        settings.setMetodo(3);
        settings.setCor(2);
        // In the 'nenhum' row the second take follows a third failed write and must be empty, so
        // the lost-choice message is given once, not once per write.
        const QString lost = settings.takeLostChoiceMessage();
        settings.setMetodo(4);
        const QString lostAgain = settings.takeLostChoiceMessage();
        // These reads happen while the read-only scope is still in force, so they show what that
        // account sees.
        const int metodo = settings.metodo();
        const int cor = settings.cor();
        readOnly.reset();

        const QByteArray file = readFile(program.filePath("Velmo.ini"));
        if (landsIn == "arquivo") {
            QCOMPARE(metodo, 4);
            // Cor=2 is appended after Metodo=4, as the last entry of [Captura].
            QCOMPARE(file, QByteArray("[Geral]\r\nCaminhoBanco=a.fdb\r\n[Captura]\r\nMetodo=4\r\nCor=2\r\n"));
            QVERIFY(!store.value("Captura/Cor")); // the file holds the choice now
        } else {
            QCOMPARE(file, before); // the administrator's file is untouched
        }
        if (landsIn == "usuário") {
            QCOMPARE(metodo, 4);
            QCOMPARE(cor, 2);
            // The store holds the newest Metodo, 4, as a string.
            QCOMPARE(*store.value("Captura/Metodo"), QStringLiteral("4"));
        }
        if (landsIn == "nenhum") {
            QCOMPARE(metodo, 1); // what the file says
            QVERIFY2(lost.contains(program.filePath("Velmo.ini")) && lost.contains(storePath),
                     qPrintable(lost));
            QVERIFY(lostAgain.isEmpty()); // said once
        } else {
            QVERIFY(lost.isEmpty());
        }
    }

    // Values set through one UserStore are read back through new objects on the same path, which
    // shows they reached the disk. A non-numeric imQtdCapSeq written straight into the file makes
    // the getter throw Error rather than return empty.
    void userStore() {
        QTemporaryDir dir;
        UserStore store(dir.filePath("Sorvan.conf"));
        // A fresh store gives empty optionals for both keys.
        QVERIFY(!store.imConfigurada());
        QVERIFY(!store.imQtdCapSeq());
        store.setImConfigurada("/home/lab/seta azul.png");
        store.setImQtdCapSeq(5);
        QCOMPARE(*UserStore(dir.filePath("Sorvan.conf")).imConfigurada(),
                 QStringLiteral("/home/lab/seta azul.png"));
        QCOMPARE(*UserStore(dir.filePath("Sorvan.conf")).imQtdCapSeq(), 5);
        writeFile(dir.filePath("Sorvan.conf"), "[General]\nimQtdCapSeq=cinco\n");
        QVERIFY_THROWS_EXCEPTION(Error, store.imQtdCapSeq());
    }
};

// QTEST_GUILESS_MAIN supplies main() with a QCoreApplication. The .moc include compiles the
// meta-object code for the Q_OBJECT class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
