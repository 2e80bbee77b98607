/*
 * Builds the resolution page and wires it to GeometryEditing in both directions. The percentage
 * box and the resize button call into geometry, while geometry's sizesChanged fills the two size
 * labels and its edTamanhoNovoChanged sets the box back. The page keeps no state of its own, and
 * the labels stay empty until geometry first emits sizesChanged.
 */
#include "editing/page/resolutionpage.h"

#include "editing/geometry/geometryediting.h"
#include "editing/page/panewidgets.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace sorvan::editing {

QWidget* buildResolutionPage(GeometryEditing& geometry, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("JvPanelPageResolucao"));
    page->setAccessibleName(QStringLiteral("Resolução"));
    QVBoxLayout* layout = pageColumn(page);
    auto* edTamanhoNovo = new QSpinBox(page);
    edTamanhoNovo->setObjectName(QStringLiteral("edTamanhoNovo"));
    edTamanhoNovo->setAccessibleName(QStringLiteral("Percentual do novo tamanho"));
    // The range is set before the value because a QSpinBox starts at 0 to 99, so setting 100 first
    // would be clamped to 99.
    edTamanhoNovo->setRange(1, 200);
    edTamanhoNovo->setValue(100);
    auto* note = new QLabel(QStringLiteral("Percentual em relação o tamanho original e o novo"), page);
    note->setWordWrap(true);
    // setBuddy ties the note to the box it describes, as the captions below do for the two size
    // labels.
    note->setBuddy(edTamanhoNovo);
    layout->addWidget(note);
    auto* row = new QHBoxLayout;
    row->addWidget(edTamanhoNovo);
    row->addWidget(new QLabel(QStringLiteral(" %  "), page));
    row->addStretch(1);
    layout->addLayout(row);
    auto* lbTamanhoAtual = new QLabel(page);
    lbTamanhoAtual->setObjectName(QStringLiteral("lbTamanhoAtual"));
    auto* lbTamanhoNovo = new QLabel(page);
    lbTamanhoNovo->setObjectName(QStringLiteral("lbTamanhoNovo"));
    QLabel* current = paneCaption(QStringLiteral("Tamanho atual:"), page);
    current->setBuddy(lbTamanhoAtual);
    QLabel* resized = paneCaption(QStringLiteral("Novo tamanho:"), page);
    resized->setBuddy(lbTamanhoNovo);
    layout->addWidget(current);
    layout->addWidget(lbTamanhoAtual);
    layout->addWidget(resized);
    layout->addWidget(lbTamanhoNovo);
    auto* resizeButton = new QPushButton(QStringLiteral("Redimensionar"), page);
    resizeButton->setObjectName(QStringLiteral("JvXPButton6"));
    layout->addSpacing(8);
    layout->addWidget(resizeButton);
    layout->addStretch(1);

    QObject::connect(edTamanhoNovo, &QSpinBox::valueChanged, &geometry,
                     &GeometryEditing::edTamanhoNovoChange);
    QObject::connect(resizeButton, &QPushButton::clicked, &geometry, &GeometryEditing::JvXPButton6Click);
    // The page is the context object, so this connection ends when the page is destroyed and the
    // lambda never reaches deleted labels.
    QObject::connect(&geometry, &GeometryEditing::sizesChanged, page,
                     [lbTamanhoAtual, lbTamanhoNovo](const QString& currentSize, const QString& newSize) {
                         lbTamanhoAtual->setText(currentSize);
                         lbTamanhoNovo->setText(newSize);
                     });
    // The page sets the box without asking for a new size.
    QObject::connect(&geometry, &GeometryEditing::edTamanhoNovoChanged, edTamanhoNovo,
                     [edTamanhoNovo](int v) {
                         // Blocking the box's signals keeps setValue from emitting valueChanged,
                         // which would call edTamanhoNovoChange again.
                         QSignalBlocker block(edTamanhoNovo);
                         edTamanhoNovo->setValue(v);
                     });
    return page;
}

} // namespace sorvan::editing
