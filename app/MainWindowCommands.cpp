/*
 * Carries out the package tree's editing commands: adding example, help and library files, adding
 * folders, creating example folders and libraries, removing and renaming nodes, editing library
 * dependencies and opening an item with the desktop. createTreeCommands wires each action's
 * triggered signal, plus the tree view's delete key and double click, to these handlers, so it
 * needs the actions and the tree view to exist already. Most handlers start from the first
 * selected node, change the tree model and the package together and end with updateActions, so the
 * commands' enabled state follows the new tree. The shared open dialog keeps its folder between
 * calls through setInitialDir.
 */
#include "app/MainWindow.h"
#include "app/MessageBox.h"
#include "app/dependencies/DependencyDialog.h"
#include "app/tree/PackageTree.h"
#include "app/tree/PackageTreeModel.h"
#include "app/tree/PackageTreeView.h"
#include "app/tree/TreeCommands.h"
#include "app/widgets/WaitCursor.h"
#include "model/FileHelpers.h"
#include "model/LibraryPackage.h"
#include "model/PackageFileFormat.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>

namespace {

// Gives the absolute folder of fileName with a trailing slash, e.g. "sub/a.txt" gives the absolute
// path of "sub" plus "/"; an empty name stays empty instead of being resolved by QFileInfo.
QString folderOfFile(const QString& fileName)
{
    return fileName.isEmpty() ? QString() : QFileInfo(fileName).absolutePath() + QLatin1Char('/');
}

} // namespace

void MainWindow::createTreeCommands()
{
    // The dependency dialog and the desktop opener are held in callable members, and the handlers
    // check them before calling, so either can be replaced or left unset.
    showDependencyDialog = ShowDependencyDialog;
    openFileWithDesktop
        = [](const QString& fileName) { return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)); };
    // Maps each action to its handler; a new command needs only one entry here.
    const std::pair<ActionId, void (MainWindow::*)()> commands[] = {
        { ActionId::NewFolder, &MainWindow::actNewFolderExecute },
        { ActionId::AddFiles, &MainWindow::actAddFilesExecute },
        { ActionId::AddFolder, &MainWindow::actAddFolderExecute },
        { ActionId::SetLibraryAlias, &MainWindow::actSetLibraryAliasExecute },
        { ActionId::Rename, &MainWindow::actRenameExecute },
        { ActionId::AddLibDependency, &MainWindow::actAddLibDependencyExecute },
        { ActionId::NewLibrary, &MainWindow::actNewLibraryExecute },
        { ActionId::Remove, &MainWindow::actRemoveExecute },
        { ActionId::OpenItem, &MainWindow::actOpenItemExecute },
    };
    // The member pointer is copied into each lambda with an init-capture, because a lambda cannot
    // capture a structured binding directly before C++20.
    for (const auto& [id, execute] : commands)
        connect(action(id), &QAction::triggered, this, [this, execute = execute] { (this->*execute)(); });
    connect(m_packageTree, &PackageTreeView::deletePressed, this, [this] { RemoveSelectedNodes(true); });
    connect(m_packageTree, &PackageTreeView::nodeDoubleClicked, this, [this] {
        // Enabled states are refreshed first so the OpenItem check reflects the node just
        // double-clicked; the item opens only when the command itself would be allowed.
        updateActions();
        if (action(ActionId::OpenItem)->isEnabled())
            actOpenItemExecute();
    });
}

void MainWindow::actAddFilesExecute()
{
    TreeNode* target = m_packageTree->firstSelectedNode();
    if (!target)
        return;
    // The node may have no package; the example and help cases still add files but then skip
    // refreshing their list pages.
    TLibraryPackage* package = target->data->Package;
    switch (target->data->Kind) {
    case nkExamplesGroup:
    case nkExampleFolder: {
        if (!m_openDialog.chooseNew(QString::fromLatin1(TreeCommands::ExampleFilesFilter), this))
            return;
        for (const QString& file : m_openDialog.files()) {
            // Stops at the first file whose node could not be added; files added before it stay in
            // the tree.
            if (AddExampleFileNode(target, file) == AddResult::Failed)
                break;
        }
        if (package)
            FillExamplesList(static_cast<TreeNode*>(package->ExamplesNode));
        break;
    }
    case nkHelpGroup:
        if (!m_openDialog.chooseNew(QString::fromLatin1(TreeCommands::HelpFilesFilter), this))
            return;
        for (const QString& file : m_openDialog.files()) {
            if (AddHelpFileNode(target, file) == AddResult::Failed)
                break;
        }
        if (package)
            FillHelpFilesList(static_cast<TreeNode*>(package->HelpNode));
        break;
    // A selected file stands for its group: the files go into its parent, so selecting a source
    // file adds the new files beside it.
    case nkSourceFile:
    case nkCompiledFile:
        target = target->parent;
        [[fallthrough]];
    case nkMainFileGroup:
    case nkOtherFilesGroup: {
        if (!package)
            return;
        if (!m_openDialog.chooseNew(LibraryFileFilter, this))
            return;
        for (const QString& file : m_openDialog.files()) {
            // One file with a rejected extension ends the whole command after an error box,
            // skipping the dialog-folder update and updateActions; files added before it stay.
            if (!TreeCommands::IsLibraryFileAccepted(file, package->Compiler.SourceExt, package->Compiler.LibraryExt)) {
                MessageBox::error(
                    QStringLiteral("Invalid file format '") + QFileInfo(file).fileName() + QStringLiteral("'"), this);
                return;
            }
            if (AddLibraryFileNode(target, file, true, nullptr) == AddResult::Failed)
                break;
        }
        break;
    }
    // Other node kinds ignore the command.
    default:
        return;
    }
    // Remembers the folder of the chosen file as the starting folder for the next open dialog.
    m_openDialog.setInitialDir(folderOfFile(m_openDialog.fileName()));
    updateActions();
}

void MainWindow::actAddFolderExecute()
{
    AddFolderToNode();
}

void MainWindow::AddFolderToNode()
{
    TreeNode* node = m_packageTree->firstSelectedNode();
    // Only example groups and example folders take a folder.
    if (!node || (node->data->Kind != nkExamplesGroup && node->data->Kind != nkExampleFolder))
        return;
    if (!m_folderDialog.execute(this))
        return;
    const QString folder = m_folderDialog.fileName();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        MessageBox::error(QStringLiteral("Specified directory does not exist."), this);
        return;
    }
    {
        WaitCursor wait;
        AddExampleFolder(node, folder);
        m_packageTree->expandNode(node);
        if (TLibraryPackage* package = node->data->Package)
            FillExamplesList(static_cast<TreeNode*>(package->ExamplesNode));
    }
    updateActions();
}

void MainWindow::actNewFolderExecute()
{
    AddNewFolder();
}

TreeNode* MainWindow::AddNewFolder()
{
    TreeNode* parent = m_packageTree->firstSelectedNode();
    if (!parent || (parent->data->Kind != nkExamplesGroup && parent->data->Kind != nkExampleFolder))
        return nullptr;
    TreeNode* node = nullptr;
    // AddDataNode returns the new node's data and sets node through the out parameter; null means
    // nothing was added.
    TBasicNodeData* d = AddDataNode(parent, &node);
    if (!d)
        return nullptr;
    d->Kind = nkExampleFolder;
    QString caption;
    MakeUniqueCaption(node, QStringLiteral("NewFolder"), caption);
    d->Caption = caption;
    // Directly under the examples group the path is the examples prefix plus the caption; under a
    // folder it is the parent's path, a backslash and the caption, e.g. parent "X\Demo" gives
    // "X\Demo\NewFolder".
    d->Path = parent->data->Kind == nkExamplesGroup ? QLatin1String(PackageFileFormat::ExamplesPrefix) + caption
                                                    : parent->data->Path + QLatin1Char('\\') + caption;
    d->Package = parent->data->Package;

    // The folder comes first: a node for a folder the file system refused would stand for nothing.
    if (TLibraryPackage* package = d->Package) {
        const QString folder = PackageFilePath(package, d->Path);
        // An empty resolved path is reported as EINVAL, so it takes the same error path as a
        // failed CreateFolder.
        const int code = folder.isEmpty() ? EINVAL : CreateFolder(folder);
        if (code != 0) {
            MessageBox::error(QStringLiteral("Can not create folder '") + caption + QStringLiteral("': ")
                    + SystemErrorText(code) + QLatin1Char('.'),
                this);
            m_treeModel->deleteNode(node);
            return nullptr;
        }
    }
    m_treeModel->nodeChanged(node);

    // Only the new node stays selected and its caption opens for editing, so the default name can
    // be replaced at once.
    m_packageTree->selectionModel()->clearSelection();
    m_packageTree->expandNode(parent);
    m_packageTree->selectOnly(node);
    m_packageTree->startEditing(node);

    if (CurrentPackage)
        CurrentPackage->SetModified(true);
    updateActions();
    return node;
}

void MainWindow::actNewLibraryExecute()
{
    TLibraryPackage* package = CurrentPackage;
    if (!package)
        return;
    // The first three children of the new library node are taken below as the dependency, main
    // file and other files groups and linked into the library.
    TreeNode* node = CreateLibraryNode(static_cast<TreeNode*>(package->LibrariesNode));
    if (!node)
        return;
    QString name;
    MakeUniqueCaption(node, QStringLiteral("NewLib"), name);
    TLibrary* library = package->AddLibrary(name);
    if (!library) {
        // The tree and the library list disagree about the names; a node without its library
        // would stand for nothing.
        m_treeModel->deleteNode(node);
        return;
    }
    // The caption is taken from the library, so tree and library list show the same name.
    node->data->Caption = library->Name;
    library->LibraryNode = node;
    library->DependencyNode = node->child(0);
    library->MainFileNode = node->child(1);
    library->OtherFilesNode = node->child(2);
    m_treeModel->nodeChanged(node);

    m_packageTree->selectionModel()->clearSelection();
    m_packageTree->selectOnly(node);
    m_packageTree->expandNode(node);
    m_packageTree->setFocus();
    m_packageTree->startEditing(node);
    package->SetModified(true);
    updateActions();
}

void MainWindow::actRemoveExecute()
{
    RemoveSelectedNodes(true);
}

void MainWindow::RemoveSelectedNodes(bool Confirm)
{
    const QList<TreeNode*> selected = m_packageTree->selectedNodes();
    // Nothing is removed while the window is busy.
    if (selected.isEmpty() || m_busy.isBusy())
        return;
    // The question depends only on the first selected node's kind; an empty question blocks the
    // whole selection.
    const QString question = TreeCommands::RemovalQuestion(selected.first()->data->Kind);
    if (question.isEmpty()) {
        MessageBox::confirmation(QStringLiteral("This node can not be deleted."), MessageBox::Buttons::Ok, this);
        return;
    }
    if (Confirm && MessageBox::confirmation(question, MessageBox::Buttons::YesNo, this) != MessageBox::Answer::Yes)
        return;

    TreeNode* toSelect = nullptr;
    {
        // The busy mode stays set for the whole removal and the view stops repainting until every
        // node is handled.
        BusyScope busy(m_busy, bmRemovingNodes);
        m_packageTree->setUpdatesEnabled(false);
        try {
            for (TreeNode* node : selected) {
                // A selected node may be gone already because an earlier selected ancestor was
                // deleted or its package closed.
                if (!m_treeModel->owns(node))
                    continue;
                // The node to select afterwards is the next sibling, else the previous one, else
                // the parent unless the parent is the root; removing a group's only child selects
                // the group.
                toSelect = node->nextSibling();
                if (!toSelect)
                    toSelect = node->previousSibling();
                if (!toSelect && node->parent && node->parent->parent)
                    toSelect = node->parent;
                // Package nodes are closed instead of deleted; a non-zero result from ClosePackage
                // keeps that package node as the one to select.
                if (node->data->Kind == nkPackage) {
                    if (ClosePackage(node->data->Package, true, false) != 0)
                        toSelect = node;
                    continue;
                }
                // The selection must not make a half-removed node's package or library current.
                m_suppressStateChange = true;
                VisitRemovedSubtree(m_treeModel, node, 1);
                m_treeModel->deleteNode(node);
                m_suppressStateChange = false;
            }
        } catch (...) {
            // An exception ends the loop; the flag is reset so later selection changes update
            // state again, and any remaining nodes stay.
            m_suppressStateChange = false;
        }
        // Clearing the selection is done with state changes suppressed as well.
        m_suppressStateChange = true;
        m_packageTree->selectionModel()->clearSelection();
        m_suppressStateChange = false;
        // The candidate is selected only if the model still holds it and it is not the root.
        if (toSelect && m_treeModel->owns(toSelect) && toSelect->parent)
            m_packageTree->selectOnly(toSelect);
        m_packageTree->setUpdatesEnabled(true);
    }
    updateActions();
}

void MainWindow::actRenameExecute()
{
    if (TreeNode* node = m_packageTree->firstSelectedNode())
        m_packageTree->startEditing(node);
}

void MainWindow::actSetLibraryAliasExecute()
{
    // An alias is set by editing the node's caption, as for Rename.
    actRenameExecute();
}

void MainWindow::actAddLibDependencyExecute()
{
    TLibrary* library = SelectedLibrary();
    if (!library)
        return;
    // A library needs at least one device before it can get a dependency.
    if (library->Devices.isEmpty()) {
        MessageBox::warning(QStringLiteral("You can not add library dependency if you have not selected none of the "
                                           "devices for this library.\r\nPlease select at least one device and than "
                                           "try to add library dependency."),
            MessageBox::Buttons::Ok, this);
        return;
    }
    TLibraryPackage* package = CurrentPackage;
    if (showDependencyDialog)
        showDependencyDialog(package);
    // The dialog may have changed or dropped the package's libraries.
    library = SelectedLibrary();
    if (!library)
        return;
    auto* group = static_cast<TreeNode*>(library->DependencyNode);
    // The dependency group's children are rebuilt from the library's Dependencies, copied first; a
    // group the model no longer holds is left alone.
    if (group && m_treeModel->owns(group)) {
        m_treeModel->deleteChildren(group);
        const QStringList names = library->Dependencies;
        for (const QString& name : names)
            AddDependencyNode(group, name, library);
    }
    package->SetModified(true);
    updateActions();
}

void MainWindow::actOpenItemExecute()
{
    TreeNode* node = m_packageTree->firstSelectedNode();
    if (!node || !node->data->Package)
        return;
    const QString file = PackageFilePath(node->data->Package, node->data->Path);
    // Refuse stops silently, Ask opens only after a Yes, and Open goes straight to the desktop
    // opener.
    switch (TreeCommands::OpenVerdictFor(file)) {
    case TreeCommands::OpenVerdict::Refuse:
        return;
    case TreeCommands::OpenVerdict::Ask:
        if (MessageBox::confirmation(TreeCommands::RunQuestion(file), MessageBox::Buttons::YesNo, this)
            != MessageBox::Answer::Yes)
            return;
        break;
    case TreeCommands::OpenVerdict::Open:
        break;
    }
    if (openFileWithDesktop)
        openFileWithDesktop(file);
}
