#include "catalogue/archive/dicomarchive.h"
#include "catalogue/archive/dicomobject.h"
#include "catalogue/filing/names.h"
#include "catalogue/model/examcatalogue.h"
#include "platform/jpeg/jpeg.h"
#include "platform/jpeg/jpegstream.h"
#include "tests/support/exambench.h"
#include "tests/support/fixtures.h"
#include "tests/support/orthancserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace sorvan;
using namespace sorvan::catalogue;
using namespace std::chrono_literals;

namespace {

// Long enough for a loaded build machine; a sending on the loopback normally takes milliseconds.
constexpr int kWaitMs = 120000;

// Exam 000123 open with the files of its four images (three of macroscopy, one of reception), its
// catalogue, and the archive's sending with a user store and a queue of the test's own.
struct ArchiveBench {
    test::ExamBench b{QStringLiteral("000123")};
    ExamCatalogue catalogue{*b.session};
    QTemporaryDir own;
    std::unique_ptr<DicomArchive> archive;

    ArchiveBench() {
        int n = 0;
        for (const char* name : {"000123A11.jpg", "000123A12.jpg", "000123A21.jpg", "000123R1.jpg"}) {
            const QString path = b.lab.imageRoot() + "2024/05/" + name;
            QDir().mkpath(QFileInfo(path).path());
            // Different sizes give streams of both odd and even lengths.
            if (!test::patternImage(320 + 7 * n, 240 + 3 * n).save(path, "JPEG", 80 + n))
                qFatal("fixture picture not written");
            ++n;
        }
        catalogue.AtualizarCatalogo();
        restart();
    }
    // The workstation again, as after a restart: the same user store and queue file.
    void restart() {
        archive.reset();
        archive = std::make_unique<DicomArchive>(*b.session, catalogue, userStore(), queue(), nullptr);
    }
    data::UserStore userStore() const { return data::UserStore(own.filePath("usuario.ini")); }
    ArchiveQueue queue() const { return ArchiveQueue(own.filePath("fila-dicom.txt")); }
    void useArchive(const test::OrthancServer& orthanc, bool automatico = false,
                    const QString& aeTitle = "ARQUIVO") {
        b.lab.writeIni(b.lab.defaultIni() +
                       orthanc.iniSection(automatico, QStringLiteral("1.2.3.999"), aeTitle));
    }
    QByteArray fileOf(const QString& storedName) const {
        QFile f(diskPath(b.lab.imageRoot() + storedName));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Runs a sending the user asked for until its outcome was told.
    bool finish(const std::function<void()>& send) {
        QSignalSpy done(archive.get(), &DicomArchive::sendingFinished);
        send();
        return done.wait(kWaitMs);
    }
    QString lastMessage() const {
        const auto prompts = b.dialogs.prompts();
        return prompts.empty() ? QString() : prompts.back().text;
    }
};

struct ArchiveCounts {
    int studies = 0, series = 0, instances = 0;
    bool operator==(const ArchiveCounts&) const = default;
};
ArchiveCounts counts(const test::OrthancServer& orthanc) {
    return {int(orthanc.getJson("/studies").toArray().size()),
            int(orthanc.getJson("/series").toArray().size()),
            int(orthanc.getJson("/instances").toArray().size())};
}

// The instance the archive holds for `sopInstanceUid`, with its tags.
QJsonObject instanceTags(const test::OrthancServer& orthanc, const QString& id) {
    return orthanc.getJson(QStringLiteral("/instances/%1/tags?simplify").arg(id)).toObject();
}

} // namespace

namespace QTest {
template <> char* toString(const ArchiveCounts& c) {
    return qstrdup(QStringLiteral("%1 studies, %2 series, %3 instances")
                       .arg(c.studies)
                       .arg(c.series)
                       .arg(c.instances)
                       .toUtf8());
}
} // namespace QTest

class TestArchive : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath()); }

    // The UIDs are the same for the same exam, stage and picture on every workstation, valid, and
    // apart for anything that differs.
    void uids_data() {
        QTest::addColumn<QString>("root");
        QTest::newRow("no root: UUID-derived under 2.25") << QString();
        QTest::newRow("the laboratory's root") << QStringLiteral("1.2.3.999");
        QTest::newRow("the longest root allowed")
            << QStringLiteral("1.2.3.999.1234567890123456789012345678901");
    }
    void uids() {
        QFETCH(QString, root);
        const ArchiveUids uids(root);
        const ArchiveUids again(root);
        const QByteArray digest(32, 'x');
        const QStringList all = {uids.study("000123"),
                                 uids.study("2024/0042"),
                                 uids.study("2024.0042"),
                                 uids.series("000123", "A"),
                                 uids.series("000123", "R"),
                                 uids.instance("2024\\05\\000123A11.jpg", digest),
                                 uids.instance("2024\\05\\000123A11.jpg", QByteArray(32, 'y')),
                                 uids.instance("2024\\05\\000123A12.jpg", digest)};
        for (const QString& uid : all) {
            QVERIFY2(ArchiveUids::isValid(uid), qPrintable(uid));
            QVERIFY2(uid.startsWith(root.isEmpty() ? QStringLiteral("2.25.") : root + '.'), qPrintable(uid));
        }
        QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), all.size());
        QCOMPARE(again.study("000123"), all[0]);
        QCOMPARE(again.instance("2024\\05\\000123A11.jpg", digest), all[5]);
    }

    void badRoots_data() {
        QTest::addColumn<QString>("root");
        QTest::newRow("component led by zero") << QStringLiteral("1.02.3");
        QTest::newRow("empty component") << QStringLiteral("1..3");
        QTest::newRow("letters") << QStringLiteral("1.2.abc");
        QTest::newRow("too long to leave 20 digits")
            << QStringLiteral("1.2.3.999.12345678901234567890123456789012");
    }
    void badRoots() {
        QFETCH(QString, root);
        try {
            ArchiveUids uids(root);
            QFAIL("the root was taken");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains("RaizUID"), qPrintable(e.message()));
        }
    }

    // One image, then the whole exam, then the exam again: one study with the exam's number as its
    // accession number, one series per stage, one instance per image, the JPEG's own bytes as the pixel
    // data and the legend in Image Comments; the resend changes no count. Each accepted image is marked.
    void sendImageThenExam() {
        test::OrthancServer orthanc;
        QVERIFY2(orthanc.start(), qPrintable(orthanc.error()));
        ArchiveBench a;
        a.useArchive(orthanc);
        QVERIFY(a.archive->configured());

        const ItemCatalogo first = a.catalogue.items().front(); // 000123A11.jpg, "Peça recebida em formol."
        QVERIFY(a.finish([&] { a.archive->sendImage(0); }));
        QCOMPARE(a.lastMessage(), QStringLiteral("A imagem foi enviada ao arquivo DICOM."));
        QCOMPARE(counts(orthanc), (ArchiveCounts{1, 1, 1}));
        const QJsonObject study = orthanc.getJson("/studies?expand").toArray().at(0).toObject();
        QCOMPARE(study["MainDicomTags"].toObject()["AccessionNumber"].toString(), QStringLiteral("000123"));
        QCOMPARE(study["PatientMainDicomTags"].toObject()["PatientName"].toString(),
                 QStringLiteral("José da Conceição"));
        const QString instance = orthanc.getJson("/instances").toArray().at(0).toString();
        const QJsonObject tags = instanceTags(orthanc, instance);
        QCOMPARE(tags["ImageComments"].toString(), QStringLiteral("Peça recebida em formol."));
        QCOMPARE(tags["Modality"].toString(), QStringLiteral("XC"));
        QCOMPARE(tags["SOPClassUID"].toString(), QStringLiteral("1.2.840.10008.5.1.4.1.1.77.1.4"));
        QByteArray jpeg = a.fileOf(first.nomeArmazenado);
        QVERIFY(!jpeg.isEmpty());
        if (jpeg.size() % 2 != 0)
            jpeg.append('\0'); // a fragment's padding after the end marker
        QCOMPARE(orthanc.get(QStringLiteral("/instances/%1/frames/0/raw").arg(instance)), jpeg);
        QCOMPARE(orthanc.get(QStringLiteral("/instances/%1/metadata/TransferSyntax").arg(instance)),
                 QByteArray("1.2.840.10008.1.2.4.50")); // JPEG Baseline
        QVERIFY(a.userStore().dicomSent().contains(first.nomeArmazenado));

        QVERIFY(a.finish([&] { a.archive->sendExam(); }));
        QCOMPARE(a.lastMessage(), QStringLiteral("As 4 imagens foram enviadas ao arquivo DICOM."));
        QCOMPARE(counts(orthanc), (ArchiveCounts{1, 2, 4}));
        QCOMPARE(a.userStore().dicomSent().size(), 4);
        QCOMPARE(orthanc.getJson("/studies?expand").toArray().at(0).toObject()["Series"].toArray().size(), 2);

        QVERIFY(a.finish([&] { a.archive->sendExam(); }));
        QCOMPARE(counts(orthanc), (ArchiveCounts{1, 2, 4}));
    }

    // The archive goes down after the first image of the exam: the other images are named with the
    // archive's answer and not marked; in automatic mode they wait in the queue, and after a restart
    // of the workstation, once the archive is back, the queue sends them.
    void archiveStoppedMidExam() {
        test::OrthancServer orthanc;
        QVERIFY2(orthanc.start(), qPrintable(orthanc.error()));
        ArchiveBench a;
        a.useArchive(orthanc, true);
        a.archive->setBackoff([](int) { return 20ms; });
        connect(a.archive.get(), &DicomArchive::sendingStarted, this, [&](ArchiveJob* job) {
            // The sending thread waits here before each image: the archive stops before the second.
            connect(
                job, &ArchiveJob::imageStarting, this,
                [&](int index) {
                    if (index == 1)
                        orthanc.kill();
                },
                Qt::BlockingQueuedConnection);
        });
        QVERIFY(a.finish([&] { a.archive->sendExam(); }));
        const QString report = a.lastMessage();
        QVERIFY2(report.startsWith(QStringLiteral("Foram enviadas ao arquivo DICOM 1 de 4 imagens.")),
                 qPrintable(report));
        for (const char* name : {"000123A12.jpg", "000123A21.jpg", "000123R1.jpg"})
            QVERIFY2(report.contains(QStringLiteral("%1: O arquivo DICOM ARQUIVO em 127.0.0.1").arg(name)),
                     qPrintable(report));
        QVERIFY2(report.contains("fila do envio automático"), qPrintable(report));
        QCOMPARE(a.userStore().dicomSent().keys(), QStringList{"2024\\05\\000123A11.jpg"});
        QCOMPARE(a.queue().size(), 3);

        a.restart();
        QSignalSpy waiting(a.archive.get(), &DicomArchive::waitingChanged);
        QVERIFY(waiting.wait(kWaitMs));
        QCOMPARE(waiting.last().at(0).toInt(), 3);
        QVERIFY2(orthanc.start(), qPrintable(orthanc.error()));
        a.archive->setBackoff([](int) { return 20ms; });
        a.archive->processQueue();
        QTRY_COMPARE_WITH_TIMEOUT(a.queue().size(), 0, kWaitMs);
        QCOMPARE(waiting.last().at(0).toInt(), 0);
        QCOMPARE(counts(orthanc), (ArchiveCounts{1, 2, 4}));
        QCOMPARE(a.userStore().dicomSent().size(), 4);
    }

    // Automatic mode: a filed image joins the queue while the archive is down and goes once it answers,
    // tried again after each pause.
    void automaticModeRetries() {
        test::OrthancServer orthanc;
        QVERIFY(orthanc.valid());
        ArchiveBench a;
        a.useArchive(orthanc, true);
        int tries = 0;
        a.archive->setBackoff([&](int failures) {
            tries = failures;
            return 20ms;
        });
        QSignalSpy waiting(a.archive.get(), &DicomArchive::waitingChanged);
        a.archive->imageFiled(QStringLiteral("2024\\05\\000123A21.jpg"));
        QCOMPARE(waiting.last().at(0).toInt(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(tries >= 2, kWaitMs);
        QVERIFY2(a.archive->queueProblem().contains(QStringLiteral("não respondeu")),
                 qPrintable(a.archive->queueProblem()));
        QCOMPARE(a.queue().size(), 1);
        QVERIFY(a.userStore().dicomSent().isEmpty());

        QVERIFY2(orthanc.start(), qPrintable(orthanc.error()));
        QTRY_COMPARE_WITH_TIMEOUT(a.queue().size(), 0, kWaitMs);
        QCOMPARE(counts(orthanc), (ArchiveCounts{1, 1, 1}));
        QCOMPARE(
            instanceTags(orthanc, orthanc.getJson("/instances").toArray().at(0).toString())["ImageComments"]
                .toString(),
            QStringLiteral("Corte transversal."));
        QVERIFY(a.userStore().dicomSent().contains(QStringLiteral("2024\\05\\000123A21.jpg")));

        // Without automatic mode a filing is not queued.
        a.useArchive(orthanc, false);
        a.archive->imageFiled(QStringLiteral("2024\\05\\000123A11.jpg"));
        QCOMPARE(a.queue().size(), 0);
    }

    // A sending the archive cannot take: a clear message, nothing marked, nothing stored.
    void refused_data() {
        QTest::addColumn<QString>("aeTitle");
        QTest::addColumn<bool>("archiveUp");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the archive's AE title is wrong")
            << "OUTRO" << true
            << "O arquivo DICOM em 127.0.0.1:%1 recusou a conexão: não reconhece o título AE \"OUTRO\" "
               "(AETitleDestino na seção [DICOM] do Velmo.ini).";
        QTest::newRow("the archive is down")
            << "ARQUIVO" << false << "O arquivo DICOM ARQUIVO em 127.0.0.1:%1 não respondeu";
    }
    void refused() {
        QFETCH(QString, aeTitle);
        QFETCH(bool, archiveUp);
        QFETCH(QString, expected);
        test::OrthancServer orthanc;
        if (archiveUp)
            QVERIFY2(orthanc.start(), qPrintable(orthanc.error()));
        ArchiveBench a;
        a.useArchive(orthanc, false, aeTitle);
        QVERIFY(a.finish([&] { a.archive->sendImage(2); }));
        const auto prompt = a.b.dialogs.prompts().back();
        QCOMPARE(prompt.title, QStringLiteral("Atenção"));
        QVERIFY2(prompt.text.contains(QStringLiteral("000123A21.jpg: ") + expected.arg(orthanc.dicomPort())),
                 qPrintable(prompt.text));
        QVERIFY(a.userStore().dicomSent().isEmpty());
        QCOMPARE(a.queue().size(), 0);
        if (archiveUp)
            QCOMPARE(counts(orthanc), ArchiveCounts{});
    }

    // Settings that cannot name an archive are told before anything is sent, naming the key.
    void badSettings_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no port") << "[DICOM]\r\nDestino=pacs\r\nAETitleDestino=ARQUIVO\r\n"
                                 << "Destino na seção [DICOM]";
        QTest::newRow("no archive AE title") << "[DICOM]\r\nDestino=127.0.0.1:104\r\n"
                                             << "AETitleDestino na seção [DICOM]";
        QTest::newRow("bad UID root")
            << "[DICOM]\r\nDestino=127.0.0.1:104\r\nAETitleDestino=ARQUIVO\r\nRaizUID=1.2.x\r\n"
            << "RaizUID na seção [DICOM]";
    }
    void badSettings() {
        QFETCH(QString, section);
        QFETCH(QString, expected);
        ArchiveBench a;
        a.b.lab.writeIni(a.b.lab.defaultIni() + section);
        a.archive->sendExam();
        QVERIFY(!a.archive->sending());
        QCOMPARE(a.b.dialogs.prompts().back().title, QStringLiteral("Erro"));
        QVERIFY2(a.lastMessage().contains(expected), qPrintable(a.lastMessage()));
    }

    // A progressive picture (an edited image saved so) goes as baseline, written from its own
    // coefficients: the archive decodes the same pixels.
    void progressiveGoesAsBaseline() {
        QTemporaryDir dir;
        const QString path = dir.filePath("000123A11.jpg");
        JpegSettings settings = JpegSettings::withQuality(85);
        settings.progressive = true;
        saveJpeg(test::patternImage(333, 211), path, settings);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray original = f.readAll();
        QVERIFY(!readJpegHeader(original)->baseline);
        const QByteArray rewritten = rewriteJpegAsBaseline(original);
        QVERIFY(readJpegHeader(rewritten)->baseline);
        QCOMPARE(QImage::fromData(rewritten).convertToFormat(QImage::Format_RGB32),
                 QImage::fromData(original).convertToFormat(QImage::Format_RGB32));
        const ArchiveImage image{path, "2024\\05\\000123A11.jpg", "000123", "José", "A", "1", {}};
        const ArchiveObject object = buildArchiveObject(image, ArchiveUids({}));
        QVERIFY(object.file);
    }
};

QTEST_MAIN(TestArchive)
#include "test_archive.moc"
