#include "editing/page/editingbar.h"

#include "editing/geometry/geometryediting.h"
#include "editing/page/editingcontroller.h"
#include "editing/page/icons.h"
#include "editing/saving/imagesaving.h"
#include "platform/imaging/edithistory.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace sorvan::editing {

namespace {
// How long typing in the zoom box pauses before the typed percentage is applied, in milliseconds:
// longer than the gap between two keys of one number, short enough to feel immediate.
constexpr int kZoomTypingPause = 500;
} // namespace

QWidget* buildEditingBar(EditingController& controller, QWidget* parent) {
    auto* bar = new QFrame(parent);
    bar->setObjectName(QStringLiteral("pnBarraEdicao"));
    bar->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(6, 3, 6, 3);
    auto barButton = [&](const QString& name, const QString& text, const QString& tip) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        b->setIcon(icons::forButton(name));
        b->setIconSize(QSize(20, 20));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setEnabled(false); // until a selection, and a copy
        layout->addWidget(b);
        return b;
    };
    QToolButton* sbCopiar = barButton(QStringLiteral("sbCopiar"), QStringLiteral("Copiar"),
                                      QStringLiteral("Copiar os itens selecionados"));
    QToolButton* sbColar = barButton(QStringLiteral("sbColar"), QStringLiteral("Colar"),
                                     QStringLiteral("Colar os itens copiados"));
    QObject::connect(sbCopiar, &QToolButton::clicked, &controller, &EditingController::sbCopiarClick);
    QObject::connect(sbColar, &QToolButton::clicked, &controller, &EditingController::sbColarClick);
    QObject::connect(&controller, &EditingController::copyEnabledChanged, sbCopiar, &QWidget::setEnabled);
    QObject::connect(&controller, &EditingController::pasteEnabledChanged, sbColar, &QWidget::setEnabled);

    // Undo and redo: each says in its tip, and to screen readers, what it would do.
    QToolButton* sbDesfazer =
        barButton(QStringLiteral("sbDesfazer"), QStringLiteral("Desfazer"), QStringLiteral("Desfazer"));
    QToolButton* sbRefazer =
        barButton(QStringLiteral("sbRefazer"), QStringLiteral("Refazer"), QStringLiteral("Refazer"));
    QObject::connect(sbDesfazer, &QToolButton::clicked, &controller, &EditingController::undo);
    QObject::connect(sbRefazer, &QToolButton::clicked, &controller, &EditingController::redo);
    EditHistory& history = controller.history();
    auto follow = [sbDesfazer, sbRefazer, &history] {
        const auto show = [](QToolButton* b, const QString& verb, bool can, const QString& what) {
            b->setEnabled(can);
            const QString tip = can && !what.isEmpty() ? verb + QStringLiteral(": ") + what : verb;
            b->setToolTip(tip);
            b->setAccessibleDescription(tip);
        };
        show(sbDesfazer, QStringLiteral("Desfazer"), history.canUndo(), history.undoText());
        show(sbRefazer, QStringLiteral("Refazer"), history.canRedo(), history.redoText());
    };
    QObject::connect(&history, &EditHistory::changed, bar, follow);
    follow();
    // The keys work wherever the focus is on the page (the view above all). A text being typed, in an
    // annotation or in the zoom box, keeps them for its own undo.
    auto* undoKey = new QAction(QStringLiteral("Desfazer"), parent);
    undoKey->setObjectName(QStringLiteral("acDesfazer"));
    undoKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undoKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    auto* redoKey = new QAction(QStringLiteral("Refazer"), parent);
    redoKey->setObjectName(QStringLiteral("acRefazer"));
    redoKey->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    redoKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    parent->addAction(undoKey);
    parent->addAction(redoKey);
    QObject::connect(undoKey, &QAction::triggered, &controller, &EditingController::undo);
    QObject::connect(redoKey, &QAction::triggered, &controller, &EditingController::redo);
    layout->addSpacing(12);

    // Zoom: a list item or a typed percentage.
    GeometryEditing& geometry = controller.geometryEditing();
    auto* zoom = new QComboBox(bar);
    zoom->setObjectName(QStringLiteral("ComboBox2"));
    zoom->setAccessibleName(QStringLiteral("Zoom"));
    zoom->setEditable(true);
    zoom->lineEdit()->setAccessibleName(QStringLiteral("Zoom"));
    zoom->addItems(GeometryEditing::zoomItems());
    zoom->setCurrentText(QStringLiteral("100"));
    zoom->setToolTip(QStringLiteral("Zoom"));
    zoom->setMinimumContentsLength(12);
    auto* zoomLabel = new QLabel(QStringLiteral("&Zoom"), bar);
    zoomLabel->setBuddy(zoom);
    // A pick from the list applies at once. A typed value applies once typing pauses (or at Enter, or
    // on leaving the box), so that typing "75" does not zoom to 7 % on the way.
    zoom->setInsertPolicy(QComboBox::NoInsert);
    QObject::connect(zoom, &QComboBox::textActivated, &geometry, &GeometryEditing::ComboBox2Change);
    auto* typingPause = new QTimer(zoom);
    typingPause->setObjectName(QStringLiteral("zoomTypingPause"));
    typingPause->setSingleShot(true);
    typingPause->setInterval(kZoomTypingPause);
    auto applyTyped = [zoom, typingPause, &geometry] {
        typingPause->stop();
        if (!zoom->lineEdit()->isModified())
            return; // nothing typed since the last value applied
        zoom->lineEdit()->setModified(false);
        geometry.ComboBox2Change(zoom->currentText());
    };
    QObject::connect(zoom->lineEdit(), &QLineEdit::textEdited, typingPause, qOverload<>(&QTimer::start));
    QObject::connect(typingPause, &QTimer::timeout, zoom, applyTyped);
    QObject::connect(zoom->lineEdit(), &QLineEdit::editingFinished, zoom, applyTyped);
    layout->addWidget(zoomLabel);
    layout->addWidget(zoom);
    layout->addStretch(1);

    // The save buttons, each with the save it runs.
    const struct {
        const char* name;
        const char* text;
        bool (ImageSaving::*save)();
    } saves[] = {{"JvXPButton2", "Salvar", &ImageSaving::JvXPButton2Click},
                 {"JvXPButton3", "Salvar como...", &ImageSaving::JvXPButton3Click},
                 {"JvXPButton4", "Salvar itens...", &ImageSaving::JvXPButton4Click}};
    for (const auto& [name, text, save] : saves) {
        auto* b = new QPushButton(QString::fromUtf8(text), bar);
        b->setObjectName(QString::fromLatin1(name));
        layout->addWidget(b);
        QObject::connect(b, &QPushButton::clicked, &controller.saving(), save);
    }
    return bar;
}

} // namespace sorvan::editing
