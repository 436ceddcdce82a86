#include "platform/WholeFileWriter.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

WholeFileWriter::WholeFileWriter(const QString& fileName)
    : m_fileName(fileName)
    , m_file(fileName)
{ }

bool WholeFileWriter::fail(const char* what, int error)
{
    return fail(what, error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : m_file.errorString());
}

bool WholeFileWriter::fail(const char* what, const QString& cause)
{
    m_cause = cause.isEmpty() ? QStringLiteral("Unknown error") : cause;
    m_error = QStringLiteral("%1 %2: %3").arg(QLatin1String(what), m_fileName, m_cause);
    cancel();
    return false;
}

// QSaveFile renames its file over whatever is at the name, a device node or a pipe as well. A link is
// followed, as QSaveFile writes the file the link points to.
bool WholeFileWriter::checkTarget(const char* what)
{
    struct stat status;
    if (::stat(QFile::encodeName(m_fileName).constData(), &status) != 0)
        return errno == ENOENT || fail(what, errno);
    return S_ISREG(status.st_mode) || fail(what, QStringLiteral("it is not a regular file"));
}

bool WholeFileWriter::open()
{
    if (!checkTarget("Cannot create"))
        return false;
    errno = 0;
    if (!m_file.open(QIODevice::WriteOnly))
        return fail("Cannot create", errno);
    return true;
}

bool WholeFileWriter::write(const QByteArray& bytes)
{
    errno = 0;
    if (m_file.write(bytes) != bytes.size())
        return fail("Cannot write", errno);
    return true;
}

bool WholeFileWriter::commit()
{
    if (!m_file.isOpen())
        return m_error.isEmpty() ? fail("Cannot write", EBADF) : false;
    errno = 0;
    // A failing flush of the last block is reported by flush() alone; commit() would rename the short
    // file over the old one.
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError)
        return fail("Cannot write", errno);
    // Errors the file system defers (a full disk on a network share) show up only here.
    const int fd = m_file.handle();
    if (fd >= 0 && ::fsync(fd) != 0 && errno != EINVAL)
        return fail("Cannot write", errno);
    // Nor is a node that took the file's place since open().
    if (!checkTarget("Cannot write"))
        return false;
    errno = 0;
    if (!m_file.commit())
        return fail("Cannot write", errno);
    return true;
}

void WholeFileWriter::cancel()
{
    // A cancelled commit removes the temporary now: a caller that exits at once would leave it behind.
    if (m_file.isOpen()) {
        m_file.cancelWriting();
        m_file.commit();
    }
}

bool WriteWholeFile(const QString& fileName, const QByteArray& bytes, QString& error)
{
    WholeFileWriter file(fileName);
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    error = file.errorString();
    return false;
}
