/*
 * Reads the installed package names from Packages/packages.ini under a compiler's install folder,
 * and answers case-insensitive membership questions. LoadIfFolderChanged rereads only when the
 * folder differs or nothing has been loaded yet, so it is cheap to call repeatedly with the same
 * folder.
 */
#include "app/InstalledPackages.h"

#include "platform/IniFile.h"

namespace {

// A count far beyond any real installation is not trusted to drive the loop.
constexpr int kMaxPackageCount = 100000;

} // namespace

QString InstalledPackages::listFileName(const QString& Folder)
{
    QString f = Folder;
    // "/opt/c" and "/opt/c/" both give "/opt/c/Packages/packages.ini".
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f + QStringLiteral("Packages/packages.ini");
}

void InstalledPackages::LoadInstalledPackages(const QString& Folder)
{
    m_names.clear();
    m_folder = Folder;
    // An empty folder counts as loaded with no names, so repeated calls with an empty folder do
    // not reread.
    m_loaded = true;
    if (Folder.isEmpty())
        return;
    IniFile ini;
    ini.load(listFileName(Folder));
    const int count
        = qMin(ini.ReadInteger(QStringLiteral("PackageCount"), QStringLiteral("Value"), 0), kMaxPackageCount);
    for (int k = 1; k <= count; ++k) {
        const QString name
            = ini.ReadString(QStringLiteral("Packages"), QStringLiteral("Package") + QString::number(k), QString());
        // Empty entries are skipped, and a name that differs from an earlier one only in case is
        // kept once.
        if (!name.isEmpty() && !m_names.contains(name, Qt::CaseInsensitive))
            m_names.append(name);
    }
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
