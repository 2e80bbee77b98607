#pragma once

// Running several scale_filer processes at once (the scale test and bench/bench_scale).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <memory>
#include <vector>

namespace sorvan::test {

// Generous bounds for a loaded 2-core machine; a run normally takes seconds.
constexpr int kFilersProntosMs = 120000;
constexpr int kFilersFimMs = 600000;

// Where the filers file, and what.
struct AlvoArquivamento {
    QString banco; // connection text of the database on the server
    QString raiz;  // image root, with its final separator
    QString exame;
    QString etapa;
    int peca = 1;
    QString origem; // the picture each filing encodes
};

// One filing a filer reported.
struct Arquivada {
    QString filer;
    int vez = 0;
    int ordem = 0;
    double jpegMs = 0;
    double nucleoMs = 0;
    QString caminho;
};

// One running scale_filer (started with --wait), its output read as it comes.
class Filer {
public:
    Filer(const QString& nome, int vezes, const AlvoArquivamento& alvo) : m_nome(nome) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_USER"), QStringLiteral("sysdba"));
        env.insert(QStringLiteral("ISC_PASSWORD"), QStringLiteral("tulipbook"));
        m_processo.setProcessEnvironment(env);
        m_processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_processo, &QProcess::readyReadStandardOutput, [this] { ler(); });
        m_processo.start(QCoreApplication::applicationDirPath() + QStringLiteral("/scale_filer"),
                         {alvo.banco, alvo.raiz, alvo.exame, alvo.etapa, QString::number(alvo.peca),
                          QString::number(vezes), alvo.origem, nome, QStringLiteral("--wait")});
    }
    ~Filer() {
        if (m_processo.state() != QProcess::NotRunning) {
            m_processo.kill();
            m_processo.waitForFinished(kFilersFimMs);
        }
    }
    Filer(const Filer&) = delete;
    Filer& operator=(const Filer&) = delete;

    const QString& nome() const { return m_nome; }
    bool pronto() const { return m_linhas.contains(QStringLiteral("pronto")); }
    void comecar() { m_processo.write("\n"); }
    // Its last line, "fim …", has come (the process may still be releasing the database).
    bool acabou() const { return !m_linhas.isEmpty() && m_linhas.back().startsWith(QLatin1String("fim ")); }
    bool terminou() const { return m_processo.state() == QProcess::NotRunning; }
    bool saiuBem() const {
        return terminou() && m_processo.exitStatus() == QProcess::NormalExit && m_processo.exitCode() == 0;
    }
    void matar() { m_processo.kill(); }
    void esperarFim() { m_processo.waitForFinished(kFilersFimMs); }
    // The output so far, for a failure message.
    QString relato() const { return m_nome + QStringLiteral(": ") + m_linhas.join(QStringLiteral(" / ")); }

    std::vector<Arquivada> arquivadas() const {
        std::vector<Arquivada> r;
        for (const QString& l : m_linhas) {
            const QStringList p = l.split(QLatin1Char(' '));
            if (p.size() >= 7 && p[0] == QLatin1String("arquivada"))
                r.push_back({p[1], p[2].toInt(), p[3].toInt(), p[4].toDouble(), p[5].toDouble(),
                             p.mid(6).join(QLatin1Char(' '))});
        }
        return r;
    }

    // Takes in what the process wrote and was not read yet.
    void ler() {
        m_resto += m_processo.readAllStandardOutput();
        qsizetype fim;
        while ((fim = m_resto.indexOf('\n')) >= 0) {
            m_linhas << QString::fromUtf8(m_resto.left(fim));
            m_resto.remove(0, fim + 1);
        }
    }

private:
    QString m_nome;
    QProcess m_processo;
    QByteArray m_resto;
    QStringList m_linhas;
};

using Frota = std::vector<std::unique_ptr<Filer>>;

// `filers` filers named prefix1, prefix2, …, each to file `vezes` times.
inline Frota iniciarFrota(const QString& prefixo, int filers, int vezes, const AlvoArquivamento& alvo) {
    Frota frota;
    for (int i = 0; i < filers; ++i)
        frota.push_back(std::make_unique<Filer>(prefixo + QString::number(i + 1), vezes, alvo));
    return frota;
}

// Waits until every filer has attached and opened the exam, then lets them all go at once. False
// when one ended or did not get ready in time.
inline bool comecarJuntos(Frota& frota) {
    // Ends early when a filer died; that one is then not ready.
    (void)QTest::qWaitFor(
        [&] {
            for (const auto& f : frota)
                if (!f->pronto() && !f->terminou())
                    return false;
            return true;
        },
        kFilersProntosMs);
    for (const auto& f : frota)
        if (!f->pronto())
            return false;
    for (const auto& f : frota)
        f->comecar();
    return true;
}

// Waits until every filer has ended (`processo`) or printed its last line.
inline bool esperarFrota(const Frota& frota, bool processo = true) {
    const bool fim = QTest::qWaitFor(
        [&] {
            for (const auto& f : frota)
                if (!f->terminou() && (processo || !f->acabou()))
                    return false;
            return true;
        },
        kFilersFimMs);
    for (const auto& f : frota)
        f->ler();
    return fim;
}

} // namespace sorvan::test
