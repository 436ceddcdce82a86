#pragma once

#include <QHash>
#include <QString>

// Turns package-relative paths into file-system paths under one working folder; every read or
// write of a package file goes through it (ResolvePackagePath is the form for a single path).
//
// Package files come from a system whose file names ignore letter case, so a component spelled
// in another case than a file or folder that already exists names that file or folder:
// ".\USES\COMMON.H" reaches "Uses/common.h" when that exists, and one file holds what is stored
// under either spelling. A component that does not exist yet keeps its own spelling; of several
// spellings that exist, the one written wins, else always the same one.
//
// A path is refused (empty result) when it would leave the working folder: ".." climbing out, an
// absolute path, a drive letter, a UNC name, a NUL character, an empty or relative working
// folder, or a link below the working folder on the way to it or at its end (where a link leads
// is not the working folder's).
class PackagePathResolver
{
public:
    explicit PackagePathResolver(const QString& WorkFolder);

    // "\" and "/" both separate; a path ending in a separator gives a folder path ending in "/".
    QString resolve(const QString& RelativePath);

private:
    // The spelling Name has in Folder (a resolved folder path ending in "/").
    QString spellingIn(const QString& Folder, const QString& Name);

    QString m_workFolder;

    // What is known of one folder's names, by their case-folded form: the names handed out for
    // what did not exist yet, and what was found. The first name missing in a folder is looked
    // for alone; at the second the whole folder is read and kept, so that many new files in one
    // folder cost one reading of it rather than one each. A name someone else makes in another
    // spelling after the folder was read is not seen: one resolver serves one load, save or copy,
    // during which only its user adds files.
    struct FolderNames
    {
        bool searched = false;
        bool complete = false;
        QHash<QString, QString> byKey;
    };
    QHash<QString, FolderNames> m_folders;
};
