/*
 * Builds and grows the package tree, where each added file changes three things together: a node
 * appended through PackageTreeModel, the matching list of the TLibraryPackage or TLibrary (Files,
 * HelpFiles, ExampleFiles, Dependencies) with SetModified, and the working folder, into which
 * files the user picked from outside are copied. Each adder checks its rules first and reports a
 * turned-away file with a message box, so that Refused lets a multi-file command go on while
 * Failed from a copy makes it stop. Package and library nodes are created with a fixed set of
 * group nodes. Example files may bring folder nodes with them, which are built on demand from
 * backslash-separated paths.
 */
#include "app/tree/PackageTree.h"

#include "app/MessageBox.h"
#include "model/FileHelpers.h"
#include "model/LibraryPackage.h"
#include "model/PackageFileFormat.h"
#include "model/PackagePath.h"
#include "model/TextHelpers.h"
#include "model/Windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Fixed caption, path and hint of one group node kind, copied into its node by setGroup.
struct GroupText
{
    TNodeKind kind;
    const char* caption;
    const char* path;
    const char* hint;
};

// Main and Other Library Files share the Uses prefix, since all libraries keep their files in one
// folder. Libraries and Dependency have an empty path because they stand for no folder.
const GroupText kGroups[] = {
    { nkLibrariesGroup, "Libraries", "", "Package library list node.\r\nAdd your libraries here." },
    { nkHelpGroup, "Help files", PackageFileFormat::HelpPrefix,
        "Package help files node.\r\nAdd all help files for this package here." },
    { nkExamplesGroup, "Examples", PackageFileFormat::ExamplesPrefix,
        "Package example files node.\r\nAdd all examples for this package here." },
    { nkDependencyGroup, "Dependency", "",
        "Library dependency node.\r\nAdd existing libraries used by this library here." },
    { nkMainFileGroup, "Main Library File", PackageFileFormat::UsesPrefix,
        "Main library file node.\r\nAdd one library (source and binary) file here." },
    { nkOtherFilesGroup, "Other Library Files", PackageFileFormat::UsesPrefix,
        "Auxiliary library files node.\r\nAdd files needed by this library other than main library file here." },
};

// A kind missing from kGroups leaves d untouched, so it keeps nkNew and the default caption.
void setGroup(TBasicNodeData* d, TNodeKind kind, TLibraryPackage* package)
{
    for (const GroupText& g : kGroups) {
        if (g.kind == kind) {
            d->Kind = kind;
            d->Caption = QString::fromUtf8(g.caption);
            d->Path = QString::fromUtf8(g.path);
            d->Hint = QString::fromUtf8(g.hint);
            d->Package = package;
            return;
        }
    }
}

// A name with either prefix is taken as already inside the working folder, so callers neither
// check it against other libraries nor copy it.
bool isPackageRelative(const QString& path)
{
    return path.startsWith(QLatin1String(PackageFileFormat::CurrentFolderPrefix))
        || path.startsWith(QLatin1String("./"));
}

// Expects the extension with its dot and in lower case; AddLibraryFileNode lowers it first.
bool isCompiled(const QString& ext)
{
    return ext == QLatin1String(".qcl") || ext == QLatin1String(".eqcl");
}

// Copies a file the user chose into the working folder; a failure is told to the user with its
// cause, since the package could not be saved with a file missing from its folder. A failed copy
// leaves the file that was there before.
bool copyIntoWorkFolder(const QString& source, const QString& target)
{
    const QString refused = QStringLiteral("Can not copy file '") + source + QStringLiteral("' into the package");
    // An empty target is what PackageFilePath gives for a missing package or a path leading out of
    // the working folder.
    if (target.isEmpty()) {
        MessageBox::error(refused + QLatin1Char('.'));
        return false;
    }
    // canonicalFilePath is empty for files that do not exist, so two missing files would compare
    // equal; requiring the target to exist means only a file already in place skips the copy.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath() && QFileInfo::exists(target))
        return true;
    // The folder is created before the copy, and a nonzero code from either step goes to
    // SystemErrorText for the message.
    int code = CreateFolder(QFileInfo(target).absolutePath());
    if (code == 0)
        code = CopyFileReplacing(source, target);
    if (code != 0) {
        MessageBox::error(refused + QStringLiteral(": ") + SystemErrorText(code) + QLatin1Char('.'));
        return false;
    }
    return true;
}

// Shared refusal text that IsStorableName puts above its own explanation.
QString addFileRefused(const QString& name)
{
    return QStringLiteral("Can not add file '") + name + QStringLiteral("'.");
}

// Whether both files hold the same bytes; a file that cannot be read counts as different.
bool sameBytes(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    // Comparing sizes first turns away most differing files without reading them.
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) || first.size() != second.size())
        return false;
    constexpr qint64 chunk = 64 * 1024;
    while (!first.atEnd()) {
        const QByteArray left = first.read(chunk);
        // An empty read before atEnd is a read error and counts as different. The second file is
        // read the same number of bytes, so both stay at the same offset.
        if (left.isEmpty() || left != second.read(left.size()))
            return false;
    }
    // Both files must end together.
    return second.atEnd();
}

// All libraries of a package keep their files in one Uses folder, so a file of a name that a library
// already lists would be replaced for that library too: only the user may decide that. The very same
// content is shared without a question, as libraries may share one header on purpose. replacing is
// set when source is to take the place of a different listed file.
bool mayTakeLibraryFileName(const TLibraryPackage* package, const TLibrary* library, const QString& path,
    const QString& source, bool& replacing)
{
    replacing = false;
    const TLibrary* holder = nullptr;
    // The first library listing the path is the one named in the question, whether it is the
    // library being added to or another one.
    for (const auto& other : package->Libraries) {
        if (IndexOfText(other->Files, path) >= 0) {
            holder = other.get();
            break;
        }
    }
    const QString target = PackageFilePath(package, path);
    // No question is needed when no library lists the name, no file is on disk yet, the source is
    // that file, or the bytes match. For example, if library A lists a.h and the user adds an
    // identical a.h to B, it is shared silently.
    if (!holder || target.isEmpty() || !QFileInfo(target).isFile() || IsSamePath(source, target)
        || sameBytes(source, target))
        return true;
    const QString name = PackagePathFileName(path);
    QString question = QStringLiteral("Library '") + holder->Name + QStringLiteral("' already has a different file '")
        + name + QStringLiteral("'.\r\n");
    // A different holder also gets told that the replacement changes its file.
    if (holder != library) {
        question
            += QStringLiteral("All libraries of a package share one file of each name; if you replace it, library '")
            + holder->Name + QStringLiteral("' uses the new file too.\r\n");
    }
    question += QStringLiteral("Do you want to replace it?");
    if (MessageBox::confirmation(question, MessageBox::Buttons::YesNo) != MessageBox::Answer::Yes)
        return false;
    // Tells the caller to mark the package modified even when the path is already listed, because
    // the file's content changes.
    replacing = true;
    return true;
}

} // namespace

bool IsStorableName(const QString& Name, const QString& Refused)
{
    // An empty message means every character of the name fits.
    const QString message = Windows1252::unstorableMessage(QStringLiteral("The name"), Name);
    if (message.isEmpty())
        return true;
    MessageBox::error(Refused + QStringLiteral("\r\n") + message);
    return false;
}

QString PackageFilePath(const TLibraryPackage* Package, const QString& RelativePath)
{
    // Without a package there is no working folder, and the empty result makes copyIntoWorkFolder
    // refuse.
    if (!Package)
        return {};
    return ResolvePackagePath(Package->WorkFolder, RelativePath);
}

// Assumes library nodes sit under the Libraries group in the same order as Package->Libraries, so
// a node's row is its library's index. File and dependency nodes are two levels below their
// library node, and group nodes are one level below it. For example, a source file in the second
// library's Main Library File group gives parent->parent->index() == 1, so Libraries[1] is
// returned.
TLibrary* GetNodeLibrary(const TreeNode* Node)
{
    if (!Node || !Node->data->Package)
        return nullptr;
    int index = -1;
    switch (Node->data->Kind) {
    case nkLibrary:
        index = Node->index();
        break;
    case nkSourceFile:
    case nkCompiledFile:
    case nkDependency:
        if (!Node->parent || !Node->parent->parent)
            return nullptr;
        index = Node->parent->parent->index();
        break;
    case nkDependencyGroup:
    case nkMainFileGroup:
    case nkOtherFilesGroup:
        if (!Node->parent)
            return nullptr;
        index = Node->parent->index();
        break;
    default:
        return nullptr;
    }
    const auto& libraries = Node->data->Package->Libraries;
    // A row with no matching library, such as a node created before its TLibrary was added, gives
    // null.
    if (index < 0 || index >= int(libraries.size()))
        return nullptr;
    return libraries[size_t(index)].get();
}

// Captions are compared without case, so "A.c" finds "a.c", and the first match wins.
TreeNode* FindChildNode(const TreeNode* Node, const QString& Text)
{
    if (!Node)
        return nullptr;
    for (const auto& child : Node->children) {
        if (child->data->Caption.compare(Text, Qt::CaseInsensitive) == 0)
            return child.get();
    }
    return nullptr;
}

bool HasChildNode(const TreeNode* Node, const QString& Text)
{
    return FindChildNode(Node, Text) != nullptr;
}

// The new node goes last, and Created gives the caller the node as well as its data.
TBasicNodeData* AddDataNode(TreeNode* Parent, TreeNode** Created)
{
    if (!Parent || !Parent->model)
        return nullptr;
    TreeNode* node = Parent->model->appendChild(Parent);
    if (Created)
        *Created = node;
    return node->data.get();
}

// Accepts only the two library file groups. When Library is null, it is found from the group's
// position in the tree.
AddResult AddLibraryFileNode(TreeNode* GroupNode, const QString& FileName, bool CheckMainFileRules, TLibrary* Library)
{
    if (!GroupNode || (GroupNode->data->Kind != nkMainFileGroup && GroupNode->data->Kind != nkOtherFilesGroup))
        return AddResult::Refused;
    if (!Library)
        Library = GetNodeLibrary(GroupNode);
    TLibraryPackage* package = GroupNode->data->Package;
    if (!Library || !package)
        return AddResult::Refused;
    const QString ext = PackagePathExtension(FileName).toLower();
    const QString name = PackagePathFileName(FileName);
    const QString base = PackagePathBaseName(name);
    const bool main = GroupNode->data->Kind == nkMainFileGroup;

    // The duplicate check ignores case, matching FindChildNode.
    if (HasChildNode(GroupNode, name)) {
        MessageBox::warning(QStringLiteral("File '") + name + QStringLiteral("' is already in library file list."));
        return AddResult::Refused;
    }
    if (!IsStorableName(name, addFileRefused(name)))
        return AddResult::Refused;
    // The main-file rules run only when the caller asks and the group is Main Library File; the
    // Other group accepts any storable name.
    if (CheckMainFileRules && main) {
        if (ext == QLatin1String(".h")) {
            MessageBox::error(QStringLiteral("Header files can be added under 'Other Files' section only."));
            return AddResult::Refused;
        }
        if (ext == QLatin1String(".inc")) {
            MessageBox::error(QStringLiteral("Include files can be added under 'Other Files' section only."));
            return AddResult::Refused;
        }
        // Allows one file per extension in the main group. With a.c present, b.c is refused but
        // a.qcl passes this check.
        for (const auto& child : GroupNode->children) {
            if (PackagePathExtension(child->data->Caption).toLower() == ext) {
                MessageBox::error(isCompiled(ext)
                        ? QStringLiteral("Only one object (") + ext + QStringLiteral(") file allowed per library.")
                        : QStringLiteral("Only one source (") + ext + QStringLiteral(") file allowed per library."));
                return AddResult::Refused;
            }
        }
        // The base name must match the one recorded. With MainFile "a", adding b.qcl is refused,
        // and "A.qcl" passes because case is ignored.
        if (!Library->MainFile.isEmpty() && Library->MainFile.compare(base, Qt::CaseInsensitive) != 0) {
            MessageBox::error(QStringLiteral("Source and object files must have same names within one library node."));
            return AddResult::Refused;
        }
    }
    // Only the bare file name is kept under the Uses prefix, so the source's folders do not carry
    // over.
    const QString path = QLatin1String(PackageFileFormat::UsesPrefix) + name;
    bool replacing = false;
    // Only outside files are checked against other libraries and copied. A package-relative name
    // is taken as already present in Uses.
    if (!isPackageRelative(FileName)) {
        if (!mayTakeLibraryFileName(package, Library, path, FileName, replacing))
            return AddResult::Refused;
        if (!copyIntoWorkFolder(FileName, PackageFilePath(package, path)))
            return AddResult::Failed;
    }
    // The first source or object file in the main group names the library, even when the rules
    // were not checked.
    if (main && Library->MainFile.isEmpty() && ext != QLatin1String(".h") && ext != QLatin1String(".inc"))
        Library->MainFile = base;
    TBasicNodeData* d = AddDataNode(GroupNode);
    d->Kind = isCompiled(ext) ? nkCompiledFile : nkSourceFile;
    d->Path = path;
    d->Caption = name;
    d->Package = package;
    // The path is listed once, so re-adding a listed file after removing its node leaves the list
    // as it is.
    if (IndexOfText(Library->Files, path) < 0) {
        Library->Files.append(path);
        package->SetModified(true);
    } else if (replacing) {
        package->SetModified(true);
    }
    return AddResult::Added;
}

// Has the same flow as the library file adder, with no extension rules: the file goes under the
// Help prefix and into HelpFiles.
AddResult AddHelpFileNode(TreeNode* GroupNode, const QString& FileName)
{
    if (!GroupNode)
        return AddResult::Refused;
    TLibraryPackage* package = GroupNode->data->Package;
    const QString name = PackagePathFileName(FileName);
    if (HasChildNode(GroupNode, name)) {
        MessageBox::warning(QStringLiteral("File '") + name + QStringLiteral("' is already in help file list."));
        return AddResult::Refused;
    }
    if (!IsStorableName(name, addFileRefused(name)))
        return AddResult::Refused;
    const QString path = QLatin1String(PackageFileFormat::HelpPrefix) + name;
    if (!isPackageRelative(FileName) && !copyIntoWorkFolder(FileName, PackageFilePath(package, path)))
        return AddResult::Failed;
    TBasicNodeData* d = AddDataNode(GroupNode);
    d->Kind = nkHelpFile;
    d->Caption = name;
    d->Path = path;
    d->Package = package;
    if (package && IndexOfText(package->HelpFiles, path) < 0) {
        package->HelpFiles.append(path);
        package->SetModified(true);
    }
    return AddResult::Added;
}

// Dependencies are names only: nothing is copied. An empty name is ignored without a message.
void AddDependencyNode(TreeNode* GroupNode, const QString& LibraryName, TLibrary* Library)
{
    if (LibraryName.isEmpty() || !GroupNode || GroupNode->data->Kind != nkDependencyGroup)
        return;
    if (HasChildNode(GroupNode, LibraryName)) {
        MessageBox::warning(
            QStringLiteral("Library '") + LibraryName + QStringLiteral("' is already in dependency list."));
        return;
    }
    TBasicNodeData* d = AddDataNode(GroupNode);
    d->Kind = nkDependency;
    d->Caption = LibraryName;
    d->Package = GroupNode->data->Package;
    if (!Library)
        Library = GetNodeLibrary(GroupNode);
    // The name enters Dependencies once, and only when a library could be found. The node itself
    // is added in either case.
    if (Library && IndexOfText(Library->Dependencies, LibraryName) < 0) {
        Library->Dependencies.append(LibraryName);
        if (d->Package)
            d->Package->SetModified(true);
    }
}

// Walks RelativePath one backslash-separated segment at a time, finding or creating one folder
// node for each. The text after the last backslash is a file name and gets no node. For example,
// "Sub\Deep\e.c" from the Examples node yields Sub, then Deep, and returns Deep. A path ending in
// a backslash makes every segment a folder.
TreeNode* ForceExampleFolderNodes(TreeNode* Node, const QString& RelativePath)
{
    QString rest = RelativePath;
    while (Node) {
        const qsizetype p = rest.indexOf(QLatin1Char('\\'));
        if (p < 0)
            return Node;
        const QString segment = rest.left(p);
        rest = rest.mid(p + 1);
        // "." segments are skipped, so ".\Sub\e.c" ends at Sub.
        if (segment == QLatin1String("."))
            continue;
        // A stored path must not climb out of the Examples folder.
        if (segment.isEmpty() || segment == QLatin1String(".."))
            return nullptr;
        TreeNode* child = FindChildNode(Node, segment);
        if (!child) {
            // Folders are inserted first so they come before the files of their parent.
            child = Node->model->insertFirstChild(Node);
            TBasicNodeData* d = child->data.get();
            d->Kind = nkExampleFolder;
            d->Caption = segment;
            // A folder directly under the Examples group starts from the prefix; deeper folders
            // extend their parent's path.
            d->Path = Node->data->Kind == nkExamplesGroup ? QLatin1String(PackageFileFormat::ExamplesPrefix) + segment
                                                          : Node->data->Path + QLatin1Char('\\') + segment;
            d->Package = Node->data->Package;
        }
        Node = child;
    }
    return Node;
}

AddResult AddExampleFileNode(TreeNode* Node, const QString& FileName)
{
    if (!Node)
        return AddResult::Refused;
    TLibraryPackage* package = Node->data->Package;
    QString source = FileName;
    // A relative name is read relative to Node's folder and must already exist in the working
    // folder. Its folder nodes are then forced, and source becomes that same file, so
    // copyIntoWorkFolder finds it in place and copies nothing.
    if (IsRelativePath(FileName)) {
        QString folder = Node->data->Path;
        if (!folder.endsWith(QLatin1Char('\\')))
            folder += QLatin1Char('\\');
        const QString full = PackageFilePath(package, folder + FileName);
        if (full.isEmpty() || !QFileInfo(full).isFile())
            return AddResult::Refused;
        Node = ForceExampleFolderNodes(Node, FileName);
        if (!Node)
            return AddResult::Refused;
        source = PackageFilePath(package, Node->data->Path + QLatin1Char('\\') + PackagePathFileName(FileName));
    } else if (!QFileInfo(FileName).isFile()) {
        return AddResult::Refused;
    }
    const QString name = PackagePathFileName(FileName);
    if (!IsStorableName(name, addFileRefused(name)))
        return AddResult::Refused;
    QString path = Node->data->Path;
    if (!path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    path += name;
    if (!copyIntoWorkFolder(source, PackageFilePath(package, path)))
        return AddResult::Failed;
    TBasicNodeData* d = AddDataNode(Node);
    d->Kind = nkExampleFile;
    d->Caption = name;
    d->Path = path;
    d->Package = package;
    // The path enters ExampleFiles once; an existing entry is left as it is.
    if (package && IndexOfText(package->ExampleFiles, path) < 0) {
        package->ExampleFiles.append(path);
        package->SetModified(true);
    }
    return AddResult::Added;
}

// Each stored path loses the Examples prefix so that the rest is relative to ExamplesNode, which
// makes AddExampleFileNode rebuild its folders and skip the copy. Results are not checked, so a
// file that is refused or missing is simply left out.
void AddStoredExampleFileNodes(TreeNode* ExamplesNode, QStringList Files)
{
    const QLatin1String prefix(PackageFileFormat::ExamplesPrefix);
    for (QString& file : Files) {
        const qsizetype at = file.indexOf(prefix);
        if (at >= 0)
            file.remove(at, prefix.size());
        AddExampleFileNode(ExamplesNode, file);
    }
}

AddResult AddExampleFolderTree(const QString& FolderName, const QString& ParentFolder, TreeNode* Node)
{
    if (!Node)
        return AddResult::Refused;
    // folder is the path on disk with '/' separators, so ParentFolder must end with a separator.
    const QString folder = ParentFolder + FolderName + QLatin1Char('/');
    if (HasChildNode(Node, FolderName)) {
        MessageBox::error(QStringLiteral("Duplicated node name detected (") + FolderName
            + QStringLiteral(")! Please choose another one."));
        return AddResult::Refused;
    }
    if (!IsValidFileName(FolderName)) {
        MessageBox::error(QStringLiteral("Invalid file name '") + FolderName + QStringLiteral("'"));
        return AddResult::Refused;
    }
    if (!IsStorableName(FolderName, QStringLiteral("Can not add folder '") + FolderName + QStringLiteral("'.")))
        return AddResult::Refused;
    // The trailing backslash makes FolderName a folder segment, so its node is created or found.
    TreeNode* folderNode = ForceExampleFolderNodes(Node, FolderName + QLatin1Char('\\'));
    if (!folderNode)
        return AddResult::Refused;
    // Sorted, so that the nodes come in the same order on every file system; linked folders are
    // not followed, so a link loop cannot recurse without end.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    // Subfolders recurse with this folder as their parent, and files go in by absolute disk path
    // so they are copied. A Refused entry is skipped and the walk goes on.
    for (const QFileInfo& entry : entries) {
        AddResult result = AddResult::Refused;
        if (entry.isDir()) {
            if (!entry.isSymLink())
                result = AddExampleFolderTree(entry.fileName(), folder, folderNode);
        } else if (IsValidFileName(entry.fileName())) {
            result = AddExampleFileNode(folderNode, folder + entry.fileName());
        }
        // Failed from any depth removes this folder node only if it stayed empty, and then passes
        // up.
        if (result == AddResult::Failed) {
            // A folder node that got nothing stands for nothing on disk.
            if (folderNode->children.empty())
                folderNode->model->deleteNode(folderNode);
            return AddResult::Failed;
        }
    }
    return AddResult::Added;
}

AddResult AddExampleFolder(TreeNode* Node, const QString& FolderPath)
{
    // cleanPath drops a trailing separator, so "C:/ex/Demo/" gives folder name "Demo" under parent
    // "C:/ex/".
    QString path = QDir::cleanPath(FolderPath);
    const QFileInfo info(path);
    return AddExampleFolderTree(info.fileName(), info.absolutePath() + QLatin1Char('/'), Node);
}

// The root keeps the default caption, and it and its groups get no package here. The groups come
// in the order Libraries, Help files, Examples.
TreeNode* CreatePackageNode(PackageTreeModel* Tree)
{
    if (!Tree)
        return nullptr;
    TreeNode* root = Tree->appendChild(Tree->root());
    root->data->Kind = nkPackage;
    root->data->Hint = QStringLiteral("Single package node.");
    for (TNodeKind kind : { nkLibrariesGroup, nkHelpGroup, nkExamplesGroup })
        setGroup(AddDataNode(root), kind, nullptr);
    return root;
}

// Adds a library node with its Dependency, Main Library File and Other Library Files groups, in
// that order, all sharing the Libraries group's package. No TLibrary is added here, and
// GetNodeLibrary finds one only at the same row of Package->Libraries.
TreeNode* CreateLibraryNode(TreeNode* LibrariesNode)
{
    if (!LibrariesNode || LibrariesNode->data->Kind != nkLibrariesGroup)
        return nullptr;
    TreeNode* library = nullptr;
    TBasicNodeData* d = AddDataNode(LibrariesNode, &library);
    d->Kind = nkLibrary;
    d->Hint = QStringLiteral("Single library node.");
    d->Package = LibrariesNode->data->Package;
    for (TNodeKind kind : { nkDependencyGroup, nkMainFileGroup, nkOtherFilesGroup })
        setGroup(AddDataNode(library), kind, d->Package);
    return library;
}

// Tries Base, then Base1, Base2 and so on, rescanning all siblings after every change, and skips
// Node itself so a node keeps its own caption. For example, with siblings "Lib" and "lib1", Base
// "Lib" gives "Lib2". Only Caption is set; the node is not renamed.
void MakeUniqueCaption(const TreeNode* Node, const QString& Base, QString& Caption)
{
    Caption = Base;
    if (!Node || !Node->parent)
        return;
    int counter = 0;
    bool clash = true;
    while (clash) {
        clash = false;
        for (const auto& sibling : Node->parent->children) {
            if (sibling.get() != Node && sibling->data->Caption.compare(Caption, Qt::CaseInsensitive) == 0) {
                Caption = Base + QString::number(++counter);
                clash = true;
                break;
            }
        }
    }
}
