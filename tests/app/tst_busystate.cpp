/*
 * Checks BusyState by recording the cursor callbacks it makes and counting its change notices.
 * SetBusy switches between idle and one busy mode, ignoring a second busy mode until idle returns.
 * BusyScope sets a mode for its lifetime while keeping an outer scope's mode. The cursor is told
 * to wait only when leaving idle and to restore only when returning to it.
 */
#include "app/BusyState.h"

#include <QtTest>

namespace {

// The lambdas capture this, so a Recorder must stay where it was built; each test makes one on the
// stack and never copies it.
struct Recorder
{
    BusyState state;
    QStringList cursor;
    int changes = 0;
    Recorder()
    {
        state.onCursor
            = [this](bool busy) { cursor.append(busy ? QStringLiteral("wait") : QStringLiteral("restore")); };
        state.onChanged = [this] { ++changes; };
    }
};

} // namespace

class TestBusyState : public QObject
{
    Q_OBJECT

private slots:
    void setBusy_data()
    {
        QTest::addColumn<QList<int>>("calls");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("cursor");
        QTest::newRow("idle to busy") << QList<int> { bmClosingPackage } << int(bmClosingPackage)
                                      << QStringList { "wait" };
        // While busy, bmBackup is ignored and bmClosingPackage stays the mode, with no second wait
        // recorded.
        QTest::newRow("second mode ignored")
            << QList<int> { bmClosingPackage, bmBackup } << int(bmClosingPackage) << QStringList { "wait" };
        QTest::newRow("back to idle") << QList<int> { bmClosingPackage, bmBackup, bmIdle } << int(bmIdle)
                                      << QStringList { "wait", "restore" };
        QTest::newRow("idle stays idle") << QList<int> { bmIdle, bmIdle } << int(bmIdle) << QStringList {};
        QTest::newRow("busy again") << QList<int> { bmInstall, bmIdle, bmClosingProgram } << int(bmClosingProgram)
                                    << QStringList { "wait", "restore", "wait" };
    }
    void setBusy()
    {
        QFETCH(QList<int>, calls);
        QFETCH(int, mode);
        QFETCH(QStringList, cursor);
        Recorder r;
        for (int m : calls)
            r.state.SetBusy(quint8(m));
        QCOMPARE(int(r.state.mode()), mode);
        QCOMPARE(r.cursor, cursor);
        // changes must equal calls.size(), so onChanged fires on every SetBusy call, including an
        // ignored mode and idle set over idle, while the cursor moves only on the idle-to-busy and
        // busy-to-idle transitions.
        QCOMPARE(r.changes, calls.size());
    }

    // Closing a package inside the program's closing keeps the program's mode until the end.
    void innerScopeKeepsOuterMode()
    {
        Recorder r;
        {
            // The inner scope ends twice inside the outer one without dropping to idle or
            // restoring the cursor. Only the outer scope's end does, which gives exactly one wait
            // and one restore.
            BusyScope closing(r.state, bmClosingProgram);
            for (int i = 0; i < 2; ++i) {
                BusyScope package(r.state, bmClosingPackage);
                QCOMPARE(int(r.state.mode()), int(bmClosingProgram));
            }
            QCOMPARE(int(r.state.mode()), int(bmClosingProgram));
        }
        QCOMPARE(int(r.state.mode()), int(bmIdle));
        QCOMPARE(r.cursor, (QStringList { "wait", "restore" }));
    }

    void scopeFromIdleReturnsToIdle()
    {
        Recorder r;
        {
            BusyScope removing(r.state, bmRemovingNodes);
            QVERIFY(r.state.isBusy());
        }
        QVERIFY(!r.state.isBusy());
        QCOMPARE(r.cursor, (QStringList { "wait", "restore" }));
    }
};

QTEST_GUILESS_MAIN(TestBusyState)
#include "tst_busystate.moc"
