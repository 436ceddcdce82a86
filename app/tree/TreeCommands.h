#pragma once

#include <QString>

class PackageTreeModel;
struct TreeNode;

// Rules of the tree commands that need neither widgets nor a window.
namespace TreeCommands {

extern const char* const ExampleFilesFilter;
extern const char* const HelpFilesFilter;

// Whether a file may join a library of a compiler with these extensions: its own source or
// compiled-library extension, ".h" beside C sources, ".inc" beside the other languages. The file's
// extension is compared lower-cased.
bool IsLibraryFileAccepted(const QString& FileName, const QString& SourceExt, const QString& LibraryExt);

// The question Remove asks for a first selected node of this kind; empty for a node that can not
// be removed.
QString RemovalQuestion(int Kind);

// How "Open" treats a file of the working folder: anything but a plain regular file is left alone,
// and a file the desktop would run rather than show is opened only after the user agrees.
enum class OpenVerdict { Open, Ask, Refuse };
OpenVerdict OpenVerdictFor(const QString& FileName);
QString RunQuestion(const QString& FileName);

} // namespace TreeCommands

// The visitor that removing a node runs over its subtree with Data 1: takes the node's library,
// file or dependency out of its package and deletes the working-folder copies of example and help
// files. Setting Abort stops the visit of the rest of the subtree.
void RemoveNodeCallback(PackageTreeModel* Sender, TreeNode* Node, qintptr Data, bool& Abort);

// Runs RemoveNodeCallback over Node and its descendants in tree order until it aborts.
void VisitRemovedSubtree(PackageTreeModel* Sender, TreeNode* Node, qintptr Data);
