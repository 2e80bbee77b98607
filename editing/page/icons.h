#pragma once

#include <QIcon>
#include <QString>

namespace sorvan::editing::icons {

// Icons of the editing page, drawn by the program at several sizes. `button` is the objectName of a
// tool button (SBSeta, SBLapis ... SBApontador8, SBImagem, SBJanela, sbCopiar, sbColar, SBcorLinha,
// SBcorPreenchimento); an unknown name gives an empty icon.
QIcon forButton(const QString& button);

// A small sample of a hatching pattern (5999 to 6005), for the "Preencher com linhas" list.
QIcon hatching(int pattern);

} // namespace sorvan::editing::icons
