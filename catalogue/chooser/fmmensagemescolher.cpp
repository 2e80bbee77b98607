/*
 * A modal dialog that asks which stage and which piece an image belongs to, and
 * chooseStageAndPiece, which runs it for an exam's header. The combo lists the stages from
 * data::stages(), each with its letter as item data; the spin box holds the piece number.
 * preparePiece and then prepare set it up from the header before it is shown, and confirm accepts
 * only once a stage is chosen.
 */
#include "catalogue/chooser/fmmensagemescolher.h"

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
    : QDialog(parent), m_dialogs(dialogs), m_stageCombo(new QComboBox(this)), m_piece(new QSpinBox(this)),
      m_continueButton(new QPushButton(QStringLiteral("Continuar"), this)) {
    setObjectName(QStringLiteral("fmMensagemEscolher"));
    setWindowTitle(QStringLiteral("Escolher"));
    setAccessibleName(QStringLiteral("Escolher etapa e peça"));

    m_stageCombo->setObjectName(QStringLiteral("ComboBox1"));
    m_stageCombo->setAccessibleName(QStringLiteral("Etapa"));
    m_stageCombo->setMaxVisibleItems(3);
    for (const data::Stage& s : data::stages())
        m_stageCombo->addItem(s.name, s.letter);
    // No stage is selected until prepare() finds one or the user picks one.
    m_stageCombo->setCurrentIndex(-1);

    m_piece->setObjectName(QStringLiteral("edPeca"));
    m_piece->setAccessibleName(QStringLiteral("Peça"));
    // This range holds until preparePiece() widens it or freezes it at 1.
    m_piece->setRange(1, 2);
    m_piece->setValue(1);

    m_continueButton->setObjectName(QStringLiteral("BitBtn1"));
    m_continueButton->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    m_continueButton->setDefault(true);
    m_continueButton->setAutoDefault(true);
    connect(m_continueButton, &QPushButton::clicked, this, &TfmMensagemEscolher::confirm);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Etapa"), m_stageCombo);
    form->addRow(QStringLiteral("&Peça"), m_piece);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_continueButton, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed, single border
}

void TfmMensagemEscolher::preparePiece(int pieceCount) {
    // Every image belongs to a piece, the first at least: an exam that reports one piece, none (0 or
    // missing) or a nonsense count has its images on piece 1, the only choice, so the field is
    // disabled there. The field never goes below 1.
    if (pieceCount <= 1) {
        m_piece->setValue(1);
        m_piece->setEnabled(false);
        return;
    }
    // Only the maximum grows; the value stays 1, so a count of 4 offers pieces 1 to 4 starting at
    // the first.
    m_piece->setMaximum(pieceCount);
}

// The stage table's chooserIndex is used directly as the combo position. An unknown letter leaves
// -1, so the user must pick a stage before confirming.
void TfmMensagemEscolher::prepare(const QString& state) {
    int index = -1;
    for (const data::Stage& s : data::stages())
        if (s.letter == state)
            index = s.chooserIndex;
    m_stageCombo->setCurrentIndex(index);
    // Focus goes to "Continuar" so that Enter accepts a preset choice at once.
    m_continueButton->setFocus();
}

int TfmMensagemEscolher::piece() const {
    return m_piece->value();
}

void TfmMensagemEscolher::confirm() {
    if (m_stageCombo->currentIndex() < 0 || m_piece->value() < 1) {
        m_dialogs.message(
            nullptr, QMessageBox::Warning, QStringLiteral("Escolha obrigatória"),
            QStringLiteral("Não foi escolhido a qual Etapa ou Peça pertence a imagem selecionada."));
        return;
    }
    // The letter from the item data is kept, not the name shown in the combo.
    m_chosenStage = m_stageCombo->currentData().toString();
    accept();
}

StageChoice chooseStageAndPiece(Dialogs& dialogs, const data::ExamHeader& header, QWidget* parent) {
    TfmMensagemEscolher chooser(dialogs, parent);
    // The piece is prepared before the stage because prepare() moves the focus last.
    chooser.preparePiece(header.qtdPecas);
    chooser.prepare(header.estado);
    dialogs.exec(chooser);
    return {chooser.EtapaEscolhida(), chooser.piece()};
}

} // namespace sorvan::catalogue
