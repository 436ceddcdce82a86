#pragma once

#include <QStringList>

struct TreeNode;

// The texts of the Examples, Help Files and Library Files pages for a group node of the package
// tree; a node of any other kind gives no text.
// Examples group or example folder: its subfolders first as "[name]", then the other children,
// each part in tree order.
QStringList ExamplesListTexts(const TreeNode* Node);
// Help files group: the captions of its help files.
QStringList HelpFilesListTexts(const TreeNode* Node);
// Libraries group: the library names.
QStringList LibraryFilesListTexts(const TreeNode* Node);
