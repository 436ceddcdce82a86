#pragma once

#include <QString>

// The main window's commands, in the order of its action list.
enum class ActionId {
    NewPackage,
    NewPackageWizard,
    OpenPackage,
    ClosePackage,
    SavePackage,
    SaveAs,
    InstallPackage,
    UninstallPackage,
    ExtractPackage,
    BackupPackages,
    RestoreBackup,
    NewLibrary,
    NewFolder,
    AddFolder,
    AddFiles,
    AddLibDependency,
    OpenItem,
    Rename,
    SetLibraryAlias,
    Remove,
    RebuildQcls,
    RebuildMissingQCLs,
    ViewLog,
    ViewStartPage,
    SelectAll,
    DeselectAll,
    SelectByName,
    DeselectByName,
    SelectByRegisters,
    DeselectByRegisters,
    SelectByMemory,
    DeselectByMemory,
    SelectByLibrary,
    DeselectByLibrary,
    InvertSelection,
    Help,
    ShowTipsAndTricks,
    UpdateStatusBar,
    UpdateRecentPackages,
    RefreshDevices,
    StopInstall,
};

constexpr int ActionCount = int(ActionId::StopInstall) + 1;

struct ActionDefinition
{
    ActionId id;
    const char* name; // the action's object name
    const char* caption;
    const char* shortcut; // portable text for QKeySequence, or empty
};

const ActionDefinition& actionDefinition(ActionId id);

// What the enabled rules look at, taken from the window whenever its commands are brought up to date.
struct UiState
{
    bool busy = false;
    bool hasCurrentPackage = false;
    bool currentModified = false;
    bool currentInstalled = false; // the current package's name is among the compiler's installed packages
    bool compilerChosen = false; // the General Info page's compiler box has a selection
    bool packerRunning = false;
    bool rebuildRunning = false; // the compiler rebuilds compiled definitions; the window is not busy for it
    int selectedCount = 0;
    int firstKind = -1; // node kind of the first selected node, -1 without a selection
    int firstParentKind = -1; // node kind of its parent, -1 for a package root
    int firstParentChildCount = 0;
};

bool actionEnabled(ActionId id, const UiState& state);
