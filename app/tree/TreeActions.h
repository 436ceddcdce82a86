#pragma once

#include "app/FileDialogs.h"

#include <QObject>
#include <functional>

class PackageTreeModel;
class PackageTreeView;
class TLibraryPackage;
class TreeHost;
struct TreeNode;

// The tree's commands (new library and folder, add files and folders, dependencies, open, rename,
// remove) and its event handlers (focus, selection, renaming, drag and drop), which it connects to
// the view and model it is given.
class TreeActions : public QObject
{
    Q_OBJECT

public:
    TreeActions(TreeHost& host, PackageTreeView* tree, PackageTreeModel* model, QObject* parent = nullptr);

    // Whether the focus may move to Node: not while busy, nor into a package without a compiler.
    bool focusChanging(TreeNode* NewNode);
    // The selection has changed: its package becomes current and its page comes forward.
    void selectionChanged();
    bool editingAllowed(TreeNode* Node) const;
    // A node's caption was edited: the package, and for files and folders the disk, follow.
    void renameNode(TreeNode* Node, const QString& NewText);
    // A node was dropped beside a sibling (Mode a TreeRules::DropMode).
    void dropNode(TreeNode* Dragged, TreeNode* Target, int Mode);

    void actAddFilesExecute();
    void actAddFolderExecute();
    void actNewFolderExecute();
    void actNewLibraryExecute();
    void actRemoveExecute();
    void actRenameExecute();
    void actSetLibraryAliasExecute();
    void actAddLibDependencyExecute();
    void actOpenItemExecute();
    // Removes the selected nodes, or closes the selected packages, with their files and lists.
    void RemoveSelectedNodes(bool Confirm);

    // Removes a package's nodes without the selection making anything current meanwhile.
    void deletePackageNodes(TreeNode* Root);
    // Removes the file nodes of a package whose files a compiler change has dropped.
    void removeDroppedFileNodes(TLibraryPackage* Package);

    // The dependency dialog and the desktop's "open"; tests put their own in.
    std::function<void(TLibraryPackage* Package)> showDependencyDialog;
    std::function<bool(const QString& FileName)> openFileWithDesktop;

private:
    void AddFolderToNode();
    TreeNode* AddNewFolder();
    TLibraryPackage* current() const;

    TreeHost& m_host;
    PackageTreeView* m_tree;
    PackageTreeModel* m_model;
    FileDialog m_folderDialog { FileDialogs::Mode::Folder };
    bool m_suppressStateChange = false;
};
