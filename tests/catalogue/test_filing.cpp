/*
 * Tests the path that stores a picture into an exam. The steps are: building names and converting
 * paths, ImageFiling choosing the next free number and writing the row, and ImageInsertion
 * decoding any source picture into an upright JPEG with XMP identity, asking for the stage when
 * told to, and emitting imageFiled. ExamBench gives each test a laboratory, database, session and
 * ScriptedDialogs for one exam number. A fixed Today puts every stored file under the 2024\05
 * month folder. Tests read back rows, files on disk, prompts and round-trip counters, and refusals
 * are checked to leave neither file nor row.
 */
#include "catalogue/filing/imagefiling.h"
#include "catalogue/filing/imageinsertion.h"
#include "catalogue/filing/messages.h"
#include "catalogue/filing/names.h"
#include "platform/jpeg/jpeg.h"
#include "tests/support/exambench.h"
#include "tests/support/exiv2tool.h"
#include "tests/support/fixtures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>

using namespace sorvan;
using namespace sorvan::catalogue;
using Outcome = FilingResult::Outcome;

namespace {

// Fixed so that monthFolder gives 2024\05 whenever the tests run, letting expected names and paths
// be literal.
const QDate kMay2024(2024, 5, 17);
Today may2024() {
    // Today is a callable returning the date, so the filing code asks it each time rather than
    // reading the clock.
    return [] { return kMay2024; };
}

// A picture file in `dir` written by Qt in the format of its suffix (or `formato`).
QString writePhoto(const QTemporaryDir& dir, const QString& nome, const char* formato = nullptr,
                   QSize size = {64, 48}) {
    const QString path = dir.filePath(nome);
    // A null format lets Qt pick the format by the path's suffix. qFatal is used because a helper
    // that returns a value cannot use QVERIFY.
    if (!test::patternImage(size.width(), size.height()).save(path, formato))
        qFatal("could not write %s", qPrintable(path));
    return path;
}

// A whole JPEG stream, small: what the filing core is given to store.
QByteArray smallJpeg() {
    // Encoded directly, so ImageFiling::file receives ready JPEG bytes without passing through
    // ImageInsertion's decoding.
    return encodeJpeg(test::patternImage(16, 16), JpegSettings{});
}

QString rowOf(test::ExamBench& b, const QString& sqlText, const QVariantList& values) {
    const auto rs = b.dm->multiUseQuery(data::Statement{sqlText, values});
    if (rs.empty())
        return QStringLiteral("<none>");
    QStringList parts;
    for (const QVariant& v : rs.rows.front())
        parts << v.toString();
    return parts.join('|');
}

} // namespace

class TestFiling : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath()); }

    void fileNames_data() {
        QTest::addColumn<QString>("exame");
        QTest::addColumn<QString>("etapa");
        QTest::addColumn<int>("peca");
        QTest::addColumn<int>("ordem");
        QTest::addColumn<QString>("nome");
        // A name is the exam, the stage letter, the piece, the order and ".jpg", with no
        // separators. Reception leaves the piece out, so exam 777 at R, piece 1, order 3 gives
        // 777R3.jpg.
        QTest::newRow("macroscopy piece 2 first image") << "777"
                                                        << "A" << 2 << 1 << "777A21.jpg";
        QTest::newRow("reception leaves the piece out") << "777"
                                                        << "R" << 1 << 3 << "777R3.jpg";
        QTest::newRow("microscopy") << "000123"
                                    << "I" << 3 << 12 << "000123I312.jpg";
        QTest::newRow("conclusion") << "000123"
                                    << "C" << 1 << 1 << "000123C11.jpg";
        QTest::newRow("slash and full stop") << "2024/00.42"
                                             << "A" << 1 << 1 << "2024_00_42A11.jpg";
        // Each of the 14 reserved characters becomes '_', giving 14 underscores before the stage
        // letter.
        QTest::newRow("every reserved character") << ".\"/\\[]|<>+:=;,"
                                                  << "I" << 1 << 2 << "______________I12.jpg";
        // With no separators, piece 1 order 13 and piece 11 order 3 both give 9A113.jpg. Numbering
        // must therefore check names, not only numbers per piece.
        QTest::newRow("piece 1 order 13 meets piece 11 order 3 (a)") << "9"
                                                                     << "A" << 1 << 13 << "9A113.jpg";
        QTest::newRow("piece 1 order 13 meets piece 11 order 3 (b)") << "9"
                                                                     << "A" << 11 << 3 << "9A113.jpg";
    }
    void fileNames() {
        QFETCH(QString, exame);
        QFETCH(QString, etapa);
        QFETCH(int, peca);
        QFETCH(int, ordem);
        QTEST(imageFileName(exame, etapa, peca, ordem), "nome");
    }

    void pathsKeepBackslashesUntilTheDisk() {
        // Stored names use backslashes, as monthFolder yields them. diskPath turns them into '/'
        // only when the disk is touched, fileNameOf keeps the part after the last backslash, and
        // annotationFileOf appends ".tif".
        QCOMPARE(monthFolder(QDate(2024, 5, 3)), QStringLiteral("2024\\05\\"));
        QCOMPARE(diskPath("/lab/imagens/2024\\05\\777A21.jpg"),
                 QStringLiteral("/lab/imagens/2024/05/777A21.jpg"));
        QCOMPARE(fileNameOf("C:\\img\\2024\\05\\777A21.jpg"), QStringLiteral("777A21.jpg"));
        QCOMPARE(annotationFileOf("2024\\05\\f.jpg"), QStringLiteral("2024\\05\\f.jpg.tif"));
    }

    // A root without its final separator is used as it stands: the year joins the folder's name.
    void nomeImagemCreatesTheMonthFolder() {
        test::ExamBench b("2024/0042");
        ImageFiling a(*b.dm, b.settings(), b.dialogs, may2024());
        // With false only the bare name is returned. With true the month folder is prefixed, and
        // the folder is created under the image root.
        QCOMPARE(a.NomeImagem("I", 1, 2, false), QStringLiteral("2024_0042I12.jpg"));
        QCOMPARE(a.NomeImagem("I", 1, 2, true), QStringLiteral("2024\\05\\2024_0042I12.jpg"));
        QVERIFY(QFileInfo(b.lab.imageRoot() + "2024/05").isDir());
        // The root loses its trailing '/': a root R/ becomes R, so the month folder is made as
        // R2024/05 with the year joined to the root's own name.
        const QString withoutSlash = b.lab.imageRoot().chopped(1);
        b.lab.writeIni(b.lab.defaultIni().replace(b.lab.imageRoot(), withoutSlash));
        a.NomeImagem("I", 1, 2, true);
        QVERIFY(QFileInfo(withoutSlash + "2024/05").isDir());
    }

    void filingIntoEachTable_data() {
        QTest::addColumn<QString>("exame");
        QTest::addColumn<QString>("etapa");
        QTest::addColumn<int>("peca");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("row");
        // Each expected row is the query, then the values it should return, all separated by '|'.
        // The test splits them apart again.
        const QString macro = "select PECA, IMMA_NR_IMAGEM, NUMEXAME from IMAGENSMACRO where IMAGEM=?";
        // Piece 2 already has one image in the fixture: count 1, plus one gives order 2, so the
        // name is 000123A22.jpg.
        QTest::newRow("macroscopy piece 2 after one image")
            << "000123"
            << "A" << 2 << "2024\\05\\000123A22.jpg" << macro + "|2|2|000123";
        QTest::newRow("microscopy, slash in the exam number")
            << "2024/0042"
            << "I" << 3 << "2024\\05\\2024_0042I31.jpg"
            << "select PECA, IMMI_NR_IMAGEM, NUMEXAME from IMAGENSMICRO where IMAGEM=?|3|1|2024/0042";
        QTest::newRow("conclusion, full stop in the exam number")
            << "2024.0043"
            << "C" << 1 << "2024\\05\\2024_0043C11.jpg"
            << "select PECA, IMCO_NR_IMAGEM, NUMEXAME from IMAGENSCONC where IMAGEM=?|1|1|2024.0043";
        // Reception files into IMAGENS with TIPO R and leaves the piece out of the name, so its
        // second image is 000123R2.jpg.
        QTest::newRow("second reception image")
            << "000123"
            << "R" << 1 << "2024\\05\\000123R2.jpg"
            << "select PECA, TIPO, NUMEXAME from IMAGENS where IMAGEM=?|1|R|000123";
    }
    void filingIntoEachTable() {
        QFETCH(QString, exame);
        QFETCH(QString, etapa);
        QFETCH(int, peca);
        QFETCH(QString, nome);
        QFETCH(QString, row);
        test::ExamBench b(exame);
        QTemporaryDir sources;
        const QString source = writePhoto(sources, "foto.png", nullptr, {80, 60});
        // With true the chooser is asked (one prompt below). With false, as in
        // anyPictureBecomesJpeg, the picture files as reception piece 1 without asking.
        ImageInsertion insertion(*b.session, true, nullptr, may2024());
        // Records imageFiled emissions. Argument 0 is the stored name relative to the image root,
        // with backslashes.
        QSignalSpy filedSpy(&insertion, &ImageInsertion::imageFiled);
        b.choose(etapa, peca);
        QVERIFY(insertion.InserirImagemEmExame(source));
        QCOMPARE(filedSpy.size(), 1);
        QCOMPARE(filedSpy.at(0).at(0).toString(), nome);
        QCOMPARE(b.dialogs.prompts().size(), size_t(1)); // the chooser only

        const QStringList expected = row.split('|');
        QCOMPARE(rowOf(b, expected.first(), {nome}), expected.mid(1).join('|'));
        // The stored name holds backslashes, so diskPath converts it before the reader opens the
        // file. format() reports what the content is, not what the suffix says.
        QImageReader jpeg(diskPath(b.lab.imageRoot() + nome));
        QCOMPARE(jpeg.format(), QByteArray("jpeg"));
        QCOMPARE(jpeg.read().size(), QSize(80, 60));
    }

    // Whatever the picture and whatever its name says, the stored file is a JPEG named ".jpg".
    void anyPictureBecomesJpeg_data() {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("formato");
        QTest::newRow("bitmap") << "lamina.bmp"
                                << "BMP";
        // A BMP named .jpg shows that decoding goes by content: the source is still read and
        // stored as a real JPEG.
        QTest::newRow("bitmap named .jpg") << "falso.jpg"
                                           << "BMP";
        QTest::newRow("tiff") << "lamina.tif"
                              << "TIFF";
    }
    void anyPictureBecomesJpeg() {
        QFETCH(QString, arquivo);
        QFETCH(QString, formato);
        test::ExamBench b("000777");
        QTemporaryDir sources;
        const QString source = writePhoto(sources, arquivo, qPrintable(formato));
        // The second product variant files as reception, piece 1, without asking.
        ImageInsertion insertion(*b.session, false, nullptr, may2024());
        QVERIFY(insertion.InserirImagemEmExame(source));
        QVERIFY(b.dialogs.prompts().empty());
        // Reception, piece 1 and the first order give 000777R1.jpg, which omits the piece.
        QImageReader jpeg(b.lab.imageRoot() + "2024/05/000777R1.jpg");
        QCOMPARE(jpeg.format(), QByteArray("jpeg"));
        QCOMPARE(jpeg.read().size(), QSize(64, 48));
        QCOMPARE(b.count("select count(*) from IMAGENS where NUMEXAME='000777' and TIPO='R' and PECA=1"), 1);
    }

    // Every filed picture says which exam it belongs to, in XMP that an outside reader (the exiv2
    // tool) shows: exam, stage, piece, order, when, where and by which program, and the exam number as
    // dc:identifier. Nothing of the patient is in the file.
    void filedPictureCarriesItsExamIdentity_data() {
        QTest::addColumn<QString>("exame");
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("formato");
        QTest::addColumn<QString>("etapa");
        QTest::addColumn<int>("peca");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("paciente");
        QTest::newRow("PNG import, macroscopy piece 2") << "000123"
                                                        << "importada.png"
                                                        << "PNG"
                                                        << "A" << 2 << "000123A22.jpg"
                                                        << "Conceição";
        QTest::newRow("bitmap of the video window, reception") << "000777"
                                                               << "video.bmp"
                                                               << "BMP"
                                                               << "R" << 1 << "000777R1.jpg"
                                                               << "Simões";
    }
    void filedPictureCarriesItsExamIdentity() {
        QFETCH(QString, exame);
        QFETCH(QString, arquivo);
        QFETCH(QString, formato);
        QFETCH(QString, etapa);
        QFETCH(int, peca);
        QFETCH(QString, nome);
        QFETCH(QString, paciente);
        test::ExamBench b(exame);
        QTemporaryDir sources;
        const QString source = writePhoto(sources, arquivo, qPrintable(formato), {96, 64});
        b.choose(etapa, peca);
        ImageInsertion insertion(*b.session, true, nullptr, may2024());
        // Taken one second early, so a timestamp stored without milliseconds still falls at or
        // after it.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY(insertion.InserirImagemEmExame(source));
        const QString filed = b.lab.imageRoot() + "2024/05/" + nome;
        QString printed;
        // Returns the XMP tags by name, as printed by the external exiv2 tool. The full printout
        // becomes the failure message below.
        const QMap<QString, QString> xmp = test::xmpByExiv2Tool(filed, &printed);
        QCOMPARE(xmp.value("Xmp.sorvan.exam"), exame);
        QCOMPARE(xmp.value("Xmp.dc.identifier"), exame);
        QCOMPARE(xmp.value("Xmp.sorvan.stage"), etapa);
        QCOMPARE(xmp.value("Xmp.sorvan.piece"), QString::number(peca));
        // The order is the name minus the exam and the stage letter (and the piece digit, unless
        // reception) and minus ".jpg". For example, 000123A22.jpg gives mid(8) = "2.jpg", and so
        // "2". This assumes a one-digit piece.
        QCOMPARE(xmp.value("Xmp.sorvan.order"), nome.mid(exame.size() + (etapa == "R" ? 1 : 2)).chopped(4));
        QCOMPARE(xmp.value("Xmp.sorvan.workstation"), QSysInfo::machineHostName());
        QCOMPARE(xmp.value("Xmp.sorvan.program"), QCoreApplication::applicationName());
        const QDateTime when = QDateTime::fromString(xmp.value("Xmp.sorvan.filed"), Qt::ISODate);
        QVERIFY2(when.isValid() && when >= before && when <= QDateTime::currentDateTime(),
                 qPrintable(printed));
        // The picture is whole, and holds nothing of the patient.
        QCOMPARE(QImageReader(filed).read().size(), QSize(96, 64));
        QFile file(filed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Both encodings are searched, because the patient name could have been written in either
        // one.
        QVERIFY(!bytes.contains(paciente.toUtf8()) && !bytes.contains(paciente.toLatin1()));
    }

    // A camera held turned writes its pixels lying and an EXIF orientation that says how to stand
    // them up (6: a quarter clockwise). The stored file stands upright with no such tag, so that
    // the strip, the editor and every other viewer show the same picture.
    void cameraPictureHeldTurnedIsFiledUpright() {
        test::ExamBench b("000777");
        QTemporaryDir sources;
        QImage lying(64, 48, QImage::Format_RGB32);
        lying.fill(Qt::white);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                lying.setPixel(x, y, qRgb(255, 0, 0)); // the top left corner as the sensor saw it
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(lying.save(&buffer, "JPEG", 95));
        const QString source = sources.filePath("camera.jpg");
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Adds an EXIF orientation of 6 to the otherwise plain JPEG stream.
        f.write(test::withExifOrientation(jpeg, 6));
        f.close();

        ImageInsertion insertion(*b.session, false, nullptr, may2024());
        QVERIFY(insertion.InserirImagemEmExame(source));
        QImageReader stored(b.lab.imageRoot() + "2024/05/000777R1.jpg");
        // With auto-transform on, a remaining orientation tag would show in transformation().
        // TransformationNone together with the 48×64 size proves the pixels were rotated and the
        // tag dropped.
        stored.setAutoTransform(true);
        const QImage upright = stored.read();
        QCOMPARE(stored.transformation(), QImageIOHandler::TransformationNone);
        QCOMPARE(upright.size(), QSize(48, 64));
        // A quarter turn clockwise moves the top-left corner to the top-right, into x 32..47 and y
        // 0..15, so (40, 8) is red. The thresholds allow for JPEG colour loss.
        QVERIFY(qRed(upright.pixel(40, 8)) > 200 && qGreen(upright.pixel(40, 8)) < 60); // now top right
        QVERIFY(qGreen(upright.pixel(8, 8)) > 200);
    }

    // A bitmap that ends early (a copy cut short, a capture written half) is refused with the editor's
    // reason, after a whole picture of the same size and format was filed: nothing of it is filed,
    // and least of all the rows of the previous picture.
    void truncatedPictureIsRefused() {
        test::ExamBench b("000777");
        QTemporaryDir sources;
        // Filed first, so that a row exists which the refused filing must not touch. It has the
        // same size and format as the cut file.
        const QString whole = writePhoto(sources, "inteira.bmp", "BMP", {200, 150});
        ImageInsertion insertion(*b.session, false, nullptr, may2024());
        QVERIFY(insertion.InserirImagemEmExame(whole));

        const QString cut = sources.filePath("cortada.bmp");
        QImage red(200, 150, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(cut, "BMP"));
        QFile f(cut);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Halving the file keeps a BMP header that still announces 200×150, so reading runs out of
        // data partway.
        QVERIFY(f.resize(f.size() / 2));
        f.close();
        b.dialogs.clear();
        QVERIFY(!insertion.InserirImagemEmExame(cut));
        const auto messages = b.dialogs.prompts(ScriptedDialogs::Kind::Message);
        QCOMPARE(messages.size(), size_t(1));
        QCOMPARE(messages[0].title, QStringLiteral("Erro"));
        // The expected reason is wrapped by notInsertedText, and the path appears with native
        // separators.
        QCOMPARE(messages[0].text, notInsertedText(QStringLiteral("Não foi possível abrir a imagem \"%1\": o "
                                                                  "arquivo não é uma imagem reconhecida ou "
                                                                  "está danificado.")
                                                       .arg(QDir::toNativeSeparators(cut))));
        QCOMPARE(b.count("select count(*) from IMAGENS where NUMEXAME='000777'"), 1);
        // 000777R2.jpg is the name the refused picture would have taken, so its absence shows
        // nothing was written.
        QVERIFY(!QFileInfo::exists(b.lab.imageRoot() + "2024/05/000777R2.jpg"));
    }

    // Each refusal leaves the laboratory exactly as it was: no file and no row.
    void refusedFilingWritesNothing_data() {
        QTest::addColumn<QString>("exame");
        QTest::addColumn<bool>("abandona");
        QTest::addColumn<bool>("origemLegivel");
        QTest::addColumn<QString>("mensagem");
        // An empty exam means none is open. The message is the title, a '|', and the start of the
        // text; an empty message means no message is expected.
        QTest::newRow("no exam open") << "" << false << true << "Atenção|" + noExamText();
        QTest::newRow("exam without request row") << "001000" << false << true << "Atenção|" + noExamText();
        QTest::newRow("chooser closed without a choice") << "000123" << true << true << "";
        // Only the start of the text is compared, because details may follow the "\r".
        QTest::newRow("unreadable source")
            << "000123" << false << false << "Erro|Não foi possível fazer inserir a imagem selecionada.\r";
        // The image root names a file, so no folder can be made under it.
        QTest::newRow("image root cannot hold folders")
            << "000123" << false << true
            << "Erro|Não foi possível fazer inserir a imagem selecionada.\r<raiz>";
    }
    void refusedFilingWritesNothing() {
        QFETCH(QString, exame);
        QFETCH(bool, abandona);
        QFETCH(bool, origemLegivel);
        QFETCH(QString, mensagem);
        test::ExamBench b(exame);
        QTemporaryDir sources;
        QString source = writePhoto(sources, "foto.png");
        if (!origemLegivel) {
            QFile f(source);
            // Truncating and writing text leaves a source that exists but is not a picture.
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("not a picture");
        }
        const int rowCount = b.count("select count(*) from IMAGENSMACRO");
        if (mensagem.endsWith("<raiz>")) {
            mensagem.chop(6);
            b.lab.writeIni(b.lab.defaultIni().replace(b.lab.imageRoot(), b.lab.iniPath() + "/"));
        }
        // No fixed Today is given here. That is harmless, since nothing may be written, and the
        // directory walk below covers the whole root.
        ImageInsertion insertion(*b.session, true);
        if (abandona)
            b.dialogs.answerDialog([](QDialog&) { return int(QDialog::Rejected); });
        else
            b.choose("A", 1);
        QVERIFY(!insertion.InserirImagemEmExame(source));

        const auto messages = b.dialogs.prompts(ScriptedDialogs::Kind::Message);
        if (mensagem.isEmpty()) {
            QVERIFY(messages.empty());
        } else {
            QCOMPARE(messages.size(), size_t(1));
            QCOMPARE(messages[0].title, mensagem.section('|', 0, 0));
            QVERIFY2(messages[0].text.startsWith(mensagem.section('|', 1)), qPrintable(messages[0].text));
        }
        QCOMPARE(b.count("select count(*) from IMAGENSMACRO"), rowCount);
        // Any file anywhere under the root fails the test, and the first one found is named in the
        // message.
        QDirIterator files(b.lab.imageRoot(), QDir::Files, QDirIterator::Subdirectories);
        QVERIFY2(!files.hasNext(), qPrintable(files.hasNext() ? files.next() : QString()));
    }

    // Numbers in use are passed over: after image 2 of 3 was removed, the count plus one (3) is held
    // by the remaining image 3; a name registered under another piece is never reused.
    void numberingNeverMeetsARegisteredImage_data() {
        QTest::addColumn<QString>("exame");
        QTest::addColumn<QString>("etapa");
        QTest::addColumn<QString>("preparo");
        QTest::addColumn<int>("peca");
        QTest::addColumn<int>("ordem");
        // Rows 1 and 3 remain: count 2, plus one gives 3, which is already held, so order 4 is
        // filed.
        QTest::newRow("after removing image 2 of 3")
            << "000123"
            << "A"
            << "INSERT INTO IMAGENSMACRO VALUES ('000123', 1, 3, '2024\\05\\000123A13.jpg', NULL);"
               "DELETE FROM IMAGENSMACRO WHERE NUMEXAME='000123' AND PECA=1 AND IMMA_NR_IMAGEM=2;"
            << 1 << 4;
        // Piece 11 has orders 1 and 2: count 2, plus one gives 3. That name, 000123A113.jpg, is
        // held by piece 1 order 13, so order 4 is filed.
        QTest::newRow("piece 11 order 3 meets piece 1 order 13")
            << "000123"
            << "A"
            << "INSERT INTO IMAGENSMACRO VALUES ('000123', 1, 13, '2024\\05\\000123A113.jpg', NULL);"
               "INSERT INTO IMAGENSMACRO VALUES ('000123', 11, 1, '2024\\05\\000123A111.jpg', NULL);"
               "INSERT INTO IMAGENSMACRO VALUES ('000123', 11, 2, '2024\\05\\000123A112.jpg', NULL);"
            << 11 << 4;
        // Both exam numbers become 2024_0042 in names. Name I12 is already a row of exam
        // 2024.0042, so 2024/0042 passes over order 2 and takes 3.
        QTest::newRow("2024.0042 holds the name 2024/0042 would get")
            << "2024/0042"
            << "I"
            << "INSERT INTO IMAGENSMICRO VALUES ('2024.0042', 1, 2, '2024\\05\\2024_0042I12.jpg', NULL);" << 1
            << 3;
    }
    void numberingNeverMeetsARegisteredImage() {
        QFETCH(QString, exame);
        QFETCH(QString, etapa);
        QFETCH(QString, preparo);
        QFETCH(int, peca);
        QFETCH(int, ordem);
        test::ExamBench b(exame);
        // The COMMIT makes the prepared rows visible to the bench's own connection before
        // numbering reads them.
        b.lab.isql(preparo + "COMMIT;\n");
        ImageFiling a(*b.dm, b.settings(), b.dialogs, may2024());
        const auto r = a.file({etapa, peca}, smallJpeg());
        QCOMPARE(r.outcome, Outcome::Filed);
        QCOMPARE(r.order, ordem);
        QVERIFY(b.dialogs.prompts().empty());
        const data::Stage& s = data::stageForLetter(etapa);
        // arg(peca) fills %1 and arg(ordem) fills %2. The four-string arg then fills %3 to %6 in
        // order: stored name, table, exam, order column. The stage's table and column come from
        // stageForLetter.
        QCOMPARE(b.count(QStringLiteral("select count(*) from %4 where NUMEXAME='%5' and PECA=%1 "
                                        "and %6=%2 and IMAGEM='%3'")
                             .arg(peca)
                             .arg(ordem)
                             .arg(r.storedName, s.table, exame, s.orderColumn)),
                 1);
    }

    // What one filing asks of the server: the numbering reads in one transaction, the row in one
    // more. A number already held costs only its own reads, in that same transaction.
    void oneFilingRoundTrips_data() {
        QTest::addColumn<QString>("etapa");
        QTest::addColumn<QString>("preparo");
        QTest::addColumn<int>("transacoes");
        QTest::addColumn<int>("instrucoes");
        // When the next number is free: two transactions (numbering reads, then the row) and four
        // statements.
        QTest::newRow("macroscopy, next number free") << "A"
                                                      << "" << 2 << 4;
        // Reception names leave the piece out: 000123R1.jpg is already registered by piece 1.
        QTest::newRow("reception, first name already registered") << "R"
                                                                  << "" << 2 << 4;
        QTest::newRow("macroscopy, next number held by a row")
            << "A"
            << "INSERT INTO IMAGENSMACRO (NUMEXAME, PECA, IMAGEM, IMMA_NR_IMAGEM) "
               "VALUES ('000123', 2, 'x.jpg', 3);\n"
            << 2 << 5;
    }
    void oneFilingRoundTrips() {
        QFETCH(QString, etapa);
        QFETCH(QString, preparo);
        test::ExamBench b("000123");
        if (!preparo.isEmpty())
            b.lab.isql(preparo + "COMMIT;\n");
        ImageFiling a(*b.dm, b.settings(), b.dialogs, may2024());
        // The counters are cumulative, so only the difference across one file() call is compared.
        const auto before = b.dm->roundTrips();
        QCOMPARE(a.file({etapa, 2}, smallJpeg()).outcome, Outcome::Filed);
        const auto after = b.dm->roundTrips();
        QTEST(after.transactions - before.transactions, "transacoes");
        QTEST(after.statements - before.statements, "instrucoes");
    }

    // Files without row left by interrupted filings (written long ago) never jam the numbering: the
    // filing takes the next number that no row and no file holds, asks nothing, keeps the leftovers
    // untouched and names them in a notice. Filing again does the same.
    void leftoverFilesNeverJamNumbering_data() {
        QTest::addColumn<QStringList>("sobras");
        QTest::addColumn<QString>("primeira");
        QTest::addColumn<QString>("segunda");
        QTest::addColumn<QStringList>("sobrasDeNovo"); // the leftovers the second filing meets
        // The second filing starts at the count plus one (3): past A22, on A23.
        QTest::newRow("one leftover at the next number")
            << QStringList{"000123A22.jpg"} << "2024\\05\\000123A23.jpg"
            << "2024\\05\\000123A24.jpg" << QStringList{};
        // First filing: A22 and A23 are leftovers, so A24 is taken. Second filing starts at 3: A23
        // is a leftover again and A24 is a row, so A25 is taken and A23 is named.
        QTest::newRow("two leftovers in a row")
            << QStringList{"000123A22.jpg", "000123A23.jpg"} << "2024\\05\\000123A24.jpg"
            << "2024\\05\\000123A25.jpg" << QStringList{"000123A23.jpg"};
    }
    void leftoverFilesNeverJamNumbering() {
        QFETCH(QStringList, sobras);
        test::ExamBench b("000123");
        ImageFiling a(*b.dm, b.settings(), b.dialogs, may2024());
        QStringList paths;
        for (const QString& nome : sobras) {
            const QString leftover = b.lab.imageRoot() + "2024/05/" + nome;
            QDir().mkpath(QFileInfo(leftover).path());
            QFile f(leftover);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.write("old");
            QVERIFY(f.flush());
            // Written yesterday: left by an interrupted filing, not a filing in progress.
            QVERIFY(
                f.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
            f.close();
            paths << leftover;
        }
        // Confirms after each filing that no leftover was overwritten.
        const auto readLeftovers = [&] {
            for (const QString& c : paths) {
                QFile f(c);
                QVERIFY(f.open(QIODevice::ReadOnly));
                QCOMPARE(f.readAll(), QByteArray("old"));
            }
        };
        const auto r = a.file({"A", 2}, smallJpeg());
        QCOMPARE(r.outcome, Outcome::Filed);
        QTEST(r.storedName, "primeira");
        QCOMPARE(r.leftovers, paths);
        QCOMPARE(b.dialogs.prompts().size(), size_t(1)); // the notice; no "Substituir" question
        const auto& aviso = b.dialogs.prompts()[0];
        QCOMPARE(aviso.title, QStringLiteral("Atenção"));
        QCOMPARE(aviso.icon, QMessageBox::Warning);
        for (const QString& c : paths)
            QVERIFY2(aviso.text.contains(QDir::toNativeSeparators(c)), qPrintable(aviso.text));
        readLeftovers();

        // The next filing goes on from there; leftovers it still meets are named again.
        b.dialogs.clear();
        const auto r2 = a.file({"A", 2}, smallJpeg());
        QCOMPARE(r2.outcome, Outcome::Filed);
        QTEST(r2.storedName, "segunda");
        QFETCH(QStringList, sobrasDeNovo);
        QStringList again;
        for (const QString& nome : sobrasDeNovo)
            again << b.lab.imageRoot() + "2024/05/" + nome;
        QCOMPARE(r2.leftovers, again);
        QCOMPARE(b.dialogs.prompts().size(), size_t(again.isEmpty() ? 0 : 1));
        for (const auto& p : b.dialogs.prompts()) {
            QCOMPARE(p.title, QStringLiteral("Atenção"));
            QCOMPARE(p.icon, QMessageBox::Warning);
            for (const QString& c : again)
                QVERIFY2(p.text.contains(QDir::toNativeSeparators(c)), qPrintable(p.text));
        }
        readLeftovers();
        // The fixture's piece 2 image plus the two filings make three rows.
        QCOMPARE(b.count("select count(*) from IMAGENSMACRO where NUMEXAME='000123' and PECA=2"), 3);
    }

    // A file without row written a moment ago belongs to another workstation's filing in progress:
    // it is neither offered for replacing nor touched, and the next number is taken.
    void freshFileOfAnotherFilingIsPassedOver() {
        test::ExamBench b("000123");
        ImageFiling a(*b.dm, b.settings(), b.dialogs, may2024());
        // Left with its current modification time, so it looks like a filing in progress rather
        // than a leftover.
        const QString other = b.lab.imageRoot() + "2024/05/000123A22.jpg";
        QDir().mkpath(QFileInfo(other).path());
        QFile f(other);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("theirs");
        f.close();
        const auto r = a.file({"A", 2}, smallJpeg());
        QCOMPARE(r.outcome, Outcome::Filed);
        QCOMPARE(r.storedName, QStringLiteral("2024\\05\\000123A23.jpg"));
        // Unlike old leftovers, a fresh file draws no notice at all.
        QVERIFY(b.dialogs.prompts().empty());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("theirs"));
    }

    // The row is refused (here by a rule of the laboratory's database): the file goes too.
    void refusedRowRemovesTheNewFile() {
        test::ExamBench b("000123");
        // The trigger raises its exception on every IMAGENSCONC insert, so the row fails after the
        // file is written. SET TERM lets isql accept the semicolon inside the trigger body.
        b.lab.isql(
            "CREATE EXCEPTION RECUSADA 'imagem recusada';\n"
            "SET TERM ^ ;\nCREATE TRIGGER RECUSA FOR IMAGENSCONC BEFORE INSERT AS BEGIN EXCEPTION RECUSADA; "
            "END^\nSET TERM ; ^\nCOMMIT;\n");
        QTemporaryDir sources;
        ImageInsertion insertion(*b.session, true, nullptr, may2024());
        QSignalSpy filedSpy(&insertion, &ImageInsertion::imageFiled);
        b.choose("C", 1);
        QVERIFY(!insertion.InserirImagemEmExame(writePhoto(sources, "foto.png")));
        const auto messages = b.dialogs.prompts(ScriptedDialogs::Kind::Message);
        QCOMPARE(messages.size(), size_t(1));
        // The message begins with the failed statement and carries the database's exception text.
        QVERIFY(messages[0].text.startsWith("Não foi possível executar o script:\rinsert into IMAGENSCONC"));
        QVERIFY(messages[0].text.contains("imagem recusada"));
        // 000123C11.jpg is the name this filing would write, so its absence shows the new file was
        // removed.
        QVERIFY(!QFileInfo::exists(b.lab.imageRoot() + "2024/05/000123C11.jpg"));
        // No imageFiled emission occurs, so the strip is never told of a picture that was not
        // kept.
        QCOMPARE(filedSpy.size(), 0);
    }
};

QTEST_MAIN(TestFiling)
#include "test_filing.moc"
