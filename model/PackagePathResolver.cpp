#include "model/PackagePathResolver.h"

#include <QFile>
#include <QStringList>
#include <dirent.h>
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

// Calls take with the name of every entry of folder; nothing when it cannot be read.
template <typename Take> void forEachEntry(const QString& folder, Take take)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        take(QFile::decodeName(name));
    }
    ::closedir(dir);
}

// Of names that are the same but for letter case, the one every resolver takes: ordered without
// regard to case, then by code.
void keepFirst(QString& kept, const QString& name)
{
    if (kept.isEmpty()) {
        kept = name;
        return;
    }
    const int order = QString::compare(name, kept, Qt::CaseInsensitive);
    if (order < 0 || (order == 0 && name < kept))
        kept = name;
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
    if (entryAt(Folder + Name) != Entry::Missing)
        return Name;
    const QString key = Name.toCaseFolded();
    FolderNames& names = m_folders[Folder];
    const auto known = names.byKey.constFind(key);
    if (known != names.byKey.constEnd())
        return known.value();

    QString found;
    if (!names.searched) {
        // The first name missing here: a look for it alone, which is all a single path needs.
        names.searched = true;
        forEachEntry(Folder, [&](const QString& entry) {
            if (entry.compare(Name, Qt::CaseInsensitive) == 0)
                keepFirst(found, entry);
        });
    } else if (!names.complete) {
        // More names missing here: the folder is read once and all its names kept. Names handed
        // out already stay as they were handed out.
        names.complete = true;
        QHash<QString, QString> listed;
        forEachEntry(Folder, [&](const QString& entry) { keepFirst(listed[entry.toCaseFolded()], entry); });
        for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
            if (!names.byKey.contains(it.key()))
                names.byKey.insert(it.key(), it.value());
        }
        found = names.byKey.value(key);
    }
    if (found.isEmpty())
        found = Name;
    names.byKey.insert(key, found);
    return found;
}
