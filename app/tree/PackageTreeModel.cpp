/*
 * Presents the TreeNode tree as a one-column Qt item model, where an invisible root owns the
 * top-level package nodes and each node owns its children through unique_ptr. Every insertion,
 * removal or move brackets its vector change with the matching begin and end calls, so views and
 * persistent indexes follow. An index carries its TreeNode as the internal pointer, and the root
 * maps to the invalid index. Before nodes are freed, onNodeDeleting sees each of them, children
 * first. Caption edits go out through onNewText instead of being stored, and the current package's
 * root is drawn bold.
 */
#include "app/tree/PackageTreeModel.h"

#include "app/widgets/AppIcons.h"

#include <QApplication>
#include <QFont>

PackageTreeModel::PackageTreeModel(QObject* parent)
    : QAbstractItemModel(parent)
    , m_root(std::make_unique<TreeNode>())
{
    // The root has no parent, so indexOf maps it to the invalid index that Qt uses for the top.
    m_root->model = this;
}

PackageTreeModel::~PackageTreeModel() = default;

TreeNode* PackageTreeModel::appendChild(TreeNode* parent)
{
    if (!parent)
        return nullptr;
    // The new row is the old child count, announced before the push.
    const int row = parent->childCount();
    beginInsertRows(indexOf(parent), row, row);
    auto node = std::make_unique<TreeNode>();
    node->parent = parent;
    node->model = this;
    TreeNode* result = node.get();
    parent->children.push_back(std::move(node));
    endInsertRows();
    return result;
}

TreeNode* PackageTreeModel::insertFirstChild(TreeNode* parent)
{
    if (!parent)
        return nullptr;
    // Every existing child shifts down one row.
    beginInsertRows(indexOf(parent), 0, 0);
    auto node = std::make_unique<TreeNode>();
    node->parent = parent;
    node->model = this;
    TreeNode* result = node.get();
    parent->children.insert(parent->children.begin(), std::move(node));
    endInsertRows();
    return result;
}

void PackageTreeModel::notifyDeleting(TreeNode* node)
{
    // Children are reported before their parent.
    for (auto& child : node->children)
        notifyDeleting(child.get());
    if (onNodeDeleting)
        onNodeDeleting(node);
}

void PackageTreeModel::deleteNode(TreeNode* node)
{
    // The root and nodes of other models are ignored.
    if (!node || !node->parent || node->model != this)
        return;
    // Runs the callbacks while the subtree is still whole. Erasing the unique_ptr then frees every
    // node in it.
    notifyDeleting(node);
    TreeNode* parent = node->parent;
    const int row = node->index();
    beginRemoveRows(indexOf(parent), row, row);
    parent->children.erase(parent->children.begin() + row);
    endRemoveRows();
}

void PackageTreeModel::deleteChildren(TreeNode* node)
{
    if (!node || node->children.empty())
        return;
    for (auto& child : node->children)
        notifyDeleting(child.get());
    // All rows are removed in one signal.
    beginRemoveRows(indexOf(node), 0, node->childCount() - 1);
    node->children.clear();
    endRemoveRows();
}

void PackageTreeModel::clear()
{
    beginResetModel();
    for (auto& child : m_root->children)
        notifyDeleting(child.get());
    m_root->children.clear();
    // The current package's nodes are gone, so it is forgotten.
    m_currentPackage = nullptr;
    endResetModel();
}

bool PackageTreeModel::moveNode(TreeNode* node, TreeNode* target, bool after)
{
    if (!node || !target || node == target || node->parent != target->parent || !node->parent)
        return false;
    TreeNode* parent = node->parent;
    const int from = node->index();
    // to is the insertion slot counted before removal. Qt refuses a move to from or from + 1,
    // which would change nothing, so those return true first.
    int to = target->index() + (after ? 1 : 0);
    if (to == from || to == from + 1)
        return true;
    const QModelIndex parentIndex = indexOf(parent);
    if (!beginMoveRows(parentIndex, from, from, parentIndex, to))
        return false;
    std::unique_ptr<TreeNode> taken = std::move(parent->children[size_t(from)]);
    parent->children.erase(parent->children.begin() + from);
    // Erasing shifts later slots down one. For example, from 1 after target 3 gives to 4, which
    // becomes 3 for the insert, and the node lands after the target.
    if (to > from)
        --to;
    parent->children.insert(parent->children.begin() + to, std::move(taken));
    endMoveRows();
    return true;
}

QModelIndex PackageTreeModel::indexOf(const TreeNode* node) const
{
    if (!node || !node->parent)
        return {};
    // Always column 0. The cast is needed because the internal pointer is not const.
    return createIndex(node->index(), 0, const_cast<TreeNode*>(node));
}

TreeNode* PackageTreeModel::nodeOf(const QModelIndex& index) const
{
    // Indexes from another model are rejected so their pointer is never read as a TreeNode.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<TreeNode*>(index.internalPointer());
}

bool PackageTreeModel::owns(const TreeNode* node) const
{
    return node && node->model == this;
}

void PackageTreeModel::nodeChanged(TreeNode* node)
{
    const QModelIndex i = indexOf(node);
    if (i.isValid())
        emit dataChanged(i, i);
}

void PackageTreeModel::setCurrentPackage(const TLibraryPackage* package)
{
    if (m_currentPackage == package)
        return;
    const TLibraryPackage* old = m_currentPackage;
    m_currentPackage = package;
    // Only top-level nodes are bold, so only the old and new package roots repaint.
    for (auto& top : m_root->children) {
        if (top->data->Package == old || top->data->Package == package)
            nodeChanged(top.get());
    }
}

int PackageTreeModel::imageIndex(int kind, bool expanded)
{
    // Returns -1 for a kind with no image, including nkNew. Example folders change image when
    // expanded.
    switch (kind) {
    case nkPackage:
        return 12;
    case nkLibrary:
        return 21;
    case nkLibrariesGroup:
        return 1;
    case nkExamplesGroup:
        return 13;
    case nkExampleFile:
        return 7;
    case nkHelpFile:
        return 8;
    case nkHelpGroup:
        return 14;
    case nkExampleFolder:
        return expanded ? 15 : 16;
    case nkSourceFile:
        return 9;
    case nkCompiledFile:
        return 10;
    case nkDependencyGroup:
        return 22;
    case nkDependency:
        return 11;
    case nkMainFileGroup:
        return 19;
    case nkOtherFilesGroup:
        return 20;
    default:
        return -1;
    }
}

QModelIndex PackageTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only column 0 exists.
    if (column != 0 || row < 0)
        return {};
    const TreeNode* p = parent.isValid() ? nodeOf(parent) : m_root.get();
    if (!p || row >= p->childCount())
        return {};
    return createIndex(row, 0, p->child(row));
}

QModelIndex PackageTreeModel::parent(const QModelIndex& child) const
{
    const TreeNode* node = nodeOf(child);
    // Top-level nodes have the invalid root index as parent.
    if (!node || !node->parent || node->parent == m_root.get())
        return {};
    return indexOf(node->parent);
}

int PackageTreeModel::rowCount(const QModelIndex& parent) const
{
    // Following Qt's rule, only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const TreeNode* p = parent.isValid() ? nodeOf(parent) : m_root.get();
    return p ? p->childCount() : 0;
}

int PackageTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant PackageTreeModel::data(const QModelIndex& index, int role) const
{
    const TreeNode* node = nodeOf(index);
    if (!node)
        return {};
    const TBasicNodeData& d = *node->data;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return d.Caption;
    case Qt::ToolTipRole:
        // Hints keep CRLF line breaks for message boxes; tooltips get LF.
        return d.Hint.isEmpty() ? QVariant()
                                : QVariant(QString(d.Hint).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    case Qt::FontRole:
        if (node->isTopLevel() && d.Package && d.Package == m_currentPackage) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::DecorationRole:
        // Icons need a widget application; a model used without one shows none.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return {};
        return AppIcons::forNodeImage(imageIndex(d.Kind, node->expanded));
    case KindRole:
        return int(d.Kind);
    case PathRole:
        return d.Path;
    case ImageIndexRole:
        return imageIndex(d.Kind, node->expanded);
    default:
        return {};
    }
}

bool PackageTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TreeNode* node = nodeOf(index);
    if (!node || role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    // An unchanged caption changes nothing. Otherwise onNewText decides, and the node repaints
    // whether or not the callback accepted the text.
    if (text == node->data->Caption)
        return false;
    if (onNewText)
        onNewText(node, text);
    nodeChanged(node);
    return true;
}

Qt::ItemFlags PackageTreeModel::flags(const QModelIndex& index) const
{
    // The empty area accepts drops onto the top level.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
        | Qt::ItemIsDropEnabled;
}

Qt::DropActions PackageTreeModel::supportedDropActions() const
{
    // Drag and drop only moves nodes; it never copies them.
    return Qt::MoveAction;
}
