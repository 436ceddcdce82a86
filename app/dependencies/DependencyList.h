#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TLibrary;
class TLibraryPackage;

// One row of the dependency dialog: a library the current library may depend on.
struct DependencyEntry
{
    QString Name;
    // A library of the package that comes after the current one: it may not be a dependency.
    bool Following = false;
    bool Checked = false;
};

// The package's current library, or null when CurrentLibrary is out of range.
TLibrary* DependencyLibraryOf(const TLibraryPackage* Package);

// The regular and user libraries that the definition file of every device of the current library
// names, sorted without regard to letter case. A library without devices has none; a missing
// definition file names none. Throws XmlError for a definition file that is not well-formed.
QStringList CommonDeviceLibraries(const TLibraryPackage* Package);

// Appends a row for every other library of the package, in package order, to Entries.
void AppendPackageLibraryEntries(const TLibraryPackage* Package, QList<DependencyEntry>& Entries);

// The rows of the "All" view: the common device libraries, then the package's libraries.
QList<DependencyEntry> AllViewEntries(const TLibraryPackage* Package);
// The rows of the "This Package" view.
QList<DependencyEntry> PackageViewEntries(const TLibraryPackage* Package);

// Makes the current library's dependencies exactly the checked names (given in list order):
// a name listed twice is kept once, names already depended on keep their order, new ones follow
// in list order. Marks the package modified when the list changes; returns whether it changed.
bool ApplyDependencyChoice(TLibraryPackage* Package, const QStringList& Checked);
