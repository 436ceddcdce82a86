/*
 * Wraps std::filesystem and POSIX calls behind Windows-style file helpers that report 0, the
 * system's error number, or one of the negative FileOp codes. Paths travel as QString and are
 * turned into native bytes with QFile::encodeName, mostly through toFs and fromFs, and trailing
 * slashes are stripped before most operations. Delete, move and copy all go through
 * ShellFileOperation, which turns any exception into FileOpException and hands move and copy to
 * moveOrCopy. RealLocation, ExistingAncestors and IdentityOf work together in IsWithinFolder to
 * compare folders by device and inode rather than by spelling.
 */
#include "model/FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path toFs(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

QString fromFs(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

QString withoutTrailingDelimiters(QString path)
{
    // Every trailing slash goes, so "/" becomes empty; each caller decides what an empty result
    // means.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

int errorCode(const std::error_code& ec)
{
    if (!ec)
        return 0;
    // An error_code that is set but carries the value 0 is reported as EIO, so a failure never
    // reads as success.
    return ec.value() != 0 ? ec.value() : EIO;
}

// Windows wildcards: "*" any run, "?" one character, "*.*" everything; letter case ignored.
bool matchesMask(const QString& name, const QString& mask)
{
    if (mask == QLatin1String("*.*") || mask == QLatin1String("*"))
        return true;
    const QString n = name.toCaseFolded();
    const QString m = mask.toCaseFolded();
    // Greedy matching with backtracking: after a mismatch, the last star takes one more character
    // of the name and matching resumes just after the star. For "ab.txt" against "a*.t?t", the
    // star first takes nothing and "." fails on "b"; the star then takes "b", and ".", "t", "?"
    // and "t" match the rest.
    qsizetype ni = 0, mi = 0, starMi = -1, starNi = 0;
    while (ni < n.size()) {
        if (mi < m.size() && (m[mi] == QLatin1Char('?') || m[mi] == n[ni])) {
            ++ni;
            ++mi;
        } else if (mi < m.size() && m[mi] == QLatin1Char('*')) {
            starMi = mi++;
            starNi = ni;
        } else if (starMi >= 0) {
            mi = starMi + 1;
            ni = ++starNi;
        } else {
            return false;
        }
    }
    // Stars left at the end of the mask may match nothing, so "abc" matches "abc*".
    while (mi < m.size() && m[mi] == QLatin1Char('*'))
        ++mi;
    return mi == m.size();
}

bool lessIgnoringCase(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    // Names equal apart from letter case are ordered by exact comparison, so distinct names never
    // tie in the sort.
    return c != 0 ? c < 0 : a < b;
}

bool isInside(const fs::path& inner, const fs::path& outer)
{
    std::error_code ec;
    // weakly_canonical resolves links and ".." for the part that exists, so a target that does not
    // exist yet can still be compared.
    const fs::path a = fs::weakly_canonical(inner, ec);
    if (ec)
        return false;
    const fs::path b = fs::weakly_canonical(outer, ec);
    if (ec)
        return false;
    auto ai = a.begin();
    // Each of outer's components must equal inner's component at the same position. The empty
    // element that a trailing separator yields is skipped, and inner equal to outer counts as
    // inside.
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty())
            continue;
        if (ai == a.end() || *ai != *bi)
            return false;
    }
    return true;
}

int moveOrCopy(int func, const fs::path& from, fs::path to)
{
    std::error_code ec;
    // Copying or moving into an existing folder puts the source inside it under its own name.
    if (fs::is_directory(to, ec))
        to /= from.filename();
    // A source and target that are already the same entry are refused rather than copied onto
    // themselves.
    if (fs::exists(to, ec) && fs::equivalent(from, to, ec))
        return EINVAL;
    // A folder copied or moved into its own tree would never end.
    if (fs::is_directory(from, ec) && isInside(to, from))
        return EINVAL;
    // Missing folders above the target are created first, so the rename or copy has somewhere to
    // land.
    if (to.has_parent_path()) {
        fs::create_directories(to.parent_path(), ec);
        if (ec)
            return errorCode(ec);
    }
    if (func == FO_MOVE) {
        fs::rename(from, to, ec);
        // A rename that fails only because source and target lie on different file systems falls
        // back to copy then delete. Any other result, success included, is returned as it is.
        if (ec != std::errc::cross_device_link)
            return errorCode(ec);
        ec.clear();
    }
    // recursive copies a folder's whole tree, and overwrite_existing replaces files already
    // present in the target.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec)
        return errorCode(ec);
    if (func == FO_MOVE)
        fs::remove_all(from, ec);
    return errorCode(ec);
}

} // namespace

bool FolderExists(const QString& Path)
{
    return !Path.isEmpty() && QFileInfo(Path).isDir();
}

void ForceFolder(const QString& Path)
{
    CreateFolder(Path);
}

int CreateFolder(const QString& Path)
{
    const QString path = withoutTrailingDelimiters(Path);
    // An input made only of slashes, such as "/", names the root, which exists, so it gives 0;
    // only a truly empty input gives EINVAL.
    if (path.isEmpty())
        return Path.isEmpty() ? EINVAL : 0;
    std::error_code ec;
    const fs::path folder = toFs(path);
    fs::create_directories(folder, ec);
    if (ec)
        return errorCode(ec);
    // An existing file of that name is no folder.
    return fs::is_directory(folder, ec) ? 0 : ENOTDIR;
}

int RenameEntry(const QString& FromPath, const QString& ToPath)
{
    const QString fromText = withoutTrailingDelimiters(FromPath);
    const QString toText = withoutTrailingDelimiters(ToPath);
    if (fromText.isEmpty() || toText.isEmpty())
        return EINVAL;
    std::error_code ec;
    const fs::path from = toFs(fromText);
    const fs::path to = toFs(toText);
    // symlink_status lets a dangling link count as present, so the link itself is renamed rather
    // than its target.
    if (!fs::exists(fs::symlink_status(from, ec)))
        return ENOENT;
    // A new spelling of the same name (only the letter case differs) renames the entry itself.
    if (fs::exists(fs::symlink_status(to, ec)) && !fs::equivalent(from, to, ec))
        return EEXIST;
    fs::rename(from, to, ec);
    return errorCode(ec);
}

int CopyFileReplacing(const QString& Source, const QString& Target)
{
    const QFileInfo target(Target);
    if (Source.isEmpty() || Target.isEmpty() || target.fileName().isEmpty())
        return EINVAL;
    // mkstemp replaces the six X characters with a unique suffix and creates the file. Putting the
    // temporary file in Target's folder keeps the final rename on one file system.
    QByteArray temp = QFile::encodeName(target.absolutePath() + QStringLiteral("/.pm-copy-XXXXXX"));
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return errno;
    ::close(fd);
    const fs::path tempPath(temp.toStdString());
    std::error_code ec;
    fs::copy_file(toFs(Source), tempPath, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(tempPath, toFs(Target), ec);
    // On any failure the temporary copy is removed, and errors from that removal are ignored so
    // the first error is the one reported.
    if (ec) {
        std::error_code ignored;
        fs::remove(tempPath, ignored);
    }
    return errorCode(ec);
}

QString SystemErrorText(int Code)
{
    switch (Code) {
    case 0:
        return QString();
    case FileOpException:
        return QStringLiteral("Unexpected error");
    case FileOpMissingOrSamePath:
        return QStringLiteral("No such file or folder, or the same path twice");
    case FileOpNoList:
    case FileOpListingError:
        return QStringLiteral("The folder could not be listed");
    default:
        // Positive codes are errno values, and their text comes from the C library through
        // generic_category.
        return QString::fromStdString(std::generic_category().message(Code));
    }
}

QString RealLocation(const QString& Path, int* Error)
{
    // Stores the error, when the caller asked for it, and gives the empty result.
    const auto refused = [Error](int error) {
        if (Error)
            *Error = error;
        return QString();
    };
    // A relative path is taken from the current folder.
    const QString absolute = QDir::isAbsolutePath(Path) ? Path : QDir::currentPath() + QLatin1Char('/') + Path;
    QStringList pending = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList reached;
    // Once a part is missing or no folder, nothing after it exists; only plain names may follow a
    // missing part, and nothing may follow a file.
    bool missing = false;
    bool file = false;
    int links = 0;
    // Parts are consumed from a queue, and a link's target is put in front of the parts still to
    // come, so the target's own ".", ".." and links are resolved from where the link led. For
    // /a/l/../x with l linking to b/c, the queue after /a becomes b, c, .., x, giving /a/b/x.
    while (!pending.isEmpty()) {
        const QString part = pending.takeFirst();
        if (file)
            return refused(ENOTDIR);
        const bool dots = part == QLatin1String(".") || part == QLatin1String("..");
        if (dots && missing)
            return refused(ENOENT);
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // ".." at the root stays at the root.
            if (!reached.isEmpty())
                reached.removeLast();
            continue;
        }
        const QByteArray next
            = QFile::encodeName(QLatin1Char('/') + (reached + QStringList { part }).join(QLatin1Char('/')));
        struct stat info;
        // After the first missing part no more lstat calls are made, and the rest is appended as
        // written.
        if (!missing && ::lstat(next.constData(), &info) != 0)
            missing = true;
        if (missing || !S_ISLNK(info.st_mode)) {
            // A part that exists and is not a folder marks a file, so any later part fails with
            // ENOTDIR.
            file = !missing && !S_ISDIR(info.st_mode);
            reached.append(part);
            continue;
        }
        // The count covers every link followed while resolving the whole path, not one chain.
        if (++links > 40)
            return refused(ELOOP);
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t size = ::readlink(next.constData(), target.data(), size_t(target.size()));
        // A target that fills the whole buffer may have been cut short, so it is refused as too
        // long.
        if (size <= 0 || size >= target.size())
            return refused(size < 0 ? errno : ENAMETOOLONG);
        const QString to = QFile::decodeName(target.left(size));
        // An absolute link target starts again from the root.
        if (QDir::isAbsolutePath(to))
            reached.clear();
        pending = to.split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
    }
    if (Error)
        *Error = 0;
    return QLatin1Char('/') + reached.join(QLatin1Char('/'));
}

bool IdentityOf(const QString& Path, FileIdentity& Identity)
{
    struct stat info;
    // stat follows links, so a link's identity is that of what it leads to.
    if (Path.isEmpty() || ::stat(QFile::encodeName(Path).constData(), &info) != 0)
        return false;
    Identity = { quint64(info.st_dev), quint64(info.st_ino) };
    return true;
}

QList<QPair<FileIdentity, qsizetype>> ExistingAncestors(const QString& Location)
{
    QList<QPair<FileIdentity, qsizetype>> reached;
    if (Location.isEmpty())
        return reached;
    const QStringList parts = Location.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Counting down from all parts to none puts Location itself first, when it exists, and the
    // root, with count 0, last.
    for (qsizetype count = parts.size(); count >= 0; --count) {
        FileIdentity identity;
        if (IdentityOf(QLatin1Char('/') + parts.first(count).join(QLatin1Char('/')), identity))
            reached.append({ identity, count });
    }
    return reached;
}

bool IsWithinFolder(const QString& Path, const QString& Folder)
{
    FileIdentity folder;
    // A Folder that is not an existing folder contains nothing.
    if (!QFileInfo(Folder).isDir() || !IdentityOf(Folder, folder))
        return false;
    const auto reached = ExistingAncestors(RealLocation(Path));
    // Matching Folder's identity against every existing ancestor of Path's real location finds it
    // even through links, a second mount or another spelling.
    return std::any_of(reached.cbegin(), reached.cend(), [&](const auto& entry) { return entry.first == folder; });
}

int RenameWith(const QString& From, const QString& To, RenameHow How)
{
    const unsigned flag = How == RenameHow::NoReplace ? RENAME_NOREPLACE : RENAME_EXCHANGE;
    if (::renameat2(AT_FDCWD, QFile::encodeName(From).constData(), AT_FDCWD, QFile::encodeName(To).constData(), flag)
        == 0)
        return 0;
    const int error = errno;
    // Without renameat2 support, the system reports EINVAL or ENOSYS, and both are folded into
    // EOPNOTSUPP.
    return error == EINVAL || error == ENOSYS ? EOPNOTSUPP : error;
}

bool IsSamePath(const QString& A, const QString& B)
{
    std::error_code ec;
    const fs::path a = toFs(A);
    const fs::path b = toFs(B);
    // When both paths exist, identity decides, so a link and its target or two spellings of one
    // name compare equal.
    if (!A.isEmpty() && !B.isEmpty() && fs::exists(a, ec) && fs::exists(b, ec)) {
        const bool same = fs::equivalent(a, b, ec);
        if (!ec)
            return same;
    }
    // Otherwise the paths are compared as text after being made absolute, cleaned of "." and "..",
    // and stripped of trailing slashes; two empty paths compare equal.
    auto normal = [](const QString& p) {
        return p.isEmpty() ? p : withoutTrailingDelimiters(QDir::cleanPath(QFileInfo(p).absoluteFilePath()));
    };
    return normal(A) == normal(B);
}

int ShellFileOperation(int Func, const QString& FromPath, const QString& ToPath, int Flags)
{
    Q_UNUSED(Flags);
    // Any exception from std::filesystem or from allocation becomes FileOpException, so none
    // leaves this function.
    try {
        const QString fromText = withoutTrailingDelimiters(FromPath);
        // Never the file-system root, whatever the caller built.
        if (fromText.isEmpty())
            return EINVAL;
        const fs::path from = toFs(fromText);
        std::error_code ec;
        // symlink_status lets a dangling link be deleted or moved as itself.
        if (!fs::exists(fs::symlink_status(from, ec)))
            return ENOENT;
        switch (Func) {
        case FO_DELETE:
            // remove_all deletes a folder's whole tree, or a single file or link; a link is
            // removed, not what it leads to.
            fs::remove_all(from, ec);
            return errorCode(ec);
        case FO_MOVE:
        case FO_COPY: {
            const QString toText = withoutTrailingDelimiters(ToPath);
            if (toText.isEmpty())
                return EINVAL;
            return moveOrCopy(Func, from, toFs(toText));
        }
        default:
            return EINVAL;
        }
    } catch (...) {
        return FileOpException;
    }
}

int DeleteFolder(const QString& Path, int Flags)
{
    const QString path = withoutTrailingDelimiters(Path);
    // Only an existing folder is deleted here; a file or a missing path gives
    // FileOpMissingOrSamePath.
    if (!FolderExists(path))
        return FileOpMissingOrSamePath;
    return ShellFileOperation(FO_DELETE, path, QString(), Flags);
}

int MoveFolder(const QString& FromPath, const QString& ToPath, int Flags)
{
    const QString from = withoutTrailingDelimiters(FromPath);
    const QString to = withoutTrailingDelimiters(ToPath);
    if (IsSamePath(from, to))
        return FileOpMissingOrSamePath;
    return ShellFileOperation(FO_MOVE, from, to, Flags);
}

int CopyFileOrFolder(const QString& FromPath, const QString& ToPath, int Flags)
{
    const QString from = withoutTrailingDelimiters(FromPath);
    const QString to = withoutTrailingDelimiters(ToPath);
    if (IsSamePath(from, to))
        return FileOpMissingOrSamePath;
    return ShellFileOperation(FO_COPY, from, to, Flags);
}

int ListFolderFiles(const QString& Folder, QStringList* List, const QString& Mask, int Attributes)
{
    if (!FolderExists(Folder))
        return FileOpMissingOrSamePath;
    if (!List)
        return FileOpNoList;
    QStringList found;
    int result = 0;
    try {
        std::error_code ec;
        fs::directory_iterator it(toFs(Folder), ec);
        if (ec)
            return FileOpListingError;
        // An error while advancing ends the listing, but the names found so far are still sorted
        // and appended.
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) {
                result = FileOpListingError;
                break;
            }
            const QString name = fromFs(it->path().filename());
            // Names that start with a dot count as hidden and are listed only with faHidden.
            if (name.startsWith(QLatin1Char('.')) && !(Attributes & faHidden))
                continue;
            std::error_code typeError;
            // A folder is listed only with faDirectory; when its type cannot be read, is_directory
            // gives false and the entry is treated as a file.
            if (it->is_directory(typeError) && !(Attributes & faDirectory))
                continue;
            if (matchesMask(name, Mask))
                found.append(name);
        }
        if (ec)
            result = FileOpListingError;
    } catch (...) {
        result = FileOpListingError;
    }
    std::sort(found.begin(), found.end(), lessIgnoringCase);
    List->append(found);
    // Success gives the number of names appended; a listing error gives the negative code even
    // though names were appended.
    return result < 0 ? result : int(found.size());
}

bool IsValidFileName(const QString& Text)
{
    if (Text.isEmpty())
        return false;
    for (QChar c : Text) {
        // Control characters cannot be in a Windows file name either, and a NUL would cut the path short.
        if (c.unicode() < 32 || InvalidFileNameChars.contains(c))
            return false;
    }
    return true;
}

bool IsValidPath(const QString& Text)
{
    // Accepts an absolute Unix path, a path starting with two backslashes, or a drive path; each
    // form refuses its own set of characters. Uppercasing lets the drive-letter test accept lower
    // case, so for "c:\dir\a.txt" checking starts at index 3 and passes, while "C:\a:b" fails on
    // the second colon.
    const QString t = Text.trimmed().toUpper();
    if (t.isEmpty())
        return false;
    qsizetype from;
    QStringView refused;
    if (t.startsWith(QLatin1Char('/'))) {
        from = 1;
        refused = u"\"*:<>?";
    } else if (t.startsWith(QLatin1String("\\\\"))
        || (t.size() >= 3 && t[0] >= QLatin1Char('A') && t[0] <= QLatin1Char('Z') && t[1] == QLatin1Char(':')
            && t[2] == QLatin1Char('\\'))) {
        from = 3;
        refused = u"\"*/:<>?";
    } else {
        return false;
    }
    for (qsizetype i = from; i < t.size(); ++i) {
        if (t[i].unicode() < 32 || refused.contains(t[i]))
            return false;
    }
    return true;
}

bool IsRelativePath(const QString& Path)
{
    if (Path.isEmpty())
        return false;
    const QChar first = Path[0];
    if (first == QLatin1Char('$') || first == QLatin1Char('\\') || first == QLatin1Char('~')
        || first == QLatin1Char('/'))
        return false;
    if (Path.size() > 2 && Path[1] == QLatin1Char(':') && Path[2] == QLatin1Char('\\'))
        return false;
    return true;
}

QString GetSpecialFolder(int Csidl)
{
    // Only the common application-data identifier is supported; any other throws.
    if (Csidl != CSIDL_COMMON_APPDATA)
        throw std::runtime_error("The special folder " + std::to_string(Csidl) + " is not available");
    // Per user: the whole root of the working folders is deleted at program end.
    QString base = qEnvironmentVariable("XDG_CACHE_HOME").trimmed();
    // A blank or relative XDG_CACHE_HOME falls back to HOME/.cache, as the XDG base directory
    // rules ask.
    if (!QDir::isAbsolutePath(base)) {
        const QString home = qEnvironmentVariable("HOME").trimmed();
        if (!QDir::isAbsolutePath(home))
            throw std::runtime_error("Neither XDG_CACHE_HOME nor HOME names a folder");
        base = home + QStringLiteral("/.cache");
    }
    base = QDir::cleanPath(base);
    // The result ends with exactly one slash, so callers can append names directly.
    return base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
}

QString GetTempRootFolder()
{
    QString folder;
    try {
        folder = GetSpecialFolder(CSIDL_COMMON_APPDATA);
    } catch (const std::exception&) {
        return QString();
    }
    QDir().mkpath(folder);
    // Each level is created on its own with mode 0700; one that already exists is accepted and
    // checked below.
    for (const char* part : { "Qv/", "Temp/", "PM/" }) {
        folder += QLatin1String(part);
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
            return QString();
    }
    struct stat info;
    const QByteArray native = QFile::encodeName(folder);
    // The final folder must be a real folder rather than a link and must belong to the current
    // user, or no folder is given.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return QString();
    // An existing folder with wider permissions is narrowed to owner-only.
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return QString();
    return folder;
}

QString ResolvePathIgnoringCase(const QString& Path)
{
    if (Path.isEmpty() || QFileInfo::exists(Path))
        return Path;
    const bool absolute = Path.startsWith(QLatin1Char('/'));
    const bool trailing = Path.endsWith(QLatin1Char('/'));
    const QStringList parts = Path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    for (const QString& part : parts) {
        const QString candidate = current + part;
        // Parts that exist as written, and "." or "..", are kept without listing the folder.
        if (part == QLatin1String(".") || part == QLatin1String("..") || QFileInfo::exists(candidate)) {
            current = candidate + QLatin1Char('/');
            continue;
        }
        QStringList names;
        const QString folder = current.isEmpty() ? QStringLiteral(".") : current;
        // Every entry, hidden ones and folders included, is listed to find one that differs only
        // in letter case. When several match, the first in case-insensitive sort order wins.
        ListFolderFiles(folder, &names, QStringLiteral("*"), faAnyFile);
        const auto match = std::find_if(names.cbegin(), names.cend(),
            [&part](const QString& name) { return name.compare(part, Qt::CaseInsensitive) == 0; });
        // A part with no match gives back the original Path unchanged.
        if (match == names.cend())
            return Path;
        current += *match + QLatin1Char('/');
    }
    // A trailing slash is kept only when Path had one.
    if (!trailing)
        current.chop(1);
    return current;
}

QString DeviceErrorText(const QIODevice& Device, int Error)
{
    return Error != 0 ? SystemErrorText(Error) : Device.errorString();
}
