/*
 * A test double for the program's dialogs. Every call first appends a Prompt describing what was
 * asked to m_prompts, so tests can inspect it later through prompts(kind). Message, input, file,
 * colour, font and folder calls then take the next queued answer from one shared FIFO. An answer
 * of the wrong type, or none at all, falls back to the call's default. exec() instead runs the
 * next script from a separate queue on the real dialog.
 */
#include "tests/support/scripteddialogs.h"

#include <QDialog>

namespace sorvan {

// Returns copies, in the order asked, of the prompts of one kind.
std::vector<ScriptedDialogs::Prompt> ScriptedDialogs::prompts(Kind kind) const {
    std::vector<Prompt> result;
    for (const Prompt& p : m_prompts)
        if (p.kind == kind)
            result.push_back(p);
    return result;
}

// An empty queue gives an invalid QVariant, which every caller treats as "use the default".
QVariant ScriptedDialogs::takeAnswer() {
    if (m_answers.empty())
        return {};
    QVariant answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

QMessageBox::StandardButton ScriptedDialogs::showMessage(QWidget*, QMessageBox::Icon icon,
                                                         const QString& title, const QString& text,
                                                         QMessageBox::StandardButtons buttons,
                                                         QMessageBox::StandardButton defaultButton) {
    m_prompts.push_back({Kind::Message, icon, title, text, buttons, {}, defaultButton});
    const QVariant answer = takeAnswer();
    // An Int answer is returned as given, even a button that was not offered.
    if (answer.typeId() == QMetaType::Int)
        return static_cast<QMessageBox::StandardButton>(answer.toInt());
    if (defaultButton != QMessageBox::NoButton)
        return defaultButton;
    // With no answer and no default button, the first offered of Ok, Cancel and No wins: for
    // Yes|No this returns No.
    for (auto b : {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::No})
        if (buttons.testFlag(b))
            return b;
    return QMessageBox::NoButton;
}

QString ScriptedDialogs::inputBox(QWidget*, const QString& caption, const QString& prompt,
                                  const QString& defaultValue) {
    m_prompts.push_back({Kind::Input, QMessageBox::NoIcon, caption, prompt, {}, defaultValue});
    const QVariant answer = takeAnswer();
    // An answer of another type is still consumed from the queue, and the default value comes
    // back.
    return answer.typeId() == QMetaType::QString ? answer.toString() : defaultValue;
}

QStringList ScriptedDialogs::openPictures(QWidget*, const QString& title, const QString& startFolder,
                                          const QString& filter, bool) {
    m_prompts.push_back({Kind::OpenPictures, QMessageBox::NoIcon, title, filter, {}, startFolder});
    const QVariant answer = takeAnswer();
    return answer.typeId() == QMetaType::QStringList ? answer.toStringList() : QStringList{};
}

QString ScriptedDialogs::savePicture(QWidget*, const QString& title, const QString& startName,
                                     const QString& filter) {
    m_prompts.push_back({Kind::SavePicture, QMessageBox::NoIcon, title, filter, {}, startName});
    const QVariant answer = takeAnswer();
    return answer.typeId() == QMetaType::QString ? answer.toString() : QString{};
}

std::optional<QColor> ScriptedDialogs::chooseColor(QWidget*, const QColor& initial) {
    // The colour is recorded by its name() text, and a non-colour answer means the user cancelled.
    m_prompts.push_back({Kind::Color, QMessageBox::NoIcon, {}, initial.name(), {}, {}});
    const QVariant answer = takeAnswer();
    if (answer.typeId() == QMetaType::QColor)
        return answer.value<QColor>();
    return std::nullopt;
}

std::optional<QFont> ScriptedDialogs::chooseFont(QWidget*, const QFont& initial) {
    m_prompts.push_back({Kind::Font, QMessageBox::NoIcon, {}, initial.toString(), {}, {}});
    const QVariant answer = takeAnswer();
    if (answer.typeId() == QMetaType::QFont)
        return answer.value<QFont>();
    return std::nullopt;
}

QString ScriptedDialogs::chooseFolder(QWidget*, const QString& title, const QString& startFolder) {
    m_prompts.push_back({Kind::Folder, QMessageBox::NoIcon, title, {}, {}, startFolder});
    const QVariant answer = takeAnswer();
    return answer.typeId() == QMetaType::QString ? answer.toString() : QString{};
}

int ScriptedDialogs::exec(QDialog& dialog) {
    m_prompts.push_back(
        {Kind::Dialog, QMessageBox::NoIcon, dialog.windowTitle(), dialog.objectName(), {}, {}});
    // With no script queued, the dialog is reported as rejected without being shown.
    if (m_dialogScripts.empty())
        return QDialog::Rejected;
    DialogScript script = std::move(m_dialogScripts.front());
    m_dialogScripts.pop_front();
    // The script drives the real dialog, and its return value becomes exec's result.
    return script(dialog);
}

} // namespace sorvan
