#include "model/PackageBackupFile.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

// Reads arbitrary bytes as a package backup and copies out every package it lists: nothing may
// be read beyond the input, and no package may come out larger than the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    PackageBackupReader reader;
    if (!reader.read(input))
        return 0;
    for (qsizetype i = 0; i < reader.entries().size(); ++i) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        if (!reader.copyPackage(i, out) || out.size() != reader.entries().at(i).size || out.size() > qint64(size))
            abort();
    }
    return 0;
}
