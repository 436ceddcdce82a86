/*
 * Qt Test cases for TCompilerInfo, which turns a compiler product name into a language, an
 * architecture, and the file extensions and executable name that go with them, and for the free
 * helpers declared beside it. Each case builds a fresh TCompilerInfo and calls SetProductName
 * first. Device cases then set InstallFolder before GetDevices reads the Defs folder of an
 * installation that FakeCompilerInstallation lays out in a temporary folder. The registry case
 * installs an IniRegistry over two ini files as the current Registry and removes it at the end, so
 * that global is the only state shared between cases. The last case checks the file-age helpers
 * used for recent projects.
 */
#include "fixtures/FakeCompilerInstallation.h"
#include "model/CompilerInfo.h"
#include "model/RecentProject.h"
#include "platform/Registry.h"

#include <QTemporaryDir>
#include <QtTest>

class TestCompilerInfo : public QObject
{
    Q_OBJECT

private slots:
    void productNamesRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("architecture");
        // Row i takes language i % 3 and architecture i / 3, so CompilerProductNames must group
        // the three languages of one architecture together, in Basic, Pascal, C order; for
        // example, i = 4 gives LanguagePascal with ArchitecturedsPIC.
        const int languages[] = { LanguageBasic, LanguagePascal, LanguageC };
        const int architectures[] = { ArchitecturePIC, ArchitecturedsPIC, ArchitectureAVR, Architecture8051,
            ArchitecturePIC32, ArchitectureARM, ArchitectureORBIT, ArchitectureFT90x };
        for (int i = 0; i < int(CompilerProductNames.size()); ++i) {
            // Each row is named after the product name itself, so a failing row shows which name
            // broke.
            QTest::newRow(CompilerProductNames[i])
                << QString::fromLatin1(CompilerProductNames[i]) << languages[i % 3] << architectures[i / 3];
        }
    }
    void productNamesRoundTrip()
    {
        QFETCH(QString, name);
        QFETCH(int, language);
        QFETCH(int, architecture);
        TCompilerInfo info;
        info.SetProductName(name);
        QCOMPARE(int(info.Language), language);
        QCOMPARE(int(info.Architecture), architecture);
        QCOMPARE(info.GetProductName(), name);

        // Upper- and lower-cased input must still be recognised, and GetProductName must return
        // the spelling from the table, not the text that was passed in.
        TCompilerInfo shouted;
        shouted.SetProductName(name.toUpper());
        QCOMPARE(shouted.GetProductName(), name);
        TCompilerInfo quiet;
        quiet.SetProductName(name.toLower());
        QCOMPARE(quiet.GetProductName(), name);
    }

    void derivedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("exe");
        // Each row lists the names SetProductName derives. The source extension follows the
        // language alone. In these rows the library extension follows the architecture: .eqcl for
        // PIC32, ARM and FT90x, and .qcl elsewhere.
        QTest::newRow("C PIC") << "vantoC ULTRA for PIC"
                               << ".c"
                               << ".qcl"
                               << ".qcppi"
                               << "vantoCPIC1618.exe";
        QTest::newRow("Pascal PIC32") << "vantoPascal ULTRA for PIC32"
                                      << ".qpas"
                                      << ".eqcl"
                                      << ".qpp32"
                                      << "vPPIC32.exe";
        QTest::newRow("Basic 8051") << "vantoBasic ULTRA for 8051"
                                    << ".qbas"
                                    << ".qcl"
                                    << ".qbp51"
                                    << "vB8051.exe";
        QTest::newRow("Basic dsPIC") << "vantoBasic ULTRA for dsPIC"
                                     << ".qbas"
                                     << ".qcl"
                                     << ".qbpds"
                                     << "vBDSPIC.exe";
        QTest::newRow("C ARM") << "vantoC ULTRA for ARM"
                               << ".c"
                               << ".eqcl"
                               << ".qcpar"
                               << "vantoCARM.exe";
        QTest::newRow("Basic AVR") << "vantoBasic ULTRA for AVR"
                                   << ".qbas"
                                   << ".qcl"
                                   << ".qbpav"
                                   << "vBAVR.exe";
        QTest::newRow("Pascal Orbit") << "vantoPascal ULTRA for OrbitCore"
                                      << ".qpas"
                                      << ".qcl"
                                      << ".qppor"
                                      << "vPORBIT.exe";
        QTest::newRow("C FT90x") << "vantoC ULTRA for FT90x"
                                 << ".c"
                                 << ".eqcl"
                                 << ".qcpft"
                                 << "vantoCFT90X.exe";
        // A recognised language with an unknown architecture still yields the language's generic
        // project extension and executable rather than empty names.
        QTest::newRow("C unknown architecture") << "vantoC ULTRA for Z80"
                                                << ".c"
                                                << ".qcl"
                                                << ".qcp"
                                                << "vantoC.exe";
    }
    void derivedNames()
    {
        QFETCH(QString, name);
        TCompilerInfo info;
        info.SetProductName(name);
        // QTEST compares each field with the column of the same name in the current row.
        QTEST(info.SourceExt, "source");
        QTEST(info.LibraryExt, "library");
        QTEST(info.ProjectExt, "project");
        QTEST(info.CompilerExe, "exe");
    }

    // An unrecognised name resets Language, Architecture and the product name. The extensions and
    // InstallFolder set by the earlier, valid call are left as they were.
    void unknownNamesLeaveDerivedNames()
    {
        TCompilerInfo info;
        info.SetProductName("vantoC ULTRA for PIC");
        info.InstallFolder = "/opt/c/";
        info.SetProductName("vantoC");
        QCOMPARE(int(info.Language), 0);
        QCOMPARE(int(info.Architecture), 0);
        QCOMPARE(info.GetProductName(), QString());
        QCOMPARE(info.SourceExt, QStringLiteral(".c"));
        QCOMPARE(info.InstallFolder, QStringLiteral("/opt/c/"));
        // Index 7 maps to ORBIT in both directions, and the lookup by name ignores case. An
        // out-of-range index in either name table gives an empty string rather than failing.
        QCOMPARE(TCompilerInfo::ArchitectureName(7), QStringLiteral("ORBIT"));
        QCOMPARE(int(TCompilerInfo::ArchitectureFromName("orbit")), 7);
        QCOMPARE(TCompilerInfo::LanguageName(9), QString());
        QCOMPARE(TCompilerInfo::ArchitectureName(-1), QString());
    }

    void loadsDevicesFromDefs()
    {
        QTemporaryDir dir;
        FakeCompilerInstallation compiler(dir.filePath("c"));
        // The layout covers the cases the device scan must tell apart: compiled libraries with
        // upper-case extensions or with the other library extension, a .txt file that is no
        // definition, and folders named like a definition (x.qlk) and a compiled library (a.qcl),
        // which must both be ignored.
        compiler.addDevice("b", ".qcl");
        compiler.addDefinition("a");
        compiler.addDefinition("c.d");
        compiler.addCompiledDefinition("c.d", ".qcl");
        compiler.addDefinition("X", {}, ".QLK");
        compiler.addCompiledDefinition("X", ".QCL");
        compiler.addDefinition("e", {}, ".qlk");
        compiler.addCompiledDefinition("e", ".eqcl");
        compiler.addDefinition("notes", "text", ".txt");
        QDir().mkpath(compiler.defsFolder() + "x.qlk");
        QDir().mkpath(compiler.defsFolder() + "a.qcl");

        TCompilerInfo info;
        info.SetProductName("vantoC ULTRA for PIC");
        info.InstallFolder = compiler.installFolder();
        const DeviceList& devices = info.GetDevices();
        // Names come back without the extension, keeping inner dots as in c.d, and are sorted
        // ignoring case, so X comes last.
        QCOMPARE(devices.strings(), QStringList({ "a", "b", "c.d", "e", "X" }));
        QList<int> flags;
        for (const auto& e : devices.entries())
            flags.append(e.object);
        // The flag is 1 where no compiled library with this compiler's LibraryExt exists. For PIC
        // (.qcl), a has only a folder named a.qcl and e only an .eqcl file, so both are 1; X
        // counts as compiled despite its upper-case .QCL.
        QCOMPARE(flags, QList<int>({ 1, 0, 0, 1, 0 }));
        // indexOf ignores case and finds X at index 4.
        QCOMPARE(devices.indexOf("x"), 4);

        TCompilerInfo arm;
        arm.SetProductName("vantoC ULTRA for ARM");
        arm.InstallFolder = compiler.installFolder();
        flags.clear();
        for (const auto& e : arm.GetDevices().entries())
            flags.append(e.object);
        // ARM uses .eqcl, so only e, with its .eqcl file, has a matching compiled library.
        QCOMPARE(flags, QList<int>({ 1, 1, 1, 0, 1 }));
    }

    // An empty InstallFolder, a folder that doesn't exist, and an installation whose Defs folder
    // is empty all give an empty list rather than an error.
    void missingFoldersGiveNoDevices()
    {
        QTemporaryDir dir;
        TCompilerInfo info;
        info.SetProductName("vantoC ULTRA for PIC");
        QVERIFY(info.GetDevices().isEmpty());
        info.InstallFolder = dir.filePath("nothing/");
        QVERIFY(info.GetDevices().isEmpty());
        QDir().mkpath(dir.filePath("c/Defs"));
        info.InstallFolder = dir.filePath("c/");
        QVERIFY(info.GetDevices().isEmpty());
    }

    // Assign reads the source's devices before copying, so source.Devices holds both entries
    // afterwards even though nothing called GetDevices on it. P2 has no compiled library, so it
    // carries flag 1 in the copy.
    void assignLoadsTheSourceFirst()
    {
        QTemporaryDir dir;
        FakeCompilerInstallation compiler(dir.path());
        compiler.addDevice("P1", ".qcl");
        compiler.addDefinition("P2");
        TCompilerInfo source;
        source.SetProductName("vantoBasic ULTRA for AVR");
        source.InstallFolder = compiler.installFolder();
        TCompilerInfo copy;
        copy.Assign(&source);
        QCOMPARE(source.Devices.count(), 2);
        QCOMPARE(copy.Devices.strings(), QStringList({ "P1", "P2" }));
        QCOMPARE(copy.Devices.object(1), 1);
        QCOMPARE(copy.GetProductName(), source.GetProductName());
        QCOMPARE(copy.InstallFolder, source.InstallFolder);
        QCOMPARE(copy.ProjectExt, QStringLiteral(".qbpav"));

        // Assigning from null resets every field to its default, including the device list.
        copy.Assign(nullptr);
        QCOMPARE(int(copy.Language), 0);
        QCOMPARE(int(copy.Architecture), 0);
        QVERIFY(copy.InstallFolder.isEmpty() && copy.LibraryExt.isEmpty() && copy.CompilerExe.isEmpty());
        QVERIFY(copy.Devices.isEmpty());
    }

    // Two ini files act as the per-user and machine-wide registry scopes. The PIC key appears in
    // both and must resolve to the user value.
    void findsInstallFolderUserFirst()
    {
        QTemporaryDir dir;
        const QString user = dir.filePath("user/registry.ini");
        const QString machine = dir.filePath("machine/registry.ini");
        const auto key = FakeCompilerInstallation::registryKey;
        FakeCompilerInstallation::writeRegistryFile(user,
            { { key("vantoC ULTRA for PIC"), "/home/u/vantoC PIC" }, { key("vantoC ULTRA for ARM"), QString() } });
        FakeCompilerInstallation::writeRegistryFile(machine,
            { { key("vantoC ULTRA for PIC"), "/opt/machine" }, { key("vantoBasic ULTRA for AVR"), "/opt/avr/" } });
        Registry::setCurrent(std::make_shared<IniRegistry>(user, machine));

        // folder starts with text so that each call can be seen to overwrite it.
        QString folder = "stale";
        QVERIFY(FindCompilerInstallFolder("vantoC ULTRA for PIC", folder));
        QCOMPARE(folder, QStringLiteral("/home/u/vantoC PIC"));
        // The key lookup ignores the case of the product name.
        QVERIFY(FindCompilerInstallFolder("vantoc ultra for pic", folder));
        QCOMPARE(folder, QStringLiteral("/home/u/vantoC PIC"));
        // A key that exists with an empty value still counts as found: the call returns true with
        // an empty folder.
        QVERIFY(FindCompilerInstallFolder("vantoC ULTRA for ARM", folder));
        QCOMPARE(folder, QString());
        QVERIFY(FindCompilerInstallFolder("vantoBasic ULTRA for AVR", folder));
        QCOMPARE(folder, QStringLiteral("/opt/avr/"));
        folder = "stale";
        // A name with no key in either file returns false and clears folder.
        QVERIFY(!FindCompilerInstallFolder("vantoPascal ULTRA for ARM", folder));
        QCOMPARE(folder, QString());
        QVERIFY(!FindCompilerInstallFolder(QString(), folder));
        // Drop the ini-backed registry so later cases don't read files that disappear with dir.
        Registry::setCurrent(nullptr);
    }

    void recentProjectFileAge()
    {
        QTemporaryDir dir;
        // FileAgeOf returns -1 both for a missing path and for a folder.
        QCOMPARE(FileAgeOf(dir.filePath("missing.qpkg")), -1);
        QCOMPARE(FileAgeOf(dir.path()), -1);
        const QString file = dir.filePath("p.qpkg");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QDateTime stamp(QDate(2021, 7, 14), QTime(13, 45, 30));
        // setFileTime works only on an open file, which is why the file is opened a second time
        // after being created.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
        f.close();
        const qint32 age = FileAgeOf(file);
        QVERIFY(age != -1);
        // The age must convert back to exactly the same timestamp, seconds included, and -1
        // converts to an invalid QDateTime.
        QCOMPARE(FileAgeToDateTime(age), stamp);
        QVERIFY(!FileAgeToDateTime(-1).isValid());
    }
};

QTEST_GUILESS_MAIN(TestCompilerInfo)
#include "tst_compilerinfo.moc"
