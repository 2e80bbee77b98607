#pragma once

#include <QString>
#include <optional>

namespace sorvan {

// Where the programs find what is installed with them. In the build tree everything lies beside the
// executables. Installed, the programs are in <prefix>/bin, and what belongs to them alone (the media
// library, the database engine's configuration) is in <prefix>/lib/sorvan.
//
// `programFolder` is the folder of the running executable (QCoreApplication::applicationDirPath()).
QString ownFilesFolder(const QString& programFolder);

// The program `name` of this installation: the file beside the running one, else the first program
// found on PATH. Empty when there is none.
QString companionProgram(const QString& programFolder, const QString& name);

// "--help", "--version" and options no program knows. Each program asks first thing, before it
// touches a display or the database: a word that starts with "--" is never an exam number. Prints
// the usage or the version to the standard output and returns 0, or, for an unknown option, prints
// why and the usage to the error output and returns 2; returns nothing when the program goes on.
// (Qt's own options keep their single dash: "-platform offscreen".)
struct ProgramUsage {
    QString synopsis;    // "Sorvan [número do exame] [TAVO]"
    QString description; // what the program does
};
std::optional<int> answerCommandLine(int argc, char** argv, const ProgramUsage& usage);

// The version of both programs, as the package has it.
QString sorvanVersion();

} // namespace sorvan
