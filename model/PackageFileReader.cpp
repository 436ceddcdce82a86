/*
 * Loads a .qpkg package file into a TLibraryPackage and unpacks each embedded file into the
 * package's working folder. load checks that the file exists and has the right extension, then
 * runs read inside a try, so any PackageFileError becomes LoadReadError with a logged message. The
 * log banner and closing lines bracket the whole load. read takes the optional version header and
 * the descriptive fields, sets the compiler, and names the package to get its working folder. It
 * then reads definitions, libraries, help and examples in that fixed order. addOnce keeps each
 * list free of duplicates that differ only in letter case.
 */
#include "model/PackageFileReader.h"

#include "model/FileHelpers.h"
#include "model/LibraryPackage.h"
#include "model/PackageFileFormat.h"
#include "model/PackageFileLog.h"
#include "model/PackageStream.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <memory>

namespace {

template <typename List> qsizetype entryCount(const List& list)
{
    return list.count();
}

template <typename List> QString entryAt(const List& list, qsizetype index)
{
    // The requires test picks string(int) for list types that have it and at() for the rest, so
    // one addOnce serves both kinds of list.
    if constexpr (requires { list.string(int(index)); })
        return list.string(int(index));
    else
        return list.at(index);
}

template <typename List> void appendEntry(List& list, const QString& text)
{
    if constexpr (requires { list.add(text); })
        list.add(text);
    else
        list.append(text);
}

// Files of old versions name no group folder: their first ".\" goes and the group is put in front.
QString withGroupFolder(QString stored, const char* groupPrefix)
{
    // Only the first ".\" is removed, wherever it stands: ".\Sub\a.h" with ".\Uses\" becomes
    // ".\Uses\Sub\a.h".
    const qsizetype dot = stored.indexOf(QLatin1String(PackageFileFormat::CurrentFolderPrefix));
    if (dot >= 0)
        stored.remove(dot, 2);
    return QLatin1String(groupPrefix) + stored;
}

// Unchecked, a folder that cannot be made would show only as the "No such file or directory" of the
// first file meant to go in it.
void forceFolder(const QString& folder)
{
    // A nonzero result is a system error code; it is thrown as an unpacking error.
    const int error = CreateFolder(folder);
    if (error != 0)
        throw PackageFileError::unpacking(
            QStringLiteral("Cannot create the folder %1: %2").arg(folder, SystemErrorText(error)));
}

} // namespace

int TLibraryPackage::LoadFromFile(const QString& FileName)
{
    return PackageFileReader(*this).load(FileName);
}

PackageFileReader::PackageFileReader(TLibraryPackage& package)
    : m_package(package)
{ }

int PackageFileReader::load(const QString& fileName)
{
    using namespace PackageFileFormat;

    PackageFileLog log(m_package);
    log.banner(QStringLiteral("Load package from '%1'")
                   .arg(m_shownName.isEmpty() ? QFileInfo(fileName).fileName() : m_shownName));

    int result = LoadOk;
    // A folder of that name also counts as not found.
    if (!QFileInfo(fileName).isFile()) {
        m_error = QStringLiteral("File not found.");
        m_package.Log(m_error, 0);
        result = LoadFileNotFound;
    } else if (!hasPackageExtension(fileName)) {
        m_error = QLatin1String(WrongExtensionMessage);
        m_package.Log(m_error, 0);
        result = LoadWrongExtension;
    } else {
        try {
            read(fileName);
        } catch (const PackageFileError& e) {
            m_error = e.message();
            m_unpacking = e.isUnpacking();
            m_package.Log(QStringLiteral("Error: ") + m_error, 0);
            result = LoadReadError;
        }
    }

    // Also shown for a file that was never read: the package then has no compiler at all.
    if (m_package.Compiler.InstallFolder.isEmpty()) {
        m_package.Log(QString(), 0);
        m_package.Log(QStringLiteral("Warning: Compiler registry entry not found."), 1);
    }
    log.closing(result == LoadOk);
    return result;
}

void PackageFileReader::read(const QString& fileName)
{
    using namespace PackageFileFormat;

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw PackageFileError(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
    PackageInput in(file);

    m_package.Version = 0;
    // A first byte equal to HeaderTag is followed by a three-byte little-endian version: bytes 56
    // 03 00 00 give version 3. Any other first byte belongs to the name, so the read position goes
    // back to the start and the version stays 0.
    if (in.readByte() == HeaderTag) {
        const quint32 low = in.readByte();
        const quint32 middle = in.readByte();
        const quint32 high = in.readByte();
        m_package.Version = qint32(low | (middle << 8) | (high << 16));
    } else {
        in.rewind();
    }
    // A newer file is read with the layout of WrittenVersion, while Version keeps the number the
    // file states.
    m_version = qMin(m_package.Version, WrittenVersion);

    // The name is read first but applied last, because SetName builds the folder path from the
    // compiler's language and architecture that SetCompiler sets.
    const QString name = in.readString();
    // These setters may set Modified; it is cleared once the whole file has been read.
    m_package.SetFileName(fileName);
    m_package.SetAuthor(in.readString());
    m_package.SetEmail(in.readString());
    m_package.SetWebPage(in.readString());
    m_package.SetDescription(in.readString());
    m_package.SetCompiler(in.readString());
    m_package.SetName(name);
    if (m_package.WorkFolder.isEmpty())
        throw PackageFileError(QStringLiteral("The package has no working folder."));
    // Path resolution can be rooted only once SetName has fixed the working folder.
    m_paths.emplace(m_package.WorkFolder);

    // Existing libraries are indexed by case-folded name, so records of the same name merge into
    // them.
    for (const auto& library : m_package.Libraries)
        m_libraries.insert(library->Name.toCaseFolded(), library.get());

    readDefinitions(in);
    const qint32 libraries = in.readCount();
    for (qint32 i = 0; i < libraries; ++i)
        readLibrary(in);
    readSection(in, HelpFolder, HelpPrefix, m_package.HelpFiles);
    readSection(in, ExamplesFolder, ExamplesPrefix, m_package.ExampleFiles);

    m_package.SetModified(false);
}

void PackageFileReader::readDefinitions(PackageInput& in)
{
    using namespace PackageFileFormat;

    const qint32 count = in.readCount();
    forceFolder(m_package.WorkFolder + QLatin1String(UsesFolder));
    for (qint32 i = 0; i < count; ++i) {
        // The resolved file-system path is what gets listed here; the other sections list the
        // package-relative path.
        const QString target = resolve(readPath(in, UsesPrefix));
        extract(in, target);
        // Kept, so that saving the package again does not drop them.
        addOnce(m_package.DefinitionFiles, target);
    }
}

void PackageFileReader::readLibrary(PackageInput& in)
{
    using namespace PackageFileFormat;

    const QString name = in.readString();
    const QString mainFile = in.readString();
    const QString key = name.toCaseFolded();
    // A library that already exists keeps its own main file; only a new one takes the stored one.
    TLibrary* library = m_libraries.value(key);
    if (!library) {
        // What AddLibrary does, with the lookup above in place of its scan of every library.
        m_package.Libraries.push_back(std::make_unique<TLibrary>());
        library = m_package.Libraries.back().get();
        library->Name = name;
        library->MainFile = mainFile;
        m_libraries.insert(key, library);
    }

    // Older files have no dependency count, so reading one would take bytes of the file list.
    if (m_version >= FirstVersionWithDependencies) {
        const qint32 dependencies = in.readCount();
        for (qint32 i = 0; i < dependencies; ++i)
            addOnce(library->Dependencies, in.readString());
    }

    forceFolder(m_package.WorkFolder + QLatin1String(UsesFolder));
    const qint32 files = in.readCount();
    for (qint32 i = 0; i < files; ++i) {
        const QString path = readPath(in, UsesPrefix);
        // A path listed again in another letter case, in this library or another, names the
        // same file, as it did on Windows.
        const QString target = resolve(path);
        // The path is listed once, but extract runs for every record so the stream stays aligned;
        // a later duplicate overwrites the earlier copy.
        addOnce(library->Files, path);
        extract(in, target);
    }

    const qint32 devices = in.readCount();
    for (qint32 i = 0; i < devices; ++i)
        addOnce(library->Devices, in.readString());
}

template <typename List>
void PackageFileReader::readSection(PackageInput& in, const char* folder, const char* groupPrefix, List& list)
{
    // The group folder is made even for an empty section.
    forceFolder(m_package.WorkFolder + QLatin1String(folder));
    const qint32 count = in.readCount();
    for (qint32 i = 0; i < count; ++i) {
        const QString path = readPath(in, groupPrefix);
        const QString target = resolve(path);
        addOnce(list, path);
        extract(in, target);
    }
}

QString PackageFileReader::readPath(PackageInput& in, const char* groupPrefix)
{
    const QString stored = in.readString();
    if (m_version < PackageFileFormat::FirstVersionWithGroupFolders)
        return withGroupFolder(stored, groupPrefix);
    return stored;
}

QString PackageFileReader::resolve(const QString& relativePath)
{
    // An empty result means the path would leave the working folder.
    const QString target = m_paths->resolve(relativePath);
    if (target.isEmpty())
        throw PackageFileError(QStringLiteral("The stored path %1 lies outside the working folder.").arg(relativePath));
    return target;
}

void PackageFileReader::extract(PackageInput& in, const QString& target)
{
    // The size is read before the file is touched, so copyBytes knows how many bytes belong to
    // this file.
    const qint64 size = in.readStoredFileSize();
    const QFileInfo info(target);
    // Stored paths may contain subfolders, so the target's own parent folder is made too.
    forceFolder(info.absolutePath());
    // A fresh file, never one reached through a link, and with no execute bits kept from an
    // earlier copy.
    if (info.exists() || info.isSymLink())
        QFile::remove(target);
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw PackageFileError::unpacking(QStringLiteral("Cannot create %1: %2").arg(target, file.errorString()));
    in.copyBytes(file, size);
    // Cleared so that a failed flush reports its own error code.
    errno = 0;
    if (!file.flush()) {
        const int error = errno;
        throw PackageFileError::unpacking(
            QStringLiteral("Cannot write %1: %2").arg(target, DeviceErrorText(file, error)));
    }
}

template <typename List> void PackageFileReader::addOnce(List& list, const QString& text)
{
    // The set of case-folded keys is built once per list from its current entries and reused on
    // later calls for that list.
    auto seen = m_seen.find(&list);
    if (seen == m_seen.end()) {
        QSet<QString> listed;
        for (qsizetype i = 0; i < entryCount(list); ++i)
            listed.insert(entryAt(list, i).toCaseFolded());
        seen = m_seen.insert(&list, listed);
    }
    const QString key = text.toCaseFolded();
    if (seen->contains(key))
        return;
    seen->insert(key);
    appendEntry(list, text);
}
