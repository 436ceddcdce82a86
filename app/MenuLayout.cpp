/*
 * Places the commands in the main window's menu bar, the tree's popup menu and the toolbar. Each
 * builder takes a lookup from ActionId to the window's QAction, so one action object can appear in
 * several places and keep its state and text in step across them. Only the Recent Packages menu,
 * Exit, About and the Log item are created here. build returns all of these except the Log item,
 * together with the popup, so the window can connect them.
 */
#include "app/MenuLayout.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// The menus' captions with their access keys; unique within each menu and the tree's popup.
struct MenuCaption
{
    ActionId id;
    const char* caption;
};

// Captions marked with & carry their access keys. ViewLog has no entry here; its menu item gets
// its own caption in build.
const MenuCaption kMenuCaptions[] = {
    { ActionId::NewPackage, "&New Package" },
    { ActionId::NewPackageWizard, "New Package &Wizard" },
    { ActionId::OpenPackage, "&Open Package" },
    { ActionId::ClosePackage, "&Close Package" },
    { ActionId::SavePackage, "&Save Package" },
    { ActionId::SaveAs, "Save &As" },
    { ActionId::InstallPackage, "&Install Package" },
    { ActionId::UninstallPackage, "&Uninstall Package" },
    { ActionId::ExtractPackage, "&Extract Package" },
    { ActionId::BackupPackages, "&Backup Packages" },
    { ActionId::RestoreBackup, "&Restore Packages" },
    { ActionId::NewLibrary, "New &Library" },
    { ActionId::NewFolder, "New &Folder" },
    { ActionId::AddFolder, "&Add Folder" },
    { ActionId::AddFiles, "Add Fil&es" },
    { ActionId::AddLibDependency, "Add &Dependency" },
    { ActionId::OpenItem, "&Open" },
    { ActionId::Rename, "Rena&me" },
    { ActionId::Remove, "&Remove" },
    { ActionId::ViewStartPage, "&Start Page" },
    { ActionId::Help, "&Help" },
    { ActionId::ShowTipsAndTricks, "Show &tip of the day" },
};

} // namespace

void MenuLayout::applyCaptions(const ActionOf& action)
{
    // Every listed id must map to an action, since the result is used without a null check.
    for (const MenuCaption& item : kMenuCaptions)
        action(item.id)->setText(QString::fromUtf8(item.caption));
}

MenuLayout::Menus MenuLayout::build(QMenuBar* bar, QWidget* owner, const ActionOf& action)
{
    Menus menus;
    // The ids are passed as ints so that sep (-1) can sit among them; any negative id becomes a
    // separator.
    auto add = [&action](QMenu* menu, std::initializer_list<int> ids) {
        for (int id : ids) {
            if (id < 0)
                menu->addSeparator();
            else
                menu->addAction(action(ActionId(id)));
        }
    };
    const int sep = -1;
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    add(file,
        { int(ActionId::NewPackage), int(ActionId::NewPackageWizard), int(ActionId::OpenPackage),
            int(ActionId::ClosePackage), int(ActionId::SavePackage), int(ActionId::SaveAs), sep,
            int(ActionId::InstallPackage), int(ActionId::UninstallPackage), int(ActionId::ExtractPackage), sep,
            int(ActionId::BackupPackages), int(ActionId::RestoreBackup), sep });
    // Starts disabled; the window reaches it through the returned Menus.
    menus.recentPackages = file->addMenu(QStringLiteral("Recent &Packages"));
    menus.recentPackages->setObjectName(QStringLiteral("recentPackagesMenu"));
    menus.recentPackages->menuAction()->setEnabled(false);
    file->addSeparator();
    menus.exit = file->addAction(QStringLiteral("E&xit"));
    menus.exit->setObjectName(QStringLiteral("exitAction"));
    menus.exit->setShortcut(QKeySequence::Quit);

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    add(edit,
        { int(ActionId::NewLibrary), int(ActionId::NewFolder), sep, int(ActionId::AddFolder), int(ActionId::AddFiles),
            int(ActionId::AddLibDependency), sep, int(ActionId::OpenItem), int(ActionId::Rename),
            int(ActionId::Remove) });

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    // The Log item is a separate checkable action, not ViewLog itself. Triggering it triggers
    // ViewLog, and ViewLog's toggled signal sets its check mark, so the mark follows ViewLog
    // however it is toggled.
    QAction* viewLog = view->addAction(action(ActionId::ViewLog)->text());
    viewLog->setObjectName(QStringLiteral("logMenuAction"));
    viewLog->setCheckable(true);
    // The menu item reads "Log" while its action is "View Log"; the item mirrors the action.
    viewLog->setText(QStringLiteral("&Log"));
    QAction* logAction = action(ActionId::ViewLog);
    // logAction is the context object, so the connection ends when it is destroyed.
    QObject::connect(viewLog, &QAction::triggered, logAction, [logAction](bool) { logAction->trigger(); });
    QObject::connect(logAction, &QAction::toggled, viewLog, &QAction::setChecked);
    view->addAction(action(ActionId::ViewStartPage));

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    add(help, { int(ActionId::Help), int(ActionId::ShowTipsAndTricks), sep });
    menus.about = help->addAction(QStringLiteral("&About"));
    menus.about->setObjectName(QStringLiteral("aboutAction"));

    // Parented to owner, which deletes it through Qt's parent ownership.
    menus.tree = new QMenu(owner);
    menus.tree->setObjectName(QStringLiteral("treeMenu"));
    add(menus.tree,
        { int(ActionId::NewPackage), sep, int(ActionId::InstallPackage), int(ActionId::SavePackage),
            int(ActionId::ClosePackage), sep, int(ActionId::NewLibrary), int(ActionId::NewFolder),
            int(ActionId::AddFolder), int(ActionId::AddFiles), int(ActionId::AddLibDependency), sep,
            int(ActionId::OpenItem), int(ActionId::Rename), int(ActionId::Remove) });
    return menus;
}

void MenuLayout::fillToolBar(QToolBar* toolBar, const ActionOf& action)
{
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar->setIconSize(QSize(24, 24));
    const int sep = -1;
    for (int id : { int(ActionId::NewPackage), int(ActionId::OpenPackage), int(ActionId::ClosePackage),
             int(ActionId::SavePackage), sep, int(ActionId::NewLibrary), int(ActionId::NewFolder),
             int(ActionId::AddFolder), int(ActionId::AddFiles), int(ActionId::AddLibDependency), int(ActionId::Remove),
             sep, int(ActionId::InstallPackage), int(ActionId::UninstallPackage), int(ActionId::BackupPackages),
             int(ActionId::RestoreBackup), sep, int(ActionId::Help) }) {
        if (id < 0) {
            toolBar->addSeparator();
            continue;
        }
        toolBar->addAction(action(ActionId(id)));
        // Each toolbar button for an action gets the same fixed size; separators are not resized.
        if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action(ActionId(id)))))
            button->setFixedSize(42, 38);
    }
}
