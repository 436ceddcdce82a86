/*
 * Holds the package tree's commands and the rules that PackageTreeView and PackageTreeModel call
 * back into. The constructor installs focus, edit, drag and drop rules into the view and a rename
 * hook into the model, and it listens to the view's selection model and Delete key. Most commands
 * change package data first (disk, library lists), then the tree nodes through the model, then
 * mark the package modified and call TreeHost::refreshActions. The host supplies the current
 * package, dialogs, busy state and detail pages. m_suppressStateChange is set around node
 * deletions so selectionChanged ignores the selection changes they cause.
 */
#include "app/tree/TreeActions.h"

#include "app/BusyState.h"
#include "app/MessageBox.h"
#include "app/dependencies/DependencyDialog.h"
#include "app/devices/DeviceListOps.h"
#include "app/tree/PackageTree.h"
#include "app/tree/PackageTreeModel.h"
#include "app/tree/PackageTreeView.h"
#include "app/tree/TreeCommands.h"
#include "app/tree/TreeHost.h"
#include "app/tree/TreeRules.h"
#include "app/widgets/WaitCursor.h"
#include "model/FileHelpers.h"
#include "model/LibraryPackage.h"
#include "model/PackageFileFormat.h"
#include "model/PackagePath.h"
#include "model/TextHelpers.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <functional>

namespace {

// Gives the absolute folder with a trailing slash, for example "/home/x/lib.pas" gives "/home/x/".
// An empty name gives an empty string.
QString folderOfFile(const QString& fileName)
{
    return fileName.isEmpty() ? QString() : QFileInfo(fileName).absolutePath() + QLatin1Char('/');
}

} // namespace

TreeActions::TreeActions(TreeHost& host, PackageTreeView* tree, PackageTreeModel* model, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_tree(tree)
    , m_model(model)
{
    setObjectName(QStringLiteral("treeActions"));
    m_tree->focusChanging = [this](TreeNode* node) { return focusChanging(node); };
    m_tree->editingAllowed = [this](TreeNode* node) { return editingAllowed(node); };
    // Only packages, libraries, source and compiled files and dependencies can be dragged; groups,
    // folders, example and help files cannot.
    m_tree->dragAllowed = [](TreeNode* node) {
        const int kind = node->data->Kind;
        return kind == nkPackage || kind == nkLibrary || kind == nkSourceFile || kind == nkCompiledFile
            || kind == nkDependency;
    };
    m_tree->dragDrop = [this](TreeNode* dragged, TreeNode* target, PackageTreeView::DropMode mode) {
        dropNode(dragged, target, int(mode));
    };
    m_model->onNewText = [this](TreeNode* node, const QString& text) { renameNode(node, text); };
    // This connects to the selection model the view has now. The view's model must therefore be
    // set before this object is built, since setPackageModel deletes the old selection model.
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionChanged(); });
    connect(m_tree, &PackageTreeView::deletePressed, this, [this] { RemoveSelectedNodes(true); });
    // Both hooks start out as the real dependency dialog and the desktop opener, and the actions
    // call them only when they are set.
    showDependencyDialog = ShowDependencyDialog;
    openFileWithDesktop
        = [](const QString& fileName) { return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)); };
}

TLibraryPackage* TreeActions::current() const
{
    return m_host.currentPackage();
}

// Refuses every move while busy. Null nodes, top-level nodes, nodes without a package and nodes
// whose package has a compiler name are allowed. A node of a package without a compiler is refused
// with a message, and when that package is the current one the host is also asked to choose a
// compiler.
bool TreeActions::focusChanging(TreeNode* NewNode)
{
    if (m_host.busyState().isBusy())
        return false;
    if (!NewNode || NewNode->isTopLevel())
        return true;
    TLibraryPackage* package = NewNode->data->Package;
    if (!package || !package->GetCompilerName().isEmpty())
        return true;
    if (package == current()) {
        MessageBox::information(QStringLiteral("Select target compiler to continue."), m_host.dialogParent());
        m_host.askForCompiler();
    } else {
        MessageBox::information(QStringLiteral("Target compiler for this package is not selected.\r\n"
                                               "Click on main package node and select target compiler to continue."),
            m_host.dialogParent());
    }
    return false;
}

// Ignored while nodes are being deleted. With one node selected, that node's package becomes
// current and CurrentLibrary is set from the node's place in the tree; with several selected,
// their captions are shown; with none, the pages are hidden.
void TreeActions::selectionChanged()
{
    if (m_suppressStateChange)
        return;
    const QList<TreeNode*> nodes = m_tree->selectedNodes();
    if (nodes.size() == 1) {
        TreeNode* node = nodes.first();
        TBasicNodeData* d = node->data.get();
        if (d->Package != current()) {
            m_host.setCurrentPackage(d->Package);
            m_tree->viewport()->update();
        }
        if (!current())
            return;
        // Reset first, so a node outside any library leaves no library selected.
        current()->CurrentLibrary = -1;
        int index = -1;
        switch (d->Kind) {
        case nkLibrary:
            index = node->index();
            break;
        case nkSourceFile:
        case nkCompiledFile:
        case nkDependency:
            // Files and dependencies sit two levels under their library (library, group, node), so
            // the library is the grandparent. The library node's row is then used as its position
            // in Libraries.
            if (node->parent && node->parent->parent)
                index = node->parent->parent->index();
            break;
        case nkDependencyGroup:
        case nkMainFileGroup:
        case nkOtherFilesGroup:
            if (node->parent)
                index = node->parent->index();
            break;
        default:
            break;
        }
        // A row beyond the library list leaves CurrentLibrary at -1.
        if (index >= 0 && index < int(current()->Libraries.size()))
            current()->CurrentLibrary = index;
        m_host.showNodePage(node);
    } else if (nodes.size() > 1) {
        QStringList captions;
        for (TreeNode* n : nodes)
            captions.append(n->data->Caption);
        m_host.showSelectedCaptions(captions);
    } else if (current()) {
        m_host.hideNodePages();
    }
    m_host.refreshActions();
}

bool TreeActions::editingAllowed(TreeNode* Node) const
{
    if (!Node || m_tree->selectedNodes().size() != 1 || !m_host.compilerChosen() || m_host.busyState().isBusy())
        return false;
    // parentKind is -1 for top-level nodes, whose parent is the root.
    const int parentKind = Node->parent && Node->parent->parent ? Node->parent->data->Kind : -1;
    const int parentCount = Node->parent ? Node->parent->childCount() : 0;
    return TreeRules::editingAllowedFor(Node->data->Kind, parentKind, parentCount);
}

// Runs when the model accepts an edited caption. Nodes of any package other than the current one
// are ignored. Files and folders are renamed on disk before any list or node changes.
void TreeActions::renameNode(TreeNode* Node, const QString& NewText)
{
    if (!Node || !current() || Node->data->Package != current())
        return;
    TBasicNodeData* d = Node->data.get();
    if (d->Kind != nkPackage) {
        // Sibling captions must be unique for every kind except packages.
        TreeNode* same = FindChildNode(Node->parent, NewText);
        if (same && same != Node) {
            MessageBox::error(QStringLiteral("Duplicated node name detected '") + NewText
                    + QStringLiteral("'! Please choose another one."),
                m_host.dialogParent());
            return;
        }
    }
    // Captions of files and folders become names on disk: a path separator or ".." would move the
    // file out of its folder.
    const bool onDisk
        = d->Kind == nkExampleFile || d->Kind == nkHelpFile || d->Kind == nkExampleFolder || d->Kind == nkSourceFile;
    if (onDisk && !TreeRules::isSafeFileCaption(NewText)) {
        MessageBox::error(QStringLiteral("Invalid file name '") + NewText + QStringLiteral("'"), m_host.dialogParent());
        return;
    }
    if (onDisk && !IsStorableName(NewText, QStringLiteral("Can not rename '") + d->Caption + QStringLiteral("'.")))
        return;
    // True when the entry now has the new name on disk; a failure is told with its cause, and the
    // node, the package's lists and the disk stay as they were.
    auto move = [this, d, &NewText](const QString& from, const QString& to) {
        const QString a = PackageFilePath(current(), from);
        QString b = PackageFilePath(current(), to);
        // An empty path from PackageFilePath counts as EINVAL, so the message still names a cause.
        int code = a.isEmpty() || b.isEmpty() ? EINVAL : 0;
        // Package paths ignore letter case, so a new name that differs only in case resolves to the
        // file itself: it is renamed to the new spelling in the same folder.
        if (code == 0 && IsSamePath(a, b)) {
            b = QFileInfo(a).absolutePath() + QLatin1Char('/') + NewText;
            // The new spelling equals the old path, so there is nothing to rename.
            if (b == a)
                return true;
        }
        if (code == 0)
            code = RenameEntry(a, b);
        if (code != 0)
            MessageBox::error(QStringLiteral("Can not rename '") + d->Caption + QStringLiteral("': ")
                    + SystemErrorText(code) + QLatin1Char('.'),
                m_host.dialogParent());
        return code == 0;
    };
    switch (d->Kind) {
    case nkPackage:
        current()->SetName(NewText);
        m_host.showPackageName(NewText);
        break;
    case nkLibrary:
        // CurrentLibrary was set from this same single selected node by selectionChanged. When it
        // is out of range, the node's own library is looked up instead.
        if (current()->CurrentLibrary >= 0 && current()->CurrentLibrary < int(current()->Libraries.size()))
            current()->Libraries[size_t(current()->CurrentLibrary)]->Name = NewText;
        else if (TLibrary* library = GetNodeLibrary(Node))
            library->Name = NewText;
        break;
    case nkExampleFile:
    case nkHelpFile: {
        // The old name on disk is the folder part of Path plus the caption, so the caption must
        // match the last part of Path.
        const QString dir = PackagePathFolder(d->Path);
        if (!move(dir + d->Caption, dir + NewText))
            return;
        QStringList& list = d->Kind == nkExampleFile ? current()->ExampleFiles : current()->HelpFiles;
        const qsizetype i = list.indexOf(d->Path);
        // The list entry is replaced in place, which keeps its order. Path is updated even when
        // the list does not hold it.
        if (i >= 0)
            list[i] = dir + NewText;
        d->Path = dir + NewText;
        break;
    }
    case nkExampleFolder: {
        const QString dir = PackagePathFolder(d->Path);
        if (!move(dir + d->Caption, dir + NewText))
            return;
        const QString oldCaption = d->Caption;
        // Works through the subtree children first. It strips dir and replaces the first
        // occurrence of the old caption in the rest. Example: dir "X\", old "Old", new "New",
        // child "X\Old\a.txt" gives rel "Old\a.txt", then "New\a.txt", then "X\New\a.txt".
        std::function<void(TreeNode*)> update = [&](TreeNode* n) {
            for (auto& child : n->children)
                update(child.get());
            QString rel = n->data->Path.mid(dir.size());
            const qsizetype at = rel.indexOf(oldCaption);
            if (at >= 0)
                rel.replace(at, oldCaption.size(), NewText);
            // Only example files have a package list entry; subfolders change only their Path.
            if (n->data->Kind == nkExampleFile) {
                const qsizetype i = current()->ExampleFiles.indexOf(n->data->Path);
                if (i >= 0)
                    current()->ExampleFiles[i] = dir + rel;
            }
            n->data->Path = dir + rel;
        };
        d->Path = dir + NewText;
        for (auto& child : Node->children)
            update(child.get());
        break;
    }
    case nkSourceFile: {
        TLibrary* library = GetNodeLibrary(Node);
        const QString dir = PackagePathFolder(d->Path);
        // The library is looked up before the disk rename, so a node without a library changes
        // nothing.
        if (!library || !move(dir + d->Caption, dir + NewText))
            return;
        const qsizetype i = library->Files.indexOf(d->Path);
        if (i >= 0) {
            library->Files[i] = dir + NewText;
            // When the renamed file is the library's main file, MainFile takes the new base name.
            if (Node->parent->data->Kind == nkMainFileGroup)
                library->MainFile = PackagePathBaseName(NewText);
        }
        d->Path = dir + NewText;
        break;
    }
    default:
        return;
    }
    // Only kinds that finished their changes reach this point; the default case has already
    // returned.
    d->Caption = NewText;
    m_model->nodeChanged(Node);
    current()->SetModified(true);
    m_host.refreshActions();
}

// Mode arrives as PackageTreeView::DropMode and is cast to TreeRules::DropMode, so both enums must
// list Above, On and Below in the same order. Only Below places the node after the target in the
// tree; Above and On place it before.
void TreeActions::dropNode(TreeNode* Dragged, TreeNode* Target, int Mode)
{
    if (!Dragged || !Target || Dragged->parent != Target->parent || Dragged == Target)
        return;
    const auto mode = TreeRules::DropMode(Mode);
    const bool after = mode == TreeRules::DropMode::Below;
    TLibraryPackage* package = Target->data->Package;
    switch (Target->data->Kind) {
    case nkLibrary: {
        if (!current() || package != current())
            return;
        auto& libs = package->Libraries;
        QStringList names;
        for (const auto& l : libs)
            names.append(l->Name);
        const int from = Dragged->index();
        // The rule may ask the user a yes/no question through the warning callback. A negative
        // result refuses the drop.
        const int insertAt = TreeRules::libraryDropIndex(
            from, Target->index(), mode, names, [&libs](int i) { return libs[size_t(i)]->Dependencies; },
            [this](const QString& text) {
                return MessageBox::warning(text, MessageBox::Buttons::YesNo, m_host.dialogParent())
                    == MessageBox::Answer::Yes;
            });
        if (insertAt < 0)
            return;
        // The library leaves the vector before the erase, so the erase does not destroy it.
        std::unique_ptr<TLibrary> taken = std::move(libs[size_t(from)]);
        libs.erase(libs.begin() + from);
        libs.insert(libs.begin() + insertAt, std::move(taken));
        // The selected library stays the same library, wherever it now stands.
        package->CurrentLibrary = TreeRules::indexAfterMove(package->CurrentLibrary, from, insertAt);
        package->SetModified(true);
        break;
    }
    case nkSourceFile:
    case nkCompiledFile: {
        TLibrary* library = GetNodeLibrary(Dragged);
        if (!library || !package)
            return;
        // Files are matched by path, dependencies below by caption.
        TreeRules::moveListEntry(library->Files, Dragged->data->Path, Target->data->Path, mode);
        package->SetModified(true);
        break;
    }
    case nkDependency: {
        TLibrary* library = GetNodeLibrary(Dragged);
        if (!library || !package)
            return;
        TreeRules::moveListEntry(library->Dependencies, Dragged->data->Caption, Target->data->Caption, mode);
        package->SetModified(true);
        break;
    }
    // Other kinds, packages among them, change only the order of the tree.
    default:
        break;
    }
    // The tree is reordered after the data, so both show the same order.
    m_model->moveNode(Dragged, Target, after);
    m_host.refreshActions();
}

void TreeActions::actAddFilesExecute()
{
    TreeNode* target = m_tree->firstSelectedNode();
    if (!target)
        return;
    TLibraryPackage* package = target->data->Package;
    // Asks for files and adds each with add, up to the first that fails; false where none were chosen.
    const auto addChosen = [&](const char* filter, auto add) {
        if (!m_host.openDialog().chooseNew(QString::fromLatin1(filter), m_host.dialogParent()))
            return false;
        for (const QString& file : m_host.openDialog().files()) {
            if (add(file) == AddResult::Failed)
                break;
        }
        return true;
    };
    switch (target->data->Kind) {
    case nkExamplesGroup:
    case nkExampleFolder:
        if (!addChosen(TreeCommands::ExampleFilesFilter,
                [&](const QString& file) { return AddExampleFileNode(target, file); }))
            return;
        if (package)
            m_host.fillExamplesList(static_cast<TreeNode*>(package->ExamplesNode));
        break;
    case nkHelpGroup:
        if (!addChosen(
                TreeCommands::HelpFilesFilter, [&](const QString& file) { return AddHelpFileNode(target, file); }))
            return;
        if (package)
            m_host.fillHelpFilesList(static_cast<TreeNode*>(package->HelpNode));
        break;
    case nkSourceFile:
    case nkCompiledFile:
        // A file node adds to its own group.
        target = target->parent;
        [[fallthrough]];
    case nkMainFileGroup:
    case nkOtherFilesGroup: {
        if (!package)
            return;
        if (!m_host.openDialog().chooseNew(m_host.libraryFileFilter(), m_host.dialogParent()))
            return;
        for (const QString& file : m_host.openDialog().files()) {
            // One file with the wrong extension stops the rest. Earlier files stay added, and the
            // dialog's folder is not updated.
            if (!TreeCommands::IsLibraryFileAccepted(file, package->Compiler.SourceExt, package->Compiler.LibraryExt)) {
                MessageBox::error(
                    QStringLiteral("Invalid file format '") + QFileInfo(file).fileName() + QStringLiteral("'"),
                    m_host.dialogParent());
                return;
            }
            if (AddLibraryFileNode(target, file, true, nullptr) == AddResult::Failed)
                break;
        }
        break;
    }
    default:
        return;
    }
    // The next dialog opens in the folder of the last chosen file.
    m_host.openDialog().setInitialDir(folderOfFile(m_host.openDialog().fileName()));
    m_host.refreshActions();
}

void TreeActions::actAddFolderExecute()
{
    AddFolderToNode();
}

// Works only on the examples group or an example folder. The wait cursor covers the copy and the
// list refill, and it is restored before refreshActions.
void TreeActions::AddFolderToNode()
{
    TreeNode* node = m_tree->firstSelectedNode();
    if (!node || (node->data->Kind != nkExamplesGroup && node->data->Kind != nkExampleFolder))
        return;
    if (!m_folderDialog.execute(m_host.dialogParent()))
        return;
    const QString folder = m_folderDialog.fileName();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        MessageBox::error(QStringLiteral("Specified directory does not exist."), m_host.dialogParent());
        return;
    }
    {
        WaitCursor wait;
        AddExampleFolder(node, folder);
        m_tree->expandNode(node);
        if (TLibraryPackage* package = node->data->Package)
            m_host.fillExamplesList(static_cast<TreeNode*>(package->ExamplesNode));
    }
    m_host.refreshActions();
}

void TreeActions::actNewFolderExecute()
{
    AddNewFolder();
}

// Builds the node first under a unique "NewFolder" caption. Its path is the examples prefix plus
// the caption under the group, or the parent's path plus a backslash and the caption under a
// folder. Without a package no folder is created on disk.
TreeNode* TreeActions::AddNewFolder()
{
    TreeNode* parent = m_tree->firstSelectedNode();
    if (!parent || (parent->data->Kind != nkExamplesGroup && parent->data->Kind != nkExampleFolder))
        return nullptr;
    TreeNode* node = nullptr;
    TBasicNodeData* d = AddDataNode(parent, &node);
    if (!d)
        return nullptr;
    d->Kind = nkExampleFolder;
    QString caption;
    MakeUniqueCaption(node, QStringLiteral("NewFolder"), caption);
    d->Caption = caption;
    d->Path = parent->data->Kind == nkExamplesGroup ? QLatin1String(PackageFileFormat::ExamplesPrefix) + caption
                                                    : parent->data->Path + QLatin1Char('\\') + caption;
    d->Package = parent->data->Package;

    // The folder comes first: a node for a folder the file system refused would stand for nothing.
    if (TLibraryPackage* package = d->Package) {
        const QString folder = PackageFilePath(package, d->Path);
        const int code = folder.isEmpty() ? EINVAL : CreateFolder(folder);
        if (code != 0) {
            MessageBox::error(QStringLiteral("Can not create folder '") + caption + QStringLiteral("': ")
                    + SystemErrorText(code) + QLatin1Char('.'),
                m_host.dialogParent());
            m_model->deleteNode(node);
            return nullptr;
        }
    }
    m_model->nodeChanged(node);

    m_tree->selectionModel()->clearSelection();
    m_tree->expandNode(parent);
    m_tree->selectOnly(node);
    // The editor opens at once, and its new caption goes through renameNode, which renames the
    // folder on disk.
    m_tree->startEditing(node);

    if (current())
        current()->SetModified(true);
    m_host.refreshActions();
    return node;
}

void TreeActions::actNewLibraryExecute()
{
    TLibraryPackage* package = current();
    if (!package)
        return;
    // The new node's first three children are taken to be the dependency, main file and other
    // files groups, in that order.
    TreeNode* node = CreateLibraryNode(static_cast<TreeNode*>(package->LibrariesNode));
    if (!node)
        return;
    QString name;
    MakeUniqueCaption(node, QStringLiteral("NewLib"), name);
    TLibrary* library = package->AddLibrary(name);
    if (!library) {
        // The tree and the library list disagree about the names; a node without its library
        // would stand for nothing.
        m_model->deleteNode(node);
        return;
    }
    // The caption is taken from the library's stored name.
    node->data->Caption = library->Name;
    library->LibraryNode = node;
    library->DependencyNode = node->child(0);
    library->MainFileNode = node->child(1);
    library->OtherFilesNode = node->child(2);
    m_model->nodeChanged(node);

    m_tree->selectionModel()->clearSelection();
    m_tree->selectOnly(node);
    m_tree->expandNode(node);
    m_tree->setFocus();
    m_tree->startEditing(node);
    package->SetModified(true);
    m_host.refreshActions();
}

void TreeActions::actRemoveExecute()
{
    RemoveSelectedNodes(true);
}

// The question and whether removal is possible at all depend only on the first selected node's
// kind. The busy scope makes the view refuse input while nodes go, and repainting is paused.
void TreeActions::RemoveSelectedNodes(bool Confirm)
{
    const QList<TreeNode*> selected = m_tree->selectedNodes();
    if (selected.isEmpty() || m_host.busyState().isBusy())
        return;
    const QString question = TreeCommands::RemovalQuestion(selected.first()->data->Kind);
    if (question.isEmpty()) {
        MessageBox::confirmation(
            QStringLiteral("This node can not be deleted."), MessageBox::Buttons::Ok, m_host.dialogParent());
        return;
    }
    if (Confirm
        && MessageBox::confirmation(question, MessageBox::Buttons::YesNo, m_host.dialogParent())
            != MessageBox::Answer::Yes)
        return;

    TreeNode* toSelect = nullptr;
    {
        BusyScope busy(m_host.busyState(), bmRemovingNodes);
        m_tree->setUpdatesEnabled(false);
        try {
            for (TreeNode* node : selected) {
                // A node removed along with an earlier one is skipped.
                if (!m_model->owns(node))
                    continue;
                // The next selection is the next sibling, else the previous one, else the parent
                // unless the parent is the root. Only the last processed node's choice is used.
                toSelect = node->nextSibling();
                if (!toSelect)
                    toSelect = node->previousSibling();
                if (!toSelect && node->parent && node->parent->parent)
                    toSelect = node->parent;
                if (node->data->Kind == nkPackage) {
                    // A package is closed through the host. A nonzero result means it stays, so it
                    // stays selected.
                    if (m_host.closePackage(node->data->Package, true, false) != 0)
                        toSelect = node;
                    continue;
                }
                // The selection must not make a half-removed node's package or library current.
                m_suppressStateChange = true;
                VisitRemovedSubtree(m_model, node, 1);
                m_model->deleteNode(node);
                m_suppressStateChange = false;
            }
        } catch (...) {
            m_suppressStateChange = false;
        }
        // Clearing the selection is suppressed too, so no page or current package changes before
        // the new selection is made.
        m_suppressStateChange = true;
        m_tree->selectionModel()->clearSelection();
        m_suppressStateChange = false;
        // The chosen node may have been deleted by a later iteration, and owns filters that out.
        if (toSelect && m_model->owns(toSelect) && toSelect->parent)
            m_tree->selectOnly(toSelect);
        m_tree->setUpdatesEnabled(true);
    }
    m_host.refreshActions();
}

void TreeActions::actRenameExecute()
{
    if (TreeNode* node = m_tree->firstSelectedNode())
        m_tree->startEditing(node);
}

void TreeActions::actSetLibraryAliasExecute()
{
    actRenameExecute();
}

void TreeActions::actAddLibDependencyExecute()
{
    // The current package's current library is used, as set by selectionChanged.
    TLibrary* library = CurrentLibraryOf(current());
    if (!library)
        return;
    if (library->Devices.isEmpty()) {
        MessageBox::warning(QStringLiteral("You can not add library dependency if you have not selected none of the "
                                           "devices for this library.\r\nPlease select at least one device and than "
                                           "try to add library dependency."),
            MessageBox::Buttons::Ok, m_host.dialogParent());
        return;
    }
    TLibraryPackage* package = current();
    if (showDependencyDialog)
        showDependencyDialog(package);
    // The dialog may have changed or dropped the package's libraries.
    library = CurrentLibraryOf(current());
    if (!library)
        return;
    auto* group = static_cast<TreeNode*>(library->DependencyNode);
    if (group && m_model->owns(group)) {
        m_model->deleteChildren(group);
        // Iterates over a copy, so the loop is unaffected by any change AddDependencyNode makes to
        // library->Dependencies.
        const QStringList names = library->Dependencies;
        for (const QString& name : names)
            AddDependencyNode(group, name, library);
    }
    package->SetModified(true);
    m_host.refreshActions();
}

void TreeActions::actOpenItemExecute()
{
    TreeNode* node = m_tree->firstSelectedNode();
    if (!node || !node->data->Package)
        return;
    const QString file = PackageFilePath(node->data->Package, node->data->Path);
    // Refuse does nothing, Ask needs a Yes, and Open goes ahead.
    switch (TreeCommands::OpenVerdictFor(file)) {
    case TreeCommands::OpenVerdict::Refuse:
        return;
    case TreeCommands::OpenVerdict::Ask:
        if (MessageBox::confirmation(TreeCommands::RunQuestion(file), MessageBox::Buttons::YesNo, m_host.dialogParent())
            != MessageBox::Answer::Yes)
            return;
        break;
    case TreeCommands::OpenVerdict::Open:
        break;
    }
    if (openFileWithDesktop)
        openFileWithDesktop(file);
}

void TreeActions::deletePackageNodes(TreeNode* Root)
{
    // The selection handler must not make the package current while its nodes go.
    m_suppressStateChange = true;
    m_model->deleteNode(Root);
    m_tree->selectionModel()->clearSelection();
    m_suppressStateChange = false;
}

// Removes nodes under each library's main and other file groups whose path is no longer in the
// library's Files. Libraries without a main file group are skipped.
void TreeActions::removeDroppedFileNodes(TLibraryPackage* Package)
{
    for (auto& library : Package->Libraries) {
        if (!library->MainFileNode)
            continue;
        for (TreeNodeHandle group : { library->MainFileNode, library->OtherFilesNode }) {
            auto* groupNode = static_cast<TreeNode*>(group);
            if (!groupNode)
                continue;
            TreeNode* node = groupNode->firstChild();
            while (node) {
                // The next sibling is taken before the delete, which destroys node.
                TreeNode* next = node->nextSibling();
                if (IndexOfText(library->Files, node->data->Path) < 0) {
                    VisitRemovedSubtree(m_model, node, 1);
                    m_model->deleteNode(node);
                }
                node = next;
            }
        }
    }
}
