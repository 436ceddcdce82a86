/*
 * Keeps the recent-packages list in memory and moves it to and from the settings file. Every way
 * in (add, setItems and so load) filters paths through usable, so the list never holds a blank
 * path, a line break or a NUL. Save writes exactly what the list holds, newest first.
 */
#include "app/RecentPackageList.h"

#include "platform/SettingsFile.h"

bool RecentPackageList::usable(const QString& Path)
{
    // Rejects what one line of the settings file cannot carry back: whitespace-only text, CR, LF
    // and NUL.
    return !Path.trimmed().isEmpty() && !Path.contains(QLatin1Char('\n')) && !Path.contains(QLatin1Char('\r'))
        && !Path.contains(QChar(0));
}

bool RecentPackageList::add(const QString& Path)
{
    if (!usable(Path))
        return false;
    // Paths name files on a file system that tells letter case apart: only equal texts are one entry.
    m_items.removeAll(Path);
    m_items.prepend(Path);
    // A path already in the list only moves to the top; adding an eleventh path to a full list of
    // ten drops the oldest entry.
    while (m_items.size() > kMaxCount)
        m_items.removeLast();
    return true;
}

bool RecentPackageList::remove(const QString& Path)
{
    return m_items.removeAll(Path) > 0;
}

void RecentPackageList::setItems(const QStringList& Paths)
{
    m_items.clear();
    for (const QString& path : Paths) {
        // Only accepted paths count toward ten: ["", A, A, B] gives [A, B].
        if (m_items.size() >= kMaxCount)
            break;
        if (usable(path) && !m_items.contains(path))
            m_items.append(path);
    }
}

QString RecentPackageList::menuCaption(int Index, const QString& Path)
{
    QString shown = Path;
    // Example: Index 2 and path "a&b" give "&2. a&&b", shown as "2. a&b" with 2 as the shortcut
    // key.
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    return QLatin1Char('&') + QString::number(Index) + QLatin1String(". ") + shown;
}

QString RecentPackageList::settingsSection()
{
    return QStringLiteral("Package Manager\\MRUProjects");
}

void RecentPackageList::load(const SettingsFile& Settings)
{
    const QString section = settingsSection();
    // A missing or hand-edited Count is clamped to 0..10; a missing Item reads as empty and
    // setItems drops it.
    const int count = qBound(0, Settings.ReadInteger(section, QStringLiteral("Count"), 0), kMaxCount);
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths.append(Settings.ReadString(section, QStringLiteral("Item%1").arg(i), QString()));
    setItems(paths);
}

void RecentPackageList::save(SettingsFile& Settings) const
{
    const QString section = settingsSection();
    // Erasing first removes Item keys left over from a longer list saved earlier.
    Settings.EraseSection(section);
    Settings.WriteInteger(section, QStringLiteral("Count"), count());
    for (int i = 0; i < count(); ++i)
        Settings.WriteString(section, QStringLiteral("Item%1").arg(i), m_items.at(i));
}
