#pragma once

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <optional>

class QDialog;
class QWidget;

namespace sorvan {

// Every modal interaction of both programs goes through this one seam: message and question boxes,
// the input box, file, colour, font and folder choices, and running the programs' own modal
// dialogs. The real implementation (QtDialogs) shows Qt's dialogs; tests install ScriptedDialogs
// (tests/support/scripteddialogs.h), which answers from a script and records each prompt so that
// the exact texts can be checked.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A message or question box. `parent` may be null (a box "without owner").
    QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                        const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) {
        return showMessage(parent, icon, title, text, buttons, defaultButton);
    }

    // The modal input box: caption, prompt, default. Cancel returns the default.
    virtual QString inputBox(QWidget* parent, const QString& caption, const QString& prompt,
                             const QString& defaultValue) = 0;

    // Open-picture dialog; an empty list means the user cancelled.
    virtual QStringList openPictures(QWidget* parent, const QString& title, const QString& startFolder,
                                     const QString& filter, bool multiple) = 0;
    // Save-picture dialog; an empty name means the user cancelled.
    virtual QString savePicture(QWidget* parent, const QString& title, const QString& startName,
                                const QString& filter) = 0;
    virtual std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) = 0;
    virtual std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) = 0;
    // Folder choice; an empty text means the user cancelled.
    virtual QString chooseFolder(QWidget* parent, const QString& title, const QString& startFolder) = 0;

    // Runs one of the programs' own modal dialogs and returns its result code.
    virtual int exec(QDialog& dialog) = 0;

    // A plain message window for notices (no icon, OK only).
    void notice(QWidget* parent, const QString& text) {
        message(parent, QMessageBox::NoIcon, QApplication::applicationDisplayName(), text);
    }

    // Shorthands for the boxes the programs use most.
    void error(QWidget* parent, const QString& text) {
        message(parent, QMessageBox::Critical, QStringLiteral("Erro"), text);
    }
    bool ask(QWidget* parent, const QString& title, const QString& text) {
        return message(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    }

protected:
    virtual QMessageBox::StandardButton showMessage(QWidget* parent, QMessageBox::Icon icon,
                                                    const QString& title, const QString& text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton) = 0;
};

} // namespace sorvan
