/*
 * Table-driven test of ArrangeTabsForPage, the rule that decides which page tabs are visible and
 * which page is active. Each row gives the View Start and Log flags, whether a package is current,
 * the tab visibility and active index before, the page index asked for, and the expected
 * visibility and active index after. The showPage slot builds a TabState from the before columns,
 * runs the rule once and compares both fields against the row.
 */
#include "app/pages/TabRules.h"

#include <QtTest>

namespace {

// Builds the nine-entry visibility list the rows use, with only the listed indexes set true:
// tabs({ 0, 3 }) marks entries 0 and 3, and tabs({}) leaves every tab hidden.
QList<bool> tabs(std::initializer_list<int> shown)
{
    QList<bool> v(9, false);
    for (int i : shown)
        v[i] = true;
    return v;
}

} // namespace

class TestTabRules : public QObject
{
    Q_OBJECT

private slots:
    void showPage_data()
    {
        QTest::addColumn<bool>("start");
        QTest::addColumn<bool>("log");
        QTest::addColumn<bool>("package");
        QTest::addColumn<QList<bool>>("before");
        QTest::addColumn<int>("activeBefore");
        QTest::addColumn<int>("index");
        QTest::addColumn<QList<bool>>("after");
        QTest::addColumn<int>("active");

        // An activeBefore of -1 means no page was active. With neither View item checked, the
        // asked page still becomes active, here 2, while every tab stays hidden.
        QTest::newRow("neither checked: general info alone, no tab")
            << false << false << true << tabs({}) << -1 << 2 << tabs({}) << 2;
        QTest::newRow("neither checked hides a visible content tab")
            << false << false << true << tabs({ 3 }) << 3 << 2 << tabs({}) << 2;
        QTest::newRow("only start, no content tab: no tab at all")
            << true << false << false << tabs({}) << -1 << 0 << tabs({}) << 0;
        QTest::newRow("only start, package, general info kept beside start")
            << true << false << true << tabs({ 2 }) << 2 << 0 << tabs({ 0, 2 }) << 0;
        // Start tab hidden beforehand, but Start is checked: asking for page 3 shows tabs 0 and 3
        // and makes 3 active.
        QTest::newRow("only start, content page shown with start tab")
            << true << false << true << tabs({}) << 0 << 3 << tabs({ 0, 3 }) << 3;
        QTest::newRow("both checked, no package: content tab hidden")
            << true << true << false << tabs({ 0, 1, 2 }) << 2 << 0 << tabs({ 0, 1 }) << 0;
        QTest::newRow("both checked, package: content tab kept")
            << true << true << true << tabs({ 0, 1, 2 }) << 2 << 1 << tabs({ 0, 1, 2 }) << 1;
        QTest::newRow("content pages swap")
            << true << true << true << tabs({ 0, 1, 2 }) << 2 << 5 << tabs({ 0, 1, 5 }) << 5;
        // An index of -1 hides the content tab 4 and leaves no page active, while tabs 0 and 1
        // stay because both View items are checked.
        QTest::newRow("none hides the content tab")
            << true << true << true << tabs({ 0, 1, 4 }) << 4 << -1 << tabs({ 0, 1 }) << -1;
        QTest::newRow("log unchecked: page 1 changes nothing")
            << true << false << true << tabs({ 0, 2 }) << 2 << 1 << tabs({ 0, 2 }) << 2;
        QTest::newRow("start unchecked: page 0 changes nothing")
            << false << true << true << tabs({ 1, 3 }) << 3 << 0 << tabs({ 1, 3 }) << 3;
    }
    void showPage()
    {
        QFETCH(bool, start);
        QFETCH(bool, log);
        QFETCH(bool, package);
        QFETCH(QList<bool>, before);
        QFETCH(int, activeBefore);
        QFETCH(int, index);
        QFETCH(QList<bool>, after);
        QFETCH(int, active);
        // ArrangeTabsForPage changes this state in place; the comparisons read the same object
        // after the call.
        TabState state { before, activeBefore };
        ArrangeTabsForPage(state, index, start, log, package);
        QCOMPARE(state.visible, after);
        QCOMPARE(state.active, active);
    }
};

QTEST_MAIN(TestTabRules)
#include "tst_tabrules.moc"
