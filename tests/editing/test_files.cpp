/*
 * Exercises the editing file pages against real files in temporary folders and a real Firebird
 * database: importing pictures into an exam through FileImport, listing folders in ImagesViewer,
 * and adding, replacing and filing templates from TemplatesPage. The helpers at the top write and
 * read fixture files, stop the run with qFatal when one can't be written, count exam 000123's rows
 * in a stage table and collect the JPEG files under the image root. ExamBench tests start from
 * that exam and script the piece chooser with choose; Laboratory tests with SchemaOnly have only
 * the schema; the last test drives the same pages inside the main window. Dialog answers are
 * scripted before each action, and the recorded prompts, files on disk and row counts are compared
 * afterwards.
 */
#include "catalogue/filing/imageinsertion.h"
#include "catalogue/model/examcatalogue.h"
#include "catalogue/strip/thumbnailsource.h"
#include "data/db/firebird.h"
#include "editing/files/filebrowser.h"
#include "editing/files/fileimport.h"
#include "editing/files/filepages.h"
#include "editing/files/imagesviewer.h"
#include "editing/files/templates.h"
#include "platform/imaging/imageview.h"
#include "tests/support/exambench.h"
#include "tests/support/fixtures.h"
#include "workstation/examdialog/examcontrol.h"
#include "workstation/fmvelmosorvan.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeView>

using namespace sorvan;
using namespace sorvan::editing;
using Kind = ScriptedDialogs::Kind;

namespace {

// qFatal stops the whole run rather than failing one test, since every later check depends on the
// fixture existing.
QString writeFile(const QString& path, const QImage& picture, const char* format) {
    if (!picture.save(path, format))
        qFatal("could not write %s", qPrintable(path));
    return path;
}

// A short write counts as a failure as well as a failed open.
QString writeText(const QString& path, const QByteArray& content) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("could not write %s", qPrintable(path));
    return path;
}

// A missing or unreadable file gives an empty array, which then compares unequal to real content
// instead of stopping the test.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Judges only by the first three bytes, never by the extension, so a JPEG written under any name
// passes and so does any file that merely begins with those bytes.
bool isJpeg(const QString& path) {
    return readFile(path).startsWith("\xFF\xD8\xFF");
}

// The rows of exam 000123 in one stage table.
int macroRows(const test::ExamBench& b) {
    return b.count(QStringLiteral("select count(*) from IMAGENSMACRO where NUMEXAME = '000123'"));
}

// Walks every subfolder of root; counted before and after an import to see that each filed picture
// left one .jpg somewhere under the image root.
QStringList jpegsUnder(const QString& root) {
    QStringList found;
    QDirIterator it(root, {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next());
    return found;
}

} // namespace

// The file browser, the import from files and the templates, on real files and a real database.
class TestFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath()); }

    void importFilesThreeFilingsOneQuestionAndTheFolderRemembered() {
        test::ExamBench b(QStringLiteral("000123"));
        catalogue::ImageInsertion insertion(*b.session, true);
        QTemporaryDir sources;
        const QStringList files = {
            writeFile(sources.filePath("um.png"), test::patternImage(80, 60), "PNG"),
            writeFile(sources.filePath("dois.bmp"), test::patternImage(70, 50), "BMP"),
            writeFile(sources.filePath("TRES.JPG"), test::patternImage(90, 40), "JPG"),
        };
        const int before = macroRows(b);
        const int filesBefore = int(jpegsUnder(b.lab.imageRoot()).size());

        // FileImport files each chosen picture through this callback, so the real insertion adds
        // the rows and the files counted below.
        FileImport fileImport(b.settings(), b.dialogs, [&](const QString& f, double scale) {
            return insertion.InserirImagemEmExame(f, scale);
        });
        // Three files are chosen and the chooser is answered once for each: pieces 1 and 2 of
        // stage A, then piece 1 again.
        b.dialogs.answerFiles(files);
        for (int piece = 1; piece <= 2; ++piece)
            b.choose(QStringLiteral("A"), piece);
        b.choose(QStringLiteral("A"), 1);
        // Yes to the single question about deleting the originals.
        b.dialogs.answer(QMessageBox::Yes);
        const auto r = fileImport.buVelmoArquivoClick();

        // Every scripted answer was used, so no file asked for more or fewer answers than
        // expected.
        QVERIFY(b.dialogs.scriptExhausted());
        QCOMPARE(r.filed, files);
        // One macro row and one JPEG per file, whatever the source format: a png, a bmp and an
        // upper-case JPG.
        QCOMPARE(macroRows(b), before + 3);
        QCOMPARE(int(jpegsUnder(b.lab.imageRoot()).size()), filesBefore + 3);
        const auto questions = b.dialogs.prompts(Kind::Message);
        QCOMPARE(questions.size(), size_t(1));
        QCOMPARE(questions[0].title, QStringLiteral("Pergunta"));
        QCOMPARE(questions[0].icon, QMessageBox::Question);
        QCOMPARE(questions[0].text,
                 QStringLiteral("Deseja apagar as imagens originais que já foram inseridas no exame?"));
        // With Yes, each filed original is removed from the source folder.
        for (const QString& f : files)
            QVERIFY2(!QFileInfo::exists(f), qPrintable(f));

        // The folder is written with its final separator and is where the next import opens.
        const QString folder =
            QDir::toNativeSeparators(QFileInfo(files[0]).absolutePath()) + QDir::separator();
        QCOMPARE(b.settings().localInserirArq(), folder);
        b.dialogs.clear();
        // With nothing scripted the file dialog returns no files; the only prompt recorded is that
        // dialog, opened at the remembered folder.
        const auto cancelled = fileImport.buVelmoArquivoClick();
        QVERIFY(cancelled.chosen.isEmpty());
        QCOMPARE(b.dialogs.prompts(Kind::OpenPictures).at(0).defaultValue, folder);
        QCOMPARE(b.dialogs.prompts().size(), size_t(1));
    }

    void importDeletesOnlyWhatWasFiled() {
        test::ExamBench b(QStringLiteral("000123"));
        catalogue::ImageInsertion insertion(*b.session, true);
        QTemporaryDir sources;
        const QString good = writeFile(sources.filePath("boa.jpg"), test::patternImage(64, 48), "JPG");
        const QString refused =
            writeFile(sources.filePath("recusada.jpg"), test::patternImage(64, 48), "JPG");
        // Text under a .jpg name, so its insertion fails.
        const QString broken = writeText(sources.filePath("estragada.jpg"), "not a picture at all");
        FileImport fileImport(b.settings(), b.dialogs, [&](const QString& f, double scale) {
            return insertion.InserirImagemEmExame(f, scale);
        });

        // Answers are used in file order: boa.jpg is filed at piece 1 of stage C, recusada.jpg is
        // declined at the chooser, and estragada.jpg gets a piece but fails to file.
        b.dialogs.answerFiles({good, refused, broken});
        b.choose(QStringLiteral("C"), 1);
        b.dialogs.answerDialog([](QDialog&) { return int(QDialog::Rejected); }); // chooser closed: declined
        b.choose(QStringLiteral("C"), 1);                                        // then the file fails
        b.dialogs.answer(QMessageBox::Ok);                                       // its "Erro"
        b.dialogs.answer(QMessageBox::Yes);                                      // delete originals
        const auto r = fileImport.buVelmoArquivoClick();

        // Only the filed file is returned and deleted; the declined and the failed ones stay on
        // disk.
        QCOMPARE(r.filed, QStringList{good});
        QCOMPARE(r.deleted, QStringList{good});
        QVERIFY(!QFileInfo::exists(good));
        QVERIFY(QFileInfo::exists(refused));
        QVERIFY(QFileInfo::exists(broken));
        const auto messages = b.dialogs.prompts(Kind::Message);
        QCOMPARE(messages.size(), size_t(2));
        QCOMPARE(messages[0].title, QStringLiteral("Erro"));
        QVERIFY(messages[1].text.startsWith(
            QStringLiteral("Deseja apagar as imagens originais que já foram inseridas no exame?\r")));
        // The question carries the count after a carriage return, here 1 filed of 3 chosen.
        QVERIFY(messages[1].text.contains(QStringLiteral("1 das 3")));

        // Nothing filed: nothing to delete, no question.
        b.dialogs.clear();
        b.dialogs.answerFiles({refused});
        b.dialogs.answerDialog([](QDialog&) { return int(QDialog::Rejected); });
        const auto nothing = fileImport.buVelmoArquivoClick();
        QVERIFY(nothing.filed.isEmpty());
        QVERIFY(b.dialogs.prompts(Kind::Message).empty());
        QVERIFY(QFileInfo::exists(refused));
    }

    void viewerListsTheMaskWithoutRegardToCase() {
        QTemporaryDir folder;
        const QImage picture = test::patternImage(160, 120);
        // Upper- and mixed-case extensions, a .jpeg, a damaged .jpg, a png, a text file and a
        // folder named like a picture together test the mask.
        writeFile(folder.filePath("FOTO.JPG"), picture, "JPG");
        writeFile(folder.filePath("b.Bmp"), picture, "BMP");
        // Qt reads GIF but does not write it: a one-pixel GIF, byte by byte.
        writeText(folder.filePath("c.gif"),
                  QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c000000000100"
                                      "0100000202440100"
                                      "3b"));
        writeFile(folder.filePath("foto10.jpeg"), picture, "JPG");
        writeFile(folder.filePath("foto2.jpg"), picture, "JPG");
        writeText(folder.filePath("quebrada.jpg"), "\xFF\xD8\xFF not really");
        writeFile(folder.filePath("d.png"), picture, "PNG");
        writeText(folder.filePath("notas.txt"), "x");
        QDir(folder.path()).mkdir("album.jpg"); // a folder, not a picture

        catalogue::ThumbnailLoader loader;
        ImagesViewer viewer(loader);
        QSignalSpy listed(&viewer, &ImagesViewer::listed);
        viewer.setFolder(folder.path());
        QVERIFY(listed.wait(20000));
        QStringList names;
        for (int i = 0; i < viewer.count(); ++i)
            names.append(QFileInfo(viewer.file(i)).fileName());
        // Only bmp, gif, jpg and jpeg names are listed, so d.png and notas.txt fall outside the
        // mask and the folder album.jpg is skipped. Order ignores case and compares numbers in
        // names by value, so FOTO.JPG follows c.gif and foto2 comes before foto10.
        QCOMPARE(names,
                 (QStringList{"b.Bmp", "c.gif", "FOTO.JPG", "foto2.jpg", "foto10.jpeg", "quebrada.jpg"}));
        QCOMPARE(viewer.selectedIndex(), -1);
        // The thumbnails come through the strip's loader; a damaged file shows a marked tile.
        QTRY_VERIFY_WITH_TIMEOUT(!loader.busy(), 20000);
        for (int i = 0; i < viewer.count(); ++i)
            QCOMPARE(viewer.state(i), names[i] == "quebrada.jpg" ? catalogue::ThumbnailState::Unreadable
                                                                 : catalogue::ThumbnailState::Ready);
        const QModelIndex first = viewer.model()->index(0, 0);
        // The model's first row gives the file name as accessible text and a thumbnail scaled to
        // the viewer's fixed height.
        QCOMPARE(first.data(Qt::AccessibleTextRole).toString(), QStringLiteral("b.Bmp"));
        QCOMPARE(first.data(Qt::DecorationRole).value<QPixmap>().height(), ImagesViewer::kHeight);

        // The same folder again lists nothing anew; a folder without pictures shows an empty viewer.
        viewer.setFolder(folder.path());
        // listing() is false right after setFolder, so the same folder is not read again and no
        // listed signal is awaited.
        QVERIFY(!viewer.listing());
        QTemporaryDir empty;
        writeText(QDir(empty.path()).filePath("leia.txt"), "x");
        // A folder holding only a text file still emits listed, with zero entries.
        viewer.setFolder(empty.path());
        QVERIFY(listed.wait(20000));
        QCOMPARE(viewer.count(), 0);
    }

    void templateNames_data() {
        // respondido false leaves the name prompt unanswered, which counts as cancelled.
        QTest::addColumn<bool>("respondido");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("arquivo"); // empty: refused

        // Cancelling keeps the prompt's default name, Modelo.
        QTest::newRow("cancelled gives Modelo") << false << QString() << "Modelo.jpg";
        QTest::newRow("accents allowed") << true << "Útero à direita"
                                         << "Útero à direita.jpg";
        QTest::newRow("blanks trimmed") << true << "  Mama  "
                                        << "Mama.jpg";
        // Names that would climb out of Modelos, contain a slash or backslash, are empty or blank,
        // or hold a control character are refused with one warning and no file.
        QTest::newRow("parent folder") << true << "../x"
                                       << "";
        QTest::newRow("slash") << true << "a/b"
                               << "";
        QTest::newRow("backslash") << true << "a\\b"
                                   << "";
        QTest::newRow("empty") << true << ""
                               << "";
        QTest::newRow("blanks only") << true << "   "
                                     << "";
        QTest::newRow("control character") << true << "linha\nnova"
                                           << "";
    }
    void templateNames() {
        QFETCH(bool, respondido);
        QFETCH(QString, nome);
        QFETCH(QString, arquivo);
        test::Laboratory lab(test::Laboratory::Data::SchemaOnly);
        ScriptedDialogs dialogs;
        catalogue::ThumbnailLoader loader;
        TemplatesPage page(loader, data::VelmoSettings(lab.programFolder()), dialogs);
        QTemporaryDir sources;
        // A bitmap: the template is stored as JPEG under the ".jpg" name.
        const QString bmp = writeFile(sources.filePath("desenho.bmp"), test::patternImage(120, 90), "BMP");

        dialogs.answerFiles({bmp});
        // For the cancelled row no text answer is queued.
        if (respondido)
            dialogs.answerText(nome);
        // JvXPButton11 adds a template: pick a file, name it, write it into Modelos under the
        // image root.
        page.JvXPButton11()->click();

        const auto entry = dialogs.prompts(Kind::Input);
        QCOMPARE(entry.size(), size_t(1));
        QCOMPARE(entry[0].title, QStringLiteral("Digite o nome do modelo"));
        QCOMPARE(entry[0].text, QStringLiteral("Nome do modelo"));
        QCOMPARE(entry[0].defaultValue, QStringLiteral("Modelo"));
        const QString templatesFolder = lab.imageRoot() + "Modelos";
        // Hidden files are included so that a refused name which would produce a dot-file still
        // shows up here.
        const QStringList writtenFiles = QDir(templatesFolder).entryList(QDir::Files | QDir::Hidden);
        if (arquivo.isEmpty()) {
            QVERIFY2(writtenFiles.isEmpty(), qPrintable(writtenFiles.join(',')));
            QCOMPARE(QDir(lab.imageRoot()).entryList(QDir::Files).size(), 0); // nothing beside it either
            const auto warnings = dialogs.prompts(Kind::Message);
            QCOMPARE(warnings.size(), size_t(1));
            QCOMPARE(warnings[0].title, QStringLiteral("Atenção"));
            return;
        }
        QCOMPARE(writtenFiles, QStringList{arquivo});
        const QString written = QDir(templatesFolder).filePath(arquivo);
        // Stored as JPEG though the source was a bitmap, at the source's size.
        QVERIFY(isJpeg(written));
        QCOMPARE(QImage(written).size(), QSize(120, 90));
        QVERIFY(dialogs.prompts(Kind::Message).empty());
        // After adding, the templates viewer shows the Modelos folder.
        QCOMPARE(QDir(page.imvModelos().folder()), QDir(templatesFolder));
    }

    void addingATemplateOverAnotherAsks() {
        test::Laboratory lab(test::Laboratory::Data::SchemaOnly);
        ScriptedDialogs dialogs;
        catalogue::ThumbnailLoader loader;
        TemplatesPage page(loader, data::VelmoSettings(lab.programFolder()), dialogs);
        // open() comes first because the test then writes straight into Modelos, and writeFile
        // stops the run if that folder doesn't exist.
        QVERIFY(page.open());
        const QString existing = lab.imageRoot() + "Modelos/Mama.jpg";
        writeFile(existing, test::patternImage(40, 40), "JPG");
        const QByteArray original = readFile(existing);
        QTemporaryDir sources;
        const QString fresh = writeFile(sources.filePath("nova.png"), test::patternImage(200, 100), "PNG");

        dialogs.answerFiles({fresh});
        dialogs.answerText("Mama");
        // No to the Substituir question keeps the existing file byte for byte.
        dialogs.answer(QMessageBox::No);
        page.JvXPButton11()->click();
        const auto questions = dialogs.prompts(Kind::Message);
        QCOMPARE(questions.size(), size_t(1));
        QCOMPARE(questions[0].title, QStringLiteral("Substituir"));
        QCOMPARE(questions[0].text, QStringLiteral("Arquivo já existe. Deseja substituir?"));
        QCOMPARE(readFile(existing), original);

        dialogs.answerFiles({fresh});
        dialogs.answerText("Mama");
        // With Yes the new 200 by 100 picture replaces Mama.jpg under the same name, and no second
        // file appears.
        dialogs.answer(QMessageBox::Yes);
        page.JvXPButton11()->click();
        QCOMPARE(QImage(existing).size(), QSize(200, 100));
        QCOMPARE(QDir(lab.imageRoot() + "Modelos").entryList(QDir::Files), QStringList{"Mama.jpg"});
    }

    void templateUsedInTheBrowsedFolderAsksBeforeReplacing() {
        test::Laboratory lab(test::Laboratory::Data::SchemaOnly);
        ScriptedDialogs dialogs;
        catalogue::ThumbnailLoader loader;
        ImagesViewer viewer(loader);
        FileBrowserPage files(viewer, dialogs);
        TemplatesPage page(loader, data::VelmoSettings(lab.programFolder()), dialogs);
        // With the file browser linked and the file tab reported as shown, JvXPButton10 writes the
        // selected template into the browsed folder rather than filing it into an exam.
        page.setFileBrowser(&files);
        page.setFileTabShown([] { return true; });
        QVERIFY(page.open());
        writeFile(lab.imageRoot() + "Modelos/Esquema.jpg", test::patternImage(150, 100), "JPG");

        QTemporaryDir folder;
        // The template is expected to be written over modelo.jpg, the one picture in the browsed
        // folder.
        const QString mine = writeFile(folder.filePath("modelo.jpg"), test::patternImage(30, 30), "JPG");
        const QByteArray original = readFile(mine);
        QSignalSpy listed(&viewer, &ImagesViewer::listed);
        files.setCurrentFolder(folder.path());
        QCOMPARE(QDir(files.currentFolder()), QDir(folder.path()));
        QVERIFY(listed.wait(20000));
        QCOMPARE(viewer.count(), 1);

        // No template selected: the error, and the viewer is listed again all the same.
        page.JvXPButton10()->click();
        QCOMPARE(dialogs.prompts(Kind::Message).size(), size_t(1));
        QCOMPARE(dialogs.prompts(Kind::Message)[0].title, QStringLiteral("Erro"));
        QVERIFY(dialogs.prompts(Kind::Message)[0].text.startsWith(
            QStringLiteral("Não foi possível fazer inserir a imagem selecionada.\r")));
        QVERIFY(listed.wait(20000));

        QSignalSpy templatesListed(&page.imvModelos(), &ImagesViewer::listed);
        // Esquema.jpg was written after open(), so the viewer is reloaded before it can be
        // selected at index 0.
        page.imvModelos().reload();
        QVERIFY(templatesListed.wait(20000));
        page.imvModelos().selectIndex(0);
        dialogs.clear();
        // No keeps modelo.jpg unchanged; the browsed viewer is still listed again afterwards.
        dialogs.answer(QMessageBox::No);
        page.JvXPButton10()->click();
        QCOMPARE(dialogs.prompts(Kind::Message).size(), size_t(1));
        QCOMPARE(dialogs.prompts(Kind::Message)[0].title, QStringLiteral("Substituir"));
        QCOMPARE(readFile(mine), original);
        QVERIFY(listed.wait(20000));

        dialogs.answer(QMessageBox::Yes);
        page.JvXPButton10()->click();
        QCOMPARE(QImage(mine).size(), QSize(150, 100));
        QVERIFY(listed.wait(20000));
        // Still one file: the template replaced modelo.jpg instead of being added beside it.
        QCOMPARE(viewer.count(), 1);
    }

    void templateFiledIntoTheExam() {
        test::ExamBench b(QStringLiteral("000123"));
        catalogue::ImageInsertion insertion(*b.session, true);
        catalogue::ThumbnailLoader loader;
        TemplatesPage page(loader, b.settings(), b.dialogs);
        page.setFileIntoExam(
            [&](const QString& f, double scale) { return insertion.InserirImagemEmExame(f, scale); });
        // With the file tab reported hidden, JvXPButton10 files the selected template through the
        // callback given to setFileIntoExam.
        page.setFileTabShown([] { return false; });
        QSignalSpy listed(&page.imvModelos(), &ImagesViewer::listed);
        QVERIFY(page.open());
        // The first listing is awaited before the bitmap is written, so it can't be mistaken for
        // the reload's listing.
        QVERIFY(listed.wait(20000));
        writeFile(b.lab.imageRoot() + "Modelos/Esquema.bmp", test::patternImage(100, 80), "BMP");
        page.imvModelos().reload();
        QVERIFY(listed.wait(20000));

        // Nothing selected: nothing happens.
        page.JvXPButton10()->click();
        // With no selection not even an error is shown, unlike the file-tab case above.
        QVERIFY(b.dialogs.prompts().empty());

        page.imvModelos().selectIndex(0);
        const int before = b.count("select count(*) from IMAGENSCONC where NUMEXAME = '000123'");
        // Piece 2 of stage C answers the chooser that the filing opens.
        b.choose(QStringLiteral("C"), 2);
        page.JvXPButton10()->click();
        QCOMPARE(b.count("select count(*) from IMAGENSCONC where NUMEXAME = '000123' and PECA = 2"),
                 before + 1);
        // IMAGEM holds the path relative to the image root with backslashes, turned into forward
        // slashes to build the file's path.
        const QString nome =
            b.dm->multiUseQuery(data::Statement{"select IMAGEM from IMAGENSCONC where NUMEXAME = '000123' "
                                                "and PECA = 2",
                                                {}})
                .rows.at(0)
                .at(0)
                .toString();
        const QString arquivo = b.lab.imageRoot() + QString(nome).replace('\\', '/');
        // The bitmap template is filed as a JPEG at its own size.
        QVERIFY2(isJpeg(arquivo), qPrintable(arquivo));
        QCOMPARE(QImage(arquivo).size(), QSize(100, 80));
    }

    void unsetImageRootIsToldNotCreatedHere() {
        test::Laboratory lab(test::Laboratory::Data::SchemaOnly);
        // The ini is rewritten with only the database path, so no image root is configured.
        lab.writeIni(QStringLiteral("[Geral]\r\nCaminhoBanco=%1\r\n").arg(lab.databasePath()));
        ScriptedDialogs dialogs;
        catalogue::ThumbnailLoader loader;
        TemplatesPage page(loader, data::VelmoSettings(lab.programFolder()), dialogs);
        QTemporaryDir work;
        const QString before = QDir::currentPath();
        // The working directory is an empty folder so that a Modelos made from an empty root would
        // appear there; it is restored before any check can return early.
        QDir::setCurrent(work.path());
        const bool opened = page.open();
        QDir::setCurrent(before);
        QVERIFY(!opened);
        QVERIFY(!QFileInfo::exists(QDir(work.path()).filePath("Modelos")));
        const auto errors = dialogs.prompts(Kind::Message);
        QCOMPARE(errors.size(), size_t(1));
        QVERIFY(errors[0].text.contains(QStringLiteral("CaminhoImagens")));
    }

    // The pages in the main window: the file tab browses, a chosen picture opens in the editor, a
    // damaged one is told and leaves the editor as it was; "Inserir de Arquivo" files through the
    // window; "Ir para Modelos" shows the templates.
    void filePagesInTheWindow() {
        test::Laboratory lab;
        ScriptedDialogs dialogs;
        workstation::TfmVelmoSorvan w({QStringLiteral("000123"), QStringLiteral("TAVO")}, lab.programFolder(),
                                      dialogs);
        w.resize(1200, 800);
        w.show();
        w.handleActivation();
        // A window still to appear opens the exam after its first paint.
        QTRY_VERIFY_WITH_TIMEOUT(w.examControl().isOpen(), 30000);
        FilePages* pages = w.filePages();
        QVERIFY(pages);
        QCOMPARE(pages->fileBrowserPage()->parentWidget()->objectName(), QStringLiteral("tsArquivos"));
        QCOMPARE(pages->JvImagesViewer1()->parentWidget()->objectName(),
                 QStringLiteral("tsVisualizaArquivos"));
        // Each widget is found by object name, so renaming one breaks this check.
        for (const char* nome :
             {"ShellTreeView1", "imVisualizaArq", "JvXPButton5", "cbMetodoCapturaArq", "JvXPButton7",
              "JvImagesViewer1", "imvModelos", "JvXPButton10", "JvXPButton11"})
            QVERIFY2(w.findChild<QWidget*>(nome), nome);

        QTemporaryDir folder;
        writeFile(folder.filePath("a.jpg"), test::patternImage(320, 240), "JPG");
        // b.jpg holds only text, so opening it in the editor fails.
        writeText(folder.filePath("b.jpg"), "damaged");
        // Index 1 of pcPrincipal shows the files viewer in pcVisualizacao.
        w.pcPrincipal()->setCurrentIndex(1);
        QCOMPARE(w.pcVisualizacao()->currentWidget()->objectName(), QStringLiteral("tsVisualizaArquivos"));
        ImagesViewer& viewer = *pages->JvImagesViewer1();
        QSignalSpy listed(&viewer, &ImagesViewer::listed);
        pages->fileBrowserPage()->setCurrentFolder(folder.path());
        QVERIFY(listed.wait(20000));
        QCOMPARE(viewer.count(), 2);

        auto& view = *w.findChild<ImageView*>("Xpress1");
        // Another operations tab is current first, so the switch to tsEdicao on selection is
        // visible.
        w.pgOperacoes()->setCurrentIndex(2);
        viewer.selectIndex(0);
        QCOMPARE(w.pgOperacoes()->currentWidget()->objectName(), QStringLiteral("tsEdicao"));
        QCOMPARE(QFileInfo(view.FileName()).fileName(), QStringLiteral("a.jpg"));
        QVERIFY(!pages->fileBrowserPage()->imVisualizaArq()->image().isNull());
        // The damaged file gives one Erro naming it, and the editor keeps a.jpg.
        viewer.selectIndex(1);
        QCOMPARE(dialogs.prompts(Kind::Message).size(), size_t(1));
        QCOMPARE(dialogs.prompts(Kind::Message)[0].title, QStringLiteral("Erro"));
        QVERIFY(dialogs.prompts(Kind::Message)[0].text.contains(QStringLiteral("b.jpg")));
        QCOMPARE(QFileInfo(view.FileName()).fileName(), QStringLiteral("a.jpg"));

        // "Modelos" on the file tab brings the templates page, its folder made under the image root.
        pages->fileBrowserPage()->JvXPButton5()->click();
        QCOMPARE(w.pgOperacoes()->currentWidget()->objectName(), QStringLiteral("tsModelos"));
        QVERIFY(QFileInfo(lab.imageRoot() + "Modelos").isDir());

        // "Inserir de Arquivo" in the second variant: reception, piece 1, no chooser.
        w.pcPrincipal()->setCurrentIndex(0);
        const auto count = [&] {
            return w.dmVelmoImage()
                ->multiUseQuery(data::Statement{
                    "select count(*) from IMAGENS where NUMEXAME = '000123' and TIPO = 'R'", {}})
                .rows.at(0)
                .at(0)
                .toInt();
        };
        // Rows of type R are counted before and after: one more row, and the strip's catalogue
        // grows by one item.
        const int before = count();
        const size_t stripItems = w.catalogue().items().size();
        dialogs.clear();
        dialogs.answerFiles({folder.filePath("a.jpg")});
        // No to deleting the originals, so a.jpg is still on disk afterwards.
        dialogs.answer(QMessageBox::No);
        w.findChild<QPushButton*>("buVelmoArquivo")->click();
        QCOMPARE(count(), before + 1);
        QCOMPARE(w.catalogue().items().size(), stripItems + 1);
        QCOMPARE(dialogs.prompts(Kind::Message).size(), size_t(1));
        QVERIFY(QFileInfo::exists(folder.filePath("a.jpg")));
    }
};

QTEST_MAIN(TestFiles)
#include "test_files.moc"
