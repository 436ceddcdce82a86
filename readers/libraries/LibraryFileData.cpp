/*
 * Turns the status of a whole-file read, capped at MaxLibraryFileSize, into true or a message
 * naming the path and the cause.
 */
#include "readers/libraries/LibraryFileData.h"

#include "platform/WholeFile.h"

#include <cstring>

bool ReadLibraryFileData(const QString& path, QByteArray& data, QString& error)
{
    int errorNumber = 0;
    switch (ReadWholeFile(path, MaxLibraryFileSize, data, &errorNumber)) {
    case WholeFileStatus::Read:
        return true;
    case WholeFileStatus::Missing:
        error = QStringLiteral("file not found: %1").arg(path);
        return false;
    case WholeFileStatus::NotAFile:
        error = QStringLiteral("not a file: %1").arg(path);
        return false;
    case WholeFileStatus::TooLarge:
        error = QStringLiteral("file too large: %1").arg(path);
        return false;
    case WholeFileStatus::Short:
        error = QStringLiteral("read error: %1").arg(path);
        return false;
    case WholeFileStatus::Failed:
        break;
    }
    // Failed, and any status the switch does not list, ends here with the system error text for
    // the stored number.
    error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errorNumber)));
    return false;
}
