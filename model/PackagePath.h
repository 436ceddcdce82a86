#pragma once

#include <QString>

// Package files are named by Windows-form paths relative to the package's working folder
// (".\Uses\a.c", ".\Help\", ".\Examples\Sub\e.c"), as the package file stores them.

// The file-system path a package-relative path names under WorkFolder, letter case matched to
// what already exists there; empty when the path would leave the working folder. The rules are
// PackagePathResolver's, which resolves many paths of one folder at less cost.
QString ResolvePackagePath(const QString& WorkFolder, const QString& RelativePath);

// The last component of a package-relative path: ".\Examples\Sub\e.c" gives "e.c".
QString PackagePathFileName(const QString& RelativePath);

// The extension of a package-relative path with its dot, "" when the file name has none.
QString PackagePathExtension(const QString& RelativePath);

// The last component without its extension: ".\Uses\a.b.qcl" gives "a.b".
QString PackagePathBaseName(const QString& RelativePath);

// Everything up to and with the last separator: ".\Examples\Sub\e.c" gives ".\Examples\Sub\";
// "" for a bare name.
QString PackagePathFolder(const QString& RelativePath);
