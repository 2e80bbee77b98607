#include "catalogue/filing/imageinsertion.h"
#include "catalogue/filing/names.h"
#include "catalogue/model/examcatalogue.h"
#include "catalogue/panel/selectedimagepanel.h"
#include "catalogue/strip/thumbnailstrip.h"
#include "catalogue/strip/thumbnailtile.h"
#include "tests/support/exambench.h"
#include "tests/support/fixtures.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/error.h"

using namespace sorvan;
using namespace sorvan::catalogue;

namespace {

// The editing view as the catalogue sees it: which files it was asked to open.
struct RecordingEditor : ImageEditorService {
    QStringList opened;
    void AbrirImagemNoEditor(const QString& path) override { opened << path; }
    void LimparEditor() override { opened.clear(); }
    QString shownFile() const override { return opened.isEmpty() ? QString() : opened.last(); }
};

void writeJpeg(const QString& path, QSize size = {400, 300}) {
    QDir().mkpath(QFileInfo(path).path());
    QVERIFY(test::patternImage(size.width(), size.height()).save(path, "JPEG"));
}

// A workstation with exam 000123 open: its catalogue, strip and panel, and the files of its images.
struct CatalogueBench {
    test::ExamBench b;
    RecordingEditor editor;
    ThumbnailLoader loader;
    ExamCatalogue catalogue{*b.session};
    ThumbnailStrip strip{catalogue, loader};
    SelectedImagePanel panel{catalogue, b.dialogs};

    explicit CatalogueBench(bool withFiles = true, const test::FirebirdServer* server = nullptr)
        : b("000123", server) {
        catalogue.setEditor(&editor);
        catalogue.setToday([] { return QDate(2024, 5, 17); });
        strip.resize(600, 142);
        if (withFiles)
            for (const char* nome : {"000123A11.jpg", "000123A12.jpg", "000123A21.jpg", "000123R1.jpg"})
                writeJpeg(b.lab.imageRoot() + "2024/05/" + nome);
        catalogue.AtualizarCatalogo();
    }
    QString root() const { return b.lab.imageRoot(); }
    int indexOf(const QString& nome) const {
        for (size_t i = 0; i < catalogue.items().size(); ++i)
            if (fileNameOf(catalogue.items()[i].caminho) == nome)
                return int(i);
        return -1;
    }
    QStringList nomes() const {
        QStringList n;
        for (const ItemCatalogo& i : catalogue.items())
            n << fileNameOf(i.caminho);
        return n;
    }
};

// Types `text` as a keyboard would, accented letters included.
void typeText(QWidget* w, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath()); }

    // Macroscopy, microscopy, conclusion, reception; by piece, then order. A row without a stored name
    // gets this month's name, and its folder.
    void catalogueOrderAndPaths() {
        test::ExamBench b("000123");
        b.lab.isql(
            "INSERT INTO IMAGENSCONC VALUES ('000123', 1, 1, '2024\\06\\000123C11.jpg', 'Conclusão');"
            "INSERT INTO IMAGENSMICRO VALUES ('000123', 2, 1, '2024\\06\\000123I21.jpg', NULL);"
            "INSERT INTO IMAGENSMICRO VALUES ('000123', 1, 4, '', NULL);"
            "INSERT INTO IMAGENSMACRO VALUES ('000123', 1, 3, '2024\\06\\000123A13.jpg', NULL);COMMIT;");
        ExamCatalogue catalogue(*b.session);
        catalogue.setToday([] { return QDate(2025, 2, 1); });
        QSignalSpy reloadedSpy(&catalogue, &ExamCatalogue::reloaded);
        catalogue.AtualizarCatalogo();
        QCOMPARE(reloadedSpy.size(), 1);
        QStringList seen;
        for (const ItemCatalogo& i : catalogue.items())
            seen << i.etapa + i.peca + "/" + i.ordem + " " + i.caminho.mid(b.lab.imageRoot().size());
        const QStringList expected = {"A1/1 2024\\05\\000123A11.jpg", "A1/2 2024\\05\\000123A12.jpg",
                                      "A1/3 2024\\06\\000123A13.jpg", "A2/1 2024\\05\\000123A21.jpg",
                                      "I1/4 2025\\02\\000123I14.jpg", "I2/1 2024\\06\\000123I21.jpg",
                                      "C1/1 2024\\06\\000123C11.jpg", "R1/1 2024\\05\\000123R1.jpg"};
        QCOMPARE(seen, expected);
        QCOMPARE(catalogue.items().front().legenda, QStringLiteral("Peça recebida em formol."));
        QVERIFY(catalogue.items().front().caminho.startsWith(b.lab.imageRoot()));
        QVERIFY(QFileInfo(b.lab.imageRoot() + "2025/02").isDir());
        QCOMPARE(catalogue.IndiceImagemSelecionada(), -1);
    }

    // Tiles of 120 pixels on a 600-pixel strip: four to a row, the fifth wraps.
    void stripPositionsAndNames() {
        CatalogueBench e;
        e.b.lab.isql(
            "INSERT INTO IMAGENSCONC VALUES ('000123', 1, 1, '2024\\05\\000123C11.jpg', NULL);COMMIT;");
        e.catalogue.AtualizarCatalogo();
        const auto& tiles = e.strip.tiles();
        QCOMPARE(tiles.size(), size_t(5));
        const QList<QPoint> positions = {{7, 4}, {137, 4}, {267, 4}, {397, 4}, {7, 147}};
        for (size_t i = 0; i < tiles.size(); ++i) {
            QCOMPARE(tiles[i]->pos(), positions[int(i)]);
            QCOMPARE(tiles[i]->objectName(), QStringLiteral("JvThumbnailT%1").arg(i));
            QCOMPARE(tiles[i]->accessibleName(), e.nomes()[int(i)]);
            QCOMPARE(tiles[i]->index(), int(i));
        }
        QCOMPARE(tiles[4]->accessibleName(), QStringLiteral("000123R1.jpg"));
        // A wider strip takes more tiles per row.
        e.strip.show();
        e.strip.resize(800, 142);
        QCOMPARE(tiles[4]->pos(), QPoint(527, 4));
    }

    // Pictures are decoded away from the user-interface thread and kept: a rebuild after one filing
    // decodes the new picture only. A missing file shows its mark.
    void thumbnailsFillInAndAreKept() {
        CatalogueBench e;
        QFile::remove(e.root() + "2024/05/000123A12.jpg");
        e.catalogue.AtualizarCatalogo();
        const auto states = [&] {
            QList<ThumbnailState> s;
            for (auto* t : e.strip.tiles())
                s << t->state();
            return s;
        };
        using E = ThumbnailState;
        // The strip is there at once; nothing was decoded while it was built.
        QCOMPARE(states(), QList<E>(4, E::Loading));
        QTRY_COMPARE(states(), (QList<E>{E::Ready, E::Missing, E::Ready, E::Ready}));
        const QImage reduced = e.strip.tiles()[0]->picture();
        QVERIFY(reduced.width() <= ThumbnailTile::kSide && reduced.height() <= ThumbnailTile::kSide);
        QCOMPARE(e.strip.tiles()[1]->accessibleDescription(), QStringLiteral("Arquivo ausente"));
        const int before = e.loader.decodeCount();

        writeJpeg(e.root() + "2024/05/000123A13.jpg");
        e.b.lab.isql(
            "INSERT INTO IMAGENSMACRO VALUES ('000123', 1, 3, '2024\\05\\000123A13.jpg', NULL);COMMIT;");
        e.catalogue.AtualizarCatalogo();
        QTRY_COMPARE(states(), (QList<E>{E::Ready, E::Missing, E::Ready, E::Ready, E::Ready}));
        QCOMPARE(e.loader.decodeCount(), before + 1);
    }

    // A rebuild keeps the tile of every image still in the exam, with its picture, and moves it to
    // its new place; a new image gets a new tile, a removed one loses its tile, and a file that was
    // rewritten shows its new picture.
    void rebuildKeepsTilesOfImagesStillThere() {
        CatalogueBench e;
        QTRY_VERIFY(!e.loader.busy());
        QCoreApplication::processEvents();
        const std::vector<ThumbnailTile*> before = e.strip.tiles();
        const QImage pictureA21 = before[2]->picture();
        const QPointer<ThumbnailTile> removedTile(before[1]);
        QVERIFY(!pictureA21.isNull());

        writeJpeg(e.root() + "2024/05/000123A13.jpg");
        writeJpeg(e.root() + "2024/05/000123A11.jpg", {300, 400}); // rewritten, now upright
        e.b.lab.isql("INSERT INTO IMAGENSMACRO VALUES ('000123', 1, 3, '2024\\05\\000123A13.jpg', NULL);"
                     "DELETE FROM IMAGENSMACRO WHERE PECA = 1 AND IMMA_NR_IMAGEM = 2;COMMIT;");
        e.catalogue.AtualizarCatalogo();
        QCOMPARE(e.nomes(), (QStringList{"000123A11.jpg", "000123A13.jpg", "000123A21.jpg", "000123R1.jpg"}));
        const auto& after = e.strip.tiles();
        QCOMPARE(after.size(), size_t(4));
        QCOMPARE(after[0], before[0]);
        QVERIFY(after[1] != before[1]);
        QCOMPARE(after[2], before[2]);
        QCOMPARE(after[3], before[3]);
        for (size_t i = 0; i < after.size(); ++i) {
            QCOMPARE(after[i]->index(), int(i));
            QCOMPARE(after[i]->objectName(), QStringLiteral("JvThumbnailT%1").arg(i));
        }
        QCOMPARE(after[2]->pos(), QPoint(267, 4));
        QCOMPARE(after[2]->picture().cacheKey(), pictureA21.cacheKey());
        QTRY_COMPARE(after[1]->state(), ThumbnailState::Ready);
        QTRY_VERIFY(after[0]->picture().height() > after[0]->picture().width());
        // The removed image's tile is destroyed once its events are over.
        QTRY_VERIFY(removedTile.isNull());
        // A click on a moved tile selects its image at the new place.
        QTest::mouseClick(after[2], Qt::LeftButton);
        QCOMPARE(e.catalogue.IndiceImagemSelecionada(), 2);
        QCOMPARE(e.editor.opened.constLast(), e.root() + "2024/05/000123A21.jpg");
    }

    // However the list changes, every tile of a file still in it is kept (moved to its place), every
    // other file gets a new tile, and every tile ends with its picture, the right index, name,
    // position and selection. The selected image is A21.
    void tilesFollowTheListInAnyOrder_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("nomes");
        QTest::newRow("filed before the last")
            << "INSERT INTO IMAGENSCONC VALUES ('000123', 1, 1, '2024\\05\\000123A13.jpg', NULL);"
            << QStringList{"000123A11.jpg", "000123A12.jpg", "000123A21.jpg", "000123A13.jpg",
                           "000123R1.jpg"};
        QTest::newRow("filed first")
            << "INSERT INTO IMAGENSMACRO VALUES ('000123', 1, 0, '2024\\05\\000123A13.jpg', NULL);"
            << QStringList{"000123A13.jpg", "000123A11.jpg", "000123A12.jpg", "000123A21.jpg",
                           "000123R1.jpg"};
        QTest::newRow("first removed") << "DELETE FROM IMAGENSMACRO WHERE PECA = 1 AND IMMA_NR_IMAGEM = 1;"
                                       << QStringList{"000123A12.jpg", "000123A21.jpg", "000123R1.jpg"};
        QTest::newRow("last removed") << "DELETE FROM IMAGENS WHERE NUMEXAME = '000123';"
                                      << QStringList{"000123A11.jpg", "000123A12.jpg", "000123A21.jpg"};
        QTest::newRow("files swapped")
            << "UPDATE IMAGENSMACRO SET IMAGEM = '2024\\05\\000123A21.jpg' WHERE PECA = 1 AND IMMA_NR_IMAGEM "
               "= 1;"
               "UPDATE IMAGENSMACRO SET IMAGEM = '2024\\05\\000123A11.jpg' WHERE PECA = 2;"
            << QStringList{"000123A21.jpg", "000123A12.jpg", "000123A11.jpg", "000123R1.jpg"};
        QTest::newRow("one file for two images")
            << "UPDATE IMAGENSMACRO SET IMAGEM = '2024\\05\\000123A11.jpg' WHERE PECA = 1 AND IMMA_NR_IMAGEM "
               "= 2;"
            << QStringList{"000123A11.jpg", "000123A11.jpg", "000123A21.jpg", "000123R1.jpg"};
        QTest::newRow("everything replaced")
            << "DELETE FROM IMAGENSMACRO; DELETE FROM IMAGENS;"
               "INSERT INTO IMAGENSMACRO VALUES ('000123', 3, 1, '2024\\05\\000123A13.jpg', NULL);"
            << QStringList{"000123A13.jpg"};
    }
    void tilesFollowTheListInAnyOrder() {
        QFETCH(QString, sql);
        QFETCH(QStringList, nomes);
        CatalogueBench e;
        writeJpeg(e.root() + "2024/05/000123A13.jpg");
        QTRY_VERIFY(!e.loader.busy());
        QCoreApplication::processEvents();
        e.catalogue.select(e.indexOf("000123A21.jpg"));
        QMultiHash<QString, QPointer<ThumbnailTile>> before;
        for (ThumbnailTile* tile : e.strip.tiles())
            before.insert(tile->accessibleName(), tile);

        e.b.lab.isql(sql + "COMMIT;");
        e.catalogue.AtualizarCatalogo();
        QCOMPARE(e.nomes(), nomes);
        const auto& after = e.strip.tiles();
        QCOMPARE(after.size(), size_t(nomes.size()));
        for (int i = 0; i < nomes.size(); ++i) {
            ThumbnailTile* tile = after[size_t(i)];
            QCOMPARE(tile->accessibleName(), nomes[i]);
            QCOMPARE(tile->path(), diskPath(e.catalogue.items()[size_t(i)].caminho));
            QCOMPARE(tile->index(), i);
            QCOMPARE(tile->objectName(), QStringLiteral("JvThumbnailT%1").arg(i));
            QCOMPARE(tile->pos(), QPoint(ThumbnailStrip::kLeft + ThumbnailStrip::kStepX * (i % 4),
                                         ThumbnailStrip::kTop + ThumbnailStrip::kStepY * (i / 4)));
            QCOMPARE(tile->isSelected(), i == e.catalogue.IndiceImagemSelecionada());
        }
        // A file seen before keeps its tile (one of them, when two images now share it).
        for (const QString& nome : before.uniqueKeys()) {
            const int times = int(nomes.count(nome));
            int kept = 0;
            for (ThumbnailTile* tile : after)
                kept += tile->accessibleName() == nome && before.values(nome).contains(tile);
            QCOMPARE(kept, std::min(times, int(before.count(nome))));
        }
        QTRY_VERIFY(std::all_of(after.begin(), after.end(),
                                [](ThumbnailTile* t) { return t->state() == ThumbnailState::Ready; }));
    }

    // After a rebuild a kept tile shows what its file holds now, though the list of images is the
    // same: a file rewritten under its name (another workstation edited it) shows its new picture, a
    // file gone shows its mark, one that came back its picture again. An untouched file is not decoded
    // again and keeps its picture.
    void keptTileFollowsItsFile_data() {
        QTest::addColumn<QString>("mudanca");
        QTest::addColumn<ThumbnailState>("estado");
        QTest::addColumn<int>("decodificadas");
        QTest::newRow("untouched") << "" << ThumbnailState::Ready << 0;
        QTest::newRow("rewritten") << "rewritten" << ThumbnailState::Ready << 1;
        QTest::newRow("removed") << "removed" << ThumbnailState::Missing << 0;
        QTest::newRow("back") << "back" << ThumbnailState::Ready << 1;
    }
    void keptTileFollowsItsFile() {
        QFETCH(QString, mudanca);
        QFETCH(ThumbnailState, estado);
        QFETCH(int, decodificadas);
        CatalogueBench e;
        const QString file = e.root() + "2024/05/000123A12.jpg";
        ThumbnailTile* tile = e.strip.tiles()[1];
        QTRY_VERIFY(!e.loader.busy());
        if (mudanca == "back") {
            QFile::remove(file);
            e.catalogue.AtualizarCatalogo();
            QTRY_COMPARE(tile->state(), ThumbnailState::Missing);
        }
        QTRY_VERIFY(!e.loader.busy());
        QCoreApplication::processEvents();
        const qint64 pictureKey = tile->picture().cacheKey();
        const int before = e.loader.decodeCount();

        if (mudanca == "rewritten" || mudanca == "back")
            writeJpeg(file, {300, 400}); // upright now
        else if (mudanca == "removed")
            QFile::remove(file);
        e.catalogue.AtualizarCatalogo();
        QCOMPARE(e.strip.tiles()[1], tile);
        QTRY_COMPARE(tile->state(), estado);
        QTRY_VERIFY(!e.loader.busy());
        QCoreApplication::processEvents();
        QCOMPARE(tile->state(), estado);
        QCOMPARE(e.loader.decodeCount() - before, decodificadas);
        if (mudanca.isEmpty())
            QCOMPARE(tile->picture().cacheKey(), pictureKey);
        else if (estado == ThumbnailState::Ready)
            QVERIFY(tile->picture().height() > tile->picture().width());
        else
            QCOMPARE(tile->accessibleDescription(), QStringLiteral("Arquivo ausente"));
    }

    // Pictures the user scrolls to are decoded before those asked for earlier.
    void picturesInSightComeFirst() {
        QTemporaryDir dir;
        // Large pictures, so that the workers are still busy with the first ones when the last are
        // moved forward.
        const QString original = dir.filePath("original.jpg");
        writeJpeg(original, {4000, 3000});
        QStringList photos;
        for (int i = 0; i < 16; ++i) {
            photos << dir.filePath(QStringLiteral("foto%1.jpg").arg(i));
            QVERIFY(QFile::copy(original, photos.constLast()));
        }
        ThumbnailLoader loader;
        QStringList order;
        connect(&loader, &ThumbnailSource::thumbnailReady, this, [&](const QString& path) { order << path; });
        for (const QString& f : photos)
            loader.request(f, {114, 114});
        loader.prioritize({photos[15], photos[14]});
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), photos.size(), 60000);
        QVERIFY2(order.indexOf(photos[15]) < order.indexOf(photos[12]), qPrintable(order.join(' ')));
        QVERIFY2(order.indexOf(photos[14]) < order.indexOf(photos[12]), qPrintable(order.join(' ')));
        QCOMPARE(loader.decodeCount(), 16);
    }

    // A picture whose file went away while it was decoded ends as missing, whatever the order in
    // which the answers come.
    void lateAnswerDoesNotOverrideTheLatest() {
        QTemporaryDir dir;
        const QString photo = dir.filePath("foto.jpg");
        writeJpeg(photo, {1600, 1200});
        ThumbnailLoader loader;
        QSignalSpy answers(&loader, &ThumbnailSource::thumbnailReady);
        loader.request(photo, {114, 114});
        QFile::remove(photo);
        loader.request(photo, {114, 114});
        QTRY_VERIFY(!loader.busy() && !answers.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(answers.constLast().at(1).value<ThumbnailState>(), ThumbnailState::Missing);
    }

    // A click selects: the editing view opens the file; the panel shows stage, piece, order (the
    // reception row's id) and legend.
    void selectingShowsTheImage_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("etapa");
        QTest::addColumn<QString>("peca");
        QTest::addColumn<QString>("legenda");
        QTest::newRow("macroscopy piece 2") << "000123A21.jpg"
                                            << "Macroscopia"
                                            << "2"
                                            << "Corte transversal.";
        QTest::newRow("reception shows its row id") << "000123R1.jpg"
                                                    << "Recepção"
                                                    << "1"
                                                    << "Recepção do frasco.";
    }
    void selectingShowsTheImage() {
        QFETCH(QString, nome);
        CatalogueBench e;
        const int i = e.indexOf(nome);
        QTest::mouseClick(e.strip.tiles()[size_t(i)], Qt::LeftButton);
        QCOMPARE(e.catalogue.IndiceImagemSelecionada(), i);
        QCOMPARE(e.editor.opened, QStringList{e.root() + "2024/05/" + nome});
        QTEST(e.panel.lbEtapa()->text(), "etapa");
        QTEST(e.panel.edPeca()->text(), "peca");
        QTEST(e.panel.Memo1()->toPlainText(), "legenda");
        const QString id = e.b.dm->multiUseQuery(data::Statement{"select IMAGENS_ID from IMAGENS", {}})
                               .rows.at(0)
                               .at(0)
                               .toString();
        QCOMPARE(e.panel.edOrdem()->text(), nome.contains('R') ? id : QStringLiteral("1"));
        QVERIFY(e.strip.tiles()[size_t(i)]->isSelected());
        QVERIFY(e.b.dialogs.prompts().empty());
    }

    void selectingAMissingFileSaysSo() {
        CatalogueBench e;
        QFile::remove(e.root() + "2024/05/000123A12.jpg");
        e.catalogue.select(e.indexOf("000123A12.jpg"));
        QVERIFY(e.editor.opened.isEmpty());
        QCOMPARE(e.b.dialogs.prompts().size(), size_t(1));
        QCOMPARE(e.b.dialogs.prompts()[0].title, QStringLiteral("Atenção"));
        QVERIFY(e.b.dialogs.prompts()[0].text.contains("000123A12.jpg"));
        // The image stays selected: its legend can be written and it can be removed.
        QCOMPARE(e.panel.edOrdem()->text(), QStringLiteral("2"));
    }

    void annotationFileIsOfferedEachTime() {
        QTemporaryDir dir;
        const QString photo = dir.filePath("foto.jpg");
        ScriptedDialogs dialogs;
        QVERIFY(!askOpenAnnotation(dialogs, photo));
        QVERIFY(dialogs.prompts().empty());
        QFile(photo + ".tif").open(QIODevice::WriteOnly);
        dialogs.answer(QMessageBox::Yes);
        dialogs.answer(QMessageBox::No);
        QVERIFY(askOpenAnnotation(dialogs, photo));
        QVERIFY(!askOpenAnnotation(dialogs, photo));
        QCOMPARE(dialogs.prompts().size(), size_t(2));
        QCOMPARE(dialogs.prompts()[1].title, QStringLiteral("Pergunta"));
        QCOMPARE(dialogs.prompts()[1].text, QStringLiteral("Há anotação para essa imagem. Deseja abri-la?"));
    }

    // Keyboard users move along the strip with the arrows and select with Enter.
    void keyboardMovesAndSelects() {
        CatalogueBench e;
        e.strip.show();
        const auto& tiles = e.strip.tiles();
        tiles[0]->setFocus();
        QTRY_VERIFY(tiles[0]->hasFocus());
        QTest::keyClick(tiles[0], Qt::Key_Right);
        QVERIFY(tiles[1]->hasFocus());
        QTest::keyClick(tiles[1], Qt::Key_End);
        QVERIFY(tiles[3]->hasFocus());
        QTest::keyClick(tiles[3], Qt::Key_Return);
        QCOMPARE(e.catalogue.IndiceImagemSelecionada(), 3);
    }

    // A rebuild keeps the selection on the same image, wherever it moved; an image that is gone
    // takes the selection with it.
    void selectionFollowsTheImage() {
        CatalogueBench e;
        e.catalogue.select(e.indexOf("000123A21.jpg"));
        QCOMPARE(e.catalogue.IndiceImagemSelecionada(), 2);
        e.b.lab.isql(
            "INSERT INTO IMAGENSMACRO VALUES ('000123', 1, 3, '2024\\05\\000123A13.jpg', NULL);COMMIT;");
        e.panel.Memo1()->setPlainText("ainda digitando");
        e.catalogue.AtualizarCatalogo();
        QCOMPARE(e.catalogue.IndiceImagemSelecionada(), 3);
        QCOMPARE(e.panel.Memo1()->toPlainText(), QStringLiteral("ainda digitando"));
        QVERIFY(e.strip.tiles()[3]->isSelected());
        e.b.lab.isql("DELETE FROM IMAGENSMACRO WHERE PECA=2;COMMIT;");
        e.catalogue.AtualizarCatalogo();
        QCOMPARE(e.catalogue.IndiceImagemSelecionada(), -1);
        QVERIFY(e.panel.edPeca()->text().isEmpty());
        QVERIFY(e.panel.Memo1()->toPlainText().isEmpty());
    }

    // Another workstation removes A-1-2 and files a new A-1-2, in another month's folder: a rebuild
    // takes the selection and the typed legend away, and "Salvar" puts nothing on the new picture.
    void aReplacedImageIsAnotherImage() {
        CatalogueBench e;
        e.catalogue.select(e.indexOf("000123A12.jpg"));
        e.panel.Memo1()->setPlainText("margem comprometida");
        e.b.lab.isql(
            "DELETE FROM IMAGENSMACRO WHERE NUMEXAME='000123' AND PECA=1 AND IMMA_NR_IMAGEM=2;\n"
            "INSERT INTO IMAGENSMACRO (NUMEXAME, PECA, IMMA_NR_IMAGEM, IMAGEM) VALUES ('000123', 1, 2, "
            "'2024\\06\\000123A12.jpg');\nCOMMIT;");
        e.catalogue.AtualizarCatalogo();
        QCOMPARE(e.catalogue.IndiceImagemSelecionada(), -1);
        QVERIFY(e.panel.Memo1()->toPlainText().isEmpty());
        e.panel.JvXPButton9()->click();
        QCOMPARE(e.b.count("select count(*) from IMAGENSMACRO where IMAGEM='2024\\06\\000123A12.jpg' and "
                           "DESCRICAO is not null"),
                 0);
    }

    // Without a selected image every typed key is refused with the "Alerta" message; with one, quotes
    // are not typed and everything else is.
    void legendKeyFilter() {
        CatalogueBench e;
        e.panel.show();
        typeText(e.panel.Memo1(), "ab");
        QTest::keyClick(e.panel.Memo1(), Qt::Key_Return);
        QVERIFY(e.panel.Memo1()->toPlainText().isEmpty());
        const auto notices = e.b.dialogs.prompts();
        QCOMPARE(notices.size(), size_t(3));
        QCOMPARE(notices[0].title, QStringLiteral("Alerta"));
        QCOMPARE(notices[0].icon, QMessageBox::Warning);
        QCOMPARE(notices[0].text,
                 QStringLiteral(
                     "Não há imagem selecionada, clique sobre uma imagem para poder escrever a legenda."));
        e.b.dialogs.clear();
        e.catalogue.select(e.indexOf("000123A12.jpg"));
        typeText(e.panel.Memo1(), "d'a\"g");
        QTest::keyClick(e.panel.Memo1(), Qt::Key_Return);
        typeText(e.panel.Memo1(), "ção");
        // A letter composed with a dead key arrives from the input method.
        QInputMethodEvent composed;
        composed.setCommitString("'é");
        QCoreApplication::sendEvent(e.panel.Memo1(), &composed);
        QCOMPARE(e.panel.Memo1()->toPlainText(), QStringLiteral("dag\nçãoé"));
        QVERIFY(e.b.dialogs.prompts().empty());
        e.catalogue.clearSelection();
        QCoreApplication::sendEvent(e.panel.Memo1(), &composed);
        QCOMPARE(e.b.dialogs.prompts().size(), size_t(1));
        QCOMPARE(e.panel.Memo1()->toPlainText(), QString());
    }

    // "Salvar" stores the memo's whole text as the selected image's legend; a pasted quote is stored
    // as it is. A reception image is found by its row id.
    void savingTheLegend_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("consulta");
        QTest::newRow("macroscopy") << "000123A12.jpg"
                                    << "select DESCRICAO from IMAGENSMACRO where PECA=1 and IMMA_NR_IMAGEM=2";
        QTest::newRow("reception") << "000123R1.jpg"
                                   << "select DESCRICAO from IMAGENS where NUMEXAME='000123'";
    }
    void savingTheLegend() {
        QFETCH(QString, nome);
        QFETCH(QString, consulta);
        CatalogueBench e;
        e.catalogue.select(e.indexOf(nome));
        const QString legenda = QStringLiteral("Lâmina d'água \"HE\"\nsegunda linha");
        e.panel.Memo1()->setPlainText(legenda); // as pasted
        QSignalSpy reloadedSpy(&e.catalogue, &ExamCatalogue::reloaded);
        e.panel.JvXPButton9()->click();
        QCOMPARE(reloadedSpy.size(), 1);
        QVERIFY(e.b.dialogs.prompts().empty());
        // Stored with CR LF, as the laboratory's other programs write line breaks.
        const QString stored = QString(legenda).replace("\n", "\r\n");
        QCOMPARE(e.b.dm->multiUseQuery(data::Statement{consulta, {}}).rows.at(0).at(0).toString(), stored);
        QCOMPARE(e.catalogue.selectedItem()->legenda, stored);
        QCOMPARE(e.panel.Memo1()->toPlainText(), legenda);
    }

    // The image was removed on another workstation before "Salvar": the user is told the legend was
    // not kept, and the panel no longer shows the image.
    void savingTheLegendOfAnImageRemovedElsewhere() {
        CatalogueBench e;
        e.catalogue.select(e.indexOf("000123A12.jpg"));
        e.b.lab.isql(
            "DELETE FROM IMAGENSMACRO WHERE NUMEXAME='000123' AND PECA=1 AND IMMA_NR_IMAGEM=2;\nCOMMIT;");
        e.panel.Memo1()->setPlainText("tarde demais");
        e.panel.JvXPButton9()->click();
        QCOMPARE(e.b.dialogs.prompts().size(), size_t(1));
        QCOMPARE(e.b.dialogs.prompts()[0].title, QStringLiteral("Atenção"));
        QCOMPARE(e.b.dialogs.prompts()[0].text,
                 QStringLiteral("A imagem 000123A12.jpg não está mais no exame; a legenda não foi gravada."));
        QCOMPARE(e.catalogue.IndiceImagemSelecionada(), -1);
    }

    // The laboratory's other programs store legends with CR LF: a legend saved unchanged comes back
    // byte for byte, a new or edited one is written with CR LF, unless the stored one uses bare LF.
    void legendLineBreaks_data() {
        QTest::addColumn<QString>("gravada");
        QTest::addColumn<QString>("digitada"); // empty: saved unchanged
        QTest::addColumn<QString>("esperada");
        QTest::newRow("CR LF saved unchanged") << "linha 1\r\nlinha 2\r\n"
                                               << ""
                                               << "linha 1\r\nlinha 2\r\n";
        QTest::newRow("CR LF edited") << "linha 1\r\nlinha 2"
                                      << "linha 1\nlinha 2\nlinha 3"
                                      << "linha 1\r\nlinha 2\r\nlinha 3";
        QTest::newRow("LF edited") << "linha 1\nlinha 2"
                                   << "linha 1\nlinha 2!"
                                   << "linha 1\nlinha 2!";
        QTest::newRow("mixed saved unchanged") << "a\r\nb\nc"
                                               << ""
                                               << "a\r\nb\nc";
        QTest::newRow("no legend, two lines typed") << ""
                                                    << "linha 1\nlinha 2"
                                                    << "linha 1\r\nlinha 2";
        QTest::newRow("one line edited to two") << "linha 1"
                                                << "linha 1\nlinha 2"
                                                << "linha 1\r\nlinha 2";
        QTest::newRow("mixed edited") << "a\r\nb\nc"
                                      << "a\nb\nc!"
                                      << "a\r\nb\r\nc!";
    }
    void legendLineBreaks() {
        QFETCH(QString, gravada);
        QFETCH(QString, digitada);
        QFETCH(QString, esperada);
        CatalogueBench e;
        const data::Statement readBack{"select DESCRICAO from IMAGENSMACRO where PECA=1 and IMMA_NR_IMAGEM=2",
                                       {}};
        QVERIFY(e.b.dm->ExecutaSQL(data::sql::updateLegend("A", gravada, "000123", "1", "2")));
        e.catalogue.AtualizarCatalogo();
        e.catalogue.select(e.indexOf("000123A12.jpg"));
        if (!digitada.isEmpty())
            e.panel.Memo1()->setPlainText(digitada);
        e.panel.JvXPButton9()->click();
        QVERIFY(e.b.dialogs.prompts().empty());
        QCOMPARE(e.b.dm->multiUseQuery(readBack).rows.at(0).at(0).toString().toUtf8(), esperada.toUtf8());
    }

    // The database keeps Windows-1252 text: a character outside it is named in Portuguese, nothing is
    // stored and the typed text stays in the memo.
    void legendWithACharacterTheDatabaseCannotHold_data() {
        QTest::addColumn<QString>("legenda");
        QTest::addColumn<QString>("caractere");
        QTest::addColumn<QString>("codigo");
        QTest::newRow("emoji") << QStringLiteral("Lâmina ok \U0001F600 fim") << QStringLiteral("\U0001F600")
                               << "U+1F600";
        QTest::newRow("Greek letter") << QStringLiteral("10 \u03BCm") << QStringLiteral("\u03BC") << "U+03BC";
    }
    void legendWithACharacterTheDatabaseCannotHold() {
        QFETCH(QString, legenda);
        QFETCH(QString, caractere);
        QFETCH(QString, codigo);
        CatalogueBench e;
        e.catalogue.select(e.indexOf("000123A12.jpg"));
        const QString before = e.catalogue.selectedItem()->legenda;
        e.panel.Memo1()->setPlainText(legenda);
        e.panel.JvXPButton9()->click();
        QCOMPARE(e.b.dialogs.prompts().size(), size_t(1));
        const auto& aviso = e.b.dialogs.prompts()[0];
        QCOMPARE(aviso.title, QStringLiteral("Atenção"));
        QVERIFY2(aviso.text.contains("\"" + caractere + "\""), qPrintable(aviso.text));
        QVERIFY2(aviso.text.contains(codigo), qPrintable(aviso.text));
        QVERIFY(aviso.text.contains("não foi gravada"));
        QCOMPARE(e.panel.Memo1()->toPlainText(), legenda);
        QCOMPARE(e.catalogue.selectedItem()->legenda, before);
        // Euro sign, curly quotes and accented letters are Windows-1252: stored as typed.
        e.b.dialogs.clear();
        const QString valid = QStringLiteral("Peça “A” – 5 € ção");
        e.panel.Memo1()->setPlainText(valid);
        e.panel.JvXPButton9()->click();
        QVERIFY(e.b.dialogs.prompts().empty());
        QCOMPARE(e.catalogue.selectedItem()->legenda, valid);
    }

    // No exam open: "Salvar" does nothing, and the database is not even reached.
    void savingWithNoExamOpenDoesNotConnect() {
        // A folder without Velmo.ini: reaching the database would throw.
        QTemporaryDir withoutSettings;
        ScriptedDialogs dialogs;
        ExamSession session(data::VelmoSettings(withoutSettings.path()), dialogs);
        ExamCatalogue catalogue(session);
        SelectedImagePanel panel(catalogue, dialogs);
        catalogue.clear();
        panel.JvXPButton9()->click();
        catalogue.saveLegend(QStringLiteral("sem exame"));
        QVERIFY(!session.existingModule());
        QVERIFY(dialogs.prompts().empty());
    }

    // The server goes away and comes back: a failed read or write clears nothing the user selected
    // or typed, and the workstation carries on once the server is back.
    void lostServerKeepsTheStripSelectionAndTypedLegend() {
        test::FirebirdServer server;
        QVERIFY2(server.valid(), qPrintable(server.error()));
        QVERIFY2(server.start(), qPrintable(server.error()));
        CatalogueBench e(true, &server);
        const QStringList nomes = e.nomes();
        QCOMPARE(nomes.size(), 4);
        e.catalogue.select(e.indexOf("000123A12.jpg"));
        const int selected = e.catalogue.IndiceImagemSelecionada();
        const QString digitada = QStringLiteral("margem livre\nsegunda linha");
        e.panel.Memo1()->setPlainText(digitada);
        const auto keptCheck = [&] {
            QCOMPARE(e.nomes(), nomes);
            QCOMPARE(e.strip.tiles().size(), size_t(4));
            QCOMPARE(e.catalogue.IndiceImagemSelecionada(), selected);
            QCOMPARE(e.panel.Memo1()->toPlainText(), digitada);
        };

        server.stop();
        QVERIFY_THROWS_EXCEPTION(Error, e.catalogue.AtualizarCatalogo());
        keptCheck();
        // "Salvar" finds no database to connect to: the error goes on to the program's report (the
        // exam session connects again before every action, as in the workstation).
        QVERIFY_THROWS_EXCEPTION(Error, e.catalogue.saveLegend(e.panel.Memo1()->toPlainText()));
        QVERIFY(e.b.dialogs.prompts().empty());
        keptCheck();

        QVERIFY2(server.start(), qPrintable(server.error()));
        e.catalogue.AtualizarCatalogo();
        keptCheck();
        e.panel.JvXPButton9()->click();
        QVERIFY(e.b.dialogs.prompts().empty());
        QCOMPARE(e.catalogue.selectedItem()->legenda, QString(digitada).replace("\n", "\r\n"));

        // Restarted between two actions: the next one simply works.
        server.stop();
        QVERIFY2(server.start(), qPrintable(server.error()));
        e.catalogue.AtualizarCatalogo();
        e.panel.JvXPButton9()->click();
        keptCheck();
        QVERIFY(e.b.dialogs.prompts().empty());
    }

    void savingWithoutSelectionDoesNothing() {
        CatalogueBench e;
        e.panel.Memo1()->setPlainText("sem imagem");
        e.panel.JvXPButton9()->click();
        QCOMPARE(e.b.count("select count(*) from IMAGENSMACRO where DESCRICAO is not null"), 2);
    }

    // Removal from a tile's popup menu: the question first; the row, then the file and its annotation
    // file. A file already gone is reported; a row that cannot be removed keeps its files.
    void removingAnImage_data() {
        QTest::addColumn<QMessageBox::StandardButton>("resposta");
        QTest::addColumn<bool>("arquivoAusente");
        QTest::addColumn<bool>("bancoRecusa");
        QTest::addColumn<QStringList>("restantes");
        QTest::addColumn<QStringList>("titulos");
        const QStringList all = {"000123A11.jpg", "000123A12.jpg", "000123A21.jpg", "000123R1.jpg"};
        const QStringList semA12 = {"000123A11.jpg", "000123A21.jpg", "000123R1.jpg"};
        QTest::newRow("confirmed") << QMessageBox::Yes << false << false << semA12 << QStringList{"Pergunta"};
        QTest::newRow("cancelled") << QMessageBox::No << false << false << all << QStringList{"Pergunta"};
        QTest::newRow("file already gone")
            << QMessageBox::Yes << true << false << semA12 << QStringList{"Pergunta", "Atenção"};
        QTest::newRow("row refused") << QMessageBox::Yes << false << true << all
                                     << QStringList{"Pergunta", "Erro"};
    }
    void removingAnImage() {
        QFETCH(QMessageBox::StandardButton, resposta);
        QFETCH(bool, arquivoAusente);
        QFETCH(bool, bancoRecusa);
        QFETCH(QStringList, restantes);
        CatalogueBench e;
        const QString file = e.root() + "2024/05/000123A12.jpg";
        QFile(file + ".tif").open(QIODevice::WriteOnly);
        if (arquivoAusente)
            QFile::remove(file);
        if (bancoRecusa)
            e.b.lab.isql(
                "CREATE EXCEPTION GUARDADA 'imagem guardada';\nSET TERM ^ ;\nCREATE TRIGGER GUARDA FOR "
                "IMAGENSMACRO BEFORE DELETE AS BEGIN EXCEPTION GUARDADA; END^\nSET TERM ; ^\nCOMMIT;\n");
        e.catalogue.select(e.indexOf("000123A21.jpg"));
        e.b.dialogs.clear();
        e.b.dialogs.answer(resposta);
        e.strip.openMenu(e.indexOf("000123A12.jpg"), {});
        e.strip.acApagarImagem()->trigger();

        QStringList titles;
        for (const auto& p : e.b.dialogs.prompts())
            titles << p.title;
        QTEST(titles, "titulos");
        QCOMPARE(e.b.dialogs.prompts()[0].text,
                 QStringLiteral("Deseja excluir a imagem 000123A12.jpg do exame?"));
        QCOMPARE(e.nomes(), restantes);
        QCOMPARE(e.strip.tiles().size(), size_t(restantes.size()));
        const bool removedTile = !restantes.contains("000123A12.jpg");
        QCOMPARE(QFileInfo::exists(file), !removedTile && !arquivoAusente);
        QCOMPARE(QFileInfo::exists(file + ".tif"), !removedTile);
        // The selection stays on the image the user chose.
        QCOMPARE(e.catalogue.selectedItem()->caminho, e.root() + "2024\\05\\000123A21.jpg");
    }

    // The image the editing view shows is removed: the view is cleared, because the next filing of
    // that stage and piece takes the removed image's name, and a "Salvar" of the removed picture
    // would write it over the new one. Removing another image leaves the view alone.
    void removingTheImageTheEditorShows() {
        CatalogueBench e;
        const QString shown = e.root() + "2024/05/000123A12.jpg";
        e.catalogue.select(e.indexOf("000123A12.jpg"));
        QCOMPARE(e.editor.shownFile(), shown);
        e.b.dialogs.answer(QMessageBox::Yes);
        e.catalogue.removeImage(e.indexOf("000123A21.jpg"));
        QCOMPARE(e.editor.shownFile(), shown);
        // The selection is cleared by a capture; the view still shows the picture.
        e.catalogue.clearSelection();
        e.b.dialogs.answer(QMessageBox::Yes);
        e.catalogue.removeImage(e.indexOf("000123A12.jpg"));
        QCOMPARE(e.editor.shownFile(), QString());

        // The next filing of macroscopy piece 1 takes the freed name.
        QTemporaryDir source;
        writeJpeg(source.filePath("nova.jpg"));
        ImageInsertion insertion(*e.b.session, true, nullptr, [] { return QDate(2024, 5, 17); });
        e.b.choose("A", 1);
        QVERIFY(insertion.InserirImagemEmExame(source.filePath("nova.jpg")));
        QVERIFY(QFileInfo::exists(shown));
        QCOMPARE(e.editor.shownFile(), QString());
    }

    // A stored name registered by another row (another stage, or another exam whose number differs
    // only in a character a file name cannot hold): removing one image keeps the file and its
    // annotation file, and says why; removing the last image that uses it deletes them.
    void removingAFileAnotherImageUses_data() {
        QTest::addColumn<QString>("outraLinha");
        QTest::addColumn<QString>("removerOutra");
        QTest::newRow("another stage of the exam")
            << "INSERT INTO IMAGENSMICRO (NUMEXAME, PECA, IMMI_NR_IMAGEM, IMAGEM) VALUES ('000123', 1, 7, "
               "'2024\\05\\000123A12.jpg');"
            << "DELETE FROM IMAGENSMICRO WHERE IMMI_NR_IMAGEM = 7;";
        QTest::newRow("another exam of the same file name")
            << "INSERT INTO IMAGENSMACRO (NUMEXAME, PECA, IMMA_NR_IMAGEM, IMAGEM) VALUES ('2024/0042', 1, 9, "
               "'2024\\05\\000123A12.jpg');"
            << "DELETE FROM IMAGENSMACRO WHERE NUMEXAME = '2024/0042' AND IMMA_NR_IMAGEM = 9;";
        QTest::newRow("a reception row")
            << "INSERT INTO IMAGENS (IMAGENS_ID, NUMEXAME, TIPO, PECA, IMAGEM) VALUES (91, '000777', 'R', 1, "
               "'2024\\05\\000123A12.jpg');"
            << "DELETE FROM IMAGENS WHERE IMAGENS_ID = 91;";
    }
    void removingAFileAnotherImageUses() {
        QFETCH(QString, outraLinha);
        QFETCH(QString, removerOutra);
        CatalogueBench e;
        e.b.lab.isql(outraLinha + "\nCOMMIT;\n");
        const QString file = e.root() + "2024/05/000123A12.jpg";
        QFile(file + ".tif").open(QIODevice::WriteOnly);
        e.catalogue.AtualizarCatalogo();
        e.b.dialogs.clear();
        e.b.dialogs.answer(QMessageBox::Yes);
        e.catalogue.removeImage(e.indexOf("000123A12.jpg"));
        QCOMPARE(e.b.dialogs.prompts().size(), size_t(2));
        const auto& aviso = e.b.dialogs.prompts()[1];
        QCOMPARE(aviso.title, QStringLiteral("Atenção"));
        QCOMPARE(aviso.icon, QMessageBox::Warning);
        QCOMPARE(aviso.text, QStringLiteral("A imagem foi excluída do exame, mas o arquivo 000123A12.jpg foi "
                                            "mantido na pasta de imagens porque outra imagem também o usa."));
        QCOMPARE(e.b.count("select count(*) from IMAGENSMACRO where NUMEXAME='000123' and IMMA_NR_IMAGEM=2"),
                 0);
        QVERIFY(QFileInfo::exists(file));
        QVERIFY(QFileInfo::exists(file + ".tif"));

        // The last row that used it goes: so does the file. Here the other row is removed elsewhere,
        // and the file goes with the next image of this exam that names it.
        e.b.lab.isql(removerOutra + "\nINSERT INTO IMAGENSMACRO (NUMEXAME, PECA, IMMA_NR_IMAGEM, IMAGEM) "
                                    "VALUES ('000123', 1, 8, '2024\\05\\000123A12.jpg');\nCOMMIT;\n");
        e.catalogue.AtualizarCatalogo();
        e.b.dialogs.clear();
        e.b.dialogs.answer(QMessageBox::Yes);
        const int last = [&] {
            for (size_t i = 0; i < e.catalogue.items().size(); ++i)
                if (e.catalogue.items()[i].ordem == "8")
                    return int(i);
            return -1;
        }();
        QVERIFY(last >= 0);
        e.catalogue.removeImage(last);
        QCOMPARE(e.b.dialogs.prompts().size(), size_t(1)); // the question only
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(!QFileInfo::exists(file + ".tif"));
    }
};

QTEST_MAIN(TestCatalogue)
#include "test_catalogue.moc"
