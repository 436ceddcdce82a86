// The stand-in packer: installs a package's files into a compiler installation and lists it in
// the installation's "Packages/packages.ini", uninstalls it again, backs up and restores every
// installed package of a compiler, and extracts a package's files into a folder. It finds
// compiler installations through the registry stand-in, as the program does.

#include "model/CompilerInfo.h"
#include "model/FileHelpers.h"
#include "model/LibraryPackage.h"
#include "model/PackageBackupFile.h"
#include "model/PackageBackupFormat.h"
#include "model/PackageFileFormat.h"
#include "model/PackageFileLog.h"
#include "model/PackageFileReader.h"
#include "model/PackagePathResolver.h"
#include "model/PackagesFolder.h"
#include "platform/ProcessLock.h"
#include "platform/WholeFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// Folders of runs in the temporary folder: "pack_im_ex-" and six random characters, holding the mark
// that tells them from folders of the same look that are not the packer's.
constexpr char ScratchPrefix[] = "pack_im_ex-";
constexpr char ScratchLockName[] = ".lock";
constexpr char ScratchMarkName[] = ".pack_im_ex-scratch";

const char Usage[] = "Usage:\n"
                     "  pack_im_ex -ISP <package file> -COMP <compiler>   install a package\n"
                     "  pack_im_ex -USP <package name> -COMP <compiler>   uninstall a package\n"
                     "  pack_im_ex -EX <backup file> -COMP <compiler>     back up the installed packages\n"
                     "  pack_im_ex -IM <backup file>                      restore a backup\n"
                     "  pack_im_ex -E <package file> <folder>             extract a package's files\n";

struct PackerError
{
    QString message;
};

[[noreturn]] void fail(const QString& message)
{
    throw PackerError { message };
}

// Output goes out at once, line by line, so the program shows it while the packer works.
void writeOut(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void line(const QString& text)
{
    writeOut(text + QLatin1Char('\n'));
}

void errorLine(const QString& text)
{
    std::fflush(stdout);
    const QByteArray bytes = (QStringLiteral("Error: ") + text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// Test seam: PACK_IM_EX_STOP_AT="<step>" or "<step>#<n>" ends the run with SIGKILL the first or
// the n-th time it reaches that step, as a kill from outside would; PACK_IM_EX_NO_EXCHANGE set
// makes installs and extracts take the road of file systems that cannot swap two entries in one
// rename.
class StopSeam
{
public:
    StopSeam()
    {
        const QString stopAt = qEnvironmentVariable("PACK_IM_EX_STOP_AT");
        const qsizetype hash = stopAt.indexOf(QLatin1Char('#'));
        m_step = hash < 0 ? stopAt : stopAt.left(hash);
        m_count = hash < 0 ? 1 : qMax(1, stopAt.mid(hash + 1).toInt());
    }
    void reached(const char* step)
    {
        if (!m_step.isEmpty() && m_step == QLatin1String(step) && --m_count == 0)
            std::raise(SIGKILL);
    }
    static bool exchangeOff() { return qEnvironmentVariableIsSet("PACK_IM_EX_NO_EXCHANGE"); }

private:
    QString m_step;
    int m_count = 0;
};

// One progress line that rewrites itself: "Copying files: 3 of 10 (30%)".
class Progress
{
public:
    Progress(const QString& label, qsizetype total)
        : m_label(label)
        , m_total(total)
    { }
    void step(qsizetype done)
    {
        const qsizetype percent = m_total > 0 ? done * 100 / m_total : 100;
        writeOut((m_started ? QStringLiteral("\r") : QString())
            + QStringLiteral("%1: %2 of %3 (%4%)").arg(m_label).arg(done).arg(m_total).arg(percent));
        m_started = true;
    }
    ~Progress()
    {
        if (m_started)
            writeOut(QStringLiteral("\n"));
    }

private:
    QString m_label;
    qsizetype m_total;
    bool m_started = false;
};

bool isProductName(const QString& name)
{
    for (const char* product : CompilerProductNames) {
        if (name.compare(QLatin1String(product), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The install folder of a registered compiler, with a trailing "/".
QString installFolderOf(const QString& compiler)
{
    if (compiler.isEmpty())
        fail(QStringLiteral("No compiler given: -COMP needs the product name of an installed compiler."));
    if (!isProductName(compiler))
        fail(QStringLiteral("'%1' is not the product name of a compiler.").arg(compiler));
    QString folder;
    if (!FindCompilerInstallFolder(compiler, folder))
        fail(QStringLiteral("The compiler '%1' is not installed: it has no registry entry.").arg(compiler));
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
        fail(QStringLiteral("The install folder '%1' of the compiler '%2' does not exist.").arg(folder, compiler));
    return withSlash(folder);
}

// Package names become folder and file names inside the installation: only plain names pass.
void checkSafeName(const QString& name)
{
    if (PackagesFolder::IsReservedName(name))
        fail(QStringLiteral("The package name '%1' is reserved: the Packages folder uses it itself.").arg(name));
    if (!PackagesFolder::IsPackageFolderName(name))
        fail(QStringLiteral("The package name '%1' cannot be used as a folder name.").arg(name));
}

// A package or backup to read must be a regular file (or a link to one): a pipe would hold the run
// up and a device would never end. A name that does not exist is left to the reading to report.
void checkInputFile(const QString& path, const QString& what)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        fail(QStringLiteral("The %1 %2 is not a regular file.").arg(what, path));
}

// The Packages folder of each registered compiler is the packer's alone: a backup or an extract
// written there would replace the list, a package's kept copy or the packer's own files. Path is
// refused when it leads there by any name, and so is one the system would not open. Returns where
// path leads, the place that was checked and that is to be written.
QString checkedLocation(const GuardedPackagesFolders& guarded, const QString& path, const QString& what)
{
    int error = 0;
    const QString location = RealLocation(path, &error);
    if (location.isEmpty())
        fail(QStringLiteral("The %1 %2 cannot be reached: %3").arg(what, path, SystemErrorText(error)));
    if (const auto holder = guarded.holding(location)) {
        fail(QStringLiteral("The %1 %2 lies in the Packages folder %3 of %4, which only installs, uninstalls "
                            "and restores change. Choose a place outside it.")
                 .arg(what, path, holder->folder, holder->product));
    }
    return location;
}

// Creates Relative (a "/"-separated folder path) under Root one folder at a time, refusing to
// pass through a link or a file, so nothing lands outside Root.
void forceFolderInside(const QString& root, const QString& relative)
{
    QString path = withSlash(root);
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += part;
        const QFileInfo info(path);
        if (info.isSymLink())
            fail(QStringLiteral("%1 is a link; nothing is written through it.").arg(path));
        if (!info.exists()) {
            if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0)
                fail(QStringLiteral("Cannot create the folder %1: %2").arg(path, SystemErrorText(errno)));
        } else if (!info.isDir()) {
            fail(QStringLiteral("%1 is in the way of a folder of the same name.").arg(path));
        }
        path += QLatin1Char('/');
    }
}

// Copies a file's content into a new file; the messages name the system's cause of a failure.
void copyFileInto(const QString& from, const QString& to)
{
    const QFileInfo target(to);
    if (target.isSymLink() || target.isFile()) {
        if (!QFile::remove(to))
            fail(QStringLiteral("Cannot replace %1.").arg(to));
    } else if (target.exists()) {
        fail(QStringLiteral("%1 is in the way of a file of the same name.").arg(to));
    }
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot read %1: %2").arg(from, source.errorString()));
    QFile copy(to);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        fail(QStringLiteral("Cannot create %1: %2").arg(to, copy.errorString()));
    QByteArray buffer(PackageFileFormat::CopyChunkSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = source.read(buffer.data(), buffer.size());
        if (got < 0)
            fail(QStringLiteral("Cannot read %1: %2").arg(from, source.errorString()));
        errno = 0;
        if (got == 0 ? !copy.flush() : copy.write(buffer.constData(), got) != got) {
            const int error = errno;
            copy.close();
            QFile::remove(to);
            fail(QStringLiteral("Cannot copy %1 to %2: %3").arg(from, to, DeviceErrorText(copy, error)));
        }
        if (got == 0)
            return;
    }
}

// The folders a run makes on the way to its target: a run that fails takes them away again,
// deepest first, as long as they are empty.
class NewFolders
{
public:
    NewFolders() = default;
    NewFolders(const NewFolders&) = delete;
    NewFolders& operator=(const NewFolders&) = delete;
    ~NewFolders()
    {
        for (auto it = m_made.crbegin(); it != m_made.crend(); ++it)
            ::rmdir(QFile::encodeName(*it).constData());
    }

    // Path is absolute, without links or "..": each missing folder of it is made in turn.
    void create(const QString& path)
    {
        QString reached;
        for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            reached += QLatin1Char('/') + part;
            if (::mkdir(QFile::encodeName(reached).constData(), 0777) == 0) {
                m_made.append(reached);
                continue;
            }
            const int error = errno;
            if (error != EEXIST || !QFileInfo(reached).isDir())
                fail(QStringLiteral("Cannot create the folder %1: %2")
                         .arg(reached, SystemErrorText(error == EEXIST ? ENOTDIR : error)));
        }
    }
    // The run succeeded: what it made stays.
    void keep() { m_made.clear(); }

private:
    QStringList m_made;
};

// A plain rename: 0, or the system's error number.
int renamed(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : errno;
}

void moveOrFail(const QString& from, const QString& to)
{
    if (const int error = renamed(from, to); error != 0)
        fail(QStringLiteral("Cannot move %1 to %2: %3").arg(from, to, SystemErrorText(error)));
}

// Deletes the empty folders under folder, deepest first: an install holds the folders its files need.
void removeEmptyFolders(const QString& folder)
{
    QStringList folders;
    QDirIterator it(
        folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        folders.append(it.next());
    std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& path : folders)
        ::rmdir(QFile::encodeName(path).constData());
}

enum class EntryKind { Missing, Folder, File, Link, Other };

EntryKind entryKind(const QString& path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return EntryKind::Missing;
    if (S_ISLNK(info.st_mode))
        return EntryKind::Link;
    return S_ISDIR(info.st_mode) ? EntryKind::Folder : S_ISREG(info.st_mode) ? EntryKind::File : EntryKind::Other;
}

// The folders in folder (with a trailing "/") named prefix and six letters or digits, as mkdtemp
// names them, that are real folders (not links) of this user's: the only ones there that a killed
// run of the packer may have left.
QStringList ownLeftoverFolders(const QString& folder, QLatin1String prefix)
{
    const QRegularExpression form(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(prefix) + QStringLiteral("[A-Za-z0-9]{6}")));
    QStringList own;
    const QStringList found = QDir(folder).entryList(
        { prefix + QLatin1Char('*') }, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : found) {
        const QString path = folder + name;
        struct stat info;
        if (form.match(name).hasMatch() && ::lstat(QFile::encodeName(path).constData(), &info) == 0
            && S_ISDIR(info.st_mode) && info.st_uid == ::getuid())
            own.append(path);
    }
    return own;
}

// Deletes a folder of a run's own that holds the run's lock file (or would, where the lock could not
// be taken): everything else first, while the lock is held, so that no sweep takes the folder for a leftover half-way;
// the lock file last, once closed, since a file deleted while open lingers on a network or FUSE share under a hidden
// name
// (".nfsXXXX", ".fuse_hiddenXXXX") and the folder could not go.
void removeRunFolder(const QString& folder, ProcessLock& lock)
{
    const QString lockFile = withSlash(folder) + QLatin1String(ScratchLockName);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path == lockFile)
            continue;
        if (entryKind(path) == EntryKind::Folder)
            QDir(path).removeRecursively();
        else
            ::unlink(QFile::encodeName(path).constData());
    }
    lock.release();
    ::unlink(QFile::encodeName(lockFile).constData());
    ::rmdir(QFile::encodeName(folder).constData());
}

// A folder of this run's own in the temporary folder. A run killed before it could delete its
// folder leaves it behind, so each run first deletes the folders whose run is gone: a run holds a
// lock inside its folder while it lives, and marks it once it holds the lock. Whatever else is
// there (a folder of the same look without the mark, another user's, a link) is not the packer's.
class ScratchFolder
{
public:
    static void sweepLeftovers()
    {
        const QString temp = QDir::tempPath() + QLatin1Char('/');
        for (const QString& path : ownLeftoverFolders(temp, QLatin1String(ScratchPrefix))) {
            if (entryKind(path + QLatin1Char('/') + QLatin1String(ScratchMarkName)) != EntryKind::File)
                continue;
            ProcessLock lock(path + QLatin1Char('/') + QLatin1String(ScratchLockName));
            if (lock.tryLock())
                removeRunFolder(path, lock);
        }
    }

    ScratchFolder() = default;
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder()
    {
        if (m_lock)
            removeRunFolder(m_folder->path(), *m_lock);
    }

    // With a trailing "/".
    QString create()
    {
        m_folder.emplace(QDir::tempPath() + QLatin1Char('/') + QLatin1String(ScratchPrefix) + QStringLiteral("XXXXXX"));
        if (!m_folder->isValid())
            fail(QStringLiteral("Cannot create a temporary folder: %1").arg(m_folder->errorString()));
        // It goes with its lock file last.
        m_folder->setAutoRemove(false);
        m_lock.emplace(m_folder->filePath(QLatin1String(ScratchLockName)));
        if (!m_lock->tryLock())
            fail(QStringLiteral("Cannot lock the temporary folder %1: %2")
                     .arg(m_folder->path(), SystemErrorText(m_lock->error())));
        QFile mark(m_folder->filePath(QLatin1String(ScratchMarkName)));
        if (!mark.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            fail(QStringLiteral("Cannot write %1: %2").arg(mark.fileName(), mark.errorString()));
        return withSlash(m_folder->path());
    }

private:
    std::optional<QTemporaryDir> m_folder;
    std::optional<ProcessLock> m_lock;
};

// Where an extract gathers its files before they take their place: a folder named
// ".pack_im_ex-extract-" and six random characters beside a new or empty extract folder, or inside
// one that holds files already, so that every move into place is a rename on one file system. It
// holds the run's lock and the files; a killed run leaves it, and the next extract into the same
// folder deletes it.
class ExtractStaging
{
public:
    ExtractStaging() = default;
    ExtractStaging(const ExtractStaging&) = delete;
    ExtractStaging& operator=(const ExtractStaging&) = delete;
    ~ExtractStaging() { remove(); }

    // Deletes the staging folders in folder (with a trailing "/") that a killed run left: only
    // folders of the exact name form, not links, owned by this user, and empty or marked by a lock
    // that no live run holds.
    static void sweep(const QString& folder)
    {
        for (const QString& path : ownLeftoverFolders(folder, QLatin1String(Prefix))) {
            if (::rmdir(QFile::encodeName(path).constData()) == 0)
                continue;
            const QString lockPath = path + QLatin1Char('/') + QLatin1String(ScratchLockName);
            if (entryKind(lockPath) != EntryKind::File)
                continue;
            ProcessLock lock(lockPath);
            if (lock.tryLock())
                removeRunFolder(path, lock);
        }
    }

    // Creates the staging folder in folder (with a trailing "/"), with the folder for the files in
    // it; false with error() set when it cannot be created.
    bool create(const QString& folder)
    {
        QByteArray pattern = QFile::encodeName(folder + QLatin1String(Prefix) + QStringLiteral("XXXXXX"));
        if (!::mkdtemp(pattern.data())) {
            m_error = errno;
            return false;
        }
        m_folder = withSlash(QFile::decodeName(pattern));
        m_lock.emplace(m_folder + QLatin1String(ScratchLockName));
        if (!m_lock->tryLock())
            m_error = m_lock->error();
        else if (::mkdir(QFile::encodeName(filesFolder()).constData(), 0777) != 0)
            m_error = errno;
        else
            return true;
        remove();
        return false;
    }
    int error() const { return m_error; }
    // Without a trailing "/".
    QString filesFolder() const { return m_folder + QStringLiteral("files"); }
    // With a trailing "/": where links keep the files an extract replaces reachable.
    QString keptFolder() const { return m_folder + QStringLiteral("kept/"); }
    // With a trailing "/".
    const QString& folder() const { return m_folder; }

    void remove()
    {
        if (m_folder.isEmpty())
            return;
        removeRunFolder(m_folder, *m_lock);
        m_lock.reset();
        m_folder.clear();
    }

private:
    static constexpr char Prefix[] = ".pack_im_ex-extract-";
    QString m_folder;
    std::optional<ProcessLock> m_lock;
    int m_error = 0;
};

class Packer
{
public:
    int run(const QStringList& arguments);

private:
    struct Command
    {
        QString operation;
        QStringList values;
        QString compiler;
        bool hasCompiler = false;
    };

    static bool parse(const QStringList& arguments, Command& command);
    PackagesFolder& openPackages(const QString& installFolder, PackagesFolder::Access access);
    std::unique_ptr<TLibraryPackage> loadPackage(
        const QString& fileName, const QString& shownAs, const QString& loggedAs);
    static QList<QPair<QString, QString>> placePackageFiles(
        const TLibraryPackage& package, const QString& targetFolder, const GuardedPackagesFolders& guarded);
    void copyPackageFiles(const QList<QPair<QString, QString>>& files, const QString& stagingFolder);
    struct Move
    {
        QString from;
        QString to;
        // Swapped with a file of the same name, which now lies at from.
        bool swapped = false;
        // The replaced file of the same name, kept reachable by a link there.
        QString kept;
    };
    // An extract's moves into a folder that exists: planned by a first pass that only looks, then
    // made by a second.
    struct Merge
    {
        bool check = true;
        // The user's files that files of the package replace.
        QStringList replaced;
        // Where the file system cannot swap two files in one rename, the link that keeps each
        // replaced file, by the file's path; empty where it can.
        QHash<QString, QString> kept;
        QList<Move> moved;
    };
    void mergeInto(const QString& from, const QString& to, Merge& merge);
    static void keepReplaced(const ExtractStaging& staging, Merge& merge);
    void takeBack(const QList<Move>& moved);
    void installCopy(const QString& copy, const QString& shownAs, const QString& loggedAs, const QString& compiler);
    void install(const QString& packageFile, const QString& compiler);
    void uninstall(const QString& name, const QString& compiler);
    void backup(const QString& backupFile, const QString& compiler);
    void restore(const QString& backupFile);
    void extract(const QString& packageFile, const QString& folder);

    StopSeam m_stop;
    std::optional<PackagesFolder> m_packages;
    // The Packages folder when this run made it: a run that fails takes it away again, if empty.
    QString m_madeFolder;
    ScratchFolder m_scratch;
    int m_copies = 0;
};

bool Packer::parse(const QStringList& arguments, Command& command)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString option = arguments.at(i).toUpper();
        if (option == QLatin1String("-COMP")) {
            if (command.hasCompiler || i + 1 >= arguments.size())
                return false;
            command.compiler = arguments.at(++i);
            command.hasCompiler = true;
            continue;
        }
        const int values = option == QLatin1String("-E") ? 2
            : (option == QLatin1String("-ISP") || option == QLatin1String("-USP") || option == QLatin1String("-EX")
                  || option == QLatin1String("-IM"))
            ? 1
            : 0;
        if (values == 0 || !command.operation.isEmpty() || i + values >= arguments.size())
            return false;
        command.operation = option;
        command.values = arguments.mid(i + 1, values);
        i += values;
    }
    if (command.operation.isEmpty())
        return false;
    const bool needsCompiler = command.operation != QLatin1String("-IM") && command.operation != QLatin1String("-E");
    return needsCompiler == command.hasCompiler;
}

int Packer::run(const QStringList& arguments)
{
    Command command;
    if (!parse(arguments, command)) {
        errorLine(QStringLiteral("The command line is not one the packer knows."));
        std::fputs(Usage, stderr);
        return ExitUsage;
    }
    ScratchFolder::sweepLeftovers();
    const QString& operation = command.operation;
    const QString title = operation == QLatin1String("-ISP") ? QStringLiteral("Install")
        : operation == QLatin1String("-USP")                 ? QStringLiteral("Uninstall")
        : operation == QLatin1String("-EX")                  ? QStringLiteral("Backup")
        : operation == QLatin1String("-IM")                  ? QStringLiteral("Restore")
                                                             : QStringLiteral("Extract");
    QString failure;
    try {
        const QString& value = command.values.first();
        if (command.operation == QLatin1String("-ISP"))
            install(value, command.compiler);
        else if (command.operation == QLatin1String("-USP"))
            uninstall(value, command.compiler);
        else if (command.operation == QLatin1String("-EX"))
            backup(value, command.compiler);
        else if (command.operation == QLatin1String("-IM"))
            restore(value);
        else
            extract(value, command.values.at(1));
    } catch (const PackerError& e) {
        failure = e.message;
    }
    // What the run staged goes, or is set aside with a warning, before the last line.
    if (m_packages)
        m_packages->close();
    if (!failure.isEmpty()) {
        if (!m_madeFolder.isEmpty())
            ::rmdir(QFile::encodeName(m_madeFolder).constData());
        // The last line says that the command failed, whatever succeeded on the way.
        errorLine(QStringLiteral("%1 failed: %2").arg(title, failure));
        return ExitFailed;
    }
    line(QLatin1String(FinishedSuccessfullyMessage));
    return ExitOk;
}

// The Packages folder of the installation, held until the run ends; what an earlier run left
// unfinished there is finished or undone first.
PackagesFolder& Packer::openPackages(const QString& installFolder, PackagesFolder::Access access)
{
    m_packages.emplace(installFolder);
    m_packages->OnStep = [this](const char* step) { m_stop.reached(step); };
    m_packages->OnLog = [](const QString& text) { line(text); };
    m_packages->UseExchange = !StopSeam::exchangeOff();
    if (access == PackagesFolder::Access::Create) {
        const QString folder = m_packages->folder().chopped(1);
        if (entryKind(folder) == EntryKind::Missing)
            m_madeFolder = folder;
        forceFolderInside(installFolder, QFileInfo(folder).fileName());
    }
    if (!m_packages->open(access))
        fail(m_packages->errorString());
    return *m_packages;
}

// Loads a package file; since the file read may be a copy of the packer's own, shownAs names it in
// messages ("the package file …") and loggedAs in the log's "Load package from" line.
std::unique_ptr<TLibraryPackage> Packer::loadPackage(
    const QString& fileName, const QString& shownAs, const QString& loggedAs)
{
    auto package = std::make_unique<TLibraryPackage>();
    // The load's closing lines would tell of success in a run that may still fail: they are left
    // out, and the run's own last line tells how it ended. Blank lines wait for the line after them.
    int blanks = 0;
    bool closed = false;
    // The load's own error line goes as well: the run's last line names that cause, once.
    package->OnLog = [this, &blanks, &closed](const QString& text, int level) {
        if (text.startsWith(QLatin1String("Error: "))) {
            // Left out.
        } else if (text.isEmpty()) {
            ++blanks;
        } else if (text == QLatin1String(FinishedSuccessfullyMessage)
            || text == QLatin1String(FinishedWithErrorsMessage)) {
            closed = true;
        } else if (!closed) {
            for (; blanks > 0; --blanks)
                line(QString());
            line(QString(qMax(0, level) * 2, QLatin1Char(' ')) + text);
        }
        m_stop.reached("unpacking");
    };
    // Read as LoadFromFile reads it, keeping the reader's cause for the run's last line.
    PackageFileReader reader(*package);
    reader.setShownName(loggedAs);
    const int result = reader.load(fileName);
    // The lines of deleting the working folder at the end add nothing for the user.
    package->OnLog = nullptr;
    // A file or folder it could not write (a full disk) is no fault of the package file.
    if (result != PackageFileFormat::LoadOk && reader.failedUnpacking())
        fail(QStringLiteral("Cannot unpack %1: %2").arg(shownAs, reader.errorString()));
    if (result != PackageFileFormat::LoadOk)
        fail(QStringLiteral("Cannot read %1: %2").arg(shownAs, reader.errorString()));
    return package;
}

// The files the package unpacked into its working folder, each with the place it takes under
// targetFolder. The names are the package's own, so each goes through the package-path rule,
// spelled as targetFolder has them already (the working folder holds one spelling of each name).
// No file may take its place in a guarded Packages folder, as one would in an extract into an
// install folder: all are checked before anything is written.
QList<QPair<QString, QString>> Packer::placePackageFiles(
    const TLibraryPackage& package, const QString& targetFolder, const GuardedPackagesFolders& guarded)
{
    const QString work = withSlash(package.WorkFolder);
    QStringList files;
    QDirIterator it(work, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next().mid(work.size()));
    files.sort();

    // One resolver for the whole copy: it reads each target folder once, not once a file.
    PackagePathResolver paths(targetFolder);
    QList<QPair<QString, QString>> placed;
    for (const QString& relative : files) {
        const QString to = paths.resolve(relative);
        if (to.isEmpty())
            fail(QStringLiteral("The package file %1 would lie outside %2.").arg(relative, targetFolder));
        checkedLocation(guarded, to, QStringLiteral("package's file"));
        placed.append({ work + relative, to.mid(withSlash(targetFolder).size()) });
    }
    return placed;
}

// Copies each file to its place (below the target folder) under stagingFolder.
void Packer::copyPackageFiles(const QList<QPair<QString, QString>>& files, const QString& stagingFolder)
{
    Progress progress(QStringLiteral("Copying files"), files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        const auto& [from, placed] = files.at(i);
        // The folders as the path rule spells them, so that one already there in another letter
        // case takes every file meant for it.
        forceFolderInside(stagingFolder, placed.left(qMax<qsizetype>(0, placed.lastIndexOf(QLatin1Char('/')))));
        copyFileInto(from, withSlash(stagingFolder) + placed);
        progress.step(i + 1);
        m_stop.reached("copying");
    }
}

// Moves what the folder from holds into the folder to, entry by entry, each by one rename: what
// to lacks moves whole, folders both hold are merged, files replace files of the same name. Nothing
// else in to changes. Each move is noted, so that a failure can take them back: a replaced file
// takes the new one's place in from, or stays reachable through a link that keepReplaced made. The
// check pass only looks, so that a conflict is found before anything moved, and notes the files
// that replace others.
void Packer::mergeInto(const QString& from, const QString& to, Merge& merge)
{
    const QStringList entries
        = QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : entries) {
        const QString source = withSlash(from) + name;
        const QString target = withSlash(to) + name;
        const bool folder = entryKind(source) == EntryKind::Folder;
        const EntryKind there = entryKind(target);
        if (there == EntryKind::Link && folder)
            fail(QStringLiteral("%1 is a link; nothing is written through it.").arg(target));
        if (there == EntryKind::Folder && folder) {
            mergeInto(source, target, merge);
            continue;
        }
        if (there != EntryKind::Missing && (folder || there == EntryKind::Folder || there == EntryKind::Other)) {
            fail(QStringLiteral("%1 is in the way of a %2 of the same name.")
                     .arg(target, folder ? QStringLiteral("folder") : QStringLiteral("file")));
        }
        if (merge.check) {
            if (there != EntryKind::Missing)
                merge.replaced.append(target);
            continue;
        }
        Move move { source, target, false, {} };
        if (there == EntryKind::Missing) {
            moveOrFail(source, target);
        } else if (merge.kept.isEmpty()) {
            if (const int error = RenameWith(source, target, RenameHow::Exchange); error != 0)
                fail(QStringLiteral("Cannot move %1 to %2: %3").arg(source, target, SystemErrorText(error)));
            move.swapped = true;
        } else {
            move.kept = merge.kept.value(target);
            // A file that turned up since the check has no link that would keep it.
            if (move.kept.isEmpty())
                fail(QStringLiteral("%1 appeared while the package was extracted.").arg(target));
            moveOrFail(source, target);
        }
        merge.moved.append(move);
        m_stop.reached("merging");
    }
}

// A file system that cannot swap two files in one rename (network and FUSE shares) keeps each file
// that the extract replaces reachable through a hard link in the staging folder, made before
// anything moves, so that a failure can put it back. Where neither can be done, the extract is
// refused before anything moves.
void Packer::keepReplaced(const ExtractStaging& staging, Merge& merge)
{
    if (merge.replaced.isEmpty())
        return;
    const QByteArray probeA = QFile::encodeName(staging.folder() + QStringLiteral("swap-a"));
    const QByteArray probeB = QFile::encodeName(staging.folder() + QStringLiteral("swap-b"));
    for (const QByteArray& probe : { probeA, probeB }) {
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            fail(QStringLiteral("Cannot create %1: %2").arg(QFile::decodeName(probe), SystemErrorText(errno)));
        ::close(fd);
    }
    const bool swaps = !StopSeam::exchangeOff()
        && RenameWith(QFile::decodeName(probeA), QFile::decodeName(probeB), RenameHow::Exchange) == 0;
    ::unlink(probeA.constData());
    ::unlink(probeB.constData());
    if (swaps)
        return;
    const QString kept = staging.keptFolder();
    if (::mkdir(QFile::encodeName(kept).constData(), 0700) != 0)
        fail(QStringLiteral("Cannot create the folder %1: %2").arg(kept, SystemErrorText(errno)));
    for (const QString& target : std::as_const(merge.replaced)) {
        const QString link = kept + QString::number(merge.kept.size());
        if (::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) != 0) {
            fail(QStringLiteral("%1 would be replaced, but this file system can neither swap it for the package's "
                                "file nor keep a link to it until the extract is done (%2). Nothing was changed; "
                                "extract into another folder, or move %1 away first.")
                     .arg(target, SystemErrorText(errno)));
        }
        merge.kept.insert(target, link);
    }
}

// Takes moves of mergeInto back, the last first: each renames an entry where it was, which needs
// no new space.
void Packer::takeBack(const QList<Move>& moved)
{
    for (auto it = moved.crbegin(); it != moved.crend(); ++it) {
        const int error = it->swapped ? RenameWith(it->to, it->from, RenameHow::Exchange)
            : !it->kept.isEmpty()     ? renamed(it->kept, it->to)
                                      : renamed(it->to, it->from);
        if (error != 0)
            line(QStringLiteral("Warning: Cannot move %1 back out of the way: %2").arg(it->to, SystemErrorText(error)));
    }
}

// Installs from a package file that lies in the staging area and is used up: its files are
// unpacked there, the unpacked folder becomes the staged install, and the file is kept whole in
// it for backups. Only then does anything installed change.
void Packer::installCopy(const QString& copy, const QString& shownAs, const QString& loggedAs, const QString& compiler)
{
    PackagesFolder& packages = *m_packages;
    TempRootFolder = packages.workFolder();
    std::unique_ptr<TLibraryPackage> package = loadPackage(copy, shownAs, loggedAs);
    if (package->GetCompilerName().compare(compiler, Qt::CaseInsensitive) != 0) {
        fail(QStringLiteral("The package '%1' is made for %2, not for %3.")
                 .arg(package->Name, package->GetCompilerName(), compiler));
    }
    const QString name = package->Name;
    checkSafeName(name);

    QString replaced;
    for (const QString& installed : packages.names()) {
        if (installed.compare(name, Qt::CaseInsensitive) == 0)
            replaced = installed;
    }
    if (!replaced.isEmpty())
        line(QStringLiteral("Replacing the installed package '%1'").arg(replaced));

    // What a failed install before this one staged goes first.
    const QString staged = packages.stagedFolder();
    QDir(staged).removeRecursively();
    moveOrFail(package->WorkFolder.chopped(1), staged);
    package->ReleaseWorkFolder();
    removeEmptyFolders(staged);
    moveOrFail(copy, staged + QLatin1Char('/') + name + QLatin1String(PackageFileFormat::Extension));
    m_stop.reached("staged");

    if (!packages.install(name, replaced))
        fail(packages.errorString());
    line(QStringLiteral("Package '%1' installed for %2.").arg(name, compiler));
}

void Packer::install(const QString& packageFile, const QString& compiler)
{
    checkInputFile(packageFile, QStringLiteral("package file"));
    const QString installFolder = installFolderOf(compiler);
    line(QStringLiteral("Installing %1 for %2").arg(packageFile, compiler));
    const PackagesFolder& packages = openPackages(installFolder, PackagesFolder::Access::Create);
    // Read from a copy of our own: the file given may be the installed copy that is replaced.
    const QString copy
        = packages.workFolder() + QStringLiteral("install-%1%2").arg(++m_copies).arg(PackageFileFormat::Extension);
    copyFileInto(packageFile, copy);
    installCopy(
        copy, QStringLiteral("the package file %1").arg(packageFile), QFileInfo(packageFile).fileName(), compiler);
}

void Packer::uninstall(const QString& name, const QString& compiler)
{
    const QString installFolder = installFolderOf(compiler);
    line(QStringLiteral("Uninstalling '%1' from %2").arg(name, compiler));
    // The Packages folder's own names go before anything is touched; other names unfit for a folder
    // may be entries written by hand, which only leave the list.
    if (PackagesFolder::IsReservedName(name))
        checkSafeName(name);
    PackagesFolder& packages = openPackages(installFolder, PackagesFolder::Access::Change);
    QString installed;
    for (const QString& listed : packages.names()) {
        if (listed.compare(name, Qt::CaseInsensitive) == 0)
            installed = listed;
    }
    if (installed.isEmpty())
        fail(QStringLiteral("The package '%1' is not installed for %2.").arg(name, compiler));
    // An entry written by hand that names no plain folder only leaves the list.
    if (!PackagesFolder::IsPackageFolderName(installed))
        line(QStringLiteral("Warning: no files removed for the entry '%1'.").arg(installed));
    if (!packages.uninstall(installed))
        fail(packages.errorString());
    line(QStringLiteral("Package '%1' uninstalled from %2.").arg(installed, compiler));
}

void Packer::backup(const QString& backupFile, const QString& compiler)
{
    if (!QDir::isAbsolutePath(backupFile))
        fail(QStringLiteral("The backup file must be given with its full path."));
    checkedLocation(GuardedPackagesFolders::registered(), backupFile, QStringLiteral("backup file"));
    if (!QFileInfo(QFileInfo(backupFile).absolutePath()).isDir())
        fail(QStringLiteral("The folder of the backup file %1 does not exist.").arg(backupFile));
    const QString installFolder = installFolderOf(compiler);
    // Opened first, so that a target it refuses (no regular file) stops the run before the lock.
    WholeFileWriter file(backupFile);
    if (!file.open())
        fail(QStringLiteral("Cannot create the backup file %1: %2").arg(backupFile, file.cause()));
    line(QStringLiteral("Backing up the packages of %1 to %2").arg(compiler, backupFile));

    const PackagesFolder& packagesFolder = openPackages(installFolder, PackagesFolder::Access::Read);
    QList<QPair<QString, QString>> packages;
    for (const QString& name : packagesFolder.names()) {
        const QString copy
            = packagesFolder.folder() + name + QLatin1Char('/') + name + QLatin1String(PackageFileFormat::Extension);
        if (!PackagesFolder::IsPackageFolderName(name) || !QFileInfo(copy).isFile() || QFileInfo(copy).isSymLink()) {
            line(QStringLiteral("Warning: '%1' is skipped: its package file is missing.").arg(name));
            continue;
        }
        packages.append({ name, copy });
    }

    PackageBackupWriter writer(file.device());
    if (!writer.writeHeader(compiler, quint32(packages.size())))
        fail(writer.errorString());
    {
        Progress progress(QStringLiteral("Backing up packages"), packages.size());
        for (qsizetype i = 0; i < packages.size(); ++i) {
            if (!writer.writePackage(packages.at(i).first, packages.at(i).second))
                fail(writer.errorString());
            progress.step(i + 1);
        }
    }
    if (!file.commit())
        fail(QStringLiteral("Cannot write the backup file %1: %2").arg(backupFile, file.cause()));
    line(QStringLiteral("%1 package(s) backed up.").arg(packages.size()));
}

void Packer::restore(const QString& backupFile)
{
    checkInputFile(backupFile, QStringLiteral("backup file"));
    QFile file(backupFile);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot open the backup file %1: %2").arg(backupFile, file.errorString()));
    PackageBackupReader reader;
    if (!reader.read(file))
        fail(QStringLiteral("%1: %2").arg(backupFile, reader.errorString()));
    const QString compiler = reader.compiler();
    const QString installFolder = installFolderOf(compiler);
    line(
        QStringLiteral("Restoring %1 package(s) of %2 from %3").arg(reader.entries().size()).arg(compiler, backupFile));
    const PackagesFolder& packages = openPackages(installFolder, PackagesFolder::Access::Create);

    QStringList failed;
    for (qsizetype i = 0; i < reader.entries().size(); ++i) {
        const QString name = reader.entries().at(i).name;
        const QString unpacked
            = packages.workFolder() + QStringLiteral("restore-%1%2").arg(i).arg(PackageFileFormat::Extension);
        line(QStringLiteral("Restoring '%1'").arg(name));
        try {
            QFile out(unpacked);
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                fail(QStringLiteral("Cannot write %1: %2").arg(unpacked, out.errorString()));
            if (!reader.copyPackage(i, out))
                fail(reader.errorString());
            errno = 0;
            if (!out.flush()) {
                const int error = errno;
                fail(QStringLiteral("Cannot write %1: %2").arg(unpacked, DeviceErrorText(out, error)));
            }
            out.close();
            // Logged as the file it was stored from, the installed package's own copy.
            installCopy(unpacked, QStringLiteral("the package '%1' in the backup file %2").arg(name, backupFile),
                name + QLatin1String(PackageFileFormat::Extension), compiler);
        } catch (const PackerError& e) {
            // Its cause goes in the last line alone, which names every package that failed.
            errorLine(QStringLiteral("'%1' was not restored.").arg(name));
            failed.append(QStringLiteral("'%1' was not restored: %2").arg(name, e.message));
        }
        QFile::remove(unpacked);
    }
    // The last line is all a window shows of a failed run: it names each package and its cause.
    if (!failed.isEmpty()) {
        fail(QStringLiteral("%1 of %2 package(s) could not be restored. %3")
                 .arg(failed.size())
                 .arg(reader.entries().size())
                 .arg(failed.join(QLatin1Char(' '))));
    }
    line(QStringLiteral("%1 package(s) restored.").arg(reader.entries().size()));
}

void Packer::extract(const QString& packageFile, const QString& folder)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        fail(QStringLiteral("The extract folder must be given with its full path."));
    checkInputFile(packageFile, QStringLiteral("package file"));
    const GuardedPackagesFolders guarded = GuardedPackagesFolders::registered();
    // Everything is written where the path leads as the system opens it, the place checked: links
    // followed and each ".." taken from where they led.
    const QString target = checkedLocation(guarded, folder, QStringLiteral("extract folder"));
    const EntryKind kind = entryKind(target);
    if (kind != EntryKind::Missing && kind != EntryKind::Folder)
        fail(QStringLiteral("Cannot create the folder %1: something else has its name.").arg(target));
    line(QStringLiteral("Extracting %1 to %2").arg(packageFile, folder));
    // Unpacked in a folder of this run's own, never in the program's working folders.
    TempRootFolder = m_scratch.create();
    std::unique_ptr<TLibraryPackage> package
        = loadPackage(packageFile, QStringLiteral("the package file %1").arg(packageFile), QString());
    // Every file's place is checked before the first folder is made.
    const QList<QPair<QString, QString>> files = placePackageFiles(*package, withSlash(target), guarded);

    const QString parent = QFileInfo(target).path();
    NewFolders parents;
    parents.create(parent);
    ExtractStaging::sweep(withSlash(parent));
    const bool exists = kind != EntryKind::Missing;
    if (exists)
        ExtractStaging::sweep(withSlash(target));

    // A folder that does not exist yet is staged beside its place and put there whole in one
    // rename. A folder that exists, empty or not, stays the folder it is (its inode, owner, group,
    // mode, ACLs and attributes) and takes the files: they are staged inside it, so that each moves
    // into place by a rename on its file system, and what moved goes back should one fail.
    bool whole = !exists;
    ExtractStaging staging;
    const QString stagedIn = whole ? parent : target;
    if (!staging.create(withSlash(stagedIn)))
        fail(
            QStringLiteral("Cannot create a staging folder in %1: %2").arg(stagedIn, SystemErrorText(staging.error())));
    copyPackageFiles(files, staging.filesFolder());
    m_stop.reached("extract-staged");

    if (whole) {
        // Never over a folder someone made there meanwhile: that one is merged with instead.
        int error = RenameWith(staging.filesFolder(), target, RenameHow::NoReplace);
        // A file system that cannot refuse to replace: only where nothing is there yet.
        if (error == EOPNOTSUPP)
            error = entryKind(target) != EntryKind::Missing ? EEXIST : renamed(staging.filesFolder(), target);
        if (error != 0) {
            if (error != EEXIST && error != ENOTEMPTY)
                fail(QStringLiteral("Cannot move %1 to %2: %3")
                         .arg(staging.filesFolder(), target, SystemErrorText(error)));
            if (entryKind(target) != EntryKind::Folder)
                fail(QStringLiteral("Cannot create the folder %1: something else has its name.").arg(target));
            whole = false;
        }
    }
    if (!whole) {
        Merge merge;
        mergeInto(staging.filesFolder(), target, merge);
        keepReplaced(staging, merge);
        merge.check = false;
        try {
            mergeInto(staging.filesFolder(), target, merge);
        } catch (const PackerError&) {
            takeBack(merge.moved);
            throw;
        }
    }
    m_stop.reached("extract-in-place");
    staging.remove();
    parents.keep();
    line(QStringLiteral("Package '%1' extracted.").arg(package->Name));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ApplicationFolder = withSlash(QCoreApplication::applicationDirPath());
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    Packer packer;
    return packer.run(arguments);
}
