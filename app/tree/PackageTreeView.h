#pragma once

#include <QItemSelectionModel>
#include <QTreeView>
#include <functional>

class PackageTreeModel;
struct TreeNode;

// A selection that only ever holds siblings of one parent: indexes under another parent than the
// selection's are dropped.
class SiblingSelectionModel : public QItemSelectionModel
{
    Q_OBJECT

public:
    using QItemSelectionModel::QItemSelectionModel;
    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;
};

// The main window's package tree. The window supplies the rules; the view enforces them on the
// user's input only, so the program can still select and expand nodes itself.
class PackageTreeView : public QTreeView
{
    Q_OBJECT

public:
    enum class DropMode { Above, On, Below };

    explicit PackageTreeView(QWidget* parent = nullptr);

    void setPackageModel(PackageTreeModel* model);
    PackageTreeModel* packageModel() const { return m_model; }

    // Selected nodes in tree order.
    QList<TreeNode*> selectedNodes() const;
    TreeNode* firstSelectedNode() const;
    TreeNode* focusedNode() const;
    // Clears the selection, selects the node and makes it the focused one.
    void selectOnly(TreeNode* node);
    void expandNode(TreeNode* node, bool expand = true);
    void startEditing(TreeNode* node);

    std::function<bool()> isBusy;
    // False refuses the user's move of the focus to the node.
    std::function<bool(TreeNode* node)> focusChanging;
    std::function<bool(TreeNode* node)> editingAllowed;
    std::function<bool(TreeNode* node)> dragAllowed;
    std::function<void(TreeNode* dragged, TreeNode* target, DropMode mode)> dragDrop;

    TreeNode* draggedNode() const { return m_dragged; }
    bool dropAccepted(const TreeNode* target) const;

signals:
    void deletePressed();
    void nodeDoubleClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool busy() const { return isBusy && isBusy(); }
    bool mayFocus(const QModelIndex& index) const;

    PackageTreeModel* m_model = nullptr;
    TreeNode* m_dragged = nullptr;
};
