#pragma once

#include <QString>
#include <QStringList>

// The packages installed for one compiler, as its packer lists them in "Packages/packages.ini" of
// the compiler's install folder.
class InstalledPackages
{
public:
    // Reads the list again; an empty folder gives an empty list without reading anything.
    void LoadInstalledPackages(const QString& Folder);
    // Reads the list only when it was last read for another folder (or never).
    void LoadIfFolderChanged(const QString& Folder);
    bool IsPackageInstalled(const QString& Name) const;

    const QStringList& names() const { return m_names; }
    const QString& folder() const { return m_folder; }
    static QString listFileName(const QString& Folder);

private:
    QStringList m_names;
    QString m_folder;
    bool m_loaded = false;
};
