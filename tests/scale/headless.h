#pragma once

// What a workstation without a screen needs (scale_filer, bench/mixed_client): its own program folder,
// its messages printed on one line each and dismissed with their default answer, and a way to mark the
// files it writes; and, for the program that starts it, its output read line by line.

#include "data/settings/velmosettings.h"
#include "platform/dialogs/dialogs.h"

#include <QByteArray>
#include <QDialog>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>

namespace sorvan::test {

// Prints one line on standard output and flushes it at once, so that the program that started this
// one reads it as it comes.
inline void printLine(const QString& text) {
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Writes the program folder's Velmo.ini naming the database (a connection text) and the image root.
// False when the folder or the file cannot be made.
inline bool writeProgramFolder(const QTemporaryDir& folder, const QString& database,
                               const QString& imageRoot) {
    QFile ini(folder.filePath(data::VelmoSettings::fileName()));
    if (!folder.isValid() || !ini.open(QIODevice::WriteOnly))
        return false;
    return ini.write(QStringLiteral("[Geral]\r\nCaminhoBanco=%1\r\nCaminhoImagens=%2\r\n")
                         .arg(database, imageRoot)
                         .toUtf8()) > 0;
}

// Adds what a started program wrote (`arrived`) to what came before it without a line end
// (`pending`), and every whole line to `lines`.
inline void takeLines(QByteArray& pending, const QByteArray& arrived, QStringList& lines) {
    pending += arrived;
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
        lines << QString::fromUtf8(pending.left(end));
        pending.remove(0, end + 1);
    }
}

// Nobody is at this workstation: every message is printed on one line ("aviso <title>: <text>") and
// dismissed with its default answer; no file, colour or folder is ever chosen.
class HeadlessDialogs final : public Dialogs {
public:
    QString inputBox(QWidget*, const QString&, const QString&, const QString& defaultButton) override {
        return defaultButton;
    }
    QStringList openPictures(QWidget*, const QString&, const QString&, const QString&, bool) override {
        return {};
    }
    QString savePicture(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QColor> chooseColor(QWidget*, const QColor&) override { return std::nullopt; }
    std::optional<QFont> chooseFont(QWidget*, const QFont&) override { return std::nullopt; }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    int exec(QDialog&) override { return QDialog::Rejected; }

    // The messages shown so far.
    int shown() const { return m_shown; }

protected:
    QMessageBox::StandardButton showMessage(QWidget*, QMessageBox::Icon, const QString& title,
                                            const QString& text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton) override {
        ++m_shown;
        QString oneLine = title + QStringLiteral(": ") + text;
        oneLine.replace(QLatin1Char('\r'), QLatin1String(" | "))
            .replace(QLatin1Char('\n'), QLatin1String(" | "));
        printLine(QStringLiteral("aviso ") + oneLine);
        if (defaultButton != QMessageBox::NoButton)
            return defaultButton;
        for (auto b : {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::No})
            if (buttons.testFlag(b))
                return b;
        return QMessageBox::NoButton;
    }

private:
    int m_shown = 0;
};

// The JPEG file with a comment segment right after its start marker: the file then says who wrote
// it ("<name> <filing>"), and a check afterwards sees that no filing wrote over another's file.
inline QByteArray withComment(const QByteArray& jpeg, const QByteArray& comment) {
    const int length = int(comment.size()) + 2;
    QByteArray segment("\xFF\xFE", 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(comment);
    QByteArray result = jpeg;
    result.insert(2, segment);
    return result;
}

} // namespace sorvan::test
