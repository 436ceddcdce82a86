/*
 * Turns the user's mouse, key, edit and drag input into checks against rule callbacks the window
 * installs, while the program's own calls to select, expand or edit a node skip those checks. When
 * a model is set, a SiblingSelectionModel replaces the default selection model, so a selection
 * holds rows of one parent and selectedNodes can sort by row alone. Expansion changes are written
 * into each node's expanded flag and reported to the model. A drag records its node in m_dragged
 * while Qt's drag runs; a drop on another sibling goes to the dragDrop callback with a position,
 * and Qt's own move is cancelled.
 */
#include "app/tree/PackageTreeView.h"

#include "app/tree/PackageTreeModel.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

// Keeps only indexes that share one parent. That parent is the existing selection's parent when
// the command adds to it, or else the parent of the first new index. Example: rows under A are
// selected and the user ctrl-clicks a row under B, so the B index is dropped and the selection
// stays as it was.
void SiblingSelectionModel::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
{
    if (selection.isEmpty()) {
        QItemSelectionModel::select(selection, command);
        return;
    }
    QModelIndex parent;
    bool haveParent = false;
    // With Clear in the command the old selection is going away, so the new selection picks its
    // own parent.
    if (!(command & QItemSelectionModel::Clear) && hasSelection()) {
        parent = selectedIndexes().first().parent();
        haveParent = true;
    }
    QItemSelection kept;
    for (const QModelIndex& index : selection.indexes()) {
        if (!haveParent) {
            parent = index.parent();
            haveParent = true;
        }
        if (index.parent() == parent)
            kept.select(index, index);
    }
    // kept may be empty, and the command's Clear part still takes effect on it.
    QItemSelectionModel::select(kept, command);
}

PackageTreeView::PackageTreeView(QWidget* parent)
    : QTreeView(parent)
{
    setHeaderHidden(true);
    // Long captions scroll sideways instead of ending in "...": the one column is as wide as its rows.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // A key press or a click on an already selected row asks for an editor, and the edit override
    // below then checks editingAllowed.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(true);
    setAnimated(false);
    // Expansion from any source, the user's or the program's, is copied into the node so the model
    // sees the state.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        if (TreeNode* n = m_model ? m_model->nodeOf(i) : nullptr) {
            n->expanded = true;
            m_model->nodeChanged(n);
        }
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        if (TreeNode* n = m_model ? m_model->nodeOf(i) : nullptr) {
            n->expanded = false;
            m_model->nodeChanged(n);
        }
    });
}

// setModel installs a fresh selection model, so the old one is fetched first. Because it is
// deleted here, anything connected to it loses its connection, and setPackageModel must run before
// other code connects to selectionModel().
void PackageTreeView::setPackageModel(PackageTreeModel* model)
{
    m_model = model;
    QItemSelectionModel* old = selectionModel();
    setModel(model);
    setSelectionModel(new SiblingSelectionModel(model, this));
    delete old;
}

QList<TreeNode*> PackageTreeView::selectedNodes() const
{
    QModelIndexList indexes = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    // Siblings only, so row order is tree order.
    std::sort(
        indexes.begin(), indexes.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QList<TreeNode*> nodes;
    for (const QModelIndex& i : indexes) {
        // Rows the model maps to no node are skipped.
        if (TreeNode* n = m_model->nodeOf(i))
            nodes.append(n);
    }
    return nodes;
}

TreeNode* PackageTreeView::firstSelectedNode() const
{
    const QList<TreeNode*> nodes = selectedNodes();
    return nodes.isEmpty() ? nullptr : nodes.first();
}

TreeNode* PackageTreeView::focusedNode() const
{
    return m_model ? m_model->nodeOf(currentIndex()) : nullptr;
}

void PackageTreeView::selectOnly(TreeNode* node)
{
    if (!selectionModel())
        return;
    const QModelIndex i = m_model->indexOf(node);
    if (!i.isValid()) {
        selectionModel()->clear();
        return;
    }
    // This goes through SiblingSelectionModel with Clear set, so the node's own parent is used and
    // the row is always selected. No mayFocus check is made.
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void PackageTreeView::expandNode(TreeNode* node, bool expand)
{
    const QModelIndex i = m_model->indexOf(node);
    if (i.isValid())
        setExpanded(i, expand);
}

void PackageTreeView::startEditing(TreeNode* node)
{
    const QModelIndex i = m_model->indexOf(node);
    // The base edit is called directly with AllEditTriggers, which skips the editingAllowed check
    // in the override, so the program can open an editor on a node it has just created.
    if (i.isValid())
        QTreeView::edit(i, AllEditTriggers, nullptr);
}

// Busy refuses every move. No callback, or an invalid index, allows it. Otherwise the callback
// decides, and it may receive null when the index has no node.
bool PackageTreeView::mayFocus(const QModelIndex& index) const
{
    if (busy())
        return false;
    if (!focusChanging || !index.isValid())
        return true;
    return focusChanging(m_model->nodeOf(index));
}

void PackageTreeView::keyPressEvent(QKeyEvent* event)
{
    if (busy()) {
        event->accept();
        return;
    }
    // Delete outside an editor becomes a removal request, and the base handler never sees it.
    if (event->key() == Qt::Key_Delete && state() != EditingState) {
        event->accept();
        emit deletePressed();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void PackageTreeView::mousePressEvent(QMouseEvent* event)
{
    if (busy()) {
        event->accept();
        return;
    }
    const QModelIndex target = indexAt(event->position().toPoint());
    // Only a press on a row other than the current one is checked. A refusal swallows the press,
    // so neither the selection nor the current row moves.
    if (target.isValid() && target != currentIndex() && !mayFocus(target)) {
        event->accept();
        return;
    }
    // A right click keeps an existing multi-selection when it hits one of its rows, so a context
    // menu acts on all of them. The event is accepted here and the base handler is not called.
    if (event->button() == Qt::RightButton && target.isValid()) {
        if (!selectionModel()->isSelected(target))
            selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void PackageTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (busy()) {
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
    // This is emitted after the base handler, which may already have expanded or collapsed the
    // row. It is also emitted when the click hit no row.
    emit nodeDoubleClicked();
}

QModelIndex PackageTreeView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = QTreeView::moveCursor(cursorAction, modifiers);
    // Keyboard navigation passes through here. A refused target leaves the cursor on the current
    // row.
    if (next.isValid() && next != currentIndex() && !mayFocus(next))
        return currentIndex();
    return next;
}

bool PackageTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // NoEditTriggers and CurrentChanged go straight to the base, which opens an editor only if the
    // view's triggers include them. Every other trigger needs editingAllowed, and without that
    // callback user edits are refused.
    if (trigger != NoEditTriggers && trigger != CurrentChanged
        && (!editingAllowed || !editingAllowed(m_model->nodeOf(index))))
        return false;
    return QTreeView::edit(index, trigger, event);
}

void PackageTreeView::startDrag(Qt::DropActions supportedActions)
{
    if (busy())
        return;
    // The current node is dragged, not the whole selection.
    TreeNode* node = focusedNode();
    if (!node || !dragAllowed || !dragAllowed(node))
        return;
    m_dragged = node;
    // The base runs the drag to its end, so m_dragged is set for every dragMoveEvent and dropEvent
    // that drag causes, and is cleared afterwards.
    QTreeView::startDrag(supportedActions);
    m_dragged = nullptr;
}

bool PackageTreeView::dropAccepted(const TreeNode* target) const
{
    // Only a different node under the same parent as the dragged one accepts the drop.
    return m_dragged && target && target != m_dragged && target->parent == m_dragged->parent;
}

void PackageTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() != this || !m_dragged) {
        event->ignore();
        return;
    }
    // The base runs first so it can place the drop indicator, and then a target that is not a
    // valid sibling is rejected.
    QTreeView::dragMoveEvent(event);
    if (!dropAccepted(m_model->nodeOf(indexAt(event->position().toPoint()))))
        event->ignore();
}

void PackageTreeView::dropEvent(QDropEvent* event)
{
    TreeNode* target = m_model->nodeOf(indexAt(event->position().toPoint()));
    TreeNode* dragged = m_dragged;
    if (event->source() != this || !dropAccepted(target)) {
        event->ignore();
        return;
    }
    DropMode mode = DropMode::On;
    switch (dropIndicatorPosition()) {
    case AboveItem:
        mode = DropMode::Above;
        break;
    case BelowItem:
        mode = DropMode::Below;
        break;
    // OnItem and any other position count as a drop on the target.
    default:
        mode = DropMode::On;
        break;
    }
    // The tree changes only through the window's drop rule, never through Qt's own move.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (dragDrop)
        dragDrop(dragged, target, mode);
}
