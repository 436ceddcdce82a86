/*
 * Finds the main window's widgets and command objects for a test by searching the window's
 * children by type and, where one is given, by object name. Each accessor goes through part, which
 * asserts that the child exists, so a renamed object shows up at the lookup in a debug build
 * rather than as a null dereference later. Accessors that return references dereference the found
 * pointer.
 */
#pragma once

#include "app/AboutBox.h"
#include "app/MainWindow.h"
#include "app/TipOfDayDialog.h"
#include "app/compiler/CompilerCommands.h"
#include "app/devices/DeviceSearches.h"
#include "app/devices/DevicesPage.h"
#include "app/help/HelpKeyFilter.h"
#include "app/package/PackageCommands.h"
#include "app/packer/PackerActions.h"
#include "app/pages/GeneralInfoPage.h"
#include "app/pages/PageIndex.h"
#include "app/pages/RecentPackages.h"
#include "app/pages/StartPage.h"
#include "app/tree/PackageTreeModel.h"
#include "app/tree/PackageTreeView.h"
#include "app/tree/TreeActions.h"
#include "app/widgets/LogView.h"
#include "app/widgets/PageControl.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>

// The parts of the main window a test looks at or drives: its widgets by object name, its commands
// by their classes.
namespace WindowParts {

// findChild searches recursively; with an empty name any object name matches, so the first child
// of type T is returned, and with a name both type and name must match. Q_ASSERT_X is compiled out
// when QT_NO_DEBUG is defined, and then a missing part comes back as nullptr.
template <typename T> T* part(const MainWindow& window, const QString& name = QString())
{
    T* found = window.findChild<T*>(name);
    Q_ASSERT_X(found, "WindowParts", qPrintable(name));
    return found;
}

inline PackageCommands& packages(const MainWindow& window)
{
    return *part<PackageCommands>(window, QStringLiteral("packageCommands"));
}

inline TreeActions& treeActions(const MainWindow& window)
{
    return *part<TreeActions>(window, QStringLiteral("treeActions"));
}

inline CompilerCommands& compilers(const MainWindow& window)
{
    return *part<CompilerCommands>(window, QStringLiteral("compilerCommands"));
}

inline RecentPackages& recentPackages(const MainWindow& window)
{
    return *part<RecentPackages>(window, QStringLiteral("recentPackages"));
}

// No name is given, so this is whichever PackerActions child findChild meets first; the same holds
// for deviceSearches, aboutBox and tipOfDay below.
inline PackerActions* packer(const MainWindow& window)
{
    return part<PackerActions>(window);
}

inline HelpService& helpService(const MainWindow& window)
{
    // The service is reached through the key filter named "helpKeys", not looked up as a child of
    // its own.
    return part<HelpKeyFilter>(window, QStringLiteral("helpKeys"))->service();
}

// The wizard, made on first use as the window makes it.
inline PackageWizard* packageWizard(MainWindow& window)
{
    // Not looked up with part: the call goes through the PackageHost interface of the window, and
    // the static_cast needs MainWindow to derive from PackageHost.
    return static_cast<PackageHost&>(window).packageWizard();
}

inline PackageTreeView* packageTree(const MainWindow& window)
{
    return part<PackageTreeView>(window, QStringLiteral("packageTree"));
}

inline PackageTreeModel* treeModel(const MainWindow& window)
{
    // The model is the one the tree view reports, not a separate child lookup, so it always
    // matches the view the test drives.
    return packageTree(window)->packageModel();
}

inline PageControl* pages(const MainWindow& window)
{
    return part<PageControl>(window, QStringLiteral("pages"));
}

inline QComboBox* compilerList(const MainWindow& window)
{
    return part<QComboBox>(window, QStringLiteral("compilerList"));
}

inline QLabel* statusPanel(const MainWindow& window, int index)
{
    // Status panels carry their number in the name: index 2 looks for "statusPanel2".
    return part<QLabel>(window, QStringLiteral("statusPanel%1").arg(index));
}

inline QWidget* treePanel(const MainWindow& window)
{
    return part<QWidget>(window, QStringLiteral("treePanel"));
}

inline QWidget* infoPanel(const MainWindow& window)
{
    return part<QWidget>(window, QStringLiteral("infoPanel"));
}

inline LogView* resultsLog(const MainWindow& window)
{
    return part<LogView>(window, QStringLiteral("resultsLog"));
}

inline QString logText(const MainWindow& window)
{
    // Plain text of the log widget, so tests compare messages without any formatting the view
    // applies.
    return resultsLog(window)->toPlainText();
}

inline GeneralInfoPage* generalInfoPage(const MainWindow& window)
{
    return part<GeneralInfoPage>(window, QStringLiteral("generalInfoPage"));
}

inline DevicesPage* devicesPage(const MainWindow& window)
{
    return part<DevicesPage>(window, QStringLiteral("devicesPage"));
}

inline DeviceSearches* deviceSearches(const MainWindow& window)
{
    return part<DeviceSearches>(window);
}

inline QListWidget* examplesList(const MainWindow& window)
{
    return part<QListWidget>(window, QStringLiteral("examplesList"));
}

inline QListWidget* libraryFilesList(const MainWindow& window)
{
    return part<QListWidget>(window, QStringLiteral("libraryFilesList"));
}

inline QListWidget* helpFilesList(const MainWindow& window)
{
    return part<QListWidget>(window, QStringLiteral("helpFilesList"));
}

inline StartPage* startPage(const MainWindow& window)
{
    return part<StartPage>(window, QStringLiteral("startPage"));
}

inline AboutBox* aboutBox(const MainWindow& window)
{
    return part<AboutBox>(window);
}

inline TipOfDayDialog* tipOfDay(const MainWindow& window)
{
    return part<TipOfDayDialog>(window);
}

inline QMenu* recentPackagesMenu(const MainWindow& window)
{
    return part<QMenu>(window, QStringLiteral("recentPackagesMenu"));
}

// The texts of a list's rows, in order.
inline QStringList rowTexts(const QListWidget* list)
{
    QStringList texts;
    // Walks rows 0 to count minus 1; an empty list gives an empty result.
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

} // namespace WindowParts
