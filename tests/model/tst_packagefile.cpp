/*
 * Tests the package file: the exact bytes and log of SaveToFile, and LoadFromFile for old, newer,
 * cut and malformed files, including where unpacked files land in the package's work folder.
 * newPackage wires each package's log, compiler-change and compiler-lookup callbacks into the test
 * object and fixes the clock, so log lines compare exactly; the test object owns these packages,
 * and cleanup destroys them and their work folders between tests. Package files go under m_files
 * beside the TempRootFolder root set once in initTestCase, and QpkgBuilder and QpkgContent
 * assemble package bytes of any version by hand. The tests expect loads to return 0 on success, 1
 * for a missing file, 2 for a wrong extension and 3 for faulty content, and saves to return 0 or
 * 1.
 */
#include "fixtures/FileContents.h"
#include "fixtures/Mount.h"
#include "fixtures/QpkgBuilder.h"
#include "model/CompilerInfo.h"
#include "model/LibraryPackage.h"
#include "model/PackageFileFormat.h"
#include "model/PackageFileReader.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>

using fixtures::QpkgBuilder;
using fixtures::QpkgContent;
using LogLine = QPair<QString, int>;
using LogLines = QList<LogLine>;
using fixtures::contents;

namespace {

// The only compiler name the lookup callback in newPackage answers.
const QString PicC = QStringLiteral("vantoC ULTRA for PIC");
// The banner line of 52 asterisks that frames the heading of every save and load log.
const QString Stars(52, QLatin1Char('*'));
// Returned by every package's NowText, so the Date/Time line of a log compares exactly.
const QString FixedNow = QStringLiteral("14.12.2026 10:11:12");

// Creates the parent folders first, so files in nested subfolders such as Examples/Sub/Deep can be
// written.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return QpkgBuilder::writeFile(path, bytes);
}

// This overload and the next let one comparison take either a plain QStringList or a
// StringObjectList member.
QStringList strings(const QStringList& list)
{
    return list;
}

template <typename T> QStringList strings(const StringObjectList<T>& list)
{
    return list.strings();
}

// Every regular file below folder, relative to it.
QStringList filesBelow(const QString& folder)
{
    QStringList result;
    // Hidden and System are included so that no file written anywhere escapes the listing.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        result.append(QDir(folder).relativeFilePath(it.next()));
    // Sorted, so listings compare regardless of directory order.
    result.sort();
    return result;
}

} // namespace

class TestPackageFile : public QObject
{
    Q_OBJECT

private:
    // Holds the root, the files folder and any mount point; removed when the test object goes.
    QTemporaryDir m_base;
    QString m_files; // where the package files of a test go, beside the working-folder root
    // Every log line of every package, in order, with its level.
    LogLines m_log;
    // Counts OnCompilerChanged calls across all packages.
    int m_compilerChanges = 0;
    // Owns every package a test makes; clearing it destroys them, which removes their work
    // folders.
    std::vector<std::unique_ptr<TLibraryPackage>> m_packages;

    // Makes a package whose callbacks all report into this test object and returns it while
    // keeping ownership.
    TLibraryPackage* newPackage()
    {
        auto package = std::make_unique<TLibraryPackage>();
        package->OnLog = [this](const QString& text, int level) { m_log.append({ text, level }); };
        package->OnCompilerChanged = [this](TLibraryPackage*, bool, bool) { ++m_compilerChanges; };
        package->OnFindCompiler = [](TLibraryPackage*, const QString& name, TCompilerInfo*& info) {
            // Static so the pointer handed back outlives the call; every package shares this one
            // description.
            static TCompilerInfo installed;
            // Any other name is declined, so the package falls back to the registry, which the
            // environment set in initTestCase keeps empty.
            if (name.compare(PicC, Qt::CaseInsensitive) != 0)
                return false;
            installed.SetProductName(PicC);
            installed.InstallFolder = QStringLiteral("/opt/vantoC-PIC/");
            info = &installed;
            return true;
        };
        package->NowText = [] { return FixedNow; };
        // Kept in m_packages so the package lives until cleanup.
        m_packages.push_back(std::move(package));
        return m_packages.back().get();
    }

    QString packagePath(const QString& name) const { return m_files + name; }

    // Writes bytes as a package file and loads it into a fresh package.
    int loadBytes(const QByteArray& bytes, TLibraryPackage** loaded = nullptr, const QString& name = "p.qpkg")
    {
        // Returns -1 when the bytes cannot even be written, a value no load returns in these
        // tests.
        const QString path = packagePath(name);
        if (!QpkgBuilder::writeFile(path, bytes))
            return -1;
        TLibraryPackage* package = newPackage();
        if (loaded)
            *loaded = package;
        // Cleared just before loading, so m_log then holds only the load's lines.
        m_log.clear();
        return package->LoadFromFile(path);
    }

    // Turns the stored ".\Uses\a.c" form into "Uses/a.c" under the work folder and writes the
    // content there.
    void writeWorkFile(TLibraryPackage* package, const QString& relative, const QByteArray& content)
    {
        QString native = relative;
        native.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (native.startsWith(QLatin1String("./")))
            native.remove(0, 2);
        QVERIFY(writeAll(package->WorkFolder + native, content));
    }

    // Reads the file a stored relative path names, converted as in writeWorkFile.
    QByteArray workFile(TLibraryPackage* package, const QString& relative)
    {
        QString native = relative;
        native.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (native.startsWith(QLatin1String("./")))
            native.remove(0, 2);
        return contents(package->WorkFolder + native);
    }

    // The one-library package whose exact bytes the format is checked against.
    TLibraryPackage* oneLibraryPackage()
    {
        TLibraryPackage* package = newPackage();
        package->SetCompiler(PicC);
        package->SetName(QStringLiteral("P"));
        TLibrary* library = package->AddLibrary(QStringLiteral("L"));
        library->MainFile = QStringLiteral("L");
        library->Files.append(QStringLiteral(".\\Uses\\L.c"));
        library->AddDevice(QStringLiteral("P16F84"));
        // One byte of content, which the exact-bytes test expects in the file.
        writeWorkFile(package, QStringLiteral(".\\Uses\\L.c"), "x");
        return package;
    }

private slots:
    // Runs once: every test shares the same root and files folder.
    void initTestCase()
    {
        QVERIFY(m_base.isValid());
        TempRootFolder = m_base.filePath(QStringLiteral("root")) + QLatin1Char('/');
        m_files = m_base.filePath(QStringLiteral("files")) + QLatin1Char('/');
        QVERIFY(QDir().mkpath(m_files));
        // No compiler registered on this machine can leak into the tests.
        qputenv("XDG_CONFIG_HOME", m_base.filePath(QStringLiteral("config")).toUtf8());
    }

    // Destroys the packages of the test, and with them their work folders, and resets the log and
    // the counter.
    void cleanup()
    {
        m_packages.clear();
        m_log.clear();
        m_compilerChanges = 0;
    }

    // A package with nothing in it saves as a four-byte header and ten zero 32-bit values: six
    // empty texts, then four empty counts.
    void writesAnEmptyPackageAsHeaderTextsAndCounts()
    {
        TLibraryPackage* package = newPackage();
        QCOMPARE(package->SaveToFile(packagePath("empty.qpkg")), 0);
        QCOMPARE(contents(packagePath("empty.qpkg")), QByteArray("\x56\x03\x00\x00", 4) + QByteArray(40, '\0'));
    }

    // Pins the whole byte layout of a small package; the 120-byte check guards the expected
    // literal itself.
    void writesTheExactBytesOfAOneLibraryPackage()
    {
        TLibraryPackage* package = oneLibraryPackage();
        QCOMPARE(package->SaveToFile(packagePath("one.qpkg")), 0);
        const QByteArray expected = QByteArray::fromHex("56030000"
                                                        "0100000050"
                                                        "00000000000000000000000000000000"
                                                        "14000000")
            + "vantoC ULTRA for PIC"
            + QByteArray::fromHex("00000000"
                                  "01000000"
                                  "010000004c"
                                  "010000004c"
                                  "00000000"
                                  "01000000"
                                  "0a0000002e5c557365735c4c2e63"
                                  "010000000000000078"
                                  "01000000"
                                  "06000000503136463834"
                                  "00000000"
                                  "00000000");
        QCOMPARE(expected.size(), 120);
        QCOMPARE(contents(packagePath("one.qpkg")), expected);
        // A successful save records the file name, sets Version to 3 and clears Modified.
        QCOMPARE(package->FileName, packagePath("one.qpkg"));
        QCOMPARE(package->Version, 3);
        QVERIFY(!package->Modified);
    }

    // Saves a package with non-ASCII texts, two libraries, nested folders and a large file, loads
    // it into a new package and compares every field and file.
    void roundTripKeepsTextsListsAndContents()
    {
        TLibraryPackage* saved = newPackage();
        saved->SetCompiler(PicC);
        // The euro sign and umlauts must survive, unlike the Cyrillic text in
        // warnsAboutTextsTheCodePageCannotHold.
        saved->SetName(QStringLiteral("Müller €"));
        saved->SetAuthor(QStringLiteral("Jürgen Müller"));
        saved->SetEmail(QStringLiteral("j@example.org"));
        saved->SetWebPage(QStringLiteral("https://example.org/ü"));
        saved->SetDescription(QStringLiteral("Line one\r\nLine two €"));
        TLibrary* first = saved->AddLibrary(QStringLiteral("Base"));
        first->MainFile = QStringLiteral("base");
        first->Files.append(QStringLiteral(".\\Uses\\base.c"));
        first->Files.append(QStringLiteral(".\\Uses\\base.h"));
        first->Files.append(QStringLiteral(".\\Uses\\base.qcl"));
        first->AddDevice(QStringLiteral("P16F84"));
        first->AddDevice(QStringLiteral("P18F4550"));
        TLibrary* second = saved->AddLibrary(QStringLiteral("Über"));
        second->MainFile = QStringLiteral("uber");
        second->Dependencies.append(QStringLiteral("Base"));
        second->Files.append(QStringLiteral(".\\Uses\\uber.c"));
        saved->HelpFiles.append(QStringLiteral(".\\Help\\manual.pdf"));
        saved->ExampleFiles.append(QStringLiteral(".\\Examples\\Sub\\Deep\\e.c"));
        // 300 KiB whose bytes cycle through 251 values, so any dropped, repeated or misplaced
        // bytes would show.
        QByteArray big(300 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < big.size(); ++i)
            big[i] = char(i % 251);
        writeWorkFile(saved, ".\\Uses\\base.c", "int base;");
        // An empty file must round-trip as an empty file.
        writeWorkFile(saved, ".\\Uses\\base.h", "");
        writeWorkFile(saved, ".\\Uses\\base.qcl", big);
        writeWorkFile(saved, ".\\Uses\\uber.c", "über");
        writeWorkFile(saved, ".\\Help\\manual.pdf", "%PDF");
        writeWorkFile(saved, ".\\Examples\\Sub\\Deep\\e.c", "main");
        QCOMPARE(saved->SaveToFile(packagePath("round.qpkg")), 0);

        TLibraryPackage* loaded = newPackage();
        // Reset so that only the load's notification is counted.
        m_compilerChanges = 0;
        QCOMPARE(loaded->LoadFromFile(packagePath("round.qpkg")), 0);
        // A load announces its compiler once.
        QCOMPARE(m_compilerChanges, 1);
        // A loaded package unpacks into its own folder, not the saving package's.
        QVERIFY(loaded->WorkFolder != saved->WorkFolder);
        QCOMPARE(loaded->Name, saved->Name);
        QCOMPARE(loaded->Author, saved->Author);
        QCOMPARE(loaded->Email, saved->Email);
        QCOMPARE(loaded->WebPage, saved->WebPage);
        QCOMPARE(loaded->Description, saved->Description);
        QCOMPARE(loaded->GetCompilerName(), PicC);
        QCOMPARE(loaded->Version, 3);
        QVERIFY(!loaded->Modified);
        QCOMPARE(loaded->FileName, packagePath("round.qpkg"));
        QCOMPARE(loaded->Libraries.size(), size_t(2));
        for (int i = 0; i < 2; ++i) {
            const TLibrary* a = saved->Libraries.at(i).get();
            const TLibrary* b = loaded->Libraries.at(i).get();
            QCOMPARE(b->Name, a->Name);
            QCOMPARE(b->MainFile, a->MainFile);
            QCOMPARE(strings(b->Files), strings(a->Files));
            QCOMPARE(strings(b->Devices), strings(a->Devices));
            QCOMPARE(strings(b->Dependencies), strings(a->Dependencies));
            for (const QString& file : strings(a->Files))
                QCOMPARE(workFile(loaded, file), workFile(saved, file));
        }
        QCOMPARE(strings(loaded->HelpFiles), strings(saved->HelpFiles));
        QCOMPARE(strings(loaded->ExampleFiles), strings(saved->ExampleFiles));
        QCOMPARE(workFile(loaded, ".\\Help\\manual.pdf"), QByteArray("%PDF"));
        QCOMPARE(workFile(loaded, ".\\Examples\\Sub\\Deep\\e.c"), QByteArray("main"));
        QCOMPARE(workFile(loaded, ".\\Uses\\base.qcl"), big);
        // Unpacked files are data: no execute bits whatever the umask allows.
        const QFileDevice::Permissions exec
            = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther | QFileDevice::ExeUser;
        // Unpacked files get no execute bit.
        QCOMPARE(QFile(loaded->WorkFolder + "Uses/base.c").permissions() & exec, QFileDevice::Permissions());

        // Saving the loaded package again gives the same bytes.
        QCOMPARE(loaded->SaveToFile(packagePath("again.qpkg")), 0);
        QCOMPARE(contents(packagePath("again.qpkg")), contents(packagePath("round.qpkg")));
    }

    // One content is built in the layout of each old version; old layouts store bare names, which
    // the loader places under .\Uses, .\Help and .\Examples.
    void readsOldVersions_data()
    {
        QTest::addColumn<quint32>("stored");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("version");
        QTest::addColumn<QStringList>("dependencies");

        QpkgContent old;
        old.name = QStringLiteral("Old");
        old.compiler = PicC;
        old.libraries.append({ "L", "L", { "Dep" }, { { ".\\L.c", "lib" }, { "M.h", "hdr" } }, { "P16F84" } });
        old.help.append(QpkgContent::File { "h.pdf", "help" });
        old.examples.append(QpkgContent::File { "Sub\\e.c", "ex" });
        // A definition file of an old version unpacks into Uses, as the last check of
        // readsOldVersions shows.
        old.definitions.append(QpkgContent::File { ".\\d.qlk", "def" });

        // Version 0 has no header and stores no dependencies, so none are expected.
        QTest::newRow("v0 without header") << 0u << old.build(0) << 0 << QStringList();
        QTest::newRow("v1") << 1u << old.build(1) << 1 << QStringList { "Dep" };
        QTest::newRow("v2") << 2u << old.build(2) << 2 << QStringList { "Dep" };
        // A header that itself says version 0 is read with the layout of version 0.
        QTest::newRow("header saying 0") << 0u << QpkgBuilder().header(0).raw(old.build(0)).bytes() << 0
                                         << QStringList();
    }

    // Version reports the version read from the file, not 3.
    void readsOldVersions()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, version);
        QFETCH(QStringList, dependencies);
        TLibraryPackage* package = nullptr;
        QCOMPARE(loadBytes(bytes, &package), 0);
        QCOMPARE(package->Version, version);
        QCOMPARE(package->Name, QStringLiteral("Old"));
        QCOMPARE(package->Libraries.size(), size_t(1));
        const TLibrary* library = package->Libraries.front().get();
        // Both library paths come back in the .\Uses form, whether stored with a prefix or bare.
        QCOMPARE(strings(library->Files), QStringList({ ".\\Uses\\L.c", ".\\Uses\\M.h" }));
        QCOMPARE(strings(library->Dependencies), dependencies);
        QCOMPARE(strings(library->Devices), QStringList { "P16F84" });
        QCOMPARE(strings(package->HelpFiles), QStringList { ".\\Help\\h.pdf" });
        QCOMPARE(strings(package->ExampleFiles), QStringList { ".\\Examples\\Sub\\e.c" });
        QCOMPARE(workFile(package, ".\\Uses\\L.c"), QByteArray("lib"));
        QCOMPARE(workFile(package, ".\\Uses\\M.h"), QByteArray("hdr"));
        QCOMPARE(workFile(package, ".\\Help\\h.pdf"), QByteArray("help"));
        QCOMPARE(workFile(package, ".\\Examples\\Sub\\e.c"), QByteArray("ex"));
        QCOMPARE(workFile(package, ".\\Uses\\d.qlk"), QByteArray("def"));
    }

    // A version above 3 is read with the version 3 layout while Version still reports 5.
    void readsNewerVersionsAsVersion3()
    {
        QpkgContent content;
        content.name = QStringLiteral("New");
        content.libraries.append({ "L", "", {}, { { ".\\Uses\\L.c", "x" } }, {} });
        content.definitions.append(QpkgContent::File { "d.qlk", "def" });
        TLibraryPackage* package = nullptr;
        QCOMPARE(loadBytes(content.build(5), &package), 0);
        QCOMPARE(package->Version, 5);
        QCOMPARE(strings(package->Libraries.front()->Files), QStringList { ".\\Uses\\L.c" });
        // Version 3 stores definition files under their bare names, at the working folder's root.
        QCOMPARE(workFile(package, "d.qlk"), QByteArray("def"));
        // DefinitionFiles holds the full path inside the work folder.
        QCOMPARE(strings(package->DefinitionFiles), QStringList { package->WorkFolder + "d.qlk" });
    }

    // Definition files loaded from a file are saved again, so the second save gives byte-identical
    // output.
    void keepsDefinitionFilesForTheNextSave()
    {
        QpkgContent content;
        content.name = QStringLiteral("Defs");
        content.definitions.append(QpkgContent::File { "custom.qlk", "<DEVICE/>" });
        TLibraryPackage* package = nullptr;
        QCOMPARE(loadBytes(content.build(3), &package), 0);
        QCOMPARE(package->SaveToFile(packagePath("defs-again.qpkg")), 0);
        QCOMPARE(contents(packagePath("defs-again.qpkg")), content.build(3));
    }

    void refusesCutFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");

        // Offsets of the items of one package, to cut inside each kind.
        QpkgBuilder b;
        // Each offset below marks the start of one kind of item, so each row can cut inside that
        // item.
        b.header(3);
        const qsizetype name = b.size();
        // Six texts: the name, then five empty ones.
        b.string("Name").string("").string("").string("").string("").string("");
        const qsizetype definitions = b.size();
        // No definition files, one library.
        b.int32(0).int32(1);
        const qsizetype library = b.size();
        // Name, main file, no dependencies, one file path.
        b.string("Lib").string("Lib").int32(0).int32(1).string(".\\Uses\\a.c");
        const qsizetype size = b.size();
        // An eight-byte size followed by ten bytes of content.
        b.storedFile("0123456789");
        // Empty device, help and example counts end the package.
        b.int32(0).int32(0).int32(0);

        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("inside the header") << b.cutAt(2);
        // Two bytes into the four-byte length of the name.
        QTest::newRow("inside a text length") << b.cutAt(name + 2);
        // Four bytes of length and two of the four characters.
        QTest::newRow("inside a text") << b.cutAt(name + 6);
        QTest::newRow("inside a count") << b.cutAt(definitions + 1);
        // The four-byte length and one character of "Lib".
        QTest::newRow("inside a library name") << b.cutAt(library + 5);
        QTest::newRow("inside a file size") << b.cutAt(size + 3);
        // Past the eight-byte size and four bytes into the ten-byte content.
        QTest::newRow("inside a file's content") << b.cutAt(size + 8 + 4);
        // Keeps the device count but cuts the last two counts.
        QTest::newRow("before the help count") << b.cutAt(b.size() - 8);
        // A text length near the 32-bit maximum with three bytes after it.
        QTest::newRow("huge text length") << QpkgBuilder().header(3).int32(0x7FFFFFFF).raw("abc").bytes();
        // After the name, twenty zero bytes stand for five empty texts, then one definition whose
        // size is the largest positive 64-bit value.
        QTest::newRow("huge file size") << QpkgBuilder()
                                               .header(3)
                                               .string("N")
                                               .raw(QByteArray(20, '\0'))
                                               .int32(1)
                                               .string("d.qlk")
                                               .int64(0x7FFFFFFFFFFFFFFFLL)
                                               .bytes();
        // Negative counts read as no entries, so the file ends where the example count should be
        // and the load still fails.
        QTest::newRow("negative counts are no entries, then the end")
            << QpkgBuilder().header(3).string("N").raw(QByteArray(20, '\0')).int32(-1).int32(-7).int32(INT_MIN).bytes();
    }

    // Every row must fail with result 3, log at least one error line, and log the finishing line
    // three lines from the end, before a blank and the date.
    void refusesCutFiles()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(loadBytes(bytes), 3);
        QVERIFY(!m_log.isEmpty());
        QCOMPARE(m_log.at(m_log.size() - 3), LogLine("Finished with errors.", 1));
        bool hasError = false;
        for (const LogLine& line : m_log)
            hasError = hasError || line.first.startsWith(QLatin1String("Error: "));
        QVERIFY(hasError);
    }

    // Each row stores a file whose path climbs, is absolute or carries a drive; rows with result 0
    // stay inside or use a layout where the path does not escape.
    void refusesPathsOutsideTheWorkingFolder_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("result");

        // A version 3 package with one library holding one file at the given path.
        auto withLibraryFile = [](const QString& path) {
            QpkgContent c;
            c.name = QStringLiteral("Evil");
            c.libraries.append({ "L", "", {}, { { path, "evil" } }, {} });
            return c.build(3);
        };
        QTest::newRow("parent folders") << withLibraryFile("..\\..\\evil") << 3;
        QTest::newRow("out of Uses") << withLibraryFile(".\\Uses\\..\\..\\x") << 3;
        QTest::newRow("absolute") << withLibraryFile("/tmp/x") << 3;
        QTest::newRow("root of the drive") << withLibraryFile("\\abs") << 3;
        QTest::newRow("drive letter") << withLibraryFile("C:\\x") << 3;
        QTest::newRow("forward slashes") << withLibraryFile("./Uses/../../x") << 3;
        // A climb that ends back inside the work folder is accepted.
        QTest::newRow("inside after all") << withLibraryFile(".\\Uses\\sub\\..\\ok.c") << 0;

        QpkgContent definition;
        definition.name = QStringLiteral("Evil");
        definition.definitions.append(QpkgContent::File { "..\\x", "evil" });
        QTest::newRow("definition name") << definition.build(3) << 3;
        QpkgContent help;
        help.name = QStringLiteral("Evil");
        help.help.append(QpkgContent::File { ".\\Help\\..\\..\\..\\x", "evil" });
        QTest::newRow("help path") << help.build(3) << 3;
        QpkgContent example;
        example.name = QStringLiteral("Evil");
        example.examples.append(QpkgContent::File { "..\\..\\x", "evil" });
        // In the version 2 layout this example path loads with 0; the test still checks that
        // nothing lands outside the work folder.
        QTest::newRow("example path of version 2") << example.build(2) << 0;
    }

    // Whatever the load returns, each file it added below the base folder must lie inside the
    // package's work folder.
    void refusesPathsOutsideTheWorkingFolder()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, result);
        // The files present before the load, so only new ones are checked.
        const QStringList before = filesBelow(m_base.path());
        TLibraryPackage* package = nullptr;
        QCOMPARE(loadBytes(bytes, &package), result);
        const QString work = QDir(m_base.path()).relativeFilePath(package->WorkFolder);
        for (const QString& file : filesBelow(m_base.path())) {
            if (!before.contains(file))
                QVERIFY2(file.startsWith(work + QLatin1Char('/')), qPrintable(file));
        }
    }

    // A second library whose name differs only in case merges into the first, and a repeated help
    // entry becomes one.
    void mergesLibrariesAndEntriesOfTheSameName()
    {
        QpkgContent c;
        c.name = QStringLiteral("Merge");
        c.libraries.append({ "Lib", "first", { "A" }, { { ".\\Uses\\a.c", "1" } }, { "P1" } });
        // The first library's name and main file win; dependencies, files and devices are joined
        // without duplicates ignoring case, keeping the first spelling.
        c.libraries.append(
            { "LIB", "second", { "a", "B" }, { { ".\\Uses\\A.C", "2" }, { ".\\Uses\\b.c", "3" } }, { "p1", "P2" } });
        c.help.append(QpkgContent::File { ".\\Help\\h.txt", "old" });
        // Two entries for one help path: one list entry, holding the content stored last.
        c.help.append(QpkgContent::File { ".\\Help\\h.txt", "new" });
        TLibraryPackage* package = nullptr;
        QCOMPARE(loadBytes(c.build(3), &package), 0);
        QCOMPARE(package->Libraries.size(), size_t(1));
        const TLibrary* library = package->Libraries.front().get();
        QCOMPARE(library->Name, QStringLiteral("Lib"));
        QCOMPARE(library->MainFile, QStringLiteral("first"));
        QCOMPARE(strings(library->Dependencies), QStringList({ "A", "B" }));
        QCOMPARE(strings(library->Files), QStringList({ ".\\Uses\\a.c", ".\\Uses\\b.c" }));
        QCOMPARE(strings(library->Devices), QStringList({ "P1", "P2" }));
        // The later copy wins, also when it spells the path in another letter case.
        QCOMPARE(workFile(package, ".\\Uses\\a.c"), QByteArray("2"));
        QCOMPARE(strings(package->HelpFiles), QStringList { ".\\Help\\h.txt" });
        QCOMPARE(workFile(package, ".\\Help\\h.txt"), QByteArray("new"));
    }

    // Windows ignores letter case in file names: each spelling of a path names one file, which
    // keeps the spelling it was first stored under and holds what was stored last, and a save
    // takes every entry's content from it.
    void pathsInOtherLetterCaseNameOneFile()
    {
        // Shared files are spelled differently in each list so the letter-case rules can be seen
        // on disk, in the lists and in the next save.
        QpkgContent c;
        c.name = QStringLiteral("Cased");
        c.libraries.append(
            { "First", "first", {}, { { ".\\Uses\\common.h", "one" }, { ".\\Uses\\first.c", "f" } }, {} });
        c.libraries.append({ "Second", "second", {},
            { { ".\\USES\\COMMON.H", "two" }, { ".\\uses\\second.c", "s" }, { ".\\Uses\\First.C", "f2" } }, {} });
        c.help.append(QpkgContent::File { ".\\Help\\h.pdf", "h" });
        c.help.append(QpkgContent::File { ".\\help\\guide.txt", "g" });
        c.help.append(QpkgContent::File { ".\\HELP\\H.PDF", "h2" });
        c.examples.append(QpkgContent::File { ".\\Examples\\sub\\e.c", "e" });
        c.examples.append(QpkgContent::File { ".\\EXAMPLES\\Sub\\f.c", "f" });
        c.examples.append(QpkgContent::File { ".\\examples\\SUB\\Deep\\g.c", "g" });
        TLibraryPackage* loaded = nullptr;
        QCOMPARE(loadBytes(c.build(3), &loaded), 0);

        // Each folder and file on disk takes the spelling it was first stored under, for example
        // Examples/sub from the first example entry.
        const QStringList onDisk { "Examples/sub/Deep/g.c", "Examples/sub/e.c", "Examples/sub/f.c", "Help/guide.txt",
            "Help/h.pdf", "Uses/common.h", "Uses/first.c", "Uses/second.c" };
        QCOMPARE(filesBelow(loaded->WorkFolder), onDisk);
        // The content is the one stored last, from the second library's capitalised entry.
        QCOMPARE(workFile(loaded, ".\\Uses\\common.h"), QByteArray("two"));
        QCOMPARE(workFile(loaded, ".\\Uses\\first.c"), QByteArray("f2"));
        QCOMPARE(workFile(loaded, ".\\Help\\h.pdf"), QByteArray("h2"));
        // The lists keep each entry as it was listed, so the package file keeps its own text.
        QCOMPARE(strings(loaded->Libraries.at(0)->Files), QStringList({ ".\\Uses\\common.h", ".\\Uses\\first.c" }));
        QCOMPARE(strings(loaded->Libraries.at(1)->Files),
            QStringList({ ".\\USES\\COMMON.H", ".\\uses\\second.c", ".\\Uses\\First.C" }));
        // The help list holds one entry per file; the capitalised repeat of h.pdf is dropped.
        QCOMPARE(strings(loaded->HelpFiles), QStringList({ ".\\Help\\h.pdf", ".\\help\\guide.txt" }));
        QCOMPARE(strings(loaded->ExampleFiles),
            QStringList({ ".\\Examples\\sub\\e.c", ".\\EXAMPLES\\Sub\\f.c", ".\\examples\\SUB\\Deep\\g.c" }));

        // An edit reached through any spelling is what every entry saves.
        QVERIFY(writeAll(loaded->FullPath(".\\USES\\Common.h"), "three"));
        QCOMPARE(loaded->SaveToFile(packagePath("cased.qpkg")), 0);
        TLibraryPackage* again = newPackage();
        QCOMPARE(again->LoadFromFile(packagePath("cased.qpkg")), 0);
        QCOMPARE(filesBelow(again->WorkFolder), onDisk);
        QCOMPARE(workFile(again, ".\\Uses\\common.h"), QByteArray("three"));
        QCOMPARE(strings(again->Libraries.at(1)->Files), strings(loaded->Libraries.at(1)->Files));
        const QByteArray bytes = contents(packagePath("cased.qpkg"));
        // Both library entries for the shared header save the edited content, so "three" appears
        // twice and the older contents are gone.
        QCOMPARE(bytes.count("three"), 2);
        QVERIFY(!bytes.contains("one"));
        QVERIFY(!bytes.contains("two"));
    }

    // A missing file yields 1 whatever its extension, so existence is checked before the
    // extension; an extension in capitals is accepted.
    void reportsMissingFilesAndWrongExtensions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("create");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing.qpkg" << false << 1 << "File not found.";
        QTest::newRow("missing with another extension") << "missing.txt" << false << 1 << "File not found.";
        QTest::newRow("another extension")
            << "x.txt" << true << 2 << "Invalid package file extension. Package files must have '.qpkg' extension.";
        QTest::newRow("extension in capitals") << "X.QPKG" << true << 0 << "";
    }

    void reportsMissingFilesAndWrongExtensions()
    {
        QFETCH(QString, name);
        QFETCH(bool, create);
        QFETCH(int, result);
        QFETCH(QString, message);
        if (create) {
            QpkgContent content;
            content.name = QStringLiteral("X");
            QVERIFY(QpkgBuilder::writeFile(packagePath(name), content.build(3)));
        }
        TLibraryPackage* package = newPackage();
        QCOMPARE(package->LoadFromFile(packagePath(name)), result);
        // The log opens with a banner, a heading that gives only the file name, a banner and a
        // blank, then the row's message if any.
        LogLines expected = { { Stars, 0 }, { "Load package from '" + name + "'", 0 }, { Stars, 0 }, { "", 0 } };
        if (!message.isEmpty())
            expected.append({ message, 0 });
        // Every row logs the registry warning, this content having no compiler, then the outcome
        // and the date.
        expected += LogLines { { "", 0 }, { "Warning: Compiler registry entry not found.", 1 }, { "", 0 },
            { result == 0 ? "Finished successfully." : "Finished with errors.", 1 }, { "", 0 },
            { "Date/Time: " + FixedNow, 0 } };
        QCOMPARE(m_log, expected);
    }

    // A folder the unpack cannot make is reported with its own cause, not as the "No such file or
    // directory" of the first file meant to go in it.
    void reportsWhyAnUnpackFolderCannotBeMade_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<int>("error");
        // A file standing at the folder's path gives ENOTDIR.
        QTest::newRow("a file in the way") << "file" << ENOTDIR;
        // A file system remounted read-only gives EROFS.
        QTest::newRow("a read-only disk") << "read-only" << EROFS;
        // A file system whose inodes are used up gives ENOSPC.
        QTest::newRow("a disk without a free inode") << "no inodes" << ENOSPC;
    }
    // Blocks the creation of Uses/Sub in a fresh package and expects the error to name that folder
    // and the system's message for the expected errno.
    void reportsWhyAnUnpackFolderCannotBeMade()
    {
        QFETCH(QString, obstacle);
        QFETCH(int, error);
        QpkgContent content;
        content.name = QStringLiteral("Blocked");
        content.libraries.append({ "L", "", {}, { { ".\\Uses\\Sub\\a.c", "a" } }, {} });
        const QString path = packagePath("blocked.qpkg");
        QVERIFY(QpkgBuilder::writeFile(path, content.build(3)));

        // Only the file case works on the normal root; the others need a small tmpfs of their own.
        const bool onOwnDisk = obstacle != QLatin1String("file");
        const QString disk = m_base.filePath(QStringLiteral("disk"));
        const QString root = TempRootFolder;
        fixtures::Mount mount;
        // Runs on every exit, a skip or a failed check included, so the global root and the mount
        // are always restored.
        const auto restore = qScopeGuard([&] {
            // The working folder goes while its disk is still there.
            m_packages.clear();
            TempRootFolder = root;
            if (onOwnDisk) {
                mount.unmount();
                QDir().rmdir(disk);
            }
        });
        if (onOwnDisk) {
            QVERIFY(QDir().mkpath(disk));
            // The inode case mounts a 1 MiB tmpfs with 32 inodes so they can be used up quickly.
            if (!mount.tmpfs(disk, obstacle == QLatin1String("no inodes") ? "size=1m,nr_inodes=32" : "size=1m"))
                QSKIP(qPrintable(QStringLiteral("No file system can be mounted here: ") + mount.error()));
            // The package's work folder is then made on the mounted disk.
            TempRootFolder = disk + QStringLiteral("/root/");
        }
        TLibraryPackage* package = newPackage();
        package->SetName(content.name);
        // The nested folder the unpack of .\Uses\Sub\a.c must create.
        const QString folder = package->WorkFolder + QStringLiteral("Uses/Sub");
        if (obstacle == QLatin1String("file")) {
            QVERIFY(writeAll(folder, "mine"));
        } else if (obstacle == QLatin1String("read-only")) {
            // Made read-only after the work folder exists, so only the unpack meets the read-only
            // disk.
            QVERIFY2(mount.makeReadOnly(), qPrintable(mount.error()));
        } else {
            // Fills the remaining inodes with empty files, at most 100.
            int files = 0;
            while (files < 100 && QFile(package->WorkFolder + QString::number(files)).open(QIODevice::WriteOnly))
                ++files;
            // The inodes must run out before 100 files, or the row tests nothing.
            QVERIFY(files < 100);
        }

        m_log.clear();
        // The reader is used directly so that failedUnpacking can be asked after the load.
        PackageFileReader reader(*package);
        QCOMPARE(reader.load(path), 3);
        // A fault of writing, not of the package file.
        QVERIFY(reader.failedUnpacking());
        QString reported;
        // Keeps the last error line, which the check below expects to name the folder.
        for (const LogLine& line : std::as_const(m_log)) {
            if (line.first.startsWith(QLatin1String("Error: ")))
                reported = line.first;
        }
        // The folder, a colon and the system's text for the expected errno, so the cause is the
        // folder's and not that of a file inside it.
        QVERIFY2(reported.contains(folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error))),
            qPrintable(reported));
    }

    void refusesToSaveWithAnotherExtension()
    {
        TLibraryPackage* package = newPackage();
        package->SetName(QStringLiteral("N"));
        m_log.clear();
        // A wrong extension returns 1 and creates no file.
        QCOMPARE(package->SaveToFile(packagePath("n.txt")), 1);
        QVERIFY(!QFile::exists(packagePath("n.txt")));
        // The heading of a save names the package, not the file.
        const LogLines expected = { { Stars, 0 }, { "Save package to 'N'", 0 }, { Stars, 0 }, { "", 0 },
            { "Invalid package file extension. Package files must have '.qpkg' extension.", 0 }, { "", 0 },
            { "Finished with errors.", 1 }, { "", 0 }, { "Date/Time: " + FixedNow, 0 } };
        QCOMPARE(m_log, expected);
    }

    // A save that fails part-way, here because a listed file is missing, leaves the previous file
    // and the package's state as they were.
    void failedSaveLeavesThePreviousFileAsItWas()
    {
        TLibraryPackage* package = oneLibraryPackage();
        const QString path = packagePath("keep.qpkg");
        QCOMPARE(package->SaveToFile(path), 0);
        const QByteArray before = contents(path);

        package->Libraries.front()->Files.append(QStringLiteral(".\\Uses\\gone.c"));
        package->SetModified(true);
        package->FileName.clear();
        package->Version = 2;
        m_log.clear();
        // The listed file gone.c does not exist in the work folder, so the save fails.
        QCOMPARE(package->SaveToFile(path), 1);
        QCOMPARE(contents(path), before);
        // FileName, Version and Modified are not touched by a failed save.
        QCOMPARE(package->FileName, QString());
        QCOMPARE(package->Version, 2);
        QVERIFY(package->Modified);
        // No other file whose name contains "keep" is left beside the package file.
        QCOMPARE(QDir(m_files).entryList(QDir::Files | QDir::Hidden).filter("keep"), QStringList { "keep.qpkg" });
        // The failing file is logged at level 3, then an error line.
        QCOMPARE(m_log.at(m_log.size() - 6), LogLine("> gone.c", 3));
        QVERIFY(m_log.at(m_log.size() - 5).first.startsWith("Error: "));
        QCOMPARE(m_log.at(m_log.size() - 3), LogLine("Finished with errors.", 1));
    }

    // A text the package file's code page cannot hold is saved with "?" in place of each such
    // character, and a level-1 warning names the field and the text.
    void warnsAboutTextsTheCodePageCannotHold()
    {
        TLibraryPackage* package = newPackage();
        package->SetName(QStringLiteral("N"));
        package->SetAuthor(QStringLiteral("Жук"));
        m_log.clear();
        QCOMPARE(package->SaveToFile(packagePath("warn.qpkg")), 0);
        QVERIFY(m_log.contains(LogLine(
            "Warning: Author \"Жук\" holds characters a package file cannot store; they are written as \"?\".", 1)));
        TLibraryPackage* loaded = newPackage();
        QCOMPARE(loaded->LoadFromFile(packagePath("warn.qpkg")), 0);
        // Three characters that cannot be stored become three question marks.
        QCOMPARE(loaded->Author, QStringLiteral("???"));
    }

    // Pins every line of a save log and of a load log.
    void logsASaveAndALoadLineByLine()
    {
        TLibraryPackage* package = oneLibraryPackage();
        package->SetAuthor(QStringLiteral("A"));
        package->Libraries.front()->Dependencies.append(QStringLiteral("Core"));
        package->HelpFiles.append(QStringLiteral(".\\Help\\h.pdf"));
        package->ExampleFiles.append(QStringLiteral(".\\Examples\\Sub\\e.c"));
        writeWorkFile(package, ".\\Help\\h.pdf", "h");
        writeWorkFile(package, ".\\Examples\\Sub\\e.c", "e");
        const QString path = packagePath("log.qpkg");
        m_log.clear();
        QCOMPARE(package->SaveToFile(path), 0);
        // Levels are indentation depths: each library at 1, its items at 2, their entries at 3;
        // files are listed by file name only.
        const LogLines save
            = { { Stars, 0 }, { "Save package to 'P'", 0 }, { Stars, 0 }, { "", 0 }, { "Package Name: P", 0 },
                  { "Author: A", 0 }, { "Contact email: ", 0 }, { "Web page: ", 0 }, { "Package description: ", 0 },
                  { "Compiler: vantoC ULTRA for PIC", 0 }, { "", 0 }, { "Processing definition files...", 0 },
                  { "Processing libraries...", 0 }, { "", 0 }, { "> Lib #0", 1 }, { "> Alias: L", 2 },
                  { "> File name: L", 2 }, { "> Dependency:", 2 }, { "> Core", 3 }, { "> Library files:", 2 },
                  { "> L.c", 3 }, { "> Supported devices:", 2 }, { "> P16F84", 3 }, { "Total: 1 libraries.", 0 },
                  { "", 0 }, { "Processing help files...", 0 }, { "> h.pdf", 1 }, { "Total: 1 files.", 0 }, { "", 0 },
                  { "Processing example files...", 0 }, { "> e.c", 1 }, { "Total: 1 files.", 0 }, { "", 0 },
                  { "Summary:", 0 }, { "Total libraries: 1", 1 }, { "Total help files: 1", 1 },
                  { "Total example files: 1", 1 }, { "", 0 }, { "Package file name: " + path, 1 },
                  { "Package file size: " + QString::number(QFileInfo(path).size()) + " bytes.", 1 }, { "", 0 },
                  { "Finished successfully.", 1 }, { "", 0 }, { "Date/Time: " + FixedNow, 0 } };
        QCOMPARE(m_log, save);

        TLibraryPackage* loaded = newPackage();
        m_log.clear();
        QCOMPARE(loaded->LoadFromFile(path), 0);
        // A successful load of a package with a known compiler logs only the framing lines, its
        // heading giving the file name without its folder.
        const LogLines load = { { Stars, 0 }, { "Load package from 'log.qpkg'", 0 }, { Stars, 0 }, { "", 0 }, { "", 0 },
            { "Finished successfully.", 1 }, { "", 0 }, { "Date/Time: " + FixedNow, 0 } };
        QCOMPARE(m_log, load);
    }
};

QTEST_GUILESS_MAIN(TestPackageFile)
#include "tst_packagefile.moc"
