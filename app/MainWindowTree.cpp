/*
 * Builds the main window's package tree from open packages and keeps it in step with their data.
 * ShowPackageInTree turns a loaded package into a package node with libraries, help and examples
 * groups, records those nodes in the package and its libraries, and then makes the package
 * current. SetCurrentPackage passes a change of current package on to the model, the pages and the
 * actions. The vt2 handlers answer the tree view: whether focus may move, which page follows a
 * selection, how a caption edit renames data and files on disk, and how a drop reorders both
 * package lists and nodes. PackageCompilerChanged drops file nodes whose paths left their
 * library's file list.
 */
#include "app/MainWindow.h"
#include "app/MessageBox.h"
#include "app/devices/DeviceSearches.h"
#include "app/devices/DevicesPage.h"
#include "app/packer/PackerActions.h"
#include "app/tree/PackageTree.h"
#include "app/tree/PackageTreeModel.h"
#include "app/tree/PackageTreeView.h"
#include "app/tree/TreeCommands.h"
#include "app/tree/TreeRules.h"
#include "app/widgets/PageControl.h"
#include "model/CompilerInfo.h"
#include "model/FileHelpers.h"
#include "model/LibraryPackage.h"
#include "model/PackagePath.h"
#include "model/TextHelpers.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <cerrno>
#include <functional>

// Collects the package of each top-level node, in tree order, and skips nodes that carry none.
QList<TLibraryPackage*> MainWindow::openPackages() const
{
    QList<TLibraryPackage*> result;
    for (const auto& root : m_treeModel->root()->children) {
        if (root->data->Package)
            result.append(root->data->Package);
    }
    return result;
}

// Null when no package is current; otherwise it points into the current package, so it is valid
// only while that package lives.
TCompilerInfo* MainWindow::CurrentCompilerInfo() const
{
    return CurrentPackage ? &CurrentPackage->Compiler : nullptr;
}

void MainWindow::SetCurrentPackage(TLibraryPackage* Package)
{
    CurrentPackage = Package;
    m_treeModel->setCurrentPackage(Package);
    // With no package left, the start page or no page is shown, except while the program is
    // closing.
    if (!Package && BusyMode() != bmClosingProgram)
        ShowPage(viewStartPageChecked() ? pgStart : -1);
    ShowPackageInfo(Package);
    updateActions();
}

// Returns 0 on success, 1 when there is no package or building its nodes fails, and 2 when its
// compiler is not in the compiler list.
int MainWindow::ShowPackageInTree(TLibraryPackage* Package)
{
    if (!Package)
        return 1;
    const QString name = Package->GetCompilerName();
    // The lookup ignores case; an empty compiler name is refused even if the list holds an empty
    // entry.
    if (m_compilerList->findText(name, Qt::MatchFixedString) < 0 || name.isEmpty()) {
        MessageBox::error(QStringLiteral("Compiler '") + name
                + QStringLiteral("' is not installed on this computer.\r\nCan not load package."),
            this);
        return 2;
    }
    // Kept so a failed build can restore it, and the current package never refers to a half-built
    // package that the caller will free.
    TLibraryPackage* previous = CurrentPackage;
    PackageTree = m_treeModel;
    TreeNode* root = nullptr;
    try {
        CurrentPackage = Package;
        root = CreatePackageNode();
        // A null root is turned into an exception, so it takes the same cleanup path as any other
        // failure.
        if (!root)
            throw std::runtime_error("no tree");
        Package->PackageNode = root;
        // The package node's children 0 to 2 are the libraries, help and examples groups. Each
        // library node likewise holds its dependency, main file and other files groups as children
        // 0 to 2.
        Package->LibrariesNode = root->child(0);
        Package->HelpNode = root->child(1);
        Package->ExamplesNode = root->child(2);
        // The package node and its three groups all point back at the package, so focus and
        // selection checks can find it from any of them.
        for (TreeNode* n : { root, root->child(0), root->child(1), root->child(2) })
            n->data->Package = Package;
        root->data->Caption = Package->Name;
        // Only packages above version 1 pass true as the rules flag to each file node.
        const bool rules = Package->Version > 1;
        for (auto& library : Package->Libraries) {
            TreeNode* node = CreateLibraryNode(static_cast<TreeNode*>(Package->LibrariesNode));
            node->data->Caption = library->Name;
            library->LibraryNode = node;
            library->DependencyNode = node->child(0);
            library->MainFileNode = node->child(1);
            library->OtherFilesNode = node->child(2);
            const QStringList dependencies = library->Dependencies;
            for (const QString& dependency : dependencies)
                AddDependencyNode(node->child(0), dependency, library.get());
            const QStringList files = library->Files;
            for (const QString& file : files) {
                const QString ext = PackagePathExtension(file).toLower();
                // A file goes to the main file group when its base name matches MainFile, ignoring
                // case, and it is not a .h or .inc file. A header whose base name equals MainFile
                // still goes to other files.
                const bool main = ext != QLatin1String(".h") && ext != QLatin1String(".inc")
                    && PackagePathBaseName(file).compare(library->MainFile, Qt::CaseInsensitive) == 0;
                AddLibraryFileNode(main ? node->child(1) : node->child(2), file, rules, library.get());
            }
        }
        const QStringList help = Package->HelpFiles;
        for (const QString& file : help)
            AddHelpFileNode(static_cast<TreeNode*>(Package->HelpNode), file);
        AddStoredExampleFileNodes(static_cast<TreeNode*>(Package->ExamplesNode), Package->ExampleFiles);
    } catch (...) {
        // The caller frees the package: neither nodes nor the current package may refer to it.
        if (root)
            m_treeModel->deleteNode(root);
        Package->PackageNode = Package->LibrariesNode = Package->HelpNode = Package->ExamplesNode = nullptr;
        CurrentPackage = previous;
        // The model's current package is rolled back as well, since only the CurrentPackage field
        // was restored on the line above.
        m_treeModel->setCurrentPackage(previous);
        return 1;
    }
    // The package becomes current only once its tree is complete, which also refreshes the pages
    // and actions.
    SetCurrentPackage(Package);
    // Whatever the node building did, a freshly shown package starts unmodified.
    Package->SetModified(false);
    // Only the new package is left expanded, down to its libraries group, with its root as the
    // only selection.
    m_packageTree->collapseAll();
    m_packageTree->expandNode(root);
    m_packageTree->expandNode(static_cast<TreeNode*>(Package->LibrariesNode));
    m_packageTree->selectOnly(root);
    m_packageTree->setFocus();
    ShowPage(pgGeneralInfo);
    return 0;
}

// Refuses any focus change while busy. Top-level nodes, nodes without a package and nodes of
// packages with a compiler name may take focus. Any other node is refused and the user is told to
// pick a compiler; the compiler list gets focus when that package is already current.
bool MainWindow::vt2FocusChanging(TreeNode* NewNode)
{
    if (m_busy.isBusy())
        return false;
    if (!NewNode || NewNode->isTopLevel())
        return true;
    TLibraryPackage* package = NewNode->data->Package;
    if (!package || !package->GetCompilerName().isEmpty())
        return true;
    if (package == CurrentPackage) {
        MessageBox::information(QStringLiteral("Select target compiler to continue."), this);
        ShowPage(pgGeneralInfo);
        m_compilerList->setFocus();
    } else {
        MessageBox::information(QStringLiteral("Target compiler for this package is not selected.\r\n"
                                               "Click on main package node and select target compiler to continue."),
            this);
    }
    return false;
}

void MainWindow::vt2StateChange()
{
    if (m_suppressStateChange)
        return;
    // One selected node picks the current package, library and page. Several selected nodes list
    // their captions on the help files page. With none selected, the pages are hidden.
    const QList<TreeNode*> nodes = m_packageTree->selectedNodes();
    if (nodes.size() == 1) {
        TreeNode* node = nodes.first();
        TBasicNodeData* d = node->data.get();
        if (d->Package != CurrentPackage) {
            SetCurrentPackage(d->Package);
            m_packageTree->viewport()->update();
        }
        if (!CurrentPackage)
            return;
        // Reset first, so a node outside any library leaves no library selected.
        CurrentPackage->CurrentLibrary = -1;
        int index = -1;
        // The library index is the node's own for a library node. For a file or dependency it is
        // its grandparent's (library, then group, then item), and for a group it is its parent's.
        // Example: a file under group 1 of library 3 gives index 3.
        switch (d->Kind) {
        case nkLibrary:
            index = node->index();
            break;
        case nkSourceFile:
        case nkCompiledFile:
        case nkDependency:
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
        // An index outside the Libraries vector leaves CurrentLibrary at -1.
        if (index >= 0 && index < int(CurrentPackage->Libraries.size()))
            CurrentPackage->CurrentLibrary = index;
        // The page chosen for a kind depends on whether the compiler's install folder contains
        // this marker text.
        const bool orbit = CurrentPackage->Compiler.InstallFolder.contains(QLatin1String("for OrbitCore"));
        const int page = TreeRules::pageForKind(d->Kind, orbit);
        // A multi-selection renames the help files tab, so a help node gives it back its own
        // title.
        if (d->Kind == nkHelpFile || d->Kind == nkHelpGroup)
            m_pages->setTabText(pgHelpFiles, QStringLiteral("Help Files"));
        if (page >= 0)
            ShowPage(page);
        fillPageForNode(node);
    } else if (nodes.size() > 1) {
        m_helpFilesList->clear();
        for (TreeNode* n : nodes)
            m_helpFilesList->addItem(QStringLiteral("  ") + n->data->Caption);
        m_pages->setTabText(pgHelpFiles, QStringLiteral("Selected items:"));
        ShowPage(pgHelpFiles);
    } else if (CurrentPackage) {
        // With the log or start page on, only the tabs before pgGeneralInfo stay visible;
        // otherwise no page is current.
        if (viewLogChecked() || viewStartPageChecked()) {
            for (int i = pgGeneralInfo; i < m_pages->count(); ++i)
                m_pages->setTabVisible(i, false);
        } else {
            m_pages->setCurrentIndex(-1);
        }
    }
    updateActions();
}

// Editing needs exactly one selected node, a chosen compiler and no busy state; TreeRules decides
// the rest. A node whose parent has no parent of its own reports parent kind -1.
bool MainWindow::vt2Editing(TreeNode* Node) const
{
    if (!Node || m_packageTree->selectedNodes().size() != 1 || m_compilerList->currentIndex() == -1 || m_busy.isBusy())
        return false;
    const int parentKind = Node->parent && Node->parent->parent ? Node->parent->data->Kind : -1;
    const int parentCount = Node->parent ? Node->parent->childCount() : 0;
    return TreeRules::editingAllowedFor(Node->data->Kind, parentKind, parentCount);
}

// Applies a caption edit. Except for the package node, a sibling with the same caption refuses the
// name. Files and folders are first renamed on disk, and only when that succeeds do the package
// lists, node paths and caption change.
void MainWindow::vt2NewText(TreeNode* Node, const QString& NewText)
{
    if (!Node || !CurrentPackage || Node->data->Package != CurrentPackage)
        return;
    TBasicNodeData* d = Node->data.get();
    if (d->Kind != nkPackage) {
        TreeNode* same = FindChildNode(Node->parent, NewText);
        if (same && same != Node) {
            MessageBox::error(QStringLiteral("Duplicated node name detected '") + NewText
                    + QStringLiteral("'! Please choose another one."),
                this);
            return;
        }
    }
    // Captions of files and folders become names on disk: a path separator or ".." would move the
    // file out of its folder.
    const bool onDisk
        = d->Kind == nkExampleFile || d->Kind == nkHelpFile || d->Kind == nkExampleFolder || d->Kind == nkSourceFile;
    if (onDisk && !TreeRules::isSafeFileCaption(NewText)) {
        MessageBox::error(QStringLiteral("Invalid file name '") + NewText + QStringLiteral("'"), this);
        return;
    }
    // True when the entry now has the new name on disk; a failure is told with its cause, and the
    // node, the package's lists and the disk stay as they were.
    auto move = [this, d, &NewText](const QString& from, const QString& to) {
        const QString a = PackageFilePath(CurrentPackage, from);
        QString b = PackageFilePath(CurrentPackage, to);
        // A path that PackageFilePath cannot resolve is reported as EINVAL.
        int code = a.isEmpty() || b.isEmpty() ? EINVAL : 0;
        // Package paths ignore letter case, so a new name that differs only in case resolves to the
        // file itself: it is renamed to the new spelling in the same folder.
        if (code == 0 && IsSamePath(a, b)) {
            // Example: renaming "Main.c" to "main.c" sets b to the folder plus "/main.c". If the
            // spelling is unchanged, b equals a and nothing is done.
            b = QFileInfo(a).absolutePath() + QLatin1Char('/') + NewText;
            if (b == a)
                return true;
        }
        if (code == 0)
            code = RenameEntry(a, b);
        if (code != 0)
            MessageBox::error(QStringLiteral("Can not rename '") + d->Caption + QStringLiteral("': ")
                    + SystemErrorText(code) + QLatin1Char('.'),
                this);
        return code == 0;
    };
    switch (d->Kind) {
    case nkPackage:
        // The name edit is filled with its signals blocked, so no change signal fires back from
        // it.
        CurrentPackage->SetName(NewText);
        {
            const QSignalBlocker blocker(m_packageNameEdit);
            m_packageNameEdit->setText(NewText);
        }
        break;
    case nkLibrary:
        // The current library is preferred; GetNodeLibrary is used only when no valid current
        // library is set.
        if (CurrentPackage->CurrentLibrary >= 0
            && CurrentPackage->CurrentLibrary < int(CurrentPackage->Libraries.size()))
            CurrentPackage->Libraries[size_t(CurrentPackage->CurrentLibrary)]->Name = NewText;
        else if (TLibrary* library = GetNodeLibrary(Node))
            library->Name = NewText;
        break;
    case nkExampleFile:
    case nkHelpFile: {
        const QString dir = PackagePathFolder(d->Path);
        if (!move(dir + d->Caption, dir + NewText))
            return;
        // The list entry is found by its old path; a path missing from the list still updates the
        // node.
        QStringList& list = d->Kind == nkExampleFile ? CurrentPackage->ExampleFiles : CurrentPackage->HelpFiles;
        const qsizetype i = list.indexOf(d->Path);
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
        // Rewrites every path below the renamed folder, children before parents. In the part after
        // the parent folder, the first occurrence of the old caption is replaced. Example: with
        // dir "ex/" and folder "io" renamed "uart", "ex/io/a.c" becomes "ex/uart/a.c". Matching
        // ExampleFiles entries follow the change.
        std::function<void(TreeNode*)> update = [&](TreeNode* n) {
            for (auto& child : n->children)
                update(child.get());
            QString rel = n->data->Path.mid(dir.size());
            const qsizetype at = rel.indexOf(oldCaption);
            if (at >= 0)
                rel.replace(at, oldCaption.size(), NewText);
            if (n->data->Kind == nkExampleFile) {
                const qsizetype i = CurrentPackage->ExampleFiles.indexOf(n->data->Path);
                if (i >= 0)
                    CurrentPackage->ExampleFiles[i] = dir + rel;
            }
            n->data->Path = dir + rel;
        };
        // The folder's own path is set here; update reads each child's old path before it writes
        // the new one.
        d->Path = dir + NewText;
        for (auto& child : Node->children)
            update(child.get());
        break;
    }
    case nkSourceFile: {
        TLibrary* library = GetNodeLibrary(Node);
        const QString dir = PackagePathFolder(d->Path);
        // A source file outside any library is not renamed at all.
        if (!library || !move(dir + d->Caption, dir + NewText))
            return;
        const qsizetype i = library->Files.indexOf(d->Path);
        if (i >= 0) {
            library->Files[i] = dir + NewText;
            // A file in the main file group also sets MainFile to the new base name.
            if (Node->parent->data->Kind == nkMainFileGroup)
                library->MainFile = PackagePathBaseName(NewText);
        }
        d->Path = dir + NewText;
        break;
    }
    default:
        return;
    }
    // Reached only by the kinds handled above; any other kind returned with nothing changed.
    d->Caption = NewText;
    m_treeModel->nodeChanged(Node);
    CurrentPackage->SetModified(true);
    updateActions();
}

// Reorders siblings only, so the drop is ignored unless both nodes share a parent. For libraries,
// files and dependencies, the package's matching list is reordered first. The node is then placed
// beside the target: below it for Below, otherwise above it.
void MainWindow::vt2DragDrop(TreeNode* Dragged, TreeNode* Target, int Mode)
{
    if (!Dragged || !Target || Dragged->parent != Target->parent || Dragged == Target)
        return;
    const auto mode = TreeRules::DropMode(Mode);
    const bool after = mode == TreeRules::DropMode::Below;
    TLibraryPackage* package = Target->data->Package;
    switch (Target->data->Kind) {
    case nkLibrary: {
        if (!CurrentPackage || package != CurrentPackage)
            return;
        auto& libs = package->Libraries;
        QStringList names;
        for (const auto& l : libs)
            names.append(l->Name);
        const int from = Dragged->index();
        // libraryDropIndex gets each library's dependencies and a yes/no warning callback. A
        // negative result cancels the drop and leaves lists and nodes unchanged.
        const int insertAt = TreeRules::libraryDropIndex(
            from, Target->index(), mode, names, [&libs](int i) { return libs[size_t(i)]->Dependencies; },
            [this](const QString& text) {
                return MessageBox::warning(text, MessageBox::Buttons::YesNo, this) == MessageBox::Answer::Yes;
            });
        if (insertAt < 0)
            return;
        // The library object is moved out and back in, so it keeps its address and any links to it
        // remain valid.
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
        // Files are matched by path, while dependencies below are matched by caption.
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
    default:
        break;
    }
    m_treeModel->moveNode(Dragged, Target, after);
    updateActions();
}

void MainWindow::removeNodeFromModel(TreeNode* Node)
{
    // Only visits the subtree; the caller deletes the node itself.
    VisitRemovedSubtree(m_treeModel, Node, 1);
}

void MainWindow::PackageCompilerChanged(TLibraryPackage* Sender, bool LanguageChanged, bool ArchitectureChanged)
{
    // Does nothing unless the language or the architecture changed.
    if (!Sender || (!LanguageChanged && !ArchitectureChanged))
        return;
    for (auto& library : Sender->Libraries) {
        // Libraries without built nodes are skipped.
        if (!library->MainFileNode)
            continue;
        for (TreeNodeHandle group : { library->MainFileNode, library->OtherFilesNode }) {
            auto* groupNode = static_cast<TreeNode*>(group);
            if (!groupNode)
                continue;
            TreeNode* node = groupNode->firstChild();
            while (node) {
                // The next sibling is read before the node may be deleted, so the walk survives
                // the removal.
                TreeNode* next = node->nextSibling();
                // A file node stays only while its path is still in the library's Files list.
                if (IndexOfText(library->Files, node->data->Path) < 0) {
                    removeNodeFromModel(node);
                    m_treeModel->deleteNode(node);
                }
                node = next;
            }
        }
    }
    // The installed packages are reloaded from the compiler's folder and device searches by
    // library are cleared. The devices page is reset only when the architecture changed.
    if (m_packer)
        m_packer->LoadInstalledPackages(Sender->Compiler.InstallFolder);
    m_deviceSearches->ClearSelectByLibraryList();
    if (ArchitectureChanged)
        m_devicesPage->setPackage(Sender);
    updateActions();
}
