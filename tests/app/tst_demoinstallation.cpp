/*
 * Tests a demo installation that DemoInstallation writes once into a temporary folder: its two
 * compilers, their device lists, compiled definitions and libraries, the registry entries and the
 * example package. It also runs the make_demo_installation tool and the demo_compiler program as
 * separate processes. initTestCase writes the shared demo and counts its files in pages, and the
 * full-disk rows size a tmpfs from that count. Global state is put back after use: cleanup clears
 * the current registry, and the registry test empties TempRootFolder. Tool tests skip when the
 * tool is not built beside the tests.
 */
#include "app/devices/DeviceSearchWalk.h"
#include "app/packer/InstalledPackages.h"
#include "fixtures/DemoInstallation.h"
#include "fixtures/FileContents.h"
#include "fixtures/Mount.h"
#include "fixtures/NoProgress.h"
#include "fixtures/SpecialFiles.h"
#include "model/CompilerInfo.h"
#include "model/DeviceLibraries.h"
#include "model/LibraryPackage.h"
#include "platform/Registry.h"
#include "readers/devices/DeviceSizes.h"
#include "readers/libraries/EnhancedQCLReader.h"
#include "readers/libraries/MyHashedStringList.h"
#include "readers/libraries/QclReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

using fixtures::contents;
using fixtures::DemoInstallation;
using fixtures::NoProgress;

namespace {

// The public variables and functions of one compiled file, read as the register search reads them.
struct Symbols
{
    // Passed to whichever reader load builds, and kept alive as long as the lists the reader
    // filled.
    SymbolStore owner;
    TMyHashedStringList variables;
    SymbolStringList types;
    SymbolStringList functions;

    // Chooses the reader by extension: .eqcl goes to the enhanced reader and anything else to the
    // plain QCL reader. Success needs both a zero return from LoadFromFile and no counted errors.
    // Hashing is switched on before either reader fills the variables.
    bool load(const QString& path)
    {
        variables.SetHashing(true);
        if (path.endsWith(QLatin1String(".eqcl"))) {
            TEnhancedQCLReader reader(&owner);
            reader.SetOutputLists(&variables, &types, &functions);
            return reader.LoadFromFile(path, false) == 0 && reader.ErrorCount == 0;
        }
        TQclReader reader(&owner);
        reader.SetOutputLists(&variables, &types, &functions);
        return reader.LoadFromFile(path, false) == 0 && reader.ErrorCount == 0;
    }
    QStringList functionNames() const { return functions.strings(); }
};

} // namespace

// All slots share the demo written in initTestCase, and the one that rewrites m_demo only expects
// that rewrite to fail. Tests that change files or registries work in their own QTemporaryDir.
class TestDemoInstallation : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_demo;
    QList<DemoInstallation::Compiler> m_compilers;
    // The demo's files in whole pages, as a file system in memory counts them.
    qint64 m_demoPages = 0;

    // Builds compiler info for the demo's index-th compiler. Index 0 is the PIC compiler and 1 the
    // ARM one, the order the data rows and registered names rely on.
    TCompilerInfo compiler(int index)
    {
        TCompilerInfo info;
        info.SetProductName(m_compilers.at(index).productName);
        info.InstallFolder = m_compilers.at(index).installFolder;
        return info;
    }

private slots:
    void initTestCase()
    {
        m_demo = m_dir.filePath(QStringLiteral("share/Tessmark/demo"));
        QString error;
        QVERIFY2(DemoInstallation::write(m_demo, error), qPrintable(error));
        m_compilers = DemoInstallation::compilersIn(m_demo);
        QCOMPARE(m_compilers.size(), 2);
        // Each file is rounded up to whole pages. With 4096-byte pages, a 5000-byte file counts
        // (5000 + 4095) / 4096 = 2 pages, and an empty file counts 0.
        const qint64 page = ::sysconf(_SC_PAGESIZE);
        QDirIterator files(m_demo, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext())
            m_demoPages += (files.nextFileInfo().size() + page - 1) / page;
    }
    void cleanup() { Registry::setCurrent(nullptr); }

    void devicesWithMostCompiledDefinitions_data()
    {
        QTest::addColumn<int>("compiler");
        QTest::addColumn<QString>("libraryExt");
        QTest::addColumn<int>("devices");
        // Each compiler has its own compiled-definition format and device count, given by the
        // extension and count columns.
        QTest::newRow("PIC") << 0 << ".qcl" << 320;
        QTest::newRow("ARM") << 1 << ".eqcl" << 120;
    }
    void devicesWithMostCompiledDefinitions()
    {
        QFETCH(int, compiler);
        QFETCH(QString, libraryExt);
        QFETCH(int, devices);
        TCompilerInfo info = this->compiler(compiler);
        QCOMPARE(info.LibraryExt, libraryExt);
        const DeviceList& list = info.GetDevices();
        QCOMPARE(list.count(), devices);
        int missing = 0;
        // A device's object is 1 when its compiled definition is missing and 0 otherwise, so the
        // sum counts the missing ones. Some must be missing, but fewer than a fifth: under 64 of
        // 320 for PIC, under 24 of 120 for ARM.
        for (int i = 0; i < list.count(); ++i)
            missing += list.object(i);
        QVERIFY(missing > 0);
        QVERIFY(missing < devices / 5);
        // The list path is derived from the install folder. The file must already exist in the
        // demo, yet hold no installed packages.
        QVERIFY(InstalledPackages::listFileName(info.InstallFolder).endsWith("Packages/packages.ini"));
        QVERIFY(QFile::exists(InstalledPackages::listFileName(info.InstallFolder)));
        InstalledPackages installed;
        installed.LoadInstalledPackages(info.InstallFolder);
        QVERIFY(installed.names().isEmpty());
    }

    // Every device definition reads without errors in the description class of its family, and
    // every compiled definition with the reader of its format, with the registers a search looks for.
    void everyDeviceReads()
    {
        for (int c = 0; c < m_compilers.size(); ++c) {
            TCompilerInfo info = compiler(c);
            const DeviceList& list = info.GetDevices();
            for (int i = 0; i < list.count(); ++i) {
                const QString device = list.string(i);
                const QString defs = info.InstallFolder + "Defs/";
                // Sizes come from the .qlk definition of every device, including those without a
                // compiled file, and must be positive for both program and data memory.
                const std::optional<DeviceSizes> sizes
                    = ReadDeviceSizes(info.Architecture, device, defs + device + ".qlk");
                QVERIFY2(sizes && sizes->program > 0 && sizes->data > 0, qPrintable(device));
                // A device flagged missing has no compiled file to read, so only the rest are
                // loaded.
                if (list.object(i) != 0)
                    continue;
                Symbols symbols;
                QVERIFY2(symbols.load(defs + device + info.LibraryExt), qPrintable(device));
                // Compiler 0's definitions hold PORTA and compiler 1's hold GPIOA_ODR, and each
                // exports Device_Init as its only function.
                QVERIFY(symbols.variables.indexOf(c == 0 ? "PORTA" : "GPIOA_ODR") >= 0);
                QCOMPARE(symbols.functionNames(), QStringList({ "Device_Init" }));
            }
        }
    }

    void deviceLibrariesAndTheirCompiledFiles()
    {
        for (int c = 0; c < m_compilers.size(); ++c) {
            TCompilerInfo info = compiler(c);
            TLibraryPackage package;
            package.Compiler.Assign(&info);
            QStringList aliases;
            NoProgress progress;
            // LoadLibraryList returns 0 on success and fills aliases. The expected list is every
            // demo alias except System and Math, sorted without regard to case.
            // librariesDifferBetweenDevices shows these two are the ones a definition reports
            // under DeviceLibrarySystem.
            QCOMPARE(LoadLibraryList(&package, progress, aliases), 0);
            QStringList regular = DemoInstallation::libraryAliases();
            regular.removeAll("System");
            regular.removeAll("Math");
            // The ARM devices have no EEPROM.
            if (c == 1)
                regular.removeAll("EEPROM");
            regular.sort(Qt::CaseInsensitive);
            QCOMPARE(aliases, regular);

            // This loop covers every alias, including System, Math and, for ARM, EEPROM. Each has
            // a compiled file Uses/__Lib_<alias> with the compiler's extension, and its functions
            // must equal the fixture's list for that alias.
            for (const QString& alias : DemoInstallation::libraryAliases()) {
                Symbols symbols;
                QVERIFY2(symbols.load(info.InstallFolder + "Uses/__Lib_" + alias + info.LibraryExt), qPrintable(alias));
                QCOMPARE(symbols.functionNames(), DemoInstallation::libraryFunctions(alias));
            }
        }
        // If libraryFunctions gave empty lists, the comparisons above would still pass, so this
        // checks one known entry.
        QVERIFY(DemoInstallation::libraryFunctions("UART").contains("UART1_Init"));
    }

    // Not every device has every library: a search by library has something to tell apart.
    void librariesDifferBetweenDevices()
    {
        TCompilerInfo info = compiler(0);
        TLibraryPackage package;
        package.Compiler.Assign(&info);
        package.AddLibrary("Lib");
        package.CurrentLibrary = 0;
        NoProgress progress;
        // Filters the PIC devices by the USB library, where 0 means success. Fewer than a quarter
        // of all devices may remain, for example fewer than 80 of 320.
        QCOMPARE(ApplyLibraryFilter(&package, true, progress, { "USB" }, SearchChoice { true, true }), 0);
        const int withUsb = package.Libraries.front()->Devices.count();
        QVERIFY(withUsb > 0);
        QVERIFY(withUsb < info.GetDevices().count() / 4);
        QStringList aliases;
        // The definition of the first device with USB, read for system libraries only, must list
        // exactly System and Math, in that order.
        LoadDeviceLibraries(info.InstallFolder + "Defs/" + package.Libraries.front()->Devices.string(0) + ".qlk",
            aliases, DeviceLibrarySystem);
        QCOMPARE(aliases, QStringList({ "System", "Math" }));
    }

    void foundThroughTheRegistryAndThePackageOpens()
    {
        const QString user = m_dir.filePath("config/Tessmark/registry.ini");
        const QString machine = m_dir.filePath("machine.ini");
        // The user file comes first and the machine file second. The shared pointer is what
        // Registry::setCurrent takes below.
        auto registry = std::make_shared<IniRegistry>(user, machine);
        QStringList registered;
        QString error;
        QVERIFY2(
            DemoInstallation::registerCompilers(m_compilers, *registry, user, registered, error), qPrintable(error));
        // Neither product was registered before, so both are written, in compiler order.
        QCOMPARE(registered, QStringList({ "vantoC ULTRA for PIC", "vantoC ULTRA for ARM" }));
        // FindCompilerInstallFolder looks in the current registry, and cleanup resets it before
        // the next slot.
        Registry::setCurrent(registry);
        QString folder;
        QVERIFY(FindCompilerInstallFolder("vantoC ULTRA for PIC", folder));
        QCOMPARE(folder, m_compilers.at(0).installFolder);
        // The product name is matched without regard to letter case.
        QVERIFY(FindCompilerInstallFolder("VANTOC ULTRA FOR ARM", folder));
        QCOMPARE(folder, m_compilers.at(1).installFolder);

        QTemporaryDir work;
        // This global needs a trailing slash, because other paths are appended to it. The package
        // lives in the inner block, so it is gone before the global is cleared, and work is
        // deleted only at the end of the slot.
        TempRootFolder = work.path() + "/";
        {
            TLibraryPackage package;
            // The example package finds its compiler through the current registry, so its install
            // folder must be the PIC one. After loading, the library's compiled file exists under
            // WorkFolder.
            QCOMPARE(package.LoadFromFile(DemoInstallation::examplePackage(m_demo)), 0);
            QCOMPARE(package.Compiler.InstallFolder, m_compilers.at(0).installFolder);
            QCOMPARE(package.Libraries.size(), size_t(1));
            const TLibrary& library = *package.Libraries.front();
            QCOMPARE(library.Devices.count(), 5);
            for (int i = 0; i < library.Devices.count(); ++i)
                QVERIFY(package.Compiler.GetDevices().indexOf(library.Devices.string(i)) >= 0);
            QVERIFY(QFile::exists(package.WorkFolder + "Uses/__Lib_Demo_Sensors.qcl"));
            QVERIFY(QFile::exists(DemoInstallation::exampleSources(m_demo) + "Demo_Sensors.c"));
        }
        TempRootFolder.clear();
    }

    // A product the user has registered keeps its folder, and the user's file keeps what it held.
    void registersOnlyProductsWithoutKey()
    {
        QTemporaryDir dir;
        const QString user = dir.filePath("registry.ini");
        const QString machine = dir.filePath("machine.ini");
        // The user's file holds a comment, the PIC key in another letter case and an unrelated
        // section. It has no final newline.
        const QByteArray mine = "; mine\n[software\\tessmark\\VANTOC ULTRA FOR PIC]\n@=/opt/pic/\n[Other]\nx=1";
        {
            QFile file(user);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(mine);
        }
        IniRegistry registry(user, machine);
        QStringList registered;
        QString error;
        QVERIFY(DemoInstallation::registerCompilers(m_compilers, registry, user, registered, error));
        // The PIC key already exists in the user's file under another letter case, so only ARM is
        // added.
        QCOMPARE(registered, QStringList({ "vantoC ULTRA for ARM" }));
        // The old bytes stay as the file's prefix, and one newline is added because they did not
        // end in one.
        QVERIFY(contents(user).startsWith(mine + "\n"));
        QString folder;
        // The key is found in mixed case although the user wrote it in capitals, and it keeps the
        // user's folder rather than the demo's.
        QVERIFY(
            registry.readDefaultValue(RegistryRoot::CurrentUser, "Software\\Tessmark\\vantoC ULTRA for PIC", folder));
        QCOMPARE(folder, QStringLiteral("/opt/pic/"));
        QVERIFY(
            registry.readDefaultValue(RegistryRoot::CurrentUser, "Software\\Tessmark\\vantoC ULTRA for ARM", folder));
        QCOMPARE(folder, m_compilers.at(1).installFolder);

        // Everything registered now, here or for the machine: the file is not touched again.
        const QByteArray before = contents(user);
        // With both products present, the second call registers nothing, and the file stays the
        // same byte for byte.
        QVERIFY(DemoInstallation::registerCompilers(m_compilers, registry, user, registered, error));
        QVERIFY(registered.isEmpty());
        QCOMPARE(contents(user), before);

        const QString fresh = dir.filePath("fresh.ini");
        {
            QFile file(machine);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The machine file alone names ARM, which counts as registered, so a fresh user file
            // gets only PIC.
            file.write("[Software\\Tessmark\\vantoC ULTRA for ARM]\n@=/opt/arm\n");
        }
        IniRegistry withMachine(fresh, machine);
        QVERIFY(DemoInstallation::registerCompilers(m_compilers, withMachine, fresh, registered, error));
        QCOMPARE(registered, QStringList({ "vantoC ULTRA for PIC" }));
    }

    // A pipe or folder at the user's registry file is neither waited on nor replaced.
    void aSpecialRegistryFileIsLeftAlone_data()
    {
        QTest::addColumn<fixtures::SpecialFile>("kind");
        QTest::newRow("fifo") << fixtures::SpecialFile::Fifo;
        QTest::newRow("directory") << fixtures::SpecialFile::Directory;
    }
    void aSpecialRegistryFileIsLeftAlone()
    {
        QFETCH(fixtures::SpecialFile, kind);
        QTemporaryDir dir;
        const QString user = dir.filePath("registry.ini");
        QVERIFY(fixtures::makeSpecialFile(kind, user));
        // fileIdentity is recorded before the call, so the final comparison catches any
        // replacement of the pipe or folder.
        const QByteArray before = fixtures::fileIdentity(user);
        IniRegistry registry(user, dir.filePath("machine.ini"));
        QStringList registered;
        QString error;
        // registerCompilers fails with a not-a-regular-file error, registers nothing and leaves
        // the path as it was.
        QVERIFY(!DemoInstallation::registerCompilers(m_compilers, registry, user, registered, error));
        QVERIFY2(error.contains("not a regular file"), qPrintable(error));
        QVERIFY(registered.isEmpty());
        QCOMPARE(fixtures::fileIdentity(user), before);
    }

    void existingFolderIsNotOverwritten()
    {
        QString error;
        // m_demo already holds the demo from initTestCase, so writing again fails and the error
        // names the folder.
        QVERIFY(!DemoInstallation::write(m_demo, error));
        QVERIFY(error.contains(m_demo));
    }

    // The tool as run.sh runs it: writes once, registers once, and leaves both alone afterwards.
    void toolWritesAndRegistersOnce()
    {
        const QString tool = QCoreApplication::applicationDirPath() + "/make_demo_installation";
        if (!QFile::exists(tool))
            QSKIP("the tool is not built beside the tests");
        QTemporaryDir dir;
        const QString demo = dir.filePath("data/Tessmark/demo");
        const QString registryFile = dir.filePath("config/Tessmark/registry.ini");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Settings and registry land in the temporary tree, as settingsFile below shows, not in
        // the real user's config.
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        // Runs the tool once and stores its standard output. A run longer than 60 seconds, or one
        // that does not end normally, gives -1; otherwise the result is the exit code.
        auto run = [&](QByteArray& output) {
            QProcess process;
            process.setProcessEnvironment(env);
            process.start(tool, { "--registry", registryFile, demo });
            if (!process.waitForFinished(60000))
                return -1;
            output = process.readAllStandardOutput();
            return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        };
        QByteArray output;
        QCOMPARE(run(output), 0);
        QVERIFY2(output.contains("Demo installation written"), output.constData());
        QVERIFY(QFile::exists(DemoInstallation::examplePackage(demo)));
        const QByteArray registry = contents(registryFile);
        QVERIFY(registry.contains("[Software\\Tessmark\\vantoC ULTRA for PIC]"));
        // The stand-in compiler under each compiler's program name, and the example package on the
        // program's recent list.
        const QString compilerTarget = QCoreApplication::applicationDirPath() + "/demo_compiler";
        const QList<DemoInstallation::Compiler> compilers = DemoInstallation::compilersIn(demo);
        // Program file names are used as they stand. Each must be a symbolic link to demo_compiler
        // beside the tests.
        const QString picProgram = compilers.at(0).installFolder + "vantoCPIC1618";
        QCOMPARE(QFileInfo(picProgram).symLinkTarget(), compilerTarget);
        QCOMPARE(QFileInfo(compilers.at(1).installFolder + "vantoCARM").symLinkTarget(), compilerTarget);
        const QString settingsFile = dir.filePath("config/Tessmark/Package Manager/settings.ini");
        const QByteArray settings = contents(settingsFile);
        // The first run puts the example package's path into the program's settings file.
        QVERIFY2(settings.contains(DemoInstallation::examplePackage(demo).toUtf8()), settings.constData());

        // The second run must report the demo kept. It must leave the user's added file and the
        // regular file that replaced the PIC link in place, and leave the registry and settings
        // unchanged.
        const QString marker = compilers.at(0).installFolder + "Defs/mine.txt";
        QVERIFY(QFile(marker).open(QIODevice::WriteOnly));
        // A compiler of the user's own at the program's place stays.
        QVERIFY(QFile::remove(picProgram));
        QVERIFY(QFile(picProgram).open(QIODevice::WriteOnly));
        QCOMPARE(run(output), 0);
        QVERIFY2(output.contains("Demo installation kept"), output.constData());
        QVERIFY(QFile::exists(marker));
        QVERIFY(!QFileInfo(picProgram).isSymLink());
        QCOMPARE(contents(registryFile), registry);
        QCOMPARE(contents(settingsFile), settings);

        // A recent list with entries of the user's own is left alone.
        const QByteArray mine = "[Package Manager\\MRUProjects]\nCount=1\nItem0=/home/me/Mine.qpkg\n";
        {
            QFile file(settingsFile);
            // Replaces the settings with a recent list of the user's own. A third run must leave
            // it exactly as written.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(mine);
        }
        QCOMPARE(run(output), 0);
        QCOMPARE(contents(settingsFile), mine);
    }

    // On a disk that fills up, early, halfway or at the last page, the tool stops with the cause and
    // a failing exit, and leaves no half-made demo behind.
    void toolStopsOnAFullDisk_data()
    {
        QTest::addColumn<qint64>("pages");
        QTest::newRow("room for one page") << qint64(1);
        // Sizes in pages from m_demoPages, so each row runs out of space at a different point. The
        // last row is one page less than the demo's files need.
        QTest::newRow("room for half") << m_demoPages / 2;
        QTest::newRow("one page short") << m_demoPages - 1;
    }
    void toolStopsOnAFullDisk()
    {
        QFETCH(qint64, pages);
        const QString tool = QCoreApplication::applicationDirPath() + "/make_demo_installation";
        if (!QFile::exists(tool))
            QSKIP("the tool is not built beside the tests");
        QTemporaryDir dir;
        const QString disk = dir.filePath("disk");
        QVERIFY(QDir().mkpath(disk));
        fixtures::Mount mount;
        // Size in bytes is pages times the page size: 2 pages of 4096 bytes give size=8192.
        if (!mount.tmpfs(disk, "size=" + QByteArray::number(pages * ::sysconf(_SC_PAGESIZE))))
            QSKIP(qPrintable("No file system can be mounted here: " + mount.error()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        QProcess process;
        process.setProcessEnvironment(env);
        // The settings path lies outside the mounted disk, so only the demo is written to the
        // small file system.
        process.start(tool, { "--no-register", "--settings", dir.filePath("settings.ini"), disk + "/demo" });
        QVERIFY(process.waitForFinished(60000));
        const QByteArray output = process.readAllStandardOutput();
        const QByteArray errors = process.readAllStandardError();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // Exit code 1, the ENOSPC text on standard error, no "written" on standard output, and a
        // disk with no entries left, hidden ones included.
        QCOMPARE(process.exitCode(), 1);
        QVERIFY2(errors.contains(std::strerror(ENOSPC)), errors.constData());
        QVERIFY2(!output.contains("written"), output.constData());
        QCOMPARE(
            QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    }

    // The stand-in compiler as the rebuild runs it from a compiler folder: it builds the definition
    // of a device from the registers its device definition lists, and refuses what it cannot build.
    void standInCompiler_data()
    {
        QTest::addColumn<QString>("device"); // empty: a demo device without compiled definition
        QTest::addColumn<QByteArray>("definition"); // written as the device's .qlk when not empty
        QTest::addColumn<QString>("program"); // the dummy program the project names
        QTest::addColumn<bool>("writeProgram");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QByteArray none;
        // An empty device means a demo device without a compiled definition. Those rows expect
        // exit 0 and a message about registers.
        QTest::newRow("missing definition") << "" << none << "QclBuilder.c" << true << 0 << "registers";
        QTest::newRow("program named in another letter case")
            << "" << none << "QCLBUILDER.C" << true << 0 << "registers";
        QTest::newRow("no register list")
            << "PLAIN" << QByteArray("<DEVICE><ROM/></DEVICE>") << "QclBuilder.c" << true << 0 << "PLAIN: 0 registers";
        // "-pFT900" names the device, not a project.
        QTest::newRow("device name starting with F")
            << "FT900" << QByteArray("<DEVICE/>") << "QclBuilder.c" << true << 0 << "FT900: 0 registers";
        // Rows that fail with exit 1 differ only in why the build cannot start. Exit 2 with
        // "Usage" is the row that gives no project.
        QTest::newRow("no dummy program") << "" << none << "QclBuilder.c" << false << 1 << "does not exist";
        QTest::newRow("program of another language")
            << "" << none << "QclBuilder.qpas" << true << 1 << "is not a .c file";
        QTest::newRow("unknown device") << "P99X" << none << "QclBuilder.c" << true << 1 << "no device definition";
        QTest::newRow("device name leaving Defs")
            << "../../x" << none << "QclBuilder.c" << true << 1 << "not a device name";
        QTest::newRow("definition not XML")
            << "BROKEN" << QByteArray("<DEVICE><REGISTERS>") << "QclBuilder.c" << true << 1 << "cannot read";
        QTest::newRow("register without a name") << "NONAME"
                                                 << QByteArray("<DEVICE><REGISTERS><REG><BIT>B0</BIT></REG>"
                                                               "</REGISTERS></DEVICE>")
                                                 << "QclBuilder.c" << true << 1 << "a register without a name";
        // A device of "-" leaves out both the -p and the -pF arguments, so the program gets no
        // project.
        QTest::newRow("no project") << "-" << none << "" << false << 2 << "Usage";
    }
    void standInCompiler()
    {
        QFETCH(QString, device);
        QFETCH(QByteArray, definition);
        QFETCH(QString, program);
        QFETCH(bool, writeProgram);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const QString standIn = QCoreApplication::applicationDirPath() + "/demo_compiler";
        QVERIFY(QFile::exists(standIn));
        QTemporaryDir dir;
        const QString demo = dir.filePath("demo");
        QString error;
        QVERIFY2(DemoInstallation::write(demo, error), qPrintable(error));
        QStringList linked;
        // Links the compiler programs of both compilers in the fresh demo to demo_compiler.
        QVERIFY2(DemoInstallation::installCompilerPrograms(demo, standIn, linked, error), qPrintable(error));
        QCOMPARE(linked.size(), 2);
        TCompilerInfo info;
        info.SetProductName(m_compilers.at(0).productName);
        info.InstallFolder = DemoInstallation::compilersIn(demo).at(0).installFolder;
        QString missing;
        // Takes the last PIC device flagged missing (object 1). The loop overwrites earlier
        // matches.
        for (const DeviceList::Entry& e : info.GetDevices().entries()) {
            if (e.object == 1)
                missing = e.string;
        }
        QVERIFY(!missing.isEmpty());
        const bool demoDevice = device.isEmpty();
        if (demoDevice)
            device = missing;
        // A non-empty definition becomes the device's .qlk, added or replacing what the demo
        // wrote.
        if (!definition.isEmpty()) {
            QFile file(info.InstallFolder + "Defs/" + device + ".qlk");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(definition);
        }

        const QString project = dir.filePath("root/qclBuilder.qcppi");
        QVERIFY(QDir().mkpath(dir.filePath("root")));
        {
            QFile file(project);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The project names one program file, in the CRLF lines the project format uses here.
            file.write("[DEVICE]\r\nName=Unknown\r\n[FILES]\r\nCount=1\r\nFile0=" + program.toLatin1() + "\r\n");
        }
        if (writeProgram)
            QVERIFY(QFile(dir.filePath("root/qclBuilder") + program.mid(program.lastIndexOf('.')))
                        .open(QIODevice::WriteOnly));
        QStringList arguments { "-DBG", "-MSF", "-Y", "-DL", "-O11111114" };
        if (device != "-")
            arguments << "-p" + device << "-pF" + project;
        QProcess compiler;
        compiler.setProcessChannelMode(QProcess::MergedChannels);
        // Runs the program under the compiler's program name from the install folder, as
        // installCompilerPrograms linked it.
        compiler.start(info.InstallFolder + DemoInstallation::compilerProgramName(info.GetProductName()), arguments);
        QVERIFY(compiler.waitForFinished(60000));
        const QByteArray output = compiler.readAll();
        QCOMPARE(compiler.exitCode(), exitCode);
        QVERIFY2(output.contains(message.toUtf8()), output.constData());

        const QString target = info.InstallFolder + "Defs/" + device + ".qcl";
        // The .qcl target exists exactly when the exit code was 0. A demo device gets PORTA and
        // RA0, a written definition gets neither, and both export only Device_Init.
        QCOMPARE(QFile::exists(target), exitCode == 0);
        if (exitCode == 0) {
            Symbols symbols;
            QVERIFY(symbols.load(target));
            QCOMPARE(symbols.variables.indexOf("PORTA") >= 0, demoDevice);
            QCOMPARE(symbols.variables.indexOf("RA0") >= 0, demoDevice);
            QCOMPARE(symbols.functionNames(), QStringList({ "Device_Init" }));
        }
        // On failure, the missing device's .qcl must not appear either.
        QVERIFY(!QFile::exists(info.InstallFolder + "Defs/" + missing + ".qcl") || exitCode == 0);
        // demo/x.qcl, where the name ../../x would lead out of Defs, is never written.
        QVERIFY(!QFile::exists(dir.filePath("demo/x.qcl")));
    }
};

QTEST_GUILESS_MAIN(TestDemoInstallation)
#include "tst_demoinstallation.moc"
