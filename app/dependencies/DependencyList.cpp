/*
 * Computes the rows of the dependency dialog and writes its result back, always on the package's
 * current library as DependencyLibraryOf finds it; for a null package or an out-of-range index
 * every function gives an empty result or false. The All view is the intersection of the libraries
 * named by the devices' definition files, found through DefsFolderIndex, followed by the package's
 * other libraries. Checks and the write-back compare names without regard to letter case.
 */
#include "app/dependencies/DependencyList.h"

#include "app/devices/DefsFolderIndex.h"
#include "model/DeviceLibraries.h"
#include "model/LibraryPackage.h"

#include <algorithm>

TLibrary* DependencyLibraryOf(const TLibraryPackage* Package)
{
    // The negative test comes first, so the size_t cast never turns -1 into a huge index.
    if (!Package || Package->CurrentLibrary < 0 || size_t(Package->CurrentLibrary) >= Package->Libraries.size())
        return nullptr;
    return Package->Libraries[size_t(Package->CurrentLibrary)].get();
}

QStringList CommonDeviceLibraries(const TLibraryPackage* Package)
{
    const TLibrary* library = DependencyLibraryOf(Package);
    QStringList common;
    if (!library)
        return common;
    // Found as the device searches find them: never in the current folder when no compiler is installed.
    const DefsFolderIndex defs(Package->Compiler);
    for (int i = 0; i < library->Devices.count(); ++i) {
        QStringList names;
        // A device without a definition file leaves names empty, which empties the intersection
        // and ends the loop.
        const QString file = defs.FilePath(library->Devices.string(i) + QStringLiteral(".qlk"));
        if (!file.isEmpty())
            LoadDeviceLibraries(file, names, DeviceLibraryRegular | DeviceLibraryUser);
        if (i == 0) {
            common = names;
        } else {
            // Example: the first device names X and Y, the second y and Z; kept is y, spelled as
            // the later file spells it.
            QStringList kept;
            for (const QString& name : std::as_const(names)) {
                if (common.contains(name, Qt::CaseInsensitive))
                    kept.append(name);
            }
            common = kept;
        }
        // Once no library is common to all devices none can become so; the other files need not be read.
        if (common.isEmpty())
            break;
    }
    // stable_sort keeps names equal apart from case in the order the intersection gave them.
    std::stable_sort(common.begin(), common.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return common;
}

void AppendPackageLibraryEntries(const TLibraryPackage* Package, QList<DependencyEntry>& Entries)
{
    const TLibrary* current = DependencyLibraryOf(Package);
    if (!current)
        return;
    const qsizetype currentIndex = Package->CurrentLibrary;
    for (qsizetype i = 0; i < qsizetype(Package->Libraries.size()); ++i) {
        if (i == currentIndex)
            continue;
        const QString& name = Package->Libraries[size_t(i)]->Name;
        // Following is decided by position; with three libraries and current index 1, index 0 is
        // not following and index 2 is.
        Entries.append({ name, i > currentIndex, current->Dependencies.contains(name, Qt::CaseInsensitive) });
    }
}

QList<DependencyEntry> AllViewEntries(const TLibraryPackage* Package)
{
    QList<DependencyEntry> entries;
    const TLibrary* current = DependencyLibraryOf(Package);
    if (!current)
        return entries;
    for (const QString& name : CommonDeviceLibraries(Package))
        entries.append({ name, false, current->Dependencies.contains(name, Qt::CaseInsensitive) });
    AppendPackageLibraryEntries(Package, entries);
    return entries;
}

QList<DependencyEntry> PackageViewEntries(const TLibraryPackage* Package)
{
    QList<DependencyEntry> entries;
    AppendPackageLibraryEntries(Package, entries);
    return entries;
}

bool ApplyDependencyChoice(TLibraryPackage* Package, const QStringList& Checked)
{
    TLibrary* library = DependencyLibraryOf(Package);
    if (!library)
        return false;
    // The stored order may have been set by hand in the tree; a confirmation keeps it.
    QStringList chosen;
    // Example: stored B, A and checked A, C, B give B, A from the stored order, then C, so the
    // result is B, A, C.
    for (const QString& name : std::as_const(library->Dependencies)) {
        if (Checked.contains(name, Qt::CaseInsensitive) && !chosen.contains(name, Qt::CaseInsensitive))
            chosen.append(name);
    }
    for (const QString& name : Checked) {
        if (!chosen.contains(name, Qt::CaseInsensitive))
            chosen.append(name);
    }
    // When the resulting list equals the stored one, the package is not marked modified.
    if (library->Dependencies.join(QLatin1Char('\n')) == chosen.join(QLatin1Char('\n')))
        return false;
    Package->SetModified(true);
    library->Dependencies = chosen;
    return true;
}
