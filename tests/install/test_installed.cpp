// The programs installed from their Debian package and used by an ordinary account, as on the
// laboratory's workstations. Run as root, the test builds the package, unpacks it into a temporary root
// and runs there, as a user it creates, a copy of itself placed beside the installed programs, so that
// it finds everything as the installed workstation does: its own files in lib/sorvan, the camera
// program beside it, Velmo.ini in a stand-in for /etc/velmo, a program folder it cannot write. That
// copy drives the workstation through what a user does. Without root it is skipped, saying why.
#include "capture/board/boardcapturepage.h"
#include "capture/capturestation.h"
#include "capture/handoff/cameraprogrammethod.h"
#include "catalogue/model/examcatalogue.h"
#include "catalogue/strip/thumbnailstrip.h"
#include "catalogue/strip/thumbnailtile.h"
#include "data/db/firebird.h"
#include "data/settings/inifile.h"
#include "data/settings/velmosettings.h"
#include "editing/page/editingpage.h"
#include "platform/annotation/annotationlayer.h"
#include "platform/annotation/tools.h"
#include "platform/imaging/imageview.h"
#include "tests/support/chooseranswer.h"
#include "tests/support/laboratory.h"
#include "tests/support/scripteddialogs.h"
#include "workstation/fmvelmosorvan.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sorvan;

namespace {

const char* const kChildMark = "SORVAN_INSTALLED_CHILD";
const QString kUser = QStringLiteral("sorvan-teste");

struct Run {
    int exitCode = -1;
    QString output;
};

Run run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = {},
        const QString& folder = {}, int timeoutMs = 300000) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!environment.isEmpty())
        p.setProcessEnvironment(environment);
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs))
        p.kill();
    p.waitForFinished();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}

// Whether process `pid` blocks SIGTERM, which the programs do first thing to end cleanly on it.
bool handlesTermination(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigBlk:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

QString installedBin() {
    return QCoreApplication::applicationDirPath();
}

} // namespace

// What the ordinary account does with the installed programs (runs as that account, from the
// installed program folder).
class InstalledWorkstation : public QObject {
    Q_OBJECT

    std::unique_ptr<test::Laboratory> m_lab;

    // The Velmo.ini of the laboratory, where an installation keeps it, which this user may read but not
    // write.
    QString sharedSettings() const { return m_lab->iniPath(); }

private slots:
    void initTestCase() {
        QVERIFY2(::geteuid() != 0, "runs as an ordinary account");
        QVERIFY2(!QFileInfo(installedBin()).isWritable(), "the program folder is read-only");
        data::prepareFirebirdEnvironment(installedBin());
        m_lab = std::make_unique<test::Laboratory>();
        QVERIFY2(m_lab->valid(),
                 "the demo laboratory is made by this account through the installed engine setup");
        // The administrator's file: a stand-in for /etc/velmo, read-only.
        qputenv("SORVAN_SYSTEM_SETTINGS", QFile::encodeName(m_lab->programFolder()));
        QVERIFY(
            QFile::setPermissions(sharedSettings(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(::chmod(QFile::encodeName(m_lab->programFolder()).constData(), 0555) == 0);
    }
    void cleanupTestCase() {
        if (m_lab)
            ::chmod(QFile::encodeName(m_lab->programFolder()).constData(), 0755);
    }

    // The installed programs answer on the command line without a display or a database.
    void commandLine_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        QTest::newRow("Sorvan --version")
            << "Sorvan" << QStringList{"--version"} << 0 << "Sorvan " SORVAN_VERSION_TEXT;
        QTest::newRow("SorvanCamera --version")
            << "SorvanCamera" << QStringList{"--version"} << 0 << "SorvanCamera " SORVAN_VERSION_TEXT;
        QTest::newRow("Sorvan --help")
            << "Sorvan" << QStringList{"--help"} << 0 << "Uso: Sorvan [número do exame]";
        QTest::newRow("SorvanCamera --help")
            << "SorvanCamera" << QStringList{"000123", "--help"} << 0 << "Uso: SorvanCamera";
        QTest::newRow("an unknown option is no exam number")
            << "Sorvan" << QStringList{"--000123"} << 2 << "opção desconhecida: --000123";
    }
    void commandLine() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        const Run r = run(QDir(installedBin()).filePath(program), arguments, environment);
        QTEST(r.exitCode, "exitCode");
        QFETCH(QString, says);
        QVERIFY2(r.output.contains(says), qPrintable(r.output));
    }

    // Opening the demo exam, capturing with "Método 1", importing a file, starting the installed camera
    // program with "Método 5": each as a user does it, on one window.
    void whatAUserDoes() {
        ScriptedDialogs dialogs;
        workstation::TfmVelmoSorvan w({QStringLiteral("000123")}, installedBin(), dialogs);
        w.handleActivation();
        const auto said = [&dialogs] {
            QStringList texts;
            for (const auto& p : dialogs.prompts())
                texts.append(p.text);
            return texts.join(QStringLiteral(" | "));
        };
        QVERIFY2(QTest::qWaitFor([&] { return !w.catalogue().items().empty(); }, 60000),
                 qPrintable("the demo exam opens with its images; said: " + said()));
        const size_t shown = w.catalogue().items().size();
        QVERIFY(dialogs.prompts(ScriptedDialogs::Kind::Message).empty());

        // "Método 1" with the test cameras: the picture is filed into the exam, the hand-back files lie
        // in this user's folder, the method is remembered in this user's store.
        w.cbMetodoCaptura()->setCurrentIndex(0);
        w.findChild<QPushButton*>(QStringLiteral("buVelmoCaptura"))->click();
        auto& board = w.captureStation()->boardPage();
        board.sbCapturaConectar()->click();
        QVERIFY(QTest::qWaitFor([&] { return board.buCapturaCapturar()->isEnabled(); }, 60000));
        test::answerChooser(dialogs, QStringLiteral("A"), 1);
        board.buCapturaCapturar()->click();
        QCOMPARE(w.catalogue().items().size(), shown + 1);
        const QString handBack =
            QDir::homePath() + QStringLiteral("/.local/share/Brask/Sorvan/Capturadas/captura.jpg");
        QVERIFY2(QFile::exists(handBack), qPrintable(handBack));
        QVERIFY(!QFile::exists(QDir(installedBin()).filePath(QStringLiteral("Capturadas"))));
        const QString store = QDir::homePath() + QStringLiteral("/.config/Brask/Sorvan.conf");
        QCOMPARE(QSettings(store, QSettings::IniFormat).value(QStringLiteral("Captura/Metodo")).toString(),
                 "0");
        QVERIFY(!data::IniFile(sharedSettings()).sectionExists(QStringLiteral("Captura")));

        // "Inserir de Arquivo": the picture is filed; the folder it came from is remembered by this user.
        QTemporaryDir pictures;
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(pictures.filePath(QStringLiteral("peça.jpg"))));
        dialogs.clear();
        dialogs.answerFiles({pictures.filePath(QStringLiteral("peça.jpg"))});
        test::answerChooser(dialogs, QStringLiteral("A"), 2);
        dialogs.answer(QMessageBox::No);
        w.pcPrincipal()->setCurrentIndex(0);
        w.findChild<QPushButton*>(QStringLiteral("buVelmoArquivo"))->click();
        QCOMPARE(w.catalogue().items().size(), shown + 2);
        QCOMPARE(data::VelmoSettings(installedBin()).localInserirArq(),
                 QDir::toNativeSeparators(pictures.path()) + '/');

        // Annotating it: a rectangle drawn on the imported picture, "Salvar" burns it into the stored file.
        QString stored;
        for (const auto& item : w.catalogue().items())
            if (item.caminho.contains(QStringLiteral("A2")) &&
                !item.caminho.endsWith(QStringLiteral("000123A21.jpg")))
                stored = QString(item.caminho).replace('\\', '/');
        QVERIFY2(!stored.isEmpty(), "the imported picture is in the catalogue");
        const QString storedPath = stored; // the catalogue holds the file's path
        int index = -1;
        for (size_t i = 0; i < w.catalogue().items().size(); ++i)
            if (QString(w.catalogue().items()[i].caminho).replace('\\', '/') == stored)
                index = int(i);
        dialogs.clear();
        QTest::mouseClick(w.thumbnailStrip()->tiles()[size_t(index)], Qt::LeftButton);
        editing::EditingPage* page = w.editingPage();
        QCOMPARE(page->Xpress1().ImageWidth(), 320);
        AnnotationLayer& layer = page->Notate1();
        const int e = layer.elements().NewElement();
        layer.elements().SetElementType(e, tool::Rectangle);
        layer.elements().SetElementRect(e, 20, 20, 120, 100);
        layer.elements().AppendElement(e);
        layer.elements().FreeElement(e);
        dialogs.answer(QMessageBox::Yes);
        w.findChild<QPushButton*>(QStringLiteral("JvXPButton2"))->click();
        QVERIFY2(dialogs.prompts(ScriptedDialogs::Kind::Message).size() <= 1, qPrintable(said()));
        const QImage saved(storedPath);
        QVERIFY2(!saved.isNull(), qPrintable(storedPath));
        QVERIFY2(saved.pixel(20, 60) != saved.pixel(60, 60), "the rectangle's edge is in the stored picture");

        // An image folder this account may not write: the filing says so, and leaves no file and no row.
        const auto imageFolders = [this] {
            QStringList folders{m_lab->imageRoot()};
            QDirIterator it(m_lab->imageRoot(), QDir::Dirs | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                folders.append(it.next());
            return folders;
        };
        const auto imageFiles = [this] {
            QStringList files;
            QDirIterator it(m_lab->imageRoot(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext())
                files.append(it.next());
            return files;
        };
        const QStringList before = imageFiles();
        for (const QString& folder : imageFolders())
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
        dialogs.clear();
        dialogs.answerFiles({pictures.filePath(QStringLiteral("peça.jpg"))});
        test::answerChooser(dialogs, QStringLiteral("A"), 3);
        w.findChild<QPushButton*>(QStringLiteral("buVelmoArquivo"))->click();
        for (const QString& folder : imageFolders())
            ::chmod(QFile::encodeName(folder).constData(), 0755);
        QCOMPARE(w.catalogue().items().size(), shown + 2);
        QCOMPARE(imageFiles(), before);
        const auto messages = dialogs.prompts(ScriptedDialogs::Kind::Message);
        QVERIFY2(!messages.empty() && messages.front().title == QStringLiteral("Erro") &&
                     messages.front().text.startsWith(QStringLiteral("Não foi possível")),
                 qPrintable(said()));

        // "Método 5": the camera program installed beside the workstation starts for the exam, as this
        // user, and ends when asked to (as when its window is closed).
        dialogs.clear();
        qint64 started = 0;
        auto* method = &w.captureStation()->cameraProgram();
        QCOMPARE(method->programPath(), QDir(installedBin()).filePath(QStringLiteral("SorvanCamera")));
        QTimer poll;
        connect(method, &capture::CameraProgramMethod::programStarted, this, [&started, &poll](qint64 pid) {
            started = pid;
            // Once the program handles the request to end (it blocks SIGTERM for that first thing), it
            // gets a while to open the exam and is then asked to end, as when its window is closed.
            connect(&poll, &QTimer::timeout, &poll, [&poll, pid] {
                if (!handlesTermination(pid))
                    return;
                poll.stop();
                QTimer::singleShot(2000, [pid] { ::kill(pid_t(pid), SIGTERM); });
            });
            poll.start(50);
            QTimer::singleShot(120000, [pid] { ::kill(pid_t(pid), SIGKILL); }); // never hangs the test
        });
        w.cbMetodoCaptura()->setCurrentIndex(4);
        w.findChild<QPushButton*>(QStringLiteral("buVelmoCaptura"))->click();
        QVERIFY(started > 0);
        QVERIFY2(dialogs.prompts(ScriptedDialogs::Kind::Message).empty(), qPrintable(said()));
    }
};

// Run as root: builds and unpacks the package, makes the ordinary account, and runs the part above as it.
class PackageInstalled : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_package;

private slots:
    void initTestCase() {
        if (::geteuid() != 0)
            QSKIP("The installed programs are tried by an ordinary account, which only the superuser can "
                  "create: "
                  "run this test as root.");
        QVERIFY(m_dir.isValid());
        const Run cpack = run(
            QStringLiteral("cpack"),
            {"-G", "DEB", "-B", m_dir.filePath("package"), "--config", SORVAN_BUILD_DIR "/CPackConfig.cmake"},
            {}, QStringLiteral(SORVAN_BUILD_DIR));
        QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.output));
        const QStringList debs = QDir(m_dir.filePath("package")).entryList({"sorvan_*.deb"});
        QCOMPARE(debs.size(), 1);
        m_package = m_dir.filePath("package/" + debs.first());
        const Run unpack = run(QStringLiteral("dpkg-deb"), {"-x", m_package, m_dir.filePath("root")});
        QVERIFY2(unpack.exitCode == 0, qPrintable(unpack.output));
    }

    void anOrdinaryUserWorksWithTheInstalledPrograms() {
        const QString root = m_dir.filePath("root");
        for (const char* file :
             {"usr/bin/Sorvan", "usr/bin/SorvanCamera", "usr/lib/sorvan/libsorvanmedia.so",
              "usr/lib/sorvan/firebird/firebird.conf", "usr/share/applications/com.brask.Sorvan.desktop",
              "usr/share/metainfo/com.brask.Sorvan.metainfo.xml"})
            QVERIFY2(QFileInfo::exists(QDir(root).filePath(file)), file);

        if (!::getpwnam(kUser.toLocal8Bit().constData())) {
            const Run add = run(QStringLiteral("useradd"), {"--system", "--user-group", "--no-create-home",
                                                            "--shell", "/usr/sbin/nologin", kUser});
            QVERIFY2(add.exitCode == 0, qPrintable(add.output));
        }
        const passwd* user = ::getpwnam(kUser.toLocal8Bit().constData());
        QVERIFY(user);
        const uid_t uid = user->pw_uid;
        const gid_t gid = user->pw_gid;

        // This program, beside the installed ones, in a folder only the superuser may write.
        const QString bin = QDir(root).filePath("usr/bin");
        const QString self = QDir(bin).filePath("test_installed");
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), self));
        QVERIFY(::chmod(QFile::encodeName(self).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(bin).constData(), 0555) == 0);
        QVERIFY(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755) == 0);
        for (const char* own : {"home", "run"}) {
            QVERIFY(QDir(m_dir.path()).mkpath(own));
            QVERIFY(::chown(QFile::encodeName(m_dir.filePath(own)).constData(), uid, gid) == 0);
            QVERIFY(::chmod(QFile::encodeName(m_dir.filePath(own)).constData(), 0700) == 0);
        }

        // The account's own environment: nothing of the tests' engine set-up, of this build or of root.
        QProcessEnvironment environment;
        const auto system = QProcessEnvironment::systemEnvironment();
        for (const char* kept : {"SORVAN_FIXTURES", "QT_QPA_PLATFORM", "LANG"})
            if (system.contains(kept))
                environment.insert(kept, system.value(kept));
        environment.insert("HOME", m_dir.filePath("home"));
        environment.insert("XDG_RUNTIME_DIR", m_dir.filePath("run"));
        environment.insert("USER", kUser);
        environment.insert("PATH", "/usr/bin:/bin");
        environment.insert("SORVAN_TEST_CAMERA", "1");
        environment.insert(kChildMark, "1");
        const Run child = run(QStringLiteral("setpriv"),
                              {QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(gid),
                               "--clear-groups", "--", self},
                              environment, m_dir.filePath("home"));
        qInfo().noquote() << child.output;
        QVERIFY2(child.exitCode == 0, "the ordinary account's part failed: see its output above");
    }

    // The desktop entries and the AppStream metadata as software centres and menus read them.
    void metadataIsValid_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("AppStream") << "appstreamcli"
                                   << QStringList{"validate", "--no-net",
                                                  "usr/share/metainfo/com.brask.Sorvan.metainfo.xml"};
        QTest::newRow("desktop entries")
            << "desktop-file-validate"
            << QStringList{"usr/share/applications/com.brask.Sorvan.desktop",
                           "usr/share/applications/com.brask.SorvanCamera.desktop"};
    }
    void metadataIsValid() {
        QFETCH(QString, tool);
        QFETCH(QStringList, arguments);
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(tool + " is not installed (scripts/install-deps.sh installs it)."));
        const Run check = run(tool, arguments, {}, m_dir.filePath("root"));
        QVERIFY2(check.exitCode == 0, qPrintable(check.output));
    }

    // Where dpkg may install on this machine: the package installs, the program answers, the package goes.
    void dpkgInstallsThePackage() {
        if (QStandardPaths::findExecutable(QStringLiteral("dpkg")).isEmpty())
            QSKIP("No dpkg on this machine.");
        const bool installedBefore =
            run(QStringLiteral("dpkg-query"), {"-W", "-f=${db:Status-Status}", "sorvan"}).output ==
            "installed";
        const Run install = run(QStringLiteral("dpkg"), {"-i", m_package});
        QVERIFY2(install.exitCode == 0, qPrintable(install.output));
        const Run version = run(QStringLiteral("/usr/bin/Sorvan"), {"--version"});
        if (!installedBefore)
            run(QStringLiteral("dpkg"), {"--purge", "sorvan"});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.output.trimmed(), QStringLiteral("Sorvan " SORVAN_VERSION_TEXT));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Brask"));
    app.setApplicationName(QStringLiteral("Sorvan"));
    if (qEnvironmentVariableIsSet(kChildMark)) {
        InstalledWorkstation part;
        return QTest::qExec(&part, argc, argv);
    }
    PackageInstalled test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_installed.moc"
