#include "platform/ProcessLock.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestProcessLock : public QObject
{
    Q_OBJECT

private slots:
    void heldUntilUnlockedThenRemoved()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mark.lock"));
        ProcessLock first(path);
        QVERIFY(first.tryLock());
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(ProcessLock::isHeld(path, true));
        QVERIFY(QFileInfo::exists(path));
        ProcessLock second(path);
        QVERIFY(!second.tryLock(20));
        first.unlock();
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!ProcessLock::isHeld(path));
        QVERIFY(second.tryLock());
    }

    // What other processes leave behind: a lock that ends with its process, a plain file nobody
    // holds, another program's lock file held the same way.
    void locksOfOtherProcesses()
    {
        const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
        if (flock.isEmpty())
            QSKIP("the flock command is not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mark.lock"));
        // One process that takes the lock and keeps it open until it is killed. It says so only once the
        // flock command, which shares the lock while it runs, has ended, so that killing it ends the lock.
        QProcess holder;
        holder.start(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"), QStringLiteral("exec 9>\"$0\" && \"$1\" 9 && echo locked && exec sleep 60"), path,
                flock });
        QVERIFY(holder.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return holder.readAllStandardOutput().contains("locked"); }, 5000));
        QVERIFY(ProcessLock::isHeld(path));
        ProcessLock mine(path);
        QVERIFY(!mine.tryLock());
        holder.kill();
        QVERIFY(holder.waitForFinished());
        // Its process has ended: the file is still there, the lock is not.
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(!ProcessLock::isHeld(path, true));
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(mine.tryLock());
        mine.unlock();

        QFile left(path);
        QVERIFY(left.open(QIODevice::WriteOnly));
        QVERIFY(left.write("4194000\nsomething\nhost\n") > 0);
        left.close();
        QVERIFY(!ProcessLock::isHeld(path));
        QVERIFY(mine.tryLock());
        mine.unlock();

        QLockFile other(path);
        QVERIFY(other.tryLock(0));
        QVERIFY(ProcessLock::isHeld(path, true));
        QVERIFY(!mine.tryLock());
        other.unlock();
    }

    void symbolicLinkIsNotFollowed()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("someone-elses"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("keep") == 4);
        file.close();
        const QString path = dir.filePath(QStringLiteral("mark.lock"));
        QVERIFY(QFile::link(target, path));
        ProcessLock lock(path);
        QVERIFY(!lock.tryLock());
        QVERIFY(!ProcessLock::isHeld(path, true));
        QVERIFY(QFileInfo(path).isSymLink());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep"));
    }
};

QTEST_GUILESS_MAIN(TestProcessLock)
#include "tst_processlock.moc"
