#include "catalogue/filing/imageinsertion.h"
#include "catalogue/model/examcatalogue.h"
#include "catalogue/strip/thumbnailsource.h"
#include "data/db/firebird.h"
#include "editing/filebrowser.h"
#include "editing/fileimport.h"
#include "editing/filepages.h"
#include "editing/imagesviewer.h"
#include "editing/templates.h"
#include "platform/imaging/imageview.h"
#include "tests/support/exambench.h"
#include "tests/support/fixtures.h"
#include "workstation/mainwindow.h"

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

QString escrever(const QString& caminho, const QImage& imagem, const char* formato) {
    if (!imagem.save(caminho, formato))
        qFatal("could not write %s", qPrintable(caminho));
    return caminho;
}

QString escreverTexto(const QString& caminho, const QByteArray& conteudo) {
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size())
        qFatal("could not write %s", qPrintable(caminho));
    return caminho;
}

QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool ehJpeg(const QString& caminho) {
    return ler(caminho).startsWith("\xFF\xD8\xFF");
}

// The rows of exam 000123 in one stage table.
int linhasMacro(const test::ExamBench& b) {
    return b.count(QStringLiteral("select count(*) from IMAGENSMACRO where NUMEXAME = '000123'"));
}

QStringList jpegsSob(const QString& raiz) {
    QStringList achados;
    QDirIterator it(raiz, {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        achados.append(it.next());
    return achados;
}

} // namespace

// The file browser, the import from files and the templates, on real files and a real database.
class TestFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath()); }

    void importFilesThreeFilingsOneQuestionAndTheFolderRemembered() {
        test::ExamBench b(QStringLiteral("000123"));
        catalogue::ImageInsertion insercao(*b.session, true);
        QTemporaryDir fontes;
        const QStringList arquivos = {
            escrever(fontes.filePath("um.png"), test::patternImage(80, 60), "PNG"),
            escrever(fontes.filePath("dois.bmp"), test::patternImage(70, 50), "BMP"),
            escrever(fontes.filePath("TRES.JPG"), test::patternImage(90, 40), "JPG"),
        };
        const int antes = linhasMacro(b);
        const int arquivosAntes = int(jpegsSob(b.lab.imageRoot()).size());

        FileImport importacao(b.settings(), b.dialogs,
                              [&](const QString& f) { return insercao.InserirImagemEmExame(f); });
        b.dialogs.answerFiles(arquivos);
        for (int peca = 1; peca <= 2; ++peca)
            b.choose(QStringLiteral("A"), peca);
        b.choose(QStringLiteral("A"), 1);
        b.dialogs.answer(QMessageBox::Yes);
        const auto r = importacao.buVelmoArquivoClick();

        QVERIFY(b.dialogs.scriptExhausted());
        QCOMPARE(r.inseridos, arquivos);
        QCOMPARE(linhasMacro(b), antes + 3);
        QCOMPARE(int(jpegsSob(b.lab.imageRoot()).size()), arquivosAntes + 3);
        const auto perguntas = b.dialogs.prompts(Kind::Message);
        QCOMPARE(perguntas.size(), size_t(1));
        QCOMPARE(perguntas[0].title, QStringLiteral("Pergunta"));
        QCOMPARE(perguntas[0].icon, QMessageBox::Question);
        QCOMPARE(perguntas[0].text,
                 QStringLiteral("Deseja apagar as imagens originais que já foram inseridas no exame?"));
        for (const QString& f : arquivos)
            QVERIFY2(!QFileInfo::exists(f), qPrintable(f));

        // The folder is written with its final separator and is where the next import opens.
        const QString pasta =
            QDir::toNativeSeparators(QFileInfo(arquivos[0]).absolutePath()) + QDir::separator();
        QCOMPARE(b.settings().localInserirArq(), pasta);
        b.dialogs.clear();
        const auto cancelado = importacao.buVelmoArquivoClick();
        QVERIFY(cancelado.escolhidos.isEmpty());
        QCOMPARE(b.dialogs.prompts(Kind::OpenPictures).at(0).defaultValue, pasta);
        QCOMPARE(b.dialogs.prompts().size(), size_t(1));
    }

    void importDeletesOnlyWhatWasFiled() {
        test::ExamBench b(QStringLiteral("000123"));
        catalogue::ImageInsertion insercao(*b.session, true);
        QTemporaryDir fontes;
        const QString boa = escrever(fontes.filePath("boa.jpg"), test::patternImage(64, 48), "JPG");
        const QString recusada = escrever(fontes.filePath("recusada.jpg"), test::patternImage(64, 48), "JPG");
        const QString estragada = escreverTexto(fontes.filePath("estragada.jpg"), "not a picture at all");
        FileImport importacao(b.settings(), b.dialogs,
                              [&](const QString& f) { return insercao.InserirImagemEmExame(f); });

        b.dialogs.answerFiles({boa, recusada, estragada});
        b.choose(QStringLiteral("C"), 1);
        b.dialogs.answerDialog([](QDialog&) { return int(QDialog::Rejected); }); // chooser closed: declined
        b.choose(QStringLiteral("C"), 1);                                        // then the file fails
        b.dialogs.answer(QMessageBox::Ok);                                       // its "Erro"
        b.dialogs.answer(QMessageBox::Yes);                                      // delete originals
        const auto r = importacao.buVelmoArquivoClick();

        QCOMPARE(r.inseridos, QStringList{boa});
        QCOMPARE(r.apagados, QStringList{boa});
        QVERIFY(!QFileInfo::exists(boa));
        QVERIFY(QFileInfo::exists(recusada));
        QVERIFY(QFileInfo::exists(estragada));
        const auto mensagens = b.dialogs.prompts(Kind::Message);
        QCOMPARE(mensagens.size(), size_t(2));
        QCOMPARE(mensagens[0].title, QStringLiteral("Erro"));
        QVERIFY(mensagens[1].text.startsWith(
            QStringLiteral("Deseja apagar as imagens originais que já foram inseridas no exame?\r")));
        QVERIFY(mensagens[1].text.contains(QStringLiteral("1 das 3")));

        // Nothing filed: nothing to delete, no question.
        b.dialogs.clear();
        b.dialogs.answerFiles({recusada});
        b.dialogs.answerDialog([](QDialog&) { return int(QDialog::Rejected); });
        const auto nada = importacao.buVelmoArquivoClick();
        QVERIFY(nada.inseridos.isEmpty());
        QVERIFY(b.dialogs.prompts(Kind::Message).empty());
        QVERIFY(QFileInfo::exists(recusada));
    }

    void viewerListsTheMaskWithoutRegardToCase() {
        QTemporaryDir pasta;
        const QImage imagem = test::patternImage(160, 120);
        escrever(pasta.filePath("FOTO.JPG"), imagem, "JPG");
        escrever(pasta.filePath("b.Bmp"), imagem, "BMP");
        // Qt reads GIF but does not write it: a one-pixel GIF, byte by byte.
        escreverTexto(
            pasta.filePath("c.gif"),
            QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c000000000100"
                                "0100000202440100"
                                "3b"));
        escrever(pasta.filePath("foto10.jpeg"), imagem, "JPG");
        escrever(pasta.filePath("foto2.jpg"), imagem, "JPG");
        escreverTexto(pasta.filePath("quebrada.jpg"), "\xFF\xD8\xFF not really");
        escrever(pasta.filePath("d.png"), imagem, "PNG");
        escreverTexto(pasta.filePath("notas.txt"), "x");
        QDir(pasta.path()).mkdir("album.jpg"); // a folder, not a picture

        catalogue::ThumbnailLoader carregador;
        ImagesViewer viewer(carregador);
        QSignalSpy listado(&viewer, &ImagesViewer::listed);
        viewer.setFolder(pasta.path());
        QVERIFY(listado.wait(20000));
        QStringList nomes;
        for (int i = 0; i < viewer.count(); ++i)
            nomes.append(QFileInfo(viewer.file(i)).fileName());
        QCOMPARE(nomes,
                 (QStringList{"b.Bmp", "c.gif", "FOTO.JPG", "foto2.jpg", "foto10.jpeg", "quebrada.jpg"}));
        QCOMPARE(viewer.selectedIndex(), -1);
        // The thumbnails come through the strip's loader; a damaged file shows a marked tile.
        QTRY_VERIFY_WITH_TIMEOUT(!carregador.busy(), 20000);
        for (int i = 0; i < viewer.count(); ++i)
            QCOMPARE(viewer.state(i), nomes[i] == "quebrada.jpg" ? catalogue::ThumbnailState::Unreadable
                                                                 : catalogue::ThumbnailState::Ready);
        const QModelIndex primeiro = viewer.model()->index(0, 0);
        QCOMPARE(primeiro.data(Qt::AccessibleTextRole).toString(), QStringLiteral("b.Bmp"));
        QCOMPARE(primeiro.data(Qt::DecorationRole).value<QPixmap>().height(), ImagesViewer::kAltura);

        // The same folder again lists nothing anew; a folder without pictures shows an empty viewer.
        viewer.setFolder(pasta.path());
        QVERIFY(!viewer.listing());
        QTemporaryDir vazia;
        escreverTexto(QDir(vazia.path()).filePath("leia.txt"), "x");
        viewer.setFolder(vazia.path());
        QVERIFY(listado.wait(20000));
        QCOMPARE(viewer.count(), 0);
    }

    void templateNames_data() {
        QTest::addColumn<bool>("respondido");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("arquivo"); // empty: refused

        QTest::newRow("cancelled gives Modelo") << false << QString() << "Modelo.jpg";
        QTest::newRow("accents allowed") << true << "Útero à direita"
                                         << "Útero à direita.jpg";
        QTest::newRow("blanks trimmed") << true << "  Mama  "
                                        << "Mama.jpg";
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
        catalogue::ThumbnailLoader carregador;
        TemplatesPage pagina(carregador, data::VelmoSettings(lab.programFolder()), dialogs);
        QTemporaryDir fontes;
        // A bitmap: the template is stored as JPEG under the ".jpg" name.
        const QString bmp = escrever(fontes.filePath("desenho.bmp"), test::patternImage(120, 90), "BMP");

        dialogs.answerFiles({bmp});
        if (respondido)
            dialogs.answerText(nome);
        pagina.JvXPButton11()->click();

        const auto entrada = dialogs.prompts(Kind::Input);
        QCOMPARE(entrada.size(), size_t(1));
        QCOMPARE(entrada[0].title, QStringLiteral("Digite o nome do modelo"));
        QCOMPARE(entrada[0].text, QStringLiteral("Nome do modelo"));
        QCOMPARE(entrada[0].defaultValue, QStringLiteral("Modelo"));
        const QString modelos = lab.imageRoot() + "Modelos";
        const QStringList gravados = QDir(modelos).entryList(QDir::Files | QDir::Hidden);
        if (arquivo.isEmpty()) {
            QVERIFY2(gravados.isEmpty(), qPrintable(gravados.join(',')));
            QCOMPARE(QDir(lab.imageRoot()).entryList(QDir::Files).size(), 0); // nothing beside it either
            const auto avisos = dialogs.prompts(Kind::Message);
            QCOMPARE(avisos.size(), size_t(1));
            QCOMPARE(avisos[0].title, QStringLiteral("Atenção"));
            return;
        }
        QCOMPARE(gravados, QStringList{arquivo});
        const QString gravado = QDir(modelos).filePath(arquivo);
        QVERIFY(ehJpeg(gravado));
        QCOMPARE(QImage(gravado).size(), QSize(120, 90));
        QVERIFY(dialogs.prompts(Kind::Message).empty());
        QCOMPARE(QDir(pagina.imvModelos().folder()), QDir(modelos));
    }

    void addingATemplateOverAnotherAsks() {
        test::Laboratory lab(test::Laboratory::Data::SchemaOnly);
        ScriptedDialogs dialogs;
        catalogue::ThumbnailLoader carregador;
        TemplatesPage pagina(carregador, data::VelmoSettings(lab.programFolder()), dialogs);
        QVERIFY(pagina.abrir());
        const QString existente = lab.imageRoot() + "Modelos/Mama.jpg";
        escrever(existente, test::patternImage(40, 40), "JPG");
        const QByteArray original = ler(existente);
        QTemporaryDir fontes;
        const QString nova = escrever(fontes.filePath("nova.png"), test::patternImage(200, 100), "PNG");

        dialogs.answerFiles({nova});
        dialogs.answerText("Mama");
        dialogs.answer(QMessageBox::No);
        pagina.JvXPButton11()->click();
        const auto perguntas = dialogs.prompts(Kind::Message);
        QCOMPARE(perguntas.size(), size_t(1));
        QCOMPARE(perguntas[0].title, QStringLiteral("Substituir"));
        QCOMPARE(perguntas[0].text, QStringLiteral("Arquivo já existe. Deseja substituir?"));
        QCOMPARE(ler(existente), original);

        dialogs.answerFiles({nova});
        dialogs.answerText("Mama");
        dialogs.answer(QMessageBox::Yes);
        pagina.JvXPButton11()->click();
        QCOMPARE(QImage(existente).size(), QSize(200, 100));
        QCOMPARE(QDir(lab.imageRoot() + "Modelos").entryList(QDir::Files), QStringList{"Mama.jpg"});
    }

    void templateUsedInTheBrowsedFolderAsksBeforeReplacing() {
        test::Laboratory lab(test::Laboratory::Data::SchemaOnly);
        ScriptedDialogs dialogs;
        catalogue::ThumbnailLoader carregador;
        ImagesViewer viewer(carregador);
        FileBrowserPage arquivos(viewer, dialogs);
        TemplatesPage pagina(carregador, data::VelmoSettings(lab.programFolder()), dialogs);
        pagina.setFileBrowser(&arquivos);
        pagina.setModoArquivos([] { return true; });
        QVERIFY(pagina.abrir());
        escrever(lab.imageRoot() + "Modelos/Esquema.jpg", test::patternImage(150, 100), "JPG");

        QTemporaryDir pasta;
        const QString meu = escrever(pasta.filePath("modelo.jpg"), test::patternImage(30, 30), "JPG");
        const QByteArray original = ler(meu);
        QSignalSpy listado(&viewer, &ImagesViewer::listed);
        arquivos.setCurrentFolder(pasta.path());
        QCOMPARE(QDir(arquivos.currentFolder()), QDir(pasta.path()));
        QVERIFY(listado.wait(20000));
        QCOMPARE(viewer.count(), 1);

        // No template selected: the error, and the viewer is listed again all the same.
        pagina.JvXPButton10()->click();
        QCOMPARE(dialogs.prompts(Kind::Message).size(), size_t(1));
        QCOMPARE(dialogs.prompts(Kind::Message)[0].title, QStringLiteral("Erro"));
        QVERIFY(dialogs.prompts(Kind::Message)[0].text.startsWith(
            QStringLiteral("Não foi possível fazer inserir a imagem selecionada.\r")));
        QVERIFY(listado.wait(20000));

        QSignalSpy modelosListados(&pagina.imvModelos(), &ImagesViewer::listed);
        pagina.imvModelos().reload();
        QVERIFY(modelosListados.wait(20000));
        pagina.imvModelos().selectIndex(0);
        dialogs.clear();
        dialogs.answer(QMessageBox::No);
        pagina.JvXPButton10()->click();
        QCOMPARE(dialogs.prompts(Kind::Message).size(), size_t(1));
        QCOMPARE(dialogs.prompts(Kind::Message)[0].title, QStringLiteral("Substituir"));
        QCOMPARE(ler(meu), original);
        QVERIFY(listado.wait(20000));

        dialogs.answer(QMessageBox::Yes);
        pagina.JvXPButton10()->click();
        QCOMPARE(QImage(meu).size(), QSize(150, 100));
        QVERIFY(listado.wait(20000));
        QCOMPARE(viewer.count(), 1);
    }

    void templateFiledIntoTheExam() {
        test::ExamBench b(QStringLiteral("000123"));
        catalogue::ImageInsertion insercao(*b.session, true);
        catalogue::ThumbnailLoader carregador;
        TemplatesPage pagina(carregador, b.settings(), b.dialogs);
        pagina.setInserir([&](const QString& f) { return insercao.InserirImagemEmExame(f); });
        pagina.setModoArquivos([] { return false; });
        QSignalSpy listado(&pagina.imvModelos(), &ImagesViewer::listed);
        QVERIFY(pagina.abrir());
        QVERIFY(listado.wait(20000));
        escrever(b.lab.imageRoot() + "Modelos/Esquema.bmp", test::patternImage(100, 80), "BMP");
        pagina.imvModelos().reload();
        QVERIFY(listado.wait(20000));

        // Nothing selected: nothing happens.
        pagina.JvXPButton10()->click();
        QVERIFY(b.dialogs.prompts().empty());

        pagina.imvModelos().selectIndex(0);
        const int antes = b.count("select count(*) from IMAGENSCONC where NUMEXAME = '000123'");
        b.choose(QStringLiteral("C"), 2);
        pagina.JvXPButton10()->click();
        QCOMPARE(b.count("select count(*) from IMAGENSCONC where NUMEXAME = '000123' and PECA = 2"),
                 antes + 1);
        const QString nome =
            b.dm->multiUseQuery(data::Statement{"select IMAGEM from IMAGENSCONC where NUMEXAME = '000123' "
                                                "and PECA = 2",
                                                {}})
                .rows.at(0)
                .at(0)
                .toString();
        const QString arquivo = b.lab.imageRoot() + QString(nome).replace('\\', '/');
        QVERIFY2(ehJpeg(arquivo), qPrintable(arquivo));
        QCOMPARE(QImage(arquivo).size(), QSize(100, 80));
    }

    void unsetImageRootIsToldNotCreatedHere() {
        test::Laboratory lab(test::Laboratory::Data::SchemaOnly);
        lab.writeIni(QStringLiteral("[Geral]\r\nCaminhoBanco=%1\r\n").arg(lab.databasePath()));
        ScriptedDialogs dialogs;
        catalogue::ThumbnailLoader carregador;
        TemplatesPage pagina(carregador, data::VelmoSettings(lab.programFolder()), dialogs);
        QTemporaryDir trabalho;
        const QString antes = QDir::currentPath();
        QDir::setCurrent(trabalho.path());
        const bool abriu = pagina.abrir();
        QDir::setCurrent(antes);
        QVERIFY(!abriu);
        QVERIFY(!QFileInfo::exists(QDir(trabalho.path()).filePath("Modelos")));
        const auto erros = dialogs.prompts(Kind::Message);
        QCOMPARE(erros.size(), size_t(1));
        QVERIFY(erros[0].text.contains(QStringLiteral("CaminhoImagens")));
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
        FilePages* paginas = w.filePages();
        QVERIFY(paginas);
        QCOMPARE(paginas->paginaArquivos()->parentWidget()->objectName(), QStringLiteral("tsArquivos"));
        QCOMPARE(paginas->JvImagesViewer1()->parentWidget()->objectName(),
                 QStringLiteral("tsVisualizaArquivos"));
        for (const char* nome :
             {"ShellTreeView1", "imVisualizaArq", "JvXPButton5", "cbMetodoCapturaArq", "JvXPButton7",
              "JvImagesViewer1", "imvModelos", "JvXPButton10", "JvXPButton11"})
            QVERIFY2(w.findChild<QWidget*>(nome), nome);

        QTemporaryDir pasta;
        escrever(pasta.filePath("a.jpg"), test::patternImage(320, 240), "JPG");
        escreverTexto(pasta.filePath("b.jpg"), "damaged");
        w.pcPrincipal()->setCurrentIndex(1);
        QCOMPARE(w.pcVisualizacao()->currentWidget()->objectName(), QStringLiteral("tsVisualizaArquivos"));
        ImagesViewer& viewer = *paginas->JvImagesViewer1();
        QSignalSpy listado(&viewer, &ImagesViewer::listed);
        paginas->paginaArquivos()->setCurrentFolder(pasta.path());
        QVERIFY(listado.wait(20000));
        QCOMPARE(viewer.count(), 2);

        auto& view = *w.findChild<ImageView*>("Xpress1");
        w.pgOperacoes()->setCurrentIndex(2);
        viewer.selectIndex(0);
        QCOMPARE(w.pgOperacoes()->currentWidget()->objectName(), QStringLiteral("tsEdicao"));
        QCOMPARE(QFileInfo(view.FileName()).fileName(), QStringLiteral("a.jpg"));
        QVERIFY(!paginas->paginaArquivos()->imVisualizaArq()->image().isNull());
        viewer.selectIndex(1);
        QCOMPARE(dialogs.prompts(Kind::Message).size(), size_t(1));
        QCOMPARE(dialogs.prompts(Kind::Message)[0].title, QStringLiteral("Erro"));
        QVERIFY(dialogs.prompts(Kind::Message)[0].text.contains(QStringLiteral("b.jpg")));
        QCOMPARE(QFileInfo(view.FileName()).fileName(), QStringLiteral("a.jpg"));

        // "Modelos" on the file tab brings the templates page, its folder made under the image root.
        paginas->paginaArquivos()->JvXPButton5()->click();
        QCOMPARE(w.pgOperacoes()->currentWidget()->objectName(), QStringLiteral("tsModelos"));
        QVERIFY(QFileInfo(lab.imageRoot() + "Modelos").isDir());

        // "Inserir de Arquivo" in the second variant: reception, piece 1, no chooser.
        w.pcPrincipal()->setCurrentIndex(0);
        const auto contar = [&] {
            return w.dmVelmoImage()
                ->multiUseQuery(data::Statement{
                    "select count(*) from IMAGENS where NUMEXAME = '000123' and TIPO = 'R'", {}})
                .rows.at(0)
                .at(0)
                .toInt();
        };
        const int antes = contar();
        const size_t tiras = w.catalogue().items().size();
        dialogs.clear();
        dialogs.answerFiles({pasta.filePath("a.jpg")});
        dialogs.answer(QMessageBox::No);
        w.findChild<QPushButton*>("buVelmoArquivo")->click();
        QCOMPARE(contar(), antes + 1);
        QCOMPARE(w.catalogue().items().size(), tiras + 1);
        QCOMPARE(dialogs.prompts(Kind::Message).size(), size_t(1));
        QVERIFY(QFileInfo::exists(pasta.filePath("a.jpg")));
    }
};

QTEST_MAIN(TestFiles)
#include "test_files.moc"
