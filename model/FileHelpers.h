#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>

class QIODevice;

// Shell file operation codes and flag words, with the values callers pass around.
constexpr int FO_MOVE = 1;
constexpr int FO_COPY = 2;
constexpr int FO_DELETE = 3;
constexpr int FOF_SILENT = 0x0004;
constexpr int FOF_NOCONFIRMATION = 0x0010;
constexpr int FOF_NOCONFIRMMKDIR = 0x0200;

// Results of the folder helpers; 0 is success, a positive value is the system's own error number.
constexpr int FileOpException = -1;
constexpr int FileOpMissingOrSamePath = -2;
constexpr int FileOpNoList = -3;
constexpr int FileOpListingError = -4;

// Attribute bits of ListFolderFiles.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;

// The special-folder identifier of the common application-data folder.
constexpr int CSIDL_COMMON_APPDATA = 35;

// Characters a file name may not hold, so that a package made here still unpacks on Windows.
inline constexpr QStringView InvalidFileNameChars = u"\"*/:<>?\\|";

bool FolderExists(const QString& Path);
void ForceFolder(const QString& Path);
// ForceFolder with its result: 0 when the folder exists afterwards, else the system's error number.
int CreateFolder(const QString& Path);
// Renames a file or folder within the file system; never replaces an existing entry (EEXIST).
// 0 or the system's error number.
int RenameEntry(const QString& FromPath, const QString& ToPath);
// Copies a file over Target as a whole: the copy is written beside Target and takes its name only
// once complete, so a failed copy (disk full, say) leaves Target as it was and no partial file.
// 0 or the system's error number.
int CopyFileReplacing(const QString& Source, const QString& Target);
// The system's own text for an error number ("File name too long"); a text for the helpers' negative
// results as well.
QString SystemErrorText(int Code);

// Flags only chose dialogs on Windows; here every operation is silent and creates missing target folders.
int ShellFileOperation(int Func, const QString& FromPath, const QString& ToPath, int Flags);
int DeleteFolder(const QString& Path, int Flags);
int MoveFolder(const QString& FromPath, const QString& ToPath, int Flags);
int CopyFileOrFolder(const QString& FromPath, const QString& ToPath, int Flags);

// Appends the names matching Mask (letter case ignored) sorted without regard to case.
int ListFolderFiles(const QString& Folder, QStringList* List, const QString& Mask, int Attributes);

bool IsValidFileName(const QString& Text);
bool IsValidPath(const QString& Text);
bool IsRelativePath(const QString& Path);

// Throws std::runtime_error when the folder cannot be given.
QString GetSpecialFolder(int Csidl);
QString GetTempRootFolder();

// Compiler folders copied from Windows may spell names in any case: the path itself when it
// exists, else the same path with each missing component matched without regard to letter case
// (the path unchanged when nothing matches).
QString ResolvePathIgnoringCase(const QString& Path);

// Where Path leads as the system opens it: absolute, each link followed and each ".." taken from
// where the links led; the part that does not exist yet is kept as written. Empty with Error set
// where the system would refuse the path: links that loop (ELOOP), a file with more path after it
// (ENOTDIR), "." or ".." after a part that does not exist (ENOENT).
QString RealLocation(const QString& Path, int* Error = nullptr);

// Device and inode: every name of a file or folder shares them (a link, "..", a second mount), and a
// rename keeps them.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
// Of what Path names as the system opens it, links followed; false where nothing is there.
bool IdentityOf(const QString& Path, FileIdentity& Identity);
// What Location (as RealLocation gives it) passes through that exists: Location itself where it
// exists, then each folder above it up to the root, each with how many of Location's parts lead to it.
QList<QPair<FileIdentity, qsizetype>> ExistingAncestors(const QString& Location);

// True when Path, as the system opens it, is Folder or lies inside it, by whatever name it reaches
// it: folders are told apart by device and inode.
bool IsWithinFolder(const QString& Path, const QString& Folder);

// How RenameWith renames: refusing a name that is taken, or swapping what two names name.
enum class RenameHow { NoReplace, Exchange };
// A rename in one step that a plain rename cannot do. 0, or the system's error number; EOPNOTSUPP
// wherever the file system cannot rename that way.
int RenameWith(const QString& From, const QString& To, RenameHow How);

// True when both paths name the same file or folder on this system.
bool IsSamePath(const QString& A, const QString& B);

// Why a call on Device just failed. Error is errno read right after the call (cleared to 0 before
// it): the system's text when the call left one, else the device's own. Qt's text alone often
// reads "Unknown error" after a short write or a failed flush.
QString DeviceErrorText(const QIODevice& Device, int Error);
