#pragma once

#include <QString>

class BusyState;
class FileDialog;
class PackageWizard;
class QComboBox;
class QWidget;
class TCompilerInfo;
class TLibraryPackage;
struct TreeNode;

// What the package commands need of the window they run in: its pages and log, the compilers it
// offers, the recent packages, the tree's quiet removal and the refresh of the commands.
class PackageHost
{
public:
    virtual ~PackageHost() = default;

    // The parent of the commands' dialogs and message boxes.
    virtual QWidget* dialogParent() = 0;
    virtual BusyState& busyState() = 0;
    virtual FileDialog& openDialog() = 0;

    // Brings a page (PageIndex) to the front; -1 for none.
    virtual void showPage(int page) = 0;
    virtual void logLine(const QString& text, int level) = 0;
    virtual void clearLog() = 0;

    // Another package, or none, is current: the tree's mark, the pages and the commands follow.
    virtual void currentPackageChanged(TLibraryPackage* package) = 0;
    // The name field of the General Info page shows a new package's name.
    virtual void showPackageName(const QString& name) = 0;

    // The compiler box's entry for a product name (letter case ignored).
    virtual bool findCompilerInfo(const QString& productName, TCompilerInfo*& info) const = 0;
    // A package's compiler has changed: its file nodes and the device lists follow.
    virtual void packageCompilerChanged(TLibraryPackage* package, bool languageChanged, bool architectureChanged) = 0;

    // Puts a package file at the top of the recent packages.
    virtual void addRecentPackage(const QString& fileName) = 0;
    // The start page shows the recent packages again.
    virtual void refreshStartPage() = 0;

    // Removes a package's nodes without the selection making anything current meanwhile.
    virtual void deletePackageNodes(TreeNode* root) = 0;

    // The window's wizard, made when first asked for.
    virtual PackageWizard* packageWizard() = 0;
    // The compilers the window offers, which a new wizard run offers too.
    virtual const QComboBox* compilerChoices() const = 0;

    virtual void refreshActions() = 0;
};
