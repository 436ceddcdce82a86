#include "model/PackagesFolder.h"

#include "model/CompilerInfo.h"
#include "model/FileHelpers.h"
#include "model/InstalledPackageList.h"
#include "platform/ProcessLock.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The staging area and the lock lie in the Packages folder beside the list; package names beginning
// like them, or the list's own name, are refused, so no package folder can be taken for them.
constexpr char OwnPrefix[] = ".pack_im_ex";
constexpr char PackagesName[] = "Packages";
constexpr char LockName[] = ".pack_im_ex.lock";
constexpr char JournalName[] = "/journal";
constexpr char StagedName[] = "/new";
constexpr char WorkName[] = "/work/";
constexpr char TrashName[] = "/trash";
// What a run could not delete is moved here, under a name of its own that no run reads again.
constexpr char LeftoverPrefix[] = ".pack_im_ex-leftover-";
// Six of these follow it, as mkdtemp would choose them.
constexpr char NameCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr char InstallOperation[] = "install";
constexpr char UninstallOperation[] = "uninstall";

// A package's name becomes a folder name and "<name>.qpkg"; file systems take 255 bytes.
constexpr qsizetype MaxNameBytes = 200;
// A journal is a few names; anything larger is not one of ours.
constexpr qint64 MaxJournalBytes = 4096;
// How long a run waits for another one that holds the folder.
constexpr int LockWaitMs = 60000;

struct FolderError
{
    QString message;
    // The system's error number, where the system gave one.
    int error = 0;
};

// The staged folder of an install is gone before it was put in place: there is nothing to finish.
struct NothingStaged
{
};

// A change failed and could not be taken back either: its journal stays, so that the next run
// finishes it.
struct Unfinished
{
    QString message;
};

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

[[noreturn]] void failWith(const QString& what, int error)
{
    throw FolderError { QStringLiteral("%1: %2").arg(what, SystemErrorText(error)), error };
}

// Of path itself, never of what a link points to; with FolderOnly false for all but a real folder.
bool idOf(const QString& path, FileIdentity& id, bool FolderOnly = false)
{
    struct stat info;
    if (::lstat(native(path).constData(), &info) != 0)
        return false;
    if (FolderOnly && !S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    id = { quint64(info.st_dev), quint64(info.st_ino) };
    return true;
}

bool exists(const QString& path)
{
    FileIdentity id;
    return idOf(path, id);
}

void renameOrFail(const QString& from, const QString& to)
{
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        failWith(QStringLiteral("Cannot move %1 to %2").arg(from, to), errno);
}

// Both names swap what they name in one step. False where the file system cannot do that.
bool exchange(const QString& a, const QString& b)
{
    const int error = RenameWith(a, b, RenameHow::Exchange);
    if (error == 0 || error == EOPNOTSUPP)
        return error == 0;
    failWith(QStringLiteral("Cannot swap %1 and %2").arg(a, b), error);
}

// How the user knows the folder of a package.
QString packageFolderText(const QString& name)
{
    return QStringLiteral("The folder of the package '%1'").arg(name);
}

// The names in a folder, without "." and "..". False, with errno set, where it cannot be read.
bool listFolder(const QByteArray& path, QList<QByteArray>& entries)
{
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return false;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            entries.append(name);
    }
    ::closedir(dir);
    return true;
}

// The first entry a delete left, and why.
struct Undeleted
{
    QByteArray path;
    int error = 0;
};

// A file or a link goes itself (never what a link points to), a folder with all it holds. What
// cannot go stays, the rest goes all the same, and the first entry that stayed is noted.
bool removeTree(const QByteArray& path, Undeleted& first)
{
    const auto stays = [&](int error) {
        if (first.path.isEmpty())
            first = { path, error };
        return false;
    };
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return errno == ENOENT || stays(errno);
    if (!S_ISDIR(info.st_mode))
        return ::unlink(path.constData()) == 0 || errno == ENOENT || stays(errno);
    bool emptied = true;
    int listError = 0;
    if (QList<QByteArray> entries; listFolder(path, entries)) {
        for (const QByteArray& name : entries)
            emptied = removeTree(path + '/' + name, first) && emptied;
    } else {
        listError = errno;
    }
    if (::rmdir(path.constData()) == 0)
        return true;
    const int error = listError != 0 ? listError : errno;
    // An entry inside that stayed is the cause, not the folder it keeps.
    return emptied ? stays(error) : false;
}

// What keeps the user who runs the packer from deleting a folder with all it holds.
struct DeletionBlock
{
    // A folder in it belongs to another user, the first one met.
    bool otherUser = false;
    uid_t owner = 0;
    // A folder of the user's own in it may not be written or read: the user can change that.
    bool readOnly = false;
};

// Links are not followed; a folder that cannot be read is counted as read-only, as chmod reaches it.
void findDeletionBlock(const QByteArray& path, uid_t user, DeletionBlock& block)
{
    struct stat info;
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || block.otherUser)
        return;
    if (info.st_uid != user) {
        block.otherUser = true;
        block.owner = info.st_uid;
        return;
    }
    if ((info.st_mode & S_IRWXU) != S_IRWXU)
        block.readOnly = true;
    QList<QByteArray> entries;
    listFolder(path, entries);
    for (const QByteArray& name : entries)
        findDeletionBlock(path + '/' + name, user, block);
}

QString shellQuoted(QString text)
{
    text.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// The warning about What (a folder, named for the user), which could not be removed for Why and
// now lies at Aside: what stops the user who ran the packer from deleting it, and what to do.
QString setAsideWarning(const QString& What, const QString& Why, const QString& Aside)
{
    QString advice;
    DeletionBlock block;
    // Permissions stop no delete of root's.
    if (::geteuid() != 0)
        findDeletionBlock(QFile::encodeName(Aside), ::geteuid(), block);
    if (block.otherUser) {
        const passwd* owner = ::getpwuid(block.owner);
        advice = QStringLiteral("It belongs to another user (%1): its owner or an administrator must delete it.")
                     .arg(owner ? QFile::decodeName(owner->pw_name) : QString::number(block.owner));
    } else if (block.readOnly) {
        advice = QStringLiteral("It, or a folder in it, is read-only: make it writable, then delete it, for "
                                "example with: chmod -R u+rwX %1 && rm -rf %1")
                     .arg(shellQuoted(Aside));
    } else {
        advice = QStringLiteral("Delete that folder by hand, for example with: rm -rf %1").arg(shellQuoted(Aside));
    }
    return QStringLiteral("Warning: %1 could not be removed: %2. It was set aside as %3, which the packer leaves "
                          "alone. %4")
        .arg(What, Why, Aside, advice);
}

// Writes bytes to temp, forces them to the disk and renames temp over target: a reader of target
// sees the old file or the new one, whole.
void replaceFile(const QString& target, const QString& temp, const QByteArray& bytes)
{
    const QByteArray tempName = native(temp);
    ::unlink(tempName.constData());
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        failWith(QStringLiteral("Cannot create %1").arg(temp), errno);
    int error = 0;
    qsizetype done = 0;
    while (error == 0 && done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written > 0)
            done += written;
        else if (written == 0)
            error = EIO;
        else if (errno != EINTR)
            error = errno;
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(tempName.constData());
        failWith(QStringLiteral("Cannot write %1").arg(target), error);
    }
    renameOrFail(temp, target);
}

// The last word on an install that failed with Failure and could not be taken back, since From
// could not be moved to To: what is left, and that the next run finishes it.
QString unfinishedInstall(const QString& Failure, const QString& From, const QString& To, int Error)
{
    return QStringLiteral("%1. Taking the install back failed too: Cannot move %2 to %3: %4. The next packer run "
                          "finishes the install.")
        .arg(Failure, From, To, SystemErrorText(Error));
}

} // namespace

struct PackagesFolder::Journal
{
    QString operation;
    QString name;
    QString replaced;
    FileIdentity staged;

    QByteArray encode() const
    {
        return operation.toUtf8() + '\n' + name.toUtf8() + '\n' + replaced.toUtf8() + '\n'
            + QByteArray::number(staged.device) + '\n' + QByteArray::number(staged.inode) + '\n';
    }

    bool decode(const QByteArray& bytes)
    {
        const QList<QByteArray> lines = bytes.split('\n');
        if (lines.size() != 6 || !lines.last().isEmpty())
            return false;
        operation = QString::fromUtf8(lines.at(0));
        name = QString::fromUtf8(lines.at(1));
        replaced = QString::fromUtf8(lines.at(2));
        bool deviceOk = false;
        bool inodeOk = false;
        staged = { lines.at(3).toULongLong(&deviceOk), lines.at(4).toULongLong(&inodeOk) };
        return deviceOk && inodeOk && !name.isEmpty()
            && (operation == QLatin1String(InstallOperation) || operation == QLatin1String(UninstallOperation));
    }

    // Why a journal that decodes is still not one of ours: its names are the folders recovery moves,
    // so each must be a package folder here, and the replaced one the same name in another spelling.
    QString fault() const
    {
        if (!IsPackageFolderName(name))
            return QStringLiteral("names '%1', which is no package folder").arg(name);
        const bool replacedOk = replaced.isEmpty()
            || (operation == QLatin1String(InstallOperation) && IsPackageFolderName(replaced)
                && replaced.compare(name, Qt::CaseInsensitive) == 0);
        if (!replacedOk)
            return QStringLiteral("names '%1' in place of '%2'").arg(name, replaced);
        return QString();
    }
};

PackagesFolder::PackagesFolder(const QString& InstallFolder)
    : m_listFile(InstalledPackageList::fileName(InstallFolder))
{
    m_folder = QFileInfo(m_listFile).absolutePath() + QLatin1Char('/');
    m_staging = m_folder + QLatin1String(OwnPrefix);
}

PackagesFolder::~PackagesFolder()
{
    close();
}

bool PackagesFolder::IsReservedName(const QString& Name)
{
    return Name.startsWith(QLatin1String(OwnPrefix), Qt::CaseInsensitive)
        || Name.compare(QLatin1String(InstalledPackageList::ListName), Qt::CaseInsensitive) == 0;
}

GuardedPackagesFolders GuardedPackagesFolders::registered()
{
    GuardedPackagesFolders guarded;
    for (const char* product : CompilerProductNames) {
        QString folder;
        if (FindCompilerInstallFolder(QLatin1String(product), folder) && !folder.isEmpty())
            guarded.add(folder, QLatin1String(product));
    }
    return guarded;
}

void GuardedPackagesFolders::add(const QString& InstallFolder, const QString& Product)
{
    Guarded guarded { { QFileInfo(InstalledPackageList::fileName(InstallFolder)).absolutePath(), Product }, {}, {} };
    if (!QFileInfo(InstallFolder).isDir() || !IdentityOf(InstallFolder, guarded.install))
        return;
    FileIdentity folder;
    if (IdentityOf(guarded.holder.folder, folder))
        guarded.folders.append(folder);
    const QStringList entries
        = QDir(InstallFolder).entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        if (name.compare(QLatin1String(PackagesName), Qt::CaseInsensitive) == 0
            && IdentityOf(InstallFolder + QLatin1Char('/') + name, folder))
            guarded.folders.append(folder);
    }
    m_guarded.append(guarded);
}

std::optional<GuardedPackagesFolders::Holder> GuardedPackagesFolders::holding(const QString& Location) const
{
    const auto reached = ExistingAncestors(Location);
    if (reached.isEmpty())
        return std::nullopt;
    const QStringList parts = Location.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const auto& [deepest, below] = reached.first();
    for (const Guarded& guarded : m_guarded) {
        for (const auto& [identity, count] : reached) {
            if (guarded.folders.contains(identity))
                return guarded.holder;
        }
        // Where there is none yet, the part that would make it.
        if (deepest == guarded.install && below < parts.size()
            && parts.at(below).compare(QLatin1String(PackagesName), Qt::CaseInsensitive) == 0)
            return guarded.holder;
    }
    return std::nullopt;
}

bool PackagesFolder::IsPackageFolderName(const QString& Name)
{
    return IsValidFileName(Name) && Name == Name.trimmed() && Name != QLatin1String(".") && Name != QLatin1String("..")
        && Name.toUtf8().size() <= MaxNameBytes && !IsReservedName(Name);
}

QString PackagesFolder::workFolder() const
{
    return m_staging + QLatin1String(WorkName);
}

QString PackagesFolder::stagedFolder() const
{
    return m_staging + QLatin1String(StagedName);
}

void PackagesFolder::step(const char* name) const
{
    if (OnStep)
        OnStep(name);
}

bool PackagesFolder::open(Access Mode)
{
    try {
        const QString folder = m_folder.chopped(1);
        if (!exists(folder)) {
            if (Mode != Access::Create)
                return true;
            if (::mkdir(native(folder).constData(), 0777) != 0 && errno != EEXIST)
                failWith(QStringLiteral("Cannot create the folder %1").arg(folder), errno);
        }
        const QString lockFile = m_folder + QLatin1String(LockName);
        m_lock = std::make_unique<ProcessLock>(lockFile);
        errno = 0;
        bool locked = m_lock->tryLock();
        if (!locked) {
            const int error = errno;
            // Where this user cannot make the lock, no run of this user changes anything, and on a
            // read-only file system no run at all; the list is replaced whole and a listed folder
            // is whole at every moment, so reading needs no lock.
            const bool unwritable = error == EROFS || error == EACCES || error == EPERM;
            if (Mode == Access::Read && unwritable) {
                m_lock.reset();
            } else {
                if (!ProcessLock::isHeld(lockFile))
                    failWith(QStringLiteral("Cannot lock %1").arg(lockFile), error != 0 ? error : EIO);
                if (OnLog)
                    OnLog(QStringLiteral("Waiting for another packer run to finish its work in %1").arg(folder));
                if (!m_lock->tryLock(LockWaitMs))
                    throw FolderError { QStringLiteral("Another packer run is still working in %1.").arg(folder) };
                locked = true;
            }
        }
        // Nothing is done with a list that cannot be read: rewritten, it would lose every name in it.
        QString listError;
        if (!InstalledPackageList::read(m_listFile, m_names, listError))
            throw FolderError { listError };
        if (!locked)
            return true;
        recover();
        if (Mode != Access::Read) {
            for (const QString& made : { m_staging, workFolder().chopped(1) }) {
                if (::mkdir(native(made).constData(), 0700) != 0) {
                    const int error = errno;
                    ::rmdir(native(m_staging).constData());
                    failWith(QStringLiteral("Cannot create the folder %1").arg(made), error);
                }
            }
        }
        return true;
    } catch (const FolderError& e) {
        m_error = e.message;
    }
    m_lock.reset();
    return false;
}

void PackagesFolder::close()
{
    if (!m_lock)
        return;
    // An unfinished change keeps its journal for the next run; only the scratch files go.
    const QString error = removeOrSetAside(m_unfinished ? workFolder().chopped(1) : m_staging);
    if (!error.isEmpty() && OnLog)
        OnLog(QStringLiteral("Warning: ") + error);
    m_lock.reset();
}

// Deletes a folder of the packer's own in the Packages folder. What cannot be deleted (a read-only
// folder of an uninstalled package) is moved out of the way under a new name that no run reads, and
// the user is told what it was, the file that stayed, where it lies now and how to delete it, so
// that it never stands in a later run's way. Returns why where it can be neither deleted nor moved.
QString PackagesFolder::removeOrSetAside(const QString& path)
{
    Undeleted first;
    const QByteArray name = native(path);
    if (removeTree(name, first))
        return QString();
    const QString undeleted
        = QStringLiteral("Cannot delete %1: %2").arg(QFile::decodeName(first.path), SystemErrorText(first.error));
    QString asideName;
    if (const int error = setAside(path, asideName); error != 0)
        return QStringLiteral("%1, nor set it aside: %2").arg(undeleted, SystemErrorText(error));
    const QByteArray aside = native(asideName);
    if (OnLog) {
        OnLog(setAsideWarning(describe(path),
            QStringLiteral("Cannot delete %1: %2")
                .arg(QFile::decodeName(aside + first.path.mid(name.size())), SystemErrorText(first.error)),
            asideName));
    }
    return QString();
}

// Path (a folder of the packer's own) as the user knows it.
QString PackagesFolder::describe(const QString& path) const
{
    if (const auto parked = m_parkedNames.constFind(path); parked != m_parkedNames.cend())
        return packageFolderText(*parked);
    if (path.startsWith(m_staging + QLatin1String(TrashName) + QLatin1Char('/')))
        return QStringLiteral("The folder of a package that an earlier packer run removed");
    return QStringLiteral("A folder of the packer's own work");
}

// A journal left behind is the change of a run that was killed: it is done again from where it
// stopped, or, where its staged copy never got in place, dropped. Then the staging area goes.
void PackagesFolder::recover()
{
    struct stat info;
    if (::lstat(native(m_staging).constData(), &info) != 0) {
        if (errno == ENOENT)
            return;
        failWith(QStringLiteral("Cannot read %1").arg(m_staging), errno);
    }
    const QString journalFile = m_staging + QLatin1String(JournalName);
    QByteArray bytes;
    int readError = 0;
    const WholeFileStatus status = S_ISDIR(info.st_mode)
        ? ReadWholeFile(journalFile, MaxJournalBytes, bytes, &readError, false)
        : WholeFileStatus::Missing;
    // What the packer did not write is left for the user to look at: it may not be ours to delete.
    const auto refuse = [this, &journalFile](const QString& why) {
        throw FolderError { QStringLiteral("The journal %1 of an interrupted packer run %2. Nothing was changed: "
                                           "remove the folder %3 to go on.")
                                .arg(journalFile, why, m_staging) };
    };
    if (status == WholeFileStatus::NotAFile)
        refuse(QStringLiteral("is not a regular file"));
    if (status == WholeFileStatus::Failed)
        refuse(QStringLiteral("cannot be read (%1)").arg(SystemErrorText(readError)));
    if (status != WholeFileStatus::Missing) {
        Journal journal;
        // The journal is replaced whole, so one that does not decode was not written by a run; the
        // trash beside it may hold a package that was installed.
        if (status != WholeFileStatus::Read || !journal.decode(bytes))
            refuse(QStringLiteral("cannot be understood"));
        if (!journal.fault().isEmpty())
            refuse(journal.fault());
        const QString change = journal.operation == QLatin1String(InstallOperation) ? QStringLiteral("install")
                                                                                    : QStringLiteral("uninstall");
        QString outcome;
        try {
            run(journal);
            outcome = QStringLiteral("The interrupted %1 of '%2' was finished.").arg(change, journal.name);
        } catch (const NothingStaged&) {
            outcome = QStringLiteral("The interrupted %1 of '%2' was undone.").arg(change, journal.name);
        } catch (const Unfinished& e) {
            // Its journal stays for a later run, and so does the staging area.
            throw FolderError { QStringLiteral("The interrupted %1 of '%2' could not be finished: %3")
                                    .arg(change, journal.name, e.message) };
        } catch (const FolderError& e) {
            outcome = QStringLiteral("The interrupted %1 of '%2' was undone: %3").arg(change, journal.name, e.message);
        }
        if (OnLog)
            OnLog(outcome);
        finish();
    } else {
        clearTrash();
    }
    const QString left = removeOrSetAside(m_staging);
    if (!left.isEmpty())
        throw FolderError {
            QStringLiteral("Cannot delete the folder %1 of an earlier packer run: %2").arg(m_staging, left)
        };
}

void PackagesFolder::finish()
{
    const QString journal = m_staging + QLatin1String(JournalName);
    if (::unlink(native(journal).constData()) != 0 && errno != ENOENT)
        failWith(QStringLiteral("Cannot delete %1").arg(journal), errno);
    step("journal-removed");
    clearTrash();
}

// What is left in the staging area is scratch. Each folder in the trash goes or is set aside alone,
// so that what stays keeps the layout of the package it was and is told by its name; a later run
// deletes what cannot go here.
void PackagesFolder::clearTrash()
{
    QStringList left;
    const QString trash = m_staging + QLatin1String(TrashName);
    FileIdentity trashId;
    if (idOf(trash, trashId, true)) {
        for (const QString& entry :
            QDir(trash).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            left.append(removeOrSetAside(trash + QLatin1Char('/') + entry));
    }
    left.append(removeOrSetAside(trash));
    left.append(removeOrSetAside(stagedFolder()));
    left.removeAll(QString());
    for (const QString& error : left) {
        if (OnLog)
            OnLog(QStringLiteral("Warning: ") + error);
    }
}

void PackagesFolder::writeJournal(const Journal& journal)
{
    replaceFile(m_staging + QLatin1String(JournalName), m_staging + QLatin1String(JournalName) + QLatin1String(".new"),
        journal.encode());
    step("journal-written");
}

void PackagesFolder::writeList(const QStringList& names)
{
    replaceFile(m_listFile, m_staging + QLatin1String("/list"), InstalledPackageList::content(names));
    m_names = names;
    step("list-written");
}

// Moves a folder out of the way into the staging area, where the end of the change deletes it.
QString PackagesFolder::park(const QString& path)
{
    const QString trash = makeTrash();
    QString to;
    do
        to = trash + QLatin1Char('/') + QString::number(m_parked++);
    while (exists(to));
    renameOrFail(path, to);
    m_parkedNames.insert(to, QFileInfo(path).fileName());
    return to;
}

// The folder in the staging area that parked folders go to.
QString PackagesFolder::makeTrash()
{
    const QString trash = m_staging + QLatin1String(TrashName);
    // Only a real folder: through a link, the parked folder would leave the Packages folder.
    FileIdentity trashId;
    if (::mkdir(native(trash).constData(), 0700) != 0 && (errno != EEXIST || !idOf(trash, trashId, true)))
        failWith(QStringLiteral("Cannot create the folder %1").arg(trash), errno);
    return trash;
}

// Moves path out of the way beside the list, under a new name of the packer's own that no run
// reads again. A rename to a name that is not taken yet needs no new space, and a folder that may
// not be changed inside (read-only) can still take another name in the same folder, where it
// cannot move into another. 0 with Aside set, or the system's error number.
int PackagesFolder::setAside(const QString& path, QString& Aside)
{
    const QByteArray from = native(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = m_folder + QLatin1String(LeftoverPrefix);
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(NameCharacters[QRandomGenerator::global()->bounded(int(sizeof NameCharacters) - 1)]);
        const int error = RenameWith(path, name, RenameHow::NoReplace);
        if (error == 0) {
            Aside = name;
            return 0;
        }
        if (error == EEXIST)
            continue;
        if (error != EOPNOTSUPP)
            return error;
        // A file system that cannot refuse to replace: an empty folder made for it is replaced.
        QByteArray made = native(m_folder + QLatin1String(LeftoverPrefix) + QStringLiteral("XXXXXX"));
        if (!::mkdtemp(made.data()))
            return errno;
        if (::rename(from.constData(), made.constData()) != 0) {
            const int error = errno;
            ::rmdir(made.constData());
            return error;
        }
        Aside = QFile::decodeName(made);
        return 0;
    }
    return EEXIST;
}

// Moves a folder that is no longer listed out of its place: into the trash, or where that fails,
// aside with a warning. Empty, or why it is still there.
QString PackagesFolder::moveAway(const QString& path, const char* stepName)
{
    if (!exists(path))
        return QString();
    try {
        park(path);
    } catch (const FolderError& e) {
        // The causes alone: the trash is the packer's own business.
        const QString why = e.error != 0 ? SystemErrorText(e.error) : e.message;
        QString aside;
        if (const int error = setAside(path, aside); error != 0)
            return QStringLiteral("Cannot remove the folder %1: %2, nor set it aside: %3")
                .arg(path, why, SystemErrorText(error));
        if (OnLog)
            OnLog(setAsideWarning(packageFolderText(QFileInfo(path).fileName()), why, aside));
    }
    step(stepName);
    return QString();
}

void PackagesFolder::run(const Journal& journal)
{
    if (journal.operation == QLatin1String(InstallOperation))
        runInstall(journal);
    else
        runUninstall(journal);
}

bool PackagesFolder::install(const QString& Name, const QString& Replaced)
{
    // What has the package's name but is not the listed package's folder (copied there by hand, or
    // its line taken off the list) holds no files the packer installed: they are not replaced.
    FileIdentity there;
    FileIdentity listed;
    if (idOf(m_folder + Name, there)
        && (Replaced.isEmpty() || !idOf(m_folder + Replaced, listed) || !(listed == there))) {
        m_error = QStringLiteral("%1 is in the way of the package '%2': %3 does not list it, so the packer did "
                                 "not install it. Nothing was changed. Move it out of the Packages folder, or delete "
                                 "it, then install again.")
                      .arg(m_folder + Name, Name, m_listFile);
        return false;
    }
    Journal journal { QLatin1String(InstallOperation), Name, Replaced, {} };
    if (!idOf(stagedFolder(), journal.staged, true)) {
        m_error = QStringLiteral("Nothing was staged for the package '%1'.").arg(Name);
        return false;
    }
    return change(journal);
}

bool PackagesFolder::uninstall(const QString& Name)
{
    if (IsPackageFolderName(Name))
        return change({ QLatin1String(UninstallOperation), Name, QString(), {} });
    // An entry that names no package folder has only its line to lose, in one replace of the list;
    // a journal names package folders alone.
    try {
        QStringList names = m_names;
        names.removeAll(Name);
        writeList(names);
        return true;
    } catch (const FolderError& e) {
        m_error = e.message;
    }
    return false;
}

// The journal goes first; once it is written, the change is finished or taken back by this run,
// or by the next one when this one is killed.
bool PackagesFolder::change(const Journal& journal)
{
    try {
        // Made before the first change, so that nothing taken back needs a new entry on a full disk.
        makeTrash();
        writeJournal(journal);
        QString error;
        try {
            run(journal);
        } catch (const Unfinished& e) {
            m_unfinished = true;
            m_error = e.message;
            return false;
        } catch (const FolderError& e) {
            error = e.message;
        } catch (const NothingStaged&) {
            error = QStringLiteral("Nothing was staged for the package '%1'.").arg(journal.name);
        }
        finish();
        if (error.isEmpty())
            return true;
        m_error = error;
    } catch (const FolderError& e) {
        m_error = e.message;
    }
    return false;
}

// Every step looks first whether it is done already, so a run that finishes the change of a killed
// one takes the same road. A step that fails takes back what this change put in place before it,
// so the package stays as it was.
void PackagesFolder::runInstall(const Journal& journal)
{
    const QString target = m_folder + journal.name;
    FileIdentity current;
    const bool present = idOf(target, current);
    FileIdentity inPlace;
    // What stood at the target's place before this run put the new folder there.
    QString parked;
    if (!idOf(target, inPlace, true) || !(inPlace == journal.staged)) {
        // Only a real folder is staged content: a link there would become a package elsewhere.
        FileIdentity staged;
        if (!idOf(stagedFolder(), staged, true) || !(staged == journal.staged))
            throw NothingStaged {};
        // The listed folder of the same name is swapped whole where the file system can; the old
        // one then lies in the staging area and goes with it.
        if (present && journal.replaced == journal.name && UseExchange && exchange(stagedFolder(), target)) {
            m_parkedNames.insert(stagedFolder(), journal.name);
        } else {
            if (present) {
                parked = park(target);
                step("old-parked");
            }
            if (::rename(native(stagedFolder()).constData(), native(target).constData()) != 0) {
                const int error = errno;
                const QString failure
                    = QStringLiteral("Cannot move %1 to %2: %3").arg(stagedFolder(), target, SystemErrorText(error));
                if (!parked.isEmpty() && ::rename(native(parked).constData(), native(target).constData()) != 0)
                    throw Unfinished { unfinishedInstall(failure, parked, target, errno) };
                throw FolderError { failure };
            }
        }
        step("new-in-place");
    }

    QStringList names = m_names;
    if (!names.contains(journal.name)) {
        const qsizetype index = journal.replaced.isEmpty() ? -1 : names.indexOf(journal.replaced);
        if (index >= 0)
            names[index] = journal.name;
        else
            names.append(journal.name);
        try {
            writeList(names);
        } catch (const FolderError& e) {
            // Not listed, the new folder is no install: it goes back to where it was staged, and what
            // stood in its place returns. Renames alone, which need no new space on a full disk.
            if (::rename(native(target).constData(), native(stagedFolder()).constData()) != 0)
                throw Unfinished { unfinishedInstall(e.message, target, stagedFolder(), errno) };
            if (!parked.isEmpty() && ::rename(native(parked).constData(), native(target).constData()) != 0)
                throw Unfinished { unfinishedInstall(e.message, parked, target, errno) };
            throw;
        }
    }

    if (!journal.replaced.isEmpty() && journal.replaced != journal.name && IsPackageFolderName(journal.replaced)) {
        const QString left = moveAway(m_folder + journal.replaced, "replaced-removed");
        if (!left.isEmpty() && OnLog)
            OnLog(QStringLiteral("Warning: ") + left);
    }
}

void PackagesFolder::runUninstall(const Journal& journal)
{
    const QStringList listed = m_names;
    QStringList names = m_names;
    if (names.removeAll(journal.name) > 0)
        writeList(names);
    if (!IsPackageFolderName(journal.name))
        return;
    const QString left = moveAway(m_folder + journal.name, "folder-removed");
    if (left.isEmpty())
        return;
    // Still in place under its name, the package stays listed: the uninstall did not happen.
    if (m_names != listed) {
        try {
            writeList(listed);
        } catch (const FolderError& e) {
            throw Unfinished { QStringLiteral("%1. Listing the package again failed too: %2. The next packer run "
                                              "finishes the uninstall.")
                                   .arg(left, e.message) };
        }
    }
    throw FolderError { left };
}
