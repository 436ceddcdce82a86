#pragma once

#include "app/ActionRules.h"

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

// Where the commands stand in the main window's menus, the tree's popup and the toolbar.
namespace MenuLayout {

using ActionOf = std::function<QAction*(ActionId)>;

// The menu captions with their access keys; buttons bound to these actions show them without.
void applyCaptions(const ActionOf& action);

// The menus' own entries, for the window to connect and fill.
struct Menus
{
    QMenu* recentPackages = nullptr;
    QAction* exit = nullptr;
    QAction* about = nullptr;
    // The tree's popup, owned by the window.
    QMenu* tree = nullptr;
};
Menus build(QMenuBar* bar, QWidget* owner, const ActionOf& action);

void fillToolBar(QToolBar* toolBar, const ActionOf& action);

} // namespace MenuLayout
