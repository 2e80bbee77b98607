#include "catalogue/filing/imagefiling.h"

#include "catalogue/filing/names.h"
#include "data/db/dmvelmoimage.h"
#include "data/db/stages.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sorvan::catalogue {

namespace {

// A guard against a runaway search for a free number (a corrupt table, a folder full of leftovers).
constexpr int kMaximoTentativas = 10000;

// A file without row that was written this recently is taken for another workstation's filing whose
// row is about to be registered, not for a leftover: it is passed over, never offered for replacing.
constexpr qint64 kArquivamentoEmCursoSegundos = 60;

bool arquivamentoEmCurso(const QString& caminho) {
    return QFileInfo(caminho).lastModified().secsTo(QDateTime::currentDateTime()) <
           kArquivamentoEmCursoSegundos;
}

enum class Criacao { Criado, Existe, Falhou };

// Creates the file only if nothing is there yet, and writes it whole; a partial file is removed.
Criacao criarExclusivo(const QString& caminho, const QByteArray& conteudo, QString* erro) {
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (QFileInfo::exists(caminho))
            return Criacao::Existe;
        *erro = f.errorString();
        return Criacao::Falhou;
    }
    if (f.write(conteudo) != conteudo.size() || !f.flush()) {
        *erro = f.errorString();
        f.close();
        f.remove();
        return Criacao::Falhou;
    }
    f.close();
    if (f.error() != QFileDevice::NoError) {
        *erro = f.errorString();
        f.remove();
        return Criacao::Falhou;
    }
    return Criacao::Criado;
}

} // namespace

ImageFiling::ImageFiling(data::TdmVelmoImage& dm, data::VelmoSettings settings, Dialogs& dialogs, Hoje hoje)
    : m_dm(dm), m_settings(std::move(settings)), m_dialogs(dialogs), m_hoje(std::move(hoje)) {}

QDate ImageFiling::hoje() const {
    return m_hoje ? m_hoje() : QDate::currentDate();
}

QString ImageFiling::DiretorioImagens() const {
    return m_settings.caminhoImagens();
}

int ImageFiling::QtdImagens(const QString& etapa, int peca) const {
    return m_dm.consultaMultiUso(data::sql::qtdImagens(etapa, m_dm.numExame(), peca))
        .value(0, QStringLiteral("QTD"))
        .toInt();
}

QString ImageFiling::NomeImagem(const QString& etapa, int peca, int ordem, bool boMes) const {
    if (!boMes)
        return imageFileName(m_dm.numExame(), etapa, peca, ordem);
    return storedNameThisMonth(DiretorioImagens(), m_dm.numExame(), etapa, peca, ordem, hoje());
}

std::optional<EscolhaEtapa> ImageFiling::escolherEtapa(bool bogUsaVelmo, QWidget* parent) const {
    if (!bogUsaVelmo)
        return EscolhaEtapa{QStringLiteral("R"), 1};
    const auto& header = m_dm.quDadosGerais();
    EscolhaEtapa escolha = escolherEtapaPeca(m_dialogs, header ? *header : data::ExamHeader{}, parent);
    if (escolha.etapa.isEmpty())
        return std::nullopt;
    return escolha;
}

bool ImageFiling::findFreeNumber(const EscolhaEtapa& escolha, int& tentativas, FilingResult& r) {
    const QString exame = m_dm.numExame();
    const QString raiz = DiretorioImagens();
    // Reception images are identified by the database's own id; their file number is only a name.
    const bool recepcao = data::stageForLetter(escolha.etapa).letter == QLatin1String("R");
    const int inicio = r.order; // 0: the count gives the first number
    const int tentativasAntes = tentativas;
    bool achou = false;
    QStringList sobras;
    m_dm.readTogether([&](const data::TdmVelmoImage::Query& consultar) {
        // Run whole again on a fresh connection when the connection was lost on the way.
        achou = false;
        sobras.clear();
        tentativas = tentativasAntes;
        const auto quantidade = [&](const data::Statement& s) {
            return consultar(s).value(0, QStringLiteral("QTD")).toInt();
        };
        r.order =
            inicio > 0 ? inicio : quantidade(data::sql::qtdImagens(escolha.etapa, exame, escolha.peca)) + 1;
        for (;; ++tentativas, ++r.order) {
            if (tentativas == kMaximoTentativas)
                return;
            if (!recepcao &&
                quantidade(data::sql::ordemOcupada(escolha.etapa, exame, escolha.peca, r.order)) > 0)
                continue;
            r.storedName = NomeImagem(escolha.etapa, escolha.peca, r.order, true);
            if (quantidade(data::sql::nomeRegistrado(r.storedName)) > 0)
                continue;
            r.path = diskPath(raiz + r.storedName);
            // A file without row is never replaced: one written in the last minute is another
            // workstation's filing whose row is on its way; an older one was left by a filing that
            // was interrupted, and is kept for the user to look at.
            if (QFileInfo::exists(r.path)) {
                if (!arquivamentoEmCurso(r.path))
                    sobras << r.path;
                continue;
            }
            achou = true;
            return;
        }
    });
    r.leftovers << sobras;
    return achou;
}

FilingResult ImageFiling::file(const EscolhaEtapa& escolha, const QByteArray& conteudo, QWidget* parent) {
    using Outcome = FilingResult::Outcome;
    FilingResult r;
    if (!m_dm.quDadosGerais()) {
        r.outcome = Outcome::NoExam;
        return r;
    }
    const QString exame = m_dm.numExame();
    QDir().mkpath(diskPath(DiretorioImagens()));

    for (int tentativas = 0;; ++tentativas, ++r.order) {
        if (!findFreeNumber(escolha, tentativas, r)) {
            r.outcome = Outcome::WriteFailed;
            r.error = QStringLiteral("Nenhum número livre para a imagem.");
            avisarSobras(r.leftovers, parent);
            return r;
        }
        const Criacao criacao = criarExclusivo(r.path, conteudo, &r.error);
        if (criacao == Criacao::Criado)
            break;
        if (criacao == Criacao::Falhou) {
            r.outcome = Outcome::WriteFailed;
            avisarSobras(r.leftovers, parent);
            return r;
        }
        // Created elsewhere at this very moment: the next number.
    }

    if (!m_dm.ExecutaSQL(
            data::sql::insereImagem(escolha.etapa, exame, escolha.peca, r.storedName, r.order))) {
        // A commit whose answer was lost with the connection may have registered the row all the
        // same: the file goes only when the database says no row holds it. If that cannot be asked,
        // the file stays (a file without row is found and named later; a row without its file would
        // be an image lost).
        std::optional<bool> registrado;
        try {
            registrado = m_dm.consultaMultiUso(data::sql::nomeRegistrado(r.storedName))
                             .value(0, QStringLiteral("QTD"))
                             .toInt() > 0;
        } catch (const Error&) {
        }
        if (registrado == false)
            QFile::remove(r.path);
        r.outcome = registrado == true ? Outcome::Filed : Outcome::RegistrationFailed;
        avisarSobras(r.leftovers, parent);
        return r;
    }
    r.outcome = Outcome::Filed;
    avisarSobras(r.leftovers, parent);
    return r;
}

FilingResult ImageFiling::fileIntoExam(bool escolher, const ConteudoImagem& conteudo, QWidget* parent) {
    FilingResult r;
    if (!m_dm.quDadosGerais()) {
        r.outcome = FilingResult::Outcome::NoExam;
        return r;
    }
    const auto escolha = escolherEtapa(escolher, parent);
    if (!escolha)
        return r; // Desistiu
    const auto jpeg = conteudo(&r.error);
    if (!jpeg) {
        r.outcome = FilingResult::Outcome::WriteFailed;
        return r;
    }
    return file(*escolha, *jpeg, nullptr);
}

void ImageFiling::avisarSobras(const QStringList& sobras, QWidget* parent) const {
    if (sobras.isEmpty())
        return;
    QStringList nomes;
    for (const QString& s : sobras)
        nomes << QDir::toNativeSeparators(s);
    m_dialogs.message(parent, QMessageBox::Information, QStringLiteral("Atenção"),
                      QStringLiteral("Há na pasta de imagens arquivos que nenhuma imagem do exame registra, "
                                     "deixados por um arquivamento interrompido. Eles foram mantidos e a "
                                     "imagem recebeu o próximo número livre:\r%1\rVerifique esses arquivos e "
                                     "apague-os se não forem necessários.")
                          .arg(nomes.join(QLatin1Char('\r'))));
}

} // namespace sorvan::catalogue
