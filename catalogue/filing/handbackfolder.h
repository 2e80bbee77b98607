#pragma once

#include <QString>
#include <chrono>

namespace sorvan::catalogue {

// The hand-back files of the capture methods: "captura.jpg" and "captura.bmp", and the folder
// "Capturadas" with "captura.jpg", the picture handed to filing (the camera program writes
// "Capturadas/captura.bmp" as well). The laboratory's other programs may read them under these names.
//
// They lie in the program folder (the folder of the running executable) when the hand-back files
// can be written there. Installed under /usr or /opt they cannot: they then lie in the per-user
// folder, the workstation's application data folder. Both programs decide the same way, by a real
// write, at the first use of the folder, so the camera program started from a program folder uses
// the same hand-back folder as the workstation started from it.
class HandBackFolder {
public:
    // `programFolder` is the folder of the running executable; it is tried at the first use.
    explicit HandBackFolder(const QString& programFolder);

    QString programFolder() const { return m_programFolder; }
    // The folder that holds the hand-back files: the program folder or the per-user folder.
    QString folder() const;
    QString capturedFolder() const; // "Capturadas"
    QString capturedJpeg() const;   // "Capturadas/captura.jpg"
    QString grabJpeg() const;       // "captura.jpg"
    QString grabBitmap() const;     // "captura.bmp"
    // The file whose lock says that a capture is using the hand-back files ("captura.lck").
    QString lockFile() const;

    // The folder used when the program folder cannot hold the hand-back files: the workstation's
    // application data folder of this user, the same whichever of the two programs asks.
    static QString perUserFolder();

    // Removes the picture of the last capture ("captura.jpg" and "Capturadas/captura.jpg"), so that
    // a failed capture never hands an old picture to filing. Missing files are no error.
    void deleteGrabs() const;
    // Creates "Capturadas" when missing; false when it cannot be created.
    bool createCapturedFolder() const;
    // Moves `source` (a finished file) to "Capturadas/captura.jpg", replacing what is there.
    bool moveToCapturedFolder(const QString& source) const;

private:
    QString m_programFolder;
    mutable QString m_folder; // decided at the first use
};

// One capture's exclusive use of the hand-back files, from writing the picture until it is filed or
// copied: every capture of the workstation and of every camera program takes it on the lock file of
// the hand-back folder, so that no capture removes, replaces or files another's picture. It is an
// advisory lock of the operating system on an open file: a program that ends in any way, a crash
// included, lets it go with its files, and a lock file left behind holds nothing.
class HandBackLock {
public:
    // How long a capture waits for another to end before it tells the user.
    static constexpr std::chrono::milliseconds kWait{3000};

    explicit HandBackLock(const HandBackFolder& folder);
    ~HandBackLock();
    HandBackLock(const HandBackLock&) = delete;
    HandBackLock& operator=(const HandBackLock&) = delete;

    // Takes the lock, waiting up to `wait` for another capture to end (the window keeps painting
    // meanwhile, and takes no input). False when it could not be taken; message() says why.
    bool acquire(std::chrono::milliseconds wait = kWait);
    // Lets the lock go before the end of the object's life.
    void release();
    bool held() const { return m_held; }
    // acquire() failed because another capture held the lock all the time.
    bool busy() const { return m_busy; }
    // Why acquire() failed: busyText(), or why the lock file could not be made or locked.
    QString message() const { return m_message; }

    static QString busyText() {
        return QStringLiteral("Outra captura está em andamento. Aguarde o término dela e tente novamente.");
    }

private:
    QString m_path;
    int m_fd = -1;
    bool m_held = false;
    bool m_busy = false;
    QString m_message;
};

} // namespace sorvan::catalogue
