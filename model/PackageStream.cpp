/*
 * These are the byte-level items of the package format: little-endian Int32 and Int64 values,
 * texts as an Int32 length followed by Windows-1252 bytes, and embedded files as an Int64 size
 * followed by their bytes. PackageInput tracks its own position between the device position at
 * construction and the device end. That lets every length be checked against remaining() before
 * anything is read. PackageOutput counts the bytes it writes. Both classes throw PackageFileError
 * on failure and copy files through a CopyChunkSize buffer allocated on first use.
 */
#include "model/PackageStream.h"

#include "model/FileHelpers.h"
#include "model/PackageFileFormat.h"
#include "model/Windows1252.h"

#include <QFile>
#include <QIODevice>
#include <QtEndian>
#include <cerrno>

PackageInput::PackageInput(QIODevice& device)
    : m_device(device)
    , m_start(device.pos())
    , m_position(device.pos())
    , m_end(qMax(device.pos(), device.size()))
{ }

void PackageInput::readExactly(char* data, qint64 size, const char* what)
{
    // A size beyond the end fails here, naming what, before any byte is read.
    if (size > remaining())
        throw PackageFileError(QStringLiteral("The package file ends inside %1.").arg(QLatin1String(what)));
    qint64 done = 0;
    while (done < size) {
        const qint64 got = m_device.read(data + done, size - done);
        // A short read is retried until the request is met. Zero or -1 counts as failure, because
        // remaining() promised the bytes exist.
        if (got <= 0)
            throw PackageFileError(
                QStringLiteral("Cannot read %1: %2").arg(QLatin1String(what), m_device.errorString()));
        done += got;
    }
    m_position += size;
}

quint8 PackageInput::readByte()
{
    char byte = 0;
    // Errors from readByte are labelled "the header".
    readExactly(&byte, 1, "the header");
    return static_cast<quint8>(byte);
}

qint32 PackageInput::readInt32()
{
    char bytes[4];
    readExactly(bytes, sizeof bytes, "a count or length");
    return qFromLittleEndian<qint32>(bytes);
}

qint64 PackageInput::readInt64()
{
    char bytes[8];
    readExactly(bytes, sizeof bytes, "a file size");
    return qFromLittleEndian<qint64>(bytes);
}

qint32 PackageInput::readCount()
{
    // A stored -1 gives 0, so a loop over the count runs zero times.
    return qMax<qint32>(0, readInt32());
}

QString PackageInput::readString()
{
    const qint32 length = readInt32();
    // The length is checked against remaining() before the buffer is allocated. A length of
    // 2,000,000,000 in a short file therefore fails without allocating it.
    if (length <= 0)
        return QString();
    if (length > remaining())
        throw PackageFileError(QStringLiteral("The package file ends inside a text."));
    QByteArray bytes(length, Qt::Uninitialized);
    readExactly(bytes.data(), length, "a text");
    return Windows1252::decode(bytes);
}

void PackageInput::rewind()
{
    // rewind returns to the position the device had when this reader was built, not to offset 0.
    if (!m_device.seek(m_start))
        throw PackageFileError(QStringLiteral("Cannot read the package file: %1").arg(m_device.errorString()));
    m_position = m_start;
}

qint64 PackageInput::readStoredFileSize()
{
    const qint64 size = readInt64();
    if (size <= 0)
        return 0;
    if (size > remaining())
        throw PackageFileError(QStringLiteral("The package file ends inside an embedded file."));
    return size;
}

void PackageInput::copyBytes(QFile& target, qint64 size)
{
    if (m_buffer.isEmpty())
        m_buffer.resize(PackageFileFormat::CopyChunkSize);
    while (size > 0) {
        const qint64 chunk = qMin<qint64>(size, m_buffer.size());
        readExactly(m_buffer.data(), chunk, "an embedded file");
        // errno is cleared so that the value captured after a failed write belongs to that write.
        // The error is marked unpacking so the load can tell a failed target from a damaged
        // package.
        errno = 0;
        if (target.write(m_buffer.constData(), chunk) != chunk) {
            const int error = errno;
            throw PackageFileError::unpacking(
                QStringLiteral("Cannot write %1: %2").arg(target.fileName(), DeviceErrorText(target, error)));
        }
        size -= chunk;
    }
}

PackageOutput::PackageOutput(QIODevice& device)
    : m_device(device)
{ }

void PackageOutput::writeBytes(const char* data, qint64 size)
{
    // errno is cleared so the captured value belongs to this write alone.
    errno = 0;
    if (m_device.write(data, size) != size) {
        const int error = errno;
        throw PackageFileError(
            QStringLiteral("Cannot write the package file: %1").arg(DeviceErrorText(m_device, error)));
    }
    m_written += size;
}

void PackageOutput::writeInt32(qint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    writeBytes(bytes, sizeof bytes);
}

void PackageOutput::writeInt64(qint64 value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    writeBytes(bytes, sizeof bytes);
}

bool PackageOutput::writeString(const QString& text)
{
    bool lossless = true;
    const QByteArray bytes = Windows1252::encode(text, &lossless);
    writeInt32(qint32(bytes.size()));
    writeBytes(bytes.constData(), bytes.size());
    return lossless;
}

void PackageOutput::writeStoredFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PackageFileError(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    // The size is taken once, at open, and is the count written ahead of the content.
    qint64 size = file.size();
    writeInt64(size);
    if (m_buffer.isEmpty())
        m_buffer.resize(PackageFileFormat::CopyChunkSize);
    // Exactly the announced size is written, so a file that changes meanwhile cannot
    // misalign the rest of the package.
    while (size > 0) {
        const qint64 got = file.read(m_buffer.data(), qMin<qint64>(size, m_buffer.size()));
        // A file that shrinks meanwhile makes read return 0 and throws, rather than writing fewer
        // bytes than announced.
        if (got <= 0)
            throw PackageFileError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        writeBytes(m_buffer.constData(), got);
        size -= got;
    }
}
