/*
 * Tests the library-package model: the work folder each package keeps under the global
 * TempRootFolder, the Modified flag its setters keep, the pruning of library files and devices on
 * a compiler change, and clearing, copying and lookups. Before each test, init gives a fresh
 * temporary directory and a registry that holds no compilers, and cleanup undoes both, so the
 * folders a package makes, renames and deletes can be checked on disk. Packages are driven only
 * through their setters and the OnLog, OnCompilerChanged and OnFindCompiler callbacks, whose calls
 * the tests record in local lists.
 */
#include "fixtures/FakeCompilerInstallation.h"
#include "fixtures/FileContents.h"
#include "model/LibraryPackage.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using fixtures::contents;
using fixtures::touch;

namespace {

using LogLine = QPair<QString, int>;

// Builds a compiler description that carries only a product name, so tests can name any compiler
// without an installation.
TCompilerInfo compiler(const QString& productName)
{
    TCompilerInfo info;
    info.SetProductName(productName);
    return info;
}

// An empty name passes nullptr, which removes the compiler, as the "none" pruning row expects;
// info lives only until this function returns.
void setCompiler(TLibraryPackage& package, const QString& productName)
{
    TCompilerInfo info = compiler(productName);
    package.SetCompilerInfo(productName.isEmpty() ? nullptr : &info);
}

// Strips trailing slashes so that QFileInfo sees the work folder itself and not an empty last
// component, then returns its parent with a slash: "/t/root/A_0/" gives "/t/root/", comparable
// with m_root.
QString parentOf(const QString& folder)
{
    QString path = folder;
    while (path.endsWith('/'))
        path.chop(1);
    return QFileInfo(path).path() + '/';
}

} // namespace

class TestLibraryPackage : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The working-folder root of the current test, with a trailing slash and always inside m_dir;
    // every expected WorkFolder is built from it.
    QString m_root;

private slots:
    // Runs before every test; a new directory means folder numbers start again at 0, so expected
    // names like "A_0" hold in each test.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The root is only named here; the last check of hostileNamesStayUnderTheRoot shows that
        // packages create it as the sole entry of m_dir.
        m_root = m_dir->path() + "/root/";
        // Set before any package exists, because a package reads this global when it picks its
        // work folder.
        TempRootFolder = m_root;
        // No compiler of the developer's own machine may leak into these tests.
        Registry::setCurrent(std::make_shared<IniRegistry>(m_dir->filePath("none.ini"), m_dir->filePath("none.ini")));
    }
    // Resets the registry, then clears the global so nothing after this test sees a stale root,
    // then removes the directory with whatever folders packages left behind.
    void cleanup()
    {
        Registry::setCurrent(nullptr);
        TempRootFolder.clear();
        m_dir.reset();
    }

    // Takes one package through naming, renaming, repairing a missing subfolder and a compiler
    // change after naming.
    void workFolderLifeCycle()
    {
        TLibraryPackage a;
        a.SetName("A");
        // The folder is the name, an underscore and the lowest free number, with a trailing slash.
        QCOMPARE(a.WorkFolder, m_root + "A_0/");
        // Naming also creates the Uses, Help and Examples subfolders.
        for (const char* sub : { "Uses", "Help", "Examples" })
            QVERIFY(QFileInfo(a.WorkFolder + sub).isDir());

        // Both compilers are set before the names, because the folder takes a compiler suffix only
        // from the compiler present at naming time.
        TLibraryPackage c1, c2;
        setCompiler(c1, "vantoC ULTRA for PIC");
        setCompiler(c2, "vantoC ULTRA for PIC");
        c1.SetName("A");
        c2.SetName("A");
        QCOMPARE(c1.WorkFolder, m_root + "A_vCPIC_0/");
        // Same name and same compiler: the second package gets the next free number, 1.
        QCOMPARE(c2.WorkFolder, m_root + "A_vCPIC_1/");

        // FullPath takes the backslash form relative to the work folder, as stored in package
        // lists.
        touch(a.FullPath(".\\Uses\\a.c"), "source");
        // Renaming moves the whole folder with its contents; number 0 is free again for "B", and
        // the old folder is gone.
        a.SetName("B");
        QCOMPARE(a.WorkFolder, m_root + "B_0/");
        QCOMPARE(contents(a.FullPath(".\\Uses\\a.c")), QByteArray("source"));
        QVERIFY(!QFileInfo::exists(m_root + "A_0"));

        // Removing a subfolder by hand, then naming again with the same name, keeps the folder and
        // makes the missing subfolder anew.
        QVERIFY(QDir(a.WorkFolder + "Help").removeRecursively());
        a.SetName("B");
        QCOMPARE(a.WorkFolder, m_root + "B_0/");
        QVERIFY(QFileInfo(a.WorkFolder + "Help").isDir());

        // The folder follows the compiler at the time of naming only.
        setCompiler(a, "vantoPascal ULTRA for dsPIC");
        QCOMPARE(a.WorkFolder, m_root + "B_0/");
        a.SetName("Drv");
        QCOMPARE(a.WorkFolder, m_root + "Drv_vPdsPIC_0/");
    }

    // A rename that differs only in letter case leaves Modified false, matching the case-only rows
    // of modifiedRule, yet the folder still takes the new spelling.
    void caseOnlyRenameMovesWithoutModifying()
    {
        TLibraryPackage p;
        p.SetName("abc");
        touch(p.FullPath(".\\Uses\\x.h"), "h");
        // Clears the flag set by the first naming so that only the effect of the case-only rename
        // is seen.
        p.SetModified(false);
        p.SetName("ABC");
        QCOMPARE(p.Name, QStringLiteral("ABC"));
        QVERIFY(!p.Modified);
        QCOMPARE(p.WorkFolder, m_root + "ABC_0/");
        QCOMPARE(contents(p.FullPath(".\\Uses\\x.h")), QByteArray("h"));
        QVERIFY(!QFileInfo::exists(m_root + "abc_0"));
    }

    // When the folder cannot move, the name changes anyway but WorkFolder keeps pointing at the
    // old folder, and one warning is logged.
    void failedMoveKeepsTheOldFolder()
    {
        QList<LogLine> log;
        TLibraryPackage p;
        // OnLog receives each text with its level; the list keeps them in order for exact checks.
        p.OnLog = [&log](const QString& text, int level) { log.append({ text, level }); };
        p.SetName("A");
        touch(p.FullPath(".\\Help\\h.pdf"), "help");
        // A file where the new folder would go makes the move fail.
        touch(m_root + "B_0", "squatter");
        p.SetName("B");
        // Name takes the new text even though the move failed.
        QCOMPARE(p.Name, QStringLiteral("B"));
        QCOMPARE(p.WorkFolder, m_root + "A_0/");
        QCOMPARE(contents(p.FullPath(".\\Help\\h.pdf")), QByteArray("help"));
        QCOMPARE(log.size(), 1);
        // The single warning line is at level 0 and begins with "Warning:".
        QCOMPARE(log.first().second, 0);
        QVERIFY(log.first().first.startsWith("Warning:"));
        // The file in the way is left as it was.
        QCOMPARE(contents(m_root + "B_0"), QByteArray("squatter"));
    }

    // An empty name still gives a folder "_0" under the root, and without a root no folder and no
    // paths at all.
    void emptyNameStillGetsAFolderUnderTheRoot()
    {
        TLibraryPackage p;
        p.SetName(QString());
        QCOMPARE(p.WorkFolder, m_root + "_0/");
        QVERIFY(QFileInfo(p.WorkFolder + "Uses").isDir());
        // Naming with an empty name leaves Modified false.
        QVERIFY(!p.Modified);

        TLibraryPackage c;
        setCompiler(c, "vantoC ULTRA for PIC");
        c.SetName(QString());
        // With a compiler, the suffix follows the empty name directly.
        QCOMPARE(c.WorkFolder, m_root + "_vCPIC_0/");

        // With the global root cleared, a package gets no work folder and FullPath returns an
        // empty string for every path.
        TempRootFolder.clear();
        TLibraryPackage noRoot;
        noRoot.SetName("x");
        QVERIFY(noRoot.WorkFolder.isEmpty());
        QCOMPARE(noRoot.FullPath(".\\Uses\\a.c"), QString());
    }

    // Rows cover climbs with either separator, bare dot names, an empty name, an absolute path,
    // control characters with a NUL, and names too long for one folder name.
    void hostileNamesStayUnderTheRoot_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("backslash climb") << "..\\..\\x";
        QTest::newRow("slash climb") << "../../etc";
        QTest::newRow("slash") << "a/b";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("dot") << ".";
        QTest::newRow("empty") << "";
        QTest::newRow("absolute") << "/tmp/evil";
        // The NUL is appended as a QChar because a string built from a char pointer ends at the
        // first zero byte.
        QTest::newRow("control") << QString("a\nb") + QChar(0) + "c";
        // 300 characters are above the 255 bytes checked below for a folder name.
        QTest::newRow("300 characters") << QString(300, 'n');
        // 150 copies of a four-byte UTF-8 sequence plus "x" make 601 UTF-8 bytes, so the limit
        // must be kept in bytes, not characters.
        QTest::newRow("300 wide characters") << QString::fromUtf8("\xF0\x9F\x93\xA6").repeated(150) + "x";
    }
    // The package keeps the name as given, but its folder name is made safe: a direct child of the
    // root, at most 255 UTF-8 bytes, never "." or "..", with no slash.
    void hostileNamesStayUnderTheRoot()
    {
        QFETCH(QString, name);
        TLibraryPackage p;
        setCompiler(p, "vantoBasic ULTRA for FT90x");
        p.SetName(name);
        QCOMPARE(p.Name, name);
        QVERIFY(QFileInfo(p.WorkFolder).isDir());
        QCOMPARE(parentOf(p.WorkFolder), m_root);
        const QString folderName = QFileInfo(p.WorkFolder.chopped(1)).fileName();
        QVERIFY(folderName.toUtf8().size() <= 255);
        QVERIFY(!folderName.contains('/') && folderName != ".." && folderName != ".");
        // Nothing appears beside "root" in the temporary directory, so no name made a folder above
        // or outside it.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({ "root" }));

        // A second package of the same name takes the next number.
        TLibraryPackage twin;
        setCompiler(twin, "vantoBasic ULTRA for FT90x");
        twin.SetName(name);
        QVERIFY(twin.WorkFolder != p.WorkFolder);
        QCOMPARE(parentOf(twin.WorkFolder), m_root);
    }

    // For each text field: an equal value or a case-only change leaves Modified false, a different
    // value sets it, and a setter never clears a flag already true.
    void modifiedRule_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("oldValue");
        QTest::addColumn<QString>("newValue");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        const char* fields[] = { "Author", "Email", "WebPage", "Description", "FileName", "Name" };
        for (const char* f : fields) {
            const QString field = f;
            QTest::addRow("%s same", f) << field << "Text"
                                        << "Text" << false << false;
            QTest::addRow("%s case only", f) << field << "Text"
                                             << "TEXT" << false << false;
            QTest::addRow("%s different", f) << field << "Text"
                                             << "Other" << false << true;
            QTest::addRow("%s stays modified", f) << field << "Text"
                                                  << "Text" << true << true;
        }
        // The compiler obeys the same rule, comparing names without regard to case.
        QTest::newRow("Compiler same") << "Compiler"
                                       << "vantoC ULTRA for PIC"
                                       << "vantoC ULTRA for PIC" << false << false;
        QTest::newRow("Compiler case only") << "Compiler"
                                            << "vantoC ULTRA for PIC"
                                            << "VANTOC ULTRA FOR PIC" << false << false;
        QTest::newRow("Compiler different") << "Compiler"
                                            << "vantoC ULTRA for PIC"
                                            << "vantoC ULTRA for ARM" << false << true;
        // An empty old value means no compiler was set before, so the first compiler counts as a
        // change.
        QTest::newRow("Compiler first") << "Compiler"
                                        << ""
                                        << "vantoC ULTRA for ARM" << false << true;
        QTest::newRow("Compiler stays modified") << "Compiler"
                                                 << "vantoC ULTRA for PIC"
                                                 << "vantoC ULTRA for PIC" << true << true;
    }
    // Sets the old value, forces Modified to "before", sets the new value and checks Modified
    // against "after".
    void modifiedRule()
    {
        QFETCH(QString, field);
        QFETCH(QString, oldValue);
        QFETCH(QString, newValue);
        QFETCH(bool, before);
        QFETCH(bool, after);
        TLibraryPackage p;
        // Pairs each field name with its setter and member pointer, so one body tests every text
        // field.
        const std::map<QString, std::pair<void (TLibraryPackage::*)(const QString&), QString TLibraryPackage::*>>
            setters {
                { "Author", { &TLibraryPackage::SetAuthor, &TLibraryPackage::Author } },
                { "Email", { &TLibraryPackage::SetEmail, &TLibraryPackage::Email } },
                { "WebPage", { &TLibraryPackage::SetWebPage, &TLibraryPackage::WebPage } },
                { "Description", { &TLibraryPackage::SetDescription, &TLibraryPackage::Description } },
                { "FileName", { &TLibraryPackage::SetFileName, &TLibraryPackage::FileName } },
                { "Name", { &TLibraryPackage::SetName, &TLibraryPackage::Name } },
            };
        if (field == "Compiler") {
            // An empty old value leaves the package with no compiler at all.
            if (!oldValue.isEmpty())
                p.SetCompiler(oldValue);
            p.SetModified(before);
            p.SetCompiler(newValue);
            QCOMPARE(p.Modified, after);
            // After a case-only change the stored spelling is not pinned down, so the name is
            // compared ignoring case.
            QCOMPARE(p.GetCompilerName().compare(newValue, Qt::CaseInsensitive), 0);
            return;
        }
        // std::map::at throws for a field name missing from the table.
        const auto [setter, member] = setters.at(field);
        (p.*setter)(oldValue);
        p.SetModified(before);
        (p.*setter)(newValue);
        QCOMPARE(p.Modified, after);
        // The member holds the new text even when only its case changed.
        QCOMPARE(p.*member, newValue);
        // SetModified(false) always clears the flag, whatever the setters did.
        p.SetModified(false);
        QVERIFY(!p.Modified);
    }

    // Each row gives the compiler before and after, the Files expected to remain, whether the one
    // device survives, and the two flags OnCompilerChanged must receive.
    void pruning_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("devicesKept");
        QTest::addColumn<bool>("languageChanged");
        QTest::addColumn<bool>("architectureChanged");
        const QString cPic = "vantoC ULTRA for PIC";
        // Two .qcl entries, one in capitals, so the extension test must ignore case.
        const QStringList all { ".\\Uses\\a.c", ".\\Uses\\a.h", ".\\Uses\\a.qcl", ".\\Uses\\B.QCL" };
        QTest::newRow("same compiler") << cPic << cPic << all << true << false << false;
        // A change of language alone keeps only the .qcl files and keeps the devices.
        QTest::newRow("other language") << cPic << "vantoPascal ULTRA for PIC"
                                        << QStringList { ".\\Uses\\a.qcl", ".\\Uses\\B.QCL" } << true << true << false;
        // A change of architecture alone keeps the .c and .h files and drops the devices.
        QTest::newRow("other architecture") << cPic << "vantoC ULTRA for ARM"
                                            << QStringList { ".\\Uses\\a.c", ".\\Uses\\a.h" } << false << false << true;
        QTest::newRow("both") << cPic << "vantoBasic ULTRA for ARM" << QStringList() << false << true << true;
        // No compiler afterwards counts as a change of both, and nothing is kept.
        QTest::newRow("none") << cPic << "" << QStringList() << false << true << true;
        // From no compiler to a first one nothing is pruned, although both flags are true.
        QTest::newRow("first compiler") << "" << cPic << all << true << true << true;
        // Between this pair of architectures the .qcl files stay, while the devices go and only
        // the architecture flag is set.
        QTest::newRow("eqcl architecture to another")
            << "vantoC ULTRA for ARM"
            << "vantoC ULTRA for PIC32"
            << QStringList { ".\\Uses\\a.c", ".\\Uses\\a.h", ".\\Uses\\a.qcl", ".\\Uses\\B.QCL" } << false << false
            << true;
    }
    // Builds one library holding files of each kind, a device, a dependency and a main file,
    // changes the compiler once and checks what remains.
    void pruning()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, files);
        QFETCH(bool, devicesKept);
        QFETCH(bool, languageChanged);
        QFETCH(bool, architectureChanged);
        TLibraryPackage p;
        if (!from.isEmpty())
            setCompiler(p, from);
        TLibrary* lib = p.AddLibrary("Lcd");
        lib->Files = QStringList { ".\\Uses\\a.c", ".\\Uses\\a.h", ".\\Uses\\a.qcl", ".\\Uses\\B.QCL" };
        lib->AddDevice("P16F84");
        lib->Dependencies = QStringList { "Delays" };
        lib->MainFile = "a";
        QList<std::tuple<TLibraryPackage*, bool, bool>> calls;
        // The hook is installed after the first compiler is set, so it records only the change
        // under test.
        p.OnCompilerChanged = [&calls](TLibraryPackage* sender, bool language, bool architecture) {
            calls.append({ sender, language, architecture });
        };
        setCompiler(p, to);
        QCOMPARE(lib->Files, files);
        QCOMPARE(lib->Devices.count(), devicesKept ? 1 : 0);
        // Dependencies and the main file never depend on the compiler.
        QCOMPARE(lib->Dependencies, QStringList { "Delays" });
        QCOMPARE(lib->MainFile, QStringLiteral("a"));
        // Exactly one notification per change, naming this package as sender.
        QCOMPARE(calls.size(), 1);
        QCOMPARE(std::get<0>(calls.first()), &p);
        QCOMPARE(std::get<1>(calls.first()), languageChanged);
        QCOMPARE(std::get<2>(calls.first()), architectureChanged);
        QCOMPARE(p.GetCompilerName(), to);
    }

    // Clear empties every field but keeps the callbacks, and it and the destructor log and delete
    // the work folder, but only when that folder still exists.
    void clearAndDestroyLogTheDeletion()
    {
        QList<LogLine> log;
        auto logger = [&log](const QString& text, int level) { log.append({ text, level }); };
        TLibraryPackage p;
        p.OnLog = logger;
        // A callback is set so the test can check that Clear keeps it.
        p.OnCompilerChanged = [](TLibraryPackage*, bool, bool) {};
        setCompiler(p, "vantoC ULTRA for AVR");
        p.SetName("P");
        p.SetAuthor("me");
        p.AddLibrary("L");
        p.HelpFiles << ".\\Help\\h.pdf";
        p.CurrentLibrary = 0;
        p.Version = 3;
        int node = 0;
        // PackageNode is only an opaque pointer here; a local int stands for the node so the test
        // can check that Clear drops it.
        p.PackageNode = &node;
        const QString folder = p.WorkFolder;
        p.Clear();
        // The deletion log is a blank line, a heading, then the folder at level 1.
        QCOMPARE(log, QList<LogLine>({ { "", 0 }, { "Deleting temp files:", 0 }, { folder, 1 } }));
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(p.Name.isEmpty() && p.Author.isEmpty() && p.WorkFolder.isEmpty() && !p.Modified);
        QVERIFY(p.Libraries.empty() && p.HelpFiles.isEmpty());
        // -1 stands for no selected library.
        QCOMPARE(p.CurrentLibrary, -1);
        QCOMPARE(p.Version, 0);
        QCOMPARE(p.GetCompilerName(), QString());
        QVERIFY(!p.PackageNode);
        QVERIFY(p.OnLog && p.OnCompilerChanged);

        // A second Clear finds no folder and logs nothing.
        log.clear();
        p.Clear();
        QVERIFY(log.isEmpty());

        {
            TLibraryPackage q;
            q.OnLog = logger;
            q.SetName("Q");
            // Destroying a package whose folder was already removed logs nothing.
            QVERIFY(QDir(q.WorkFolder).removeRecursively());
        }
        QVERIFY(log.isEmpty());
        QString destroyed;
        {
            TLibraryPackage q;
            q.OnLog = logger;
            q.SetName("Q");
            q.AddLibrary("L1");
            destroyed = q.WorkFolder;
        }
        // The destructor logs the same three lines as Clear and removes the folder.
        QCOMPARE(log, QList<LogLine>({ { "", 0 }, { "Deleting temp files:", 0 }, { destroyed, 1 } }));
        QVERIFY(!QFileInfo::exists(destroyed));
    }

    // Assign copies another package into this one, and ReleaseWorkFolder lets the source give up
    // the shared folder without deleting it.
    void assignCopiesAndReleaseHandsTheFolderOver()
    {
        auto wizard = std::make_unique<TLibraryPackage>();
        // Opaque node pointers that the copies must not keep.
        int nodes[2];
        wizard->OnLog = [](const QString&, int) {};
        setCompiler(*wizard, "vantoC ULTRA for PIC");
        wizard->SetName("Wiz");
        wizard->SetAuthor("A");
        wizard->SetEmail("e@x");
        wizard->SetWebPage("w");
        wizard->SetDescription("d");
        wizard->Version = 2;
        TLibrary* lib = wizard->AddLibrary("First");
        lib->Files << ".\\Uses\\f.c";
        lib->AddDevice("P18F4550");
        lib->LibraryNode = &nodes[0];
        wizard->ExampleFiles << ".\\Examples\\e.c";
        wizard->CurrentLibrary = 0;
        wizard->PackageNode = &nodes[1];
        touch(wizard->FullPath(".\\Uses\\f.c"), "f");

        TLibraryPackage open;
        open.AddLibrary("Existing");
        // Assign keeps the libraries already present and appends copies of the source's libraries
        // after them.
        open.Assign(wizard.get());
        QCOMPARE(open.Name, QStringLiteral("Wiz"));
        QCOMPARE(open.Author, QStringLiteral("A"));
        QCOMPARE(open.Email, QStringLiteral("e@x"));
        QCOMPARE(open.WebPage, QStringLiteral("w"));
        QCOMPARE(open.Description, QStringLiteral("d"));
        QCOMPARE(open.Version, 2);
        // The target is marked modified after the copy.
        QVERIFY(open.Modified);
        // Both packages now name the same folder on disk, so only one of them may delete it.
        QCOMPARE(open.WorkFolder, wizard->WorkFolder);
        QCOMPARE(open.GetCompilerName(), QStringLiteral("vantoC ULTRA for PIC"));
        QCOMPARE(open.Libraries.size(), size_t(2));
        QCOMPARE(open.Libraries[0]->Name, QStringLiteral("Existing"));
        TLibrary* copy = open.Libraries[1].get();
        // The library is a new object with equal contents, not the source's pointer.
        QVERIFY(copy != lib);
        QCOMPARE(copy->Files, lib->Files);
        QCOMPARE(copy->Devices.strings(), QStringList { "P18F4550" });
        // Node pointers of the source's tree are not copied.
        QVERIFY(!copy->LibraryNode);
        QVERIFY(!open.PackageNode);
        QCOMPARE(open.ExampleFiles, wizard->ExampleFiles);
        QCOMPARE(open.CurrentLibrary, 0);
        QVERIFY(open.OnLog);

        const QString folder = wizard->WorkFolder;
        // Without this, the source's Clear and destruction would delete the folder the target now
        // uses.
        wizard->ReleaseWorkFolder();
        wizard->Clear();
        wizard.reset();
        // The file survives the source's Clear and destruction.
        QCOMPARE(contents(open.FullPath(".\\Uses\\f.c")), QByteArray("f"));
        // The target now owns the folder, and its Clear deletes it.
        open.Clear();
        QVERIFY(!QFileInfo::exists(folder));
    }

    // Library names and device names are unique ignoring case: adding a duplicate returns null or
    // false, and lookups and removal ignore case.
    void libraryAndDeviceLookups()
    {
        TLibraryPackage p;
        TLibrary* lib = p.AddLibrary("LIB");
        QVERIFY(lib);
        QVERIFY(!p.AddLibrary("lib"));
        QCOMPARE(p.FindLibrary("Lib"), lib);
        QVERIFY(!p.FindLibrary("other"));
        QVERIFY(lib->AddDevice("P16F84"));
        QVERIFY(!lib->AddDevice("p16f84"));
        QVERIFY(lib->AddDevice("P16F877"));
        QVERIFY(lib->RemoveDevice("P16f84"));
        // Removing a device that is already gone returns false.
        QVERIFY(!lib->RemoveDevice("P16F84"));
        QCOMPARE(lib->Devices.strings(), QStringList { "P16F877" });
    }

    // SetCompiler first asks the owner through OnFindCompiler, with the name as given, and falls
    // back to the registry only when the callback returns false.
    void setCompilerAsksTheOwnerThenTheRegistry()
    {
        FakeCompilerInstallation installed(m_dir->filePath("compilers/avr"));
        // The fake installation holds one device file, which the compiler's device list must show.
        installed.addDevice("ATmega16", ".qcl");
        TCompilerInfo avr = compiler("vantoBasic ULTRA for AVR");
        avr.InstallFolder = installed.installFolder();

        TLibraryPackage p;
        QStringList asked;
        p.OnFindCompiler = [&](TLibraryPackage* sender, const QString& name, TCompilerInfo*& info) {
            asked << name;
            // Only a case-insensitive match for this package is answered; every other call falls
            // through to the registry.
            if (sender != &p || name.compare(avr.GetProductName(), Qt::CaseInsensitive) != 0)
                return false;
            info = &avr;
            return true;
        };
        p.SetCompiler("vantobasic ultra for avr");
        // The callback receives the name exactly as passed, lower case included, and is asked
        // once.
        QCOMPARE(asked, QStringList { "vantobasic ultra for avr" });
        QCOMPARE(p.Compiler.InstallFolder, installed.installFolder());
        // The devices come from the installation folder the callback supplied.
        QCOMPARE(p.Compiler.Devices.strings(), QStringList { "ATmega16" });

        const QString user = m_dir->filePath("user.ini");
        FakeCompilerInstallation::writeRegistryFile(user,
            { { FakeCompilerInstallation::registryKey("vantoC ULTRA for ARM"), "/opt/arm" },
                { FakeCompilerInstallation::registryKey("vantoC ULTRA for PIC"), "/opt/pic/" } });
        // From here on the callback declines these names, so the registry file answers.
        Registry::setCurrent(std::make_shared<IniRegistry>(user, QString()));
        p.SetCompiler("vantoC ULTRA for ARM");
        QCOMPARE(p.GetCompilerName(), QStringLiteral("vantoC ULTRA for ARM"));
        // The install folder read from the registry gains a trailing slash when it has none, and
        // one already present is not doubled.
        QCOMPARE(p.Compiler.InstallFolder, QStringLiteral("/opt/arm/"));
        p.SetCompiler("vantoC ULTRA for PIC");
        QCOMPARE(p.Compiler.InstallFolder, QStringLiteral("/opt/pic/"));
        // A name the registry does not know still becomes the compiler name, with an empty install
        // folder.
        p.SetCompiler("vantoPascal ULTRA for ARM");
        QCOMPARE(p.Compiler.InstallFolder, QString());
        QCOMPARE(p.GetCompilerName(), QStringLiteral("vantoPascal ULTRA for ARM"));
    }

    // FullPath maps the stored backslash form into the work folder and returns an empty string for
    // no folder, for a climb out of it and for an absolute path.
    void fullPathRefusesEscapes()
    {
        TLibraryPackage p;
        QCOMPARE(p.FullPath(".\\Uses\\a.c"), QString());
        p.SetName("P");
        // Backslashes become slashes and the leading ".\" is dropped.
        QCOMPARE(p.FullPath(".\\Uses\\a.c"), p.WorkFolder + "Uses/a.c");
        // A path that climbs into a sibling folder is refused even though that folder lies under
        // the same root.
        QCOMPARE(p.FullPath(".\\..\\P_1\\x"), QString());
        QCOMPARE(p.FullPath("/etc/passwd"), QString());
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestLibraryPackage)
#include "tst_librarypackage.moc"
