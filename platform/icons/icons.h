#pragma once

#include <QIcon>

namespace sorvan::icons {

// Small icons drawn by the program itself, for buttons whose meaning the standard style icons do not
// carry. Each is drawn at several sizes so it stays sharp on any screen.
QIcon camera();
QIcon templates();
QIcon examOpen();   // the open/close toggle while an exam is open
QIcon examClosed(); // ... and while none is

} // namespace sorvan::icons
