#pragma once

#include "app/tree/TreeNode.h"

#include <QAbstractItemModel>
#include <functional>

// The package tree as a Qt item model. Every structural change goes through this class, so views
// hear of each insertion, removal and move.
class PackageTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Roles { KindRole = Qt::UserRole + 1, PathRole, ImageIndexRole };

    explicit PackageTreeModel(QObject* parent = nullptr);
    ~PackageTreeModel() override;

    TreeNode* root() const { return m_root.get(); }
    // The top-level nodes are the open packages, in order.
    int topLevelCount() const { return m_root->childCount(); }

    TreeNode* appendChild(TreeNode* parent);
    TreeNode* insertFirstChild(TreeNode* parent);
    // Deletes the node with its subtree and every data object in it.
    void deleteNode(TreeNode* node);
    void deleteChildren(TreeNode* node);
    void clear();
    // Moves node before or after target; both must have the same parent.
    bool moveNode(TreeNode* node, TreeNode* target, bool after);

    QModelIndex indexOf(const TreeNode* node) const;
    TreeNode* nodeOf(const QModelIndex& index) const;
    bool owns(const TreeNode* node) const;
    // Views repaint the node.
    void nodeChanged(TreeNode* node);

    // The root of this package is drawn bold.
    void setCurrentPackage(const TLibraryPackage* package);
    const TLibraryPackage* currentPackage() const { return m_currentPackage; }

    // Runs when the user has edited a caption; the node's caption changes only through it.
    std::function<void(TreeNode* node, const QString& text)> onNewText;
    // Runs for every node about to be deleted, its descendants first.
    std::function<void(TreeNode* node)> onNodeDeleting;

    static int imageIndex(int kind, bool expanded);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;

private:
    void notifyDeleting(TreeNode* node);

    std::unique_ptr<TreeNode> m_root;
    const TLibraryPackage* m_currentPackage = nullptr;
};
