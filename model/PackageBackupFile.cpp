/*
 * Reads and writes package backups laid out as PackageBackupFormat describes. read checks the
 * magic, the version, the compiler name and the record table in one pass over a seekable device.
 * It keeps only each package's offset and size and seeks past the bytes. copyPackage later seeks
 * back and streams one record in pieces no larger than CopyChunkSize, so read must succeed first
 * and the device must stay open. The writer expects one writeHeader, then one writePackage for
 * each of the count packages. Each side stores an error text and returns false at the first
 * failure.
 */
#include "model/PackageBackupFile.h"

#include "model/FileHelpers.h"
#include "model/PackageBackupFormat.h"

#include <QFile>
#include <QIODevice>
#include <QtEndian>
#include <cerrno>
#include <cstring>

using namespace PackageBackupFormat;

bool PackageBackupReader::fail(const QString& message)
{
    m_error = message;
    return false;
}

qint64 PackageBackupReader::remaining() const
{
    // Clamped so that a position past the end reads as 0 left, never as a negative count.
    return qMax<qint64>(0, m_device->size() - m_device->pos());
}

bool PackageBackupReader::readExact(char* data, qint64 size)
{
    // A zero-length read succeeds without touching the device; any short read is a failure.
    return size == 0 || m_device->read(data, size) == size;
}

bool PackageBackupReader::readUInt32(quint32& value)
{
    uchar bytes[4];
    if (!readExact(reinterpret_cast<char*>(bytes), sizeof bytes))
        return false;
    value = qFromLittleEndian<quint32>(bytes);
    return true;
}

bool PackageBackupReader::readUInt64(quint64& value)
{
    uchar bytes[8];
    if (!readExact(reinterpret_cast<char*>(bytes), sizeof bytes))
        return false;
    value = qFromLittleEndian<quint64>(bytes);
    return true;
}

bool PackageBackupReader::readText(QString& text, const char* what)
{
    quint32 size = 0;
    if (!readUInt32(size))
        return fail(QStringLiteral("The backup file ends inside %1.").arg(QLatin1String(what)));
    // The length is checked before any allocation, so a damaged count cannot request a huge
    // buffer: a claimed 1,000,000 bytes with 30 bytes left fails here.
    if (qint64(size) > remaining()) {
        return fail(QStringLiteral("The backup file is damaged: %1 is %2 bytes long, but only %3 bytes of the file "
                                   "remain.")
                        .arg(QLatin1String(what))
                        .arg(size)
                        .arg(remaining()));
    }
    if (size > MaxTextBytes) {
        return fail(QStringLiteral("The backup file is damaged: %1 is %2 bytes long, more than the %3 a name may have.")
                        .arg(QLatin1String(what))
                        .arg(size)
                        .arg(MaxTextBytes));
    }
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    if (!readExact(bytes.data(), size))
        return fail(QStringLiteral("The backup file ends inside %1.").arg(QLatin1String(what)));
    // Decodes the bytes as UTF-8, the encoding writeText produces.
    text = QString::fromUtf8(bytes);
    return true;
}

bool PackageBackupReader::read(QIODevice& device)
{
    m_device = &device;
    // Earlier results are dropped first, so a failed read leaves no stale entries for copyPackage.
    m_compiler.clear();
    m_entries.clear();
    m_error.clear();
    // Entries are found and copied by seeking, which a sequential device cannot do.
    if (device.isSequential())
        return fail(QStringLiteral("The backup file cannot be read from a stream."));

    char magic[MagicSize];
    if (!readExact(magic, MagicSize) || memcmp(magic, Magic, MagicSize) != 0)
        return fail(QStringLiteral("The file is not a package backup."));
    quint32 version = 0;
    if (!readUInt32(version))
        return fail(QStringLiteral("The backup file ends inside its header."));
    if (version != FormatVersion)
        return fail(QStringLiteral("The backup file has version %1; only version %2 is known.")
                        .arg(version)
                        .arg(FormatVersion));
    if (!readText(m_compiler, "the compiler name"))
        return false;
    quint32 count = 0;
    if (!readUInt32(count))
        return fail(QStringLiteral("The backup file ends inside its header."));
    for (quint32 i = 0; i < count; ++i) {
        // Every record takes some bytes, so a count the rest of the file cannot hold is damage. The
        // count is blamed only where the records read so far are whole: a file that ends where a
        // record should begin, or that cannot hold the records still to come. A record that does
        // not fit names its own defect.
        if (remaining() == 0 || (i > 0 && qint64(count - i) > remaining() / MinRecordSize)) {
            return fail(QStringLiteral("The backup file is damaged: it claims %1 package(s), more than the file holds.")
                            .arg(count));
        }
        Entry entry;
        if (!readText(entry.name, "a package name"))
            return false;
        quint64 size = 0;
        if (!readUInt64(size))
            return fail(QStringLiteral("The backup file ends inside the record of '%1'.").arg(entry.name));
        // The size is checked against the bytes left, so an entry never reaches past the end of
        // the file; its offset is the first data byte.
        if (size > quint64(remaining()))
            return fail(QStringLiteral("The backup file is cut short inside the package '%1'.").arg(entry.name));
        entry.offset = device.pos();
        entry.size = qint64(size);
        // The package data is skipped, not read; copyPackage fetches it on demand.
        if (!device.seek(entry.offset + entry.size))
            return fail(QStringLiteral("The backup file cannot be read: %1").arg(device.errorString()));
        m_entries.append(entry);
    }
    // The layout ends with the last package, so any trailing bytes mean a damaged file.
    if (remaining() != 0)
        return fail(QStringLiteral("The backup file is damaged: bytes follow its last package."));
    return true;
}

bool PackageBackupReader::copyPackage(qsizetype index, QIODevice& out)
{
    // Also refuses before any successful read; the number in the message counts from 1.
    if (!m_device || index < 0 || index >= m_entries.size())
        return fail(QStringLiteral("There is no package %1 in the backup.").arg(index + 1));
    const Entry& entry = m_entries.at(index);
    if (!m_device->seek(entry.offset))
        return fail(QStringLiteral("The backup file cannot be read: %1").arg(m_device->errorString()));
    // The buffer is min(256 KiB, size) but at least 1 byte: a 100-byte package uses 100 bytes, and
    // a 1 MiB package takes four 256 KiB passes.
    QByteArray buffer(qsizetype(qMin(CopyChunkSize, qMax<qint64>(entry.size, 1))), Qt::Uninitialized);
    qint64 left = entry.size;
    while (left > 0) {
        const qint64 chunk = qMin<qint64>(left, buffer.size());
        if (!readExact(buffer.data(), chunk))
            return fail(QStringLiteral("The backup file is cut short inside the package '%1'.").arg(entry.name));
        // Reset so that the errno read after a failed write comes from that write only.
        errno = 0;
        if (out.write(buffer.constData(), chunk) != chunk) {
            const int error = errno;
            return fail(
                QStringLiteral("The package '%1' cannot be written: %2").arg(entry.name, DeviceErrorText(out, error)));
        }
        left -= chunk;
    }
    return true;
}

PackageBackupWriter::PackageBackupWriter(QIODevice& device)
    : m_device(device)
{ }

bool PackageBackupWriter::fail(const QString& message)
{
    m_error = message;
    return false;
}

bool PackageBackupWriter::writeBytes(const char* data, qint64 size)
{
    // errno is cleared so DeviceErrorText gets the code of this write alone.
    errno = 0;
    if (m_device.write(data, size) != size) {
        const int error = errno;
        return fail(QStringLiteral("The backup file cannot be written: %1").arg(DeviceErrorText(m_device, error)));
    }
    return true;
}

bool PackageBackupWriter::writeBytes(const QByteArray& bytes)
{
    return writeBytes(bytes.constData(), bytes.size());
}

bool PackageBackupWriter::writeText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // Checked before any byte is written, so an over-long name leaves no partial field behind.
    if (quint32(bytes.size()) > MaxTextBytes)
        return fail(QStringLiteral("The name '%1' is too long for a backup file.").arg(text));
    QByteArray size(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(quint32(bytes.size()), size.data());
    return writeBytes(size) && writeBytes(bytes);
}

bool PackageBackupWriter::writeHeader(const QString& compiler, quint32 count)
{
    // Magic and version go out in one write; the same 4-byte buffer is then reused for the count.
    QByteArray header(Magic, MagicSize);
    QByteArray number(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(FormatVersion, number.data());
    header += number;
    if (!writeBytes(header) || !writeText(compiler))
        return false;
    qToLittleEndian<quint32>(count, number.data());
    return writeBytes(number);
}

bool PackageBackupWriter::writePackage(const QString& name, const QString& packageFile)
{
    QFile in(packageFile);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("The package file %1 cannot be read: %2").arg(packageFile, in.errorString()));
    // The size is taken once and written before the data, so the reader trusts it: a file that
    // shrinks fails at the read below, and bytes added after the size was taken are not copied.
    const qint64 size = in.size();
    QByteArray number(8, Qt::Uninitialized);
    qToLittleEndian<quint64>(quint64(size), number.data());
    if (!writeText(name) || !writeBytes(number))
        return false;
    QByteArray buffer(qsizetype(qMin(CopyChunkSize, qMax<qint64>(size, 1))), Qt::Uninitialized);
    qint64 left = size;
    while (left > 0) {
        const qint64 chunk = qMin<qint64>(left, buffer.size());
        if (in.read(buffer.data(), chunk) != chunk)
            return fail(QStringLiteral("The package file %1 changed while it was read.").arg(packageFile));
        if (!writeBytes(buffer.constData(), chunk))
            return false;
        left -= chunk;
    }
    return true;
}
