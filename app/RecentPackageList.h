#pragma once

#include <QString>
#include <QStringList>

class SettingsFile;

// The recent-packages list: package paths, newest first, at most ten, each at most once.
class RecentPackageList
{
public:
    static constexpr int kMaxCount = 10;

    const QStringList& items() const { return m_items; }
    int count() const { return int(m_items.size()); }

    // Puts Path at the top, removing an older copy; the oldest entry beyond ten is dropped.
    // Returns False and changes nothing for an empty path or one a settings line cannot hold.
    bool add(const QString& Path);
    bool remove(const QString& Path);
    // Replaces the list, keeping the first ten usable, distinct paths in the given order.
    void setItems(const QStringList& Paths);

    // The menu caption of entry Index: "&" + Index + ". " + Path, with an "&" of the path doubled so
    // that it shows as itself instead of marking a shortcut key.
    static QString menuCaption(int Index, const QString& Path);

    // Section and keys in the settings file: Count, then Item0 (newest) to Item9.
    static QString settingsSection();
    void load(const SettingsFile& Settings);
    void save(SettingsFile& Settings) const;

private:
    static bool usable(const QString& Path);
    QStringList m_items;
};
