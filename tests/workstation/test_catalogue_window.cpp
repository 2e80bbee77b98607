#include "catalogue/archive/dicomarchive.h"
#include "catalogue/model/examcatalogue.h"
#include "catalogue/panel/selectedimagepanel.h"
#include "catalogue/strip/thumbnailstrip.h"
#include "catalogue/strip/thumbnailtile.h"
#include "platform/imaging/imageview.h"
#include "tests/support/exambench.h"
#include "tests/support/fixtures.h"
#include "tests/support/orthancserver.h"
#include "workstation/capturehost.h"
#include "workstation/examdialog/examcontrol.h"
#include "workstation/examdialog/fmexamabrir.h"
#include "workstation/fmvelmosorvan.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>

using namespace sorvan;
using namespace sorvan::catalogue;
using namespace sorvan::workstation;

// The catalogue's pieces in the main window: the toggle, the strip, the panel, filing.
class TestCatalogueWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath()); }

    void openSelectFileAndClose() {
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        const QString photo = lab.imageRoot() + "2024/05/000123A21.jpg";
        QDir().mkpath(QFileInfo(photo).path());
        QVERIFY(test::patternImage(200, 150).save(photo));
        TfmVelmoSorvan w({}, lab.programFolder(), dialogs);
        w.resize(1000, 700);
        w.show();

        dialogs.answerDialog([](QDialog& d) {
            auto& dialog = static_cast<TfmExamAbrir&>(d);
            dialog.logic().clickRow(0); // 000123
            dialog.buAbrir()->click();
            return dialog.result();
        });
        w.tuAbrirFechar()->click();
        QVERIFY(w.tuAbrirFechar()->isChecked());
        QVERIFY(w.findChild<QWidget*>("buVelmoArquivo")->isEnabled());
        QCOMPARE(w.findChild<QLabel*>("lbNumExame")->text(), QStringLiteral("000123"));
        QCOMPARE(w.thumbnailStrip()->tiles().size(), size_t(4));
        QVERIFY(w.thumbnailStrip()->isVisibleTo(&w));

        QTest::mouseClick(w.thumbnailStrip()->tiles()[2], Qt::LeftButton);
        QCOMPARE(w.IndiceImagemSelecionada(), 2);
        QCOMPARE(w.pnVelmoInfo()->lbEtapa()->text(), QStringLiteral("Macroscopia"));
        QCOMPARE(w.pnVelmoInfo()->edPeca()->text(), QStringLiteral("2"));
        QCOMPARE(w.pgOperacoes()->currentWidget()->objectName(), QStringLiteral("tsEdicao"));
        QVERIFY(w.findChild<ImageView*>("Xpress1")->hasImage());

        // A picture filed from the window appears in the strip; the selection stays.
        QTemporaryDir sources;
        const QString source = sources.filePath("nova.png");
        QVERIFY(test::patternImage(64, 64).save(source));
        test::answerChooser(dialogs, "C", 1);
        QVERIFY(w.InserirImagemEmExame(source));
        QCOMPARE(w.thumbnailStrip()->tiles().size(), size_t(5));
        QCOMPARE(w.IndiceImagemSelecionada(), 2);

        w.tuAbrirFechar()->click();
        QVERIFY(!w.tuAbrirFechar()->isChecked());
        QVERIFY(!w.findChild<QWidget*>("buVelmoArquivo")->isEnabled());
        QVERIFY(w.thumbnailStrip()->tiles().empty());
        QCOMPARE(w.IndiceImagemSelecionada(), -1);
        QVERIFY(!w.findChild<ImageView*>("Xpress1")->hasImage());
        QVERIFY(w.findChild<QLabel*>("lbNumExame")->text().isEmpty());
    }

    // A strip image whose file cannot be opened: the panel and the index take it, and the view shows
    // no picture rather than the previous image under this one's name. A damaged file (a truncated
    // JPEG, which the editor refuses) is marked in its tile, never shown as a picture.
    void imageThatCannotBeOpened_data() {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<int>("estado");
        QTest::newRow("truncated JPEG") << "truncado" << int(ThumbnailState::Unreadable);
        QTest::newRow("not a picture") << "texto" << int(ThumbnailState::Unreadable);
        QTest::newRow("missing file") << "ausente" << int(ThumbnailState::Missing);
    }
    void imageThatCannotBeOpened() {
        QFETCH(QString, arquivo);
        QFETCH(int, estado);
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        const QString folder = lab.imageRoot() + "2024/05/";
        QDir().mkpath(folder);
        QVERIFY(test::patternImage(200, 150).save(folder + "000123A21.jpg"));
        QFile bad(folder + "000123A11.jpg");
        if (arquivo != "ausente") {
            QByteArray content = "não é uma imagem";
            if (arquivo == "truncado") {
                QBuffer jpeg(&content);
                content.clear();
                QVERIFY(jpeg.open(QIODevice::WriteOnly));
                QVERIFY(test::patternImage(640, 480).save(&jpeg, "JPEG", 90));
                content.truncate(content.size() / 2);
            }
            QVERIFY(bad.open(QIODevice::WriteOnly));
            bad.write(content);
            bad.close();
        }
        TfmVelmoSorvan w({"000123"}, lab.programFolder(), dialogs);
        w.resize(1000, 700);
        w.show();
        w.handleActivation();
        // A window still to appear opens the exam after its first paint.
        QTRY_VERIFY_WITH_TIMEOUT(w.examControl().isOpen(), 30000);
        const auto& tiles = w.thumbnailStrip()->tiles();
        QCOMPARE(tiles.size(), size_t(4));
        QCOMPARE(w.catalogue().items()[0].caminho.right(13), QStringLiteral("000123A11.jpg"));
        QTRY_COMPARE_WITH_TIMEOUT(int(tiles[0]->state()), estado, 60000);
        auto* view = w.findChild<ImageView*>("Xpress1");

        QTest::mouseClick(tiles[2], Qt::LeftButton);
        QVERIFY(view->hasImage());
        QVERIFY(dialogs.prompts().empty());

        QTest::mouseClick(tiles[0], Qt::LeftButton);
        QCOMPARE(w.IndiceImagemSelecionada(), 0);
        QCOMPARE(w.pnVelmoInfo()->lbEtapa()->text(), QStringLiteral("Macroscopia"));
        QCOMPARE(w.pnVelmoInfo()->edPeca()->text(), QStringLiteral("1"));
        QCOMPARE(w.pnVelmoInfo()->edOrdem()->text(), QStringLiteral("1"));
        QVERIFY(!view->hasImage());
        QVERIFY(view->FileName().isEmpty());
        QCOMPARE(dialogs.prompts().size(), size_t(1));
    }

    void commandLineExamFillsTheStrip() {
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        TfmVelmoSorvan w({"2024/0042"}, lab.programFolder(), dialogs);
        w.handleActivation();
        QVERIFY(w.tuAbrirFechar()->isChecked());
        QCOMPARE(w.thumbnailStrip()->tiles().size(), size_t(1));
        QCOMPARE(w.thumbnailStrip()->tiles()[0]->accessibleName(), QStringLiteral("2024_0042I11.jpg"));
    }

    void cancelledDialogLeavesTheToggleReleased() {
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        TfmVelmoSorvan w({}, lab.programFolder(), dialogs);
        dialogs.answerDialog([](QDialog&) { return int(QDialog::Rejected); });
        w.tuAbrirFechar()->click();
        QVERIFY(!w.tuAbrirFechar()->isChecked());
        QVERIFY(!w.findChild<QWidget*>("buVelmoCaptura")->isEnabled());
    }

    // Sending to the DICOM archive from the window: without "Destino" neither the exam page's button
    // nor the strip's item shows; with it the button sends every image of the exam, and each tile then
    // tells screen readers and the tooltip that its image was sent.
    void archiveSending() {
        data::UserStore().remove(QStringLiteral("EnviadasDICOM")); // marks of an earlier run
        test::OrthancServer orthanc;
        QVERIFY2(orthanc.start(), qPrintable(orthanc.error()));
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        for (const char* name : {"000123A11.jpg", "000123A12.jpg", "000123A21.jpg", "000123R1.jpg"}) {
            const QString photo = lab.imageRoot() + "2024/05/" + name;
            QDir().mkpath(QFileInfo(photo).path());
            QVERIFY(test::patternImage(200, 150).save(photo, "JPEG"));
        }
        TfmVelmoSorvan w({}, lab.programFolder(), dialogs);
        w.resize(1000, 700);
        w.show();
        w.examControl().AbrirExame(QStringLiteral("000123"));
        auto* button = w.findChild<QPushButton*>("buVelmoDICOM");
        QVERIFY(button);
        QVERIFY(!button->isVisibleTo(&w));
        ThumbnailStrip* strip = w.thumbnailStrip();
        strip->openMenu(0, strip->mapToGlobal(QPoint(20, 20)));
        QVERIFY(!strip->acEnviarDICOM()->isVisible());
        strip->popupMenu()->close();
        QVERIFY(!w.findChild<QStatusBar*>());

        lab.writeIni(lab.defaultIni() + orthanc.iniSection());
        w.examControl().AbrirExame(QStringLiteral("000123"));
        QVERIFY(button->isVisibleTo(&w));
        QVERIFY(button->isEnabled());
        QCOMPARE(button->accessibleName(), QStringLiteral("Enviar ao arquivo DICOM"));
        QSignalSpy done(&w.dicomArchive(), &DicomArchive::sendingFinished);
        button->click();
        QVERIFY(done.wait(120000));
        QCOMPARE(dialogs.prompts().back().text,
                 QStringLiteral("As 4 imagens foram enviadas ao arquivo DICOM."));
        QCOMPARE(orthanc.getJson("/instances").toArray().size(), 4);
        QCOMPARE(strip->tiles().size(), size_t(4));
        for (ThumbnailTile* tile : strip->tiles()) {
            QVERIFY2(tile->accessibleDescription().startsWith(QStringLiteral("Enviada ao arquivo DICOM em ")),
                     qPrintable(tile->accessibleDescription()));
            QVERIFY(
                tile->toolTip().startsWith(tile->text() + QStringLiteral("\nEnviada ao arquivo DICOM em ")));
        }
        strip->openMenu(1, strip->mapToGlobal(QPoint(150, 20)));
        QVERIFY(strip->acEnviarDICOM()->isVisible());
        strip->popupMenu()->close();
        // No queue in manual mode: the status bar never appears.
        QVERIFY(!w.findChild<QStatusBar*>());
    }

    // Automatic mode: an image filed by the camera program (found new in the catalogue once it has
    // ended) joins the queue like the workstation's own filings, and the status bar counts it while the
    // archive cannot be reached.
    void cameraFilingsJoinTheQueue() {
        QTemporaryDir data;
        const QByteArray previousData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", previousData); });
        test::OrthancServer orthanc; // never started: the archive is down
        test::Laboratory lab;
        lab.writeIni(lab.defaultIni() + orthanc.iniSection(true));
        ScriptedDialogs dialogs;
        TfmVelmoSorvan w({}, lab.programFolder(), dialogs);
        w.show();
        w.examControl().AbrirExame(QStringLiteral("000123"));
        QCOMPARE(w.dicomArchive().queue().size(), 0);

        // What the camera program writes: a row of its own (its file is of no matter to the queue).
        lab.isql(
            "INSERT INTO IMAGENSMACRO VALUES ('000123', 2, 2, '2024\\05\\000123A22.jpg', NULL);\nCOMMIT;\n");
        CaptureHostWindow(w).AtualizarCatalogo();
        const std::vector<QueuedImage> queued = w.dicomArchive().queue().entries();
        QCOMPARE(queued.size(), size_t(1));
        QCOMPARE(queued[0].examNumber, QStringLiteral("000123"));
        QCOMPARE(queued[0].storedName, QStringLiteral("2024\\05\\000123A22.jpg"));
        QCOMPARE(w.dicomArchive().queue().filePath(),
                 QDir(data.path()).filePath("Brask/Sorvan/fila-dicom.txt"));
        auto* waiting = w.findChild<QLabel*>("lbFilaDICOM");
        QVERIFY(waiting);
        QTRY_COMPARE_WITH_TIMEOUT(waiting->text(),
                                  QStringLiteral("1 imagem aguardando envio ao arquivo DICOM"), 60000);
        QCOMPARE(waiting->accessibleName(), waiting->text());
        QVERIFY(w.statusBar()->isVisible());
    }
};

QTEST_MAIN(TestCatalogueWindow)
#include "test_catalogue_window.moc"
