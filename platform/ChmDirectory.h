#pragma once

#include "platform/ChmFormat.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <array>
#include <iterator>

// Our own bounds-checked reading of a help file's header and directory. The file is handed to chmlib
// only after this walk has shown that every chunk, name and index link the library follows lies
// inside the file, so a corrupt or hostile directory is refused here instead of misleading it.

struct ChmObject
{
    QString path;
    quint64 section = 0;
    quint64 start = 0;
    quint64 length = 0;
};

struct ChmHeader
{
    qint64 directoryOffset = 0;
    qint64 directoryLength = 0;
    qint64 dataOffset = 0;
};

struct ChmLayout
{
    ChmHeader header;
    QList<ChmObject> objects;
    // Where in objects the entries are that chmlib finds for ChmFormat::LibraryObjects; -1 for none.
    std::array<qsizetype, std::size(ChmFormat::LibraryObjects)> libraryObjects;

    ChmLayout() { libraryObjects.fill(-1); }
    const ChmObject* find(const QString& path) const;
    // The entry chmlib itself resolves for one of ChmFormat::LibraryObjects, null when it finds none.
    const ChmObject* libraryObject(const char* name) const;
};

namespace ChmDirectory {

// bytes: the first bytes of the file (at least the version 3 header size when the file is that long).
bool readHeader(QByteArrayView bytes, qint64 fileSize, ChmHeader& header, QString& error);
// directory: the header's directory bytes.
bool readDirectory(QByteArrayView directory, qint64 fileSize, ChmLayout& layout, QString& error);
// Checks the compression tables (the reset table and the control data, as stored) against the layout,
// so that every compressed block the library would decode has a bounded size inside the file, and
// every value it divides by or counts with is sound. The tables are checked whenever the library will
// read them, even in a file that has nothing compressed.
bool checkCompression(const ChmLayout& layout, QByteArrayView resetTable, QByteArrayView controlData, QString& error);

} // namespace ChmDirectory
