#pragma once

#include <QString>

// A lock on a file that lasts as long as this process holds it: the system gives it up when the
// process ends, however it ends, so a lock left behind by a crash never counts as held. Taking it
// writes nothing to disk synchronously (a lock that syncs its file can cost a start tens of
// milliseconds while the disk commits).
// The file names its holder ("pid", program name and host on three lines) for people and for
// lock-file readers that look at the contents; only the system's lock decides who holds it.
class ProcessLock
{
public:
    explicit ProcessLock(const QString& Path);
    ~ProcessLock();
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    // Creates the file if needed and takes the lock, waiting up to TimeoutMs for another holder to
    // give it up. A symbolic link at the path is never followed.
    bool tryLock(int TimeoutMs = 0);
    bool isLocked() const { return m_fd >= 0; }
    // Why the last tryLock failed, as an errno value: EWOULDBLOCK when another holder has the lock,
    // else the file could not be opened.
    int error() const { return m_error; }
    // Removes the file and gives the lock up.
    void unlock();
    // Gives the lock up and leaves the file, for a caller that deletes it once it is closed: on a
    // network or FUSE share a file deleted while open lingers under a hidden name until closed, so
    // the folder that holds it cannot be removed.
    void release();

    // True when a running process holds the lock on Path. A file nobody holds is removed when
    // RemoveIfFree is set.
    static bool isHeld(const QString& Path, bool RemoveIfFree = false);

private:
    QString m_path;
    int m_fd = -1;
    int m_error = 0;
};
