/*
 * Checks the pure rules behind the package tree with Qt Test data tables. It covers where a
 * dragged library lands and which dependency questions the drop asks, and how a named entry moves
 * inside a string list. It also covers where another row's index goes after a move, which file
 * captions pass, which page each node kind opens, and where in-place editing is allowed. Each rule
 * is called directly with plain values and callbacks, so no widget or tree is built.
 */
#include "app/tree/NodeKind.h"
#include "app/tree/TreeRules.h"

#include <QtTest>

using TreeRules::DropMode;
// DropMode goes through QTest data columns, which store values as QVariant, so the type has to be
// registered as a metatype.
Q_DECLARE_METATYPE(DropMode)

class TestTreeRules : public QObject
{
    Q_OBJECT

private slots:
    void libraryDrop_data()
    {
        // from and to are indexes in the list L0, L1, L2. insertAt is where the moved library
        // goes, counted in the list with the moved library taken out, and -1 when a question is
        // declined. questions is how many dependency questions the drop must ask.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<DropMode>("mode");
        QTest::addColumn<QList<QStringList>>("dependencies");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("insertAt");

        // Each inner list holds one library's dependency names, indexed like the library names;
        // none gives all three libraries an empty list.
        const QList<QStringList> none { {}, {}, {} };
        // On inserts ahead of the target: moving L0 onto L2 leaves L1, L2, so L2 sits at index 1
        // and L0 goes there, while Below would give 2.
        QTest::newRow("on a later library goes before it")
            << 0 << 2 << DropMode::On << none << QList<bool> {} << 0 << 1;
        QTest::newRow("below a later library") << 0 << 2 << DropMode::Below << none << QList<bool> {} << 0 << 2;
        QTest::newRow("above an earlier library") << 2 << 0 << DropMode::Above << none << QList<bool> {} << 0 << 0;
        QTest::newRow("below an earlier library") << 2 << 0 << DropMode::Below << none << QList<bool> {} << 0 << 1;
        // L1 depends on L0, so moving L0 below L2 carries it past a library that needs it and asks
        // one question; a No answer cancels the drop with -1.
        const QList<QStringList> oneNeedsZero { {}, { "L0" }, {} };
        QTest::newRow("succeeding dependant, no")
            << 0 << 2 << DropMode::Below << oneNeedsZero << QList<bool> { false } << 1 << -1;
        QTest::newRow("succeeding dependant, yes")
            << 0 << 2 << DropMode::Below << oneNeedsZero << QList<bool> { true } << 1 << 2;
        // L2 depends on L0 and L1, and the lowercase l0 still asks, so names match without regard
        // to case. Moving L2 above L0 passes both and asks once per library, stopping at the first
        // No. Dropping below L0 passes only L1 and asks once.
        const QList<QStringList> twoNeedsBoth { {}, {}, { "l0", "L1" } };
        QTest::newRow("two preceding dependencies ask twice")
            << 2 << 0 << DropMode::Above << twoNeedsBoth << QList<bool> { true, true } << 2 << 0;
        QTest::newRow("first no stops asking")
            << 2 << 0 << DropMode::Above << twoNeedsBoth << QList<bool> { false } << 1 << -1;
        QTest::newRow("below the first skips it")
            << 2 << 0 << DropMode::Below << twoNeedsBoth << QList<bool> { true } << 1 << 1;
    }
    void libraryDrop()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(DropMode, mode);
        QFETCH(QList<QStringList>, dependencies);
        QFETCH(QList<bool>, answers);
        QFETCH(int, questions);
        QFETCH(int, insertAt);
        const QStringList names { "L0", "L1", "L2" };
        QStringList asked;
        // The first callback gives a library's dependency list by index. The second records each
        // question text and answers with the matching entry of answers, or No once the list runs
        // out.
        const int result = TreeRules::libraryDropIndex(
            from, to, mode, names, [&](int i) { return dependencies.at(i); },
            [&](const QString& text) {
                asked.append(text);
                return answers.value(asked.size() - 1, false);
            });
        QCOMPARE(result, insertAt);
        QCOMPARE(asked.size(), questions);
    }

    void questionTexts()
    {
        // The texts are compared exactly, CRLF line breaks included, so any change to their
        // wording or line ends shows here.
        QCOMPARE(TreeRules::precedingDependencyText(QStringLiteral("Lib")),
            QStringLiteral("Library 'Lib' has preceding libraries in its dependency list.\r\n"
                           "Moving this library may cause improper compiler behavior.\r\nContinue anyway?"));
        QCOMPARE(TreeRules::succeedingDependencyText(QStringLiteral("Lib")),
            QStringLiteral("Library 'Lib' is in succeeding libraries dependency list.\r\n"
                           "Moving this library may cause improper compiler behavior.\r\nContinue anyway?"));
    }

    void listEntries()
    {
        QStringList list { "a", "b", "c", "d" };
        // Names match without regard to case: A finds a, which goes below c. Then On puts d ahead
        // of b. A name not in the list gives false, and so does moving b onto B, which is the same
        // entry.
        QVERIFY(TreeRules::moveListEntry(list, "A", "c", DropMode::Below));
        QCOMPARE(list, (QStringList { "b", "c", "a", "d" }));
        QVERIFY(TreeRules::moveListEntry(list, "d", "b", DropMode::On));
        QCOMPARE(list, (QStringList { "d", "b", "c", "a" }));
        QVERIFY(!TreeRules::moveListEntry(list, "x", "b", DropMode::On));
        QVERIFY(!TreeRules::moveListEntry(list, "b", "B", DropMode::On));
    }

    void indexAfterMove_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("insertAt");
        QTest::addColumn<int>("expected");
        // A row at index ends up here after the row at from moves to insertAt. The moved row takes
        // insertAt, rows inside the span shift one step toward from, rows outside keep their
        // index, and -1 stays -1.
        QTest::newRow("moved itself") << 0 << 0 << 2 << 2;
        QTest::newRow("shifts up") << 1 << 0 << 2 << 0;
        QTest::newRow("shifts down") << 0 << 2 << 0 << 1;
        QTest::newRow("untouched") << 3 << 0 << 2 << 3;
        QTest::newRow("none") << -1 << 0 << 2 << -1;
    }
    void indexAfterMove()
    {
        QFETCH(int, index);
        QFETCH(int, from);
        QFETCH(int, insertAt);
        QFETCH(int, expected);
        QCOMPARE(TreeRules::indexAfterMove(index, from, insertAt), expected);
    }

    void captions_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("safe");
        // Inner blanks are accepted, while a slash or backslash, a colon, . and .., and the empty
        // caption are each rejected.
        QTest::newRow("plain") << "New.c" << true;
        QTest::newRow("blank inside") << "My Examples" << true;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("backslash") << "..\\x" << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("colon") << "c:x" << false;
    }
    void captions()
    {
        QFETCH(QString, caption);
        QFETCH(bool, safe);
        QCOMPARE(TreeRules::isSafeFileCaption(caption), safe);
    }

    void pages()
    {
        // Each row fixes the page index the kind must open; the second argument is true only in
        // the compiled-file row.
        QCOMPARE(TreeRules::pageForKind(nkPackage, false), 2);
        QCOMPARE(TreeRules::pageForKind(nkLibrary, false), 3);
        QCOMPARE(TreeRules::pageForKind(nkCompiledFile, true), 5);
        QCOMPARE(TreeRules::pageForKind(nkLibrariesGroup, false), 5);
        QCOMPARE(TreeRules::pageForKind(nkExampleFolder, false), 4);
        QCOMPARE(TreeRules::pageForKind(nkHelpGroup, false), 6);
    }

    void editing()
    {
        // The third argument is the parent's child count. A source file under the main file group
        // can be edited only while it is that group's single child. The compiled file and the help
        // group are refused in the places checked.
        QVERIFY(TreeRules::editingAllowedFor(nkExampleFolder, nkExamplesGroup, 3));
        QVERIFY(TreeRules::editingAllowedFor(nkSourceFile, nkMainFileGroup, 1));
        QVERIFY(!TreeRules::editingAllowedFor(nkSourceFile, nkMainFileGroup, 2));
        QVERIFY(!TreeRules::editingAllowedFor(nkCompiledFile, nkOtherFilesGroup, 1));
        QVERIFY(!TreeRules::editingAllowedFor(nkHelpGroup, nkPackage, 3));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, which is enough because nothing here
// makes widgets.
QTEST_GUILESS_MAIN(TestTreeRules)
#include "tst_treerules.moc"
