// Eight workstations filing into one exam, stage and piece at once over one Firebird server, each a
// process of its own (scale_filer) going through the filing core both programs share.
#include "catalogue/filing/names.h"
#include "tests/scale/filers.h"
#include "tests/support/exambench.h"
#include "tests/support/fixtures.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <memory>
#include <vector>

using namespace sorvan;
using sorvan::test::FilingReport;
using sorvan::test::Fleet;

namespace {

const QString kExam = QStringLiteral("000888");
const QString kStage = QStringLiteral("A");
constexpr int kPiece = 1;

// The comment the filer put in the file ("<filer> <filing>"); empty when there is none (a file cut
// short by a killed filer).
QString commentOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray d = f.readAll();
    if (d.size() < 6 || !d.startsWith("\xFF\xD8\xFF\xFE"))
        return {};
    const int length = (uchar(d[4]) << 8) | uchar(d[5]);
    if (length < 2 || d.size() < 4 + length)
        return {};
    return QString::fromUtf8(d.mid(6, length - 2));
}

// The start of the stored file names of one macroscopy piece of the exam: "000888A1".
QString prefixOf(int piece) {
    return kExam + kStage + QString::number(piece);
}

// Whether `path` names a file of macroscopy piece `piece` (the pieces the tests use never make one
// piece's prefix the start of another's).
bool ofPiece(const QString& path, int piece) {
    return QFileInfo(path).fileName().startsWith(prefixOf(piece));
}

// The order number in a stored file name of the exam's macroscopy piece: "000888A1<order>.jpg".
int orderOfFile(const QString& path, int piece = kPiece) {
    const QString nome = QFileInfo(path).completeBaseName();
    const QString prefix = prefixOf(piece);
    return nome.startsWith(prefix) ? nome.mid(prefix.size()).toInt() : 0;
}

} // namespace

class TestScale : public QObject {
    Q_OBJECT

    std::unique_ptr<test::FirebirdServer> m_server;
    std::unique_ptr<test::ExamBench> m_station;
    QString m_picture;
    // Every filing reported so far, by the file's path.
    QMap<QString, FilingReport> m_reported;

    QString imageRoot() const { return m_station->lab.imageRoot(); }

    test::FilingTarget target(int piece = kPiece) const {
        return {
            m_server->address(m_station->lab.databasePath()), imageRoot(), kExam, kStage, piece, m_picture};
    }
    Fleet start(const QString& prefix, int filers, int count, int piece = kPiece) const {
        return test::startFleet(prefix, filers, count, target(piece));
    }

    void keepReports(const Fleet& fleet) {
        for (const auto& f : fleet)
            for (const FilingReport& a : f->filings())
                m_reported.insert(a.path, a);
    }

    // The rows and image files of one piece of the exam agree: order numbers are never shared, every
    // row has its file and that file was written by the filing that registered it, every reported
    // filing is in its own file, and every file has its row. A filer killed midway (`killed`) may
    // leave one file without row and one filing registered that it never got to report; nothing else
    // may be left. Order numbers held by rows and leftovers run from 1 without a gap. The leftovers
    // found are returned in `leftovers`, the number of rows never reported in `unreportedRows`.
    QString check(const QString& killed = {}, QStringList* leftovers = nullptr, int piece = kPiece,
                  int* unreportedRows = nullptr) {
        const int leftoversAllowed = killed.isEmpty() ? 0 : 1;
        int unreported = 0;
        const auto rs = m_station->dm->multiUseQuery(
            data::Statement{QStringLiteral("select IMMA_NR_IMAGEM, IMAGEM from IMAGENSMACRO where NUMEXAME=? "
                                           "and PECA=?"),
                            {kExam, piece}});
        QMap<int, QString> orders; // order → path
        for (const auto& row : rs.rows) {
            const int order = row.at(0).toInt();
            const QString path = catalogue::diskPath(imageRoot() + row.at(1).toString());
            if (orders.contains(order))
                return QStringLiteral("order %1 registered twice").arg(order);
            orders.insert(order, path);
            if (!QFileInfo::exists(path))
                return QStringLiteral("row %1 has no file %2").arg(order).arg(path);
            if (orderOfFile(path, piece) != order)
                return QStringLiteral("row %1 names %2").arg(order).arg(path);
            if (QImage(path).isNull())
                return QStringLiteral("%1 is not a whole picture").arg(path);
            const auto a = m_reported.constFind(path);
            const QString writer = commentOf(path);
            if (a != m_reported.cend() &&
                (a->order != order || writer != a->filer + QLatin1Char(' ') + QString::number(a->filing)))
                return QStringLiteral("%1 reported by %2 %3 as order %4, holds \"%5\" as order %6")
                    .arg(path, a->filer)
                    .arg(a->filing)
                    .arg(a->order)
                    .arg(writer)
                    .arg(order);
            if (a == m_reported.cend() &&
                (killed.isEmpty() || !writer.startsWith(killed + QLatin1Char(' ')) || ++unreported > 1))
                return QStringLiteral("row %1 (%2, \"%3\") was never reported").arg(order).arg(path, writer);
        }
        for (const FilingReport& a : m_reported)
            if (ofPiece(a.path, piece) && orders.value(a.order) != a.path)
                return QStringLiteral("%1 %2 reported order %3 in %4, which no row holds")
                    .arg(a.filer)
                    .arg(a.filing)
                    .arg(a.order)
                    .arg(a.path);

        QStringList withoutRow;
        QDirIterator it(imageRoot(), {QStringLiteral("*")}, QDir::Files, QDirIterator::Subdirectories);
        QSet<QString> writers;
        while (it.hasNext()) {
            const QString path = it.next();
            if (!ofPiece(path, piece))
                continue;
            const int order = orderOfFile(path, piece);
            if (orders.value(order) != path) {
                withoutRow << path;
                continue;
            }
            const QString writer = commentOf(path);
            if (writers.contains(writer))
                return QStringLiteral("two files written by \"%1\"").arg(writer);
            writers.insert(writer);
        }
        if (withoutRow.size() > leftoversAllowed)
            return QStringLiteral("files without row: %1").arg(withoutRow.join(QStringLiteral(", ")));
        QSet<int> held(orders.keyBegin(), orders.keyEnd());
        for (const QString& s : withoutRow) {
            const int order = orderOfFile(s, piece);
            if (order <= 0 || held.contains(order))
                return QStringLiteral("leftover %1 shares its number with a row").arg(s);
            held.insert(order);
        }
        for (int n = 1; n <= int(held.size()); ++n)
            if (!held.contains(n))
                return QStringLiteral("order %1 skipped (%2 numbers held)").arg(n).arg(held.size());
        if (leftovers)
            *leftovers = withoutRow;
        if (unreportedRows)
            *unreportedRows = unreported;
        return {};
    }

private slots:
    void initTestCase() {
        data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath());
        m_server = std::make_unique<test::FirebirdServer>();
        QVERIFY2(m_server->valid(), qPrintable(m_server->error()));
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        m_station = std::make_unique<test::ExamBench>(kExam, m_server.get());
        QVERIFY(m_station->lab.valid());
        QVERIFY(m_station->dm->quDadosGerais());
        QCOMPARE(m_station->count("select count(*) from IMAGENSMACRO where NUMEXAME='000888'"), 0);
        // A small picture: the test is about numbering and files, not about encoding time.
        m_picture = m_station->lab.programFolder() + QStringLiteral("/origem.jpg");
        QVERIFY(test::patternImage(48, 32).save(m_picture, "JPG"));
    }

    void cleanupTestCase() {
        m_station.reset();
        m_server.reset();
    }

    void eightWorkstationsFileIntoOnePieceAtOnce() {
        Fleet fleet = start(QStringLiteral("f"), 8, 50);
        QVERIFY(test::startTogether(fleet));
        QVERIFY(test::waitForFleet(fleet));
        keepReports(fleet);
        for (const auto& f : fleet) {
            QVERIFY2(f->succeeded(), qPrintable(f->transcript()));
            QCOMPARE(f->filings().size(), size_t(50));
        }
        QCOMPARE(m_reported.size(), 400);
        const QString error = check();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // A workstation that dies in the middle of a filing (power cut, killed program) leaves at most
    // its one file without row; the others, and the ones that come after, go on numbering. One filer
    // of eight is killed inside its fourth filing, at each step of the filing in turn, each into a
    // piece of its own: with a free number found (nothing is left), with its file written and no row
    // (the file is left, and kept), with its row registered and the filing not reported (the row
    // stays with its file).
    void aFilerKilledAtEachStepOfFiling_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("piece");
        QTest::addColumn<bool>("leftover");
        QTest::addColumn<bool>("unreportedRow");
        QTest::newRow("free number found") << "numerada" << 3 << false << false;
        QTest::newRow("file written, no row") << "gravada" << 4 << true << false;
        QTest::newRow("row registered, not reported") << "registrada" << 5 << false << true;
    }
    void aFilerKilledAtEachStepOfFiling() {
        QFETCH(QString, step);
        QFETCH(int, piece);
        QFETCH(bool, leftover);
        QFETCH(bool, unreportedRow);
        constexpr size_t kVictim = 2;
        Fleet fleet;
        for (size_t i = 0; i < 8; ++i)
            fleet.push_back(std::make_unique<test::Filer>(
                QStringLiteral("k%1p%2").arg(i + 1).arg(piece), 10, target(piece),
                i == kVictim ? QStringList{QStringLiteral("--stop=4:") + step} : QStringList{}));
        QVERIFY(test::startTogether(fleet));
        test::Filer& victim = *fleet[kVictim];
        QVERIFY2(QTest::qWaitFor([&] { return !victim.halt().isEmpty() || victim.finished(); },
                                 test::kFilersEndMs),
                 qPrintable(victim.transcript()));
        QVERIFY2(!victim.halt().isEmpty(), qPrintable(victim.transcript()));
        const QString haltedAt = victim.halt().section(QLatin1Char(' '), 4);
        victim.kill();
        victim.waitForExit();
        QVERIFY(test::waitForFleet(fleet));
        keepReports(fleet);
        for (const auto& f : fleet)
            if (f.get() != &victim)
                QVERIFY2(f->succeeded(), qPrintable(f->transcript()));
        QCOMPARE(victim.filings().size(), size_t(3));
        QStringList leftovers;
        int unreported = 0;
        QString error = check(victim.name(), &leftovers, piece, &unreported);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(leftovers, leftover ? QStringList{haltedAt} : QStringList{});
        QCOMPARE(unreported, unreportedRow ? 1 : 0);
        // Written whole before the kill, the victim's file holds its own picture. (A number found and
        // never written is free for the others, and one of them may well have taken it.)
        if (leftover || unreportedRow)
            QCOMPARE(commentOf(haltedAt), victim.name() + QStringLiteral(" 4"));
        QByteArray leftoverBefore;
        if (leftover) {
            QFile f(haltedAt);
            QVERIFY(f.open(QIODevice::ReadOnly));
            leftoverBefore = f.readAll();
        }
        const int highestBefore = m_station->count(
            QStringLiteral("select max(IMMA_NR_IMAGEM) from IMAGENSMACRO where NUMEXAME='000888' and PECA=%1")
                .arg(piece));

        // The next filings carry on from there; a leftover is kept as it was.
        Fleet after = start(QStringLiteral("d%1p").arg(piece), 2, 5, piece);
        QVERIFY(test::startTogether(after));
        QVERIFY(test::waitForFleet(after));
        keepReports(after);
        for (const auto& f : after) {
            QVERIFY2(f->succeeded(), qPrintable(f->transcript()));
            for (const FilingReport& a : f->filings())
                QVERIFY2(a.order > highestBefore, qPrintable(QString::number(a.order)));
        }
        error = check(victim.name(), nullptr, piece);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        if (leftover) {
            QFile f(haltedAt);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), leftoverBefore);
        }
    }

    // The connection goes while the commit of the image row is under way, after the row got in: the
    // filing is reported as failed, but the file stays with its row. Two triggers stage it: the row
    // is registered by a transaction of its own (so it stays whatever becomes of the filer's), and the
    // filer's own commit then runs until the server is stopped, so its answer never comes.
    void aCommitWhoseAnswerIsLostKeepsTheFileOfItsRow() {
        auto& dm = *m_station->dm;
        QVERIFY(dm.ExecutaSQL(data::Statement{
            QStringLiteral(
                "create trigger RESPOSTA_PERDIDA_LINHA for IMAGENSMACRO active before insert position 0 as\n"
                "declare x integer;\n"
                "begin\n"
                "  if (new.PECA = 2 and rdb$get_context('USER_SESSION', 'AUTONOMA') is null) then\n"
                "  begin\n"
                "    x = rdb$set_context('USER_SESSION', 'AUTONOMA', '1');\n"
                "    in autonomous transaction do\n"
                "      insert into IMAGENSMACRO (NUMEXAME, PECA, IMAGEM, IMMA_NR_IMAGEM)\n"
                "        values (new.NUMEXAME, new.PECA, new.IMAGEM, new.IMMA_NR_IMAGEM);\n"
                "    x = rdb$set_context('USER_SESSION', 'AUTONOMA', null);\n"
                "    x = rdb$set_context('USER_TRANSACTION', 'RESPOSTA_PERDIDA', '1');\n"
                "    new.PECA = -2;\n"
                "  end\n"
                "end"),
            {}}));
        QVERIFY(dm.ExecutaSQL(data::Statement{
            QStringLiteral(
                "create trigger RESPOSTA_PERDIDA_COMMIT active on transaction commit position 0 as\n"
                "declare i bigint = 0;\n"
                "begin\n"
                "  if (rdb$get_context('USER_TRANSACTION', 'RESPOSTA_PERDIDA') = '1') then\n"
                "    while (i < 100000000000) do i = i + 1;\n"
                "end"),
            {}}));

        Fleet fleet = test::startFleet(
            QStringLiteral("p"), 1, 1,
            {m_server->address(m_station->lab.databasePath()), imageRoot(), kExam, kStage, 2, m_picture});
        QVERIFY(test::startTogether(fleet));
        const QString rowsQuery =
            QStringLiteral("select IMAGEM from IMAGENSMACRO where NUMEXAME='000888' and PECA=2");
        QVERIFY(QTest::qWaitFor(
            [&] {
                return !dm.multiUseQuery(data::Statement{rowsQuery, {}}).empty();
            },
            test::kFilersEndMs));
        m_server->stop();
        QVERIFY(test::waitForFleet(fleet));
        QVERIFY2(fleet.front()->transcript().contains(QStringLiteral("falha p1 1 ")),
                 qPrintable(fleet.front()->transcript()));

        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        const auto rs = dm.multiUseQuery(data::Statement{rowsQuery, {}});
        QCOMPARE(rs.rows.size(), size_t(1));
        const QString path = catalogue::diskPath(imageRoot() + rs.rows.front().at(0).toString());
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
        QCOMPARE(commentOf(path), QStringLiteral("p1 1"));
    }
};

QTEST_MAIN(TestScale)
#include "test_scale.moc"
