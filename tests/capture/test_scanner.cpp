// "Método 4" over SANE's test scanner (the configuration folder the project ships), in the
// workstation's main window on a real laboratory database: the scanner list and the search for it on a
// thread of its own, the option dialog, grey and colour pages, a document feeder, cancelling (also a
// scan that does not stop), a scanner failing mid-scan or delivering an empty page, and SANE without
// any backend. Tests that need a process of their own fail with the child's backtraces when it hangs.
#include "capture/capturestation.h"
#include "capture/scanner/scannerdialogs.h"
#include "capture/scanner/scannerpage.h"
#include "catalogue/model/examcatalogue.h"
#include "data/db/dmvelmoimage.h"
#include "platform/imaging/picturescale.h"
#include "platform/scanner/sanescanner.h"
#include "tests/capture/station.h"
#include "tests/support/chooseranswer.h"
#include "tests/support/laboratory.h"
#include "tests/support/scripteddialogs.h"
#include "workstation/fmvelmosorvan.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <csignal>
#include <sys/prctl.h>

using namespace sorvan;
using namespace sorvan::workstation;

namespace {

// A workstation on a fresh laboratory with exam 000888 open and "Método 4" active.
struct Station : test::CaptureStation {
    Station() {
        open({QStringLiteral("000888")});
        startMethod(3);
    }
    capture::ScannerPage& page() const { return w->captureStation()->scannerPage(); }
    QString captureStation() const { return page().captureFile(); }
    // Presses "Conectar com dispositivo SANE e capturar" and waits until the acquisition has ended
    // (the scanners are searched for on a thread of their own).
    void acquire() {
        page().GoAcquire()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!page().acquiring(), 120000);
    }
    int imageCount() const { return macroImages(QStringLiteral("000888")); }
    // Picks scanner `row` of the list, then sets the options dialog with `adjust`.
    void choose(int row, std::function<void(capture::ScannerOptionsDialog&)> adjust) {
        dialogs.answerDialog([row](QDialog& d) {
            auto& choice = static_cast<capture::ScannerChoiceDialog&>(d);
            choice.list()->setCurrentRow(row);
            return int(QDialog::Accepted);
        });
        dialogs.answerDialog([adjust](QDialog& d) {
            // SANE's test scanner keeps its settings for the whole process: the test-only ones a
            // test may have changed go back to normal first.
            auto& options = static_cast<capture::ScannerOptionsDialog&>(d);
            options.scanner().setOption(QStringLiteral("read-delay"), false);
            options.scanner().setOption(QStringLiteral("read-return-value"), QStringLiteral("Default"));
            adjust(options);
            return int(QDialog::Accepted);
        });
    }
};

// The first value of the first quantisation table of a JPEG stream (the luminance DC step).
int firstQuantisationStep(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = f.readAll();
    const int dqt = int(data.indexOf("\xFF\xDB"));
    return dqt < 0 ? -1 : uchar(data.at(dqt + 5));
}

// The backtraces of every thread of the running process `pid`, by gdb.
QString backtraceOf(qint64 pid) {
    QProcess gdb;
    gdb.setProcessChannelMode(QProcess::MergedChannels);
    gdb.start(QStringLiteral("gdb"),
              {QStringLiteral("-batch"), QStringLiteral("-nx"), QStringLiteral("-p"), QString::number(pid),
               QStringLiteral("-ex"), QStringLiteral("thread apply all bt")});
    if (!gdb.waitForStarted(30000))
        return QStringLiteral("(gdb could not be started: %1)").arg(gdb.errorString());
    if (!gdb.waitForFinished(120000)) {
        gdb.kill();
        gdb.waitForFinished(10000);
        return QStringLiteral("(gdb did not end)\n") + QString::fromLocal8Bit(gdb.readAll());
    }
    return QString::fromLocal8Bit(gdb.readAll());
}

// Runs test function `function` of this program in a process of its own (SANE and its test scanner keep
// their state for a whole process), with `env` added. Answers what went wrong, empty when the child
// passed: a failure or crash of the child, or a child that did not end within `limitMs`, told with
// the backtraces of its threads.
QString runOwnProcess(const char* function, const QMap<QString, QString>& env, const char* row = nullptr,
                      int limitMs = 120000) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = env.begin(); it != env.end(); ++it)
        environment.insert(it.key(), it.value());
    environment.insert(QStringLiteral("SORVAN_TESTE_FILHO"), QLatin1String(function));
    const QString target =
        QLatin1String(function) + (row ? QStringLiteral(":") + QString::fromUtf8(row) : QString());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {target});
    if (!child.waitForStarted(30000))
        return QStringLiteral("the child test %1 did not start: %2").arg(target, child.errorString());
    if (!child.waitForFinished(limitMs)) {
        const QString backtrace = backtraceOf(child.processId());
        child.kill();
        child.waitForFinished(10000);
        return QStringLiteral("the child test %1 did not end in %2 s; its threads were at:\n%3")
            .arg(target)
            .arg(limitMs / 1000)
            .arg(backtrace);
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return QStringLiteral("the child test %1 failed (exit status %2, code %3)")
            .arg(target)
            .arg(int(child.exitStatus()))
            .arg(child.exitCode());
    return {};
}

void inOwnProcess(const char* function, const QMap<QString, QString>& env, const char* row = nullptr) {
    const QString failure = runOwnProcess(function, env, row);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

bool inChild(const char* function) {
    return qEnvironmentVariable("SORVAN_TESTE_FILHO") == QLatin1String(function);
}

} // namespace

class TestScanner : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath()); }

    void listaEOpcoes() {
        QVERIFY(scanner::initialiseSane());
        const auto list = scanner::listScanners();
        QCOMPARE(list.size(), size_t(2));
        QCOMPARE(list[0].name, QStringLiteral("test:0"));
        QVERIFY(list[0].description().endsWith(QStringLiteral("(test:0)")));

        // The option dialog offers exactly what the scanner has, with its current values.
        scanner::Scanner device(QStringLiteral("test:0"));
        ScriptedDialogs dialogs;
        capture::ScannerOptionsDialog options(device, dialogs, [] { return QImage(); });
        QVERIFY(options.mode());
        // SANE's values are shown in Portuguese and go back to the scanner as they are.
        QCOMPARE(options.mode()->currentData().toString(), QStringLiteral("Color"));
        QCOMPARE(options.mode()->currentText(), QStringLiteral("Colorido"));
        QCOMPARE(options.mode()->itemText(options.mode()->findData(QStringLiteral("Gray"))),
                 QStringLiteral("Tons de cinza"));
        QCOMPARE(options.source()->itemText(0), QStringLiteral("Mesa"));
        QCOMPARE(options.source()->itemText(1), QStringLiteral("Alimentador de documentos"));
        QCOMPARE(options.source()->count(), 2);
        QCOMPARE(options.resolution()->currentData().toDouble(), 75.0);
        QCOMPARE(options.area(3)->value(), 297.0);
        QVERIFY(options.previewButton());
    }

    // SANE searches for scanners on a thread of its own (a network backend may take seconds): while
    // the search is held up the window goes on working, the page shows the search and a second press
    // starts nothing; the scanner list opens when the search has ended.
    void buscaEmSegundoPlano() {
        Station e;
        struct Gate {
            QSemaphore started, letGo;
            std::atomic<int> searches{0};
            std::atomic<bool> onInterfaceThread{false};
        };
        auto gate = std::make_shared<Gate>();
        const auto release = qScopeGuard([gate] { gate->letGo.release(1 << 20); });
        e.page().setScannerLister([gate] {
            ++gate->searches;
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                gate->onInterfaceThread = true; // holding it up here would hold the window
            else {
                gate->started.release();
                gate->letGo.acquire();
            }
            return scanner::listScanners();
        });
        int listed = -1;
        e.dialogs.answerDialog([&listed](QDialog& d) {
            listed = static_cast<capture::ScannerChoiceDialog&>(d).list()->count();
            return int(QDialog::Rejected);
        });
        e.page().GoAcquire()->click();
        QVERIFY(!gate->onInterfaceThread);
        QVERIFY(gate->started.tryAcquire(1, 120000));

        // The search is held up: the window handles its events, the page says it is searching.
        QVERIFY(e.page().acquiring());
        QVERIFY(e.page().searchIndicator()->isVisibleTo(&e.page()));
        QCOMPARE(QAccessible::queryAccessibleInterface(e.page().searchIndicator())->text(QAccessible::Name),
                 QStringLiteral("Procurando scanners"));
        bool handled = false;
        QTimer::singleShot(0, &e.page(), [&handled] { handled = true; });
        QTRY_VERIFY_WITH_TIMEOUT(handled, 120000);
        e.page().GoAcquire()->click();
        QVERIFY(e.dialogs.prompts().empty());

        gate->letGo.release();
        QTRY_VERIFY_WITH_TIMEOUT(!e.page().acquiring(), 120000);
        QCOMPARE(listed, 2);
        QCOMPARE(e.dialogs.prompts().size(), size_t(1));
        QCOMPARE(gate->searches.load(), 1);
        QVERIFY(!e.page().searchIndicator()->isVisibleTo(&e.page()));
    }

    void digitaliza_data() {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<int>("origem");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<bool>("cinza");
        QTest::newRow("colour, flatbed, 75 dpi") << "Color" << 0 << 75.0 << false;
        QTest::newRow("grey, flatbed, 50 dpi") << "Gray" << 0 << 50.0 << true;
        QTest::newRow("colour, feeder: first page only") << "Color" << 1 << 50.0 << false;
    }
    void digitaliza() {
        QFETCH(QString, modo);
        QFETCH(int, origem);
        QFETCH(double, dpi);
        QFETCH(bool, cinza);
        Station e;
        QCOMPARE(e.w->pgOperacoes()->currentWidget()->objectName(), QStringLiteral("tsTwain"));
        bool previewed = false;
        e.choose(1, [&](capture::ScannerOptionsDialog& o) {
            o.mode()->setCurrentIndex(o.mode()->findData(modo));
            o.source()->setCurrentIndex(origem);
            o.resolution()->setCurrentIndex(o.resolution()->findData(dpi));
            o.area(2)->setValue(100.0); // 100 x 150 mm
            o.area(3)->setValue(150.0);
            o.previewButton()->click();
            previewed = o.previewLabel()->pixmap().width() > 0;
        });
        test::answerChooser(e.dialogs, QStringLiteral("A"), 1);
        e.acquire();
        QVERIFY(e.dialogs.scriptExhausted());
        QVERIFY(previewed);
        QCOMPARE(e.messageTexts(), QStringList{});

        // captureStation.jpg: the page at the chosen resolution, grey or colour, JPEG quality 85.
        QImageReader reader(e.captureStation());
        const QImage page = reader.read();
        const QSize expected(qRound(100.0 / 25.4 * dpi), qRound(150.0 / 25.4 * dpi));
        QVERIFY2(qAbs(page.width() - expected.width()) <= 1 && qAbs(page.height() - expected.height()) <= 1,
                 qPrintable(QStringLiteral("%1x%2").arg(page.width()).arg(page.height())));
        QCOMPARE(page.isGrayscale(), cinza);
        QCOMPARE(firstQuantisationStep(e.captureStation()), (16 * 30 + 50) / 100); // libjpeg's table at 85
        QCOMPARE(e.page().ImageHolder()->picture().size(), page.size());

        // One page filed into the exam, whatever the source could still deliver.
        QCOMPARE(e.imageCount(), 1);
        QCOMPARE(e.w->catalogue().items().size(), size_t(1));
        QVERIFY(QFile::exists(QString(e.w->catalogue().items().at(0).caminho).replace('\\', '/')));

        // The page's resolution is its scale, in dots per centimetre, kept by filing: 75 dpi is 29.53
        // dots per cm, written as 30; 50 dpi, 19.69, as 20.
        const double scale = std::round(dpi / 2.54) / 10;
        QCOMPARE(readPixelsPerMm(e.captureStation()), scale);
        QCOMPARE(readPixelsPerMm(QString(e.w->catalogue().items().at(0).caminho).replace('\\', '/')), scale);
    }

    void cancelaSemArquivar() {
        Station e;
        // Cancel in the scanner list: nothing at all.
        e.dialogs.answerDialog([](QDialog&) { return int(QDialog::Rejected); });
        e.acquire();
        QCOMPARE(e.dialogs.prompts().size(), size_t(1));

        // Cancel in the option dialog: nothing scanned.
        e.dialogs.clear();
        e.dialogs.answerDialog([](QDialog&) { return int(QDialog::Accepted); });
        e.dialogs.answerDialog([](QDialog&) { return int(QDialog::Rejected); });
        e.acquire();
        QCOMPARE(e.dialogs.prompts().size(), size_t(2));
        QVERIFY(!QFile::exists(e.captureStation()));

        // Cancel while scanning (a slow scanner): no message, nothing filed, the page stays usable.
        e.dialogs.clear();
        e.choose(0, [](capture::ScannerOptionsDialog& o) {
            o.scanner().setOption(QStringLiteral("read-delay"), true);
            o.scanner().setOption(QStringLiteral("read-delay-duration"), 200000);
        });
        bool cancelled = false;
        connect(&e.page(), &capture::ScannerPage::scanStarted, this, [&](capture::ScanProgressDialog* p) {
            QTimer::singleShot(300, p, [p, &cancelled] {
                cancelled = true;
                p->cancelButton()->click();
            });
        });
        e.acquire();
        QVERIFY(cancelled);
        QCOMPARE(e.messageTexts(), QStringList{});
        QVERIFY(!QFile::exists(e.captureStation()));
        QCOMPARE(e.imageCount(), 0);
        QVERIFY(e.page().GoAcquire()->isEnabled());
    }

    // A scanner that fails in the middle of the page, or ends it before its first line: the reason,
    // nothing filed, and the picture of an earlier capture is not filed in its place.
    void falhaNoMeio_data() {
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("device fails")
            << "SANE_STATUS_IO_ERROR" << QString::fromLocal8Bit("Error during device I/O");
        QTest::newRow("empty page") << "SANE_STATUS_EOF"
                                    << "O scanner não entregou nenhuma imagem.";
    }
    void falhaNoMeio() {
        QFETCH(QString, estado);
        QFETCH(QString, motivo);
        if (!inChild("falhaNoMeio")) {
            inOwnProcess("falhaNoMeio", {}, QTest::currentDataTag());
            return;
        }
        Station e;
        QFile oldFile(e.captureStation());
        QVERIFY(oldFile.open(QIODevice::WriteOnly));
        oldFile.write("velha");
        oldFile.close();
        e.choose(0, [estado](capture::ScannerOptionsDialog& o) {
            o.scanner().setOption(QStringLiteral("read-return-value"), estado);
        });
        e.acquire();
        QCOMPARE(e.messageTexts(),
                 QStringList{QStringLiteral("Não foi possível digitalizar a página.\rMensagem: ") + motivo});
        QVERIFY(!QFile::exists(e.captureStation()));
        QCOMPARE(e.imageCount(), 0);
        QVERIFY(e.page().ImageHolder()->picture().isNull());
    }

    // A scan that does not stop when cancelled (here its lines are held up on the scanning thread):
    // the window waits a bounded time, says so, and the thread releases the scanner when it returns.
    void cancelamentoSemResposta() {
        // Holds every line until released.
        struct StuckSink final : scanner::PageSink {
            QSemaphore arrived, letGo;
            void begin(int, int, bool) override {}
            void addLines(const uchar*, int, qsizetype) override {
                arrived.release();
                letGo.acquire();
            }
            void finish(int) override {}
        };
        auto device = std::make_shared<scanner::Scanner>(QStringLiteral("test:1"));
        device->setOption(QStringLiteral("read-delay"), false);
        device->setOption(QStringLiteral("read-return-value"), QStringLiteral("Default"));
        device->setOption(QStringLiteral("resolution"), 50);
        const std::weak_ptr<scanner::Scanner> watcher = device;
        auto stuckSink = std::make_shared<StuckSink>();

        capture::ScanProgressDialog progress;
        progress.setStopLimit(300);
        QTimer cancelTimer;
        connect(&cancelTimer, &QTimer::timeout, &progress, [&] {
            if (stuckSink->arrived.tryAcquire()) {
                cancelTimer.stop();
                progress.cancelButton()->click();
            }
        });
        cancelTimer.start(10);
        QString error;
        try {
            progress.scan(device, stuckSink);
        } catch (const scanner::ScannerError& e) {
            error = e.message();
        }
        QCOMPARE(error, capture::ScanProgressDialog::noStopText());
        device.reset();
        QVERIFY(!watcher.expired()); // still held by the scanning thread

        stuckSink->letGo.release(1 << 20);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.expired(), 120000);
        // The scanner can be opened and used again.
        scanner::Scanner again(QStringLiteral("test:1"));
        QImage page;
        QCOMPARE(again.scanFirstPage(&page), scanner::Scanner::Result::Page);
        QVERIFY(!page.isNull());
    }

    // A child test that does not end fails its test, with the backtraces of the child's threads.
    void filhoParado() {
        if (inChild("filhoParado")) {
            QSemaphore never;
            never.tryAcquire(1, 600000); // ended by the parent long before
            return;
        }
        const QString failure = runOwnProcess("filhoParado", {}, nullptr, 20000);
        QVERIFY2(failure.contains(QStringLiteral("did not end")), qPrintable(failure));
        QVERIFY2(failure.contains(QStringLiteral("Thread 1")), qPrintable(failure));
        QVERIFY2(failure.contains(QStringLiteral("main")), qPrintable(failure));
    }

    // SANE whose configuration enables no backend finds no scanner and says so. SANE reads its
    // configuration once per process, so this runs in a process of its own.
    void semBackend() {
        if (inChild("semBackend")) {
            Station e;
            e.acquire();
            QCOMPARE(e.messageTexts(), QStringList{capture::ScannerPage::noScannerText()});
            return;
        }
        QTemporaryDir emptyFolder;
        QFile dll(emptyFolder.filePath(QStringLiteral("dll.conf")));
        QVERIFY(dll.open(QIODevice::WriteOnly));
        dll.write("# no backend\n");
        dll.close();
        inOwnProcess("semBackend", {{QStringLiteral("SANE_CONFIG_DIR"), emptyFolder.path()}});
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("SORVAN_TESTE_FILHO")) {
        // A child test ends with its parent, and the parent's gdb may read it when it hangs.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
    }
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    if (!qEnvironmentVariableIsSet("SANE_CONFIG_DIR") || !qEnvironmentVariableIsSet("SORVAN_TESTE_FILHO"))
        qputenv("SANE_CONFIG_DIR", qgetenv("SORVAN_FIXTURES") + "/sane");
    QApplication app(argc, argv);
    TestScanner test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_scanner.moc"
