/*
 * Drives a real MainWindow through scripted dialogs to check how packages are created, saved,
 * opened, validated, renamed, moved, handed over and closed. Each test queues the answers for
 * message boxes and file dialogs in a ScriptedDialogs object before the action that shows them,
 * then checks the open packages, the tree nodes, the shown page, the files on disk and the box
 * texts. The class helpers build packages whose libraries each get a main source file written into
 * the test environment, and init registers the one compiler those packages name. Tests end by
 * clearing Modified or queuing No answers, so that the closing window.close() returns true.
 */
#include "WindowParts.h"
#include "WindowTestSupport.h"
#include "app/MainWindow.h"
#include "app/devices/DeviceSearches.h"
#include "app/devices/DevicesPage.h"
#include "app/devices/SelectByLibraryDialog.h"
#include "app/tree/PackageTree.h"
#include "app/tree/PackageTreeModel.h"
#include "app/tree/PackageTreeView.h"
#include "app/widgets/PackageInfoFields.h"
#include "app/widgets/PageControl.h"
#include "fixtures/FileContents.h"
#include "fixtures/QpkgBuilder.h"
#include "model/LibraryPackage.h"
#include "model/PackageFileReader.h"
#include "platform/InstanceChannel.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QToolBar>
#include <QUrl>
#include <QtTest>
#include <atomic>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <thread>

using fixtures::contents;

using namespace WindowParts;

using namespace WindowTest;

namespace {

// Compiler name that init registers before every test and that newPackage gives every package it
// makes. A package naming a compiler that is not registered is refused on open and on wizard
// hand-over.
const QString kArm = QStringLiteral("vantoC ULTRA for ARM");

// Files may grow no larger than a limit while it lives; a write beyond it fails with EFBIG, as
// a full disk fails with ENOSPC.
struct FileSizeLimit
{
    // Saves the current limits, then lowers only the soft limit. SIGXFSZ is ignored first: its
    // default action ends the process, and while it is ignored an over-limit write fails with
    // EFBIG, which the save can report.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Read before anything changes, so the destructor can put back exactly what was there.
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        // Only rlim_cur changes, and rlim_max stays as saved. This keeps a later raise back to the
        // saved soft limit allowed.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit before the handler. Ignoring stays in force until the old size limit is
    // back, so no write in between can raise the signal with its default action.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    // Zero-initialised. getrlimit fills it in the constructor.
    rlimit saved {};
    // The handler that std::signal returned, put back by the destructor.
    void (*previousHandler)(int) = nullptr;
};

} // namespace

// The main window's packages: their trees, selection, renames and moves, and the package commands.
class TestPackageWindow : public QObject
{
    Q_OBJECT

    AppTestEnvironment m_env;

    // Writes a file of that name under the test environment through writeSourceFile and returns
    // its path, for adding as a library, help or example file.
    QString sourceFile(const QString& name) { return writeSourceFile(m_env, name); }

    // A new package with a compiler and one library per name, each with a main file and a device.
    TLibraryPackage* newPackage(MainWindow& window, const QStringList& libraries = { QStringLiteral("Lib") })
    {
        // Qualified so that it calls the namespace helper. An unqualified name would find this
        // member first and call itself.
        TLibraryPackage* p = WindowTest::newPackage(window, kArm);
        // Callers check the result with QVERIFY, or use it directly when a null would crash the
        // test anyway.
        if (!p)
            return nullptr;
        for (const QString& name : libraries) {
            TLibrary* lib = addLibrary(p, name);
            // The main file is named after the lowered library name, so "Extra" gets "extra.c",
            // which saveCloseAndReopenKeepsTheTree then expects under the library's main file
            // node.
            AddLibraryFileNode(
                node(lib->MainFileNode), sourceFile(name.toLower() + QStringLiteral(".c")), true, nullptr);
            // A device is added so the package passes validation. validationCodes clears Devices
            // to get code 5.
            lib->AddDevice(QStringLiteral("STM32F4"));
        }
        return p;
    }

    // The i-th library node in tree order. Tests compare this order with the order of
    // p->Libraries.
    TreeNode* libraryNode(TLibraryPackage* p, int i) { return node(p->LibrariesNode)->child(i); }

    // The package name a package file holds.
    static QString storedName(const QString& file)
    {
        // Loads the file into a fresh package. Any non-zero load result gives a marker instead, so
        // a compare against an expected name fails with a readable value.
        TLibraryPackage stored;
        PackageFileReader reader(stored);
        return reader.load(file) == 0 ? stored.Name : QStringLiteral("<unreadable>");
    }

private slots:
    // QtTest runs init before every test function. It brings back the single compiler after tests
    // that register none or two.
    void init() { m_env.registerCompilers({ kArm }); }

    // Three NewPackage triggers give "New Package", then the suffixes 1 and 2, and the last one
    // made is current and modified. Once the first is renamed, its base name is free and is
    // proposed again, so the name comes from the names still open rather than from a counter.
    void newPackagesGetUniqueNames()
    {
        MainWindow window;
        window.show();
        for (int i = 0; i < 3; ++i)
            window.action(ActionId::NewPackage)->trigger();
        QStringList names;
        for (TLibraryPackage* p : packages(window).openPackages())
            names.append(p->Name);
        QCOMPARE(names, (QStringList { "New Package", "New Package1", "New Package2" }));
        QCOMPARE(packages(window).currentPackage()->Name, QStringLiteral("New Package2"));
        QVERIFY(packages(window).currentPackage()->Modified);
        QVERIFY(window.action(ActionId::SavePackage)->isEnabled());
        packages(window).openPackages().first()->SetName(QStringLiteral("Renamed"));
        QCOMPARE(packages(window).UniqueNewPackageName(), QStringLiteral("New Package"));
        // Three No answers, one for each modified package that closing the window asks about.
        ScriptedDialogs dialogs;
        for (int i = 0; i < 3; ++i)
            dialogs.answerBox(MessageBox::Answer::No);
        QVERIFY(window.close());
    }

    // Saves a package with two libraries, a dependency, other files, help and examples, closes it,
    // reopens the file and checks the rebuilt tree node by node.
    void saveCloseAndReopenKeepsTheTree()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = newPackage(window, { QStringLiteral("Core"), QStringLiteral("Extra") });
        QVERIFY(p);
        p->SetName(QStringLiteral("RoundTrip"));
        p->SetAuthor(QStringLiteral("Ann"));
        TLibrary* extra = p->Libraries[1].get();
        AddDependencyNode(node(extra->DependencyNode), QStringLiteral("Core"), extra);
        AddLibraryFileNode(node(extra->OtherFilesNode), sourceFile(QStringLiteral("extra.h")), true, extra);
        AddHelpFileNode(node(p->HelpNode), sourceFile(QStringLiteral("guide.pdf")));
        AddExampleFolder(node(p->ExamplesNode), QFileInfo(sourceFile(QStringLiteral("demo/blink.c"))).absolutePath());
        const QString file = m_env.path(QStringLiteral("out/RoundTrip.qpkg"));
        QDir().mkpath(m_env.path(QStringLiteral("out")));

        // The file is queued before SaveAs is triggered. The dialog's proposed file name is the
        // package name.
        dialogs.chooseFiles({ file });
        window.action(ActionId::SaveAs)->trigger();
        QVERIFY(QFileInfo(file).isFile());
        QCOMPARE(dialogs.fileDialogs().last().fileName, QStringLiteral("RoundTrip"));
        QVERIFY(!p->Modified);
        const QString oldFolder = p->WorkFolder;
        // A successful close returns 0, leaves no current package and deletes the package's
        // working folder, which is checked next.
        QCOMPARE(packages(window).ClosePackage(p, true, true), 0);
        QVERIFY(!packages(window).currentPackage());
        QVERIFY(!QFileInfo::exists(oldFolder));

        // Reopening reads the file back into a new package object, q. It starts unmodified, with
        // the package node selected and the general info page shown.
        QCOMPARE(packages(window).OpenPackageFile(file), 0);
        TLibraryPackage* q = packages(window).currentPackage();
        QVERIFY(q);
        QVERIFY(!q->Modified);
        QCOMPARE(q->Author, QStringLiteral("Ann"));
        TreeNode* root = node(q->PackageNode);
        QCOMPARE(root->data->Caption, QStringLiteral("RoundTrip"));
        QCOMPARE(root->data->Kind, nkPackage);
        // Three groups under the package node. Inside "Extra" come the Dependency group ("Core"),
        // the main file group ("extra.c" from newPackage) and the other files group ("extra.h").
        QCOMPARE(captions(root), (QStringList { "Libraries", "Help files", "Examples" }));
        QCOMPARE(captions(root->child(0)), (QStringList { "Core", "Extra" }));
        TreeNode* extraNode = root->child(0)->child(1);
        QCOMPARE(captions(extraNode->child(0)), QStringList { "Core" });
        QCOMPARE(captions(extraNode->child(1)), QStringList { "extra.c" });
        QCOMPARE(extraNode->child(1)->child(0)->data->Kind, nkSourceFile);
        QCOMPARE(captions(extraNode->child(2)), QStringList { "extra.h" });
        QCOMPARE(captions(root->child(1)), QStringList { "guide.pdf" });
        QCOMPARE(captions(root->child(2)), QStringList { "demo" });
        // Example files are stored as relative backslash paths under .\Examples\. The folder keeps
        // its name "demo", and FullPath resolves the stored path to a file that exists.
        QCOMPARE(root->child(2)->child(0)->child(0)->data->Path, QStringLiteral(".\\Examples\\demo\\blink.c"));
        QVERIFY(QFileInfo::exists(q->FullPath(QStringLiteral(".\\Examples\\demo\\blink.c"))));
        QCOMPARE(packageTree(window)->selectedNodes(), QList<TreeNode*> { root });
        QCOMPARE(pages(window)->currentIndex(), int(pgGeneralInfo));

        // The same file again, in other letter case, only makes it current.
        window.action(ActionId::NewPackage)->trigger();
        // The path is matched without regard to letter case. The upper-cased path finds q, so the
        // count stays 2: q plus the new package.
        QCOMPARE(packages(window).OpenPackageFile(file.toUpper()), 0);
        QCOMPARE(packages(window).currentPackage(), q);
        QCOMPARE(packages(window).openPackages().size(), 2);
        // Showing a package in the pages is no edit.
        packageTree(window)->selectOnly(node(q->LibrariesNode));
        packageTree(window)->selectOnly(node(packages(window).openPackages().last()->PackageNode));
        packageTree(window)->selectOnly(node(q->PackageNode));
        QVERIFY(!q->Modified);
        // Only the new package is modified, so there is a single question.
        dialogs.answerBox(MessageBox::Answer::No);
        QVERIFY(window.close());
    }

    void openResultsAndSeveralFiles()
    {
        ScriptedDialogs dialogs;
        QStringList files;
        {
            MainWindow window;
            window.show();
            for (const QString& name : { QStringLiteral("A"), QStringLiteral("B") }) {
                TLibraryPackage* p = newPackage(window);
                p->SetName(name);
                const QString file = m_env.path(name + QStringLiteral(".qpkg"));
                dialogs.chooseFiles({ file });
                // The package has no FileName yet, so this save shows a file dialog, which takes
                // the queued path.
                QCOMPARE(packages(window).SavePackage(p, false), 0);
                files.append(file);
            }
            QVERIFY(window.close());
        }
        QFile bad(m_env.path(QStringLiteral("bad.qpkg")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a package");
        bad.close();

        MainWindow window;
        window.show();
        // Return codes: 1 for a missing file, which shows no box (the box count later is only 2),
        // 2 for unreadable content, and 3 for a compiler that is not installed.
        QCOMPARE(packages(window).OpenPackageFile(m_env.path(QStringLiteral("missing.qpkg"))), 1);
        // Each damaged file says so in a box of its own.
        dialogs.answerBox(MessageBox::Answer::Ok);
        dialogs.answerBox(MessageBox::Answer::Ok);
        QCOMPARE(packages(window).OpenPackageFile(bad.fileName()), 2);
        QVERIFY(packages(window).openPackages().isEmpty());
        // Three files chosen in one dialog open in the chosen order. The bad one is refused in
        // between, and the last good one, A, becomes current.
        dialogs.chooseFiles({ files.at(1), bad.fileName(), files.at(0) });
        window.action(ActionId::OpenPackage)->trigger();
        QVERIFY(dialogs.allAnswered());
        QCOMPARE(dialogs.boxes().size(), 2);
        // Filter string in the description|pattern form, as the dialog receives it.
        QCOMPARE(dialogs.fileDialogs().last().filter, QStringLiteral("Package files (*.qpkg)|*.qpkg"));
        QStringList names;
        for (TLibraryPackage* p : packages(window).openPackages())
            names.append(p->Name);
        QCOMPARE(names, (QStringList { "B", "A" }));
        QCOMPARE(packages(window).currentPackage()->Name, QStringLiteral("A"));
        QVERIFY(window.close());

        // A package whose compiler is not installed here is refused and freed.
        m_env.registerCompilers({});
        MainWindow bare;
        bare.show();
        dialogs.answerBox(MessageBox::Answer::Ok);
        QCOMPARE(packages(bare).OpenPackageFile(files.at(0)), 3);
        QCOMPARE(dialogs.boxes().last().text,
            QStringLiteral("Compiler '") + kArm
                + QStringLiteral("' is not installed on this computer.\r\nCan not load package."));
        QVERIFY(packages(bare).openPackages().isEmpty());
        QVERIFY(!packages(bare).currentPackage());
        QVERIFY(bare.close());
    }

    void openedPackageShowsEveryListInItsGroup()
    {
        // Builds the package file directly with QpkgBuilder, without saving through the window, to
        // check how loading sorts stored files into tree groups.
        fixtures::QpkgContent content;
        content.name = QStringLiteral("Shown");
        content.compiler = kArm;
        fixtures::QpkgContent::Library library;
        library.name = QStringLiteral("Lib");
        library.mainFile = QStringLiteral("a");
        // Four files stored under .\Uses\, with "a" as the main file's base name.
        for (const char* f : { "a.c", "a.h", "b.c", "a.eqcl" })
            library.files.append({ QStringLiteral(".\\Uses\\") + QLatin1String(f), QByteArray("x") });
        library.dependencies.append(QStringLiteral("Other"));
        library.devices.append(QStringLiteral("STM32F4"));
        content.libraries.append(library);
        content.help.append({ QStringLiteral(".\\Help\\guide.chm"), QByteArray("h") });
        content.examples.append({ QStringLiteral(".\\Examples\\Sub\\Deep\\e.c"), QByteArray("e") });
        content.examples.append({ QStringLiteral(".\\Examples\\top.c"), QByteArray("t") });
        const QString file = m_env.path(QStringLiteral("Shown.qpkg"));
        QVERIFY(fixtures::QpkgBuilder::writeFile(file, content.build()));

        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        QCOMPARE(packages(window).OpenPackageFile(file), 0);
        TLibraryPackage* p = packages(window).currentPackage();
        QVERIFY(p);
        QVERIFY(!p->Modified);
        TreeNode* lib = libraryNode(p, 0);
        QCOMPARE(lib->data->Caption, QStringLiteral("Lib"));
        QCOMPARE(captions(lib), (QStringList { "Dependency", "Main Library File", "Other Library Files" }));
        QCOMPARE(captions(lib->child(0)), QStringList { "Other" });
        // A header with the main file's base name belongs with the other files.
        QCOMPARE(captions(lib->child(1)), (QStringList { "a.c", "a.eqcl" }));
        // a.eqcl sits in the main group with the node kind nkCompiledFile, while b.c, which does
        // not share the main base name, goes to the other files.
        QCOMPARE(lib->child(1)->child(1)->data->Kind, nkCompiledFile);
        QCOMPARE(captions(lib->child(2)), (QStringList { "a.h", "b.c" }));
        QCOMPARE(captions(node(p->HelpNode)), QStringList { "guide.chm" });
        TreeNode* examples = node(p->ExamplesNode);
        // .\Examples\Sub\Deep\e.c becomes nested folder nodes Sub and then Deep, with the folder
        // path kept on each node. top.c stays at the top beside Sub.
        QCOMPARE(captions(examples), (QStringList { "Sub", "top.c" }));
        QCOMPARE(examples->child(0)->child(0)->data->Path, QStringLiteral(".\\Examples\\Sub\\Deep"));
        QCOMPARE(examples->child(0)->child(0)->child(0)->data->Path, QStringLiteral(".\\Examples\\Sub\\Deep\\e.c"));
        // After loading, the Libraries group is expanded and each library is collapsed.
        QVERIFY(packageTree(window)->isExpanded(treeModel(window)->indexOf(node(p->LibrariesNode))));
        QVERIFY(!packageTree(window)->isExpanded(treeModel(window)->indexOf(lib)));
        QCOMPARE(packageTree(window)->selectedNodes(), QList<TreeNode*> { node(p->PackageNode) });
        QCOMPARE(packageTree(window)->focusedNode(), node(p->PackageNode));
        QCOMPARE(pages(window)->currentIndex(), int(pgGeneralInfo));
        QVERIFY(window.close());
    }

    // Each row changes one thing on a valid package and names the code and box text
    // ValidatePackage must give. "name:" rows set the name to the text after the prefix.
    void validationCodes_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("valid") << "" << 0 << "";
        QTest::newRow("empty name") << "name:" << 7 << "Package name empty.";
        QTest::newRow("bad name") << "name:a/b" << 6
                                  << "Invalid package name.\r\nPackage name must not contain these characters: '\\', "
                                     "'/', ':', '*', '?', '\"', '<', '>', '|'.";
        QTest::newRow("no library") << "nolib" << 1
                                    << "Can not save empty package.\r\nPackage must contain at least one library "
                                       "before you can save it.";
        QTest::newRow("no alias") << "alias" << 3
                                  << "Can not save library without alias library set.\r\nLibrary must be assigned with "
                                     "an alias name before you can save it.";
        QTest::newRow("no main file")
            << "mainfile" << 4
            << "Can not save empty library.\r\nLibrary must contain at least one library file "
               "before you can save it.";
        QTest::newRow("no device") << "devices" << 5
                                   << "Can not save empty library.\r\nLibrary must have at least one device selected.";
    }

    void validationCodes()
    {
        QFETCH(QString, change);
        QFETCH(int, code);
        QFETCH(QString, message);
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = newPackage(window);
        TLibrary* lib = p->Libraries[0].get();
        // mid(5) drops the "name:" prefix: "name:" gives an empty name and "name:a/b" gives "a/b".
        if (change.startsWith(QLatin1String("name:")))
            p->Name = change.mid(5);
        else if (change == QLatin1String("nolib"))
            p->Libraries.clear();
        else if (change == QLatin1String("alias"))
            lib->Name.clear();
        else if (change == QLatin1String("mainfile"))
            lib->MainFile.clear();
        else if (change == QLatin1String("devices"))
            lib->Devices.clear();
        // Only an invalid package shows a box.
        if (code != 0)
            dialogs.answerBox(MessageBox::Answer::Ok);
        QCOMPARE(packages(window).ValidatePackage(p), code);
        // A valid package shows no box. Either way the log records the validation.
        QCOMPARE(dialogs.boxTexts(), code ? QStringList { message } : QStringList {});
        QVERIFY(logText(window).contains(QStringLiteral("Validating a ") + p->Name + QStringLiteral(" package...")));
        // SavePackage validates before asking for a file: it returns 1, shows the same box (hence
        // the second Ok), opens no file dialog and keeps the package modified.
        if (code != 0) {
            dialogs.answerBox(MessageBox::Answer::Ok);
            QCOMPARE(packages(window).SavePackage(p, false), 1);
            QVERIFY(p->Modified);
            QVERIFY(dialogs.fileDialogs().isEmpty());
        }
        // Cleared so that closing the window asks nothing.
        p->SetModified(false);
        QVERIFY(window.close());
    }

    void saveAsProposesOnlyIdentifiers()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = newPackage(window);
        // The default name "New Package" holds a space, and the dialog keeps the earlier name
        // "previous" rather than proposing it. Names such as "RoundTrip" or "Sensors2" are
        // proposed.
        packages(window).saveDialog().setFileName(QStringLiteral("previous"));
        dialogs.cancelFileDialog();
        // A cancelled dialog makes the save return 1.
        QCOMPARE(packages(window).SavePackage(p, true), 1);
        QCOMPARE(dialogs.fileDialogs().last().fileName, QStringLiteral("previous"));
        // A name typed without the package extension gets it.
        dialogs.chooseFiles({ m_env.path(QStringLiteral("typed")) });
        // "typed" without the extension is saved as "typed.qpkg", and that becomes FileName.
        QCOMPARE(packages(window).SavePackage(p, true), 0);
        QCOMPARE(p->FileName, m_env.path(QStringLiteral("typed.qpkg")));
        QVERIFY(window.close());
    }

    void selectionMakesItsPackageCurrent()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* a = newPackage(window, { QStringLiteral("A1"), QStringLiteral("A2") });
        TLibraryPackage* b = newPackage(window);
        QCOMPARE(packages(window).currentPackage(), b);
        PackageTreeView* tree = packageTree(window);
        // The main file group of library index 1 in package a. Selecting its file makes a the
        // current package in both the command object and the tree model, with CurrentLibrary 1.
        TreeNode* a2main = libraryNode(a, 1)->child(1);
        tree->selectOnly(a2main->child(0));
        QCOMPARE(packages(window).currentPackage(), a);
        QCOMPARE(treeModel(window)->currentPackage(), a);
        QCOMPARE(a->CurrentLibrary, 1);
        // The help group belongs to no library, so CurrentLibrary becomes -1 and the help page
        // shows.
        tree->selectOnly(node(a->HelpNode));
        QCOMPARE(a->CurrentLibrary, -1);
        QCOMPARE(pages(window)->currentIndex(), int(pgHelpFiles));
        QCOMPARE(pages(window)->tabText(pgHelpFiles), QStringLiteral("Help Files"));

        // Several siblings: their captions on the help page.
        tree->selectOnly(libraryNode(a, 0));
        tree->selectionModel()->select(treeModel(window)->indexOf(libraryNode(a, 1)), QItemSelectionModel::Select);
        QCOMPARE(pages(window)->currentIndex(), int(pgHelpFiles));
        QCOMPARE(pages(window)->tabText(pgHelpFiles), QStringLiteral("Selected items:"));
        auto* list = window.findChild<QListWidget*>(QStringLiteral("helpFilesList"));
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QStringLiteral("  A1"));

        // A package without compiler keeps the focus out of its nodes.
        TLibraryPackage* c = nullptr;
        // A package made by the action has no compiler, unlike the ones newPackage makes.
        window.action(ActionId::NewPackage)->trigger();
        c = packages(window).currentPackage();
        dialogs.answerBox(MessageBox::Answer::Ok);
        // focusChanging refuses nodes of a compilerless package except the package node itself,
        // where the compiler is chosen. The message differs when another package is current.
        QVERIFY(!treeActions(window).focusChanging(node(c->LibrariesNode)));
        QCOMPARE(dialogs.boxTexts().last(), QStringLiteral("Select target compiler to continue."));
        QVERIFY(treeActions(window).focusChanging(node(c->PackageNode)));
        packages(window).SetCurrentPackage(a);
        dialogs.answerBox(MessageBox::Answer::Ok);
        QVERIFY(!treeActions(window).focusChanging(node(c->HelpNode)));
        QCOMPARE(dialogs.boxTexts().last(),
            QStringLiteral("Target compiler for this package is not selected.\r\n"
                           "Click on main package node and select target compiler to continue."));
        // The refusal leaves a as the current package.
        QCOMPARE(packages(window).currentPackage(), a);

        // While busy the tree takes no keys: Delete removes nothing and the focus stays.
        QSignalSpy deletes(tree, &PackageTreeView::deletePressed);
        tree->selectOnly(libraryNode(a, 0));
        // While busy, focus changes are refused, and Delete and Down neither emit nor move the
        // selection.
        window.SetBusy(bmRemovingNodes);
        QVERIFY(!treeActions(window).focusChanging(node(a->HelpNode)));
        QTest::keyClick(tree, Qt::Key_Delete);
        QTest::keyClick(tree, Qt::Key_Down);
        QCOMPARE(deletes.count(), 0);
        QCOMPARE(tree->selectedNodes(), QList<TreeNode*> { libraryNode(a, 0) });
        window.SetBusy(bmIdle);
        // a, b and c are all modified, so there are three questions.
        for (int i = 0; i < 3; ++i)
            dialogs.answerBox(MessageBox::Answer::No);
        QVERIFY(window.close());
    }

    void renameOnDisk()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = newPackage(window);
        AddHelpFileNode(node(p->HelpNode), sourceFile(QStringLiteral("a.chm")));
        AddHelpFileNode(node(p->HelpNode), sourceFile(QStringLiteral("b.chm")));
        // absolutePath of Old/Sub/y.c is the Sub folder, and "/.." climbs to Old. The example
        // folder node is "Old", holding "Sub".
        AddExampleFolder(
            node(p->ExamplesNode), QFileInfo(sourceFile(QStringLiteral("Old/Sub/y.c"))).absolutePath() + "/..");
        TreeNode* help = node(p->HelpNode)->child(0);
        PackageTreeModel* model = treeModel(window);
        packageTree(window)->selectOnly(help);
        // Cleared so that the rename is seen to set Modified.
        p->SetModified(false);

        // Renaming through the model changes the caption, the stored path, the entry in HelpFiles
        // and the file in the working folder, while the list keeps its place.
        QVERIFY(model->setData(model->indexOf(help), QStringLiteral("guide.chm")));
        QCOMPARE(help->data->Caption, QStringLiteral("guide.chm"));
        QCOMPARE(help->data->Path, QStringLiteral(".\\Help\\guide.chm"));
        QCOMPARE(p->HelpFiles, (QStringList { ".\\Help\\guide.chm", ".\\Help\\b.chm" }));
        QVERIFY(QFileInfo::exists(p->WorkFolder + QStringLiteral("Help/guide.chm")));
        QVERIFY(!QFileInfo::exists(p->WorkFolder + QStringLiteral("Help/a.chm")));
        QVERIFY(p->Modified);

        // Refused names: a duplicate compared without letter case ("B.CHM" against "b.chm"), a
        // path leaving the folder, and "..".
        const struct
        {
            QString text;
            QString message;
        } refused[] = {
            { QStringLiteral("B.CHM"),
                QStringLiteral("Duplicated node name detected 'B.CHM'! Please choose another one.") },
            { QStringLiteral("../../escape.chm"), QStringLiteral("Invalid file name '../../escape.chm'") },
            { QStringLiteral(".."), QStringLiteral("Invalid file name '..'") },
        };
        // Each refusal shows one box and leaves the caption and the file unchanged.
        for (const auto& r : refused) {
            dialogs.answerBox(MessageBox::Answer::Ok);
            model->setData(model->indexOf(help), r.text);
            QCOMPARE(dialogs.boxTexts().last(), r.message);
            QCOMPARE(help->data->Caption, QStringLiteral("guide.chm"));
            QVERIFY(QFileInfo::exists(p->WorkFolder + QStringLiteral("Help/guide.chm")));
        }

        // A new spelling of the same name renames the file on disk too.
        model->setData(model->indexOf(help), QStringLiteral("Guide.chm"));
        QCOMPARE(help->data->Path, QStringLiteral(".\\Help\\Guide.chm"));
        QCOMPARE(p->HelpFiles, (QStringList { ".\\Help\\Guide.chm", ".\\Help\\b.chm" }));
        // Listing the folder compares exact names. On a file system that ignores letter case,
        // QFileInfo::exists would find both spellings.
        QVERIFY(
            QDir(p->WorkFolder + QStringLiteral("Help")).entryList(QDir::Files).contains(QStringLiteral("Guide.chm")));
        QVERIFY(
            !QDir(p->WorkFolder + QStringLiteral("Help")).entryList(QDir::Files).contains(QStringLiteral("guide.chm")));

        // A folder carries its files and sub-folders along.
        TreeNode* folder = node(p->ExamplesNode)->child(0);
        QCOMPARE(folder->data->Caption, QStringLiteral("Old"));
        packageTree(window)->selectOnly(folder);
        // Renaming a folder rewrites the paths of its descendant nodes and their ExampleFiles
        // entries, and moves the folder on disk.
        model->setData(model->indexOf(folder), QStringLiteral("New"));
        QCOMPARE(folder->data->Path, QStringLiteral(".\\Examples\\New"));
        QCOMPARE(folder->child(0)->data->Path, QStringLiteral(".\\Examples\\New\\Sub"));
        QVERIFY(p->ExampleFiles.contains(QStringLiteral(".\\Examples\\New\\Sub\\y.c")));
        QVERIFY(QFileInfo::exists(p->FullPath(QStringLiteral(".\\Examples\\New\\Sub\\y.c"))));
        // A change of letter case only is still carried out on disk, as the folder listing shows.
        model->setData(model->indexOf(folder), QStringLiteral("NEW"));
        QCOMPARE(folder->data->Path, QStringLiteral(".\\Examples\\NEW"));
        QVERIFY(p->ExampleFiles.contains(QStringLiteral(".\\Examples\\NEW\\Sub\\y.c")));
        QVERIFY(QDir(p->WorkFolder + QStringLiteral("Examples")).entryList(QDir::Dirs).contains(QStringLiteral("NEW")));
        QVERIFY(
            !QDir(p->WorkFolder + QStringLiteral("Examples")).entryList(QDir::Dirs).contains(QStringLiteral("New")));

        // Renaming the main file renames the library's main file.
        TreeNode* mainFile = libraryNode(p, 0)->child(1)->child(0);
        packageTree(window)->selectOnly(mainFile);
        // "core.c" sets MainFile to the base name "core" and rewrites the library's Files entry to
        // .\Uses\core.c.
        model->setData(model->indexOf(mainFile), QStringLiteral("core.c"));
        QCOMPARE(p->Libraries[0]->MainFile, QStringLiteral("core"));
        QCOMPARE(p->Libraries[0]->Files, QStringList { ".\\Uses\\core.c" });
        QVERIFY(QFileInfo::exists(p->WorkFolder + QStringLiteral("Uses/core.c")));
        dialogs.answerBox(MessageBox::Answer::No);
        QVERIFY(window.close());
    }

    void libraryDropKeepsDependencyOrder()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = newPackage(window, { "L0", "L1", "L2" });
        // L1 depends on L0, so moving L0 below L2 would place a library after one that depends on
        // it.
        p->Libraries[1]->Dependencies = QStringList { "L0" };
        // Reads the model's order. Each compare is paired with the tree captions, so model and
        // tree stay in step.
        auto order = [p] {
            QStringList names;
            for (const auto& l : p->Libraries)
                names.append(l->Name);
            return names;
        };
        packageTree(window)->selectOnly(libraryNode(p, 0));
        QCOMPARE(p->CurrentLibrary, 0);

        // No to the dependency question leaves the order unchanged.
        dialogs.answerBox(MessageBox::Answer::No);
        treeActions(window).dropNode(libraryNode(p, 0), libraryNode(p, 2), int(PackageTreeView::DropMode::Below));
        QCOMPARE(dialogs.boxTexts(),
            QStringList { "Library 'L0' is in succeeding libraries dependency list.\r\nMoving this library may cause "
                          "improper compiler behavior.\r\nContinue anyway?" });
        QCOMPARE(order(), (QStringList { "L0", "L1", "L2" }));
        QCOMPARE(captions(node(p->LibrariesNode)), order());

        // After Yes, L0 goes below L2, giving L1, L2, L0. CurrentLibrary follows the moved library
        // from 0 to 2.
        dialogs.answerBox(MessageBox::Answer::Yes);
        treeActions(window).dropNode(libraryNode(p, 0), libraryNode(p, 2), int(PackageTreeView::DropMode::Below));
        QCOMPARE(order(), (QStringList { "L1", "L2", "L0" }));
        QCOMPARE(captions(node(p->LibrariesNode)), order());
        QCOMPARE(p->CurrentLibrary, 2);
        QCOMPARE(GetNodeLibrary(libraryNode(p, 2))->Name, QStringLiteral("L0"));

        // Dropped on a library: before it, no question without a dependency.
        treeActions(window).dropNode(libraryNode(p, 1), libraryNode(p, 0), int(PackageTreeView::DropMode::On));
        QCOMPARE(order(), (QStringList { "L2", "L1", "L0" }));
        QCOMPARE(p->CurrentLibrary, 2);
        QCOMPARE(dialogs.boxes().size(), 2);
        QVERIFY(p->Modified);
        dialogs.answerBox(MessageBox::Answer::No);
        QVERIFY(window.close());
    }

    void closingAsksForEveryModifiedPackage()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* a = newPackage(window);
        a->SetName(QStringLiteral("A"));
        TLibraryPackage* b = newPackage(window);
        b->SetName(QStringLiteral("B"));
        // B is made invalid so that answering Yes to its question fails validation.
        b->Libraries[0]->Devices.clear();

        // Cancel at the first question stops the close, so B is never asked about.
        dialogs.answerBox(MessageBox::Answer::Cancel);
        QVERIFY(!window.close());
        QCOMPARE(dialogs.boxTexts(), QStringList { "Do you want to save changes to 'A' ?" });
        QCOMPARE(packages(window).openPackages().size(), 2);

        // Yes on a package that cannot be saved keeps the window open.
        dialogs.clear();
        dialogs.answerBox(MessageBox::Answer::No);
        dialogs.answerBox(MessageBox::Answer::Yes);
        dialogs.answerBox(MessageBox::Answer::Ok);
        QVERIFY(!window.close());
        QCOMPARE(dialogs.boxTexts().at(1), QStringLiteral("Do you want to save changes to 'B' ?"));
        QVERIFY(dialogs.boxTexts().at(2).startsWith(QStringLiteral("Can not save empty library.")));
        QCOMPARE(packages(window).openPackages().size(), 2);
        QVERIFY(b->Modified);

        // While busy the window stays, without a question.
        window.SetBusy(bmInstall);
        QVERIFY(!window.close());
        window.SetBusy(bmIdle);

        // No to both questions closes everything and deletes the working folders.
        const QString folderA = a->WorkFolder;
        dialogs.clear();
        dialogs.answerBox(MessageBox::Answer::No);
        dialogs.answerBox(MessageBox::Answer::No);
        QVERIFY(window.close());
        QVERIFY(packages(window).openPackages().isEmpty());
        QVERIFY(!packages(window).currentPackage());
        QVERIFY(!QFileInfo::exists(folderA));
    }

    void closePackageChoosesTheNeighbour()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* first = newPackage(window);
        TLibraryPackage* second = newPackage(window);
        TLibraryPackage* third = newPackage(window);
        // Cleared so that closing first asks nothing.
        for (TLibraryPackage* p : { first, second, third })
            p->SetModified(false);
        packageTree(window)->selectOnly(node(first->PackageNode));
        // Closing the first package makes the next one, second, current.
        window.action(ActionId::ClosePackage)->trigger();
        QCOMPARE(packages(window).currentPackage(), second);
        packageTree(window)->selectOnly(node(third->PackageNode));
        third->SetModified(true);
        // Cancel keeps third open and current.
        dialogs.answerBox(MessageBox::Answer::Cancel);
        window.action(ActionId::ClosePackage)->trigger();
        QCOMPARE(packages(window).openPackages().size(), 2);
        QCOMPARE(packages(window).currentPackage(), third);
        // No closes third. With nothing after it, the one before it, second, becomes current.
        dialogs.answerBox(MessageBox::Answer::No);
        window.action(ActionId::ClosePackage)->trigger();
        QCOMPARE(packages(window).currentPackage(), second);
        // Closing the last package leaves no current package and the start page.
        QCOMPARE(packages(window).ClosePackage(second, true, true), 0);
        QVERIFY(!packages(window).currentPackage());
        QCOMPARE(pages(window)->currentIndex(), int(pgStart));
        // A null package returns 1.
        QCOMPARE(packages(window).ClosePackage(nullptr, true, true), 1);
        QVERIFY(window.close());
    }

    // Each row pairs the answer to the save question with how the save fares, the return code and
    // whether the package ends up closed.
    void closingAPackageWithEachAnswer_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("save");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("closed");
        QTest::newRow("cancel") << int(MessageBox::Answer::Cancel) << "" << 1 << false;
        QTest::newRow("no") << int(MessageBox::Answer::No) << "" << 0 << true;
        QTest::newRow("yes, saved") << int(MessageBox::Answer::Yes) << "saved" << 0 << true;
        QTest::newRow("yes, not valid") << int(MessageBox::Answer::Yes) << "invalid" << 1 << false;
        QTest::newRow("yes, not written") << int(MessageBox::Answer::Yes) << "unwritable" << 1 << false;
    }
    void closingAPackageWithEachAnswer()
    {
        QFETCH(int, answer);
        QFETCH(QString, save);
        QFETCH(int, result);
        QFETCH(bool, closed);
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = newPackage(window);
        p->SetName(QStringLiteral("Answered"));
        if (save == QLatin1String("invalid"))
            p->Libraries[0]->Devices.clear();
        const QString folder = p->WorkFolder;
        // The "none" folder is never created, so writing there fails.
        const QString file = m_env.path(save == QLatin1String("unwritable") ? QStringLiteral("none/Answered.qpkg")
                                                                            : QStringLiteral("Answered.qpkg"));
        // Rows share the file path, so a file saved by an earlier row is removed.
        QFile::remove(file);
        // Answers go in the order they are asked: the question, then the file dialog, then the
        // error box.
        dialogs.answerBox(MessageBox::Answer(answer));
        if (save == QLatin1String("saved") || save == QLatin1String("unwritable"))
            dialogs.chooseFiles({ file });
        if (save == QLatin1String("invalid") || save == QLatin1String("unwritable"))
            dialogs.answerBox(MessageBox::Answer::Ok);
        QCOMPARE(packages(window).ClosePackage(p, true, true), result);
        QVERIFY(dialogs.allAnswered());
        QCOMPARE(dialogs.boxTexts().first(), QStringLiteral("Do you want to save changes to 'Answered' ?"));
        QCOMPARE(packages(window).openPackages().isEmpty(), closed);
        // The working folder is deleted only when the package really closes.
        QCOMPARE(QFileInfo::exists(folder), !closed);
        QCOMPARE(QFileInfo::exists(file), save == QLatin1String("saved"));
        // The busy mode is back to idle in every row, failures included.
        QCOMPARE(int(window.BusyMode()), int(bmIdle));
        if (save == QLatin1String("unwritable")) {
            // The reason stays in the box and in the log.
            QVERIFY(dialogs.boxTexts().last().contains(QStringLiteral("Cannot create ")));
            QVERIFY(logText(window).contains(QStringLiteral("Error: Cannot create ")));
        }
        if (closed) {
            QVERIFY(!packages(window).currentPackage());
        } else {
            QCOMPARE(packages(window).currentPackage(), p);
            QVERIFY(p->Modified);
            p->SetModified(false);
        }
        QVERIFY(window.close());
    }

    void failedWriteSaysWhyAndStaysModified()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = newPackage(window);
        const QString file = m_env.path(QStringLiteral("no such folder/x.qpkg"));
        dialogs.chooseFiles({ file });
        dialogs.answerBox(MessageBox::Answer::Ok);
        QCOMPARE(packages(window).SavePackage(p, false), 1);
        QCOMPARE(dialogs.boxTexts().size(), 1);
        // The box names the chosen path, then CRLF, then the reason from the failed file creation,
        // as an error box. The log records it too.
        QVERIFY2(dialogs.boxTexts().first().startsWith(
                     QStringLiteral("Can not save package '") + file + QStringLiteral("'.\r\nCannot create ")),
            qPrintable(dialogs.boxTexts().first()));
        QCOMPARE(dialogs.boxes().first().kind, MessageBox::Kind::Error);
        QVERIFY2(logText(window).contains(QStringLiteral("Error: ")), qPrintable(logText(window)));
        QVERIFY(p->Modified);
        // The failed path is not adopted as FileName, so the next save asks for a file again.
        QVERIFY(p->FileName.isEmpty());
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(window.action(ActionId::SavePackage)->isEnabled());
        p->SetModified(false);
        QVERIFY(window.close());
    }

    void aSaveThatCannotGrowTheFileNamesTheCause()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = newPackage(window);
        const QString big = m_env.path(QStringLiteral("src/manual.pdf"));
        QFile manual(big);
        QVERIFY(manual.open(QIODevice::WriteOnly));
        // 256 KiB (262144 bytes) of help content makes the package far larger than the 64 KiB
        // (65536 bytes) limit set later. The first save runs without a limit.
        manual.write(QByteArray(256 * 1024, 'm'));
        manual.close();
        AddHelpFileNode(node(p->HelpNode), big);
        const QString file = m_env.path(QStringLiteral("limited.qpkg"));
        dialogs.chooseFiles({ file });
        QCOMPARE(packages(window).SavePackage(p, false), 0);
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray before = saved.readAll();
        saved.close();

        // A change so that the second save writes the file again.
        p->SetAuthor(QStringLiteral("Someone Else"));
        dialogs.answerBox(MessageBox::Answer::Ok);
        int result = 0;
        {
            FileSizeLimit limit(64 * 1024);
            result = packages(window).SavePackage(p, false);
        }
        QCOMPARE(result, 1);
        QVERIFY(dialogs.allAnswered());
        const QString text = dialogs.boxTexts().last();
        // The box ends with the system text for EFBIG, not a generic message.
        QVERIFY2(text.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Unknown error")), qPrintable(text));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The earlier file is byte for byte unchanged after the failed save.
        QCOMPARE(saved.readAll(), before);
        QVERIFY(p->Modified);
        p->SetModified(false);
        QVERIFY(window.close());
    }

    // The package file holds Windows-1252 text: a save that would change what the user typed writes
    // nothing and names the field and the characters; what the code page holds is saved as typed.
    void typedTextThePackageFileCannotHold_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message"); // empty: saved
        // Each character that cannot be stored is named once: 'ü' is accepted, and the doubled
        // emoji in the author row appears once.
        QTest::newRow("package name") << "name" << QStringLiteral("übung_日本")
                                      << QStringLiteral("Package name holds characters a package file cannot store: "
                                                        "'日', '本'.");
        QTest::newRow("author") << "author" << QStringLiteral("Zoë 😀 😀")
                                << QStringLiteral("Author holds characters a package file cannot store: '😀'.");
        QTest::newRow("e-mail") << "email" << QStringLiteral("名@example.com")
                                << QStringLiteral("Contact email address holds characters a package file cannot "
                                                  "store: '名'.");
        QTest::newRow("web page") << "web" << QStringLiteral("https://例え.jp/")
                                  << QStringLiteral("Web page holds characters a package file cannot store: '例', "
                                                    "'え'.");
        // '€' is held by the code page and is not named, as the last row confirms, while 'Ω' is
        // refused.
        QTest::newRow("description") << "description" << QStringLiteral("Reads a Ω sensor\r\nfor 5 €")
                                     << QStringLiteral("Package description holds characters a package file cannot "
                                                       "store: 'Ω'.");
        // The library's message also quotes the library name.
        QTest::newRow("library name") << "library" << QStringLiteral("Lib—Ж")
                                      << QStringLiteral("Library name 'Lib—Ж' holds characters a package file "
                                                        "cannot store: 'Ж'.");
        // An empty message means the save succeeds.
        QTest::newRow("the code page's own characters")
            << "description" << QStringLiteral("Zoë, 5 €, “quoted” — ÿ") << QString();
    }

    void typedTextThePackageFileCannotHold()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = newPackage(window);
        const QString file = m_env.path(QStringLiteral("typed.qpkg"));
        dialogs.chooseFiles({ file });
        QCOMPARE(packages(window).SavePackage(p, false), 0);
        // Bytes of the valid first save, to show that a refused save leaves the file untouched.
        const QByteArray before = contents(file);

        if (field == QLatin1String("name"))
            p->SetName(text);
        else if (field == QLatin1String("author"))
            p->SetAuthor(text);
        else if (field == QLatin1String("email"))
            p->SetEmail(text);
        else if (field == QLatin1String("web"))
            p->SetWebPage(text);
        else if (field == QLatin1String("description"))
            p->SetDescription(text);
        else
            p->Libraries[0]->Name = text;
        // Marks every row changed, including the library row, which assigns Name directly.
        p->SetModified(true);
        if (!message.isEmpty())
            dialogs.answerBox(MessageBox::Answer::Ok);
        QCOMPARE(packages(window).SavePackage(p, false), message.isEmpty() ? 0 : 1);
        QVERIFY(dialogs.allAnswered());
        if (message.isEmpty()) {
            TLibraryPackage reopened;
            // Only the code-page row reaches here, and its text comes back unchanged from the
            // file.
            QCOMPARE(reopened.LoadFromFile(file), 0);
            QCOMPARE(reopened.Description, text);
        } else {
            // The box prefixes the message with the package name and CRLF.
            QCOMPARE(dialogs.boxTexts().last(),
                QStringLiteral("Can not save package '") + p->Name + QStringLiteral("'.\r\n") + message);
            QCOMPARE(dialogs.boxes().last().kind, MessageBox::Kind::Error);
            QCOMPARE(contents(file), before);
            QVERIFY(p->Modified);
        }
        p->SetModified(false);
        QVERIFY(window.close());
    }

    void closingSeveralPackagesKeepsTheRefusedOneCurrent()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        QList<TLibraryPackage*> packages;
        for (const QString& name : { QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three") }) {
            packages.append(newPackage(window));
            packages.last()->SetName(name);
        }
        PackageTreeView* tree = packageTree(window);
        // All three package nodes are selected, so one ClosePackage trigger handles all three.
        tree->selectOnly(node(packages.at(0)->PackageNode));
        for (int i = 1; i < 3; ++i)
            tree->selectionModel()->select(
                treeModel(window)->indexOf(node(packages.at(i)->PackageNode)), QItemSelectionModel::Select);
        QCOMPARE(tree->selectedNodes().size(), 3);

        // Answers in order: One gets No, Two gets Cancel, Three gets No. The cancel stops only
        // Two, and Three still closes.
        dialogs.answerBox(MessageBox::Answer::No);
        dialogs.answerBox(MessageBox::Answer::Cancel);
        dialogs.answerBox(MessageBox::Answer::No);
        window.action(ActionId::ClosePackage)->trigger();
        QVERIFY(dialogs.allAnswered());
        // Qualified because the local list named packages hides the helper.
        QCOMPARE(WindowParts::packages(window).openPackages(), QList<TLibraryPackage*> { packages.at(1) });
        QCOMPARE(WindowParts::packages(window).currentPackage(), packages.at(1));
        QCOMPARE(tree->selectedNodes(), QList<TreeNode*> { node(packages.at(1)->PackageNode) });
        QCOMPARE(tree->focusedNode(), node(packages.at(1)->PackageNode));
        packages.at(1)->SetModified(false);
        QVERIFY(window.close());
    }

    void selectionStaysAmongSiblings()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = newPackage(window, { QStringLiteral("L0"), QStringLiteral("L1") });
        PackageTreeView* tree = packageTree(window);
        tree->selectOnly(libraryNode(p, 0));
        // A node from another level is not added beside library 0, while library 1, a sibling, is.
        tree->selectionModel()->select(
            treeModel(window)->indexOf(libraryNode(p, 1)->child(1)->child(0)), QItemSelectionModel::Select);
        QCOMPARE(tree->selectedNodes(), QList<TreeNode*> { libraryNode(p, 0) });
        tree->selectionModel()->select(treeModel(window)->indexOf(libraryNode(p, 1)), QItemSelectionModel::Select);
        QCOMPARE(tree->selectedNodes(), (QList<TreeNode*> { libraryNode(p, 0), libraryNode(p, 1) }));
        p->SetModified(false);
        QVERIFY(window.close());
    }

    void handOverWaitsWhileBusyOrADialogIsOpen()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = newPackage(window);
        p->SetName(QStringLiteral("Waiting"));
        const QString file = m_env.path(QStringLiteral("Waiting.qpkg"));
        dialogs.chooseFiles({ file });
        QCOMPARE(packages(window).SavePackage(p, false), 0);
        // Just saved, so the close asks nothing. The false arguments show no question.
        QCOMPARE(packages(window).ClosePackage(p, false, false), 0);

        window.SetBusy(bmRestore);
        // While busy the files wait. After the wait only one package opens from this list.
        packages(window).OpenFilesWhenIdle({ file, QStringLiteral("ignored") }, false);
        // The wait lets queued timers and events run, and nothing has opened yet.
        QTest::qWait(150);
        QVERIFY(packages(window).openPackages().isEmpty());

        // The busy mode ends while a modal dialog is open: the file still waits for the dialog.
        QDialog modal(&window);
        modal.setWindowModality(Qt::ApplicationModal);
        modal.show();
        QVERIFY(QApplication::activeModalWidget());
        window.SetBusy(bmIdle);
        QTest::qWait(150);
        QVERIFY(packages(window).openPackages().isEmpty());
        modal.close();
        // The file opens later from the event loop, so QTRY polls until it does.
        QTRY_COMPARE(packages(window).openPackages().size(), 1);
        QCOMPARE(packages(window).currentPackage()->FileName, file);
        QVERIFY(window.close());
    }

    void startUpOpensOnlyASingleParameter()
    {
        ScriptedDialogs dialogs;
        QString file;
        {
            MainWindow window;
            window.show();
            TLibraryPackage* p = newPackage(window);
            p->SetName(QStringLiteral("Started"));
            file = m_env.path(QStringLiteral("Started.qpkg"));
            dialogs.chooseFiles({ file });
            QCOMPARE(packages(window).SavePackage(p, false), 0);
            QVERIFY(window.close());
        }
        MainWindow window;
        window.show();
        // No parameter, two parameters and a missing file are each ignored without a box. Only a
        // single existing file opens.
        packages(window).OpenCommandLinePackage({});
        packages(window).OpenCommandLinePackage({ file, file });
        packages(window).OpenCommandLinePackage({ m_env.path(QStringLiteral("missing.qpkg")) });
        QVERIFY(packages(window).openPackages().isEmpty());
        QVERIFY(dialogs.boxes().isEmpty());
        packages(window).OpenCommandLinePackage({ file });
        QCOMPARE(packages(window).openPackages().size(), 1);
        QVERIFY(window.close());
    }

    void wizardPackageWithoutInstalledCompilerIsFreed()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        // The test keeps ownership of the wizard's package. A refused hand-over returns 2, adds
        // nothing and deletes its working folder.
        auto wizard = std::make_unique<TLibraryPackage>();
        wizard->SetName(QStringLiteral("Wiz"));
        wizard->SetCompiler(QStringLiteral("vantoBasic ULTRA for AVR"));
        const QString folder = wizard->WorkFolder;
        dialogs.answerBox(MessageBox::Answer::Ok);
        QCOMPARE(packages(window).AcceptWizardPackage(wizard.get()), 2);
        QVERIFY(dialogs.boxTexts().first().startsWith(QStringLiteral("Compiler 'vantoBasic ULTRA for AVR'")));
        QVERIFY(packages(window).openPackages().isEmpty());
        QVERIFY(!packages(window).currentPackage());
        QVERIFY(!QFileInfo::exists(folder));
        wizard.reset();
        QVERIFY(window.close());
    }

    void compilerChangeDropsTheCompiledFiles()
    {
        const QString pic = QStringLiteral("vantoC ULTRA for PIC");
        // Two compilers are registered for this test only. init restores the single one.
        m_env.registerCompilers({ pic, kArm });
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        window.action(ActionId::NewPackage)->trigger();
        TLibraryPackage* p = packages(window).currentPackage();
        p->SetCompiler(pic);
        // The library name is the first letter of its first file: "a" gets a.c and a.qcl, "b" gets
        // only b.qcl.
        for (const QStringList& files : { QStringList { "a.c", "a.qcl" }, QStringList { "b.qcl" } }) {
            const QString name = files.first().left(1);
            TLibrary* lib = addLibrary(p, name);
            for (const QString& f : files)
                AddLibraryFileNode(node(lib->MainFileNode), sourceFile(f), true, lib);
            lib->AddDevice(QStringLiteral("P16F887"));
        }
        QCOMPARE(captions(libraryNode(p, 0)->child(1)), (QStringList { "a.c", "a.qcl" }));
        p->SetModified(false);

        // Switching to kArm drops the .qcl nodes. a keeps the main file "a", b's main file is
        // emptied because its only file is gone, devices are cleared, the devices page still shows
        // p and the library search list empties.
        p->SetCompiler(kArm);
        QCOMPARE(captions(libraryNode(p, 0)->child(1)), QStringList { "a.c" });
        QCOMPARE(p->Libraries[0]->MainFile, QStringLiteral("a"));
        QVERIFY(captions(libraryNode(p, 1)->child(1)).isEmpty());
        QVERIFY(p->Libraries[1]->MainFile.isEmpty());
        QVERIFY(p->Libraries[0]->Devices.isEmpty());
        QCOMPARE(devicesPage(window)->package(), p);
        QVERIFY(deviceSearches(window)->libraryDialog()->libraryList()->count() == 0);
        QVERIFY(p->Modified);
        p->SetModified(false);
        QVERIFY(window.close());
    }

    void wizardHandOverOwnsTheWorkingFolder()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        auto wizard = std::make_unique<TLibraryPackage>();
        wizard->SetName(QStringLiteral("Wiz"));
        wizard->SetCompiler(kArm);
        // The folder exists before the hand-over. After a successful one it outlives the wizard
        // object and belongs to the opened package until the window closes.
        const QString folder = wizard->WorkFolder;
        QVERIFY(QFileInfo::exists(folder));
        QCOMPARE(packages(window).AcceptWizardPackage(wizard.get()), 0);
        wizard.reset();
        QVERIFY(QFileInfo::exists(folder));
        TLibraryPackage* p = packages(window).currentPackage();
        QCOMPARE(p->Name, QStringLiteral("Wiz"));
        QCOMPARE(p->WorkFolder, folder);
        QVERIFY(p->Modified);
        dialogs.answerBox(MessageBox::Answer::No);
        QVERIFY(window.close());
        QVERIFY(!QFileInfo::exists(folder));
    }

    void droppedPackagesOpenWhenIdle()
    {
        ScriptedDialogs dialogs;
        QString good;
        {
            MainWindow window;
            window.show();
            TLibraryPackage* p = newPackage(window);
            p->SetName(QStringLiteral("Dropped"));
            // The upper-case extension is still taken as a package file.
            good = m_env.path(QStringLiteral("Dropped.QPKG"));
            dialogs.chooseFiles({ good });
            QCOMPARE(packages(window).SavePackage(p, false), 0);
            QVERIFY(window.close());
        }
        QFile bad(m_env.path(QStringLiteral("broken.qpkg")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("xx");
        bad.close();
        // A folder named like a package and a .txt file are filtered out. The broken file passes,
        // because this filter does not read content.
        QDir().mkpath(m_env.path(QStringLiteral("folder.qpkg")));
        const QStringList dropped { sourceFile(QStringLiteral("notes.txt")), m_env.path(QStringLiteral("folder.qpkg")),
            bad.fileName(), good };
        QCOMPARE(PackageCommands::DroppedPackageFiles(dropped), (QStringList { bad.fileName(), good }));

        MainWindow window;
        window.show();
        // Checks that the saved file opens, then closes it so the drop starts with no open
        // packages.
        QCOMPARE(packages(window).OpenPackageFile(good), 0);
        QCOMPARE(packages(window).ClosePackage(packages(window).currentPackage(), false, false), 0);
        // The broken package is dropped twice and refused with a box each time.
        dialogs.answerBox(MessageBox::Answer::Ok);
        dialogs.answerBox(MessageBox::Answer::Ok);
        // While busy, the dropped files wait. The remote URL is not a local file and is skipped.
        window.SetBusy(bmBackup);
        QList<QUrl> urls;
        for (const QString& f : dropped)
            urls.append(QUrl::fromLocalFile(f));
        urls.append(QUrl(QStringLiteral("https://example.com/remote.qpkg")));
        packages(window).OpenDroppedUrls(urls);
        QTest::qWait(20);
        QVERIFY(packages(window).openPackages().isEmpty());
        window.SetBusy(bmIdle);
        QTRY_COMPARE(packages(window).openPackages().size(), 1);
        QCOMPARE(packages(window).currentPackage()->Name, QStringLiteral("Dropped"));
        QCOMPARE(packages(window).ClosePackage(packages(window).currentPackage(), false, false), 0);

        // The same through a drop onto the window, one broken and one good package.
        QMimeData mime;
        mime.setUrls({ QUrl::fromLocalFile(bad.fileName()), QUrl::fromLocalFile(good) });
        // The drag enter must be accepted, or the window would not get the drop.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        QTRY_COMPARE(packages(window).openPackages().size(), 1);
        QCOMPARE(packages(window).currentPackage()->FileName, good);
        QVERIFY(dialogs.allAnswered());
        QVERIFY(window.close());
    }

    // A shortcut or a toolbar button leaves the focus in the name field: a name typed there and not
    // yet applied is applied first, as leaving the field applies it, by every command that reads the package.
    void typedNameCountsForEveryCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("changedBefore");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("answer"); // to the one box expected, -1 for none
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("stillOpen");
        QTest::addColumn<QString>("nameInFile");
        // The typed suffix appears in the question, which shows the name was applied before the
        // question was asked.
        const QString save = QStringLiteral("Do you want to save changes to 'Sensors2' ?");
        const QString none;
        const int yes = int(MessageBox::Answer::Yes);
        const int cancel = int(MessageBox::Answer::Cancel);
        // nameInFile is "Sensors2" only where the command writes the file, and "Sensors" where it
        // does not.
        QTest::newRow("save by Ctrl+S") << "Ctrl+S" << false << "2" << -1 << none << true << "Sensors2";
        QTest::newRow("save of a changed package by the toolbar")
            << "toolbar save" << true << "2" << -1 << none << true << "Sensors2";
        QTest::newRow("save as") << "save as" << false << "2" << -1 << none << true << "Sensors2";
        QTest::newRow("close package") << "close" << false << "2" << yes << save << false << "Sensors2";
        QTest::newRow("exit") << "exit" << false << "2" << yes << save << false << "Sensors2";
        // Cancelling the close applies the typed name but writes nothing, so the file keeps
        // "Sensors".
        QTest::newRow("closing the window, cancelled")
            << "close window" << false << "2" << cancel << save << true << "Sensors";
        QTest::newRow("install") << "install" << false << "2" << cancel
                                 << QStringLiteral("Package must be saved before installation process can be "
                                                   "continued.\r\nDo you want to save changes to 'Sensors2' ?")
                                 << true << "Sensors";
        // These commands do not save, but the typed name is still applied to the package in
        // memory.
        QTest::newRow("new package") << "new package" << false << "2" << -1 << none << true << "Sensors";
        QTest::newRow("drop of another package") << "drop" << false << "2" << -1 << none << true << "Sensors";
        QTest::newRow("hand-over of another package") << "hand-over" << false << "2" << -1 << none << true << "Sensors";
        // "*" is applied as a name, and the save then refuses it with a box. The file keeps
        // "Sensors".
        QTest::newRow("invalid name stays refused by the save")
            << "Ctrl+S" << false << "*" << int(MessageBox::Answer::Ok)
            << QStringLiteral("Invalid package name.\r\nPackage name must not contain these characters: "
                              "'\\', '/', ':', '*', '?', '\"', '<', '>', '|'.")
            << true << "Sensors";
    }
    void typedNameCountsForEveryCommand()
    {
        QFETCH(QString, command);
        QFETCH(bool, changedBefore);
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QFETCH(QString, box);
        QFETCH(bool, stillOpen);
        QFETCH(QString, nameInFile);
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        window.activateWindow();
        // Keyboard shortcuts need the window to be active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // A packer run would end in a box nobody answers.
        packer(window)->setPackerFolder(m_env.path(QStringLiteral("no packer/")));
        TLibraryPackage* p = newPackage(window);
        p->SetName(QStringLiteral("Sensors"));
        packages(window).SetCurrentPackage(p);
        const QString file = m_env.path(QStringLiteral("typed/Sensors.qpkg"));
        // A copy at another path, so a drop or hand-over opens it as a second package beside p.
        const QString other = m_env.path(QStringLiteral("typed/other/Sensors.qpkg"));
        QDir().mkpath(QFileInfo(other).absolutePath());
        QFile::remove(file);
        QFile::remove(other);
        dialogs.chooseFiles({ file });
        QCOMPARE(packages(window).SavePackage(p, false), 0);
        QVERIFY(QFile::copy(file, other));
        // Makes p modified before typing, for the toolbar row.
        if (changedBefore)
            p->SetAuthor(QStringLiteral("Ann"));

        window.ShowPage(pgGeneralInfo);
        QLineEdit* name = generalInfoPage(window)->fields()->packageNameEdit();
        name->setFocus();
        // Moves the cursor to the end without selecting, so the typed text is appended to
        // "Sensors".
        name->end(false);
        QTest::keyClicks(name, typed);
        QCOMPARE(name->text(), QStringLiteral("Sensors") + typed);
        // Typing alone does not change the package name yet.
        QCOMPARE(p->Name, QStringLiteral("Sensors"));
        // Refreshes the enabled state of the actions before the command runs.
        window.updateActions();
        dialogs.clear();
        // -1 means no box is expected, so none is queued.
        if (answer >= 0)
            dialogs.answerBox(MessageBox::Answer(answer));

        if (command == QLatin1String("Ctrl+S")) {
            QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
        } else if (command == QLatin1String("exit")) {
            // Its key, Ctrl+Q, is the platform's: the offscreen platform has none.
            window.findChild<QAction*>(QStringLiteral("exitAction"))->trigger();
        } else if (command == QLatin1String("toolbar save")) {
            QWidget* button = window.findChild<QToolBar*>()->widgetForAction(window.action(ActionId::SavePackage));
            QVERIFY(button && button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
        } else if (command == QLatin1String("save as")) {
            dialogs.chooseFiles({ file });
            window.action(ActionId::SaveAs)->trigger();
            QCOMPARE(dialogs.fileDialogs().last().fileName, QStringLiteral("Sensors2"));
        } else if (command == QLatin1String("close")) {
            window.action(ActionId::ClosePackage)->trigger();
        } else if (command == QLatin1String("close window")) {
            QVERIFY(!window.close());
        } else if (command == QLatin1String("install")) {
            window.action(ActionId::InstallPackage)->trigger();
        } else if (command == QLatin1String("new package")) {
            window.action(ActionId::NewPackage)->trigger();
        } else if (command == QLatin1String("drop")) {
            QMimeData mime;
            mime.setUrls({ QUrl::fromLocalFile(other) });
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&window, &enter);
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&window, &drop);
            QTRY_COMPARE(packages(window).openPackages().size(), 2);
        } else if (command == QLatin1String("hand-over")) {
            InstanceServer server;
            window.AttachInstanceServer(&server);
            emit server.parametersReceived({ other });
            QTRY_COMPARE(packages(window).openPackages().size(), 2);
        }

        QVERIFY(dialogs.allAnswered());
        QCOMPARE(dialogs.boxTexts(), box.isEmpty() ? QStringList() : QStringList { box });
        // Reads the name back from the file on disk.
        QCOMPARE(storedName(file), nameInFile);
        QCOMPARE(packages(window).openPackages().contains(p), stillOpen);
        if (command == QLatin1String("exit"))
            QVERIFY(!window.isVisible());
        // A package that was closed or exited cannot be checked further.
        if (!stillOpen)
            return;
        QCOMPARE(p->Name, QStringLiteral("Sensors") + typed);
        QCOMPARE(node(p->PackageNode)->data->Caption, p->Name);
        // Changed exactly when the file does not hold the package's name.
        QCOMPARE(p->Modified, nameInFile != p->Name);
        closeAll(window, dialogs);
    }

    void handedOverFileOpensInTheRunningWindow()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = newPackage(window);
        p->SetName(QStringLiteral("Handed"));
        const QString file = m_env.path(QStringLiteral("Handed.qpkg"));
        dialogs.chooseFiles({ file });
        QCOMPARE(packages(window).SavePackage(p, false), 0);
        QCOMPARE(packages(window).ClosePackage(p, false, false), 0);

        InstanceServer server;
        const QString name = m_env.path(QStringLiteral("channel"));
        QVERIFY(server.listen(name));
        window.AttachInstanceServer(&server);
        window.showMinimized();
        QTRY_VERIFY(window.isMinimized());
        std::atomic<bool> done { false };
        HandOverResult result;
        // The client runs on its own thread, so this thread's event loop, spun by QTRY_VERIFY, can
        // serve the server's side of the hand-over.
        std::thread client([&] {
            result = HandOverToInstance(name, { file });
            done = true;
        });
        QTRY_VERIFY(done.load());
        client.join();
        QVERIFY(result.tookOver);
        // The server answered 1, and the file then opens in this window.
        QCOMPARE(result.answer, 1);
        QTRY_COMPARE(packages(window).openPackages().size(), 1);
        QCOMPARE(packages(window).currentPackage()->FileName, file);
        // The second start's front request brings the window back.
        QTRY_VERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());

        // A window minimized from maximized comes back maximized.
        window.showMaximized();
        window.showMinimized();
        QTRY_VERIFY(window.isMinimized());
        emit server.comeToFrontRequested();
        QTRY_VERIFY(!window.isMinimized());
        QVERIFY(window.isMaximized());
        QVERIFY(window.close());
    }
};

// Needed because a Q_OBJECT class is declared in this .cpp. The generated moc file is included at
// the end.
QTEST_MAIN(TestPackageWindow)
#include "tst_packagewindow.moc"
