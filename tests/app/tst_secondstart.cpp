#include "fixtures/FakeCompilerInstallation.h"
#include "fixtures/QpkgBuilder.h"
#include "platform/InstanceChannel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kArm = QStringLiteral("vantoC ULTRA for ARM");

} // namespace

// Two real starts of the program: the second hands its file to the first and ends.
class TestSecondStart : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
    QString m_program;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The working folders the running instance has made, one per open package.
    QStringList workingFolders() const
    {
        return QDir(path(QStringLiteral("cache/Qv/Temp/PM"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    QString writePackage(const QString& name)
    {
        fixtures::QpkgContent content;
        content.name = name;
        content.compiler = kArm;
        fixtures::QpkgContent::Library library;
        library.name = QStringLiteral("Lib");
        library.mainFile = QStringLiteral("lib");
        library.files.append({ QStringLiteral(".\\Uses\\lib.c"), QByteArray("int x;\n") });
        library.devices.append(QStringLiteral("STM32F4"));
        content.libraries.append(library);
        const QString file = path(QStringLiteral("packages/") + name + QStringLiteral(".qpkg"));
        QDir().mkpath(QFileInfo(file).absolutePath());
        return fixtures::QpkgBuilder::writeFile(file, content.build()) ? file : QString();
    }

    void start(QProcess& process, const QStringList& arguments, const QString& folder = QString())
    {
        process.setProcessEnvironment(m_environment);
        process.setProgram(m_program);
        process.setArguments(arguments);
        if (!folder.isEmpty())
            process.setWorkingDirectory(folder);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start();
    }

    static void stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_program = QCoreApplication::applicationDirPath() + QStringLiteral("/packagemanager");
        QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(m_program));

        const QString runtime = path(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QDir().mkpath(path(QStringLiteral("cache"))));
        FakeCompilerInstallation install(path(QStringLiteral("install/") + kArm));
        install.addDevice(QStringLiteral("STM32F4"), QStringLiteral(".eqcl"));
        const QString registry = path(QStringLiteral("config/Tessmark/registry.ini"));
        QVERIFY(QDir().mkpath(QFileInfo(registry).absolutePath()));
        FakeCompilerInstallation::writeRegistryFile(
            registry, { { FakeCompilerInstallation::registryKey(kArm), install.installFolder() } });
        // The tip of the day of a first start would hold every hand-over until someone closed it.
        QFile settings(path(QStringLiteral("config/Tessmark/Package Manager/settings.ini")));
        QVERIFY(QDir().mkpath(QFileInfo(settings.fileName()).absolutePath()));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[ShowToolTip]\nShowOnStartup=False\n");
        settings.close();

        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    }

    void secondStartHandsItsFileToTheRunningInstance()
    {
        const QString file = writePackage(QStringLiteral("Handed"));
        QVERIFY(!file.isEmpty());

        QProcess first;
        start(first, {});
        QVERIFY(first.waitForStarted(10000));
        const QString socket = path(QStringLiteral("run/Ovrin.Package.Manager"));
        QVERIFY2(
            QTest::qWaitFor([&] { return QFileInfo::exists(socket) || first.state() == QProcess::NotRunning; }, 60000),
            "the first start did not open its channel");
        QCOMPARE(first.state(), QProcess::Running);
        // The channel answers once the first start runs its event loop; a slow machine may take a while.
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return HandOverToInstance(socket, { path(QStringLiteral("packages/none.qpkg")) }).tookOver; },
                60000),
            "the first start does not answer");
        QVERIFY(workingFolders().isEmpty());

        // A relative name: the second start makes it absolute, as the first runs in another folder.
        QProcess second;
        start(second, { QFileInfo(file).fileName() }, QFileInfo(file).absolutePath());
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QVERIFY2(QTest::qWaitFor([&] { return !workingFolders().isEmpty(); }, 30000),
            "the running instance did not open the handed-over file");
        QVERIFY2(workingFolders().first().startsWith(QStringLiteral("Handed")), qPrintable(workingFolders().first()));
        QCOMPARE(first.state(), QProcess::Running);

        // A missing file is accepted all the same: the second start ends quietly, nothing opens.
        QProcess third;
        start(third, { path(QStringLiteral("packages/missing.qpkg")) });
        QVERIFY(third.waitForFinished(60000));
        QCOMPARE(third.exitCode(), 0);
        QCOMPARE(workingFolders().size(), 1);
        stop(first);
    }
};

QTEST_GUILESS_MAIN(TestSecondStart)
#include "tst_secondstart.moc"
