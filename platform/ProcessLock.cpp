#include "platform/ProcessLock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSysInfo>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True when the path still names the file open on fd: a holder removes the file before giving the
// lock up, so a lock taken on a file that is gone from the folder guards nothing.
bool pathNamesDescriptor(const QByteArray& path, int fd)
{
    struct stat held;
    struct stat named;
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
}

} // namespace

ProcessLock::ProcessLock(const QString& Path)
    : m_path(Path)
{ }

ProcessLock::~ProcessLock()
{
    unlock();
}

bool ProcessLock::tryLock(int TimeoutMs)
{
    if (m_fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(m_path);
    const QDeadlineTimer deadline(qMax(0, TimeoutMs));
    for (;;) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            m_error = errno;
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (pathNamesDescriptor(path, fd)) {
                m_fd = fd;
                m_error = 0;
                const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
                    + QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
                if (::ftruncate(fd, 0) == 0 && ::write(fd, holder.constData(), size_t(holder.size())) < 0) {
                    // The contents are only a note; the lock is what counts.
                }
                return true;
            }
            ::close(fd);
            continue;
        }
        m_error = errno;
        ::close(fd);
        if (m_error != EWOULDBLOCK || deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
}

void ProcessLock::unlock()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so nobody takes a lock on a file that is about to go.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}

void ProcessLock::release()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
}

bool ProcessLock::isHeld(const QString& Path, bool RemoveIfFree)
{
    const QByteArray path = QFile::encodeName(Path);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held;
    }
    if (RemoveIfFree && pathNamesDescriptor(path, fd))
        ::unlink(path.constData());
    ::close(fd);
    return false;
}
