#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The list of packages installed for one compiler: "Packages/packages.ini" in its install folder,
// written by the packer, with the count under [PackageCount] Value and the names under
// [Packages] Package1 ... PackageN.
namespace InstalledPackageList {

// The list's own name in the Packages folder (any letter case there).
inline constexpr char ListName[] = "packages.ini";

// The list file of an install folder. An existing folder or file whose name differs only in
// letter case (an installation copied from Windows) is used in its place; empty for an empty folder.
QString fileName(const QString& InstallFolder);

// The names in order, empty and repeated names (letter case ignored) left out. A missing or
// unreadable file gives an empty list.
QStringList read(const QString& FileName);
// The same for a caller that rewrites the list: a missing file is an empty list, but one that exists
// and cannot be read whole (not a regular file, over the size or line bounds, a NUL byte) gives
// false, with Error naming the file and the cause.
bool read(const QString& FileName, QStringList& Names, QString& Error);

// The file's text for Names, in order.
QByteArray content(const QStringList& Names);

// Writes the list whole, or leaves the previous file as it was; false with Error set on failure.
bool write(const QString& FileName, const QStringList& Names, QString& Error);

} // namespace InstalledPackageList
