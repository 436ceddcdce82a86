/*
 * Turns a selected tree node into the texts shown on the examples, help-file and library-file list
 * pages.
 */
#include "app/pages/PageLists.h"

#include "app/tree/TreeNode.h"

namespace {

// Returns nothing unless Node is of groupKind; then gives the captions of children of childKind,
// in tree order.
QStringList childCaptions(const TreeNode* Node, TNodeKind groupKind, TNodeKind childKind)
{
    QStringList texts;
    if (!Node || Node->data->Kind != groupKind)
        return texts;
    for (const auto& child : Node->children) {
        if (child->data->Kind == childKind)
            texts.append(child->data->Caption);
    }
    return texts;
}

} // namespace

QStringList ExamplesListTexts(const TreeNode* Node)
{
    QStringList texts;
    // Folders come first, in brackets and in tree order, then the other children. For children a,
    // X (folder), b, Y (folder) the result is "[X]", "[Y]", "a", "b".
    if (!Node || (Node->data->Kind != nkExamplesGroup && Node->data->Kind != nkExampleFolder))
        return texts;
    int folders = 0;
    for (const auto& child : Node->children) {
        if (child->data->Kind == nkExampleFolder)
            texts.insert(folders++, QLatin1Char('[') + child->data->Caption + QLatin1Char(']'));
        else
            texts.append(child->data->Caption);
    }
    return texts;
}

QStringList HelpFilesListTexts(const TreeNode* Node)
{
    return childCaptions(Node, nkHelpGroup, nkHelpFile);
}

QStringList LibraryFilesListTexts(const TreeNode* Node)
{
    return childCaptions(Node, nkLibrariesGroup, nkLibrary);
}
