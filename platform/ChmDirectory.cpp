/*
 * Checks the structure of a compiled help file in the ways the chmlib library relies on.
 * readHeader takes the directory and content positions from the file header, readDirectory walks
 * the directory's chunks into a flat list of objects plus the positions of the library's
 * compression tables, and checkCompression tests those tables against the limits of the library's
 * arithmetic and buffers. Each step uses what the one before produced and returns false with a
 * translated message in error at the first thing it refuses. ChmLayout then finds objects by path,
 * ignoring letter case, or by table name.
 */
#include "platform/ChmDirectory.h"

#include "platform/ChmFormat.h"

#include <QCoreApplication>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <strings.h>

using namespace ChmFormat;

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("ChmDirectory", text);
}

// These readers check no bounds: the caller must know that 4 or 8 bytes from at lie inside bytes.
quint32 u32(QByteArrayView bytes, qint64 at)
{
    return qFromLittleEndian<quint32>(bytes.data() + at);
}

qint32 i32(QByteArrayView bytes, qint64 at)
{
    return qFromLittleEndian<qint32>(bytes.data() + at);
}

quint64 u64(QByteArrayView bytes, qint64 at)
{
    return qFromLittleEndian<quint64>(bytes.data() + at);
}

// The directory's variable-length integers: 7 bits a byte, high bit set on all but the last.
bool readEncoded(QByteArrayView chunk, qint64& pos, quint64& value)
{
    value = 0;
    // Most significant group first: bytes 0x81 0x00 give 1 << 7 | 0 = 128. A number longer than
    // MaxEncodedIntSize bytes, or cut off by the chunk's end, fails.
    for (int i = 0; i < MaxEncodedIntSize; ++i) {
        if (pos >= chunk.size())
            return false;
        const quint8 byte = quint8(chunk[pos++]);
        value = (value << 7) | (byte & 0x7F);
        if (byte < 0x80)
            return true;
    }
    return false;
}

bool readName(QByteArrayView chunk, qint64& pos, QByteArrayView& raw, QString& name)
{
    quint64 length = 0;
    // The length is checked against the bytes left before slicing, so a name never runs past the
    // chunk; readEncoded leaves pos at most the chunk size, so the difference is not negative.
    if (!readEncoded(chunk, pos, length) || length > quint64(MaxPathLength) || length > quint64(chunk.size() - pos))
        return false;
    raw = chunk.sliced(pos, qint64(length));
    // The raw bytes are kept beside the decoded name, as the library compares bytes, not
    // characters.
    name = QString::fromUtf8(raw);
    pos += qint64(length);
    return true;
}

// Whether chmlib takes a directory name for the given one: it compares the name up to its first NUL
// with strcasecmp, in the locale the program runs in, so the same comparison is made here.
bool libraryTakes(QByteArrayView raw, const char* name)
{
    // Bytes after an embedded NUL are ignored, as a C string comparison would ignore them:
    // "name\0junk" matches "name".
    const qsizetype nul = raw.indexOf('\0');
    const QByteArrayView shown = nul < 0 ? raw : raw.first(nul);
    return size_t(shown.size()) == std::strlen(name) && ::strncasecmp(shown.data(), name, size_t(shown.size())) == 0;
}

} // namespace

const ChmObject* ChmLayout::find(const QString& path) const
{
    // The first path equal without regard to letter case wins.
    for (const ChmObject& object : objects) {
        if (object.path.compare(path, Qt::CaseInsensitive) == 0)
            return &object;
    }
    return nullptr;
}

const ChmObject* ChmLayout::libraryObject(const char* name) const
{
    // libraryObjects runs parallel to LibraryObjects and is matched exactly by name; a name not in
    // that table, or a table the directory lacks (-1), gives nullptr.
    for (size_t i = 0; i < libraryObjects.size(); ++i) {
        if (std::strcmp(LibraryObjects[i], name) == 0)
            return libraryObjects[i] < 0 ? nullptr : &objects[libraryObjects[i]];
    }
    return nullptr;
}

namespace ChmDirectory {

bool readHeader(QByteArrayView bytes, qint64 fileSize, ChmHeader& header, QString& error)
{
    // The size test uses the version-3 header size before the version is read, so any file shorter
    // than that is refused here whatever its version.
    if (fileSize < ItsfV3Size || bytes.size() < ItsfV3Size || !bytes.startsWith(ItsfSignature)) {
        error = tr("The file is not a compiled help file.");
        return false;
    }
    const qint32 version = i32(bytes, 4);
    const qint32 headerSize = i32(bytes, 8);
    // The header size the file states must be at least that of its own version.
    if ((version != 2 && version != 3) || headerSize < (version == 3 ? ItsfV3Size : ItsfV2Size)) {
        error = tr("The help file has an unknown header version.");
        return false;
    }
    const quint64 offset = u64(bytes, ItsfDirectoryOffsetAt);
    const quint64 length = u64(bytes, ItsfDirectoryLengthAt);
    // length > fileSize - offset is offset + length > fileSize without the sum that could wrap:
    // offset 100, length 50 and fileSize 120 give 50 > 20, refused.
    if (offset > quint64(fileSize) || length > quint64(fileSize) - offset || length < quint64(ItspSize)
        || length > quint64(MaxDirectorySize)) {
        error = tr("The help file's directory lies outside the file.");
        return false;
    }
    // Version 2 has no content offset, so content is taken to start right after the directory.
    const quint64 data = version == 3 ? u64(bytes, ItsfDataOffsetAt) : offset + length;
    if (data > quint64(fileSize)) {
        error = tr("The help file's content lies outside the file.");
        return false;
    }
    header.directoryOffset = qint64(offset);
    header.directoryLength = qint64(length);
    header.dataOffset = qint64(data);
    return true;
}

bool readDirectory(QByteArrayView directory, qint64 fileSize, ChmLayout& layout, QString& error)
{
    const QString corrupt = tr("The help file's directory is corrupt.");
    // The directory header needs its signature, version 1, and a stated size equal to ItspSize.
    if (directory.size() < ItspSize || !directory.startsWith(ItspSignature) || i32(directory, 4) != 1
        || i32(directory, 8) != ItspSize) {
        error = corrupt;
        return false;
    }
    const quint32 chunkSize = u32(directory, ItspChunkSizeAt);
    // A chunk must hold at least a listing header and two bytes; the upper bound keeps the chunk
    // count and the slices below small.
    if (chunkSize < quint32(ListingHeaderSize + 2) || chunkSize > quint32(MaxChunkSize)) {
        error = corrupt;
        return false;
    }
    const QByteArrayView chunks = directory.sliced(ItspSize);
    // A partial chunk at the end is dropped by the division: 1000 bytes of 400-byte chunks give 2.
    const qint64 chunkCount = chunks.size() / chunkSize;
    // A root of -1 or less falls back to the head chunk; whichever is used must name an existing
    // chunk.
    qint32 root = i32(directory, ItspIndexRootAt);
    if (root <= -1)
        root = i32(directory, ItspIndexHeadAt);
    if (chunkCount == 0 || root < 0 || root >= chunkCount) {
        error = corrupt;
        return false;
    }

    // Index chunks name the chunks to look in next; a lookup must always come to an end.
    QList<QList<qint64>> links(chunkCount);
    QList<ChmObject> objects;
    // -1 marks a table not found in the directory.
    std::array<qsizetype, std::size(LibraryObjects)> libraryObjects;
    libraryObjects.fill(-1);
    for (qint64 c = 0; c < chunkCount; ++c) {
        const QByteArrayView chunk = chunks.sliced(c * chunkSize, chunkSize);
        const bool listing = chunk.startsWith(ListingSignature);
        if (!listing && !chunk.startsWith(IndexSignature)) {
            error = corrupt;
            return false;
        }
        const qint64 headerSize = listing ? ListingHeaderSize : IndexHeaderSize;
        const quint32 freeSpace = u32(chunk, 4);
        // freeSpace counts unused bytes at the chunk's end, so entries fill from the header to
        // chunkSize - freeSpace; more free space than the chunk has after its header is corrupt.
        if (freeSpace > chunkSize - headerSize) {
            error = corrupt;
            return false;
        }
        const qint64 used = chunkSize - freeSpace;
        qint64 pos = headerSize;
        while (pos < used) {
            QByteArrayView raw;
            QString name;
            if (!readName(chunk, pos, raw, name)) {
                error = corrupt;
                return false;
            }
            if (listing) {
                // chmlib finds its tables through the index chunks, we by a pass over all entries: with
                // one entry for each name, both find the same.
                for (size_t i = 0; i < std::size(LibraryObjects); ++i) {
                    if (!libraryTakes(raw, LibraryObjects[i]))
                        continue;
                    // A second entry the library would take for the same table is refused, since
                    // the pass over all entries and the library's index search could then find
                    // different ones.
                    if (libraryObjects[i] >= 0) {
                        error = tr("The help file names one of its compression tables twice.");
                        return false;
                    }
                    libraryObjects[i] = objects.size();
                }
                ChmObject object;
                object.path = name;
                // A listing entry is its name, then section, start and length as encoded numbers;
                // only sections 0 and 1 are accepted.
                if (!readEncoded(chunk, pos, object.section) || !readEncoded(chunk, pos, object.start)
                    || !readEncoded(chunk, pos, object.length) || object.section > 1) {
                    error = corrupt;
                    return false;
                }
                // The object list may not grow past MaxDirectorySize bytes' worth of entries,
                // which bounds memory however many entries the chunks hold.
                if (objects.size() * qsizetype(sizeof(ChmObject)) > MaxDirectorySize) {
                    error = corrupt;
                    return false;
                }
                objects.append(object);
            } else {
                quint64 target = 0;
                // An index entry names the chunk to look in next, which must exist.
                if (!readEncoded(chunk, pos, target) || target >= quint64(chunkCount)) {
                    error = corrupt;
                    return false;
                }
                links[c].append(qint64(target));
            }
        }
    }

    // Depth-first walk from the root with colours: a link back to a chunk still on the path is a loop.
    QList<quint8> state(chunkCount, 0);
    // Each stack item is a chunk and the index of its next link to follow, so the walk needs no
    // recursion; state is 0 for unseen, 1 for on the current path, 2 for finished.
    QList<QPair<qint64, qsizetype>> stack { { root, 0 } };
    state[root] = 1;
    while (!stack.isEmpty()) {
        auto& [chunk, next] = stack.last();
        if (next < links[chunk].size()) {
            const qint64 target = links[chunk][next++];
            // A link to a chunk on the current path is a loop: 0 → 1 → 0 is refused, while 0 and 1
            // both linking 2 is accepted, as 2 is finished when reached the second time.
            if (state[target] == 1) {
                error = corrupt;
                return false;
            }
            if (state[target] == 0) {
                state[target] = 1;
                stack.append({ target, 0 });
            }
        } else {
            // All links of this chunk are followed, so it leaves the path.
            state[chunk] = 2;
            stack.removeLast();
        }
    }
    Q_UNUSED(fileSize);
    layout.objects = std::move(objects);
    layout.libraryObjects = libraryObjects;
    return true;
}

bool checkCompression(const ChmLayout& layout, QByteArrayView resetTable, QByteArrayView controlData, QString& error)
{
    const ChmObject* content = layout.libraryObject(ContentObject);
    const ChmObject* resetTableObject = layout.libraryObject(ResetTableObject);
    const ChmObject* controlDataObject = layout.libraryObject(ControlDataObject);
    // Any object in section 1 means the file has compressed content.
    const bool hasCompressed
        = std::any_of(layout.objects.begin(), layout.objects.end(), [](const ChmObject& o) { return o.section == 1; });
    // The library reads the tables, and divides by their values, when it finds all three stored.
    const bool libraryReadsTables = content && content->section == 0 && resetTableObject
        && resetTableObject->section == 0 && controlDataObject && controlDataObject->section == 0;
    // With no compressed object, and the tables not all stored in section 0, the library never
    // reads them, so there is nothing to check.
    if (!hasCompressed && !libraryReadsTables)
        return true;
    const QString unsupported = tr("The help file's compressed section is corrupt or of an unknown kind.");
    // From here on, compressed content needs all three tables stored in section 0 and both tables'
    // bytes at least their minimum sizes.
    if (!libraryReadsTables || resetTable.size() < ResetTableSize || controlData.size() < ControlDataMinSize) {
        error = unsupported;
        return false;
    }

    const quint32 version = u32(resetTable, 0);
    const quint32 blockCount = u32(resetTable, 4);
    const quint32 tableOffset = u32(resetTable, 12);
    const quint64 uncompressedLength = u64(resetTable, 16);
    const quint64 compressedLength = u64(resetTable, 24);
    const quint64 blockSize = u64(resetTable, 32);
    // The block table must fit after tableOffset at 8 bytes an entry, and the uncompressed length
    // may not exceed blockCount whole blocks: 3 blocks of 0x8000 bytes allow up to 0x18000.
    if (version != 2 || blockCount == 0 || blockSize == 0 || blockSize > quint64(MaxCompressedBlockSize)
        || tableOffset > quint64(resetTable.size())
        || quint64(blockCount) > (quint64(resetTable.size()) - tableOffset) / 8 || compressedLength > content->length
        || uncompressedLength > quint64(blockCount) * blockSize) {
        error = unsupported;
        return false;
    }
    // Every compressed block must fit the buffer the library decodes it from.
    const quint64 slack = 6144;
    // Each entry is where a compressed block starts and the next entry, or compressedLength for
    // the last, is where it ends: entries 0, 100, 250 with compressedLength 400 give blocks of
    // 100, 150 and 150 bytes.
    for (quint32 b = 0; b < blockCount; ++b) {
        const quint64 start = u64(resetTable, tableOffset + qint64(b) * 8);
        const quint64 end = b + 1 < blockCount ? u64(resetTable, tableOffset + qint64(b + 1) * 8) : compressedLength;
        if (start > end || end > compressedLength || end - start > blockSize + slack) {
            error = unsupported;
            return false;
        }
    }
    for (const ChmObject& object : layout.objects) {
        // start is tested against uncompressedLength first, so the subtraction in the length test
        // cannot wrap.
        if (object.section == 1
            && (object.start > uncompressedLength || object.length > uncompressedLength - object.start)) {
            error = unsupported;
            return false;
        }
    }

    if (controlData.sliced(4, 4) != QByteArrayView(ControlDataSignature)) {
        error = unsupported;
        return false;
    }
    quint64 resetInterval = u32(controlData, 12);
    quint64 windowSize = u32(controlData, 16);
    const quint64 windowsPerReset = u32(controlData, 20);
    // In version 2 the reset interval and window size are counted in units of 0x8000 bytes.
    if (u32(controlData, 8) == 2) {
        resetInterval *= 0x8000;
        windowSize *= 0x8000;
    }
    // The library does this arithmetic in 32 bits; a value that wraps there would divide by zero.
    const bool windowKnown = windowSize >= (1u << MinWindowBits) && windowSize <= (1u << MaxWindowBits)
        && (windowSize & (windowSize - 1)) == 0;
    // The window must be a power of two within the accepted bit range before it divides; a window
    // of 0x10000 that passes and an interval of 0x10000 give 0x10000 / 0x8000 = 2 blocks, times
    // windowsPerReset.
    const quint64 blocksPerReset = windowKnown ? resetInterval / (windowSize / 2) * windowsPerReset : 0;
    // The interval must be a whole number of half windows, and the block count must be nonzero and
    // fit 32 bits, as these are the values the library divides by.
    if (!windowKnown || resetInterval == 0 || resetInterval > 0xFFFFFFFFu || resetInterval % (windowSize / 2) != 0
        || blocksPerReset == 0 || blocksPerReset > 0xFFFFFFFFu) {
        error = unsupported;
        return false;
    }
    return true;
}

} // namespace ChmDirectory
