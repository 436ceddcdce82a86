#include "PackerTestSupport.h"
#include "fixtures/FakeCompilerInstallation.h"
#include "fixtures/FileContents.h"
#include "fixtures/Mount.h"
#include "fixtures/QpkgBuilder.h"
#include "model/InstalledPackageList.h"
#include "model/PackageBackupFile.h"
#include "model/PackageBackupFormat.h"
#include "platform/IniFile.h"
#include "platform/ProcessLock.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kArm = QStringLiteral("vantoC ULTRA for ARM");

// Every file under a folder, by its path below it.
using Tree = QMap<QString, QByteArray>;
// What the installation shows: each listed package with the files of its folder.
using World = QMap<QString, Tree>;

Tree treeOf(const QString& folder)
{
    Tree tree;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        tree.insert(path.mid(folder.size() + 1), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?"));
    }
    return tree;
}

void copyTree(const QString& from, const QString& to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    const Tree tree = treeOf(from);
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        writeFile(to + QLatin1Char('/') + it.key(), it.value());
}

// Two versions with different files, so that a mix of both shows.
fixtures::QpkgContent packageContent(const QString& name, int version, qsizetype padding = 0)
{
    fixtures::QpkgContent c;
    c.name = name;
    c.author = QStringLiteral("Ann");
    c.compiler = kArm;
    const QByteArray v = QByteArray::number(version);
    QList<fixtures::QpkgContent::File> files { { QStringLiteral(".\\Uses\\leds.c"), "leds " + v + '\n' },
        { QStringLiteral(".\\Uses\\leds.h"), "header " + v + '\n' } };
    if (version == 2)
        files.append({ QStringLiteral(".\\Uses\\extra.c"), QByteArray(padding, 'x') + "extra\n" });
    c.libraries.append(
        { QStringLiteral("Leds"), QStringLiteral("leds"), {}, files, { QStringLiteral("STM32F407VG") } });
    if (version == 1)
        c.help.append({ QStringLiteral(".\\Help\\leds.txt"), "help " + v + '\n' });
    else
        c.examples.append({ QStringLiteral(".\\Examples\\sub\\blink.c"), "blink " + v + '\n' });
    return c;
}

// The installed folder of a package: its files where the package puts them, and the package file.
Tree installedTree(const QString& name, const QByteArray& packageBytes, int version)
{
    const fixtures::QpkgContent c = packageContent(name, version);
    Tree tree;
    auto add = [&tree](const fixtures::QpkgContent::File& file) {
        tree.insert(file.path.mid(2).replace(QLatin1Char('\\'), QLatin1Char('/')), file.content);
    };
    for (const auto& file : c.libraries.first().files)
        add(file);
    for (const auto& file : c.help + c.examples)
        add(file);
    tree.insert(name + QStringLiteral(".qpkg"), packageBytes);
    return tree;
}

// Every entry under a folder as it is, links and special files not followed nor opened: a file by
// its content, a folder, link, pipe by its kind (a link with its target).
Tree entriesOf(const QString& folder, const QStringList& skipped = {})
{
    Tree tree;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(folder.size() + 1);
        if (std::any_of(skipped.cbegin(), skipped.cend(), [&](const QString& s) { return relative.startsWith(s); }))
            continue;
        struct stat info;
        QByteArray entry = "gone";
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0) {
            if (S_ISLNK(info.st_mode))
                entry = "link to " + QFile::encodeName(QFile::symLinkTarget(path));
            else if (S_ISDIR(info.st_mode))
                entry = "folder";
            else if (!S_ISREG(info.st_mode))
                entry = "special";
            else if (QFile f(path); f.open(QIODevice::ReadOnly))
                entry = f.readAll();
        }
        tree.insert(relative, entry);
    }
    return tree;
}

// What extracting version 2 of a package gives.
Tree extractedTree(const QString& name)
{
    Tree tree = installedTree(name, QByteArray(), 2);
    tree.remove(name + QStringLiteral(".qpkg"));
    return tree;
}

const QString kStagingPrefix = QStringLiteral(".pack_im_ex-extract-");

// The tree of folder without what an extract staged in it.
Tree withoutStaging(const Tree& tree)
{
    Tree kept;
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        if (!it.key().startsWith(kStagingPrefix))
            kept.insert(it.key(), it.value());
    }
    return kept;
}

// A backup of kArm that holds each package file under its name, in turn.
bool writeBackup(const QString& backup, const QList<QPair<QString, QString>>& packages)
{
    QFile out(backup);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    PackageBackupWriter writer(out);
    if (!writer.writeHeader(kArm, quint32(packages.size())))
        return false;
    for (const auto& [name, file] : packages) {
        if (!writer.writePackage(name, file))
            return false;
    }
    return true;
}

// The user the packer runs as where a test needs one without root.
constexpr uid_t NobodyId = 65534;

// Gives every entry under path (links themselves, not what they point to) to user id.
void handOver(const QString& path, uid_t id)
{
    ::lchown(QFile::encodeName(path).constData(), id, id);
    QDirIterator it(
        path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        ::lchown(QFile::encodeName(it.next()).constData(), id, id);
}

// Makes every folder under path writable again, so that the test can delete what it left.
void makeWritable(const QString& path)
{
    QDirIterator it(path, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        ::chmod(QFile::encodeName(it.next()).constData(), 0755);
}

struct Run
{
    bool killed = false;
    int exitCode = -1;
    QString output;
};

// A small file system of its own mounted over folder (which must exist), made with mke2fs: 1 KiB
// blocks, no reserve and 128 inodes, so that a step of a sweep is one block or one inode, and its
// folders take blocks as files do. Empty where it is mounted, else why it cannot be here.
QString mountSmallDisk(fixtures::Mount& mount, const QString& image, const QString& folder)
{
    QString mke2fs = QStandardPaths::findExecutable(QStringLiteral("mke2fs"));
    if (mke2fs.isEmpty())
        mke2fs = QStandardPaths::findExecutable(
            QStringLiteral("mke2fs"), { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") });
    if (::geteuid() != 0 || mke2fs.isEmpty())
        return QStringLiteral("Only root can mount a small file system, made with mke2fs.");
    QDir().mkpath(QFileInfo(image).absolutePath());
    QFile::remove(image);
    const int made = QProcess::execute(mke2fs,
        { QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"), QStringLiteral("ext2"),
            QStringLiteral("-b"), QStringLiteral("1024"), QStringLiteral("-m"), QStringLiteral("0"),
            QStringLiteral("-N"), QStringLiteral("128"), image, QStringLiteral("2048") });
    if (made != 0)
        return QStringLiteral("mke2fs failed.");
    if (!mount.image(image, folder))
        return QStringLiteral("A file system image cannot be mounted here.");
    return QString();
}

// Takes every block or inode ("blocks", "inodes") of the file system filler is to lie on, then
// gives as many back as spare.
bool fillDisk(const QString& filler, const QString& limit, int spare)
{
    QFile::remove(filler);
    QDir(filler).removeRecursively();
    if (limit == QLatin1String("blocks")) {
        QFile fill(filler);
        if (!fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(1024, 'f');
        while (fill.write(block) == block.size()) { }
        fill.close();
        if (!QFile::resize(filler, qMax<qint64>(0, QFileInfo(filler).size() - spare * 1024)))
            return false;
    } else {
        if (!QDir().mkpath(filler))
            return false;
        int made = 0;
        for (;; ++made) {
            QFile empty(filler + QLatin1Char('/') + QString::number(made));
            if (!empty.open(QIODevice::WriteOnly))
                break;
        }
        for (int i = 0; i < spare && i < made; ++i)
            QFile::remove(filler + QLatin1Char('/') + QString::number(made - 1 - i));
    }
    ::sync();
    return true;
}

// What is wrong with how a failed run's output names cause: its last line names it, once for each
// package that failed; no line before names it; and a write that failed is not called a fault of
// reading the package. Empty where all is well.
QString causeNamedOnce(const QString& output, const QString& cause)
{
    const QString last = output.trimmed().split(QLatin1Char('\n')).last();
    const qsizetype failed = qMax<qsizetype>(1, last.count(QStringLiteral("was not restored:")));
    if (!last.contains(cause) || last.count(cause) > failed)
        return QStringLiteral("the last line does not name the cause once a package");
    if (output.count(cause) != last.count(cause))
        return QStringLiteral("a line before the last names the cause");
    if (last.contains(QStringLiteral("Cannot read the package")))
        return QStringLiteral("a write that failed is called a fault of reading the package");
    return QString();
}

// A row of a table whose columns are all strings.
template <typename... Values> void stringRow(const char* name, const Values&... values)
{
    (QTest::newRow(name) << ... << QString::fromLatin1(values));
}

// What an extract must keep of a folder that was there: the folder itself and whom it belongs to.
struct FolderStat
{
    ino_t inode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    bool operator==(const FolderStat&) const = default;
};

FolderStat folderStat(const QString& path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return { info.st_ino, info.st_uid, info.st_gid, info.st_mode };
}

char* toString(const FolderStat& stat)
{
    return QTest::toString(QStringLiteral("inode %1, %2:%3, mode %4")
                               .arg(stat.inode)
                               .arg(stat.owner)
                               .arg(stat.group)
                               .arg(stat.mode, 0, 8));
}

} // namespace

// The stand-in packer killed at each step of an install, an uninstall and a restore: every package
// is at each kill either its old install or its new one, complete, and the next run finishes or
// undoes what was left and leaves nothing behind.
class TestPackerRecovery : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_packer;
    QString m_install;
    QString m_temp;
    // The packer's own build while a test runs a copy as another user.
    QString m_rootPacker;
    QMap<QString, QString> m_packages;
    QMap<QString, QString> m_templates;
    int m_killedRuns = 0;

    QString packagesFolder() const { return m_install + QStringLiteral("Packages"); }

    // A package file for name and version, written once.
    QString package(const QString& name, int version)
    {
        const QString key = name + QLatin1Char('-') + QString::number(version);
        if (!m_packages.contains(key)) {
            const QString file = m_dir.filePath(QStringLiteral("pkgs/") + key + QStringLiteral(".qpkg"));
            writeFile(file, packageContent(name, version).build());
            m_packages.insert(key, file);
        }
        return m_packages.value(key);
    }
    QByteArray packageBytes(const QString& name, int version)
    {
        QFile f(package(name, version));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    Tree installed(const QString& name, int version)
    {
        return installedTree(name, packageBytes(name, version), version);
    }

    Run runPacker(const QStringList& arguments, const QString& stopAt = QString(), bool exchange = true,
        std::function<void()> childSetup = {})
    {
        QProcess packer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("TMPDIR"), m_temp);
        // The window's packer tests check the packer for leaks; here the check would double the
        // cost of each of the many runs.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
            (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));
        env.remove(QStringLiteral("PACK_IM_EX_STOP_AT"));
        env.remove(QStringLiteral("PACK_IM_EX_NO_EXCHANGE"));
        if (!stopAt.isEmpty())
            env.insert(QStringLiteral("PACK_IM_EX_STOP_AT"), stopAt);
        if (!exchange)
            env.insert(QStringLiteral("PACK_IM_EX_NO_EXCHANGE"), QStringLiteral("1"));
        packer.setProcessEnvironment(env);
        packer.setProcessChannelMode(QProcess::MergedChannels);
        if (childSetup)
            packer.setChildProcessModifier(childSetup);
        packer.start(m_packer, arguments);
        Run run;
        if (!packer.waitForFinished(60000))
            return run;
        run.killed = packer.exitStatus() == QProcess::CrashExit;
        run.exitCode = packer.exitCode();
        run.output = QString::fromUtf8(packer.readAll());
        return run;
    }

    bool install(const QString& name, int version) { return installFile(package(name, version)); }
    bool installFile(const QString& file)
    {
        const Run run = runPacker({ QStringLiteral("-ISP"), file, QStringLiteral("-COMP"), kArm });
        if (run.killed || run.exitCode != 0)
            qWarning("%s", qPrintable(run.output));
        return !run.killed && run.exitCode == 0;
    }

    World world() const
    {
        World world;
        for (const QString& name : InstalledPackageList::read(InstalledPackageList::fileName(m_install)))
            world.insert(name, treeOf(packagesFolder() + QLatin1Char('/') + name));
        return world;
    }

    QStringList leftovers() const
    {
        QStringList left;
        const QStringList expected = QStringList(world().keys()) << QStringLiteral("packages.ini");
        for (const QString& entry :
            QDir(packagesFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (!expected.contains(entry))
                left.append(QStringLiteral("Packages/") + entry);
        }
        for (const QString& entry :
            QDir(m_temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            left.append(QStringLiteral("TMPDIR/") + entry);
        return left;
    }

    // Everything of the test but the Packages folder, the packer's temporary folders and the
    // output of the check commands.
    Tree outside() const
    {
        return entriesOf(
            m_dir.path(), { QStringLiteral("install/arm/Packages"), QStringLiteral("tmp"), QStringLiteral("out") });
    }
    Run check(bool exchange = true)
    {
        QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
        return runPacker(
            { QStringLiteral("-EX"), m_dir.filePath(QStringLiteral("out/check.pckgb")), QStringLiteral("-COMP"), kArm },
            QString(), exchange);
    }
    QString backupOf(const QString& fileName, const QString& name, int version)
    {
        const QString backup = m_dir.filePath(fileName);
        writeBackup(backup, { { name, package(name, version) } });
        return backup;
    }

    void resetInstall()
    {
        QDir(packagesFolder()).removeRecursively();
        QDir(m_temp).removeRecursively();
        QDir().mkpath(m_temp);
    }

    // The scenario's installation before its command, made by the packer and copied for each
    // case; the command and the worlds before, half-way (a restore of two) and after it.
    struct Scenario
    {
        QStringList command;
        World before;
        World halfway;
        World after;
    };
    Scenario scenario(const QString& name)
    {
        Scenario s;
        const Tree other = installed(QStringLiteral("Other"), 1);
        s.before.insert(QStringLiteral("Other"), other);
        s.after.insert(QStringLiteral("Other"), other);
        QList<QPair<QString, int>> setup { { QStringLiteral("Other"), 1 } };
        if (name == QLatin1String("reinstall")) {
            setup.append({ QStringLiteral("Blinky"), 1 });
            s.command = QStringList { QStringLiteral("-ISP"), package(QStringLiteral("Blinky"), 2) };
            s.before.insert(QStringLiteral("Blinky"), installed(QStringLiteral("Blinky"), 1));
            s.after.insert(QStringLiteral("Blinky"), installed(QStringLiteral("Blinky"), 2));
        } else if (name == QLatin1String("renamed")) {
            setup.append({ QStringLiteral("blinky"), 1 });
            s.command = QStringList { QStringLiteral("-ISP"), package(QStringLiteral("BLINKY"), 2) };
            s.before.insert(QStringLiteral("blinky"), installed(QStringLiteral("blinky"), 1));
            s.after.insert(QStringLiteral("BLINKY"), installed(QStringLiteral("BLINKY"), 2));
        } else if (name == QLatin1String("first")) {
            s.command = QStringList { QStringLiteral("-ISP"), package(QStringLiteral("Blinky"), 2) };
            s.after.insert(QStringLiteral("Blinky"), installed(QStringLiteral("Blinky"), 2));
        } else if (name == QLatin1String("uninstall")) {
            setup.append({ QStringLiteral("Blinky"), 1 });
            s.command = QStringList { QStringLiteral("-USP"), QStringLiteral("blinky") };
            s.before.insert(QStringLiteral("Blinky"), installed(QStringLiteral("Blinky"), 1));
        } else if (name == QLatin1String("restore")) {
            setup.append({ QStringLiteral("Blinky"), 1 });
            const QString backup = m_dir.filePath(QStringLiteral("two.pckgb"));
            writeBackup(backup,
                { { QStringLiteral("Blinky"), package(QStringLiteral("Blinky"), 2) },
                    { QStringLiteral("Second"), package(QStringLiteral("Second"), 1) } });
            s.command = QStringList { QStringLiteral("-IM"), backup };
            s.before.insert(QStringLiteral("Blinky"), installed(QStringLiteral("Blinky"), 1));
            s.halfway = s.after;
            s.halfway.insert(QStringLiteral("Blinky"), installed(QStringLiteral("Blinky"), 2));
            s.after = s.halfway;
            s.after.insert(QStringLiteral("Second"), installed(QStringLiteral("Second"), 1));
        }
        if (s.command.first() != QLatin1String("-IM"))
            s.command << QStringLiteral("-COMP") << kArm;

        // Each installation on the way is kept, so scenarios that begin alike install it once.
        resetInstall();
        QString steps;
        for (const auto& [package, version] : setup) {
            steps += QStringLiteral("%1-%2;").arg(package).arg(version);
            if (m_templates.contains(steps)) {
                copyTree(m_templates.value(steps), packagesFolder());
                continue;
            }
            if (!install(package, version))
                return {};
            const QString copy = m_dir.filePath(QStringLiteral("templates/%1").arg(m_templates.size()));
            copyTree(packagesFolder(), copy);
            m_templates.insert(steps, copy);
        }
        return s;
    }

    // For root, permissions stop no delete nor move: the packer then runs as another user, from a
    // copy of its own that user can reach, on the test's files handed to that user. What the packer
    // runs with for that (nothing when not root; empty when it cannot be done).
    std::function<void()> asOtherUser()
    {
        if (::geteuid() != 0)
            return [] {};
        m_rootPacker = m_packer;
        const QString copy = m_dir.filePath(QStringLiteral("bin/pack_im_ex"));
        QFile::remove(copy);
        if (!QDir().mkpath(QFileInfo(copy).absolutePath()) || !QFile::copy(m_packer, copy))
            return {};
        m_packer = copy;
        handOver(m_dir.path(), NobodyId);
        const std::function<void()> asUser = [] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)
                ::_exit(126);
        };
        return runPacker({}, QString(), true, asUser).exitCode == 2 ? asUser : std::function<void()>();
    }
    void backFromOtherUser()
    {
        makeWritable(m_dir.path());
        if (m_rootPacker.isEmpty())
            return;
        m_packer = m_rootPacker;
        m_rootPacker.clear();
        handOver(m_dir.path(), 0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_packer = QCoreApplication::applicationDirPath() + QStringLiteral("/pack_im_ex");
        QVERIFY2(QFileInfo(m_packer).isExecutable(), "the stand-in packer is built beside the tests");
        m_temp = m_dir.filePath(QStringLiteral("tmp"));
        FakeCompilerInstallation installation(m_dir.filePath(QStringLiteral("install/arm")));
        m_install = installation.installFolder();
        FakeCompilerInstallation::writeRegistryFile(m_dir.filePath(QStringLiteral("config/Tessmark/registry.ini")),
            { { FakeCompilerInstallation::registryKey(kArm), m_install } });
    }

    void cleanupTestCase() { qInfo("%d packer runs were killed.", m_killedRuns); }

    void killedRunsKeepEveryPackageWhole_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("exchange");
        QTest::addColumn<QString>("stopAt");
        // "before", "halfway" or "after": the world a kill leaves; "gap" where no world holds.
        QTest::addColumn<QString>("killed");
        QTest::addColumn<QString>("recovered");
        // What the next run says about the change it found.
        QTest::addColumn<QString>("note");

        const QString finished = QStringLiteral("was finished");
        auto row = [](const char* name, const char* scenario, bool exchange, const char* stopAt, const char* killed,
                       const char* recovered, const QString& note) {
            QTest::newRow(name) << QString::fromLatin1(scenario) << exchange << QString::fromLatin1(stopAt)
                                << QString::fromLatin1(killed) << QString::fromLatin1(recovered) << note;
        };
        row("reinstall, staged", "reinstall", true, "staged", "before", "before", QString());
        row("reinstall, journal written", "reinstall", true, "journal-written", "before", "after", finished);
        row("reinstall, swapped", "reinstall", true, "new-in-place", "after", "after", finished);
        // Where folders cannot be swapped in one rename, the old one is out of place for a moment.
        row("two renames, old moved away", "reinstall", false, "old-parked", "gap", "after", finished);
        row("other case, new in place", "renamed", true, "new-in-place", "before", "after", finished);
        row("other case, listed", "renamed", true, "list-written", "after", "after", finished);
        row("first install, in place", "first", true, "new-in-place", "before", "after", finished);
        row("uninstall, journal written", "uninstall", true, "journal-written", "before", "after", finished);
        row("uninstall, unlisted", "uninstall", true, "list-written", "after", "after", finished);
        row("restore, second in place", "restore", true, "new-in-place#2", "halfway", "after", finished);
    }
    void killedRunsKeepEveryPackageWhole()
    {
        QFETCH(QString, scenario);
        QFETCH(bool, exchange);
        QFETCH(QString, stopAt);
        QFETCH(QString, killed);
        QFETCH(QString, recovered);
        QFETCH(QString, note);
        const Scenario s = this->scenario(scenario);
        QVERIFY(!s.command.isEmpty());
        const QMap<QString, World> worlds { { QStringLiteral("before"), s.before },
            { QStringLiteral("halfway"), s.halfway }, { QStringLiteral("after"), s.after } };
        QCOMPARE(world(), s.before);

        const Run run = runPacker(s.command, stopAt, exchange);
        QVERIFY2(run.killed, qPrintable(run.output));
        ++m_killedRuns;
        if (killed != QLatin1String("gap"))
            QCOMPARE(world(), worlds.value(killed));
        // An install stages nothing in the temporary folder.
        QVERIFY(QDir(m_temp).isEmpty());

        // Any later run that changes or reads the installation first finishes or undoes the change.
        const Run check = runPacker(
            { QStringLiteral("-EX"), m_dir.filePath(QStringLiteral("check.pckgb")), QStringLiteral("-COMP"), kArm });
        QVERIFY2(!check.killed && check.exitCode == 0, qPrintable(check.output));
        if (note.isEmpty())
            QVERIFY2(!check.output.contains(QStringLiteral("interrupted")), qPrintable(check.output));
        else
            QVERIFY2(check.output.contains(note), qPrintable(check.output));
        QCOMPARE(world(), worlds.value(recovered));
        QCOMPARE(leftovers(), QStringList());

        // An undone change can be made again.
        if (recovered == QLatin1String("before")) {
            const Run again = runPacker(s.command);
            QVERIFY2(!again.killed && again.exitCode == 0, qPrintable(again.output));
            QCOMPARE(world(), s.after);
            QCOMPARE(leftovers(), QStringList());
        }
    }

    // A journal whose staged copy is gone is undone and changes nothing installed.
    void aJournalThatCannotBeFinishedIsDropped_data()
    {
        QTest::addColumn<QByteArray>("journal");
        QTest::addColumn<QString>("note");
        QTest::newRow("staged copy gone")
            << QByteArray("install\nBlinky\nBlinky\n1\n1\n") << "The interrupted install of 'Blinky' was undone.";
    }
    void aJournalThatCannotBeFinishedIsDropped()
    {
        QFETCH(QByteArray, journal);
        QFETCH(QString, note);
        const Scenario s = scenario(QStringLiteral("reinstall"));
        QVERIFY(!s.command.isEmpty());
        writeFile(packagesFolder() + QStringLiteral("/.pack_im_ex/journal"), journal);
        const Run check = runPacker(
            { QStringLiteral("-EX"), m_dir.filePath(QStringLiteral("check.pckgb")), QStringLiteral("-COMP"), kArm });
        QVERIFY2(!check.killed && check.exitCode == 0 && check.output.contains(note), qPrintable(check.output));
        QCOMPARE(world(), s.before);
        QCOMPARE(leftovers(), QStringList());
    }

    // A name the Packages folder uses itself is no package name, in any letter case: refused before
    // anything there changes.
    void reservedNamesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("command");
        for (const char* name : { "packages.ini", "PACKAGES.INI", ".Pack_Im_Ex.lock" }) {
            for (const char* command : { "-ISP", "-IM", "-USP" })
                QTest::addRow("%s %s", command, name) << QString::fromLatin1(name) << QString::fromLatin1(command);
        }
    }
    void reservedNamesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, command);
        const Scenario s = scenario(QStringLiteral("first"));
        QVERIFY(!s.command.isEmpty());
        QStringList arguments { command, package(name, 1), QStringLiteral("-COMP"), kArm };
        if (command == QLatin1String("-IM")) {
            arguments = QStringList { command, backupOf(QStringLiteral("reserved.pckgb"), name, 1) };
        } else if (command == QLatin1String("-USP")) {
            // Listed by hand: no install lists it.
            writeFile(InstalledPackageList::fileName(m_install),
                InstalledPackageList::content({ QStringLiteral("Other"), name }));
            arguments[1] = name;
        }
        const Tree packages = entriesOf(packagesFolder());
        const Tree others = outside();

        const Run run = runPacker(arguments);
        QVERIFY2(!run.killed && run.exitCode == 1
                && run.output.contains(QStringLiteral("The package name '%1' is reserved").arg(name)),
            qPrintable(run.output));
        QCOMPARE(entriesOf(packagesFolder()), packages);
        QCOMPARE(outside(), others);
        QCOMPARE(world().value(QStringLiteral("Other")), s.before.value(QStringLiteral("Other")));
        QVERIFY(QDir(m_temp).isEmpty());
    }

    // A list that exists but cannot be read would lose every name in it when rewritten: each
    // command that reads it stops, names the file and the cause, and writes nothing.
    void aDamagedListStopsEveryCommand_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("command");
        const QList<QPair<const char*, const char*>> damages { { "NUL byte", "it holds a NUL byte" },
            { "over the size cap", "it is larger than" }, { "over the line cap", "line breaks" },
            { "folder", "it is not a regular file" }, { "pipe", "it is not a regular file" } };
        for (const auto& [damage, cause] : damages) {
            for (const char* command : { "-ISP", "-USP", "-EX", "-IM" }) {
                QTest::addRow("%s, %s", damage, command)
                    << QString::fromLatin1(damage) << QString::fromLatin1(cause) << QString::fromLatin1(command);
            }
        }
    }
    void aDamagedListStopsEveryCommand()
    {
        QFETCH(QString, damage);
        QFETCH(QString, cause);
        QFETCH(QString, command);
        QVERIFY(!scenario(QStringLiteral("first")).command.isEmpty());
        const QString list = InstalledPackageList::fileName(m_install);
        const QByteArray listed = InstalledPackageList::content({ QStringLiteral("Other") });
        QVERIFY(QFile::remove(list));
        if (damage == QLatin1String("NUL byte"))
            writeFile(list, '\0' + listed);
        else if (damage == QLatin1String("over the size cap"))
            writeFile(list, listed + QByteArray(IniFile::kMaxFileSize, ' '));
        else if (damage == QLatin1String("over the line cap"))
            writeFile(list, listed + QByteArray(IniFile::kMaxLines, '\n'));
        else if (damage == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(list));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(list).constData(), 0600), 0);
        const QString oldBackup = m_dir.filePath(QStringLiteral("backups/old.pckgb"));
        writeFile(oldBackup, "an earlier backup");
        QStringList arguments { command, package(QStringLiteral("Blinky"), 2), QStringLiteral("-COMP"), kArm };
        if (command == QLatin1String("-USP"))
            arguments[1] = QStringLiteral("Other");
        else if (command == QLatin1String("-EX"))
            arguments[1] = oldBackup;
        else if (command == QLatin1String("-IM"))
            arguments = QStringList { command,
                backupOf(QStringLiteral("backups/blinky.pckgb"), QStringLiteral("Blinky"), 2) };
        const Tree packages = entriesOf(packagesFolder());
        const Tree others = outside();

        const Run run = runPacker(arguments);
        QVERIFY2(!run.killed && run.exitCode == 1 && run.output.contains(list) && run.output.contains(cause),
            qPrintable(run.output));
        QCOMPARE(entriesOf(packagesFolder()), packages);
        QCOMPARE(outside(), others);
        QVERIFY(QDir(m_temp).isEmpty());
    }

    // A journal or staged object the packer did not write: recovery moves and deletes nothing outside
    // the Packages folder, never through a link, and takes no installed package. A journal it cannot
    // trust is left for the user with the error saying what to remove.
    void hostileStagingAreasChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("journal");
        // "file", "pipe", "link to pipe" or "link to file": what lies at the journal's name.
        QTest::addColumn<QString>("journalAs");
        // "folder" or "link" (to an outside folder): the staged copy, its id "<id>" in the journal.
        QTest::addColumn<QString>("staged");
        QTest::addColumn<bool>("trashLink");
        // Empty where the run must end with the staging area left as it is.
        QTest::addColumn<QString>("note");

        const QByteArray blinky = "install\nBlinky\nBlinky\n<id>\n";
        const QString left;
        const QString undone = QStringLiteral("was undone");
        auto row = [](const char* name, const QByteArray& journal, const char* journalAs, const char* staged,
                       bool trashLink, const QString& note) {
            QTest::newRow(name) << journal << QString::fromLatin1(journalAs) << QString::fromLatin1(staged) << trashLink
                                << note;
        };
        row("outside name", "install\n../../../victim\n\n<id>\n", "file", "folder", false, left);
        row("absolute name", "install\n<victim>\n\n<id>\n", "file", "folder", false, left);
        row("outside name, uninstall", "uninstall\n../../../victim\n\n0\n0\n", "file", "folder", false, left);
        row("outside replaced name", "install\nEvil\n../../../victim\n<id>\n", "file", "folder", false, left);
        row("reserved name", "install\npackages.ini\n\n<id>\n", "file", "folder", false, left);
        row("journal is a pipe", blinky, "pipe", "folder", false, left);
        row("journal links to a pipe", blinky, "link to pipe", "folder", false, left);
        row("journal links to a file", blinky, "link to file", "folder", false, left);
        row("staged folder is a link", "install\nEvil\n\n<id>\n", "file", "link", false, undone);
        row("trash is a link", blinky, "file", "folder", true, undone);
        row("truncated journal", "install\nBlinky\nBlinky\n1\n", "file", "folder", false, left);
        row("not a journal", "garbage\n", "file", "folder", false, left);
    }
    void hostileStagingAreasChangeNothing()
    {
        QFETCH(QByteArray, journal);
        QFETCH(QString, journalAs);
        QFETCH(QString, staged);
        QFETCH(bool, trashLink);
        QFETCH(QString, note);
        const Scenario s = scenario(QStringLiteral("reinstall"));
        QVERIFY(!s.command.isEmpty());
        const QString victim = m_dir.filePath(QStringLiteral("victim"));
        QDir(victim).removeRecursively();
        writeFile(victim + QStringLiteral("/file"), "not the packer's\n");
        const QString staging = packagesFolder() + QStringLiteral("/.pack_im_ex");
        if (staged == QLatin1String("folder"))
            writeFile(staging + QStringLiteral("/new/Uses/leds.c"), "staged\n");
        else
            QVERIFY(QDir().mkpath(staging) && QFile::link(victim, staging + QStringLiteral("/new")));
        if (trashLink)
            QVERIFY(QFile::link(victim, staging + QStringLiteral("/trash")));
        struct stat info;
        QCOMPARE(::lstat(QFile::encodeName(staging + QStringLiteral("/new")).constData(), &info), 0);
        journal.replace(
            "<id>", QByteArray::number(quint64(info.st_dev)) + '\n' + QByteArray::number(quint64(info.st_ino)));
        journal.replace("<victim>", QFile::encodeName(victim));
        const QString journalFile = staging + QStringLiteral("/journal");
        const QString aside = m_dir.filePath(
            journalAs == QLatin1String("link to pipe") ? QStringLiteral("pipe") : QStringLiteral("journal"));
        QFile::remove(aside);
        if (journalAs == QLatin1String("file"))
            writeFile(journalFile, journal);
        else if (journalAs == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(journalFile).constData(), 0600), 0);
        else if (journalAs == QLatin1String("link to pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(aside).constData(), 0600), 0);
        else
            writeFile(aside, journal);
        if (journalAs.startsWith(QLatin1String("link")))
            QVERIFY(QFile::link(aside, journalFile));
        const Tree stagingArea = entriesOf(staging);
        const Tree others = outside();

        // Folders are moved one by one here, so that the trash takes the old one.
        const Run run = check(false);
        QVERIFY2(!run.killed, qPrintable(run.output));
        if (note.isEmpty()) {
            QVERIFY2(run.exitCode == 1
                    && run.output.contains(QStringLiteral("Nothing was changed: remove the folder %1 ").arg(staging)),
                qPrintable(run.output));
            QCOMPARE(entriesOf(staging), stagingArea);
            QCOMPARE(leftovers(), QStringList { QStringLiteral("Packages/.pack_im_ex") });
        } else {
            QVERIFY2(run.exitCode == 0 && run.output.contains(note), qPrintable(run.output));
            QCOMPARE(leftovers(), QStringList());
        }
        QCOMPARE(world(), s.before);
        QCOMPARE(outside(), others);
        QDir(staging).removeRecursively();
        QFile::remove(aside);
    }

    // Files of the packer may grow no larger than 64 KiB: each write beyond fails with EFBIG as
    // writes on a full disk fail with ENOSPC, and the message names the write and that cause.
    void aFullDiskNamesTheCause_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("message");
        QTest::newRow("install") << "-ISP"
                                 << "Install failed: Cannot copy ";
        QTest::newRow("backup") << "-EX"
                                << "The backup file cannot be written: ";
        QTest::newRow("extract") << "-E"
                                 << "Extract failed: Cannot unpack the package file @big: Cannot write ";
    }
    void aFullDiskNamesTheCause()
    {
        QFETCH(QString, operation);
        QFETCH(QString, message);
        resetInstall();
        const QString big = m_dir.filePath(QStringLiteral("pkgs/Big.qpkg"));
        const QString installedBig = m_dir.filePath(QStringLiteral("templates/big"));
        if (QFileInfo::exists(installedBig)) {
            copyTree(installedBig, packagesFolder());
        } else {
            writeFile(big, packageContent(QStringLiteral("Big"), 2, 256 * 1024).build());
            QVERIFY(installFile(big));
            copyTree(packagesFolder(), installedBig);
        }
        const World before = world();
        QStringList arguments { operation, big, QStringLiteral("-COMP"), kArm };
        if (operation == QLatin1String("-EX"))
            arguments[1] = m_dir.filePath(QStringLiteral("big.pckgb"));
        else if (operation == QLatin1String("-E"))
            arguments = QStringList { operation, big, m_dir.filePath(QStringLiteral("big")) };

        const Run run = runPacker(arguments, QString(), true, [] {
            rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 64 * 1024;
            setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_IGN);
        });
        QVERIFY2(!run.killed && run.exitCode == 1, qPrintable(run.output));
        message.replace(QStringLiteral("@big"), big);
        const QString cause = QString::fromLocal8Bit(std::strerror(EFBIG));
        const QString named = causeNamedOnce(run.output, cause);
        QVERIFY2(named.isEmpty(), qPrintable(named + QLatin1Char('\n') + run.output));
        QVERIFY2(QRegularExpression(
                     QRegularExpression::escape(message) + QStringLiteral(".*") + QRegularExpression::escape(cause))
                     .match(run.output)
                     .hasMatch(),
            qPrintable(run.output));
        QVERIFY2(!run.output.contains(QStringLiteral("Unknown error")), qPrintable(run.output));
        QCOMPARE(world(), before);
        QCOMPARE(leftovers(), QStringList());
    }

    // An extract is killed at each step, into a folder that does not exist yet, into an empty one
    // (the extract dialog makes the folder) and into one that holds the user's files. A new folder
    // is left missing or whole; a folder that was there keeps all it held and gets only whole package
    // files, none before the last renames; what the killed run staged is a folder of its own name
    // form, which the next extract deletes on its way to the whole result.
    void killedExtractsLeaveNoHalfResult_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("stopAt");
        // What the kill leaves of the package's files: "nothing", "some" or "whole".
        QTest::addColumn<QString>("left");
        stringRow("new folder, unpacking", "new", "unpacking#3", "nothing");
        stringRow("new folder, copying", "new", "copying#2", "nothing");
        stringRow("new folder, staged", "new", "extract-staged", "nothing");
        stringRow("new folder, in place", "new", "extract-in-place", "whole");
        stringRow("empty folder, copying", "empty", "copying#3", "nothing");
        stringRow("empty folder, staged", "empty", "extract-staged", "nothing");
        stringRow("empty folder, first moved", "empty", "merging#1", "some");
        stringRow("empty folder, in place", "empty", "extract-in-place", "whole");
        stringRow("user's files, copying", "files", "copying#2", "nothing");
        stringRow("user's files, staged", "files", "extract-staged", "nothing");
        stringRow("user's files, first moved", "files", "merging#1", "some");
        stringRow("user's files, second moved", "files", "merging#2", "some");
        stringRow("user's files, in place", "files", "extract-in-place", "whole");
    }
    void killedExtractsLeaveNoHalfResult()
    {
        QFETCH(QString, target);
        QFETCH(QString, stopAt);
        QFETCH(QString, left);
        resetInstall();
        const QString parent = m_dir.filePath(QStringLiteral("extracts/") + QTest::currentDataTag());
        QDir(parent).removeRecursively();
        const QString folder = parent + QStringLiteral("/out");
        Tree user;
        if (target != QLatin1String("new"))
            QVERIFY(QDir().mkpath(folder));
        if (target == QLatin1String("files")) {
            user.insert(QStringLiteral("notes.txt"), "my notes\n");
            user.insert(QStringLiteral("Uses/mine.c"), "my code\n");
            for (auto it = user.cbegin(); it != user.cend(); ++it)
                writeFile(folder + QLatin1Char('/') + it.key(), it.value());
        }
        Tree result = user;
        result.insert(extractedTree(QStringLiteral("Blinky")));
        const QStringList extract { QStringLiteral("-E"), package(QStringLiteral("Blinky"), 2), folder };

        const Run killed = runPacker(extract, stopAt);
        QVERIFY2(killed.killed, qPrintable(killed.output));
        ++m_killedRuns;
        // Beside the folder, at most what the run staged.
        for (const QString& entry : QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            QVERIFY2(entry == QLatin1String("out") || entry.startsWith(kStagingPrefix), qPrintable(entry));
        const Tree found = withoutStaging(treeOf(folder));
        if (left == QLatin1String("nothing")) {
            QCOMPARE(found, user);
            QCOMPARE(QFileInfo::exists(folder), target != QLatin1String("new"));
        } else if (left == QLatin1String("whole")) {
            QCOMPARE(found, result);
        } else {
            // Every file of the user's is there as it was, and each of the package's is whole.
            QVERIFY(found.size() > user.size() && found.size() < result.size());
            for (auto it = found.cbegin(); it != found.cend(); ++it)
                QCOMPARE(it.value(), result.value(it.key()));
            for (auto it = user.cbegin(); it != user.cend(); ++it)
                QCOMPARE(found.value(it.key()), it.value());
        }

        const Run again = runPacker(extract);
        QVERIFY2(!again.killed && again.exitCode == 0, qPrintable(again.output));
        QCOMPARE(treeOf(folder), result);
        QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("out") });
        QVERIFY(QDir(m_temp).isEmpty());
    }

    // The next extract deletes only staging folders a killed run left: not a user's folder of a
    // like name, one without the run's lock, a link, or the folder of a run that is still alive.
    void extractLeavesOthersStagingAlone()
    {
        resetInstall();
        const QString parent = m_dir.filePath(QStringLiteral("extracts/look-alikes"));
        QDir(parent).removeRecursively();
        const QString elsewhere = m_dir.filePath(QStringLiteral("extracts/elsewhere"));
        writeFile(elsewhere + QStringLiteral("/.lock"), QByteArray());
        writeFile(elsewhere + QStringLiteral("/kept"), "kept");
        const QStringList kept { kStagingPrefix + QStringLiteral("alive0"), kStagingPrefix + QStringLiteral("link00"),
            kStagingPrefix + QStringLiteral("my notes"), kStagingPrefix + QStringLiteral("nolock") };
        writeFile(parent + QLatin1Char('/') + kept.at(0) + QStringLiteral("/kept"), "kept");
        ProcessLock alive(parent + QLatin1Char('/') + kept.at(0) + QStringLiteral("/.lock"));
        QVERIFY(alive.tryLock());
        QVERIFY(QFile::link(elsewhere, parent + QLatin1Char('/') + kept.at(1)));
        writeFile(parent + QLatin1Char('/') + kept.at(2) + QStringLiteral("/.lock"), QByteArray());
        writeFile(parent + QLatin1Char('/') + kept.at(2) + QStringLiteral("/kept"), "kept");
        writeFile(parent + QLatin1Char('/') + kept.at(3) + QStringLiteral("/kept"), "kept");

        const QString folder = parent + QStringLiteral("/out");
        const Run run = runPacker({ QStringLiteral("-E"), package(QStringLiteral("Blinky"), 2), folder });
        QVERIFY2(!run.killed && run.exitCode == 0, qPrintable(run.output));
        QCOMPARE(treeOf(folder), extractedTree(QStringLiteral("Blinky")));
        for (const QString& name : kept)
            QVERIFY2(QFileInfo::exists(parent + QLatin1Char('/') + name + QStringLiteral("/kept")), qPrintable(name));
        QVERIFY(QFileInfo::exists(elsewhere + QStringLiteral("/.lock")));
        QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
            kept.size() + 1);
    }

    // A command that fails names the user's files, never the packer's own copies, and its last
    // line says that it failed, also where the package itself was read well.
    void failedCommandsSayWhatFailed_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("lastLine");
        const QStringList arm { QStringLiteral("-COMP"), kArm };
        QTest::newRow("install, damaged package")
            << QStringList { "-ISP", "@damaged" } + arm << "Cannot read the package file @damaged: "
            << "Error: Install failed: Cannot read the package file @damaged: ";
        QTest::newRow("install, package of another compiler")
            << QStringList { "-ISP", "@pic" } + arm << "is made for vantoC ULTRA for PIC"
            << "Error: Install failed: The package 'Pic' is made for ";
        QTest::newRow("extract, damaged package")
            << QStringList { "-E", "@damaged", "@folder" } << "Cannot read the package file @damaged: "
            << "Error: Extract failed: Cannot read the package file @damaged: ";
        QTest::newRow("restore, damaged package")
            << QStringList { "-IM", "@backup" } << "Error: 'Broken' was not restored.\n"
            << "Error: Restore failed: 1 of 1 package(s) could not be restored. 'Broken' was not restored: Cannot "
               "read the package 'Broken' in the backup file @backup: ";
        QTest::newRow("restore, name longer than the file")
            << QStringList { "-IM", "@badname" } << "a package name is 4294967280 bytes long, but only 0 bytes"
            << "Error: Restore failed: @badname: The backup file is damaged: ";
        QTest::newRow("uninstall, not installed") << QStringList { "-USP", "Nothing" } + arm << "is not installed"
                                                  << "Error: Uninstall failed: The package 'Nothing' is not installed";
    }
    void failedCommandsSayWhatFailed()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QFETCH(QString, lastLine);
        resetInstall();
        QByteArray damaged = packageContent(QStringLiteral("Broken"), 1).build();
        damaged.chop(damaged.size() / 2);
        fixtures::QpkgContent pic = packageContent(QStringLiteral("Pic"), 1);
        pic.compiler = QStringLiteral("vantoC ULTRA for PIC");
        const QMap<QString, QString> files { { QStringLiteral("@damaged"),
                                                 m_dir.filePath(QStringLiteral("bad/Broken.qpkg")) },
            { QStringLiteral("@pic"), m_dir.filePath(QStringLiteral("bad/Pic.qpkg")) },
            { QStringLiteral("@backup"), m_dir.filePath(QStringLiteral("bad/broken.pckgb")) },
            { QStringLiteral("@badname"), m_dir.filePath(QStringLiteral("bad/badname.pckgb")) },
            { QStringLiteral("@folder"), m_dir.filePath(QStringLiteral("bad/out")) } };
        writeFile(files.value(QStringLiteral("@damaged")), damaged);
        writeFile(files.value(QStringLiteral("@pic")), pic.build());
        QVERIFY(writeBackup(files.value(QStringLiteral("@backup")),
            { { QStringLiteral("Broken"), files.value(QStringLiteral("@damaged")) } }));
        auto u32 = [](quint32 value) {
            QByteArray bytes(4, Qt::Uninitialized);
            qToLittleEndian<quint32>(value, bytes.data());
            return bytes;
        };
        // One package whose name's length reaches far beyond the end of the file.
        const QByteArray badName = QByteArray(PackageBackupFormat::Magic, PackageBackupFormat::MagicSize)
            + u32(PackageBackupFormat::FormatVersion) + u32(quint32(kArm.size())) + kArm.toUtf8() + u32(1)
            + u32(0xfffffff0u);
        writeFile(files.value(QStringLiteral("@badname")), badName);
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            arguments.replaceInStrings(it.key(), it.value());
            message.replace(it.key(), it.value());
            lastLine.replace(it.key(), it.value());
        }

        const Run run = runPacker(arguments);
        QVERIFY2(!run.killed && run.exitCode == 1, qPrintable(run.output));
        QVERIFY2(run.output.contains(message), qPrintable(run.output));
        QVERIFY2(
            !run.output.contains(QStringLiteral(".pack_im_ex/")) && !run.output.contains(QStringLiteral("pack_im_ex-")),
            qPrintable(run.output));
        QVERIFY2(!run.output.contains(QStringLiteral("Finished successfully.")), qPrintable(run.output));
        QVERIFY2(run.output.trimmed().split(QLatin1Char('\n')).last().startsWith(lastLine), qPrintable(run.output));
        QCOMPARE(leftovers(), QStringList());
        QVERIFY(!QFileInfo::exists(files.value(QStringLiteral("@folder"))));
        // There was no Packages folder before, and a failed command makes none.
        QVERIFY(!QFileInfo::exists(packagesFolder()));
    }

    // The last line of a failed command is all the window's box shows of it: it gives the cause
    // that earlier lines alone had, the reader's reason for a damaged package, and for a restore
    // each package that failed and why.
    void failuresEndOnTheirCause_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("lastLine");
        const QStringList arm { QStringLiteral("-COMP"), kArm };
        const QString cut = QStringLiteral("The package file ends inside ");
        auto row = [](const char* name, const QStringList& arguments, const QString& lastLine) {
            QTest::newRow(name) << arguments << lastLine;
        };
        row("install, truncated package", QStringList { "-ISP", "@cut" } + arm,
            "Error: Install failed: Cannot read the package file @cut: " + cut);
        row("extract, truncated package", { "-E", "@cut", "@folder" },
            "Error: Extract failed: Cannot read the package file @cut: " + cut);
        row("install, a file outside the package", QStringList { "-ISP", "@climbing" } + arm,
            "Error: Install failed: Cannot read the package file @climbing: The stored path ..\\..\\evil.c lies "
            "outside the working folder.");
        row("restore, truncated package inside", { "-IM", "@backup" },
            "Error: Restore failed: 1 of 2 package(s) could not be restored. 'Cut' was not restored: Cannot read the "
            "package 'Cut' in the backup file @backup: "
                + cut);
    }
    void failuresEndOnTheirCause()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, lastLine);
        resetInstall();
        QByteArray cut = packageContent(QStringLiteral("Cut"), 1).build();
        cut.chop(cut.size() / 2);
        fixtures::QpkgContent climbing = packageContent(QStringLiteral("Climbing"), 1);
        climbing.libraries.first().files.append({ QStringLiteral("..\\..\\evil.c"), "evil\n" });
        const QMap<QString, QString> files { { QStringLiteral("@cut"), m_dir.filePath(QStringLiteral("bad/Cut.qpkg")) },
            { QStringLiteral("@climbing"), m_dir.filePath(QStringLiteral("bad/Climbing.qpkg")) },
            { QStringLiteral("@backup"), m_dir.filePath(QStringLiteral("bad/cut.pckgb")) },
            { QStringLiteral("@folder"), m_dir.filePath(QStringLiteral("bad/out")) } };
        writeFile(files.value(QStringLiteral("@cut")), cut);
        writeFile(files.value(QStringLiteral("@climbing")), climbing.build());
        QVERIFY(writeBackup(files.value(QStringLiteral("@backup")),
            { { QStringLiteral("Cut"), files.value(QStringLiteral("@cut")) },
                { QStringLiteral("Fine"), package(QStringLiteral("Fine"), 1) } }));
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            arguments.replaceInStrings(it.key(), it.value());
            lastLine.replace(it.key(), it.value());
        }

        const Run run = runPacker(arguments);
        QVERIFY2(!run.killed && run.exitCode == 1, qPrintable(run.output));
        QVERIFY2(run.output.trimmed().split(QLatin1Char('\n')).last().startsWith(lastLine), qPrintable(run.output));
        QVERIFY(!QFileInfo::exists(files.value(QStringLiteral("@folder"))));
        QVERIFY(!world().contains(QStringLiteral("Climbing")));
        QCOMPARE(leftovers(), QStringList());
    }

    // A backup or an extract never writes into a Packages folder: not over the list, a package's
    // kept copy, the packer's lock or staging, nor into the folder or a package's folder, however
    // the path leads there. It is refused before anything is written, without the lock.
    void packersOwnFilesAreNoTargets_data()
    {
        QTest::addColumn<QString>("command");
        // "@packages" the Packages folder, "@install" the install folder, "@links" a folder with the
        // links "packages" (to the Packages folder) and "list.pckgb" (to the list), "@mount" a
        // second mount of the install folder.
        QTest::addColumn<QString>("target");
        // The Packages folder renamed to "PACKAGES", as in an installation copied from Windows.
        QTest::addColumn<bool>("upperCase");
        // The package extracted holds a file ".\Packages\packages.ini".
        QTest::addColumn<bool>("listInPackage");
        auto row = [](const char* name, const char* command, const char* target, bool upperCase = false,
                       bool listInPackage = false) {
            QTest::newRow(name) << QString::fromLatin1(command) << QString::fromLatin1(target) << upperCase
                                << listInPackage;
        };
        row("backup over the list", "-EX", "@packages/packages.ini");
        row("backup over a kept package copy", "-EX", "@packages/Other/Other.qpkg");
        row("backup as the lock", "-EX", "@packages/.pack_im_ex.lock");
        row("backup as the journal", "-EX", "@packages/.pack_im_ex/journal");
        row("backup as the folder itself", "-EX", "@packages");
        row("backup through ..", "-EX", "@packages/Other/../packages.ini");
        row("backup through a linked folder", "-EX", "@links/packages/new.pckgb");
        row("backup to a link to the list", "-EX", "@links/list.pckgb");
        row("backup, folder in upper case", "-EX", "@install/PACKAGES/packages.ini", true);
        row("extract into the folder", "-E", "@packages");
        row("extract into a package's folder", "-E", "@packages/Other");
        row("extract into the staging folder", "-E", "@packages/.pack_im_ex");
        row("extract through a linked folder", "-E", "@links/packages/new");
        row("extract, folder in upper case", "-E", "@install/PACKAGES", true);
        row("extract into the install folder, a file on the list", "-E", "@install", false, true);
        row("backup through a second mount", "-EX", "@mount/Packages/packages.ini");
        row("extract through a second mount", "-E", "@mount/Packages/Other");
        row("extract through a second mount, folder in upper case", "-E", "@mount/PACKAGES/new", true);
    }
    void packersOwnFilesAreNoTargets()
    {
        QFETCH(QString, command);
        QFETCH(QString, target);
        QFETCH(bool, upperCase);
        QFETCH(bool, listInPackage);
        QVERIFY(!scenario(QStringLiteral("first")).command.isEmpty());
        const QString links = m_dir.filePath(QStringLiteral("links"));
        QDir(links).removeRecursively();
        QVERIFY(QDir().mkpath(links));
        QVERIFY(QFile::link(packagesFolder(), links + QStringLiteral("/packages")));
        QVERIFY(QFile::link(InstalledPackageList::fileName(m_install), links + QStringLiteral("/list.pckgb")));
        QString packages = packagesFolder();
        if (upperCase) {
            packages = m_install + QStringLiteral("PACKAGES");
            QVERIFY(QDir().rename(packagesFolder(), packages));
        }
        const auto renameBack = qScopeGuard([&] {
            if (upperCase)
                QDir().rename(packages, packagesFolder());
        });
        QString file = package(QStringLiteral("Blinky"), 2);
        if (listInPackage) {
            fixtures::QpkgContent c = packageContent(QStringLiteral("Lister"), 2);
            c.libraries.first().files.append(
                { QStringLiteral(".\\Packages\\packages.ini"), "[PackageCount]\r\nValue=0\r\n" });
            file = m_dir.filePath(QStringLiteral("pkgs/Lister.qpkg"));
            writeFile(file, c.build());
        }
        fixtures::Mount mount;
        if (target.startsWith(QLatin1String("@mount"))) {
            if (::geteuid() != 0 || !mount.bind(m_install, m_dir.filePath(QStringLiteral("mount"))))
                QSKIP("Only root can mount a folder a second time.");
        }
        target.replace(QStringLiteral("@packages"), packagesFolder())
            .replace(QStringLiteral("@install"), m_install.chopped(1))
            .replace(QStringLiteral("@links"), links)
            .replace(QStringLiteral("@mount"), m_dir.filePath(QStringLiteral("mount")));
        const QStringList arguments = command == QLatin1String("-EX")
            ? QStringList { command, target, QStringLiteral("-COMP"), kArm }
            : QStringList { command, file, target };
        const Tree packagesBefore = entriesOf(packages);
        const Tree others = outside();

        const Run run = runPacker(arguments);
        QVERIFY2(!run.killed && run.exitCode == 1
                && run.output.contains(QStringLiteral("lies in the Packages folder %1 of %2").arg(packages, kArm))
                && !run.output.contains(QStringLiteral("Waiting")),
            qPrintable(run.output));
        QCOMPARE(entriesOf(packages), packagesBefore);
        QCOMPARE(outside(), others);
        QVERIFY(QDir(m_temp).isEmpty());
    }

    // What the packer cannot delete (a read-only folder of a package, for a user without root) is
    // set aside under a name of its own: the command succeeds with a warning that names the
    // package, the file that stayed, where it lies now and how to delete it, the list matches what
    // is installed, and later commands go on and leave it alone.
    void undeletableLeftoversNeverBlock_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("uninstall") << "uninstall";
        QTest::newRow("reinstall") << "reinstall";
        QTest::newRow("left by an earlier run") << "earlier run";
    }
    void undeletableLeftoversNeverBlock()
    {
        QFETCH(QString, scenario);
        resetInstall();
        const auto installOf = [this](const char* name, int version) {
            return QStringList { QStringLiteral("-ISP"), package(QLatin1String(name), version), QStringLiteral("-COMP"),
                kArm };
        };
        const QStringList blinky2 = installOf("Blinky", 2);
        const QStringList blinky1 = installOf("Blinky", 1);
        const QStringList other1 = installOf("Other", 1);
        const QStringList other2 = installOf("Other", 2);
        const QStringList check { QStringLiteral("-EX"), m_dir.filePath(QStringLiteral("check.pckgb")),
            QStringLiteral("-COMP"), kArm };

        const bool root = ::geteuid() == 0;
        const auto restore = qScopeGuard([this] { backFromOtherUser(); });
        const std::function<void()> asUser = asOtherUser();
        if (root && !asUser)
            QSKIP("The packer cannot be run as another user here.");
        const auto runAs = [&](const QStringList& arguments) {
            const Run run = runPacker(arguments, QString(), true, asUser);
            if (run.killed || run.exitCode != 0)
                qWarning("%s", qPrintable(run.output));
            return run;
        };

        QVERIFY(runAs(other1).exitCode == 0);
        QStringList command = check;
        World after { { QStringLiteral("Other"), installed(QStringLiteral("Other"), 1) } };
        QString readOnly = packagesFolder() + QStringLiteral("/.pack_im_ex/trash/0/Examples/sub");
        if (scenario == QLatin1String("earlier run")) {
            // As the packer left it before: a staging area with the trash of an uninstall.
            writeFile(readOnly + QStringLiteral("/blink.c"), "blink 2\n");
            if (root)
                handOver(packagesFolder(), NobodyId);
        } else {
            QVERIFY(runAs(blinky2).exitCode == 0);
            readOnly = packagesFolder() + QStringLiteral("/Blinky/Examples/sub");
            if (scenario == QLatin1String("uninstall")) {
                command
                    = QStringList { QStringLiteral("-USP"), QStringLiteral("Blinky"), QStringLiteral("-COMP"), kArm };
            } else {
                command = blinky1;
                after.insert(QStringLiteral("Blinky"), installed(QStringLiteral("Blinky"), 1));
            }
        }
        QCOMPARE(::chmod(QFile::encodeName(readOnly).constData(), 0555), 0);

        const Run run = runAs(command);
        QVERIFY2(!run.killed && run.exitCode == 0 && run.output.endsWith(QStringLiteral("\nFinished successfully.\n")),
            qPrintable(run.output));
        // The package it was (unknown for an earlier run's), the file that stayed, where all lies now,
        // and how to delete it.
        const QString what = scenario == QLatin1String("earlier run")
            ? QStringLiteral("a package that an earlier packer run removed")
            : QStringLiteral("the package 'Blinky'");
        const QRegularExpressionMatch warning = QRegularExpression(
            QStringLiteral("^Warning: The folder of %2 could not be removed: Cannot delete "
                           "(%1/\\.pack_im_ex-leftover-[A-Za-z0-9]{6})/(\\S+/)?Examples/sub/"
                           "blink\\.c: .*\\. It was set aside as \\1, which the packer leaves "
                           "alone\\. It, or a folder in it, is read-only: .* rm -rf '\\1'$")
                .arg(QRegularExpression::escape(packagesFolder()), QRegularExpression::escape(what)),
            QRegularExpression::MultilineOption)
                                                    .match(run.output);
        QVERIFY2(warning.hasMatch(), qPrintable(run.output));
        QVERIFY2(!run.output.contains(QStringLiteral(".pack_im_ex/")), qPrintable(run.output));
        const QString aside = warning.captured(1);
        QCOMPARE(
            fixtures::contents(aside + QLatin1Char('/') + warning.captured(2) + QStringLiteral("Examples/sub/blink.c")),
            QByteArray("blink 2\n"));
        QCOMPARE(world(), after);
        QCOMPARE(leftovers(), QStringList { QStringLiteral("Packages/") + QFileInfo(aside).fileName() });

        // Later commands go on, say nothing of it and leave it as it is.
        const Tree left = entriesOf(aside);
        for (const QStringList& later : { check, other2 }) {
            const Run next = runAs(later);
            QVERIFY2(!next.killed && next.exitCode == 0 && !next.output.contains(QStringLiteral("Warning")),
                qPrintable(next.output));
        }
        after.insert(QStringLiteral("Other"), installed(QStringLiteral("Other"), 2));
        QCOMPARE(world(), after);
        QCOMPARE(entriesOf(aside), left);
    }

    // A package or backup to read that is no regular file is refused at once: a pipe would hold
    // the run up and a device would never end. The Packages folder's lock is not even waited for.
    void inputsThatAreNoFilesAreRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("input");
        for (const char* command : { "-ISP", "-IM" }) {
            for (const char* input : { "pipe", "device", "folder" })
                QTest::addRow("%s %s", command, input) << QString::fromLatin1(command) << QString::fromLatin1(input);
        }
    }
    void inputsThatAreNoFilesAreRefused()
    {
        QFETCH(QString, command);
        QFETCH(QString, input);
        QVERIFY(!scenario(QStringLiteral("first")).command.isEmpty());
        QString path = m_dir.filePath(QStringLiteral("inputs/") + input);
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (input == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (input == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else
            path = QStringLiteral("/dev/zero");
        ProcessLock busy(packagesFolder() + QStringLiteral("/.pack_im_ex.lock"));
        QVERIFY(busy.tryLock());
        const Tree packages = entriesOf(packagesFolder());
        const QStringList arguments = command == QLatin1String("-IM")
            ? QStringList { command, path }
            : QStringList { command, path, QStringLiteral("-COMP"), kArm };

        // Files the packer writes stay small, should it copy the device.
        const Run run = runPacker(arguments, QString(), true, [] {
            rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 1024 * 1024;
            setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_IGN);
        });
        const QString what = command == QLatin1String("-IM") ? QStringLiteral("backup") : QStringLiteral("package");
        QVERIFY2(!run.killed && run.exitCode == 1
                && run.output.contains(QStringLiteral("The %1 file %2 is not a regular file.").arg(what, path))
                && !run.output.contains(QStringLiteral("Waiting")),
            qPrintable(run.output));
        QCOMPARE(entriesOf(packagesFolder()), packages);
        QVERIFY(QDir(m_temp).isEmpty());
    }

    // A run that succeeds ends on the line that says so. Its log names the package file the user
    // gave, or the package as the backup holds it, never a working copy of the packer's.
    void aSuccessfulRunEndsOnSuccess_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("loaded");
        QTest::newRow("install") << QStringList { "-ISP", "@package", "-COMP", kArm } << "Blinky-1.qpkg";
        QTest::newRow("restore") << QStringList { "-IM", "@backup" } << "Stored.qpkg";
    }
    void aSuccessfulRunEndsOnSuccess()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, loaded);
        resetInstall();
        arguments.replaceInStrings(QStringLiteral("@package"), package(QStringLiteral("Blinky"), 1));
        arguments.replaceInStrings(
            QStringLiteral("@backup"), backupOf(QStringLiteral("stored.pckgb"), QStringLiteral("Stored"), 1));
        const Run run = runPacker(arguments);
        QVERIFY2(!run.killed && run.exitCode == 0, qPrintable(run.output));
        QCOMPARE(run.output.count(QStringLiteral("Finished successfully.")), 1);
        QVERIFY2(run.output.endsWith(QStringLiteral("\nFinished successfully.\n")), qPrintable(run.output));
        QCOMPARE(run.output.count(QStringLiteral("Load package from '")), 1);
        QVERIFY2(run.output.contains(QStringLiteral("Load package from '%1'").arg(loaded)), qPrintable(run.output));
    }

    // Something of a package's name in the Packages folder that the list does not hold (a folder
    // copied there by hand, or whose line was taken off the list) holds no install of the packer's:
    // an install or a restore of that package refuses, naming it and what to do, and changes nothing.
    void anUnlistedFolderOfThePackagesNameIsKept_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("install, a user's file in the folder")
            << QStringList { "-ISP", "@package", "-COMP", kArm } << "Error: Install failed: @folder is in the way";
        QTest::newRow("restore, a user's file in the folder")
            << QStringList { "-IM", "@backup" }
            << "Error: Restore failed: 1 of 1 package(s) could not be restored. 'Blinky' was not restored: @folder is "
               "in the way";
    }
    void anUnlistedFolderOfThePackagesNameIsKept()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, lastLine);
        const Scenario s = scenario(QStringLiteral("first"));
        QVERIFY(!s.command.isEmpty());
        const QString folder = packagesFolder() + QStringLiteral("/Blinky");
        writeFile(folder + QStringLiteral("/notes.txt"), "my notes\n");
        const Tree before = entriesOf(packagesFolder());
        arguments.replaceInStrings(QStringLiteral("@package"), package(QStringLiteral("Blinky"), 2));
        arguments.replaceInStrings(
            QStringLiteral("@backup"), backupOf(QStringLiteral("unlisted.pckgb"), QStringLiteral("Blinky"), 2));
        lastLine.replace(QStringLiteral("@folder"), folder);

        const Run run = runPacker(arguments);
        QVERIFY2(!run.killed && run.exitCode == 1, qPrintable(run.output));
        const QString last = run.output.trimmed().split(QLatin1Char('\n')).last();
        QVERIFY2(last.startsWith(lastLine) && last.contains(QStringLiteral("Move it out of the Packages folder")),
            qPrintable(run.output));
        QCOMPARE(entriesOf(packagesFolder()), before);
        QCOMPARE(world(), s.before);
        QVERIFY(QDir(m_temp).isEmpty());
    }

    // A killed extract leaves its unpacked files in the temporary folder; the next run deletes
    // them, but never the folder of a run that is still alive, nor anything reached through a link.
    void leftoversOfDeadRunsAreSwept()
    {
        resetInstall();
        const QString target = m_dir.filePath(QStringLiteral("extracted"));
        const QStringList extract { QStringLiteral("-E"), package(QStringLiteral("Blinky"), 2), target };
        const Run killed = runPacker(extract, QStringLiteral("copying#2"));
        QVERIFY2(killed.killed, qPrintable(killed.output));
        ++m_killedRuns;
        const QStringList left = QDir(m_temp).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(left.size(), 1);
        QVERIFY(left.first().startsWith(QStringLiteral("pack_im_ex-")));

        const QString live = m_temp + QStringLiteral("/pack_im_ex-alive0");
        writeFile(live + QStringLiteral("/kept"), "kept");
        ProcessLock alive(live + QStringLiteral("/.lock"));
        QVERIFY(alive.tryLock());
        const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
        writeFile(elsewhere + QStringLiteral("/kept"), "kept");
        QVERIFY(QFile::link(elsewhere, m_temp + QStringLiteral("/pack_im_ex-link00")));

        const Run again = runPacker(extract);
        QVERIFY2(!again.killed && again.exitCode == 0, qPrintable(again.output));
        QCOMPARE(QDir(m_temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            (QStringList { QStringLiteral("pack_im_ex-alive0"), QStringLiteral("pack_im_ex-link00") }));
        QVERIFY(QFileInfo::exists(live + QStringLiteral("/kept")));
        QVERIFY(QFileInfo::exists(elsewhere + QStringLiteral("/kept")));
        QCOMPARE(treeOf(target), extractedTree(QStringLiteral("Blinky")));
    }

    // The sweep deletes a dead run's folder, and only folders of the exact form the packer makes,
    // owned by this user, not a link, with the packer's mark inside and no run alive.
    void theSweepTakesOnlyThePackersOwnFolders_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("a user's look-alike") << "pack_im_ex-my notes"
                                             << "unmarked";
        QTest::newRow("the packer's form without the mark") << "pack_im_ex-abcXYZ"
                                                            << "unmarked";
        QTest::newRow("another user's folder") << "pack_im_ex-Other1"
                                               << "other user";
        QTest::newRow("a link") << "pack_im_ex-Link01"
                                << "link";
        QTest::newRow("a live run's folder") << "pack_im_ex-Alive1"
                                             << "live";
    }
    void theSweepTakesOnlyThePackersOwnFolders()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        if (kind == QLatin1String("other user") && ::geteuid() != 0)
            QSKIP("Only root can give a folder to another user.");
        resetInstall();
        const QString mark = QStringLiteral("/.pack_im_ex-scratch");
        const QString dead = m_temp + QStringLiteral("/pack_im_ex-Dead01");
        writeFile(dead + QStringLiteral("/left"), "left");
        writeFile(dead + mark, QByteArray());
        const QString folder = m_temp + QLatin1Char('/') + name;
        const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere-marked"));
        QDir(elsewhere).removeRecursively();
        const QString filled = kind == QLatin1String("link") ? elsewhere : folder;
        writeFile(filled + QStringLiteral("/kept"), "kept");
        if (kind != QLatin1String("unmarked"))
            writeFile(filled + mark, QByteArray());
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(elsewhere, folder));
        if (kind == QLatin1String("other user")) {
            for (const QString& path : { folder, folder + QStringLiteral("/kept"), folder + mark })
                QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        }
        ProcessLock alive(folder + QStringLiteral("/.lock"));
        if (kind == QLatin1String("live"))
            QVERIFY(alive.tryLock());
        const Tree kept = entriesOf(m_dir.path(), { QStringLiteral("out"), QStringLiteral("tmp/pack_im_ex-Dead01") });

        const Run run = check();
        QVERIFY2(!run.killed && run.exitCode == 0, qPrintable(run.output));
        QCOMPARE(entriesOf(m_dir.path(), { QStringLiteral("out") }), kept);
    }

    // An extract writes where its folder's path leads as the system opens it, links followed and
    // each ".." taken from where they led, the place its check looked at; a path the system would
    // refuse is refused before anything is written.
    void theExtractWritesWhereThePathLeads_data()
    {
        QTest::addColumn<QString>("target");
        // Where the files land, below the test's folder; empty where the extract is refused.
        QTest::addColumn<QString>("landing");
        QTest::newRow("a linked folder, then ..") << "@hop/../out"
                                                  << "elsewhere/out";
        QTest::newRow("a linked folder beside Packages, then ..") << "@install/tools/../Packages/.pack_im_ex.lock/x"
                                                                  << "elsewhere/Packages/.pack_im_ex.lock/x";
        QTest::newRow("a linked file, then ..") << "@install/program/../Packages/.pack_im_ex.lock/x"
                                                << "";
        QTest::newRow("a missing folder, then ..") << "@install/missing/../Packages/x"
                                                   << "";
    }
    void theExtractWritesWhereThePathLeads()
    {
        QFETCH(QString, target);
        QFETCH(QString, landing);
        QVERIFY(!scenario(QStringLiteral("first")).command.isEmpty());
        const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
        QDir(elsewhere).removeRecursively();
        QVERIFY(QDir().mkpath(elsewhere + QStringLiteral("/deep")));
        writeFile(elsewhere + QStringLiteral("/program"), "program");
        const QStringList links { m_dir.filePath(QStringLiteral("hop")), m_install + QStringLiteral("tools"),
            m_install + QStringLiteral("program") };
        const auto removeLinks = qScopeGuard([&] {
            for (const QString& link : links)
                QFile::remove(link);
            QDir(elsewhere).removeRecursively();
        });
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/deep"), links.at(0)));
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/deep"), links.at(1)));
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/program"), links.at(2)));
        target.replace(QStringLiteral("@hop"), links.at(0)).replace(QStringLiteral("@install/"), m_install);
        const Tree packages = entriesOf(packagesFolder());
        const Tree others = outside();

        const Run run = runPacker({ QStringLiteral("-E"), package(QStringLiteral("Blinky"), 2), target });
        QCOMPARE(entriesOf(packagesFolder()), packages);
        QVERIFY(QDir(m_temp).isEmpty());
        if (landing.isEmpty()) {
            QVERIFY2(!run.killed && run.exitCode == 1
                    && run.output.contains(QStringLiteral("The extract folder %1 cannot be reached: ").arg(target)),
                qPrintable(run.output));
            QCOMPARE(outside(), others);
            return;
        }
        QVERIFY2(!run.killed && run.exitCode == 0, qPrintable(run.output));
        Tree expected { { QStringLiteral("program"), "program" } };
        for (auto [path, content] : extractedTree(QStringLiteral("Blinky")).asKeyValueRange())
            expected.insert(landing.mid(QStringLiteral("elsewhere/").size()) + QLatin1Char('/') + path, content);
        QCOMPARE(treeOf(elsewhere), expected);
        const auto besides = [](Tree tree) {
            tree.removeIf([](const auto& entry) { return entry.key().startsWith(QLatin1String("elsewhere")); });
            return tree;
        };
        QCOMPARE(besides(outside()), besides(others));
    }

    // A package folder the uninstall or a new spelling's install cannot move away (read-only, for
    // a user without root: a folder moves to another folder only when it may be written itself) is
    // set aside beside it under a name of the packer's own, with a warning; no folder is left under
    // the package's name while the list no longer names it, and installing it again works.
    void aFolderThatCannotMoveIsSetAside_data()
    {
        QTest::addColumn<QString>("scenario");
        // The folder that cannot move, and the one that is to be gone from its name afterwards.
        QTest::addColumn<QString>("folder");
        // What keeps it: "read-only", or "another user's" (root's, as an install by root leaves it).
        QTest::addColumn<QString>("kept");
        QTest::newRow("uninstall, read-only") << "uninstall"
                                              << "Blinky"
                                              << "read-only";
        QTest::newRow("install in another letter case, read-only") << "renamed"
                                                                   << "blinky"
                                                                   << "read-only";
        QTest::newRow("uninstall, another user's") << "uninstall"
                                                   << "Blinky"
                                                   << "another user's";
    }
    void aFolderThatCannotMoveIsSetAside()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, folder);
        QFETCH(QString, kept);
        const bool readOnly = kept == QLatin1String("read-only");
        if (!readOnly && ::geteuid() != 0)
            QSKIP("Only root can give a folder to another user.");
        const Scenario s = this->scenario(scenario);
        QVERIFY(!s.command.isEmpty());
        const QString packageFolder = packagesFolder() + QLatin1Char('/') + folder;
        const Tree old = entriesOf(packageFolder);
        const auto restore = qScopeGuard([this] { backFromOtherUser(); });
        const std::function<void()> asUser = asOtherUser();
        if (!asUser)
            QSKIP("The packer cannot be run as another user here.");
        if (readOnly)
            QCOMPARE(::chmod(QFile::encodeName(packageFolder).constData(), 0555), 0);
        else
            handOver(packageFolder, 0);

        const Run run = runPacker(s.command, QString(), true, asUser);
        QVERIFY2(!run.killed && run.exitCode == 0 && run.output.endsWith(QStringLiteral("\nFinished successfully.\n")),
            qPrintable(run.output));
        // The package and where its folder lies now, why it stayed and what the user can do; no
        // path of the packer's own working area.
        const QString advice = readOnly
            ? QStringLiteral("It, or a folder in it, is read-only: make it writable, then delete it, for example "
                             "with: (chmod -R u\\+rwX '\\1' && rm -rf '\\1')")
            : QStringLiteral("It belongs to another user \\(root\\): its owner or an administrator must delete "
                             "it\\.");
        const QRegularExpressionMatch warning
            = QRegularExpression(QStringLiteral("^Warning: The folder of the package '%2' could not be removed: %3\\. "
                                                "It was set aside as (%1/\\.pack_im_ex-leftover-[A-Za-z0-9]{6}), "
                                                "which the packer leaves alone\\. ")
                                     .arg(QRegularExpression::escape(packagesFolder()), folder,
                                         QRegularExpression::escape(QString::fromLocal8Bit(std::strerror(EACCES))))
                    + advice + QStringLiteral("$"),
                QRegularExpression::MultilineOption)
                  .match(run.output);
        QVERIFY2(warning.hasMatch(), qPrintable(run.output));
        QVERIFY2(!run.output.contains(QStringLiteral(".pack_im_ex/")), qPrintable(run.output));
        QCOMPARE(world(), s.after);
        QCOMPARE(leftovers(), QStringList { QStringLiteral("Packages/") + QFileInfo(warning.captured(1)).fileName() });
        QCOMPARE(entriesOf(warning.captured(1)), old);

        // Installing it again works, and the folder set aside stays as it is.
        const QStringList again { QStringLiteral("-ISP"), package(QStringLiteral("Blinky"), 1), QStringLiteral("-COMP"),
            kArm };
        const Run next = runPacker(again, QString(), true, asUser);
        QVERIFY2(!next.killed && next.exitCode == 0 && !next.output.contains(QStringLiteral("Warning")),
            qPrintable(next.output));
        World after = s.after;
        after.remove(QStringLiteral("BLINKY"));
        after.insert(QStringLiteral("Blinky"), installed(QStringLiteral("Blinky"), 1));
        QCOMPARE(world(), after);
        QCOMPARE(entriesOf(warning.captured(1)), old);

        // Doing what the warning says, as the user who ran the command, deletes it.
        if (readOnly) {
            QProcess shell;
            shell.setChildProcessModifier(asUser);
            shell.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), warning.captured(2) });
            QVERIFY(shell.waitForFinished(60000));
            QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().constData());
            QVERIFY(!QFileInfo::exists(warning.captured(1)));
            QCOMPARE(world(), after);
        }
    }

    // With only a few blocks or inodes free on the Packages folder's file system, every command
    // either succeeds whole or ends on the cause, with the list naming exactly the package folders
    // there and nothing left behind: taking a change back needs no new space. The free space is
    // swept from none up to what the command needs, on a small file system of its own whose
    // folders take blocks as files do.
    void aFullDiskChangesNothing_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("exchange");
        // What runs short: "blocks" or "inodes".
        QTest::addColumn<QString>("limit");
        for (const char* limit : { "blocks", "inodes" }) {
            for (const char* scenario : { "first", "renamed", "reinstall", "uninstall", "restore" })
                QTest::addRow("%s, %s", scenario, limit) << QString::fromLatin1(scenario) << true << limit;
            QTest::addRow("reinstall in two moves, %s", limit) << "reinstall" << false << limit;
        }
    }
    void aFullDiskChangesNothing()
    {
        QFETCH(QString, scenario);
        QFETCH(bool, exchange);
        QFETCH(QString, limit);
        if (::geteuid() != 0)
            QSKIP("Only root can mount a small file system.");
        const Scenario s = this->scenario(scenario);
        QVERIFY(!s.command.isEmpty());
        const QString before = m_dir.filePath(QStringLiteral("full-disk/before"));
        copyTree(packagesFolder(), before);
        fixtures::Mount mount;
        if (const QString why
            = mountSmallDisk(mount, m_dir.filePath(QStringLiteral("full-disk/image")), packagesFolder());
            !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
        const QString filler = packagesFolder() + QStringLiteral("/filler");
        for (int spare = 0;; ++spare) {
            QVERIFY2(spare < 300, "the command never succeeded");
            copyTree(before, packagesFolder());
            // Everything taken, then as many blocks or inodes given back as the step spares.
            QVERIFY(fillDisk(filler, limit, spare));

            const Run run = runPacker(s.command, QString(), exchange);
            QVERIFY2(!run.killed, qPrintable(run.output));
            const World now = world();
            const QString row = QStringLiteral("%1 spare: %2").arg(spare).arg(run.output);
            QStringList left = leftovers();
            left.removeAll(QStringLiteral("Packages/filler"));
            QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' ')) + QLatin1Char('\n') + row));
            if (run.exitCode == 0) {
                QCOMPARE(now, s.after);
                break;
            }
            QVERIFY2(run.exitCode == 1
                    && (run.output.trimmed().endsWith(noSpace) || run.output.contains(noSpace + QLatin1Char('.'))),
                qPrintable(row));
            const QString named = causeNamedOnce(run.output, noSpace);
            QVERIFY2(named.isEmpty(), qPrintable(named + QLatin1Char('\n') + row));
            QVERIFY2(now == s.before || (scenario == QLatin1String("restore") && now == s.halfway), qPrintable(row));
        }
    }

    // An extract into a folder that exists, empty or not, writes into that folder: it stays the
    // same folder with its owner, group and mode (the set-group-ID bit too), as a shell or the
    // user's settings hold it. A new folder gets the mode a new folder gets.
    void anExtractKeepsTheFolderItIsGiven_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("an empty folder of another user, set-group-ID") << "empty";
        QTest::newRow("a folder with the user's files") << "files";
        QTest::newRow("a new folder") << "new";
    }
    void anExtractKeepsTheFolderItIsGiven()
    {
        QFETCH(QString, target);
        resetInstall();
        const QString folder = m_dir.filePath(QStringLiteral("kept/") + target);
        QDir(QFileInfo(folder).absolutePath()).removeRecursively();
        QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
        Tree expected = extractedTree(QStringLiteral("Blinky"));
        if (target != QLatin1String("new"))
            QVERIFY(QDir().mkpath(folder));
        if (target == QLatin1String("files")) {
            writeFile(folder + QStringLiteral("/notes.txt"), "my notes\n");
            expected.insert(QStringLiteral("notes.txt"), "my notes\n");
        }
        if (target == QLatin1String("empty")) {
            // Root extracts into a user's folder that the user's group shares.
            if (::geteuid() == 0)
                QCOMPARE(::chown(QFile::encodeName(folder).constData(), NobodyId, 100), 0);
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 02775), 0);
        }
        const FolderStat before = folderStat(folder);
        // The mode a new folder gets under the umask the packer runs with.
        const mode_t mask = ::umask(022);
        ::umask(mask);

        const Run run = runPacker({ QStringLiteral("-E"), package(QStringLiteral("Blinky"), 2), folder });
        QVERIFY2(!run.killed && run.exitCode == 0, qPrintable(run.output));
        QCOMPARE(treeOf(folder), expected);
        const FolderStat after = folderStat(folder);
        if (target == QLatin1String("new")) {
            QCOMPARE(after.mode, mode_t(S_IFDIR | (0777 & ~mask)));
        } else {
            QCOMPARE(after, before);
        }
        if (target == QLatin1String("empty") && ::geteuid() == 0)
            QCOMPARE(after.owner, NobodyId);
    }

    // An extract into a folder of the user's, on a local disk (which swaps a replaced file for the
    // package's in one rename), on one where the packer takes the road of those that cannot, and on
    // a FUSE share, which, as NFS and SMB shares, cannot swap and keeps a file deleted while open
    // under a hidden name until it is closed. One that fails half-way (a read-only folder), after it
    // replaced a file of the user's, leaves the folder as it was, byte for byte; one that could not
    // keep a replaced file refuses before anything moves; one that succeeds replaces the file. None
    // leaves a staging folder in the folder or beside it.
    void anExtractKeepsTheUsersFilesOnAnyFileSystem_data()
    {
        QTest::addColumn<QString>("where");
        // "files": a folder with the user's files, among them one of a package file's name; "new".
        QTest::addColumn<QString>("target");
        // What stops the extract: "", "read-only folder" (after the file of the same name moved) or
        // "file of another user" (the file of the same name, which this user may not link).
        QTest::addColumn<QString>("obstacle");
        stringRow("local, fails half-way", "local", "files", "read-only folder");
        stringRow("no swap, fails half-way", "no swap", "files", "read-only folder");
        stringRow("no swap, replaces a file", "no swap", "files", "");
        stringRow("no swap, a file that cannot be kept", "no swap", "files", "file of another user");
        stringRow("share, fails half-way", "share", "files", "read-only folder");
        stringRow("share, replaces a file", "share", "files", "");
        stringRow("share, a new folder", "share", "new", "");
    }
    void anExtractKeepsTheUsersFilesOnAnyFileSystem()
    {
        QFETCH(QString, where);
        QFETCH(QString, target);
        QFETCH(QString, obstacle);
        if (obstacle == QLatin1String("file of another user")) {
            QFile protectedLinks(QStringLiteral("/proc/sys/fs/protected_hardlinks"));
            if (::geteuid() != 0 || !protectedLinks.open(QIODevice::ReadOnly)
                || protectedLinks.readAll().trimmed() != "1")
                QSKIP("Only root can make a file that another user may replace but not link to.");
        }
        resetInstall();
        const QString base = m_dir.filePath(QStringLiteral("shares"));
        QDir(base).removeRecursively();
        const QString source = base + QStringLiteral("/source");
        QVERIFY(QDir().mkpath(source));
        fixtures::Mount share;
        if (where == QLatin1String("share")) {
            if (!share.share(source, base + QStringLiteral("/share")))
                QSKIP(qPrintable(QStringLiteral("No FUSE share can be mounted here: ") + share.error()));
        }
        const QString parent = where == QLatin1String("share") ? base + QStringLiteral("/share") : source;
        const QString folder = parent + QStringLiteral("/out");
        Tree user;
        if (target == QLatin1String("files")) {
            user.insert(QStringLiteral("Examples/sub/blink.c"), "my own edited example\n");
            user.insert(QStringLiteral("Uses/mine.c"), "my code\n");
            user.insert(QStringLiteral("notes.txt"), "my notes\n");
            for (auto it = user.cbegin(); it != user.cend(); ++it)
                writeFile(folder + QLatin1Char('/') + it.key(), it.value());
        }
        Tree result = user;
        result.insert(extractedTree(QStringLiteral("Blinky")));
        const QString packageFile = package(QStringLiteral("Blinky"), 2);
        const auto restore = qScopeGuard([this] { backFromOtherUser(); });
        std::function<void()> asUser = [] {};
        if (!obstacle.isEmpty()) {
            // Root passes every permission: the packer runs as another user.
            asUser = asOtherUser();
            if (!asUser)
                QSKIP("The packer cannot be run as another user here.");
        }
        if (obstacle == QLatin1String("read-only folder"))
            QCOMPARE(::chmod(QFile::encodeName(folder + QStringLiteral("/Uses")).constData(), 0555), 0);
        if (obstacle == QLatin1String("file of another user")) {
            const QByteArray replaced = QFile::encodeName(folder + QStringLiteral("/Examples/sub/blink.c"));
            QCOMPARE(::chown(replaced.constData(), 0, 0), 0);
            QCOMPARE(::chmod(replaced.constData(), 0600), 0);
        }
        const Tree before = entriesOf(folder);

        const Run run = runPacker(
            { QStringLiteral("-E"), packageFile, folder }, QString(), where != QLatin1String("no swap"), asUser);
        QVERIFY2(!run.killed, qPrintable(run.output));
        if (obstacle.isEmpty()) {
            QVERIFY2(run.exitCode == 0, qPrintable(run.output));
            QCOMPARE(treeOf(folder), result);
        } else {
            const QString cause = obstacle == QLatin1String("read-only folder")
                ? QStringLiteral("Uses/extra.c: ") + QString::fromLocal8Bit(std::strerror(EACCES))
                : QStringLiteral("can neither swap it for the package's file nor keep a link to it");
            QVERIFY2(run.exitCode == 1 && run.output.contains(cause), qPrintable(run.output));
            QVERIFY2(!run.output.contains(QStringLiteral("Warning")), qPrintable(run.output));
            QCOMPARE(entriesOf(folder), before);
        }
        // No staging folder, nor a hidden file of the share's, in the folder or beside it.
        const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        QCOMPARE(QDir(parent).entryList(all), QStringList { QStringLiteral("out") });
        QCOMPARE(QDir(folder).entryList({ QStringLiteral(".*") }, all), QStringList());
        QVERIFY(QDir(m_temp).isEmpty());
    }

    // An extract onto a full disk, where its folder lies or where it unpacks, fails on a line that
    // names the write that failed and its cause once, and leaves the empty folder it was given
    // empty and the same folder. The free space is swept up to what the extract needs.
    void anExtractOnAFullDiskKeepsTheFolderEmpty_data()
    {
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("limit");
        for (const char* limit : { "blocks", "inodes" }) {
            QTest::addRow("the folder's disk, %s", limit) << "folder" << limit;
            QTest::addRow("the temporary folder's disk, %s", limit) << "temporary" << limit;
        }
    }
    void anExtractOnAFullDiskKeepsTheFolderEmpty()
    {
        QFETCH(QString, full);
        QFETCH(QString, limit);
        if (::geteuid() != 0)
            QSKIP("Only root can mount a small file system.");
        resetInstall();
        const QString disk = m_dir.filePath(QStringLiteral("full-extract/disk"));
        QDir(disk).removeRecursively();
        QVERIFY(QDir().mkpath(disk));
        fixtures::Mount mount;
        if (const QString why = mountSmallDisk(mount, m_dir.filePath(QStringLiteral("full-extract/image")), disk);
            !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString folder = full == QLatin1String("folder") ? disk + QStringLiteral("/out")
                                                               : m_dir.filePath(QStringLiteral("full-extract/out"));
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), NobodyId, 100), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 02775), 0);
        const QString temp = m_temp;
        const auto restoreTemp = qScopeGuard([&] { m_temp = temp; });
        if (full == QLatin1String("temporary")) {
            m_temp = disk + QStringLiteral("/tmp");
            QVERIFY(QDir().mkpath(m_temp));
        }
        const FolderStat before = folderStat(folder);
        const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
        const QStringList onDisk = QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        bool unpackFailed = false;
        for (int spare = 0;; ++spare) {
            QVERIFY2(spare < 300, "the extract never succeeded");
            QVERIFY(fillDisk(disk + QStringLiteral("/filler"), limit, spare));

            const Run run = runPacker({ QStringLiteral("-E"), package(QStringLiteral("Blinky"), 2), folder });
            const QString row = QStringLiteral("%1 spare: %2").arg(spare).arg(run.output);
            QVERIFY2(!run.killed, qPrintable(row));
            QCOMPARE(folderStat(folder), before);
            QStringList left = QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            left.removeAll(QStringLiteral("filler"));
            QCOMPARE(left, onDisk);
            QVERIFY2(QDir(m_temp).isEmpty(), qPrintable(row));
            if (run.exitCode == 0) {
                QCOMPARE(treeOf(folder), extractedTree(QStringLiteral("Blinky")));
                break;
            }
            QVERIFY2(run.exitCode == 1 && run.output.trimmed().endsWith(noSpace), qPrintable(row));
            const QString named = causeNamedOnce(run.output, noSpace);
            QVERIFY2(named.isEmpty(), qPrintable(named + QLatin1Char('\n') + row));
            QVERIFY2(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                qPrintable(row));
            unpackFailed = unpackFailed
                || run.output.contains(QStringLiteral("Extract failed: Cannot unpack the package file "));
        }
        // Where the package is unpacked on the full disk, some step failed while unpacking.
        QCOMPARE(unpackFailed, full == QLatin1String("temporary"));
    }

    // A backup only reads: of an installation on a read-only file system, or whose Packages folder
    // the user may read but not write, it succeeds and writes nothing there. A command that changes
    // the installation fails there on its cause and changes nothing.
    void aBackupOnlyReads_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("cause");
        QTest::newRow("read-only file system") << "read-only mount" << int(EROFS);
        QTest::newRow("folder of another user") << "another user's folder" << int(EACCES);
    }
    void aBackupOnlyReads()
    {
        QFETCH(QString, where);
        QFETCH(int, cause);
        const Scenario s = scenario(QStringLiteral("uninstall"));
        QVERIFY(!s.command.isEmpty());
        fixtures::Mount mount;
        std::function<void()> asUser;
        const auto restore = qScopeGuard([this] { backFromOtherUser(); });
        if (where == QLatin1String("read-only mount")) {
            if (::geteuid() != 0 || !mount.bind(packagesFolder(), packagesFolder()))
                QSKIP("Only root can mount a folder read-only.");
            QVERIFY2(mount.makeReadOnly(), qPrintable(mount.error()));
        } else {
            asUser = asOtherUser();
            if (!asUser)
                QSKIP("The packer cannot be run as another user here.");
            if (::geteuid() == 0)
                handOver(packagesFolder(), 0);
            QCOMPARE(::chmod(QFile::encodeName(packagesFolder()).constData(), 0555), 0);
        }
        const Tree packages = entriesOf(packagesFolder());
        const QString backup = m_dir.filePath(QStringLiteral("out/read-only.pckgb"));
        QDir().mkpath(QFileInfo(backup).absolutePath());
        if (::geteuid() == 0 && asUser)
            handOver(QFileInfo(backup).absolutePath(), NobodyId);

        const Run run
            = runPacker({ QStringLiteral("-EX"), backup, QStringLiteral("-COMP"), kArm }, QString(), true, asUser);
        QVERIFY2(!run.killed && run.exitCode == 0, qPrintable(run.output));
        QCOMPARE(entriesOf(packagesFolder()), packages);
        QFile file(backup);
        QVERIFY(file.open(QIODevice::ReadOnly));
        PackageBackupReader reader;
        QVERIFY2(reader.read(file), qPrintable(reader.errorString()));
        QStringList names;
        for (const auto& entry : reader.entries())
            names.append(entry.name);
        names.sort();
        QCOMPARE(names, QStringList(s.before.keys()));

        const Run change = runPacker(s.command, QString(), true, asUser);
        QVERIFY2(!change.killed && change.exitCode == 1
                && change.output.contains(QString::fromLocal8Bit(std::strerror(cause))),
            qPrintable(change.output));
        QCOMPARE(entriesOf(packagesFolder()), packages);
    }
};

QTEST_GUILESS_MAIN(TestPackerRecovery)
#include "tst_packerrecovery.moc"
