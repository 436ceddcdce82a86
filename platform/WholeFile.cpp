/*
 * Reads a regular file whole through one descriptor: it opens the path, calls fstat on that
 * descriptor, then reads into a buffer sized from what fstat reported. The status separates a name
 * that is not there, a node that is not a regular file, a size over the cap, a failure, and a file
 * that shrank while it was being read.
 */
#include "platform/WholeFile.h"

#include <QFile>
#include <QScopeGuard>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

WholeFileStatus ReadWholeFile(
    const QString& path, int64_t maxSize, QByteArray& buffer, int* errorNumber, bool FollowLinks)
{
    // Copies errno only for Failed; every other outcome leaves *errorNumber untouched.
    const auto fail = [errorNumber](WholeFileStatus status) {
        if (errorNumber)
            *errorNumber = errno;
        return status;
    };
    if (path.isEmpty())
        return WholeFileStatus::Missing;
    const int fd = ::open(QFile::encodeName(path).constData(),
        O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (FollowLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        // O_NOFOLLOW makes open fail with ELOOP when the last part of the path is a link, and that
        // is reported as a refused node.
        if (errno == ELOOP && !FollowLinks)
            return WholeFileStatus::NotAFile;
        return errno == ENOENT ? WholeFileStatus::Missing : fail(WholeFileStatus::Failed);
    }
    const auto closer = qScopeGuard([fd] { ::close(fd); });
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return fail(WholeFileStatus::Failed);
    if (!S_ISREG(status.st_mode))
        return WholeFileStatus::NotAFile;
    if (status.st_size > maxSize)
        return WholeFileStatus::TooLarge;
    buffer.resize(qsizetype(status.st_size));
    qsizetype got = 0;
    while (got < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + got, size_t(buffer.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(WholeFileStatus::Failed);
        if (n == 0)
            break;
        got += qsizetype(n);
    }
    if (got == buffer.size())
        return WholeFileStatus::Read;
    buffer.truncate(got);
    return WholeFileStatus::Short;
}
