#include "readers/libraries/LibraryFileData.h"

#include <QFile>
#include <QFileInfo>

bool ReadLibraryFileData(const QString& path, QByteArray& data, QString& error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        error = QStringLiteral("file not found: %1").arg(path);
        return false;
    }
    if (!info.isFile()) {
        error = QStringLiteral("not a file: %1").arg(path);
        return false;
    }
    if (info.size() > MaxLibraryFileSize) {
        error = QStringLiteral("file too large: %1").arg(path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        error = file.errorString();
        return false;
    }
    const qint64 size = info.size();
    data.resize(qsizetype(size));
    if (file.read(data.data(), size) != size) {
        error = QStringLiteral("read error: %1").arg(path);
        return false;
    }
    return true;
}
