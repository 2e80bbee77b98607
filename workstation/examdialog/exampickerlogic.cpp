#include "workstation/examdialog/exampickerlogic.h"

#include "data/db/dmvelmoimage.h"
#include "platform/dialogs/dialogs.h"

#include <QElapsedTimer>
#include <algorithm>

namespace sorvan::workstation {

Relogio relogioDoSistema() {
    return [] {
        static QElapsedTimer desde = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return desde.elapsed();
    };
}

void ListaExames::definir(std::vector<Linha> linhas) {
    beginResetModel();
    m_linhas = std::move(linhas);
    std::stable_sort(m_linhas.begin(), m_linhas.end(), [](const Linha& a, const Linha& b) {
        return QString::compare(a.numExame, b.numExame, Qt::CaseInsensitive) < 0;
    });
    endResetModel();
}

int ListaExames::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_linhas.size());
}

int ListaExames::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant ListaExames::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    const Linha& l = m_linhas[size_t(index.row())];
    return index.column() == ColunaExame ? l.numExame : l.nome;
}

QVariant ListaExames::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == ColunaExame ? QStringLiteral("Exame") : QStringLiteral("Paciente");
}

Qt::ItemFlags ListaExames::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

ExamPickerLogic::ExamPickerLogic(data::TdmVelmoImage& dm, Dialogs& dialogs, Relogio relogio, QObject* parent)
    : QObject(parent), m_dm(dm), m_dialogs(dialogs),
      m_relogio(relogio ? std::move(relogio) : relogioDoSistema()) {}

void ExamPickerLogic::preparar() {
    m_modelo.definir({});
    m_linhaAtual = -1;
    const data::ResultSet rs = m_dm.consultaPrincipal(data::sql::listaExamesAbertos());
    std::vector<ListaExames::Linha> linhas;
    linhas.reserve(rs.rows.size());
    for (size_t i = 0; i < rs.rows.size(); ++i)
        linhas.push_back({rs.value(i, QStringLiteral("NUMEXAME")).toString(),
                          rs.value(i, QStringLiteral("ESTADO")).toString(),
                          rs.value(i, QStringLiteral("NOME")).toString()});
    m_modelo.definir(std::move(linhas));
    m_status = QStringLiteral("%1 Exame(s)").arg(m_modelo.rowCount());
    setLinhaAtual(m_modelo.rowCount() > 0 ? 0 : -1);

    definirTexto({}, false);
    if (m_escolhido.isEmpty())
        return;
    const auto& l = m_modelo.linhas();
    for (size_t i = 0; i < l.size(); ++i) {
        if (QString::compare(l[i].numExame, m_escolhido, Qt::CaseInsensitive) == 0) {
            setLinhaAtual(int(i));
            definirTexto(l[i].numExame, true);
            return;
        }
    }
}

void ExamPickerLogic::escolherColuna(ListaExames::Coluna coluna) {
    m_coluna = coluna;
}

int ExamPickerLogic::comprimentoMaximo() const {
    return m_coluna == ListaExames::ColunaExame ? data::kExamNumberLength : data::kPatientNameLength;
}

void ExamPickerLogic::setLinhaAtual(int linha) {
    if (linha == m_linhaAtual)
        return;
    m_linhaAtual = linha;
    emit linhaAtualAlterada(linha);
}

void ExamPickerLogic::caractereDigitado(bool substituiTudo) {
    if (m_texto.isEmpty() || substituiTudo)
        m_primeiraTecla = m_relogio();
}

void ExamPickerLogic::alterarTexto(const QString& texto) {
    m_texto = texto;
    if (texto.isEmpty()) {
        m_primeiraTecla.reset();
        return;
    }
    const auto& l = m_modelo.linhas();
    for (size_t i = 0; i < l.size(); ++i) {
        const QString& valor = m_coluna == ListaExames::ColunaExame ? l[i].numExame : l[i].nome;
        if (valor.startsWith(texto, Qt::CaseInsensitive)) {
            setLinhaAtual(int(i));
            return;
        }
    }
}

void ExamPickerLogic::definirTexto(const QString& texto, bool selecionar) {
    m_texto = texto;
    if (texto.isEmpty())
        m_primeiraTecla.reset();
    emit textoProcuraDefinido(texto, selecionar);
}

void ExamPickerLogic::clicarLinha(int linha) {
    if (linha < 0 || linha >= m_modelo.rowCount())
        return;
    setLinhaAtual(linha);
    definirTexto(m_modelo.linhas()[size_t(linha)].numExame, false);
    m_primeiraTecla.reset();
}

bool ExamPickerLogic::textoLevaAUmaLinha() const {
    const auto& l = m_modelo.linhas();
    return std::any_of(l.begin(), l.end(), [this](const ListaExames::Linha& linha) {
        const QString& valor = m_coluna == ListaExames::ColunaExame ? linha.numExame : linha.nome;
        return valor.startsWith(m_texto, Qt::CaseInsensitive);
    });
}

ExamPickerLogic::Resultado ExamPickerLogic::abrir() {
    const bool leitor =
        m_primeiraTecla && !m_texto.isEmpty() && m_relogio() - *m_primeiraTecla <= kLimiteLeitorCodigoBarraMs;
    m_primeiraTecla.reset();
    if (leitor || (!m_texto.isEmpty() && !textoLevaAUmaLinha()))
        return abrirCodigoBarra();
    m_escolhido = m_linhaAtual >= 0 && m_linhaAtual < m_modelo.rowCount()
                      ? m_modelo.linhas()[size_t(m_linhaAtual)].numExame
                      : QString();
    return m_escolhido.isEmpty() ? Resultado::Cancelado : Resultado::Aberto;
}

ExamPickerLogic::Resultado ExamPickerLogic::abrirCodigoBarra() {
    const data::ResultSet rs = m_dm.consultaPrincipal(data::sql::consultaCodigoBarra(m_texto));
    if (rs.empty()) {
        definirTexto({}, false);
        m_dialogs.notice(m_janela, QStringLiteral("Exame não encontrado, provavelmente o exame está em outra "
                                                  "etapa. Procure usando a janela de situação."));
        return Resultado::Continua;
    }
    m_escolhido = rs.value(0, QStringLiteral("NUMEXAME")).toString();
    return m_escolhido.isEmpty() ? Resultado::Cancelado : Resultado::Aberto;
}

} // namespace sorvan::workstation
