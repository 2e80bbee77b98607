#include "workstation/capturehost.h"

#include "catalogue/filing/imageinsertion.h"
#include "catalogue/model/examcatalogue.h"
#include "catalogue/session/examsession.h"
#include "data/db/dmvelmoimage.h"
#include "workstation/examdialog/examcontrol.h"
#include "workstation/mainwindow.h"

#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

namespace sorvan::workstation {

QWidget* CaptureHostWindow::ownerWindow() const {
    return &m_janela;
}

bool CaptureHostWindow::examContext() const {
    return m_janela.pcPrincipal()->currentIndex() == 0;
}

bool CaptureHostWindow::examOpen() const {
    const auto* botao = m_janela.findChild<QPushButton*>(QStringLiteral("buVelmoCaptura"));
    return botao && botao->isEnabled();
}

int CaptureHostWindow::examMethod() const {
    return m_janela.cbMetodoCaptura()->currentIndex();
}

void CaptureHostWindow::showPage(QWidget* page) {
    m_janela.pgOperacoes()->setCurrentWidget(page);
}

QWidget* CaptureHostWindow::currentPage() const {
    return m_janela.pgOperacoes()->currentWidget();
}

int CaptureHostWindow::pagesHeight() const {
    return m_janela.pgOperacoes()->height();
}

void CaptureHostWindow::setIndiceImagemSelecionada(int index) {
    m_janela.setIndiceImagemSelecionada(index);
}

bool CaptureHostWindow::InserirImagemEmExame(const QString& file) {
    return m_insercao.InserirImagemEmExame(file);
}

QString CaptureHostWindow::examNumber() const {
    return m_janela.examSession().examNumber();
}

int CaptureHostWindow::imageCount() const {
    return int(m_janela.catalogo().itens().size());
}

QStringList CaptureHostWindow::openExams() {
    const data::ResultSet list = m_janela.examSession().module().mainQuery(data::sql::ListaExamesAbertos());
    QStringList numeros;
    for (size_t i = 0; i < list.rows.size(); ++i)
        numeros.append(list.value(i, QStringLiteral("NUMEXAME")).toString());
    return numeros;
}

void CaptureHostWindow::switchExam(const QString& examNumber) {
    // Closing empties the editing view, the annotations and the strip and commits the main
    // transaction; the capture devices are left as they are.
    m_janela.controleExame().FecharExame();
    m_janela.controleExame().AbrirExame(examNumber);
}

bool CaptureHostWindow::usesVelmo() const {
    return m_janela.bogUsaVelmo();
}

void CaptureHostWindow::AtualizarCatalogo() {
    m_janela.catalogo().AtualizarCatalogo();
}

void CaptureHostWindow::showEditing() {
    m_janela.pgOperacoes()->setCurrentIndex(0); // tsEdicao
}

} // namespace sorvan::workstation
