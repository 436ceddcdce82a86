/*
 * Holds the tree commands' checks and question texts that need no widgets, plus the removal
 * visitor. OpenVerdictFor uses a file's disk state and isRunnableType's extension list to decide
 * whether to refuse it, ask first or open it. VisitRemovedSubtree walks a removed node's subtree
 * in pre-order and hands each node to RemoveNodeCallback. That callback edits the package's lists
 * through removeText and can stop the walk by setting the shared abort flag.
 */
#include "app/tree/TreeCommands.h"

#include "app/tree/PackageTree.h"
#include "app/tree/TreeNode.h"
#include "model/LibraryPackage.h"
#include "model/PackagePath.h"

#include <QFile>
#include <QFileInfo>
#include <functional>

namespace TreeCommands {

const char* const ExampleFilesFilter = "All Files (*.*)|*.*";
const char* const HelpFilesFilter = "Help Files (*.chm, *.pdf, *.hlp)|*.chm; *.pdf; *.hlp|Web Files (*.htm, "
                                    "*.html)|*.htm; *.html|Text Files(*.txt)|*.txt|All files (*.*)|*.*";

namespace {

// Types a desktop hands to an interpreter or loader instead of a viewer.
bool isRunnableType(const QString& ext)
{
    // Entries are lower case with a leading dot, so the caller lower-cases the extension before
    // comparing.
    static const char* const kRunnable[]
        = { ".desktop", ".exe", ".com", ".bat", ".cmd", ".msi", ".jar", ".sh", ".appimage", ".run" };
    for (const char* r : kRunnable) {
        if (ext == QLatin1String(r))
            return true;
    }
    return false;
}

} // namespace

bool IsLibraryFileAccepted(const QString& FileName, const QString& SourceExt, const QString& LibraryExt)
{
    // Only the file's extension is lower-cased; SourceExt and LibraryExt are compared as given, so
    // they must be lower case to match. Example: "Util.H" with SourceExt ".c" yields ".h" and is
    // accepted; with any other source extension it would need to be ".inc".
    const QString ext = PackagePathExtension(FileName).toLower();
    if (ext.isEmpty())
        return false;
    if (ext == SourceExt || ext == LibraryExt)
        return true;
    const bool c = SourceExt == QLatin1String(".c");
    return (c && ext == QLatin1String(".h")) || (!c && ext == QLatin1String(".inc"));
}

QString RemovalQuestion(int Kind)
{
    switch (Kind) {
    case nkExampleFolder:
        return QStringLiteral("Do you want to remove selected folder(s) from package?");
    case nkDependency:
        return QStringLiteral("Do you want to remove selected dependency(s) from package?");
    case nkLibrary:
        return QStringLiteral("Do you want to remove selected library(s) from package?");
    case nkExampleFile:
    case nkHelpFile:
    case nkSourceFile:
    case nkCompiledFile:
    case nkNew:
        return QStringLiteral("Do you want to remove selected file(s) from package?");
    case nkPackage:
        return QStringLiteral("Do you want to close selected package(s)?");
    default:
        return QString();
    }
}

OpenVerdict OpenVerdictFor(const QString& FileName)
{
    const QFileInfo info(FileName);
    // A symbolic link is refused even when it points at a regular file, and so are a directory and
    // a missing path.
    if (FileName.isEmpty() || info.isSymLink() || !info.isFile())
        return OpenVerdict::Refuse;
    const QFileDevice::Permissions exec = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    // Any one execute bit, for owner, group or others, is enough to ask first.
    if (info.permissions().testAnyFlags(exec) || isRunnableType(PackagePathExtension(FileName).toLower()))
        return OpenVerdict::Ask;
    return OpenVerdict::Open;
}

QString RunQuestion(const QString& FileName)
{
    return QStringLiteral("'") + QFileInfo(FileName).fileName()
        + QStringLiteral("' is a program or a launcher and could run on this computer.\r\nDo you want to open it?");
}

} // namespace TreeCommands

namespace {

// Names in the package's lists compare without regard to letter case.
void removeText(QStringList& list, const QString& text)
{
    // Only the first match is removed; a second entry that differs only in letter case stays in
    // the list.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).compare(text, Qt::CaseInsensitive) == 0) {
            list.removeAt(i);
            return;
        }
    }
}

} // namespace

void RemoveNodeCallback(PackageTreeModel* Sender, TreeNode* Node, qintptr Data, bool& Abort)
{
    Q_UNUSED(Sender);
    if (Data != 1 || !Node)
        return;
    TBasicNodeData* d = Node->data.get();
    TLibraryPackage* package = d->Package;
    if (!package)
        return;
    switch (d->Kind) {
    case nkLibrary: {
        const TLibrary* library = GetNodeLibrary(Node);
        auto& libraries = package->Libraries;
        for (size_t i = 0; i < libraries.size(); ++i) {
            if (libraries[i].get() != library)
                continue;
            // Example: with CurrentLibrary 3, erasing index 1 makes it 2, and erasing index 3
            // makes it -1.
            libraries.erase(libraries.begin() + qsizetype(i));
            // The index of the selected library must not name the library that took its place.
            if (package->CurrentLibrary == int(i))
                package->CurrentLibrary = -1;
            else if (package->CurrentLibrary > int(i))
                --package->CurrentLibrary;
            break;
        }
        package->SetModified(true);
        // Abort is set even when the library was not found in the list.
        Abort = true;
        break;
    }
    case nkExampleFile:
    case nkHelpFile: {
        QStringList& list = d->Kind == nkExampleFile ? package->ExampleFiles : package->HelpFiles;
        // The working-folder copy is deleted along with the list entry; an empty path from
        // PackageFilePath skips the deletion.
        removeText(list, d->Path);
        const QString file = PackageFilePath(package, d->Path);
        if (!file.isEmpty())
            QFile::remove(file);
        package->SetModified(true);
        break;
    }
    case nkSourceFile:
    case nkCompiledFile:
        if (TLibrary* library = GetNodeLibrary(Node)) {
            removeText(library->Files, d->Path);
            // The parent's child count still includes this node, so a count of 1 means the main
            // file group is losing its only file, and the library's MainFile is cleared.
            if (Node->parent->data->Kind == nkMainFileGroup && Node->parent->childCount() == 1)
                library->MainFile.clear();
        }
        package->SetModified(true);
        break;
    // Dependencies are matched by caption, while files are matched by path.
    case nkDependency:
        if (TLibrary* library = GetNodeLibrary(Node))
            removeText(library->Dependencies, d->Caption);
        package->SetModified(true);
        break;
    default:
        break;
    }
}

void VisitRemovedSubtree(PackageTreeModel* Sender, TreeNode* Node, qintptr Data)
{
    bool abort = false;
    // abort is one flag for the whole walk: once it is set, the loops stop at every level, so no
    // later sibling of the aborting node or of any of its ancestors is visited.
    std::function<void(TreeNode*)> visit = [&](TreeNode* n) {
        RemoveNodeCallback(Sender, n, Data, abort);
        for (size_t i = 0; i < n->children.size() && !abort; ++i)
            visit(n->children[i].get());
    };
    if (Node)
        visit(Node);
}
