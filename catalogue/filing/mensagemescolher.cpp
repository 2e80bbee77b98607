/*
 * A modal dialog in which the user picks the work-up stage and the specimen piece an image belongs
 * to. The constructor fills the stage combo from data::stages(), storing each stage's letter as
 * item data. escolherEtapaPeca prepares the dialog from the exam header, runs it through Dialogs,
 * then reads EtapaEscolhida and peca. m_etapa is set only by continuar, so it stays empty unless
 * the user confirmed a choice.
 */
#include "catalogue/filing/mensagemescolher.h"

#include "data/db/dmvelmoimage.h"
#include "data/db/stages.h"
#include "platform/dialogs/dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace sorvan::catalogue {

TfmMensagemEscolher::TfmMensagemEscolher(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_combo(new QComboBox(this)), m_peca(new QSpinBox(this)),
      m_continuar(new QPushButton(QStringLiteral("Continuar"), this)) {
    setObjectName(QStringLiteral("fmMensagemEscolher"));
    setWindowTitle(QStringLiteral("Escolher"));
    setAccessibleName(QStringLiteral("Escolher etapa e peça"));

    m_combo->setObjectName(QStringLiteral("ComboBox1"));
    m_combo->setAccessibleName(QStringLiteral("Etapa"));
    m_combo->setMaxVisibleItems(3);
    for (const data::Stage& s : data::stages())
        m_combo->addItem(s.name, s.letter);
    // No stage starts selected, and continuar refuses index -1, so the user must pick one unless
    // preparar preselects it.
    m_combo->setCurrentIndex(-1);

    m_peca->setObjectName(QStringLiteral("edPeca"));
    m_peca->setAccessibleName(QStringLiteral("Peça"));
    // The 1..2 range is only a starting point: prepararPeca raises the maximum to the exam's piece
    // count, so 4 pieces gives 1..4.
    m_peca->setRange(1, 2);
    m_peca->setValue(1);

    m_continuar->setObjectName(QStringLiteral("BitBtn1"));
    m_continuar->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    m_continuar->setDefault(true);
    m_continuar->setAutoDefault(true);
    connect(m_continuar, &QPushButton::clicked, this, &TfmMensagemEscolher::continuar);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Etapa"), m_combo);
    form->addRow(QStringLiteral("&Peça"), m_peca);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_continuar, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed, single border
}

void TfmMensagemEscolher::prepararPeca(int qtdPecas) {
    // Every image belongs to a piece, the first at least: an exam that reports one piece, none (0 or
    // missing) or a nonsense count has its images on piece 1, the only choice, so the field is
    // disabled there. The field never goes below 1.
    if (qtdPecas <= 1) {
        m_peca->setValue(1);
        m_peca->setEnabled(false);
        return;
    }
    m_peca->setMaximum(qtdPecas);
}

void TfmMensagemEscolher::preparar(const QString& estado) {
    int index = -1;
    for (const data::Stage& s : data::stages())
        if (s.letter == estado)
            index = s.chooserIndex;
    m_combo->setCurrentIndex(index);
    m_continuar->setFocus();
}

int TfmMensagemEscolher::peca() const {
    return m_peca->value();
}

void TfmMensagemEscolher::continuar() {
    // The dialog stays open after this warning, so the user can still choose.
    if (m_combo->currentIndex() < 0 || m_peca->value() < 1) {
        m_dialogs.message(
            nullptr, QMessageBox::Warning, QStringLiteral("Escolha obrigatória"),
            QStringLiteral("Não foi escolhido a qual Etapa ou Peça pertence a imagem selecionada."));
        return;
    }
    // The caller gets the stage letter stored as item data, not the name shown in the combo.
    m_etapa = m_combo->currentData().toString();
    accept();
}

EscolhaEtapa escolherEtapaPeca(Dialogs& dialogs, const data::ExamHeader& header, QWidget* parent) {
    TfmMensagemEscolher chooser(dialogs, parent);
    chooser.prepararPeca(header.qtdPecas);
    chooser.preparar(header.estado);
    dialogs.exec(chooser);
    return {chooser.EtapaEscolhida(), chooser.peca()};
}

} // namespace sorvan::catalogue
