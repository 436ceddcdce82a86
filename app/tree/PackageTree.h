#pragma once

#include "app/tree/PackageTreeModel.h"

#include <QString>

class TLibrary;
class TLibraryPackage;

// The tree the helpers below build new package roots in: the main window's, or the wizard's while
// it is shown. Every other helper works on the tree of the node it is given.
extern PackageTreeModel* PackageTree;

// The helpers change tree, package and working folder in one step.
TLibrary* GetNodeLibrary(const TreeNode* Node);
TreeNode* FindChildNode(const TreeNode* Node, const QString& Text);
bool HasChildNode(const TreeNode* Node, const QString& Text);
TBasicNodeData* AddDataNode(TreeNode* Parent, TreeNode** Created = nullptr);
void AddLibraryFileNode(TreeNode* GroupNode, const QString& FileName, bool CheckMainFileRules, TLibrary* Library);
void AddHelpFileNode(TreeNode* GroupNode, const QString& FileName);
void AddDependencyNode(TreeNode* GroupNode, const QString& LibraryName, TLibrary* Library);
TreeNode* ForceExampleFolderNodes(TreeNode* Node, const QString& RelativePath);
void AddExampleFileNode(TreeNode* Node, const QString& FileName);
// Adds a package's stored example files (".\Examples\Sub\e.c") to its Examples node, each under
// the folder nodes its path names. Files is a copy: the nodes add to the package's list.
void AddStoredExampleFileNodes(TreeNode* ExamplesNode, QStringList Files);
void AddExampleFolderTree(const QString& FolderName, const QString& ParentFolder, TreeNode* Node);
void AddExampleFolder(TreeNode* Node, const QString& FolderPath);
TreeNode* CreatePackageNode();
TreeNode* CreateLibraryNode(TreeNode* LibrariesNode);
void MakeUniqueCaption(const TreeNode* Node, const QString& Base, QString& Caption);

// The file a package-relative path names in the package's working folder; empty when the path
// would lead out of it.
QString PackageFilePath(const TLibraryPackage* Package, const QString& RelativePath);
