/*
 * These helpers split package-relative paths on either separator by plain string scans, without
 * touching the file system. Resolution is handed to a one-off PackagePathResolver.
 */
#include "model/PackagePath.h"

#include "model/PackagePathResolver.h"

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

} // namespace

QString ResolvePackagePath(const QString& WorkFolder, const QString& RelativePath)
{
    return PackagePathResolver(WorkFolder).resolve(RelativePath);
}

QString PackagePathFileName(const QString& RelativePath)
{
    // The scan runs back to just after the last separator. For ".\Uses\a.c" it stops at i=7 and
    // gives "a.c"; a path ending in a separator gives "".
    qsizetype i = RelativePath.size();
    while (i > 0 && !isSeparator(RelativePath[i - 1]))
        --i;
    return RelativePath.mid(i);
}

QString PackagePathExtension(const QString& RelativePath)
{
    const QString name = PackagePathFileName(RelativePath);
    // Only the last component is searched, so ".\a.b\c" has no extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QString PackagePathBaseName(const QString& RelativePath)
{
    const QString name = PackagePathFileName(RelativePath);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString PackagePathFolder(const QString& RelativePath)
{
    return RelativePath.left(RelativePath.size() - PackagePathFileName(RelativePath).size());
}
