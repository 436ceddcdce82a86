#pragma once

#include <QHash>
#include <QSet>
#include <QString>

class TCompilerInfo;

// The files of a compiler's "Defs" folder, listed once per search. Compiler folders copied from
// Windows may spell a definition's name or extension in any letter case (the device list finds them
// without regard to case), so a search finds each file the same way, without listing the folder
// again for every device.
class DefsFolderIndex
{
public:
    explicit DefsFolderIndex(const TCompilerInfo& Compiler);

    // The path of the file FileName in the folder, spelled as it is on disk (the exact spelling when
    // that exists); empty when the folder holds no such file.
    QString FilePath(const QString& FileName) const;

private:
    QString m_folder;
    QHash<QString, QString> m_byFoldedName;
    QSet<QString> m_names;
};
