#include "workstation/capturehost.h"

#include "catalogue/filing/insercaoimagem.h"
#include "catalogue/model/catalogo.h"
#include "catalogue/session/examsession.h"
#include "data/db/dmvelmoimage.h"
#include "workstation/examdialog/controleexame.h"
#include "workstation/mainwindow.h"

#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

namespace sorvan::workstation {

QWidget* HospedeCaptura::janela() const {
    return &m_janela;
}

bool HospedeCaptura::contextoExame() const {
    return m_janela.pcPrincipal()->currentIndex() == 0;
}

bool HospedeCaptura::exameAberto() const {
    const auto* botao = m_janela.findChild<QPushButton*>(QStringLiteral("buVelmoCaptura"));
    return botao && botao->isEnabled();
}

int HospedeCaptura::metodoExame() const {
    return m_janela.cbMetodoCaptura()->currentIndex();
}

void HospedeCaptura::mostrarPagina(QWidget* pagina) {
    m_janela.pgOperacoes()->setCurrentWidget(pagina);
}

QWidget* HospedeCaptura::paginaAtual() const {
    return m_janela.pgOperacoes()->currentWidget();
}

int HospedeCaptura::alturaPaginas() const {
    return m_janela.pgOperacoes()->height();
}

void HospedeCaptura::setIndiceImagemSelecionada(int indice) {
    m_janela.setIndiceImagemSelecionada(indice);
}

bool HospedeCaptura::InserirImagemEmExame(const QString& arquivo) {
    return m_insercao.InserirImagemEmExame(arquivo);
}

QString HospedeCaptura::numExame() const {
    return m_janela.examSession().examNumber();
}

int HospedeCaptura::quantidadeImagens() const {
    return int(m_janela.catalogo().itens().size());
}

QStringList HospedeCaptura::examesAbertos() {
    const data::ResultSet lista =
        m_janela.examSession().module().consultaPrincipal(data::sql::listaExamesAbertos());
    QStringList numeros;
    for (size_t i = 0; i < lista.rows.size(); ++i)
        numeros.append(lista.value(i, QStringLiteral("NUMEXAME")).toString());
    return numeros;
}

void HospedeCaptura::trocarExame(const QString& numExame) {
    // Closing empties the editing view, the annotations and the strip and commits the main
    // transaction; the capture devices are left as they are.
    m_janela.controleExame().FecharExame();
    m_janela.controleExame().AbrirExame(numExame);
}

bool HospedeCaptura::usaVelmo() const {
    return m_janela.bogUsaVelmo();
}

void HospedeCaptura::AtualizarCatalogo() {
    m_janela.catalogo().AtualizarCatalogo();
}

void HospedeCaptura::mostrarEdicao() {
    m_janela.pgOperacoes()->setCurrentIndex(0); // tsEdicao
}

} // namespace sorvan::workstation
