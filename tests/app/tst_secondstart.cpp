/*
 * Starts the built package manager and its probe build as real child processes inside a private
 * temporary tree, and checks what a later start does when one is already running. A later start
 * either hands its file over through the instance channel and ends, or reports that the running
 * one does not answer. When several start at once, exactly one stays. When the channel cannot be
 * made, the program shows a message and runs on its own. initTestCase must run first: it fills
 * m_environment so the XDG runtime, cache and config folders lie inside m_dir, next to a fake
 * compiler installation and its registry file. Every start goes through start() and shares that
 * environment unless a test passes its own, and workingFolders() reads the cache folder of the
 * running instance to see which packages it opened.
 */
#include "fixtures/FakeCompilerInstallation.h"
#include "fixtures/ProgramStarts.h"
#include "fixtures/QpkgBuilder.h"
#include "platform/InstanceChannel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>
#include <vector>

namespace {

// One compiler name serves as the fake installation's folder, its registry key and each written
// package's compiler, so the packages match what is installed.
const QString kArm = QStringLiteral("vantoC ULTRA for ARM");

} // namespace

// Two real starts of the program: the second hands its file to the first and ends.
class TestSecondStart : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
    QString m_program;
    QString m_probe;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Built from the same run folder that initTestCase puts in XDG_RUNTIME_DIR; the tests wait for
    // this path to appear and hand files to it.
    QString channel() const { return ChannelSocketPath(path(QStringLiteral("run/Ovrin.Package.Manager"))); }

    // The working folders the running instance has made, one per open package.
    QStringList workingFolders() const
    {
        return QDir(path(QStringLiteral("cache/Qv/Temp/PM"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // The single library targets STM32F4, the one device the fake installation lists. Returns the
    // full path of packages/<name>.qpkg, or an empty string if writing failed, which every caller
    // checks.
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

    // Empty arguments fall back to the shared program and environment. A default {} environment is
    // empty, while a copy of the system environment never is, so a caller's own environment always
    // wins. ForwardedOutputChannel forwards only stdout and keeps stderr readable for the tests
    // that inspect the message boxes.
    void start(QProcess& process, const QStringList& arguments, const QString& folder = QString(),
        const QString& program = QString(), const QProcessEnvironment& environment = {},
        QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels)
    {
        process.setProcessEnvironment(environment.isEmpty() ? m_environment : environment);
        process.setProgram(program.isEmpty() ? m_program : program);
        process.setArguments(arguments);
        if (!folder.isEmpty())
            process.setWorkingDirectory(folder);
        process.setProcessChannelMode(channels);
        process.start();
    }

    // terminate() sends SIGTERM. If the process has not ended within 5 s it is killed and waited
    // on again, so no start outlives its test; a process that already ended is left alone.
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
        // Both programs must sit beside the test binary; the failure message names the path that
        // was looked for.
        m_program = QCoreApplication::applicationDirPath() + QStringLiteral("/packagemanager");
        QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(m_program));
        m_probe = QCoreApplication::applicationDirPath() + QStringLiteral("/packagemanager_probe");
        QVERIFY2(QFileInfo(m_probe).isExecutable(), qPrintable(m_probe));

        const QString runtime = path(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(runtime));
        // The runtime folder is limited to its owner, as the XDG base directory rules require of
        // XDG_RUNTIME_DIR.
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QDir().mkpath(path(QStringLiteral("cache"))));
        // The device added here is the one each package's library names.
        FakeCompilerInstallation install(path(QStringLiteral("install/") + kArm));
        install.addDevice(QStringLiteral("STM32F4"), QStringLiteral(".eqcl"));
        const QString registry = path(QStringLiteral("config/Tessmark/registry.ini"));
        QVERIFY(QDir().mkpath(QFileInfo(registry).absolutePath()));
        // Maps the compiler's registry key to the fake install folder, so the started program
        // finds the compiler through the registry file under XDG_CONFIG_HOME.
        FakeCompilerInstallation::writeRegistryFile(
            registry, { { FakeCompilerInstallation::registryKey(kArm), install.installFolder() } });
        // The tip of the day of a first start would hold every hand-over until someone closed it.
        QFile settings(path(QStringLiteral("config/Tessmark/Package Manager/settings.ini")));
        QVERIFY(QDir().mkpath(QFileInfo(settings.fileName()).absolutePath()));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[ShowToolTip]\nShowOnStartup=False\n");
        settings.close();

        m_environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the GUI program run with no display.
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
        // The wait also ends if the process dies. The next comparison then fails plainly, instead
        // of waiting out the full 60 s for a socket that never comes.
        const QString socket = channel();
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
        // Every probing hand-over named a package that does not exist, so none of them may have
        // opened anything.
        QVERIFY(workingFolders().isEmpty());

        // A relative name: the second start makes it absolute, as the first runs in another folder.
        QProcess second;
        // The working folder is packages/ and the only argument is the bare file name.
        start(second, { QFileInfo(file).fileName() }, QFileInfo(file).absolutePath());
        // Exit code 0 from the second start means its file was taken over.
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QVERIFY2(QTest::qWaitFor([&] { return !workingFolders().isEmpty(); }, 30000),
            "the running instance did not open the handed-over file");
        // Each working folder's name begins with the name of the package it holds.
        QVERIFY2(workingFolders().first().startsWith(QStringLiteral("Handed")), qPrintable(workingFolders().first()));
        QCOMPARE(first.state(), QProcess::Running);

        // A missing file is accepted all the same: the second start ends quietly, nothing opens.
        QProcess third;
        start(third, { path(QStringLiteral("packages/missing.qpkg")) });
        QVERIFY(third.waitForFinished(60000));
        QCOMPARE(third.exitCode(), 0);
        // Still exactly the one folder from Handed.
        QCOMPARE(workingFolders().size(), 1);
        stop(first);
    }
    void startsAtTheSameMomentLeaveOneWindowWithEveryFile()
    {
        // Waits long enough that a loaded machine never makes a start give up on the winner.
        QProcessEnvironment environment = m_environment;
        environment.insert(QStringLiteral("PM_PROBE_COME_UP_MS"), QStringLiteral("60000"));
        environment.insert(QStringLiteral("PM_PROBE_ANSWER_MS"), QStringLiteral("60000"));
        // Few: the channel's test starts many more of the decision alone.
        const int count = 4;
        QStringList names;
        // Each start gets its own heap QProcess so the processes can be handed around by pointer.
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 0; i < count; ++i) {
            names.append(QStringLiteral("Race%1").arg(i));
            const QString file = writePackage(names.last());
            QVERIFY(!file.isEmpty());
            starts.push_back(std::make_unique<QProcess>());
        }
        // All four probe starts are launched back to back with the long waits, each with its own
        // package.
        for (int i = 0; i < count; ++i)
            start(*starts[size_t(i)], { path(QStringLiteral("packages/%1.qpkg").arg(names[i])) }, {}, m_probe,
                environment);
        // Every start but one hands its file over and ends.
        std::unique_ptr<QProcess> program = fixtures::remainingProgram(starts);
        // Set up before the first check that can fail, so a failed QVERIFY still stops every
        // start; null pointers in starts and a null program are skipped.
        const auto stopAll = qScopeGuard([&] {
            for (auto& process : starts) {
                if (process)
                    stop(*process);
            }
            if (program)
                stop(*program);
        });
        QVERIFY(program);
        // The one window opens every file, each once.
        const auto opened = [&] {
            QStringList found;
            for (const QString& folder : workingFolders()) {
                for (const QString& name : std::as_const(names)) {
                    if (folder.startsWith(name))
                        found.append(name);
                }
            }
            found.sort();
            return found;
        };
        // Waits for at least count entries, then the exact comparison catches both duplicates and
        // strays.
        QVERIFY2(QTest::qWaitFor([&] { return opened().size() >= count; }, 60000), qPrintable(opened().join(' ')));
        QCOMPARE(opened(), names);
        QCOMPARE(program->state(), QProcess::Running);
    }

    void aStalledProgramGetsNoSecondWindowAndItsFileOnceItResumes()
    {
        const QString file = writePackage(QStringLiteral("Waiting"));
        QVERIFY(!file.isEmpty());
        QProcess first;
        // The probe serves as the first start here so it can be frozen and its working folders
        // compared.
        start(first, {}, {}, m_probe);
        QVERIFY(first.waitForStarted(10000));
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return HandOverToInstance(channel(), { path(QStringLiteral("packages/none.qpkg")) }).tookOver; },
                60000),
            "the first start does not answer");
        // Whatever the probing hand-overs left, for comparison after the stall.
        const QStringList before = workingFolders();

        ::kill(pid_t(first.processId()), SIGSTOP);
        QProcessEnvironment environment = m_environment;
        environment.insert(QStringLiteral("PM_PROBE_COME_UP_MS"), QStringLiteral("500"));
        environment.insert(QStringLiteral("PM_PROBE_ANSWER_MS"), QStringLiteral("500"));
        QProcess second;
        start(second, { file }, {}, m_probe, environment, QProcess::ForwardedOutputChannel);
        const bool ended = second.waitForFinished(60000);
        ::kill(pid_t(first.processId()), SIGCONT);
        QVERIFY(ended);
        const QByteArray said = second.readAllStandardError();
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        // Exit code 1 and the message box mark the hand-over as not answered.
        QCOMPARE(second.exitCode(), 1);
        QVERIFY2(said.contains("message box: The running Package Manager does not respond."), said.constData());
        // Nothing may open while the first start is stopped.
        QCOMPARE(workingFolders(), before);

        // The first resumes and opens the file it was sent, once.
        QVERIFY2(QTest::qWaitFor([&] { return workingFolders().size() > before.size(); }, 30000),
            "the first start did not open the file");
        // A short extra wait so a second opening of the same file would show up in the exact count
        // below.
        QTest::qWait(200);
        const QStringList opened = workingFolders();
        QCOMPARE(opened.size(), before.size() + 1);
        QCOMPARE(first.state(), QProcess::Running);
        stop(first);
    }
    void aChannelThatCannotBeMadeIsShownAndTheProgramRunsAlone()
    {
        // A runtime folder too deep for the channel's socket name.
        const QString runtime = path(QStringLiteral("deep/") + QString(100, QLatin1Char('r')));
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment environment = m_environment;
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("PM_QUIT_AFTER_SHOW"), QStringLiteral("1"));
        QProcess alone;
        start(alone, {}, {}, m_probe, environment, QProcess::ForwardedOutputChannel);
        QVERIFY(alone.waitForFinished(60000));
        const QByteArray said = alone.readAllStandardError();
        // The window was shown all the same.
        QCOMPARE(alone.exitStatus(), QProcess::NormalExit);
        // Exit code 0: the program went on after showing the message.
        QCOMPARE(alone.exitCode(), 0);
        // The message box must appear, and the output must also carry the reason "too long".
        QVERIFY2(said.contains("message box: Package Manager cannot take files from later starts.")
                && said.contains("too long"),
            said.constData());
    }
};

// The test itself needs no GUI; only the child programs show windows, offscreen.
QTEST_GUILESS_MAIN(TestSecondStart)
#include "tst_secondstart.moc"
