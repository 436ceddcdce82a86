#include "app/devices/DefsFolderIndex.h"

#include "model/CompilerInfo.h"
#include "model/FileHelpers.h"

#include <QDir>

DefsFolderIndex::DefsFolderIndex(const TCompilerInfo& Compiler)
{
    // Without an install folder "Defs" would be looked for in whatever the current folder is.
    if (Compiler.InstallFolder.isEmpty())
        return;
    QString installFolder = Compiler.InstallFolder;
    if (!installFolder.endsWith(QLatin1Char('/')))
        installFolder += QLatin1Char('/');
    m_folder = ResolvePathIgnoringCase(installFolder + QStringLiteral("Defs")) + QLatin1Char('/');
    const QStringList names = QDir(m_folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    m_names = QSet<QString>(names.cbegin(), names.cend());
    for (const QString& name : names) {
        const QString folded = name.toCaseFolded();
        if (!m_byFoldedName.contains(folded))
            m_byFoldedName.insert(folded, name);
    }
}

QString DefsFolderIndex::FilePath(const QString& FileName) const
{
    if (m_folder.isEmpty() || FileName.isEmpty())
        return QString();
    const QString exact = m_folder + FileName;
    const auto it = m_byFoldedName.constFind(FileName.toCaseFolded());
    if (it == m_byFoldedName.cend())
        return QString();
    // The listing says whether the exact spelling is there too; asking the file system again would
    // cost a lookup per device.
    if (*it == FileName || m_names.contains(FileName))
        return exact;
    return m_folder + *it;
}
