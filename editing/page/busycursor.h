#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace sorvan::editing {

// The busy cursor for the length of a scope (a correction, a save).
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace sorvan::editing
