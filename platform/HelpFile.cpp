/*
 * Opens a compiled help file in two stages and serves its topics. open first reads the header and
 * directory itself through ChmDirectory, then reads the stored reset table and control data with
 * plain file reads and has them checked, and only after that loads chmlib and hands it the file.
 * Any failure resets the layout and leaves a message in m_error. Every later lookup goes through
 * m_layout, and the library is only asked to retrieve the bytes of an entry taken from it. Once
 * the handle exists, the system record, the context table and the two sitemaps are read in that
 * order, because the sitemaps are decoded in the code page the system record sets.
 */
#include "platform/HelpFile.h"

#include "platform/ChmFormat.h"
#include "platform/HelpText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <chm_lib.h>
#include <cstring>
#include <dlfcn.h>

using namespace ChmFormat;

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("HelpFile", text);
}

// An empty path stays empty so that a record the file lacks is not turned into "/", which would
// look like a real object path.
QString withLeadingSlash(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return path;
    return QLatin1Char('/') + path;
}

// Records store their texts NUL-terminated; bytes without a NUL are taken whole. With the default
// empty code page, the text is still tried as UTF-8 first by decodeText.
QString textUpToNul(QByteArrayView bytes, const QByteArray& codePage = QByteArray())
{
    const qsizetype nul = bytes.indexOf('\0');
    return HelpSitemap::decodeText(nul < 0 ? bytes : bytes.first(nul), codePage);
}

// The help reader's few entry points, loaded when a help file is first opened so that starting the
// program does not load the library.
struct ChmLibrary
{
    decltype(&chm_open) open = nullptr;
    decltype(&chm_close) close = nullptr;
    decltype(&chm_retrieve_object) retrieve = nullptr;
};

// Null when the library or one of its entry points is missing.
const ChmLibrary* chmLibrary()
{
    // A function-local static is initialised once, so the library is loaded at most once per run;
    // a null result is cached too, so a missing library is not searched for again on the next
    // open.
    static const ChmLibrary* const loaded = []() -> const ChmLibrary* {
        // RTLD_NOW makes an unresolvable symbol fail here, at load time, instead of at a later
        // call; RTLD_LOCAL keeps the library's symbols out of the global namespace.
        void* handle = ::dlopen("libchm.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return nullptr;
        static ChmLibrary library;
        library.open = reinterpret_cast<decltype(&chm_open)>(::dlsym(handle, "chm_open"));
        library.close = reinterpret_cast<decltype(&chm_close)>(::dlsym(handle, "chm_close"));
        library.retrieve = reinterpret_cast<decltype(&chm_retrieve_object)>(::dlsym(handle, "chm_retrieve_object"));
        // All three entry points are required; open, close and read are each called through these
        // pointers without further checks.
        if (!library.open || !library.close || !library.retrieve) {
            ::dlclose(handle);
            return nullptr;
        }
        // Kept loaded for the rest of the run: open help files hold its objects.
        return &library;
    }();
    return loaded;
}

// Depth-first search that matches at every level, not only the top, appending links in the order
// the index lists them; its recursion depth is bounded by the nesting limit the sitemap builder
// enforces.
void collectKeyword(const QList<HelpSitemapEntry>& entries, const QString& keyword, QList<HelpLink>& links)
{
    for (const HelpSitemapEntry& entry : entries) {
        if (entry.name.compare(keyword, Qt::CaseInsensitive) == 0)
            links.append(entry.links);
        collectKeyword(entry.children, keyword, links);
    }
}

} // namespace

namespace HelpFileParts {

// The record is a 4-byte version followed by entries of a 16-bit code, a 16-bit length and that
// many bytes, all little-endian. For example, code 3 with length 6 and bytes "Help\0\0" sets the
// title to "Help". Scanning stops at the first entry whose length overruns the bytes, and a later
// entry with the same code replaces an earlier one.
HelpSystemInfo readSystem(QByteArrayView bytes)
{
    HelpSystemInfo info;
    // The texts are in the code page of the file's language, whose record may come after them.
    QByteArrayView contents, index, topic, title;
    qsizetype pos = 4; // the record's version
    while (pos + 4 <= bytes.size()) {
        const quint16 code = qFromLittleEndian<quint16>(bytes.data() + pos);
        const quint16 length = qFromLittleEndian<quint16>(bytes.data() + pos + 2);
        pos += 4;
        if (length > bytes.size() - pos)
            break;
        const QByteArrayView data = bytes.sliced(pos, length);
        pos += length;
        switch (code) {
        case SystemContentsFile:
            contents = data;
            break;
        case SystemIndexFile:
            index = data;
            break;
        case SystemDefaultTopic:
            topic = data;
            break;
        case SystemTitle:
            title = data;
            break;
        case SystemLocale:
            if (data.size() >= 4)
                info.locale = qFromLittleEndian<quint32>(data.data());
            break;
        default:
            break;
        }
    }
    // Decoding waits until the whole record has been scanned, since the locale entry that picks
    // the code page may come after the texts.
    const QByteArray codePage = HelpText::codePageForLocale(info.locale);
    info.contentsFile = withLeadingSlash(textUpToNul(contents, codePage));
    info.indexFile = withLeadingSlash(textUpToNul(index, codePage));
    info.defaultTopic = withLeadingSlash(textUpToNul(topic, codePage));
    info.title = textUpToNul(title, codePage);
    return info;
}

// The id table starts with a byte count, clamped to what is actually present, followed by 8-byte
// pairs of a context number and an offset into the string table. With 20 bytes declaring 16, pairs
// are read at 4 and 12; a declared 100 is clamped to 16 as well. Offsets past the string table are
// skipped, and the first topic found for a context wins.
QHash<quint32, QString> readContexts(QByteArrayView ids, QByteArrayView strings)
{
    QHash<quint32, QString> contexts;
    if (ids.size() < 4)
        return contexts;
    const quint32 declared = qFromLittleEndian<quint32>(ids.data());
    const qsizetype size = qMin<qsizetype>(declared, ids.size() - 4);
    for (qsizetype pos = 4; pos + 8 <= 4 + size; pos += 8) {
        const quint32 context = qFromLittleEndian<quint32>(ids.data() + pos);
        const quint32 offset = qFromLittleEndian<quint32>(ids.data() + pos + 4);
        if (offset >= quint32(strings.size()))
            continue;
        const QString topic = textUpToNul(strings.sliced(offset));
        if (!topic.isEmpty() && !contexts.contains(context))
            contexts.insert(context, withLeadingSlash(topic));
    }
    return contexts;
}

} // namespace HelpFileParts

HelpFile::HelpFile() = default;

HelpFile::~HelpFile()
{
    close();
}

bool HelpFile::open(const QString& fileName)
{
    close();
    m_fileName = fileName;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = tr("Cannot open the help file %1: %2").arg(QDir::toNativeSeparators(fileName), file.errorString());
        return false;
    }
    m_fileSize = file.size();
    QString error;
    ChmLayout layout;
    // A file shorter than the version 3 header yields fewer bytes; readHeader decides whether that
    // is enough.
    const QByteArray head = file.read(ItsfV3Size);
    if (!ChmDirectory::readHeader(head, m_fileSize, layout.header, error)) {
        m_error = tr("Cannot read the help file %1: %2").arg(QDir::toNativeSeparators(fileName), error);
        return false;
    }
    QByteArray directory;
    // A failed seek leaves the directory empty, and a short read leaves it too small, so the size
    // comparison catches both.
    if (file.seek(layout.header.directoryOffset))
        directory = file.read(layout.header.directoryLength);
    if (directory.size() != layout.header.directoryLength
        || !ChmDirectory::readDirectory(directory, m_fileSize, layout, error)) {
        m_error = tr("Cannot read the help file %1: %2")
                      .arg(QDir::toNativeSeparators(fileName),
                          error.isEmpty() ? tr("The help file's directory is corrupt.") : error);
        return false;
    }
    // Stored before the checks below because libraryObject works on m_layout; each later failure
    // clears it again, since hasObject and objectPaths consult the layout without looking at the
    // handle.
    m_layout = std::move(layout);

    // Compression tables are stored objects; read them ourselves before the library relies on them.
    const auto stored = [&](const char* path) {
        const ChmObject* found = m_layout.libraryObject(path);
        if (!found || found->section != 0 || found->length > quint64(MaxObjectSize))
            return QByteArray();
        const quint64 at = quint64(m_layout.header.dataOffset) + found->start;
        if (at > quint64(m_fileSize) || found->length > quint64(m_fileSize) - at || !file.seek(qint64(at)))
            return QByteArray();
        return file.read(qint64(found->length));
    };
    // A file without a content entry passes here; checkCompression decides what that means.
    // Otherwise the same subtract-then-compare test keeps the content within the bytes after the
    // data offset.
    const ChmObject* content = m_layout.libraryObject(ContentObject);
    const bool contentInside = !content
        || (content->start <= quint64(m_fileSize - m_layout.header.dataOffset)
            && content->length <= quint64(m_fileSize - m_layout.header.dataOffset) - content->start);
    if (!contentInside
        || !ChmDirectory::checkCompression(m_layout, stored(ResetTableObject), stored(ControlDataObject), error)) {
        m_error = tr("Cannot read the help file %1: %2")
                      .arg(QDir::toNativeSeparators(fileName),
                          error.isEmpty() ? tr("The help file's compressed section is corrupt or of an unknown kind.")
                                          : error);
        m_layout = {};
        return false;
    }
    // Our own file handle is closed before the library opens the file by name on its own.
    file.close();

    const ChmLibrary* library = chmLibrary();
    if (!library) {
        m_error = tr("Cannot read the help file %1: the help reader (libchm.so.1) is not installed.")
                      .arg(QDir::toNativeSeparators(fileName));
        m_layout = {};
        return false;
    }
    m_handle = library->open(QFile::encodeName(fileName).constData());
    if (!m_handle) {
        m_error = tr("Cannot read the help file %1.").arg(QDir::toNativeSeparators(fileName));
        m_layout = {};
        return false;
    }
    // readSystem must run first: it sets m_locale and the sitemap names that readSitemap uses.
    readSystem();
    readContexts();
    m_contents = readSitemap(m_contentsFile);
    m_index = readSitemap(m_indexFile);
    m_error.clear();
    return true;
}

void HelpFile::close()
{
    // A handle exists only when the library was loaded.
    if (m_handle)
        chmLibrary()->close(m_handle);
    m_handle = nullptr;
    m_fileSize = 0;
    m_layout = {};
    m_title.clear();
    m_defaultTopic.clear();
    m_contentsFile.clear();
    m_indexFile.clear();
    m_locale = 0;
    m_contents.clear();
    m_index.clear();
    m_contexts.clear();
}

QList<HelpLink> HelpFile::findKeyword(const QString& keyword) const
{
    QList<HelpLink> links;
    collectKeyword(m_index, keyword, links);
    return links;
}

// Cuts the fragment or query, turns backslashes into slashes and cleans the path. For
// "a\b/../c.htm#x": "a\b/../c.htm", then "a/b/../c.htm", then "/a/b/../c.htm", cleaned to
// "/a/c.htm". Any "/../" prefix still left afterwards is removed three characters at a time, so
// "/../../x" becomes "/x".
QString HelpFile::normalizedPath(const QString& path)
{
    QString clean = path;
    for (qsizetype i = 0; i < clean.size(); ++i) {
        if (clean[i] == QLatin1Char('#') || clean[i] == QLatin1Char('?')) {
            clean.truncate(i);
            break;
        }
    }
    clean.replace(QLatin1Char('\\'), QLatin1Char('/'));
    clean = QDir::cleanPath(withLeadingSlash(clean));
    while (clean.startsWith(QLatin1String("/../")))
        clean.remove(0, 3);
    return clean;
}

const ChmObject* HelpFile::object(const QString& normalized) const
{
    if (normalized.isEmpty() || normalized.contains(QChar(0)))
        return nullptr;
    return m_layout.find(normalized);
}

bool HelpFile::hasObject(const QString& path) const
{
    return object(normalizedPath(path)) != nullptr;
}

QStringList HelpFile::objectPaths() const
{
    QStringList paths;
    for (const ChmObject& object : m_layout.objects)
        paths.append(object.path);
    return paths;
}

// Lookup uses the layout alone, but reading needs the library handle, so a closed file is refused
// first.
std::optional<QByteArray> HelpFile::readObject(const QString& path)
{
    if (!m_handle) {
        m_error = tr("No help file is open.");
        return std::nullopt;
    }
    const QString normalized = normalizedPath(path);
    const ChmObject* found = object(normalized);
    if (!found) {
        m_error = tr("The help file has no topic %1.").arg(normalized);
        return std::nullopt;
    }
    return read(*found);
}

std::optional<QByteArray> HelpFile::read(const ChmObject& object)
{
    const QString name = object.path;
    // The size cap is checked before the buffer below is allocated.
    if (object.length > quint64(MaxObjectSize)) {
        m_error = tr("The topic %1 is too large.").arg(name);
        return std::nullopt;
    }
    // Stored objects are bounded by the file here; compressed sections rely on the block checks
    // done in open.
    if (object.section == 0) {
        const quint64 room = quint64(m_fileSize - m_layout.header.dataOffset);
        if (object.start > room || object.length > room - object.start) {
            m_error = tr("The topic %1 lies outside the help file.").arg(name);
            return std::nullopt;
        }
    }
    // The library reads the entry we built from our own directory walk, not one it looks up
    // itself.
    chmUnitInfo info {};
    info.start = object.start;
    info.length = object.length;
    info.space = int(object.section);
    // The name is cut to the library's path limit; the value-initialised info keeps every byte
    // after the copied name zero.
    const QByteArray path = object.path.toUtf8().left(CHM_MAX_PATHLEN);
    std::memcpy(info.path, path.constData(), size_t(path.size()));
    QByteArray bytes(qsizetype(object.length), Qt::Uninitialized);
    // A zero-length object is returned empty without calling the library.
    if (object.length == 0)
        return bytes;
    const LONGINT64 got = chmLibrary()->retrieve(
        m_handle, &info, reinterpret_cast<unsigned char*>(bytes.data()), 0, LONGINT64(object.length));
    // The library returns the number of bytes it produced; anything short of the full length
    // counts as a failure.
    if (got != LONGINT64(object.length)) {
        m_error = tr("The topic %1 cannot be read from the help file.").arg(name);
        return std::nullopt;
    }
    return bytes;
}

// A missing or unreadable system object leaves every field at its default instead of failing the
// open.
void HelpFile::readSystem()
{
    HelpSystemInfo info;
    if (const ChmObject* system = object(QLatin1String(SystemObject))) {
        if (const auto bytes = read(*system))
            info = HelpFileParts::readSystem(*bytes);
    }
    m_title = info.title;
    m_locale = info.locale;
    m_defaultTopic = info.defaultTopic;
    m_contentsFile = info.contentsFile;
    m_indexFile = info.indexFile;
    // A file without these records still has its sitemaps as objects of their own.
    for (const ChmObject& candidate : m_layout.objects) {
        // The first ".hhc" and ".hhk" in directory order are taken, and only where the system
        // record named none.
        if (m_contentsFile.isEmpty() && candidate.path.endsWith(QLatin1String(".hhc"), Qt::CaseInsensitive))
            m_contentsFile = candidate.path;
        if (m_indexFile.isEmpty() && candidate.path.endsWith(QLatin1String(".hhk"), Qt::CaseInsensitive))
            m_indexFile = candidate.path;
    }
}

void HelpFile::readContexts()
{
    const ChmObject* ids = object(QLatin1String(ContextIdsObject));
    const ChmObject* strings = object(QLatin1String(StringsObject));
    if (!ids || !strings)
        return;
    const auto idBytes = read(*ids);
    const auto stringBytes = read(*strings);
    if (idBytes && stringBytes)
        m_contexts = HelpFileParts::readContexts(*idBytes, *stringBytes);
}

// Decodes with codePage(), which is why the locale has to be read before the sitemaps.
QList<HelpSitemapEntry> HelpFile::readSitemap(const QString& path)
{
    const ChmObject* found = path.isEmpty() ? nullptr : object(normalizedPath(path));
    if (!found)
        return {};
    const auto bytes = read(*found);
    if (!bytes)
        return {};
    return HelpSitemap::parse(HelpSitemap::decodeText(*bytes, codePage()));
}

QByteArray HelpFile::codePage() const
{
    return HelpText::codePageForLocale(m_locale);
}
