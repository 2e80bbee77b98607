#include "workstation/capturehost.h"

#include "catalogue/archive/dicomarchive.h"
#include "catalogue/model/examcatalogue.h"
#include "catalogue/session/examsession.h"
#include "data/db/dmvelmoimage.h"
#include "workstation/examdialog/examcontrol.h"
#include "workstation/fmvelmosorvan.h"

#include <QComboBox>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>

namespace sorvan::workstation {

QWidget* CaptureHostWindow::ownerWindow() const {
    return &m_window;
}

bool CaptureHostWindow::examContext() const {
    return m_window.pcPrincipal()->currentIndex() == 0;
}

bool CaptureHostWindow::examOpen() const {
    return m_window.examControl().isOpen();
}

int CaptureHostWindow::examMethod() const {
    return m_window.cbMetodoCaptura()->currentIndex();
}

void CaptureHostWindow::showPage(QWidget* page) {
    m_window.pgOperacoes()->setCurrentWidget(page);
}

QWidget* CaptureHostWindow::currentPage() const {
    return m_window.pgOperacoes()->currentWidget();
}

int CaptureHostWindow::pagesHeight() const {
    return m_window.pgOperacoes()->height();
}

void CaptureHostWindow::setIndiceImagemSelecionada(int index) {
    m_window.setIndiceImagemSelecionada(index);
}

QString CaptureHostWindow::examNumber() const {
    return m_window.examSession().examNumber();
}

int CaptureHostWindow::imageCount() const {
    return int(m_window.catalogue().items().size());
}

QStringList CaptureHostWindow::openExams() {
    const data::ResultSet list = m_window.examSession().module().mainQuery(data::sql::ListaExamesAbertos());
    QStringList numbers;
    for (size_t i = 0; i < list.rows.size(); ++i)
        numbers.append(list.value(i, QStringLiteral("NUMEXAME")).toString());
    return numbers;
}

void CaptureHostWindow::switchExam(const QString& examNumber) {
    // Closing empties the editing view, the annotations and the strip and commits the main
    // transaction; the capture devices are left as they are.
    m_window.examControl().FecharExame();
    m_window.examControl().AbrirExame(examNumber);
}

bool CaptureHostWindow::usesVelmo() const {
    return m_window.bogUsaVelmo();
}

void CaptureHostWindow::AtualizarCatalogo() {
    // The camera program files its pictures itself: the images new in the catalogue once it has ended
    // are its filings, which the automatic sending to the DICOM archive takes up like the workstation's
    // own (an image another workstation filed meanwhile goes too; a resend is harmless).
    QSet<QString> before;
    for (const catalogue::ItemCatalogo& item : m_window.catalogue().items())
        before.insert(item.nomeArmazenado);
    m_window.catalogue().AtualizarCatalogo();
    for (const catalogue::ItemCatalogo& item : m_window.catalogue().items())
        if (!before.contains(item.nomeArmazenado))
            m_window.dicomArchive().imageFiled(item.nomeArmazenado);
}

void CaptureHostWindow::showEditing() {
    m_window.pgOperacoes()->setCurrentIndex(0); // tsEdicao
}

} // namespace sorvan::workstation
