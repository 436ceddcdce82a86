#include "platform/ChmDirectory.h"
#include "platform/ChmFormat.h"
#include "platform/HelpFile.h"
#include "platform/HelpSitemap.h"
#include "platform/HelpText.h"

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Objects may overlap; this keeps one input's decompression short.
constexpr qint64 MaxBytesRead = 4 * 1024 * 1024;

} // namespace

// Everything of the help file that our own code reads from outside bytes: the header and directory
// walk that guards chmlib, the compression tables, the system record with the file's language, the
// context tables, the sitemaps, and of a page its character set, how deeply its elements nest and
// the paths its links name; then chmlib itself on what those checks let through.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const QList<HelpSitemapEntry> tree = HelpSitemap::parse(HelpSitemap::decodeText(bytes));
    Q_UNUSED(tree);
    const HelpSystemInfo system = HelpFileParts::readSystem(bytes);
    const QByteArray codePage = HelpText::codePageForLocale(system.locale);
    const QList<HelpSitemapEntry> localTree = HelpSitemap::parse(HelpSitemap::decodeText(bytes, codePage));
    Q_UNUSED(localTree);
    const QByteArray charset = HelpText::declaredCharset(bytes);
    Q_UNUSED(charset);
    const QString page = HelpText::decodePage(bytes, codePage);
    const HelpText::PageNesting nesting = HelpText::nestingOf(page);
    Q_UNUSED(nesting);
    const QString topic = HelpFile::normalizedPath(page.left(1024));
    Q_UNUSED(topic);
    const qsizetype half = bytes.size() / 2;
    const QHash<quint32, QString> contexts = HelpFileParts::readContexts(bytes.first(half), bytes.sliced(half));
    Q_UNUSED(contexts);

    ChmLayout layout;
    QString error;
    if (!ChmDirectory::readHeader(bytes, bytes.size(), layout.header, error))
        return 0;
    const QByteArrayView directory = bytes.sliced(layout.header.directoryOffset, layout.header.directoryLength);
    if (!ChmDirectory::readDirectory(directory, bytes.size(), layout, error))
        return 0;
    const auto stored = [&](const char* path) {
        const ChmObject* object = layout.libraryObject(path);
        const quint64 room = quint64(bytes.size() - layout.header.dataOffset);
        if (!object || object->section != 0 || object->start > room || object->length > room - object->start)
            return QByteArrayView();
        return bytes.sliced(layout.header.dataOffset + qsizetype(object->start), qsizetype(object->length));
    };
    if (!ChmDirectory::checkCompression(
            layout, stored(ChmFormat::ResetTableObject), stored(ChmFormat::ControlDataObject), error))
        return 0;

    // What passes our checks is handed to chmlib, as the help window does: opening it and reading its
    // objects must neither crash nor hang the library.
    const int fd = ::memfd_create("fuzz.chm", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (::write(fd, data, size) == ssize_t(size)) {
        HelpFile help;
        if (help.open(QStringLiteral("/proc/self/fd/%1").arg(fd))) {
            qint64 budget = MaxBytesRead;
            for (const QString& path : help.objectPaths()) {
                if (budget <= 0)
                    break;
                if (const auto bytes = help.readObject(path))
                    budget -= bytes->size() + 1;
            }
        }
    }
    ::close(fd);
    return 0;
}
