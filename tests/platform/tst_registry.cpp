#include "platform/Registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void write(const QString& fileName, const QByteArray& data)
{
    QFile f(fileName);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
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
        IniRegistry registry(user, dir.filePath("missing.ini"));
        QString value;
        QVERIFY(
            registry.readDefaultValue(RegistryRoot::CurrentUser, "SOFTWARE\\tessmark\\VANTOC ultra for pic", value));
        QCOMPARE(value, QStringLiteral("/opt/vanto c/PIC/"));
        QVERIFY(registry.keyExists(RegistryRoot::CurrentUser, "Software\\Tessmark\\Empty"));
        QVERIFY(registry.readDefaultValue(RegistryRoot::CurrentUser, "Software\\Tessmark\\NoDefault", value));
        QCOMPARE(value, QString());
        QVERIFY(!registry.keyExists(RegistryRoot::CurrentUser, "Software\\Tessmark"));
        QVERIFY(!registry.keyExists(RegistryRoot::LocalMachine, "Software\\Tessmark\\Empty"));
    }

    void unreadableFilesHoldNoKeys_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe[\x01\n=\n", 8);
        QTest::newRow("unclosed section") << QByteArray("[Software\\Tessmark\\A\n@=x\n");
    }
    void unreadableFilesHoldNoKeys()
    {
        QFETCH(QByteArray, data);
        QTemporaryDir dir;
        write(dir.filePath("r.ini"), data);
        IniRegistry registry(dir.filePath("r.ini"), dir.path());
        QVERIFY(!registry.keyExists(RegistryRoot::CurrentUser, "Software\\Tessmark\\A"));
        QVERIFY(!registry.keyExists(RegistryRoot::LocalMachine, "Software\\Tessmark\\A"));
    }

    void defaultFilesFollowTheEnvironment()
    {
        const QByteArray old = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", "/cfg");
        QCOMPARE(IniRegistry::defaultCurrentUserFile(), QStringLiteral("/cfg/Tessmark/registry.ini"));
        qputenv("XDG_CONFIG_HOME", "relative");
        QVERIFY(IniRegistry::defaultCurrentUserFile().endsWith("/.config/Tessmark/registry.ini"));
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
        Registry::setCurrent(std::make_shared<IniRegistry>(dir.filePath("u.ini"), QString()));
        QString value;
        QVERIFY(Registry::current().readDefaultValue(RegistryRoot::CurrentUser, "k", value));
        QCOMPARE(value, QStringLiteral("v"));
        Registry::setCurrent(nullptr);
        QVERIFY(dynamic_cast<const IniRegistry*>(&Registry::current()));
    }
};

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
