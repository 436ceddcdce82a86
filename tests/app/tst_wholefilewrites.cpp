/*
 * Checks every writer that replaces a file whole against two kinds of failure: a disk that fills
 * up, and a name that holds something other than a regular file. In each case the writer must fail
 * with the file and the cause in its message, keep the old bytes and leave nothing new beside the
 * file. A full disk is imitated with RLIMIT_FSIZE: FileSizeLimit lowers it in this process around
 * the writers that run in process, and runChild lowers it in the child for writers that are
 * separate programs. SIGXFSZ is ignored in both places, so an oversized write fails with EFBIG
 * instead of killing the process. targetOf picks each writer's file, write() runs one writer
 * against it, and besideTarget lists the folder so a leftover temporary file shows up.
 * initTestCase must run first, because it builds the demo installation and builder files that the
 * packer and demo compiler rows need.
 */
#include "app/compiler/CompilerSelection.h"
#include "fixtures/DemoInstallation.h"
#include "fixtures/SpecialFiles.h"
#include "model/CompilerInfo.h"
#include "model/InstalledPackageList.h"
#include "model/LibraryPackage.h"
#include "platform/Registry.h"
#include "platform/SettingsFile.h"
#include "platform/WholeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/resource.h>

using fixtures::DemoInstallation;

namespace {

// The compiler that the demo installation, the packer, the demo compiler and the builder files all
// use.
const QString kPic = QStringLiteral("vantoC ULTRA for PIC");
// The device the demo compiler compiles for and the package's library names.
const QString kDevice = QStringLiteral("P16F1006");

// Row names for both data-driven tests. Each must match a branch in write(): an unknown name
// returns ok false with an empty message.
const char* const kWriters[] = { "package save", "installed list", "settings", "builder files", "packer backup",
    "demo compiler", "demo registration" };

// What may stand where a file is to be written.
const struct
{
    const char* name;
    fixtures::SpecialFile kind;
} kNodeKinds[]
    = { { "character device", fixtures::SpecialFile::CharacterDevice }, { "fifo", fixtures::SpecialFile::Fifo },
          { "folder", fixtures::SpecialFile::Directory }, { "link to a fifo", fixtures::SpecialFile::LinkToFifo } };

// Files may grow no larger than limit while it lives: each write beyond fails with EFBIG, as
// writes on a full disk fail with ENOSPC, with SIGXFSZ ignored. A negative limit changes nothing.
class FileSizeLimit
{
public:
    // The current limits are saved before anything changes, so the destructor restores them even
    // when limit is negative. Only the soft limit is lowered.
    explicit FileSizeLimit(qint64 limit)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        if (limit >= 0) {
            rlimit lowered = m_saved;
            lowered.rlim_cur = rlim_t(limit);
            setrlimit(RLIMIT_FSIZE, &lowered);
        }
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    rlimit m_saved {};
};

// A missing file yields "<missing>", so the comparison with the old bytes fails with a readable
// value.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failed QVERIFY or QCOMPARE here marks the test failed but returns only from this helper.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Something other than a regular file at path, for as long as it lives: for a link, the pipe it
// points to lies beside it.
class NodeAt
{
public:
    // m_made records whether makeSpecialFile could create the node; the tests skip when it could
    // not.
    NodeAt(fixtures::SpecialFile kind, const QString& path)
        : m_path(path)
        , m_made(fixtures::makeSpecialFile(kind, path))
    { }
    // On POSIX, std::remove also removes an empty folder, so the folder kind is cleaned up too.
    // For kinds without a target, the second remove finds nothing.
    ~NodeAt()
    {
        std::remove(QFile::encodeName(m_path).constData());
        std::remove(QFile::encodeName(pointedTo()).constData());
    }
    NodeAt(const NodeAt&) = delete;
    NodeAt& operator=(const NodeAt&) = delete;

    // False where such a node cannot be made (a device node needs root).
    bool made() const { return m_made; }
    QString pointedTo() const { return m_path + QStringLiteral(".target"); }
    // The same as long as nothing was put in the place of the node or of what it points to.
    QByteArray identity() const { return fixtures::fileIdentity(m_path) + '|' + fixtures::fileIdentity(pointedTo()); }

private:
    QString m_path;
    bool m_made;
};

// message holds the writer's error text, or the merged output of a child program.
struct Outcome
{
    bool ok = false;
    QString message;
};

} // namespace

// Every writer that replaces a file whole, on a disk that fills up before, in the middle of and
// just before the end of the new file: the failure is reported with the file and its cause, the
// old file keeps its bytes and no temporary file is left beside it.
class TestWholeFileWrites : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_demo;
    QString m_registryFile;
    QString m_project;
    std::vector<std::unique_ptr<TLibraryPackage>> m_packages;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    QProcessEnvironment childEnvironment() const
    {
        // XDG_CONFIG_HOME and XDG_CACHE_HOME match what initTestCase sets in this process; TMPDIR
        // sends child temporary files, where a program uses it, into tmp.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        env.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("tmp")));
        return env;
    }

    Outcome runChild(const QString& program, const QStringList& arguments, qint64 limit)
    {
        QProcess child;
        child.setProcessEnvironment(childEnvironment());
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The modifier runs in the child between fork and exec, so only the child gets the lower
        // limit. An ignored signal stays ignored across exec, so the program itself runs with
        // SIGXFSZ ignored.
        child.setChildProcessModifier([limit] {
            std::signal(SIGXFSZ, SIG_IGN);
            if (limit >= 0) {
                rlimit lowered;
                getrlimit(RLIMIT_FSIZE, &lowered);
                lowered.rlim_cur = rlim_t(limit);
                setrlimit(RLIMIT_FSIZE, &lowered);
            }
        });
        child.start(program, arguments);
        Outcome outcome;
        if (!child.waitForFinished(60000)) {
            outcome.message = QStringLiteral("%1 did not finish").arg(program);
            return outcome;
        }
        // Only a normal exit with code 0 counts as success. The merged output becomes the message
        // that the checks search for the target and the strerror text.
        outcome.ok = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
        outcome.message = QString::fromUtf8(child.readAll());
        return outcome;
    }

    // m_packages owns every package made, so the returned pointer stays valid for the whole run.
    // The library's lib.c gets 1500 bytes in the package's work folder.
    TLibraryPackage* packageWithALibrary()
    {
        auto package = std::make_unique<TLibraryPackage>();
        package->OnLog = [](const QString&, int) {};
        package->SetName(QStringLiteral("Full"));
        TLibrary* library = package->AddLibrary(QStringLiteral("Lib"));
        library->MainFile = QStringLiteral("Lib");
        library->Files.append(QStringLiteral(".\\Uses\\lib.c"));
        library->AddDevice(kDevice);
        QDir().mkpath(package->WorkFolder + QStringLiteral("Uses"));
        writeBytes(package->WorkFolder + QStringLiteral("Uses/lib.c"), QByteArray(1500, 'c'));
        m_packages.push_back(std::move(package));
        return m_packages.back().get();
    }

    // Where the writer of a row puts its file; some writers choose it themselves.
    QString targetOf(const QString& writer) const
    {
        // The demo compiler writes beside its own definitions, in Defs/ of the first compiler's
        // install folder, naming the file after the device.
        if (writer == QLatin1String("demo compiler"))
            return DemoInstallation::compilersIn(m_demo).at(0).installFolder + QStringLiteral("Defs/") + kDevice
                + QStringLiteral(".qcl");
        if (writer == QLatin1String("demo registration"))
            return path(QStringLiteral("registration/registry.ini"));
        if (writer == QLatin1String("package save"))
            return path(QStringLiteral("out/package.qpkg"));
        // The rest go under out/ with spaces made underscores, for example "installed list"
        // becomes out/installed_list.
        return path(QStringLiteral("out/") + QString(writer).replace(QLatin1Char(' '), QLatin1Char('_')));
    }

    // Each in-process branch builds its data before creating FileSizeLimit, so only the write
    // itself meets the limit, and the guard restores the limit when its branch ends. A limit of -1
    // leaves the limit unchanged.
    Outcome write(const QString& writer, const QString& target, qint64 limit)
    {
        Outcome outcome;
        if (writer == QLatin1String("package save")) {
            TLibraryPackage* package = packageWithALibrary();
            QString error;
            package->OnLog = [&error](const QString& text, int) {
                if (text.startsWith(QLatin1String("Error: ")))
                    error = text;
            };
            const FileSizeLimit guard(limit);
            outcome.ok = package->SaveToFile(target) == 0;
            outcome.message = error;
            // A failed save leaves the package as it was: still modified, under no new name.
            if (!outcome.ok && (!package->Modified || package->FileName == target))
                outcome.message += QStringLiteral(" (the package was marked as saved)");
        } else if (writer == QLatin1String("installed list")) {
            QStringList names;
            // 60 names and, below, 40 keys make files well over the 20 bytes the test requires.
            for (int i = 0; i < 60; ++i)
                names.append(QStringLiteral("Package_%1").arg(i));
            const FileSizeLimit guard(limit);
            outcome.ok = InstalledPackageList::write(target, names, outcome.message);
        } else if (writer == QLatin1String("settings")) {
            SettingsFile settings;
            for (int i = 0; i < 40; ++i)
                settings.WriteString(
                    QStringLiteral("Section"), QStringLiteral("Key%1").arg(i), QStringLiteral("value"));
            const FileSizeLimit guard(limit);
            outcome.ok = settings.save(target);
            outcome.message = settings.errorString();
        } else if (writer == QLatin1String("builder files")) {
            const FileSizeLimit guard(limit);
            outcome.ok = SaveCrLfLines(target, BuilderProjectLines(QStringLiteral(".c")), &outcome.message);
        } else if (writer == QLatin1String("packer backup")) {
            // The packer runs as a child, so runChild applies the limit there; the backup goes to
            // target.
            outcome = runChild(QCoreApplication::applicationDirPath() + QStringLiteral("/pack_im_ex"),
                { QStringLiteral("-EX"), target, QStringLiteral("-COMP"), kPic }, limit);
        } else if (writer == QLatin1String("demo compiler")) {
            const QString install = DemoInstallation::compilersIn(m_demo).at(0).installFolder;
            // The demo compiler runs from its install folder on the project written by
            // WriteBuilderFiles.
            outcome = runChild(install + DemoInstallation::compilerProgramName(kPic),
                { QStringLiteral("-p") + kDevice, QStringLiteral("-pF") + m_project }, limit);
        } else if (writer == QLatin1String("demo registration")) {
            // The registry reads two ini files in m_dir that no step of the test writes.
            const IniRegistry noCompilers(
                path(QStringLiteral("none-user.ini")), path(QStringLiteral("none-machine.ini")));
            QStringList registered;
            const FileSizeLimit guard(limit);
            outcome.ok = DemoInstallation::registerCompilers(
                DemoInstallation::compilersIn(m_demo), noCompilers, target, registered, outcome.message);
        }
        return outcome;
    }

    // Everything in the target's folder but the target itself.
    static QStringList besideTarget(const QString& target)
    {
        // Hidden entries are included so a dot-named temporary file is seen; sorting by name lets
        // two listings compare equal.
        QStringList entries = QFileInfo(target).dir().entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        entries.removeAll(QFileInfo(target).fileName());
        return entries;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // In-process writers run here, so an oversized write must fail with EFBIG instead of
        // ending the test run.
        std::signal(SIGXFSZ, SIG_IGN);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(path(QStringLiteral("cache"))));
        // Points TempRootFolder into the cache tree inside m_dir.
        TempRootFolder = path(QStringLiteral("cache/root/"));
        for (const char* folder : { "out", "tmp", "registration", "builder" })
            QVERIFY(QDir().mkpath(path(QString::fromLatin1(folder))));

        // The demo gives the packer a compiler with an installed package to back up, and the demo
        // compiler a device to compile.
        m_demo = path(QStringLiteral("demo"));
        m_registryFile = path(QStringLiteral("config/Tessmark/registry.ini"));
        // Runs with no limit (-1); the registry and settings files it writes are the ones the
        // later rows read.
        const Outcome made
            = runChild(QCoreApplication::applicationDirPath() + QStringLiteral("/make_demo_installation"),
                { QStringLiteral("--registry"), m_registryFile, QStringLiteral("--settings"),
                    path(QStringLiteral("settings.ini")), m_demo },
                -1);
        QVERIFY2(made.ok, qPrintable(made.message));
        // Installs the demo's example package for kPic, so the packer has something to back up.
        const Outcome installed = runChild(QCoreApplication::applicationDirPath() + QStringLiteral("/pack_im_ex"),
            { QStringLiteral("-ISP"), DemoInstallation::examplePackage(m_demo), QStringLiteral("-COMP"), kPic }, -1);
        QVERIFY2(installed.ok, qPrintable(installed.message));
        TCompilerInfo pic;
        pic.SetProductName(kPic);
        QVERIFY(WriteBuilderFiles(pic, path(QStringLiteral("builder"))));
        // The project the demo compiler is given, with the extension that pic reports.
        m_project = path(QStringLiteral("builder/qclBuilder")) + pic.ProjectExt;
    }

    void aFullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("cut");
        const struct
        {
            const char* name;
            int cut;
        } cuts[] = { { "no room", 0 }, { "room for half", 1 }, { "10 bytes short", 2 } };
        // 7 writers times 3 cuts give 21 rows.
        for (const char* writer : kWriters) {
            for (const auto& cut : cuts)
                QTest::addRow("%s, %s", writer, cut.name) << QString::fromLatin1(writer) << cut.cut;
        }
    }
    void aFullDiskKeepsTheOldFile()
    {
        QFETCH(QString, writer);
        QFETCH(int, cut);
        const QString target = targetOf(writer);
        const QByteArray old = "; the file as it was before the write\r\n";

        // The size of the new file, from a write with room enough.
        writeBytes(target, old);
        const Outcome whole = write(writer, target, -1);
        QVERIFY2(whole.ok, qPrintable(whole.message));
        const qint64 size = QFileInfo(target).size();
        QVERIFY(size > 20);
        // For a 400-byte file: no room gives 0, half gives 200 and 10 short gives 390. The size
        // check above keeps 10 short above zero.
        const qint64 limit = cut == 0 ? 0 : cut == 1 ? size / 2 : size - 10;

        // The old bytes are restored before the limited write, and the folder is listed only then,
        // so the comparison sees only what the failing write leaves.
        writeBytes(target, old);
        const QStringList beside = besideTarget(target);
        const Outcome outcome = write(writer, target, limit);
        QVERIFY2(!outcome.ok, qPrintable(outcome.message));
        QVERIFY2(outcome.message.contains(target), qPrintable(outcome.message));
        QVERIFY2(outcome.message.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(outcome.message));
        // The save branch appends this text when a failed save still looks saved, so this check
        // catches that case.
        QVERIFY2(!outcome.message.contains(QStringLiteral("marked as saved")), qPrintable(outcome.message));
        QCOMPARE(contents(target), old);
        QCOMPARE(besideTarget(target), beside);
    }

    // Every writer puts a regular file in place of the old one; whatever else is at the name (a
    // device, a pipe, a folder, a link to a pipe) is refused by name and stays as it was.
    void aTargetThatIsNoFileStays_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<fixtures::SpecialFile>("kind");
        // 7 writers times 4 kinds give 28 rows.
        for (const char* writer : kWriters) {
            for (const auto& kind : kNodeKinds)
                QTest::addRow("%s, %s", writer, kind.name) << QString::fromLatin1(writer) << kind.kind;
        }
    }
    void aTargetThatIsNoFileStays()
    {
        QFETCH(QString, writer);
        QFETCH(fixtures::SpecialFile, kind);
        const QString target = targetOf(writer);
        // Clears any file from earlier rows so the node can be made at the name.
        QFile::remove(target);
        const NodeAt node(kind, target);
        if (!node.made())
            QSKIP("Such a node cannot be made here");
        const QByteArray identity = node.identity();
        const QStringList beside = besideTarget(target);

        // No size limit, so only the kind of node can make the write fail.
        const Outcome outcome = write(writer, target, -1);
        QVERIFY2(!outcome.ok, qPrintable(outcome.message));
        QVERIFY2(outcome.message.contains(target), qPrintable(outcome.message));
        QVERIFY2(outcome.message.contains(QStringLiteral("not a regular file")), qPrintable(outcome.message));
        QVERIFY2(!outcome.message.contains(QStringLiteral("marked as saved")), qPrintable(outcome.message));
        // Compares identities rather than contents, because reading a fifo or a device would block
        // or consume data.
        QCOMPARE(node.identity(), identity);
        QCOMPARE(besideTarget(target), beside);
    }

    // Nor is a node that takes the file's place while the new one is being written.
    void aNodeSwappedInBeforeTheCommitStays_data()
    {
        QTest::addColumn<fixtures::SpecialFile>("kind");
        for (const auto& kind : kNodeKinds)
            QTest::newRow(kind.name) << kind.kind;
    }
    void aNodeSwappedInBeforeTheCommitStays()
    {
        QFETCH(fixtures::SpecialFile, kind);
        const QString target = path(QStringLiteral("out/swapped"));
        writeBytes(target, "old");
        const QStringList beside = besideTarget(target);

        // Opens and writes while the old regular file is still there; the node replaces it only
        // after that.
        WholeFileWriter file(target);
        QVERIFY2(file.open(), qPrintable(file.errorString()));
        QVERIFY(file.write("new"));
        QVERIFY(QFile::remove(target));
        const NodeAt node(kind, target);
        if (!node.made())
            QSKIP("Such a node cannot be made here");
        const QByteArray identity = node.identity();

        // The commit must see that the name no longer holds a regular file and refuse to replace
        // it.
        QVERIFY(!file.commit());
        QVERIFY2(file.errorString().contains(target), qPrintable(file.errorString()));
        QCOMPARE(file.cause(), QStringLiteral("it is not a regular file"));
        QCOMPARE(node.identity(), identity);
        QStringList after = besideTarget(target);
        // For the link kind, NodeAt puts its pipe beside the target, so that name is dropped
        // before comparing; for other kinds removeAll finds nothing.
        after.removeAll(QFileInfo(node.pointedTo()).fileName());
        QCOMPARE(after, beside);
    }
};

// Both tests run without a GUI; only library code and command-line children are exercised.
QTEST_GUILESS_MAIN(TestWholeFileWrites)
#include "tst_wholefilewrites.moc"
