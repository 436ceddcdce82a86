/*
 * Exercises the package tree helpers against a bare PackageTreeModel, a TLibraryPackage owned by
 * the test and a QTemporaryDir. init builds a fresh package node for each test function and gives
 * the root and its three groups the package pointer, so helpers called on those nodes find the
 * package whose lists and working folder they change. Sources are written under src/ by source()
 * and added from there. The checks then read node captions, the package's lists and the copies
 * under WorkFolder side by side. ScriptedDialogs supplies answers, queued before each call, for
 * the message boxes a helper raises, and records every box it showed.
 */
#include "ScriptedDialogs.h"
#include "app/tree/PackageTree.h"
#include "app/tree/PackageTreeModel.h"
#include "model/CompilerInfo.h"
#include "model/LibraryPackage.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The tree helpers change tree, package lists and working folder together; they need no window.
class TestPackageTree : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Made anew in init; the tester below watches it, which is why cleanup destroys the tester
    // before the model.
    std::unique_ptr<PackageTreeModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    // Owned by the test rather than the tree; node data holds it as a raw pointer, and cleanup
    // frees it only after the model and its nodes are gone.
    std::unique_ptr<TLibraryPackage> m_package;
    // The node CreatePackageNode returns; its children 0, 1 and 2 are the Libraries, Help files
    // and Examples groups, in that order.
    TreeNode* m_root = nullptr;

    // Writes content to src/<name> inside the temporary folder and returns the full path, or an
    // empty string when the file cannot be opened for writing.
    QString source(const QString& name, const QByteArray& content = "x")
    {
        const QString path = m_dir.filePath(QStringLiteral("src/") + name);
        // A name such as demo/inner/two.c needs its folders made before the file can be opened.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(content);
        return path;
    }

    // Adds a TLibrary named Lib to the package, then a library node under the Libraries group
    // captioned with that library's name; the tests reach its Dependency, Main Library File and
    // Other Library Files groups as children 0, 1 and 2.
    TreeNode* library()
    {
        TLibrary* lib = m_package->AddLibrary(QStringLiteral("Lib"));
        TreeNode* node = CreateLibraryNode(m_root->child(0));
        node->data->Caption = lib->Name;
        return node;
    }

    // Captions of the direct children only, in child order.
    static QStringList captions(const TreeNode* node)
    {
        QStringList result;
        for (const auto& child : node->children)
            result.append(child->data->Caption);
        return result;
    }

private slots:
    // Runs before each test function, so each test starts from a package that has only its three
    // empty groups.
    void init()
    {
        // TempRootFolder is set before the package below is constructed.
        TempRootFolder = m_dir.filePath(QStringLiteral("temp/"));
        m_model = std::make_unique<PackageTreeModel>();
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_package = std::make_unique<TLibraryPackage>();
        m_package->SetName(QStringLiteral("Pkg"));
        m_root = CreatePackageNode(m_model.get());
        // CreatePackageNode is given only the model, so the package pointer is stored here in the
        // root and in each group.
        for (TreeNode* n : { m_root, m_root->child(0), m_root->child(1), m_root->child(2) })
            n->data->Package = m_package.get();
        // Starts from an unmodified package, so a test can tell whether a helper marked it; the
        // refusal checks depend on this.
        m_package->SetModified(false);
    }

    void cleanup()
    {
        // Tester first, then the model it watches, then the package the nodes point to.
        m_tester.reset();
        m_model.reset();
        m_package.reset();
    }

    // GetNodeLibrary finds the library from the library node and from its groups, but gives null
    // for the package, Libraries and Help files nodes; CreateLibraryNode returns null for any
    // parent but the Libraries group.
    void packageAndLibraryShape()
    {
        QCOMPARE(m_root->data->Kind, nkPackage);
        QCOMPARE(m_root->data->Hint, QStringLiteral("Single package node."));
        QCOMPARE(captions(m_root), (QStringList { "Libraries", "Help files", "Examples" }));
        // Group paths are stored in the package's relative form, with backslashes and a trailing
        // separator.
        QCOMPARE(m_root->child(2)->data->Path, QStringLiteral(".\\Examples\\"));
        TreeNode* lib = library();
        QCOMPARE(lib->data->Kind, nkLibrary);
        QCOMPARE(captions(lib), (QStringList { "Dependency", "Main Library File", "Other Library Files" }));
        QCOMPARE(lib->child(1)->data->Hint,
            QStringLiteral("Main library file node.\r\nAdd one library (source and binary) file here."));
        QCOMPARE(GetNodeLibrary(lib->child(2)), m_package->Libraries[0].get());
        QCOMPARE(GetNodeLibrary(lib), m_package->Libraries[0].get());
        QVERIFY(!GetNodeLibrary(m_root));
        QVERIFY(!GetNodeLibrary(m_root->child(0)));
        QVERIFY(!GetNodeLibrary(m_root->child(1)));
        QVERIFY(!CreateLibraryNode(m_root->child(1)));
    }

    // MakeUniqueCaption compares a caption with the node's siblings, ignoring case: with NewLib
    // and NewLib1 taken, NewLib2 would come next, but newlib2 holds it, so the result is NewLib3.
    void uniqueCaptions()
    {
        for (const char* caption : { "NewLib", "NewLib1", "newlib2" }) {
            TBasicNodeData* d = AddDataNode(m_root->child(0));
            d->Caption = QString::fromUtf8(caption);
        }
        TreeNode* node = nullptr;
        // The node under test is a fourth sibling; its default caption matches none of the NewLib
        // names, so it plays no part in the search.
        AddDataNode(m_root->child(0), &node);
        QString caption;
        MakeUniqueCaption(node, QStringLiteral("NewLib"), caption);
        QCOMPARE(caption, QStringLiteral("NewLib3"));
        // A node is not compared with itself: the Help files group gets its own caption back
        // unchanged.
        MakeUniqueCaption(m_root->child(1), QStringLiteral("Help files"), caption);
        QCOMPARE(caption, QStringLiteral("Help files"));
    }

    // The Main Library File group takes one source file and compiled files of the same base name;
    // MainFile becomes that base name, and both files are copied into the Uses folder of the
    // working folder.
    void mainFileRules()
    {
        ScriptedDialogs dialogs;
        TreeNode* lib = library();
        TLibrary* l = m_package->Libraries[0].get();
        TreeNode* main = lib->child(1);
        AddLibraryFileNode(main, source("a.c"), true, nullptr);
        AddLibraryFileNode(main, source("a.QCL"), true, nullptr);
        QCOMPARE(captions(main), (QStringList { "a.c", "a.QCL" }));
        // A compiled library file gets a node kind of its own, unlike the source.
        QCOMPARE(main->child(1)->data->Kind, nkCompiledFile);
        QCOMPARE(main->child(1)->data->Path, QStringLiteral(".\\Uses\\a.QCL"));
        QCOMPARE(l->MainFile, QStringLiteral("a"));
        QCOMPARE(l->Files, (QStringList { ".\\Uses\\a.c", ".\\Uses\\a.QCL" }));
        QVERIFY(QFileInfo::exists(m_package->WorkFolder + QStringLiteral("Uses/a.QCL")));
        QVERIFY(m_package->Modified);

        const struct
        {
            const char* file;
            const char* message;
        } refused[] = {
            { "b.c", "Only one source (.c) file allowed per library." },
            { "b.eqcl", "Source and object files must have same names within one library node." },
            { "c.h", "Header files can be added under 'Other Files' section only." },
            { "c.inc", "Include files can be added under 'Other Files' section only." },
        };
        // Each refused file raises one error box, answered by the Ok queued just before it.
        for (const auto& r : refused) {
            dialogs.answerBox(MessageBox::Answer::Ok);
            AddLibraryFileNode(main, source(QString::fromUtf8(r.file)), true, nullptr);
            QCOMPARE(dialogs.boxes().last().kind, MessageBox::Kind::Error);
            QCOMPARE(dialogs.boxes().last().text, QString::fromUtf8(r.message));
        }
        dialogs.answerBox(MessageBox::Answer::Ok);
        // Names are compared without regard to case, so A.c counts as the a.c already listed, and
        // the group keeps its two nodes.
        AddLibraryFileNode(main, source("A.c"), true, nullptr);
        QCOMPARE(dialogs.boxes().last().text, QStringLiteral("File 'A.c' is already in library file list."));
        QCOMPARE(main->childCount(), 2);

        // A header is taken under Other Library Files; it joins Files but leaves MainFile as it
        // was.
        AddLibraryFileNode(lib->child(2), source("c.h"), true, nullptr);
        QCOMPARE(l->MainFile, QStringLiteral("a"));
        QCOMPARE(l->Files.size(), 3);
        // Every queued Ok was used up, one for each box the refusals raised.
        QVERIFY(dialogs.allAnswered());
    }

    // Copying a file that does not exist fails: one box names the full path, and the tree, the
    // library's lists and the Modified flag stay untouched.
    void uncopyableFileIsReportedAndAddsNothing()
    {
        ScriptedDialogs dialogs;
        TreeNode* lib = library();
        const QString missing = m_dir.filePath(QStringLiteral("src/missing.c"));
        dialogs.answerBox(MessageBox::Answer::Ok);
        AddLibraryFileNode(lib->child(1), missing, true, nullptr);
        QCOMPARE(dialogs.boxes().size(), 1);
        QVERIFY(dialogs.boxes().first().text.contains(missing));
        QCOMPARE(lib->child(1)->childCount(), 0);
        QVERIFY(m_package->Libraries[0]->Files.isEmpty());
        QVERIFY(m_package->Libraries[0]->MainFile.isEmpty());
        QVERIFY(!m_package->Modified);
    }

    // Help files are copied into Help/ and listed as .\Help\<name>, and a second name that differs
    // only in case is refused; a dependency is recorded only when added under the Dependency
    // group, and duplicates are found regardless of case.
    void helpFilesAndDependencies()
    {
        ScriptedDialogs dialogs;
        AddHelpFileNode(m_root->child(1), source("guide.chm"));
        QCOMPARE(m_package->HelpFiles, QStringList { ".\\Help\\guide.chm" });
        QVERIFY(QFileInfo::exists(m_package->WorkFolder + QStringLiteral("Help/guide.chm")));
        dialogs.answerBox(MessageBox::Answer::Ok);
        AddHelpFileNode(m_root->child(1), source("GUIDE.chm"));
        QCOMPARE(dialogs.boxes().last().text, QStringLiteral("File 'GUIDE.chm' is already in help file list."));

        TreeNode* lib = library();
        AddDependencyNode(lib->child(0), QStringLiteral("Other"), nullptr);
        // Under the Main Library File group the dependency is not recorded, as the list check
        // below shows.
        AddDependencyNode(lib->child(1), QStringLiteral("Wrong"), nullptr);
        QCOMPARE(m_package->Libraries[0]->Dependencies, QStringList { "Other" });
        dialogs.answerBox(MessageBox::Answer::Ok);
        AddDependencyNode(lib->child(0), QStringLiteral("other"), nullptr);
        QCOMPARE(dialogs.boxes().last().text, QStringLiteral("Library 'other' is already in dependency list."));
        QCOMPARE(lib->child(0)->child(0)->data->Kind, nkDependency);
        QVERIFY(dialogs.allAnswered());
    }

    // AddExampleFileNode also takes a path relative to the Examples folder, in backslash form, for
    // a file already in the working folder; it makes a folder node for each folder on the way and
    // lists only the file in ExampleFiles.
    void examplesBuildTheirFolders()
    {
        TreeNode* examples = m_root->child(2);
        // The file is written straight into the working folder, where the stored path points.
        QDir().mkpath(m_package->WorkFolder + QStringLiteral("Examples/Sub/Deep"));
        QFile f(m_package->WorkFolder + QStringLiteral("Examples/Sub/Deep/e.c"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        AddExampleFileNode(examples, QStringLiteral("Sub\\Deep\\e.c"));
        // No file exists at this path, so nothing is added: Sub keeps Deep as its only child.
        AddExampleFileNode(examples, QStringLiteral("Sub\\missing.c"));
        TreeNode* sub = examples->child(0);
        QCOMPARE(sub->data->Kind, nkExampleFolder);
        QCOMPARE(sub->data->Path, QStringLiteral(".\\Examples\\Sub"));
        QCOMPARE(sub->childCount(), 1);
        TreeNode* deep = sub->child(0);
        QCOMPARE(deep->data->Path, QStringLiteral(".\\Examples\\Sub\\Deep"));
        QCOMPARE(deep->child(0)->data->Path, QStringLiteral(".\\Examples\\Sub\\Deep\\e.c"));
        QCOMPARE(m_package->ExampleFiles, QStringList { ".\\Examples\\Sub\\Deep\\e.c" });

        // A stored path may not climb out of the Examples folder.
        AddExampleFileNode(examples, QStringLiteral("..\\..\\Uses\\x.c"));
        QCOMPARE(examples->childCount(), 1);
    }

    // AddExampleFolder copies a folder tree under Examples and builds a node for each folder and
    // file; adding a folder whose caption is already taken is refused with a box, and the one node
    // remains.
    void exampleFolderFromDisk()
    {
        ScriptedDialogs dialogs;
        source("demo/one.c");
        source("demo/inner/two.c");
        AddExampleFolder(m_root->child(2), m_dir.filePath(QStringLiteral("src/demo")));
        TreeNode* demo = m_root->child(2)->child(0);
        QCOMPARE(demo->data->Caption, QStringLiteral("demo"));
        // The subfolder inner comes before the file one.c in the folder node.
        QCOMPARE(captions(demo), (QStringList { "inner", "one.c" }));
        QCOMPARE(demo->child(0)->child(0)->data->Path, QStringLiteral(".\\Examples\\demo\\inner\\two.c"));
        QVERIFY(QFileInfo::exists(m_package->WorkFolder + QStringLiteral("Examples/demo/inner/two.c")));
        dialogs.answerBox(MessageBox::Answer::Ok);
        AddExampleFolder(m_root->child(2), m_dir.filePath(QStringLiteral("src/demo")));
        QCOMPARE(dialogs.boxes().last().text,
            QStringLiteral("Duplicated node name detected (demo)! Please choose another one."));
        QCOMPARE(m_root->child(2)->childCount(), 1);
    }

    // A name the package file's code page cannot hold would be stored with "?" and could not be
    // unpacked: the file or folder is refused as it is added, and nothing of it enters the package.
    void namesThePackageFileCannotHoldAreRefused_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("box"); // empty: added
        // The box reads 'Can not add file' or 'Can not add folder' with the name, then this text
        // and the characters that cannot be held, each quoted once in order of first appearance.
        const QString cannot = QStringLiteral("\r\nThe name holds characters a package file cannot store: ");
        QTest::newRow("library file") << "library" << QStringLiteral("日本.c")
                                      << QStringLiteral("Can not add file '日本.c'.") + cannot + "'日', '本'.";
        // The name has seven letters but the box lists six, because the letter that repeats at the
        // end is named only once.
        QTest::newRow("help file") << "help" << QStringLiteral("Справка.chm")
                                   << QStringLiteral("Can not add file 'Справка.chm'.") + cannot
                + QStringLiteral("'С', 'п', 'р', 'а', 'в', 'к'.");
        // The emoji takes two UTF-16 code units, yet it is listed as one character.
        QTest::newRow("example file") << "example" << QStringLiteral("demo😀.c")
                                      << QStringLiteral("Can not add file 'demo😀.c'.") + cannot + "'😀'.";
        QTest::newRow("example folder") << "folder" << QStringLiteral("Ωmeter")
                                        << QStringLiteral("Can not add folder 'Ωmeter'.") + cannot + "'Ω'.";
        // Here the folder name is fine, and only the file inside it is refused.
        QTest::newRow("file in an example folder")
            << "folder" << QStringLiteral("meter/Ω.c") << QStringLiteral("Can not add file 'Ω.c'.") + cannot + "'Ω'.";
        // An empty box means the add succeeds; the code page can hold these letters.
        QTest::newRow("the code page's own letters") << "library" << QStringLiteral("Übung_€.c") << QString();
    }

    // Each row's group picks the helper and node: Main Library File for library, Help files for
    // help, and Examples for the example and folder rows.
    void namesThePackageFileCannotHoldAreRefused()
    {
        QFETCH(QString, group);
        QFETCH(QString, name);
        QFETCH(QString, box);
        ScriptedDialogs dialogs;
        // One Ok is queued only when a refusal box is expected; allAnswered then shows that it was
        // used.
        if (!box.isEmpty())
            dialogs.answerBox(MessageBox::Answer::Ok);
        TreeNode* node = nullptr;
        AddResult result = AddResult::Failed;
        if (group == QLatin1String("library")) {
            node = library()->child(1);
            result = AddLibraryFileNode(node, source(name), true, nullptr);
        } else if (group == QLatin1String("help")) {
            node = m_root->child(1);
            result = AddHelpFileNode(node, source(name));
        } else if (group == QLatin1String("example")) {
            node = m_root->child(2);
            result = AddExampleFileNode(node, source(name));
        } else {
            node = m_root->child(2);
            // A folder row without a slash names the folder itself, so a.c is put in it to give
            // the folder something to copy; with a slash, the name already holds a file.
            const QString file = source(name + (name.contains('/') ? QString() : QStringLiteral("/a.c")));
            // The folder copied is the first part of the name, under src/.
            result = AddExampleFolder(node, m_dir.filePath(QStringLiteral("src/") + name.section('/', 0, 0)));
            QVERIFY(!file.isEmpty());
        }
        QVERIFY(dialogs.allAnswered());
        QCOMPARE(dialogs.boxTexts(), box.isEmpty() ? QStringList() : QStringList { box });
        // All three lists are joined, so a refused name must be absent from every one of them.
        const QStringList stored = m_package->HelpFiles + m_package->ExampleFiles
            + (m_package->Libraries.empty() ? QStringList() : m_package->Libraries[0]->Files);
        if (box.isEmpty()) {
            QCOMPARE(result, AddResult::Added);
            // Only the library row is accepted, so its one entry sits in Uses.
            QCOMPARE(stored, QStringList { QStringLiteral(".\\Uses\\") + name });
            return;
        }
        QVERIFY(stored.isEmpty());
        QVERIFY(!m_package->Modified);
        // A refused folder leaves no node; a folder whose only file was refused keeps its own.
        const int folders = group == QLatin1String("folder") && name.contains('/') ? 1 : 0;
        QCOMPARE(node->childCount(), folders);
        if (folders)
            QCOMPARE(node->child(0)->childCount(), 0);
        // Only files are looked for, so an empty folder left in the working folder does not fail
        // the check; the message shows the first stray file.
        QDirIterator files(m_package->WorkFolder, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY2(!files.hasNext(), qPrintable(files.hasNext() ? files.next() : QString()));
    }
};

QTEST_MAIN(TestPackageTree)
#include "tst_packagetree.moc"
