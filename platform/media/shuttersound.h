#pragma once

#include <QObject>

namespace sorvan {

// The short shutter sound played after each capture that was filed or saved, so that the technician
// at the bench knows without looking. Played by Qt Multimedia from the media library; where that
// library (or the machine's sound) is missing, nothing is heard and nothing else changes.
class ShutterSound : public QObject {
    Q_OBJECT
public:
    ~ShutterSound() override;
    // The sound of the programs (the media library's, or a silent one when it cannot be loaded).
    static ShutterSound* create(QObject* parent);
    virtual void play() = 0;
    // The resource the sound is played from.
    static QString resource() { return QStringLiteral(":/sorvan/sounds/shutter.wav"); }

protected:
    using QObject::QObject;
};

} // namespace sorvan
