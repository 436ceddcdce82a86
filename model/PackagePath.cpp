#include "model/PackagePath.h"

#include <QStringList>

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

bool startsWithDrive(const QString& path)
{
    return path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter();
}

} // namespace

QString ResolvePackagePath(const QString& WorkFolder, const QString& RelativePath)
{
    if (!WorkFolder.startsWith(QLatin1Char('/')) || WorkFolder.contains(QChar(0)))
        return QString();
    if (RelativePath.contains(QChar(0)) || startsWithDrive(RelativePath))
        return QString();
    if (!RelativePath.isEmpty() && isSeparator(RelativePath[0]))
        return QString();

    QStringList kept;
    const QString path = QString(RelativePath).replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (kept.isEmpty())
                return QString();
            kept.removeLast();
            continue;
        }
        kept.append(part);
    }

    QString result = WorkFolder;
    if (!result.endsWith(QLatin1Char('/')))
        result += QLatin1Char('/');
    result += kept.join(QLatin1Char('/'));
    if (!kept.isEmpty() && isSeparator(RelativePath.back()))
        result += QLatin1Char('/');
    return result;
}

QString PackagePathFileName(const QString& RelativePath)
{
    qsizetype i = RelativePath.size();
    while (i > 0 && !isSeparator(RelativePath[i - 1]))
        --i;
    return RelativePath.mid(i);
}

QString PackagePathExtension(const QString& RelativePath)
{
    const QString name = PackagePathFileName(RelativePath);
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
