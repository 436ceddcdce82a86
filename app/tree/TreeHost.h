#pragma once

#include <QString>
#include <QStringList>

class BusyState;
class FileDialog;
class QWidget;
class TLibraryPackage;
struct TreeNode;

// What the tree's commands and event handlers need of the window they run in: the current
// package, the pages a selection brings forward, the compiler box and the refresh of the commands.
class TreeHost
{
public:
    virtual ~TreeHost() = default;

    // The parent of the commands' dialogs and message boxes.
    virtual QWidget* dialogParent() = 0;
    virtual BusyState& busyState() = 0;
    virtual FileDialog& openDialog() = 0;

    virtual TLibraryPackage* currentPackage() const = 0;
    virtual void setCurrentPackage(TLibraryPackage* package) = 0;
    // 0 closed; otherwise the package stays open.
    virtual int closePackage(TLibraryPackage* package, bool prompt, bool selectNeighbour) = 0;

    virtual bool compilerChosen() const = 0;
    // The current package has no compiler yet: the General Info page comes forward with the
    // compiler box in focus.
    virtual void askForCompiler() = 0;
    // The file dialog's filter for the current compiler's library files.
    virtual QString libraryFileFilter() const = 0;

    // One node is selected: the page of its kind comes forward, filled for it.
    virtual void showNodePage(TreeNode* node) = 0;
    // Several nodes are selected: their captions are listed.
    virtual void showSelectedCaptions(const QStringList& captions) = 0;
    // Nothing is selected: the package's pages go.
    virtual void hideNodePages() = 0;
    virtual void fillExamplesList(const TreeNode* node) = 0;
    virtual void fillHelpFilesList(const TreeNode* node) = 0;
    // The name field of the General Info page shows a package's new name.
    virtual void showPackageName(const QString& name) = 0;

    virtual void refreshActions() = 0;
};
