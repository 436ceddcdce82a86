#pragma once

#include "app/tree/PackageTreeModel.h"

#include <QString>

class TLibrary;
class TLibraryPackage;

// What adding a file did. Refused: a rule turned the file away, with its message; the next file may
// follow. Failed: the file system refused the copy, with a message naming the file and the cause;
// nothing of that file was added, and a command adding several files stops there.
enum class AddResult { Added, Refused, Failed };

// The helpers change tree, package and working folder in one step.
TLibrary* GetNodeLibrary(const TreeNode* Node);
TreeNode* FindChildNode(const TreeNode* Node, const QString& Text);
bool HasChildNode(const TreeNode* Node, const QString& Text);
TBasicNodeData* AddDataNode(TreeNode* Parent, TreeNode** Created = nullptr);
AddResult AddLibraryFileNode(TreeNode* GroupNode, const QString& FileName, bool CheckMainFileRules, TLibrary* Library);
AddResult AddHelpFileNode(TreeNode* GroupNode, const QString& FileName);
void AddDependencyNode(TreeNode* GroupNode, const QString& LibraryName, TLibrary* Library);
TreeNode* ForceExampleFolderNodes(TreeNode* Node, const QString& RelativePath);
AddResult AddExampleFileNode(TreeNode* Node, const QString& FileName);
// Adds a package's stored example files (".\Examples\Sub\e.c") to its Examples node, each under
// the folder nodes its path names. Files is a copy: the nodes add to the package's list.
void AddStoredExampleFileNodes(TreeNode* ExamplesNode, QStringList Files);
// Failed when a file of the folder could not be copied: the walk stops there, what came before stays.
AddResult AddExampleFolderTree(const QString& FolderName, const QString& ParentFolder, TreeNode* Node);
AddResult AddExampleFolder(TreeNode* Node, const QString& FolderPath);
// A new package root with its three groups at the end of Tree; every other helper works on the
// tree of the node it is given.
TreeNode* CreatePackageNode(PackageTreeModel* Tree);
TreeNode* CreateLibraryNode(TreeNode* LibrariesNode);
void MakeUniqueCaption(const TreeNode* Node, const QString& Base, QString& Caption);

// The file a package-relative path names in the package's working folder; empty when the path
// would lead out of it.
QString PackageFilePath(const TLibraryPackage* Package, const QString& RelativePath);
// Whether a file or folder name fits the package file's code page; a name that does not would be
// stored with "?" and could not be unpacked. Then an error box says Refused ("Can not add file
// 'x'.") and which characters do not fit.
bool IsStorableName(const QString& Name, const QString& Refused);
