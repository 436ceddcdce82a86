#pragma once

#include "app/tree/BasicNodeData.h"

#include <memory>
#include <vector>

class PackageTreeModel;

// One node of a package tree. The package model keeps only pointers to nodes; the tree's model owns
// them, and a node owns its children and its data.
struct TreeNode
{
    TreeNode* parent = nullptr;
    PackageTreeModel* model = nullptr;
    std::vector<std::unique_ptr<TreeNode>> children;
    std::unique_ptr<TBasicNodeData> data = std::make_unique<TBasicNodeData>();
    bool expanded = false;

    // Position among the siblings; 0 for the invisible root.
    int index() const
    {
        if (!parent)
            return 0;
        for (size_t i = 0; i < parent->children.size(); ++i) {
            if (parent->children[i].get() == this)
                return int(i);
        }
        return 0;
    }
    int childCount() const { return int(children.size()); }
    TreeNode* child(int i) const { return i >= 0 && i < childCount() ? children[size_t(i)].get() : nullptr; }
    TreeNode* firstChild() const { return child(0); }
    TreeNode* lastChild() const { return child(childCount() - 1); }
    TreeNode* nextSibling() const { return parent ? parent->child(index() + 1) : nullptr; }
    TreeNode* previousSibling() const { return parent ? parent->child(index() - 1) : nullptr; }
    bool isTopLevel() const { return parent && !parent->parent; }
};
