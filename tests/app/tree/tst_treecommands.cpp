/*
 * Drives the package tree's commands through a shown MainWindow. Each test selects nodes in the
 * PackageTreeView, lets updateActions set which actions are enabled, queues answers and file
 * choices in ScriptedDialogs, and triggers an action. It then checks the tree, the package's
 * lists, the files in its working folder and its Modified flag together. initTestCase registers
 * two compilers and a fake installation for kC, fullPackage builds the package most tests start
 * from, and nodeAt walks to a node by child indexes, so {0, 0, 2} means Libraries, first library,
 * Other Library Files. Some tests call TreeCommands' static checks directly, and others replace
 * the window's hooks for the dependency dialog and the desktop opener.
 */
#include "WindowParts.h"
#include "WindowTestSupport.h"
#include "app/MainWindow.h"
#include "app/tree/PackageTree.h"
#include "app/tree/PackageTreeModel.h"
#include "app/tree/PackageTreeView.h"
#include "app/tree/TreeCommands.h"
#include "app/widgets/PageControl.h"
#include "model/LibraryPackage.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QtTest>
#include <functional>
#include <unistd.h>

using namespace WindowParts;

using namespace WindowTest;

namespace {

// Two registered compiler names. kC's fake installation has devices with .eqcl libraries, and
// kPascal is used where a library takes .inc files and not headers.
const QString kC = QStringLiteral("vantoC ULTRA for ARM");
const QString kPascal = QStringLiteral("vantoPascal ULTRA for PIC");

// Follows child indexes from root; once a step gives null, the rest of the walk stays null instead
// of calling child on it.
TreeNode* nodeAt(TreeNode* root, const QList<int>& path)
{
    TreeNode* n = root;
    for (int i : path)
        n = n ? n->child(i) : nullptr;
    return n;
}

} // namespace

// The commands of the package tree, run through the main window as a user runs them.
class TestTreeCommands : public QObject
{
    Q_OBJECT

    AppTestEnvironment m_env;

    // Writes the file under src/ of the test environment and returns its full path; the default
    // content is the bytes sameNamedLibraryFiles treats as Core's own.
    QString sourceFile(const QString& name, const QByteArray& content = "int x;\n")
    {
        return writeSourceFile(m_env, name, content);
    }

    // Libraries: Core (Dependency: Dep; Main: core.c, core.eqcl; Other: core.h); Help files:
    // guide.pdf; Examples: demo (blink.c), top.c.
    TLibraryPackage* fullPackage(MainWindow& window)
    {
        TLibraryPackage* p = newPackage(window, kC);
        TLibrary* core = addLibrary(p, QStringLiteral("Core"));
        AddDependencyNode(node(core->DependencyNode), QStringLiteral("Dep"), core);
        AddLibraryFileNode(node(core->MainFileNode), sourceFile(QStringLiteral("core.c")), true, core);
        AddLibraryFileNode(node(core->MainFileNode), sourceFile(QStringLiteral("core.eqcl")), true, core);
        AddLibraryFileNode(node(core->OtherFilesNode), sourceFile(QStringLiteral("core.h")), true, core);
        // A device on Core is what Add Dependency checks for before it shows its dialog, as
        // addDependencyRebuildsTheGroup shows.
        core->AddDevice(QStringLiteral("STM32F4"));
        AddHelpFileNode(node(p->HelpNode), sourceFile(QStringLiteral("guide.pdf")));
        // blink.c is written under src/demo first so that the folder add has a file to copy.
        sourceFile(QStringLiteral("demo/blink.c"));
        AddExampleFolder(node(p->ExamplesNode), m_env.path(QStringLiteral("src/demo")));
        AddExampleFileNode(node(p->ExamplesNode), sourceFile(QStringLiteral("top.c")));
        // Cleared so that each test can tell whether its own command marked the package.
        p->SetModified(false);
        return p;
    }

    // Every node below root as its depth and caption, in tree order.
    static QStringList treeCaptions(const TreeNode* root)
    {
        QStringList result;
        // Pre-order walk: a node's caption, indented by one space per level, comes before its
        // children's captions.
        std::function<void(const TreeNode*, int)> walk = [&](const TreeNode* n, int depth) {
            for (const auto& child : n->children) {
                result.append(QString(depth, QLatin1Char(' ')) + child->data->Caption);
                walk(child.get(), depth + 1);
            }
        };
        walk(root, 0);
        return result;
    }

    // What the package's working folder holds: each entry's path and, for a file, its size.
    static QStringList workFolderListing(const TLibraryPackage* p)
    {
        QStringList result;
        // Hidden and system entries are listed too, so no stray file escapes the comparison.
        QDirIterator it(p->WorkFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo entry(it.next());
            // Paths are made relative by cutting off the WorkFolder prefix; folders end in / and
            // files carry their size, so a changed copy shows up even under the same name.
            result.append(entry.filePath().mid(p->WorkFolder.size())
                + (entry.isDir() ? QStringLiteral("/") : QLatin1Char(' ') + QString::number(entry.size())));
        }
        // Sorted, since the iteration order is not fixed.
        result.sort();
        return result;
    }

    // Picks a package list by word: examples, help, libraries (the library names), files (the
    // first library's Files), or anything else for the first library's Dependencies; the last two
    // are empty once no library is left.
    static QStringList packageList(TLibraryPackage* p, const QString& which)
    {
        if (which == QLatin1String("examples"))
            return p->ExampleFiles;
        if (which == QLatin1String("help"))
            return p->HelpFiles;
        if (which == QLatin1String("libraries")) {
            QStringList names;
            for (const auto& l : p->Libraries)
                names.append(l->Name);
            return names;
        }
        if (p->Libraries.empty())
            return {};
        if (which == QLatin1String("files"))
            return p->Libraries[0]->Files;
        return p->Libraries[0]->Dependencies;
    }

private slots:
    // Runs once before all test functions: both compilers are registered, and kC gets a fake
    // installation with devices and a definition.
    void initTestCase()
    {
        m_env.registerCompilers({ kC, kPascal });
        FakeCompilerInstallation c(m_env.path(QStringLiteral("install/") + kC));
        c.addDevice(QStringLiteral("STM32F4"), QStringLiteral(".eqcl"));
        c.addDefinition(QStringLiteral("STM32F7"));
        c.addDevice(QStringLiteral("STM32H7"), QStringLiteral(".eqcl"));
    }

    // One row per command and kind of node. Each row gives the node selected (child indexes from
    // the package node), what the file or folder dialog returns, and the Remove question, answered
    // Yes. It then gives the expected captions under one node, one package list, and the paths
    // that must and must not exist in the working folder.
    void commandsByNodeKind_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QList<int>>("select");
        QTest::addColumn<QStringList>("chosen"); // under src/, for the file or folder dialog
        QTest::addColumn<QString>("question"); // Remove's question, answered Yes
        QTest::addColumn<QList<int>>("parent");
        QTest::addColumn<QStringList>("children");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("listValue");
        QTest::addColumn<QStringList>("onDisk");
        QTest::addColumn<QStringList>("notOnDisk");

        const int addFiles = int(ActionId::AddFiles);
        const int addFolder = int(ActionId::AddFolder);
        const int newFolder = int(ActionId::NewFolder);
        const int remove = int(ActionId::Remove);
        const QStringList examples { ".\\Examples\\demo\\blink.c", ".\\Examples\\top.c" };
        const QStringList files { ".\\Uses\\core.c", ".\\Uses\\core.eqcl", ".\\Uses\\core.h" };
        const QString removeFiles = QStringLiteral("Do you want to remove selected file(s) from package?");

        // Add Files appends the new nodes after the existing ones, in the order chosen.
        QTest::newRow("add files, Examples group")
            << addFiles << QList<int> { 2 } << QStringList { "x.c", "y.txt" } << QString() << QList<int> { 2 }
            << QStringList { "demo", "top.c", "x.c", "y.txt" } << "examples"
            << (examples + QStringList { ".\\Examples\\x.c", ".\\Examples\\y.txt" })
            << QStringList { ".\\Examples\\x.c", ".\\Examples\\y.txt" } << QStringList();
        QTest::newRow("add files, example folder")
            << addFiles << QList<int> { 2, 0 } << QStringList { "x.c" } << QString() << QList<int> { 2, 0 }
            << QStringList { "blink.c", "x.c" } << "examples" << (examples + QStringList { ".\\Examples\\demo\\x.c" })
            << QStringList { ".\\Examples\\demo\\x.c" } << QStringList();
        QTest::newRow("add files, Help files group")
            << addFiles << QList<int> { 1 } << QStringList { "manual.chm" } << QString() << QList<int> { 1 }
            << QStringList { "guide.pdf", "manual.chm" } << "help"
            << QStringList { ".\\Help\\guide.pdf", ".\\Help\\manual.chm" } << QStringList { ".\\Help\\manual.chm" }
            << QStringList();
        QTest::newRow("add files, Other Library Files group")
            << addFiles << QList<int> { 0, 0, 2 } << QStringList { "util.c", "defs.h" } << QString()
            << QList<int> { 0, 0, 2 } << QStringList { "core.h", "util.c", "defs.h" } << "files"
            << (files + QStringList { ".\\Uses\\util.c", ".\\Uses\\defs.h" })
            << QStringList { ".\\Uses\\util.c", ".\\Uses\\defs.h" } << QStringList();
        // With a library file selected, the files go to the group that holds it, Other Library
        // Files.
        QTest::newRow("add files, library file selected")
            << addFiles << QList<int> { 0, 0, 2, 0 } << QStringList { "defs.h" } << QString() << QList<int> { 0, 0, 2 }
            << QStringList { "core.h", "defs.h" } << "files" << (files + QStringList { ".\\Uses\\defs.h" })
            << QStringList { ".\\Uses\\defs.h" } << QStringList();
        // Add Folder puts the new folder first, before demo and top.c, and copies its subfolders
        // too.
        QTest::newRow("add folder, Examples group")
            << addFolder << QList<int> { 2 } << QStringList { "pack" } << QString() << QList<int> { 2 }
            << QStringList { "pack", "demo", "top.c" } << "examples"
            << (examples + QStringList { ".\\Examples\\pack\\a.c", ".\\Examples\\pack\\sub\\b.c" })
            << QStringList { ".\\Examples\\pack\\a.c", ".\\Examples\\pack\\sub\\b.c" } << QStringList();
        // New Folder appends a node and makes the folder on disk, but ExampleFiles stays as it
        // was, since only files are listed there.
        QTest::newRow("new folder, Examples group")
            << newFolder << QList<int> { 2 } << QStringList() << QString() << QList<int> { 2 }
            << QStringList { "demo", "top.c", "NewFolder" } << "examples" << examples
            << QStringList { ".\\Examples\\NewFolder" } << QStringList();
        QTest::newRow("new folder, example folder")
            << newFolder << QList<int> { 2, 0 } << QStringList() << QString() << QList<int> { 2, 0 }
            << QStringList { "blink.c", "NewFolder" } << "examples" << examples
            << QStringList { ".\\Examples\\demo\\NewFolder" } << QStringList();
        // Removing a library empties the list but leaves its files in Uses on disk.
        QTest::newRow("remove library") << remove << QList<int> { 0, 0 } << QStringList()
                                        << "Do you want to remove selected library(s) from package?" << QList<int> { 0 }
                                        << QStringList() << "libraries" << QStringList() << files << QStringList();
        // A removed library file leaves the tree and the Files list but stays in Uses; the other
        // main file keeps its node.
        QTest::newRow("remove source file")
            << remove << QList<int> { 0, 0, 1, 0 } << QStringList() << removeFiles << QList<int> { 0, 0, 1 }
            << QStringList { "core.eqcl" } << "files" << QStringList { ".\\Uses\\core.eqcl", ".\\Uses\\core.h" }
            << QStringList { ".\\Uses\\core.c" } << QStringList();
        QTest::newRow("remove compiled file")
            << remove << QList<int> { 0, 0, 1, 1 } << QStringList() << removeFiles << QList<int> { 0, 0, 1 }
            << QStringList { "core.c" } << "files" << QStringList { ".\\Uses\\core.c", ".\\Uses\\core.h" }
            << QStringList { ".\\Uses\\core.eqcl" } << QStringList();
        QTest::newRow("remove dependency")
            << remove << QList<int> { 0, 0, 0, 0 } << QStringList()
            << "Do you want to remove selected dependency(s) from package?" << QList<int> { 0, 0, 0 } << QStringList()
            << "dependencies" << QStringList() << QStringList() << QStringList();
        // Help files, example files and example folders with their files are deleted from the
        // working folder when removed.
        QTest::newRow("remove help file")
            << remove << QList<int> { 1, 0 } << QStringList() << removeFiles << QList<int> { 1 } << QStringList()
            << "help" << QStringList() << QStringList() << QStringList { ".\\Help\\guide.pdf" };
        QTest::newRow("remove example file")
            << remove << QList<int> { 2, 1 } << QStringList() << removeFiles << QList<int> { 2 }
            << QStringList { "demo" } << "examples" << QStringList { ".\\Examples\\demo\\blink.c" } << QStringList()
            << QStringList { ".\\Examples\\top.c" };
        QTest::newRow("remove example folder")
            << remove << QList<int> { 2, 0 } << QStringList()
            << "Do you want to remove selected folder(s) from package?" << QList<int> { 2 } << QStringList { "top.c" }
            << "examples" << QStringList { ".\\Examples\\top.c" } << QStringList { ".\\Examples\\demo" }
            << QStringList { ".\\Examples\\demo\\blink.c" };
    }

    // Builds the full package, writes every file any row may choose, selects the row's node, and
    // checks that the row's command is enabled before running it.
    void commandsByNodeKind()
    {
        QFETCH(int, command);
        QFETCH(QList<int>, select);
        QFETCH(QStringList, chosen);
        QFETCH(QString, question);
        QFETCH(QList<int>, parent);
        QFETCH(QStringList, children);
        QFETCH(QString, list);
        QFETCH(QStringList, listValue);
        QFETCH(QStringList, onDisk);
        QFETCH(QStringList, notOnDisk);

        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = fullPackage(window);
        QVERIFY(p);
        // The package node; every select path in the rows starts from it.
        TreeNode* root = node(p->PackageNode);
        sourceFile(QStringLiteral("pack/a.c"));
        sourceFile(QStringLiteral("pack/sub/b.c"));
        for (const char* name : { "x.c", "y.txt", "manual.chm", "util.c", "defs.h" })
            sourceFile(QString::fromUtf8(name));

        packageTree(window)->selectOnly(nodeAt(root, select));
        // Enabled states are worked out by updateActions, so it runs after the selection changes.
        window.updateActions();
        QAction* action = window.action(ActionId(command));
        QVERIFY(action->isEnabled());
        // The same choice queue serves the folder dialog, with the one folder path.
        if (command == int(ActionId::AddFolder)) {
            dialogs.chooseFiles({ m_env.path(QStringLiteral("src/") + chosen.value(0)) });
        } else if (command == int(ActionId::AddFiles)) {
            QStringList paths;
            for (const QString& name : chosen)
                paths.append(m_env.path(QStringLiteral("src/") + name));
            dialogs.chooseFiles(paths);
        }
        if (!question.isEmpty())
            dialogs.answerBox(MessageBox::Answer::Yes);
        action->trigger();

        // Only rows with a question see a box, and only that one.
        QCOMPARE(dialogs.boxTexts(), question.isEmpty() ? QStringList() : QStringList { question });
        QVERIFY(dialogs.allAnswered());
        QCOMPARE(captions(nodeAt(root, parent)), children);
        QCOMPARE(packageList(p, list), listValue);
        for (const QString& path : onDisk)
            QVERIFY2(QFileInfo::exists(p->FullPath(path)), qPrintable(path));
        for (const QString& path : notOnDisk)
            QVERIFY2(!QFileInfo::exists(p->FullPath(path)), qPrintable(path));
        // Every row's command marks the package, even New Folder, which changes no list.
        QVERIFY(p->Modified);
        // The command leaves the window idle again.
        QCOMPARE(window.BusyMode(), quint8(bmIdle));
        closeAll(window, dialogs);
    }

    // When one chosen file is refused, the files before it stay added, those after it are not
    // tried, and the dialog's folder is not remembered.
    void addFilesStopsAtTheFirstInvalidFile()
    {
        ScriptedDialogs dialogs;
        fixtures::WindowWithLibrary setup(kC);
        MainWindow& window = setup.window;
        TLibrary* lib = setup.library;
        // A start folder that cannot be the chosen files' folder, so any change to it shows.
        window.openDialog().setInitialDir(QStringLiteral("/nowhere/"));
        packageTree(window)->selectOnly(node(lib->MainFileNode));
        dialogs.chooseFiles({ sourceFile(QStringLiteral("in/a.c")), sourceFile(QStringLiteral("in/b.txt")),
            sourceFile(QStringLiteral("in/c.h")) });
        // One Ok for the single error box; c.h, which the Main group would also refuse, is never
        // reached.
        dialogs.answerBox(MessageBox::Answer::Ok);
        window.action(ActionId::AddFiles)->trigger();
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.boxes().first().kind, MessageBox::Kind::Error);
        QCOMPARE(dialogs.boxTexts().first(), QStringLiteral("Invalid file format 'b.txt'"));
        QCOMPARE(lib->Files, QStringList { ".\\Uses\\a.c" });
        QCOMPARE(lib->MainFile, QStringLiteral("a"));
        QCOMPARE(window.openDialog().initialDir(), QStringLiteral("/nowhere/"));

        // A whole accepted choice makes the dialog open in its folder next time.
        packageTree(window)->selectOnly(node(lib->OtherFilesNode));
        // Both files are taken: the upper-case extension of D.C counts as .c under Other Library
        // Files.
        dialogs.chooseFiles({ sourceFile(QStringLiteral("in/c.h")), sourceFile(QStringLiteral("in/D.C")) });
        window.action(ActionId::AddFiles)->trigger();
        QCOMPARE(lib->Files, (QStringList { ".\\Uses\\a.c", ".\\Uses\\c.h", ".\\Uses\\D.C" }));
        // The remembered folder is the chosen files' folder, with a trailing slash.
        QCOMPARE(window.openDialog().initialDir(), m_env.path(QStringLiteral("src/in/")));
        closeAll(window, dialogs);
    }

    // IsLibraryFileAccepted takes a file path, the compiler's source extension and its library
    // extension. A file passes with either extension, in any case, as does a .h file when the
    // source extension is .c and an .inc file when it is .qpas; any other extension, or none, is
    // refused.
    void libraryFileAcceptance_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sourceExt");
        QTest::addColumn<QString>("libraryExt");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("C source") << "/a/x.c"
                                  << ".c"
                                  << ".eqcl" << true;
        QTest::newRow("C source, upper case") << "/a/X.C"
                                              << ".c"
                                              << ".eqcl" << true;
        QTest::newRow("C header") << "/a/x.h"
                                  << ".c"
                                  << ".eqcl" << true;
        // Headers and include files do not stand in for each other: .inc is refused for C, and .h
        // below for Pascal.
        QTest::newRow("include file for C") << "/a/x.inc"
                                            << ".c"
                                            << ".eqcl" << false;
        QTest::newRow("compiled library") << "/a/x.EQCL"
                                          << ".c"
                                          << ".eqcl" << true;
        QTest::newRow("other architecture's library") << "/a/x.qcl"
                                                      << ".c"
                                                      << ".eqcl" << false;
        QTest::newRow("Pascal include") << "/a/x.inc"
                                        << ".qpas"
                                        << ".qcl" << true;
        QTest::newRow("header for Pascal") << "/a/x.h"
                                           << ".qpas"
                                           << ".qcl" << false;
        QTest::newRow("Pascal source") << "/a/x.qpas"
                                       << ".qpas"
                                       << ".qcl" << true;
        QTest::newRow("no extension") << "/a/x"
                                      << ".c"
                                      << ".eqcl" << false;
        // Only the file name's extension counts; the dot in the folder name a.c does not make x a
        // source.
        QTest::newRow("dot in the folder only") << "/a.c/x"
                                                << ".c"
                                                << ".eqcl" << false;
        // A stored package path with backslashes is judged by its name in the same way.
        QTest::newRow("package path") << ".\\Uses\\x.C"
                                      << ".c"
                                      << ".eqcl" << true;
    }

    // Static, so it needs no window or package.
    void libraryFileAcceptance()
    {
        QFETCH(QString, file);
        QFETCH(QString, sourceExt);
        QFETCH(QString, libraryExt);
        QFETCH(bool, accepted);
        QCOMPARE(TreeCommands::IsLibraryFileAccepted(file, sourceExt, libraryExt), accepted);
    }

    // With kPascal's library, .inc is taken under Other Library Files and .h is refused with one
    // box; defs.inc, chosen first, stays added.
    void pascalLibraryTakesIncludeFilesNotHeaders()
    {
        ScriptedDialogs dialogs;
        fixtures::WindowWithLibrary setup(kPascal);
        MainWindow& window = setup.window;
        TLibrary* lib = setup.library;
        packageTree(window)->selectOnly(node(lib->OtherFilesNode));
        dialogs.chooseFiles({ sourceFile(QStringLiteral("p/defs.inc")), sourceFile(QStringLiteral("p/defs.h")) });
        dialogs.answerBox(MessageBox::Answer::Ok);
        window.action(ActionId::AddFiles)->trigger();
        QCOMPARE(dialogs.boxTexts(), QStringList { "Invalid file format 'defs.h'" });
        QCOMPARE(lib->Files, QStringList { ".\\Uses\\defs.inc" });
        closeAll(window, dialogs);
    }

    // All libraries of a package keep their files in one Uses folder. A different file of a name that
    // another library, or the other group of the same library, already has takes its place only when
    // the user says Yes; No skips that file alone. The very same file is shared without a question.
    void sameNamedLibraryFiles_data()
    {
        QTest::addColumn<QList<int>>("select"); // the group the files are added to
        QTest::addColumn<QString>("name"); // chosen first, from src/same/
        QTest::addColumn<QByteArray>("content"); // Core's files hold "int x;\n"
        QTest::addColumn<QStringList>("after"); // chosen after it
        QTest::addColumn<QString>("question"); // empty: none is asked
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("children"); // the group's captions afterwards
        QTest::addColumn<QStringList>("files"); // the group's library's files afterwards
        QTest::addColumn<QByteArray>("stored"); // what Uses/<name> holds afterwards
        QTest::addColumn<bool>("modified");

        // Child indexes from the package node: library B is the second child of Libraries and Core
        // the first; 1 is the Main group and 2 is Other Library Files.
        const QList<int> bOther { 0, 1, 2 };
        const QList<int> bMain { 0, 1, 1 };
        const QList<int> coreOther { 0, 0, 2 };
        const QStringList core { ".\\Uses\\core.c", ".\\Uses\\core.eqcl", ".\\Uses\\core.h" };
        // shared is asked when another library owns the name; own is asked when the same library
        // has the file in its other group.
        const QString shared = QStringLiteral("Library 'Core' already has a different file '%1'.\r\nAll libraries of "
                                              "a package share one file of each name; if you replace it, library "
                                              "'Core' uses the new file too.\r\nDo you want to replace it?");
        const QString own
            = QStringLiteral("Library 'Core' already has a different file 'core.c'.\r\nDo you want to replace it?");
        // theirs matches sourceFile's default content, the bytes Core's files hold; mine differs
        // from it.
        const QByteArray theirs = "int x;\n";
        const QByteArray mine = "int y;\n";

        QTest::newRow("another library's file, Yes replaces it")
            << bOther << "core.h" << mine << QStringList() << shared.arg("core.h") << true << QStringList { "core.h" }
            << QStringList { ".\\Uses\\core.h" } << mine << true;
        // util.c follows core.h in the same choice; No skips only core.h, so util.c is added and
        // the package is marked.
        QTest::newRow("another library's file, No skips only that file")
            << bOther << "core.h" << mine << QStringList { "util.c" } << shared.arg("core.h") << false
            << QStringList { "util.c" } << QStringList { ".\\Uses\\util.c" } << theirs << true;
        // B's Main group is offered core.c, which another library has; with No nothing is added
        // and the package stays unmodified.
        QTest::newRow("another library's file, No changes nothing")
            << bMain << "core.c" << mine << QStringList() << shared.arg("core.c") << false << QStringList()
            << QStringList() << theirs << false;
        // The same bytes as Core's core.h: no question is asked, B lists the file too, and the
        // copy keeps Core's content.
        QTest::newRow("another library's file, same bytes shared silently")
            << bOther << "core.h" << theirs << QStringList() << QString() << false << QStringList { "core.h" }
            << QStringList { ".\\Uses\\core.h" } << theirs << true;
        QTest::newRow("the main file under Other Library Files, No")
            << coreOther << "core.c" << mine << QStringList() << own << false << QStringList { "core.h" } << core
            << theirs << false;
        // Yes puts core.c under Other Library Files as well, but Files keeps one entry per path,
        // so Core's list stays the same while Uses/core.c takes the new bytes.
        QTest::newRow("the main file under Other Library Files, Yes")
            << coreOther << "core.c" << mine << QStringList() << own << true << QStringList { "core.h", "core.c" }
            << core << mine << true;
    }

    // Library B is added after the full package and the package is then marked unmodified, so only
    // the add can mark it.
    void sameNamedLibraryFiles()
    {
        QFETCH(QList<int>, select);
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, after);
        QFETCH(QString, question);
        QFETCH(bool, yes);
        QFETCH(QStringList, children);
        QFETCH(QStringList, files);
        QFETCH(QByteArray, stored);
        QFETCH(bool, modified);

        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = fullPackage(window);
        TLibrary* core = p->Libraries[0].get();
        const QStringList coreFiles = core->Files;
        addLibrary(p, QStringLiteral("B"));
        p->SetModified(false);
        // Only the first chosen file gets the row's content; the rest keep sourceFile's default.
        QStringList chosen { sourceFile(QStringLiteral("same/") + name, content) };
        for (const QString& file : after)
            chosen.append(sourceFile(QStringLiteral("same/") + file));

        TreeNode* group = nodeAt(node(p->PackageNode), select);
        packageTree(window)->selectOnly(group);
        window.updateActions();
        dialogs.chooseFiles(chosen);
        // The row's answer is queued only when a question is expected.
        if (!question.isEmpty())
            dialogs.answerBox(yes ? MessageBox::Answer::Yes : MessageBox::Answer::No);
        window.action(ActionId::AddFiles)->trigger();

        QCOMPARE(dialogs.boxTexts(), question.isEmpty() ? QStringList() : QStringList { question });
        if (!question.isEmpty()) {
            // The question is a confirmation with Yes and No buttons.
            QCOMPARE(dialogs.boxes().first().kind, MessageBox::Kind::Confirmation);
            QCOMPARE(dialogs.boxes().first().buttons, MessageBox::Buttons::YesNo);
        }
        QVERIFY(dialogs.allAnswered());
        QCOMPARE(captions(group), children);
        QCOMPARE(GetNodeLibrary(group)->Files, files);
        // Adding to B never changes Core's list, even when the bytes of the shared file are
        // replaced.
        if (GetNodeLibrary(group) != core)
            QCOMPARE(core->Files, coreFiles);
        // The one shared copy in Uses shows which bytes won.
        QFile file(p->FullPath(QStringLiteral(".\\Uses\\") + name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), stored);
        QCOMPARE(p->Modified, modified);
        closeAll(window, dialogs);
    }

    // Each Add Files asks for a new choice of its own kind of file: the package file the Open command
    // chose last is not offered, whatever the filter.
    void addFilesOffersNoEarlierChoice_data()
    {
        QTest::addColumn<QList<int>>("select");
        QTest::addColumn<QString>("filter"); // empty: the window's library file filter
        QTest::addColumn<int>("refusals"); // boxes when a header is added there
        // The Examples group and example folders share one filter and help files have their own;
        // library groups and library files use the window's library file filter.
        const QString examples = QString::fromLatin1(TreeCommands::ExampleFilesFilter);
        QTest::newRow("Examples group") << QList<int> { 2 } << examples << 0;
        QTest::newRow("example folder") << QList<int> { 2, 0 } << examples << 0;
        QTest::newRow("Help files group")
            << QList<int> { 1 } << QString::fromLatin1(TreeCommands::HelpFilesFilter) << 0;
        // Only the Main Library File group refuses a header, with one box.
        QTest::newRow("Main Library File group") << QList<int> { 0, 0, 1 } << QString() << 1;
        QTest::newRow("Other Library Files group") << QList<int> { 0, 0, 2 } << QString() << 0;
        QTest::newRow("library file") << QList<int> { 0, 0, 2, 0 } << QString() << 0;
    }

    void addFilesOffersNoEarlierChoice()
    {
        QFETCH(QList<int>, select);
        QFETCH(QString, filter);
        QFETCH(int, refusals);
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = fullPackage(window);
        // As the Open command leaves the shared dialog.
        const QString opened = m_env.path(QStringLiteral("out/Demo_Sensors.qpkg"));
        // The shared open dialog is left as Open would leave it, with a package file chosen and
        // out/ as the folder.
        window.openDialog().setFileName(opened);
        window.openDialog().setInitialDir(m_env.path(QStringLiteral("out/")));
        packageTree(window)->selectOnly(nodeAt(node(p->PackageNode), select));
        window.updateActions();
        // The first dialog is cancelled; only the request it was shown with matters here.
        dialogs.cancelFileDialog();
        window.action(ActionId::AddFiles)->trigger();
        QCOMPARE(dialogs.fileDialogs().size(), 1);
        const FileDialogs::Request& asked = dialogs.fileDialogs().first();
        // Add Files asks for several existing files, with no file name filled in and the folder
        // out/ kept from Open.
        QCOMPARE(asked.mode, FileDialogs::Mode::OpenFiles);
        QCOMPARE(asked.fileName, QString());
        QCOMPARE(asked.filter, filter.isEmpty() ? compilers(window).libraryFileFilter() : filter);
        QVERIFY(!asked.filter.isEmpty());
        QCOMPARE(asked.initialDir, m_env.path(QStringLiteral("out/")));

        // Nor is the file this command chose the time before.
        dialogs.chooseFiles({ sourceFile(QStringLiteral("extra.h")) });
        for (int i = 0; i < refusals; ++i)
            dialogs.answerBox(MessageBox::Answer::Ok);
        // extra.h is chosen and added, and refusals queues the Ok for the Main group's box.
        window.action(ActionId::AddFiles)->trigger();
        // The third dialog, cancelled, is the one checked: it shows no name from the choice
        // before, and src/, the folder that choice came from, in every row.
        dialogs.cancelFileDialog();
        window.action(ActionId::AddFiles)->trigger();
        QCOMPARE(dialogs.fileDialogs().size(), 3);
        QCOMPARE(dialogs.fileDialogs().last().fileName, QString());
        QCOMPARE(dialogs.fileDialogs().last().initialDir, m_env.path(QStringLiteral("src/")));
        QVERIFY(dialogs.allAnswered());
        closeAll(window, dialogs);
    }

    // Cancelled file and folder dialogs leave everything as it was; choosing a folder that does
    // not exist raises one box and adds nothing.
    void cancelledDialogsChangeNothing()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = fullPackage(window);
        packageTree(window)->selectOnly(node(p->ExamplesNode));
        dialogs.cancelFileDialog();
        window.action(ActionId::AddFiles)->trigger();
        dialogs.cancelFileDialog();
        window.action(ActionId::AddFolder)->trigger();
        dialogs.chooseFiles({ m_env.path(QStringLiteral("no/such/folder")) });
        dialogs.answerBox(MessageBox::Answer::Ok);
        window.action(ActionId::AddFolder)->trigger();
        QCOMPARE(dialogs.boxTexts(), QStringList { "Specified directory does not exist." });
        QCOMPARE(captions(node(p->ExamplesNode)), (QStringList { "demo", "top.c" }));
        QVERIFY(!p->Modified);
        closeAll(window, dialogs);
    }

    // The file system refusing a rename, a new folder or an add (a name too long, a folder that is
    // not one, no permission) is told with the entry and the cause, and changes nothing: not the tree,
    // not the package, not the working folder.
    void fileSystemFailuresChangeNothing_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QList<int>>("select");
        QTest::addColumn<QStringList>("input"); // the new name, or the files chosen under src/
        QTest::addColumn<QString>("blocker"); // "file:", "readonly:" or "exists:" and a package path
        QTest::addColumn<QString>("message"); // %1: the test's source folder

        // Not an action: -1 makes the test rename by editing the node through the model.
        const int rename = -1;
        const int newFolder = int(ActionId::NewFolder);
        const int addFiles = int(ActionId::AddFiles);
        const int addFolder = int(ActionId::AddFolder);
        // 302 characters, longer than the usual 255-byte limit for one name, so the system refuses
        // it as too long.
        const QString longFile = QString(300, QLatin1Char('a')) + QStringLiteral(".c");
        QCOMPARE(longFile.size(), 302);
        // Each message ends with the system's error text for the call that failed.
        QTest::newRow("rename example file, name too long")
            << rename << QList<int> { 2, 1 } << QStringList { longFile } << QString()
            << "Can not rename 'top.c': File name too long.";
        QTest::newRow("rename example folder, name too long")
            << rename << QList<int> { 2, 0 } << QStringList { QString(302, QLatin1Char('f')) } << QString()
            << "Can not rename 'demo': File name too long.";
        // exists: puts a file at the new name first, so the rename meets one already on disk.
        QTest::newRow("rename help file, name taken on disk")
            << rename << QList<int> { 1, 0 } << QStringList { "other.pdf" } << "exists:.\\Help\\other.pdf"
            << "Can not rename 'guide.pdf': File exists.";
        QTest::newRow("rename library file, folder read-only")
            << rename << QList<int> { 0, 0, 2, 0 } << QStringList { "util.h" } << "readonly:.\\Uses"
            << "Can not rename 'core.h': Permission denied.";
        // file: replaces the folder with a plain file of the same name, so making a folder inside
        // it fails.
        QTest::newRow("new folder, example folder is a file")
            << newFolder << QList<int> { 2, 0 } << QStringList() << "file:.\\Examples\\demo"
            << "Can not create folder 'NewFolder': Not a directory.";
        QTest::newRow("new folder, folder read-only")
            << newFolder << QList<int> { 2 } << QStringList() << "readonly:.\\Examples"
            << "Can not create folder 'NewFolder': Permission denied.";
        QTest::newRow("add help file, help folder is a file")
            << addFiles << QList<int> { 1 } << QStringList { "manual.chm" } << "file:.\\Help"
            << "Can not copy file '%1manual.chm' into the package: Not a directory.";
        QTest::newRow("add help file, folder read-only")
            << addFiles << QList<int> { 1 } << QStringList { "manual.chm" } << "readonly:.\\Help"
            << "Can not copy file '%1manual.chm' into the package: Permission denied.";
        // Only the first file's failure is reported; defs.h is not tried, and util.c leaves
        // nothing behind.
        QTest::newRow("add library files, the first fails")
            << addFiles << QList<int> { 0, 0, 2 } << QStringList { "util.c", "defs.h" } << "file:.\\Uses"
            << "Can not copy file '%1util.c' into the package: Not a directory.";
        QTest::newRow("add example files, the first fails")
            << addFiles << QList<int> { 2 } << QStringList { "x.c", "y.txt" } << "file:.\\Examples"
            << "Can not copy file '%1x.c' into the package: Not a directory.";
        // A folder add that fails on its first file names that file, and no node of pack remains.
        QTest::newRow("add example folder, its first file fails")
            << addFolder << QList<int> { 2 } << QStringList { "pack" } << "file:.\\Examples"
            << "Can not copy file '%1pack/a.c' into the package: Not a directory.";
    }

    // Each row sets up one blocker in the working folder, takes snapshots, runs the command with
    // one Ok queued for its error box, and compares the snapshots afterwards.
    void fileSystemFailuresChangeNothing()
    {
        QFETCH(int, command);
        QFETCH(QList<int>, select);
        QFETCH(QStringList, input);
        QFETCH(QString, blocker);
        QFETCH(QString, message);
        // The superuser ignores permission bits, so the read-only rows could not fail.
        if (blocker.startsWith(QLatin1String("readonly:")) && ::geteuid() == 0)
            QSKIP("permissions do not bind the superuser");

        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = fullPackage(window);
        TreeNode* root = node(p->PackageNode);
        for (const char* name : { "x.c", "y.txt", "manual.chm", "util.c", "defs.h", "pack/a.c", "pack/sub/b.c" })
            sourceFile(QString::fromUtf8(name));

        // The package path after the colon, made into a full path; rename rows with no blocker get
        // none.
        const QString blocked = blocker.isEmpty() ? QString() : p->FullPath(blocker.section(QLatin1Char(':'), 1));
        QString lockedFolder;
        // Gives the owner full rights back however the test ends, so the locked folder can be
        // deleted later.
        const auto unlock = qScopeGuard([&] {
            if (!lockedFolder.isEmpty())
                QFile::setPermissions(lockedFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        if (blocker.startsWith(QLatin1String("file:"))) {
            // cleanPath drops any trailing separator, so the file takes the folder's own name.
            QVERIFY(QDir(blocked).removeRecursively());
            QFile file(QDir::cleanPath(blocked));
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (blocker.startsWith(QLatin1String("exists:"))) {
            QFile file(blocked);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (blocker.startsWith(QLatin1String("readonly:"))) {
            lockedFolder = QDir::cleanPath(blocked);
            // Read and search rights are kept and write is taken away.
            QVERIFY(QFile::setPermissions(lockedFolder, QFile::ReadOwner | QFile::ExeOwner));
        }
        // Snapshots are taken after the blocker is set up, so the blocker itself is part of what
        // must stay unchanged.
        const QStringList treeBefore = treeCaptions(root);
        const QStringList diskBefore = workFolderListing(p);
        const QStringList examples = p->ExampleFiles;
        const QStringList help = p->HelpFiles;
        const QStringList files = p->Libraries[0]->Files;

        // target must exist, or the row's path is wrong.
        TreeNode* target = nodeAt(root, select);
        QVERIFY(target);
        packageTree(window)->selectOnly(target);
        window.updateActions();
        dialogs.answerBox(MessageBox::Answer::Ok);
        if (command < 0) {
            PackageTreeModel* model = treeModel(window);
            // A rename goes through setData, as an edit in the tree would.
            model->setData(model->indexOf(target), input.first());
        } else {
            QStringList chosen;
            for (const QString& name : input)
                chosen.append(m_env.path(QStringLiteral("src/") + name));
            // New Folder needs no dialog, so nothing is queued for it.
            if (command != int(ActionId::NewFolder))
                dialogs.chooseFiles(chosen);
            QVERIFY(window.action(ActionId(command))->isEnabled());
            window.action(ActionId(command))->trigger();
        }

        // %1 becomes the src/ folder with its trailing slash, the start of each chosen file's
        // path.
        QCOMPARE(dialogs.boxTexts(), QStringList { message.arg(m_env.path(QStringLiteral("src/"))) });
        QCOMPARE(dialogs.boxes().first().kind, MessageBox::Kind::Error);
        QVERIFY(dialogs.allAnswered());
        QCOMPARE(treeCaptions(root), treeBefore);
        QCOMPARE(workFolderListing(p), diskBefore);
        QCOMPARE(p->ExampleFiles, examples);
        QCOMPARE(p->HelpFiles, help);
        QCOMPARE(p->Libraries[0]->Files, files);
        QVERIFY(!p->Modified);
        closeAll(window, dialogs);
    }

    // The Examples page's list mirrors the group: folders appear in brackets, a file added with
    // Add Files comes last, and a folder added with Add Folder comes first.
    void examplesPageFollowsTheAdds()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = fullPackage(window);
        packageTree(window)->selectOnly(node(p->ExamplesNode));
        // Selecting the Examples group switches the page control to the Examples page.
        QCOMPARE(pages(window)->currentIndex(), int(pgExamples));
        auto texts = [&] {
            QStringList result;
            for (int i = 0; i < examplesList(window)->count(); ++i)
                result.append(examplesList(window)->item(i)->text());
            return result;
        };
        QCOMPARE(texts(), (QStringList { "[demo]", "top.c" }));
        dialogs.chooseFiles({ sourceFile(QStringLiteral("z.c")) });
        window.action(ActionId::AddFiles)->trigger();
        QCOMPARE(texts(), (QStringList { "[demo]", "top.c", "z.c" }));
        sourceFile(QStringLiteral("more/m.c"));
        dialogs.chooseFiles({ m_env.path(QStringLiteral("src/more")) });
        window.action(ActionId::AddFolder)->trigger();
        QCOMPARE(texts(), (QStringList { "[more]", "[demo]", "top.c", "z.c" }));
        closeAll(window, dialogs);
    }

    // New Library and New Folder pick the next free caption, NewLib then NewLib1 and NewFolder
    // then NewFolder1, and select the node they make.
    void newLibraryAndNewFolderTakeFreeNames()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = newPackage(window, kC);
        p->SetModified(false);
        window.updateActions();
        window.action(ActionId::NewLibrary)->trigger();
        window.action(ActionId::NewLibrary)->trigger();
        QCOMPARE(packageList(p, QStringLiteral("libraries")), (QStringList { "NewLib", "NewLib1" }));
        TreeNode* libs = node(p->LibrariesNode);
        QCOMPARE(captions(libs), (QStringList { "NewLib", "NewLib1" }));
        TLibrary* second = p->Libraries[1].get();
        QCOMPARE(node(second->LibraryNode), libs->child(1));
        // A new library gets its three group nodes, each of its own kind, reached through the
        // library's node fields.
        QCOMPARE(node(second->DependencyNode)->data->Kind, nkDependencyGroup);
        QCOMPARE(node(second->MainFileNode)->data->Kind, nkMainFileGroup);
        QCOMPARE(node(second->OtherFilesNode)->data->Kind, nkOtherFilesGroup);
        QCOMPARE(packageTree(window)->selectedNodes(), QList<TreeNode*> { libs->child(1) });
        // The new library becomes the package's current library.
        QCOMPARE(p->CurrentLibrary, 1);
        QVERIFY(p->Modified);

        TreeNode* examples = node(p->ExamplesNode);
        packageTree(window)->selectOnly(examples);
        window.action(ActionId::NewFolder)->trigger();
        // Examples is selected again: New Folder selected the folder it made, and New Folder on an
        // example folder would make the next one inside it.
        packageTree(window)->selectOnly(examples);
        window.action(ActionId::NewFolder)->trigger();
        QCOMPARE(captions(examples), (QStringList { "NewFolder", "NewFolder1" }));
        QCOMPARE(examples->child(1)->data->Path, QStringLiteral(".\\Examples\\NewFolder1"));
        QVERIFY(QFileInfo(p->FullPath(QStringLiteral(".\\Examples\\NewFolder1"))).isDir());
        QCOMPARE(packageTree(window)->selectedNodes(), QList<TreeNode*> { examples->child(1) });
        closeAll(window, dialogs);
    }

    // Removing core.c leaves core.eqcl, so MainFile stays core; only removing that last file
    // clears it.
    void removingTheOnlyMainFileClearsTheMainFile()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = fullPackage(window);
        TLibrary* core = p->Libraries[0].get();
        TreeNode* main = node(core->MainFileNode);
        packageTree(window)->selectOnly(main->child(0));
        dialogs.answerBox(MessageBox::Answer::Yes);
        window.action(ActionId::Remove)->trigger();
        QCOMPARE(core->MainFile, QStringLiteral("core"));
        packageTree(window)->selectOnly(main->child(0));
        dialogs.answerBox(MessageBox::Answer::Yes);
        window.action(ActionId::Remove)->trigger();
        QCOMPARE(core->MainFile, QString());
        QCOMPARE(core->Files, QStringList { ".\\Uses\\core.h" });
        // Nothing left under the group: the group itself is selected.
        QCOMPARE(packageTree(window)->selectedNodes(), QList<TreeNode*> { main });
        closeAll(window, dialogs);
    }

    // After a removal, the selection moves to the node now at the first removed place, or to the
    // one before it, or to the group when none is left; CurrentLibrary follows, down to -1.
    void removalSelectsTheNeighbour()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = newPackage(window, kC);
        for (const char* name : { "L1", "L2", "L3", "L4" })
            addLibrary(p, QString::fromUtf8(name));
        TreeNode* libs = node(p->LibrariesNode);
        PackageTreeView* tree = packageTree(window);

        tree->selectOnly(libs->child(0));
        // Adds L2 to the selection, so two libraries are removed at once.
        tree->selectionModel()->select(treeModel(window)->indexOf(libs->child(1)), QItemSelectionModel::Select);
        dialogs.answerBox(MessageBox::Answer::Yes);
        window.action(ActionId::Remove)->trigger();
        QCOMPARE(packageList(p, QStringLiteral("libraries")), (QStringList { "L3", "L4" }));
        QCOMPARE(tree->selectedNodes(), QList<TreeNode*> { libs->child(0) });
        QCOMPARE(p->CurrentLibrary, 0);

        tree->selectOnly(libs->child(1));
        dialogs.answerBox(MessageBox::Answer::Yes);
        window.action(ActionId::Remove)->trigger();
        QCOMPARE(tree->selectedNodes(), QList<TreeNode*> { libs->child(0) });

        tree->selectOnly(libs->child(0));
        dialogs.answerBox(MessageBox::Answer::Yes);
        window.action(ActionId::Remove)->trigger();
        QCOMPARE(tree->selectedNodes(), QList<TreeNode*> { libs });
        QVERIFY(p->Libraries.empty());
        QCOMPARE(p->CurrentLibrary, -1);
        closeAll(window, dialogs);
    }

    // A group cannot be removed; No keeps the node, the file on disk and Modified as they were;
    // and the Delete key in the tree asks the same question as the Remove command.
    void removalQuestionsAndRefusals()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = fullPackage(window);
        PackageTreeView* tree = packageTree(window);

        // A group is never removed, asked or not.
        tree->selectOnly(node(p->HelpNode));
        dialogs.answerBox(MessageBox::Answer::Ok);
        // Remove is disabled on a group, as enabledRulesInTheWindow checks for Examples, so
        // RemoveSelectedNodes is called directly.
        treeActions(window).RemoveSelectedNodes(false);
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.boxes().first().kind, MessageBox::Kind::Confirmation);
        QCOMPARE(dialogs.boxes().first().buttons, MessageBox::Buttons::Ok);
        QCOMPARE(dialogs.boxTexts().first(), QStringLiteral("This node can not be deleted."));
        QCOMPARE(captions(node(p->HelpNode)), QStringList { "guide.pdf" });

        // No keeps everything.
        dialogs.clear();
        tree->selectOnly(node(p->HelpNode)->child(0));
        dialogs.answerBox(MessageBox::Answer::No);
        window.action(ActionId::Remove)->trigger();
        QCOMPARE(dialogs.boxes().first().buttons, MessageBox::Buttons::YesNo);
        QCOMPARE(captions(node(p->HelpNode)), QStringList { "guide.pdf" });
        QVERIFY(QFileInfo::exists(p->FullPath(QStringLiteral(".\\Help\\guide.pdf"))));
        QVERIFY(!p->Modified);

        // The Delete key asks as the command does.
        dialogs.answerBox(MessageBox::Answer::Yes);
        tree->setFocus();
        // The Delete key leaves the window idle, as the command does.
        QTest::keyClick(tree, Qt::Key_Delete);
        QCOMPARE(captions(node(p->HelpNode)), QStringList());
        QCOMPARE(window.BusyMode(), quint8(bmIdle));
        closeAll(window, dialogs);
    }

    // Removing a package node closes the package. The first Yes answers the close question, and
    // the second box, for the modified package, decides; Cancel there keeps both packages open.
    void removingAPackageNodeClosesIt()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* a = fullPackage(window);
        TLibraryPackage* b = fullPackage(window);
        b->SetModified(true);
        TreeNode* rootB = node(b->PackageNode);

        // Cancel at the save question: the package stays open, its node selected.
        packageTree(window)->selectOnly(rootB);
        window.updateActions();
        // The Remove action is disabled on a package node, so the call goes straight to
        // RemoveSelectedNodes.
        QVERIFY(!window.action(ActionId::Remove)->isEnabled());
        dialogs.answerBox(MessageBox::Answer::Yes);
        dialogs.answerBox(MessageBox::Answer::Cancel);
        treeActions(window).RemoveSelectedNodes(true);
        // The close question comes first; the Cancel goes to the box after it.
        QCOMPARE(dialogs.boxTexts().first(), QStringLiteral("Do you want to close selected package(s)?"));
        QCOMPARE(packages(window).openPackages(), (QList<TLibraryPackage*> { a, b }));
        QCOMPARE(packageTree(window)->selectedNodes(), QList<TreeNode*> { rootB });
        QCOMPARE(window.BusyMode(), quint8(bmIdle));

        dialogs.answerBox(MessageBox::Answer::Yes);
        // No lets the close go on: b leaves the open packages and a's node is selected.
        dialogs.answerBox(MessageBox::Answer::No);
        treeActions(window).RemoveSelectedNodes(true);
        QCOMPARE(packages(window).openPackages(), QList<TLibraryPackage*> { a });
        QCOMPARE(packageTree(window)->selectedNodes(), QList<TreeNode*> { node(a->PackageNode) });
        QCOMPARE(window.BusyMode(), quint8(bmIdle));
        closeAll(window, dialogs);
    }

    void addDependencyRebuildsTheGroup()
    {
        ScriptedDialogs dialogs;
        fixtures::WindowWithLibrary setup(kC);
        MainWindow& window = setup.window;
        TLibraryPackage* p = setup.package;
        TLibrary* lib = setup.library;
        packageTree(window)->selectOnly(node(lib->LibraryNode));
        int shown = 0;
        // The hook stands in for the dependency dialog; it counts calls and checks that it gets
        // the library's package.
        treeActions(window).showDependencyDialog = [&](TLibraryPackage* package) {
            QCOMPARE(package, p);
            ++shown;
        };

        // The library has no device yet, so a warning box appears and the dialog is not shown.
        dialogs.answerBox(MessageBox::Answer::Ok);
        window.action(ActionId::AddLibDependency)->trigger();
        QCOMPARE(shown, 0);
        QCOMPARE(dialogs.boxes().first().kind, MessageBox::Kind::Warning);
        QCOMPARE(dialogs.boxTexts().first(),
            QStringLiteral("You can not add library dependency if you have not selected none of the devices for this "
                           "library.\r\nPlease select at least one device and than try to add library dependency."));

        // A dialog that changes nothing still rebuilds the group from the list and marks the package.
        lib->AddDevice(QStringLiteral("STM32F4"));
        lib->Dependencies = QStringList { "A", "B" };
        p->SetModified(false);
        window.action(ActionId::AddLibDependency)->trigger();
        QCOMPARE(shown, 1);
        QCOMPARE(captions(node(lib->DependencyNode)), (QStringList { "A", "B" }));
        QVERIFY(p->Modified);

        // A dialog that sets the list to C: the group is rebuilt to show just C, as a dependency
        // node.
        treeActions(window).showDependencyDialog
            = [&](TLibraryPackage* package) { package->Libraries[0]->Dependencies = { "C" }; };
        window.action(ActionId::AddLibDependency)->trigger();
        QCOMPARE(captions(node(lib->DependencyNode)), QStringList { "C" });
        QCOMPARE(node(lib->DependencyNode)->child(0)->data->Kind, nkDependency);
        closeAll(window, dialogs);
    }

    void openHandsOnlyPlainFilesToTheDesktop()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = fullPackage(window);
        QStringList opened;
        // The desktop opener is replaced by a recorder that reports success; the path handed over
        // is the file's full path in the working folder.
        treeActions(window).openFileWithDesktop = [&](const QString& file) {
            opened.append(file);
            return true;
        };
        TreeNode* guide = node(p->HelpNode)->child(0);
        packageTree(window)->selectOnly(guide);
        window.updateActions();
        window.action(ActionId::OpenItem)->trigger();
        QCOMPARE(opened, QStringList { p->FullPath(QStringLiteral(".\\Help\\guide.pdf")) });

        // An executable file is opened only when the user agrees.
        const QString path = p->FullPath(QStringLiteral(".\\Help\\guide.pdf"));
        // Adding the owner's execute bit turns the same file into one that asks first.
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        opened.clear();
        dialogs.answerBox(MessageBox::Answer::No);
        window.action(ActionId::OpenItem)->trigger();
        QVERIFY(opened.isEmpty());
        // No to the confirmation means the opener is never called.
        QCOMPARE(dialogs.boxes().last().kind, MessageBox::Kind::Confirmation);
        dialogs.answerBox(MessageBox::Answer::Yes);
        window.action(ActionId::OpenItem)->trigger();
        QCOMPARE(opened.size(), 1);

        // A double click opens as the command does.
        opened.clear();
        // The execute bit is removed again, so the double click opens without a question.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // Scrolled into view first, so the node's rectangle lies inside the viewport.
        packageTree(window)->scrollTo(treeModel(window)->indexOf(guide));
        const QRect rect = packageTree(window)->visualRect(treeModel(window)->indexOf(guide));
        QTest::mouseDClick(packageTree(window)->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(opened.size(), 1);
        closeAll(window, dialogs);
    }

    // OpenVerdictFor asks before opening a file with the execute bit or with a .desktop, .sh or
    // .exe extension, in any case; other plain files open at once.
    void openVerdicts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<int>("verdict");
        const int open = int(TreeCommands::OpenVerdict::Open);
        const int ask = int(TreeCommands::OpenVerdict::Ask);
        QTest::newRow("document") << "guide.pdf" << false << open;
        QTest::newRow("source") << "main.c" << false << open;
        QTest::newRow("execute permission") << "guide.pdf" << true << ask;
        QTest::newRow("desktop launcher") << "start.Desktop" << false << ask;
        QTest::newRow("shell script") << "setup.sh" << false << ask;
        QTest::newRow("Windows program") << "setup.EXE" << false << ask;
    }

    void openVerdicts()
    {
        QFETCH(QString, name);
        QFETCH(bool, executable);
        QFETCH(int, verdict);
        const QString path = sourceFile(QStringLiteral("verdict/") + name);
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            permissions |= QFile::ExeOwner;
        QFile::setPermissions(path, permissions);
        QCOMPARE(int(TreeCommands::OpenVerdictFor(path)), verdict);
    }

    // A symbolic link is refused even though it points to a regular file, and so are a folder, a
    // path that does not exist and an empty path.
    void openRefusesWhatIsNoRegularFile()
    {
        const QString target = sourceFile(QStringLiteral("links/real.txt"));
        const QString link = m_env.path(QStringLiteral("src/links/link.txt"));
        QVERIFY(QFile::link(target, link));
        QCOMPARE(TreeCommands::OpenVerdictFor(link), TreeCommands::OpenVerdict::Refuse);
        QCOMPARE(
            TreeCommands::OpenVerdictFor(m_env.path(QStringLiteral("src/links"))), TreeCommands::OpenVerdict::Refuse);
        QCOMPARE(TreeCommands::OpenVerdictFor(m_env.path(QStringLiteral("src/links/none.txt"))),
            TreeCommands::OpenVerdict::Refuse);
        QCOMPARE(TreeCommands::OpenVerdictFor(QString()), TreeCommands::OpenVerdict::Refuse);
    }

    // Checks enabled states after updateActions for no package, a package with nothing selected,
    // the Examples group, a library node, a busy window and no compiler chosen.
    void enabledRulesInTheWindow()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        auto enabled = [&](ActionId id) {
            window.updateActions();
            return window.action(id)->isEnabled();
        };
        QVERIFY(!enabled(ActionId::NewLibrary));
        TLibraryPackage* p = fullPackage(window);
        PackageTreeView* tree = packageTree(window);
        // With nothing selected, only package-wide commands such as New Library are on.
        tree->selectionModel()->clearSelection();
        QVERIFY(enabled(ActionId::NewLibrary));
        QVERIFY(!enabled(ActionId::AddFiles));
        QVERIFY(!enabled(ActionId::Remove));

        // The Examples group takes files and folders, but it cannot itself be removed or opened.
        tree->selectOnly(node(p->ExamplesNode));
        for (ActionId id : { ActionId::AddFiles, ActionId::AddFolder, ActionId::NewFolder })
            QVERIFY(enabled(id));
        QVERIFY(!enabled(ActionId::Remove));
        QVERIFY(!enabled(ActionId::OpenItem));

        TLibrary* core = p->Libraries[0].get();
        tree->selectOnly(node(core->LibraryNode));
        for (ActionId id :
            { ActionId::Rename, ActionId::SetLibraryAlias, ActionId::Remove, ActionId::AddLibDependency })
            QVERIFY(enabled(id));
        QVERIFY(!enabled(ActionId::AddFiles));

        // Busy: only Open and Set Library Alias stay.
        tree->selectOnly(node(p->HelpNode)->child(0));
        window.SetBusy(bmInstall);
        QVERIFY(enabled(ActionId::OpenItem));
        for (ActionId id : { ActionId::Remove, ActionId::Rename, ActionId::NewLibrary, ActionId::InvertSelection })
            QVERIFY(!enabled(id));
        window.SetBusy(bmIdle);

        // Without a compiler only the dependency and alias commands remain.
        const QSignalBlocker blocker(compilerList(window));
        compilerList(window)->setCurrentIndex(-1);
        tree->selectOnly(node(core->LibraryNode));
        QVERIFY(enabled(ActionId::AddLibDependency));
        QVERIFY(enabled(ActionId::SetLibraryAlias));
        QVERIFY(!enabled(ActionId::Rename));
        QVERIFY(!enabled(ActionId::NewLibrary));
        closeAll(window, dialogs);
    }
};

QTEST_MAIN(TestTreeCommands)
#include "tst_treecommands.moc"
