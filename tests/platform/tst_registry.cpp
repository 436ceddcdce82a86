/*
 * Tests IniRegistry, which reads a current-user and a local-machine registry file written as INI
 * sections whose "@" entry is a key's default value. Lookups ignore letter case, and a file that
 * cannot be parsed, or is not a regular file, holds no keys. Each parsed file is kept until it
 * changes on disk, and parseCount() tells how many parses happened. Small helpers write a file and
 * set a past time stamp, and valueOf() folds a failed lookup into a marker string.
 */
#include "fixtures/SpecialFiles.h"
#include "platform/Registry.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void write(const QString& fileName, const QByteArray& data)
{
    // The file is closed when f leaves scope, so the data is on disk before the caller builds a
    // registry from it.
    QFile f(fileName);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Gives the file a time stamp of the past, as a registry file has that was written before the start.
void setModified(const QString& fileName, const QDateTime& time)
{
    QFile f(fileName);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
}

// Set once, when the test program loads: an hour before the tests run, so a file stamped with it
// is never one written just now.
const QDateTime kLongAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);

QString valueOf(const IniRegistry& registry, RegistryRoot root, const QString& key)
{
    QString value;
    // "<no key>" lets one QCOMPARE tell a missing key from a key whose default value is empty.
    return registry.readDefaultValue(root, key, value) ? value : QStringLiteral("<no key>");
}

} // namespace

class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    void readsKeysAndDefaultValues()
    {
        QTemporaryDir dir;
        const QString user = dir.filePath("user.ini");
        write(user,
            "; comment\n"
            "[Software\\Tessmark\\vantoC ULTRA for PIC]\n"
            "@=/opt/vanto c/PIC/\n"
            "Other=x\n"
            "\n"
            "[Software\\Tessmark\\Empty]\n"
            "\n"
            "[Software\\Tessmark\\NoDefault]\n"
            "Other=y\n");
        // The machine file does not exist, so the LocalMachine root holds no keys.
        IniRegistry registry(user, dir.filePath("missing.ini"));
        QString value;
        QVERIFY(
            registry.readDefaultValue(RegistryRoot::CurrentUser, "SOFTWARE\\tessmark\\VANTOC ultra for pic", value));
        QCOMPARE(value, QStringLiteral("/opt/vanto c/PIC/"));
        QVERIFY(registry.keyExists(RegistryRoot::CurrentUser, "Software\\Tessmark\\Empty"));
        // A section without an "@" line still reads as found, with an empty value.
        QVERIFY(registry.readDefaultValue(RegistryRoot::CurrentUser, "Software\\Tessmark\\NoDefault", value));
        QCOMPARE(value, QString());
        // Only the named sections are keys; the parent path of a section is not one by itself.
        QVERIFY(!registry.keyExists(RegistryRoot::CurrentUser, "Software\\Tessmark"));
        QVERIFY(!registry.keyExists(RegistryRoot::LocalMachine, "Software\\Tessmark\\Empty"));
    }

    void unreadableFilesHoldNoKeys_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        // The explicit length keeps the NUL byte and the rest of the bytes after it.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe[\x01\n=\n", 8);
        // One header without its closing bracket makes the whole file hold no keys, including the
        // "@=x" line after it.
        QTest::newRow("unclosed section") << QByteArray("[Software\\Tessmark\\A\n@=x\n");
    }
    void unreadableFilesHoldNoKeys()
    {
        QFETCH(QByteArray, data);
        QTemporaryDir dir;
        write(dir.filePath("r.ini"), data);
        // The machine file is the folder itself, which is not a regular file.
        IniRegistry registry(dir.filePath("r.ini"), dir.path());
        QVERIFY(!registry.keyExists(RegistryRoot::CurrentUser, "Software\\Tessmark\\A"));
        QVERIFY(!registry.keyExists(RegistryRoot::LocalMachine, "Software\\Tessmark\\A"));
    }

    // Nothing at either file's name is opened as a file: a pipe would hold the start up.
    void specialFilesHoldNoKeys_data()
    {
        QTest::addColumn<fixtures::SpecialFile>("kind");
        QTest::addColumn<bool>("user");
        for (bool user : { true, false }) {
            const char* root = user ? "user" : "machine";
            QTest::addRow("%s fifo", root) << fixtures::SpecialFile::Fifo << user;
            QTest::addRow("%s directory", root) << fixtures::SpecialFile::Directory << user;
            QTest::addRow("%s socket", root) << fixtures::SpecialFile::Socket << user;
            QTest::addRow("%s link to /dev/zero", root) << fixtures::SpecialFile::LinkToDevice << user;
        }
    }
    void specialFilesHoldNoKeys()
    {
        QFETCH(fixtures::SpecialFile, kind);
        QFETCH(bool, user);
        QTemporaryDir dir;
        const QString special = dir.filePath("registry.ini");
        const QString other = dir.filePath("other.ini");
        QVERIFY(fixtures::makeSpecialFile(kind, special));
        write(other, "[Software\\Tessmark\\B]\n@=b\n");
        // The special file goes to one root and the ordinary file to the other, so each row checks
        // both roots.
        const IniRegistry registry(user ? special : other, user ? other : special);
        const RegistryRoot specialRoot = user ? RegistryRoot::CurrentUser : RegistryRoot::LocalMachine;
        const RegistryRoot otherRoot = user ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser;
        QVERIFY(!registry.keyExists(specialRoot, "Software\\Tessmark\\B"));
        QCOMPARE(valueOf(registry, otherRoot, "Software\\Tessmark\\B"), QStringLiteral("b"));
        // Only the ordinary file counts as parsed; the special one is passed over without a parse.
        QCOMPARE(registry.parseCount(), 1);
    }

    // The start looks up every product in both roots, twice: a long file is parsed once.
    void anUnchangedFileIsParsedOnce()
    {
        QTemporaryDir dir;
        write(dir.filePath("u.ini"), "[K1]\n@=u1\n[K2]\n@=u2\n");
        write(dir.filePath("m.ini"), "[K3]\n@=m3\n");
        // Both stamps lie in the past, so the registry has no reason to read either file again.
        setModified(dir.filePath("u.ini"), kLongAgo);
        setModified(dir.filePath("m.ini"), kLongAgo);
        const IniRegistry registry(dir.filePath("u.ini"), dir.filePath("m.ini"));
        // 3 rounds of 4 keys in 2 roots make 24 keyExists calls, plus valueOf for each hit. K4 is
        // in neither file.
        for (int round = 0; round < 3; ++round) {
            for (const char* key : { "K1", "K2", "K3", "K4" }) {
                for (RegistryRoot root : { RegistryRoot::CurrentUser, RegistryRoot::LocalMachine }) {
                    if (registry.keyExists(root, key))
                        QVERIFY(!valueOf(registry, root, key).isEmpty());
                }
            }
        }
        QCOMPARE(valueOf(registry, RegistryRoot::CurrentUser, "k2"), QStringLiteral("u2"));
        QCOMPARE(valueOf(registry, RegistryRoot::LocalMachine, "k3"), QStringLiteral("m3"));
        // One parse for each of the two files, however many lookups came before.
        QCOMPARE(registry.parseCount(), 2);
    }

    // However the file changed, the next lookup sees the new contents.
    void aChangedFileIsReadAgain_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("value");
        QTest::newRow("same size, later time") << QString("same size") << QString("b");
        QTest::newRow("other size, same time") << QString("other size") << QString("bb");
        QTest::newRow("replaced, same size and time") << QString("replaced") << QString("b");
        QTest::newRow("changed just after it was read") << QString("just now") << QString("b");
        QTest::newRow("removed") << QString("removed") << QString("<no key>");
        QTest::newRow("replaced by a fifo") << QString("fifo") << QString("<no key>");
    }
    void aChangedFileIsReadAgain()
    {
        QFETCH(QString, change);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString file = dir.filePath("u.ini");
        write(file, "[K]\n@=a\n");
        // A file written just before the start, as the last case has it.
        const QDateTime first = change == "just now" ? QDateTime::currentDateTimeUtc() : kLongAgo;
        setModified(file, first);
        const IniRegistry registry(file, QString());
        QCOMPARE(valueOf(registry, RegistryRoot::CurrentUser, "K"), QStringLiteral("a"));
        QCOMPARE(registry.parseCount(), 1);

        if (change == "same size") {
            // "@=b" has the same length as "@=a", so only the stamp one second later differs.
            write(file, "[K]\n@=b\n");
            setModified(file, kLongAgo.addSecs(1));
        } else if (change == "other size") {
            // "@=bb" is one byte longer, and the stamp is put back to the first one.
            write(file, "[K]\n@=bb\n");
            setModified(file, first);
        } else if (change == "replaced") {
            // QSaveFile writes a new file and renames it over the old one, so size and stamp match
            // while the file itself is another.
            QSaveFile replacement(file);
            QVERIFY(replacement.open(QIODevice::WriteOnly));
            replacement.write("[K]\n@=b\n");
            QVERIFY(replacement.commit());
            setModified(file, first);
        } else if (change == "just now") {
            // Within the file system's clock tick the stamp can stay the same.
            write(file, "[K]\n@=b\n");
            setModified(file, first);
        } else if (change == "removed") {
            // With the file gone the key must vanish, not linger from the earlier parse.
            QVERIFY(QFile::remove(file));
        } else {
            QVERIFY(QFile::remove(file));
            // The fifo must not be opened: the lookup would block waiting for a writer.
            QVERIFY(fixtures::makeSpecialFile(fixtures::SpecialFile::Fifo, file));
        }
        QCOMPARE(valueOf(registry, RegistryRoot::CurrentUser, "K"), value);
        // A second lookup must give the same answer as the one that read the changed file.
        QCOMPARE(valueOf(registry, RegistryRoot::CurrentUser, "K"), value);
    }

    void defaultFilesFollowTheEnvironment()
    {
        // Kept so the variable is restored, or removed if it was unset, when the test ends.
        const QByteArray old = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", "/cfg");
        QCOMPARE(IniRegistry::defaultCurrentUserFile(), QStringLiteral("/cfg/Tessmark/registry.ini"));
        // A relative value is not used, and the user file falls back to a path ending in .config.
        qputenv("XDG_CONFIG_HOME", "relative");
        QVERIFY(IniRegistry::defaultCurrentUserFile().endsWith("/.config/Tessmark/registry.ini"));
        // The machine file does not follow the variable.
        QCOMPARE(IniRegistry::defaultLocalMachineFile(), QStringLiteral("/etc/xdg/Tessmark/registry.ini"));
        if (old.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", old);
    }

    void currentCanBeReplaced()
    {
        QTemporaryDir dir;
        write(dir.filePath("u.ini"), "[K]\n@=v\n");
        // Replaces the registry that Registry::current() returns for the whole process.
        Registry::setCurrent(std::make_shared<IniRegistry>(dir.filePath("u.ini"), QString()));
        QString value;
        QVERIFY(Registry::current().readDefaultValue(RegistryRoot::CurrentUser, "k", value));
        QCOMPARE(value, QStringLiteral("v"));
        // Passing nullptr brings back a default registry, which the next check shows is an
        // IniRegistry.
        Registry::setCurrent(nullptr);
        QVERIFY(dynamic_cast<const IniRegistry*>(&Registry::current()));
    }
};

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
