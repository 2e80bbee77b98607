#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace sorvan {
class Dialogs;
namespace data {
class TdmVelmoImage;
}
} // namespace sorvan

namespace sorvan::workstation {

// A monotonic clock in milliseconds; tests give one they move by hand.
using Relogio = std::function<qint64()>;
Relogio relogioDoSistema();

// A keyboard-wedge barcode scanner types the whole code and Enter within this time from its first
// character; nobody types an exam number that fast.
inline constexpr qint64 kLimiteLeitorCodigoBarraMs = 150;

// The exams that can be opened (ListaExamesAbertos), as the dialog's grid shows them: "Exame" and
// "Paciente", by exam number, read only.
class ListaExames : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Linha {
        QString numExame;
        QString estado;
        QString nome;
    };
    enum Coluna { ColunaExame = 0, ColunaPaciente = 1 };

    using QAbstractTableModel::QAbstractTableModel;
    void definir(std::vector<Linha> linhas);
    const std::vector<Linha>& linhas() const { return m_linhas; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<Linha> m_linhas;
};

// What the exam selection dialog does, without its widgets: the list, the incremental search, the
// barcode rule and the choice. The dialog TfmExamAbrir connects its controls to it.
class ExamPickerLogic : public QObject {
    Q_OBJECT
public:
    ExamPickerLogic(data::TdmVelmoImage& dm, Dialogs& dialogs, Relogio relogio = {},
                    QObject* parent = nullptr);

    ListaExames* modelo() { return &m_modelo; }
    // Owner of the messages.
    void setJanela(QWidget* janela) { m_janela = janela; }

    // When the dialog is shown: the list is read again; the search text is emptied; the exam chosen
    // last time, if listed, becomes the current row and its number the search text.
    void preparar();
    QString textoStatus() const { return m_status; }

    // The search column: "Exame" (at most 14 characters) or "Paciente" (at most 50).
    void escolherColuna(ListaExames::Coluna coluna);
    ListaExames::Coluna coluna() const { return m_coluna; }
    int comprimentoMaximo() const;

    int linhaAtual() const { return m_linhaAtual; }
    void setLinhaAtual(int linha);
    const QString& textoProcura() const { return m_texto; }

    // A character is about to be typed into the search box. The barcode timing belongs to the
    // current entry alone: it starts at the first character typed into an empty box, or over the
    // whole text selected (`substituiTudo`). Keys that type nothing (Shift, Ctrl, arrows, Home,
    // End, Tab) never come here.
    void caractereDigitado(bool substituiTudo);
    // The search text changed: the current row becomes the first whose search column begins with
    // it (case-insensitive). An empty text ends the timing; the next character starts it again.
    void alterarTexto(const QString& texto);
    // A click on a row: its exam number becomes the search text, and the timing ends, so "Abrir"
    // takes that row.
    void clicarLinha(int linha);

    enum class Resultado { Aberto, Cancelado, Continua };
    // "Abrir" (button, double click, Enter). A text typed as fast as a scanner types is a barcode
    // (ConsultaCodigoBarra); anything else takes the current row, as long as the search text leads
    // to it. A text that begins no listed exam is looked up as a barcode as well, so that a code
    // read slowly (or typed by hand) never opens whatever row happened to be current. A barcode of
    // no exam tells the user, empties the search box and keeps the dialog open.
    Resultado abrir();
    // The exam chosen at the last confirmation; kept between showings.
    const QString& NumExameEscolhido() const { return m_escolhido; }

signals:
    void linhaAtualAlterada(int linha);
    // The logic set the search text itself; `selecionar`: the whole text is selected.
    void textoProcuraDefinido(const QString& texto, bool selecionar);

private:
    void definirTexto(const QString& texto, bool selecionar);
    bool textoLevaAUmaLinha() const;
    Resultado abrirCodigoBarra();

    data::TdmVelmoImage& m_dm;
    Dialogs& m_dialogs;
    Relogio m_relogio;
    QWidget* m_janela = nullptr;
    ListaExames m_modelo;
    QString m_status = QStringLiteral("Exames");
    ListaExames::Coluna m_coluna = ListaExames::ColunaExame;
    int m_linhaAtual = -1;
    QString m_texto;
    std::optional<qint64> m_primeiraTecla;
    QString m_escolhido;
};

} // namespace sorvan::workstation
