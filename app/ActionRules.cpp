/*
 * Holds the table of object names, captions and shortcuts for each command, and the rules that
 * decide from a UiState snapshot whether each command is enabled. actionDefinition looks rows up
 * by the enum's integer value, so the rows must stay in ActionId order, one per value.
 * actionEnabled combines the busy flag, the current package's flags, whether a compiler is chosen,
 * the selection count and the node kinds of the first selection; kindIn tests a kind against a
 * short list.
 */
#include "app/ActionRules.h"

#include "app/tree/NodeKind.h"
#include "app/tree/TreeRules.h"

#include <initializer_list>

namespace {

// Set Library Alias starts the same caption editing as Rename and is in no menu. One key can start only one
// command, so F2 goes to Rename, which the menus show and which also covers library names.
const ActionDefinition kActions[ActionCount] = {
    { ActionId::NewPackage, "actNewPackage", "New Package", "" },
    { ActionId::NewPackageWizard, "actNewPackageWizard", "New Package Wizard", "" },
    { ActionId::OpenPackage, "actOpenPackage", "Open Package", "Ctrl+O" },
    { ActionId::ClosePackage, "actClosePackage", "Close Package", "Ctrl+F4" },
    { ActionId::SavePackage, "actSavePackage", "Save Package", "Ctrl+S" },
    { ActionId::SaveAs, "actSaveAs", "Save As", "" },
    { ActionId::InstallPackage, "actInstallPackage", "Install Package", "" },
    { ActionId::UninstallPackage, "actUninstallPackage", "Uninstall Package", "" },
    { ActionId::ExtractPackage, "actExtractPackage", "Extract Package", "" },
    { ActionId::BackupPackages, "actBackupPackages", "Backup Packages", "" },
    { ActionId::RestoreBackup, "actRestoreBackup", "Restore Packages", "" },
    { ActionId::NewLibrary, "actNewLibrary", "New Library", "Ctrl+L" },
    { ActionId::NewFolder, "actNewFolder", "New Folder", "" },
    { ActionId::AddFolder, "actAddFolder", "Add Folder", "Shift+Ins" },
    { ActionId::AddFiles, "actAddFiles", "Add Files", "Ins" },
    { ActionId::AddLibDependency, "actAddLibDependency", "Add Dependency", "Ctrl+Ins" },
    { ActionId::OpenItem, "actOpenItem", "Open", "" },
    { ActionId::Rename, "actRename", "Rename", "F2" },
    { ActionId::SetLibraryAlias, "actSetLibraryAlias", "Set Library Alias", "" },
    { ActionId::Remove, "actRemove", "Remove", "" },
    { ActionId::RebuildQcls, "actRebuildQcls", "Rebuild all QCLs", "" },
    { ActionId::RebuildMissingQCLs, "actRebuildMissingQCLs", "Rebuild missing QCLs", "" },
    { ActionId::ViewLog, "actViewLog", "View Log", "" },
    { ActionId::ViewStartPage, "actViewStartPage", "Start Page", "" },
    { ActionId::SelectAll, "actSelectAll", "Select All", "" },
    { ActionId::DeselectAll, "actDeselectAll", "Deselect All", "" },
    { ActionId::SelectByName, "actSelectByName", "Select By Name", "" },
    { ActionId::DeselectByName, "actDeselectByName", "Deselect By Name", "" },
    { ActionId::SelectByRegisters, "actSelectByRegisters", "Select By Registers", "" },
    { ActionId::DeselectByRegisters, "actDeselectByRegisters", "Deselect By Registers", "" },
    { ActionId::SelectByMemory, "actSelectByMemory", "Select By Memory", "" },
    { ActionId::DeselectByMemory, "actDeselectByMemory", "Deselect By Memory", "" },
    { ActionId::SelectByLibrary, "actSelectByLibrary", "Select By Library", "" },
    { ActionId::DeselectByLibrary, "actDeselectByLibrary", "Deselect By Library", "" },
    { ActionId::InvertSelection, "actInvertSelection", "Invert Selection", "" },
    { ActionId::Help, "actHelp", "Help", "F1" },
    { ActionId::ShowTipsAndTricks, "actShowTipsAndTricks", "Show tip of the day", "" },
    { ActionId::UpdateStatusBar, "actUpdateStatusBar", "", "" },
    { ActionId::UpdateRecentPackages, "actUpdateRecentPackages", "Recent Packages", "" },
    { ActionId::RefreshDevices, "actRefreshDevices", "Refresh device list", "F5" },
    { ActionId::StopInstall, "actStopInstall", "Stop install", "" },
};

// Linear scan over the few listed kinds: true on the first match, false when nothing matches or
// the list is empty.
bool kindIn(int kind, std::initializer_list<int> kinds)
{
    for (int k : kinds) {
        if (k == kind)
            return true;
    }
    return false;
}

} // namespace

const ActionDefinition& actionDefinition(ActionId id)
{
    // The row's own id field is not consulted and there is no range check. The id must lie below
    // ActionCount, and kActions must list its rows in exactly the enum's order.
    return kActions[int(id)];
}

bool actionEnabled(ActionId id, const UiState& s)
{
    // Only the first selected node's kind is passed in, so "one" is what keeps multi-selections
    // away from the single-node commands.
    const bool idle = !s.busy;
    const bool one = s.selectedCount == 1;
    switch (id) {
    case ActionId::NewPackage:
    case ActionId::NewPackageWizard:
    case ActionId::OpenPackage:
    case ActionId::ExtractPackage:
    case ActionId::BackupPackages:
    case ActionId::RestoreBackup:
    case ActionId::SelectAll:
    case ActionId::DeselectAll:
    case ActionId::SelectByName:
    case ActionId::DeselectByName:
    case ActionId::SelectByRegisters:
    case ActionId::DeselectByRegisters:
    case ActionId::SelectByMemory:
    case ActionId::DeselectByMemory:
    case ActionId::SelectByLibrary:
    case ActionId::DeselectByLibrary:
    case ActionId::InvertSelection:
    case ActionId::UpdateRecentPackages:
        // These commands need no package or selection; they are blocked only while a long
        // operation holds the window busy.
        return idle;
    case ActionId::RebuildQcls:
    case ActionId::RebuildMissingQCLs:
        // A rebuild does not make the window busy, so rebuildRunning is what prevents a second
        // rebuild from starting while one runs.
        return idle && !s.rebuildRunning;
    case ActionId::ClosePackage:
    case ActionId::SaveAs:
        return s.hasCurrentPackage && idle;
    case ActionId::SavePackage:
        // Save needs a modification on top of Close's conditions; an unchanged package leaves Save
        // disabled.
        return s.hasCurrentPackage && s.currentModified && idle;
    case ActionId::InstallPackage:
    case ActionId::NewLibrary:
        return s.hasCurrentPackage && s.compilerChosen && idle;
    case ActionId::UninstallPackage:
        return s.hasCurrentPackage && s.currentInstalled && idle;
    case ActionId::NewFolder:
    case ActionId::AddFolder:
        // New Folder and Add Folder work only with exactly one node selected, and only under the
        // examples group or inside an example folder.
        return one && kindIn(s.firstKind, { nkExamplesGroup, nkExampleFolder }) && s.compilerChosen && idle;
    case ActionId::AddFiles:
        return one
            && kindIn(s.firstKind,
                { nkExamplesGroup, nkHelpGroup, nkExampleFolder, nkSourceFile, nkCompiledFile, nkMainFileGroup,
                    nkOtherFilesGroup })
            && s.compilerChosen && idle;
    case ActionId::AddLibDependency:
        return one
            && kindIn(s.firstKind,
                { nkLibrary, nkSourceFile, nkCompiledFile, nkDependencyGroup, nkDependency, nkMainFileGroup,
                    nkOtherFilesGroup })
            && idle;
    case ActionId::OpenItem:
        // Open Item does not check idle, so an item can still be opened while a long operation
        // runs.
        return one && kindIn(s.firstKind, { nkExampleFile, nkHelpFile, nkSourceFile, nkNew }) && s.compilerChosen;
    case ActionId::Rename:
        // Whether a caption may be edited depends on the node's parent kind and its number of
        // siblings. For a package root the parent kind is -1 and the count is 0.
        return one && s.compilerChosen && idle
            && TreeRules::editingAllowedFor(s.firstKind, s.firstParentKind, s.firstParentChildCount);
    case ActionId::SetLibraryAlias:
        // Only the first node's kind counts here, regardless of how many nodes are selected,
        // whether a compiler is chosen, or whether the window is busy.
        return s.firstKind == nkLibrary;
    case ActionId::Remove:
        // Remove accepts any number of selected nodes, but only the first node's kind is checked.
        return kindIn(s.firstKind,
                   { nkLibrary, nkExampleFile, nkHelpFile, nkExampleFolder, nkSourceFile, nkCompiledFile, nkNew,
                       nkDependency })
            && s.compilerChosen && idle;
    case ActionId::ViewLog:
    case ActionId::ViewStartPage:
    case ActionId::Help:
    case ActionId::ShowTipsAndTricks:
    case ActionId::UpdateStatusBar:
        // Viewing, help and the status bar update are never disabled, not even while busy.
        return true;
    case ActionId::RefreshDevices:
        // These rules never enable Refresh Devices, whatever the state.
        return false;
    case ActionId::StopInstall:
        // Stop ignores the busy flag; it is enabled whenever the packer or a rebuild is running.
        return s.packerRunning || s.rebuildRunning;
    }
    // Reached only for a value outside the enum, since every listed id returns inside the switch.
    return false;
}
