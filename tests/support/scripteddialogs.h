#pragma once

#include "platform/dialogs/dialogs.h"

#include <QVariant>
#include <deque>
#include <functional>
#include <vector>

namespace sorvan {

// Test implementation of the dialog seam: every prompt is recorded, and answered from a script
// queue in the order the prompts come. A prompt with no scripted answer gets the answer of a user
// who dismisses it: the default button (or OK, else Cancel/No), the input box's default, no file,
// no colour, no folder, and a rejected dialog.
class ScriptedDialogs final : public Dialogs {
public:
    enum class Kind { Message, Input, OpenPictures, SavePicture, Color, Font, Folder, Dialog };
    struct Prompt {
        Kind kind;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QString defaultValue; // input box default, start folder or start name
        // The button Enter presses in a message box; NoButton leaves the choice to the toolkit.
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };
    using DialogScript = std::function<int(QDialog&)>;

    // Script the next answers. Each call queues one answer.
    void answer(QMessageBox::StandardButton button) { m_answers.emplace_back(static_cast<int>(button)); }
    void answerText(const QString& text) { m_answers.emplace_back(text); }
    void answerFiles(const QStringList& files) { m_answers.emplace_back(files); }
    void answerColor(const QColor& color) { m_answers.emplace_back(color); }
    void answerFont(const QFont& font) { m_answers.emplace_back(font); }
    // The script receives the dialog (already set up, not shown), may work its controls, and returns
    // the result code exec() gives back.
    void answerDialog(DialogScript script) { m_dialogScripts.push_back(std::move(script)); }

    const std::vector<Prompt>& prompts() const { return m_prompts; }
    // Prompts of one kind only, for short assertions.
    std::vector<Prompt> prompts(Kind kind) const;
    void clear() {
        m_prompts.clear();
        m_answers.clear();
        m_dialogScripts.clear();
    }
    bool scriptExhausted() const { return m_answers.empty() && m_dialogScripts.empty(); }

    QString inputBox(QWidget* parent, const QString& caption, const QString& prompt,
                     const QString& defaultValue) override;
    QStringList openPictures(QWidget* parent, const QString& title, const QString& startFolder,
                             const QString& filter, bool multiple) override;
    QString savePicture(QWidget* parent, const QString& title, const QString& startName,
                        const QString& filter) override;
    std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) override;
    std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) override;
    QString chooseFolder(QWidget* parent, const QString& title, const QString& startFolder) override;
    int exec(QDialog& dialog) override;

protected:
    QMessageBox::StandardButton showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                            const QString& text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton) override;

private:
    QVariant takeAnswer();

    std::vector<Prompt> m_prompts;
    std::deque<QVariant> m_answers;
    std::deque<DialogScript> m_dialogScripts;
};

} // namespace sorvan
