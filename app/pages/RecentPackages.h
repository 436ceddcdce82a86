#pragma once

#include "app/RecentPackageList.h"
#include "model/RecentProject.h"

#include <QObject>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class SettingsFile;
class StartPage;

// The recent packages: the list the settings keep, the File menu's entries and the start page's
// slots, each of which opens its package.
class RecentPackages : public QObject
{
    Q_OBJECT

public:
    RecentPackages(QMenu* menu, StartPage* startPage, QObject* parent = nullptr);

    // Opens a package file; the entries do nothing while isBusy says so.
    std::function<void(const QString& FileName)> openPackage;
    std::function<bool()> isBusy;
    // The entries have changed: the commands follow.
    std::function<void()> changed;

    const RecentPackageList& list() const { return m_list; }
    const std::vector<TRecentProject>& projects() const { return m_projects; }

    // Puts a package file at the top of the list.
    void AddRecentPackage(const QString& FileName);
    // Shows the list in the menu and the start page's slots, shortened to their widths.
    void FillStartPageRecent();

    void load(const SettingsFile& Settings);
    void save(SettingsFile& Settings) const;

private:
    void MRUProjectsChange();
    void RecentPackageClick(QAction* Item);
    void recentNameClicked(QObject* Sender);
    bool CheckRecentEntry(const QString& Path, QLabel* LocationLabel, QLabel* DateLabel) const;

    QMenu* m_menu;
    StartPage* m_startPage;
    RecentPackageList m_list;
    std::vector<TRecentProject> m_projects;
};
