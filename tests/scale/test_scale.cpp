// Eight workstations filing into one exam, stage and piece at once over one Firebird server, each a
// process of its own (scale_filer) going through the filing core both programs share.
#include "catalogue/filing/nomes.h"
#include "tests/catalogue/bancada.h"
#include "tests/scale/filers.h"
#include "tests/support/fixtures.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <memory>
#include <vector>

using namespace sorvan;
using sorvan::test::Arquivada;
using sorvan::test::Frota;

namespace {

const QString kExame = QStringLiteral("000888");
const QString kEtapa = QStringLiteral("A");
constexpr int kPeca = 1;

// The comment the filer put in the file ("<filer> <filing>"); empty when there is none (a file cut
// short by a killed filer).
QString comentario(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray d = f.readAll();
    if (d.size() < 6 || !d.startsWith("\xFF\xD8\xFF\xFE"))
        return {};
    const int tamanho = (uchar(d[4]) << 8) | uchar(d[5]);
    if (tamanho < 2 || d.size() < 4 + tamanho)
        return {};
    return QString::fromUtf8(d.mid(6, tamanho - 2));
}

// The order number in a stored file name of the exam's macroscopy piece: "000888A1<order>.jpg".
int ordemDoArquivo(const QString& caminho) {
    const QString nome = QFileInfo(caminho).completeBaseName();
    const QString prefixo = kExame + kEtapa + QString::number(kPeca);
    return nome.startsWith(prefixo) ? nome.mid(prefixo.size()).toInt() : 0;
}

} // namespace

class TestScale : public QObject {
    Q_OBJECT

    std::unique_ptr<test::FirebirdServer> m_servidor;
    std::unique_ptr<test::Bancada> m_bancada;
    QString m_origem;
    // Every filing reported so far, by the file's path.
    QMap<QString, Arquivada> m_reportadas;

    QString raiz() const { return m_bancada->lab.imageRoot(); }

    Frota iniciar(const QString& prefixo, int filers, int vezes) const {
        return test::iniciarFrota(
            prefixo, filers, vezes,
            {m_servidor->address(m_bancada->lab.databasePath()), raiz(), kExame, kEtapa, kPeca, m_origem});
    }

    void guardarReportadas(const Frota& frota) {
        for (const auto& f : frota)
            for (const Arquivada& a : f->arquivadas())
                m_reportadas.insert(a.caminho, a);
    }

    // The exam's rows and image files agree: order numbers are never shared, every row has its file
    // and that file was written by the filing that registered it, every reported filing is in its
    // own file, and every file has its row. A filer killed midway (`morto`) may leave one file
    // without row and one filing registered that it never got to report; nothing else may be left.
    // Order numbers held by rows and leftovers run from 1 without a gap. The leftovers found are
    // returned in `sobras`.
    QString conferir(const QString& morto = {}, QStringList* sobras = nullptr) {
        const int sobrasPermitidas = morto.isEmpty() ? 0 : 1;
        int semRelato = 0;
        const auto rs = m_bancada->dm->consultaMultiUso(
            data::Statement{QStringLiteral("select IMMA_NR_IMAGEM, IMAGEM from IMAGENSMACRO where NUMEXAME=? "
                                           "and PECA=?"),
                            {kExame, kPeca}});
        QMap<int, QString> ordens; // order → path
        for (const auto& row : rs.rows) {
            const int ordem = row.at(0).toInt();
            const QString caminho = catalogue::caminhoNoDisco(raiz() + row.at(1).toString());
            if (ordens.contains(ordem))
                return QStringLiteral("order %1 registered twice").arg(ordem);
            ordens.insert(ordem, caminho);
            if (!QFileInfo::exists(caminho))
                return QStringLiteral("row %1 has no file %2").arg(ordem).arg(caminho);
            if (ordemDoArquivo(caminho) != ordem)
                return QStringLiteral("row %1 names %2").arg(ordem).arg(caminho);
            if (QImage(caminho).isNull())
                return QStringLiteral("%1 is not a whole picture").arg(caminho);
            const auto a = m_reportadas.constFind(caminho);
            const QString autor = comentario(caminho);
            if (a != m_reportadas.cend() &&
                (a->ordem != ordem || autor != a->filer + QLatin1Char(' ') + QString::number(a->vez)))
                return QStringLiteral("%1 reported by %2 %3 as order %4, holds \"%5\" as order %6")
                    .arg(caminho, a->filer)
                    .arg(a->vez)
                    .arg(a->ordem)
                    .arg(autor)
                    .arg(ordem);
            if (a == m_reportadas.cend() &&
                (morto.isEmpty() || !autor.startsWith(morto + QLatin1Char(' ')) || ++semRelato > 1))
                return QStringLiteral("row %1 (%2, \"%3\") was never reported")
                    .arg(ordem)
                    .arg(caminho, autor);
        }
        for (const Arquivada& a : m_reportadas)
            if (ordens.value(a.ordem) != a.caminho)
                return QStringLiteral("%1 %2 reported order %3 in %4, which no row holds")
                    .arg(a.filer)
                    .arg(a.vez)
                    .arg(a.ordem)
                    .arg(a.caminho);

        QStringList semLinha;
        QDirIterator it(raiz(), {QStringLiteral("*")}, QDir::Files, QDirIterator::Subdirectories);
        QSet<QString> autores;
        while (it.hasNext()) {
            const QString caminho = it.next();
            const int ordem = ordemDoArquivo(caminho);
            if (ordens.value(ordem) != caminho) {
                semLinha << caminho;
                continue;
            }
            const QString autor = comentario(caminho);
            if (autores.contains(autor))
                return QStringLiteral("two files written by \"%1\"").arg(autor);
            autores.insert(autor);
        }
        if (semLinha.size() > sobrasPermitidas)
            return QStringLiteral("files without row: %1").arg(semLinha.join(QStringLiteral(", ")));
        QSet<int> ocupadas(ordens.keyBegin(), ordens.keyEnd());
        for (const QString& s : semLinha) {
            const int ordem = ordemDoArquivo(s);
            if (ordem <= 0 || ocupadas.contains(ordem))
                return QStringLiteral("leftover %1 shares its number with a row").arg(s);
            ocupadas.insert(ordem);
        }
        for (int n = 1; n <= int(ocupadas.size()); ++n)
            if (!ocupadas.contains(n))
                return QStringLiteral("order %1 skipped (%2 numbers held)").arg(n).arg(ocupadas.size());
        if (sobras)
            *sobras = semLinha;
        return {};
    }

private slots:
    void initTestCase() {
        data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath());
        m_servidor = std::make_unique<test::FirebirdServer>();
        QVERIFY2(m_servidor->valid(), qPrintable(m_servidor->error()));
        QVERIFY2(m_servidor->start(), qPrintable(m_servidor->error()));
        m_bancada = std::make_unique<test::Bancada>(kExame, m_servidor.get());
        QVERIFY(m_bancada->lab.valid());
        QVERIFY(m_bancada->dm->quDadosGerais());
        QCOMPARE(m_bancada->contar("select count(*) from IMAGENSMACRO where NUMEXAME='000888'"), 0);
        // A small picture: the test is about numbering and files, not about encoding time.
        m_origem = m_bancada->lab.programFolder() + QStringLiteral("/origem.jpg");
        QVERIFY(test::patternImage(48, 32).save(m_origem, "JPG"));
    }

    void cleanupTestCase() {
        m_bancada.reset();
        m_servidor.reset();
    }

    void eightWorkstationsFileIntoOnePieceAtOnce() {
        Frota frota = iniciar(QStringLiteral("f"), 8, 50);
        QVERIFY(test::comecarJuntos(frota));
        QVERIFY(test::esperarFrota(frota));
        guardarReportadas(frota);
        for (const auto& f : frota) {
            QVERIFY2(f->saiuBem(), qPrintable(f->relato()));
            QCOMPARE(f->arquivadas().size(), size_t(50));
        }
        QCOMPARE(m_reportadas.size(), 400);
        const QString erro = conferir();
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
    }

    // A workstation that dies in the middle of a filing (power cut, killed program) leaves at most
    // its one file without row; the others, and the ones that come after, go on numbering.
    void aFilerKilledMidwayLeavesNoRowWithoutItsFile() {
        auto* sorte = QRandomGenerator::global();
        const int vitima = int(sorte->bounded(8));
        const int depoisDe = int(sorte->bounded(21));
        const int atrasoMs = int(sorte->bounded(25));
        qInfo("killing filer k%d after %d filings and %d ms", vitima + 1, depoisDe, atrasoMs);

        Frota frota = iniciar(QStringLiteral("k"), 8, 25);
        QVERIFY(test::comecarJuntos(frota));
        test::Filer& alvo = *frota[size_t(vitima)];
        QVERIFY(QTest::qWaitFor([&] { return int(alvo.arquivadas().size()) >= depoisDe || alvo.terminou(); },
                                test::kFilersFimMs));
        QThread::msleep(ulong(atrasoMs));
        alvo.matar();
        alvo.esperarFim();
        QVERIFY(test::esperarFrota(frota));
        guardarReportadas(frota);
        for (const auto& f : frota)
            if (f.get() != &alvo)
                QVERIFY2(f->saiuBem(), qPrintable(f->relato()));
        QStringList sobras;
        QString erro = conferir(alvo.nome(), &sobras);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QByteArray sobraAntes;
        if (!sobras.isEmpty()) {
            QFile f(sobras.front());
            QVERIFY(f.open(QIODevice::ReadOnly));
            sobraAntes = f.readAll();
        }
        const int maiorAntes = m_bancada->contar(
            "select max(IMMA_NR_IMAGEM) from IMAGENSMACRO where NUMEXAME='000888' and PECA=1");

        // The next filings carry on from there; a leftover is kept as it was.
        Frota depois = iniciar(QStringLiteral("d"), 2, 5);
        QVERIFY(test::comecarJuntos(depois));
        QVERIFY(test::esperarFrota(depois));
        guardarReportadas(depois);
        for (const auto& f : depois) {
            QVERIFY2(f->saiuBem(), qPrintable(f->relato()));
            for (const Arquivada& a : f->arquivadas())
                QVERIFY2(a.ordem > maiorAntes, qPrintable(QString::number(a.ordem)));
        }
        erro = conferir(alvo.nome());
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        if (!sobras.isEmpty()) {
            QFile f(sobras.front());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), sobraAntes);
        }
    }

    // The connection goes while the commit of the image row is under way, after the row got in: the
    // filing is reported as failed, but the file stays with its row. Two triggers stage it: the row
    // is registered by a transaction of its own (so it stays whatever becomes of the filer's), and the
    // filer's own commit then runs until the server is stopped, so its answer never comes.
    void aCommitWhoseAnswerIsLostKeepsTheFileOfItsRow() {
        auto& dm = *m_bancada->dm;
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

        Frota frota = test::iniciarFrota(
            QStringLiteral("p"), 1, 1,
            {m_servidor->address(m_bancada->lab.databasePath()), raiz(), kExame, kEtapa, 2, m_origem});
        QVERIFY(test::comecarJuntos(frota));
        const QString linhas =
            QStringLiteral("select IMAGEM from IMAGENSMACRO where NUMEXAME='000888' and PECA=2");
        QVERIFY(QTest::qWaitFor(
            [&] {
                return !dm.consultaMultiUso(data::Statement{linhas, {}}).empty();
            },
            test::kFilersFimMs));
        m_servidor->stop();
        QVERIFY(test::esperarFrota(frota));
        QVERIFY2(frota.front()->relato().contains(QStringLiteral("falha p1 1 ")),
                 qPrintable(frota.front()->relato()));

        QVERIFY2(m_servidor->start(), qPrintable(m_servidor->error()));
        const auto rs = dm.consultaMultiUso(data::Statement{linhas, {}});
        QCOMPARE(rs.rows.size(), size_t(1));
        const QString caminho = catalogue::caminhoNoDisco(raiz() + rs.rows.front().at(0).toString());
        QVERIFY2(!QImage(caminho).isNull(), qPrintable(caminho));
        QCOMPARE(comentario(caminho), QStringLiteral("p1 1"));
    }
};

QTEST_MAIN(TestScale)
#include "test_scale.moc"
