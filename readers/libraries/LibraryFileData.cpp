#include "readers/libraries/LibraryFileData.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// One open and one fstat per file: a search reads hundreds of these, and asking the folder about a
// file before opening it cost more than the checks are worth. Opened without blocking, so a FIFO or a
// device under a definition's name is refused instead of waiting for a writer.
bool ReadLibraryFileData(const QString& path, QByteArray& data, QString& error)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno == ENOENT ? QStringLiteral("file not found: %1").arg(path)
                                : QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer { fd };
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = QStringLiteral("not a file: %1").arg(path);
        return false;
    }
    if (info.st_size > MaxLibraryFileSize) {
        error = QStringLiteral("file too large: %1").arg(path);
        return false;
    }
    const qsizetype size = qsizetype(info.st_size);
    data.resize(size);
    qsizetype done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, data.data() + done, size_t(size - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    if (done != size) {
        error = QStringLiteral("read error: %1").arg(path);
        return false;
    }
    return true;
}
