/*
 * For each row, puts one kind of entry at a temporary path and calls ReadLibraryFileData on it. A
 * readable row must succeed with exactly the file's bytes, and any other row must fail with an
 * error that starts with the row's reason.
 */
#include "readers/libraries/LibraryFileData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

// What a search meets under a compiled definition's name: only a regular file within the cap is read,
// anything else is refused with its reason, and nothing waits for a writer.
class TestLibraryFileData : public QObject
{
    Q_OBJECT

private slots:
    void readsOnlyRegularFilesWithinTheCap_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("errorStart");
        // An empty errorStart means the read must succeed.
        QTest::newRow("file") << "file" << QString();
        QTest::newRow("empty file") << "empty" << QString();
        QTest::newRow("missing") << "missing"
                                 << "file not found";
        QTest::newRow("folder") << "folder"
                                << "not a file";
        QTest::newRow("pipe") << "pipe"
                              << "not a file";
        QTest::newRow("over the cap") << "large"
                                      << "file too large";
    }

    void readsOnlyRegularFilesWithinTheCap()
    {
        QFETCH(QString, kind);
        QFETCH(QString, errorStart);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("P16F84A.qcl"));
        const QByteArray contents("QCL\x01\x02\x03", 6);
        QFile file(path);
        if (kind == QLatin1String("file") || kind == QLatin1String("empty")) {
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("file"))
                QCOMPARE(file.write(contents), contents.size());
            file.close();
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("pipe")) {
            // mkfifo makes a named pipe that has no writer; the call is POSIX, so this row needs
            // such a system.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("large")) {
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Extended to MaxLibraryFileSize + 1 bytes with no data written; only its size sets it
            // apart from a readable file.
            QVERIFY(file.resize(MaxLibraryFileSize + 1));
            file.close();
        }

        // Prefilled so that a successful read must replace the old contents rather than append to
        // them: the empty file must leave data empty.
        QByteArray data("left from the file before");
        QString error;
        const bool read = ReadLibraryFileData(path, data, error);
        if (errorStart.isEmpty()) {
            QVERIFY2(read, qPrintable(error));
            QCOMPARE(data, kind == QLatin1String("file") ? contents : QByteArray());
        } else {
            QVERIFY(!read);
            QVERIFY2(error.startsWith(errorStart), qPrintable(error));
        }
    }
};

QTEST_GUILESS_MAIN(TestLibraryFileData)
#include "tst_libraryfiledata.moc"
