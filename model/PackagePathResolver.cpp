#include "model/PackagePathResolver.h"

#include "model/FileHelpers.h"

#include <QFile>
#include <QStringList>
#include <optional>
#include <sys/stat.h>

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

bool startsWithDrive(const QString& path)
{
    return path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter();
}

// The components of a package-relative path with "." and ".." worked out; nothing when the path
// climbs out or is not relative.
std::optional<QStringList> components(const QString& relativePath)
{
    if (relativePath.contains(QChar(0)) || startsWithDrive(relativePath))
        return std::nullopt;
    if (!relativePath.isEmpty() && isSeparator(relativePath[0]))
        return std::nullopt;

    QStringList kept;
    const QString path = QString(relativePath).replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (kept.isEmpty())
                return std::nullopt;
            kept.removeLast();
            continue;
        }
        kept.append(part);
    }
    return kept;
}

enum class Entry { Missing, Folder, Link, Other };

// What the path names itself, a link not followed.
Entry entryAt(const QString& path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return Entry::Missing;
    if (S_ISLNK(info.st_mode))
        return Entry::Link;
    return S_ISDIR(info.st_mode) ? Entry::Folder : Entry::Other;
}

} // namespace

PackagePathResolver::PackagePathResolver(const QString& WorkFolder)
    : m_workFolder(WorkFolder)
{
    if (!m_workFolder.isEmpty() && !m_workFolder.endsWith(QLatin1Char('/')))
        m_workFolder += QLatin1Char('/');
}

QString PackagePathResolver::resolve(const QString& RelativePath)
{
    if (!m_workFolder.startsWith(QLatin1Char('/')) || m_workFolder.contains(QChar(0)))
        return QString();
    const std::optional<QStringList> parts = components(RelativePath);
    if (!parts)
        return QString();

    QString result = m_workFolder;
    // Below a component that is missing or no folder, nothing exists to match.
    bool inExistingFolder = true;
    for (qsizetype i = 0; i < parts->size(); ++i) {
        QString name = parts->at(i);
        if (inExistingFolder) {
            name = spellingIn(result, name);
            const Entry entry = entryAt(result + name);
            if (entry == Entry::Link)
                return QString();
            inExistingFolder = entry == Entry::Folder;
        }
        result += name;
        if (i + 1 < parts->size() || isSeparator(RelativePath.back()))
            result += QLatin1Char('/');
    }
    return result;
}

QString PackagePathResolver::spellingIn(const QString& Folder, const QString& Name)
{
    const QString key = Name.toCaseFolded();
    auto names = m_names.find(Folder);
    if (entryAt(Folder + Name) != Entry::Missing) {
        // Made by someone else since the folder was read: its spelling counts from now on.
        if (names != m_names.end() && !names->contains(key))
            names->insert(key, Name);
        return Name;
    }
    if (names == m_names.end()) {
        QStringList listed;
        ListFolderFiles(Folder, &listed, QStringLiteral("*"), faAnyFile);
        QHash<QString, QString> byKey;
        // Sorted, so that of two names in different case the same one is taken every time.
        for (const QString& entry : listed) {
            const QString entryKey = entry.toCaseFolded();
            if (!byKey.contains(entryKey))
                byKey.insert(entryKey, entry);
        }
        names = m_names.insert(Folder, byKey);
    }
    const auto found = names->constFind(key);
    if (found != names->constEnd())
        return found.value();
    names->insert(key, Name);
    return Name;
}
