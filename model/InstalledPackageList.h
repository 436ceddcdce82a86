#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The list of packages installed for one compiler: "Packages/packages.ini" in its install folder,
// written by the packer, with the count under [PackageCount] Value and the names under
// [Packages] Package1 ... PackageN.
namespace InstalledPackageList {

// The list file of an install folder. An existing folder or file whose name differs only in
// letter case (an installation copied from Windows) is used in its place; empty for an empty folder.
QString fileName(const QString& InstallFolder);

// The names in order, empty and repeated names (letter case ignored) left out. A missing or
// unreadable file gives an empty list.
QStringList read(const QString& FileName);

// The file's text for Names, in order.
QByteArray content(const QStringList& Names);

// Writes the list whole, or leaves the previous file as it was; false with Error set on failure.
bool write(const QString& FileName, const QStringList& Names, QString& Error);

} // namespace InstalledPackageList
