/*
 * Caches the names from a compiler's installed-package list and remembers which folder they came
 * from.
 */
#include "app/packer/InstalledPackages.h"

#include "model/InstalledPackageList.h"

QString InstalledPackages::listFileName(const QString& Folder)
{
    return InstalledPackageList::fileName(Folder);
}

void InstalledPackages::LoadInstalledPackages(const QString& Folder)
{
    m_names.clear();
    m_folder = Folder;
    // The list counts as loaded even for an empty folder, so LoadIfFolderChanged does not load
    // again for that folder.
    m_loaded = true;
    if (Folder.isEmpty())
        return;
    m_names = InstalledPackageList::read(listFileName(Folder));
}

void InstalledPackages::LoadIfFolderChanged(const QString& Folder)
{
    if (!m_loaded || Folder != m_folder)
        LoadInstalledPackages(Folder);
}

bool InstalledPackages::IsPackageInstalled(const QString& Name) const
{
    return m_names.contains(Name, Qt::CaseInsensitive);
}
