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
      m_clock(relogio ? std::move(relogio) : relogioDoSistema()) {}

void ExamPickerLogic::prepare() {
    m_model.definir({});
    m_currentRow = -1;
    const data::ResultSet rs = m_dm.mainQuery(data::sql::ListaExamesAbertos());
    std::vector<ListaExames::Linha> linhas;
    linhas.reserve(rs.rows.size());
    for (size_t i = 0; i < rs.rows.size(); ++i)
        linhas.push_back({rs.value(i, QStringLiteral("NUMEXAME")).toString(),
                          rs.value(i, QStringLiteral("ESTADO")).toString(),
                          rs.value(i, QStringLiteral("NOME")).toString()});
    m_model.definir(std::move(linhas));
    m_status = QStringLiteral("%1 Exame(s)").arg(m_model.rowCount());
    setCurrentRow(m_model.rowCount() > 0 ? 0 : -1);

    setText({}, false);
    if (m_chosen.isEmpty())
        return;
    const auto& l = m_model.linhas();
    for (size_t i = 0; i < l.size(); ++i) {
        if (QString::compare(l[i].numExame, m_chosen, Qt::CaseInsensitive) == 0) {
            setCurrentRow(int(i));
            setText(l[i].numExame, true);
            return;
        }
    }
}

void ExamPickerLogic::chooseColumn(ListaExames::Coluna column) {
    m_column = column;
}

int ExamPickerLogic::maxLength() const {
    return m_column == ListaExames::ColunaExame ? data::kExamNumberLength : data::kPatientNameLength;
}

void ExamPickerLogic::setCurrentRow(int linha) {
    if (linha == m_currentRow)
        return;
    m_currentRow = linha;
    emit currentRowChanged(linha);
}

void ExamPickerLogic::characterTyped(bool substituiTudo) {
    if (m_text.isEmpty() || substituiTudo)
        m_firstKey = m_clock();
}

void ExamPickerLogic::changeText(const QString& texto) {
    m_text = texto;
    if (texto.isEmpty()) {
        m_firstKey.reset();
        return;
    }
    const auto& l = m_model.linhas();
    for (size_t i = 0; i < l.size(); ++i) {
        const QString& valor = m_column == ListaExames::ColunaExame ? l[i].numExame : l[i].nome;
        if (valor.startsWith(texto, Qt::CaseInsensitive)) {
            setCurrentRow(int(i));
            return;
        }
    }
}

void ExamPickerLogic::setText(const QString& texto, bool selecionar) {
    m_text = texto;
    if (texto.isEmpty())
        m_firstKey.reset();
    emit searchTextSet(texto, selecionar);
}

void ExamPickerLogic::clickRow(int linha) {
    if (linha < 0 || linha >= m_model.rowCount())
        return;
    setCurrentRow(linha);
    setText(m_model.linhas()[size_t(linha)].numExame, false);
    m_firstKey.reset();
}

bool ExamPickerLogic::textLeadsToRow() const {
    const auto& l = m_model.linhas();
    return std::any_of(l.begin(), l.end(), [this](const ListaExames::Linha& linha) {
        const QString& valor = m_column == ListaExames::ColunaExame ? linha.numExame : linha.nome;
        return valor.startsWith(m_text, Qt::CaseInsensitive);
    });
}

ExamPickerLogic::Result ExamPickerLogic::open() {
    const bool leitor =
        m_firstKey && !m_text.isEmpty() && m_clock() - *m_firstKey <= kLimiteLeitorCodigoBarraMs;
    m_firstKey.reset();
    if (leitor || (!m_text.isEmpty() && !textLeadsToRow()))
        return openBarcode();
    m_chosen = m_currentRow >= 0 && m_currentRow < m_model.rowCount()
                   ? m_model.linhas()[size_t(m_currentRow)].numExame
                   : QString();
    return m_chosen.isEmpty() ? Result::Cancelled : Result::Opened;
}

ExamPickerLogic::Result ExamPickerLogic::openBarcode() {
    const data::ResultSet rs = m_dm.mainQuery(data::sql::ConsultaCodigoBarra(m_text));
    if (rs.empty()) {
        setText({}, false);
        m_dialogs.notice(m_window, QStringLiteral("Exame não encontrado, provavelmente o exame está em outra "
                                                  "etapa. Procure usando a janela de situação."));
        return Result::StillOpen;
    }
    m_chosen = rs.value(0, QStringLiteral("NUMEXAME")).toString();
    return m_chosen.isEmpty() ? Result::Cancelled : Result::Opened;
}

} // namespace sorvan::workstation
