/*
 * Tests PackageTreeModel by itself: the defaults of a fresh TBasicNodeData, the calls that append,
 * insert, move and delete nodes, the roles data() serves for a node, and setData handing an edit
 * to a callback. One test runs under QAbstractItemModelTester, so each of its structural changes
 * must keep the model's indexes and signals consistent.
 */
#include "app/tree/PackageTreeModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Appends through the model, then sets the caption on the new node.
TreeNode* addNamed(PackageTreeModel& model, TreeNode* parent, const char* caption)
{
    TreeNode* node = model.appendChild(parent);
    node->data->Caption = QString::fromUtf8(caption);
    return node;
}

QStringList captions(const TreeNode* parent)
{
    QStringList result;
    for (const auto& child : parent->children)
        result.append(child->data->Caption);
    return result;
}

} // namespace

class TestPackageTreeModel : public QObject
{
    Q_OBJECT

private slots:
    void freshNodeData()
    {
        TBasicNodeData d;
        QCOMPARE(int(d.Kind), int(nkNew));
        QCOMPARE(d.Caption, QStringLiteral("NewLibrary"));
        QVERIFY(d.Hint.isEmpty() && d.Path.isEmpty() && !d.Package);
    }

    void structureChangesKeepTheModelConsistent()
    {
        PackageTreeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        TreeNode* a = addNamed(model, model.root(), "a");
        TreeNode* b = addNamed(model, model.root(), "b");
        TreeNode* c = addNamed(model, model.root(), "c");
        addNamed(model, b, "b1");
        // insertFirstChild puts the new node before b1, which moves b1 to index 1.
        TreeNode* b0 = model.insertFirstChild(b);
        b0->data->Caption = QStringLiteral("b0");
        QCOMPARE(captions(b), (QStringList { "b0", "b1" }));
        QCOMPARE(b0->index(), 0);
        QCOMPARE(b0->nextSibling()->data->Caption, QStringLiteral("b1"));
        QVERIFY(!b0->previousSibling());

        // The last argument places the node after the target when true and before it when false; a
        // target inside b is refused, and the call returns false.
        QVERIFY(model.moveNode(a, c, true));
        QCOMPARE(captions(model.root()), (QStringList { "b", "c", "a" }));
        QVERIFY(model.moveNode(a, b, false));
        QCOMPARE(captions(model.root()), (QStringList { "a", "b", "c" }));
        QVERIFY(!model.moveNode(a, b0, false));

        QStringList deleted;
        // The hook sees children before their parent: b0 and b1, then b.
        model.onNodeDeleting = [&](TreeNode* n) { deleted.append(n->data->Caption); };
        model.deleteNode(b);
        QCOMPARE(deleted, (QStringList { "b0", "b1", "b" }));
        QCOMPARE(captions(model.root()), (QStringList { "a", "c" }));
        QCOMPARE(model.indexOf(c).row(), 1);
        QCOMPARE(model.nodeOf(model.indexOf(c)), c);
        model.clear();
        QCOMPARE(model.rowCount(), 0);
    }

    // ToolTipRole turns CRLF into LF; ImageIndexRole for an example folder is 16 while collapsed
    // and 15 once the node is expanded.
    void rolesFollowTheNodeData()
    {
        PackageTreeModel model;
        TreeNode* folder = addNamed(model, model.root(), "Sub");
        folder->data->Kind = nkExampleFolder;
        folder->data->Hint = QStringLiteral("Line 1\r\nLine 2");
        const QModelIndex i = model.indexOf(folder);
        QCOMPARE(i.data(Qt::DisplayRole).toString(), QStringLiteral("Sub"));
        QCOMPARE(i.data(Qt::ToolTipRole).toString(), QStringLiteral("Line 1\nLine 2"));
        QCOMPARE(i.data(PackageTreeModel::ImageIndexRole).toInt(), 16);
        folder->expanded = true;
        QCOMPARE(i.data(PackageTreeModel::ImageIndexRole).toInt(), 15);
    }

    // setData returns true and passes the text to onNewText but leaves the caption alone; any
    // rename is up to the handler.
    void editsGoThroughTheRenameHandler()
    {
        PackageTreeModel model;
        TreeNode* n = addNamed(model, model.root(), "old");
        QString seen;
        model.onNewText = [&](TreeNode*, const QString& text) { seen = text; };
        QVERIFY(model.setData(model.indexOf(n), QStringLiteral("new")));
        QCOMPARE(seen, QStringLiteral("new"));
        QCOMPARE(n->data->Caption, QStringLiteral("old"));
    }
};

// Nothing here shows a widget, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestPackageTreeModel)
#include "tst_packagetreemodel.moc"
