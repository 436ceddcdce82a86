#include "fixtures/FileContents.h"
#include "model/PackagePath.h"
#include "model/PackagePathResolver.h"

#include <QtTest>

using fixtures::touch;

class TestPackagePath : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_work;

private slots:
    // A working folder as a load leaves it, with a second spelling of a name beside the first
    // only where someone put one there by hand; beside it a folder the links lead to.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_work = m_dir.filePath("root/P_0/");
        touch(m_work + "Uses/common.h");
        touch(m_work + "Examples/sub/e.c");
        QVERIFY(QDir().mkpath(m_work + "Help"));
        touch(m_work + "Both/A.c");
        touch(m_work + "Both/a.c");
        touch(m_dir.filePath("outside/secret"));
        QVERIFY(QFile::link(m_dir.filePath("outside"), m_work + "Out"));
        QVERIFY(QFile::link(m_dir.filePath("outside/secret"), m_work + "Uses/link.h"));
        QVERIFY(QFile::link(m_dir.filePath("outside/none"), m_work + "Uses/dangling.h"));
    }

    void resolves_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("resolved");
        const QString w = "/tmp/root/P_vCPIC_0/";
        QTest::newRow("uses file") << ".\\Uses\\a.c" << w + "Uses/a.c";
        QTest::newRow("help folder") << ".\\Help\\" << w + "Help/";
        QTest::newRow("nested example") << ".\\Examples\\Sub\\e.c" << w + "Examples/Sub/e.c";
        QTest::newRow("forward slashes") << "./Uses/a.c" << w + "Uses/a.c";
        QTest::newRow("no dot") << "Uses\\a.c" << w + "Uses/a.c";
        QTest::newRow("climb inside") << ".\\Uses\\..\\Help\\h.pdf" << w + "Help/h.pdf";
        QTest::newRow("doubled separators") << ".\\\\Uses//a.c" << w + "Uses/a.c";
        QTest::newRow("root itself") << ".\\" << w;
        QTest::newRow("dots in names") << ".\\Uses\\..a..\\b" << w + "Uses/..a../b";
        QTest::newRow("escape") << ".\\..\\x" << QString();
        QTest::newRow("escape deep") << ".\\Uses\\..\\..\\..\\home\\u\\.bashrc" << QString();
        QTest::newRow("only dots") << ".." << QString();
        QTest::newRow("absolute") << "/etc/passwd" << QString();
        QTest::newRow("backslash absolute") << "\\etc\\passwd" << QString();
        QTest::newRow("unc") << "\\\\server\\share\\x" << QString();
        QTest::newRow("drive") << "C:\\x.c" << QString();
        QTest::newRow("drive relative") << "c:x.c" << QString();
        QTest::newRow("nul") << QString(".\\Uses\\a") + QChar(0) + QString(".c") << QString();
    }
    void resolves()
    {
        QFETCH(QString, relative);
        QFETCH(QString, resolved);
        QCOMPARE(ResolvePackagePath("/tmp/root/P_vCPIC_0/", relative), resolved);
    }

    void refusesUnusableWorkFolders()
    {
        QCOMPARE(ResolvePackagePath(QString(), ".\\Uses\\a.c"), QString());
        QCOMPARE(ResolvePackagePath("relative/", ".\\Uses\\a.c"), QString());
        QCOMPARE(ResolvePackagePath("/w", ".\\Uses\\a.c"), QStringLiteral("/w/Uses/a.c"));
    }

    void matchesLetterCaseToWhatExists_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("file in other case") << ".\\USES\\COMMON.H"
                                            << "Uses/common.h";
        QTest::newRow("file as spelled") << ".\\Uses\\common.h"
                                         << "Uses/common.h";
        QTest::newRow("group folder in other case") << ".\\help\\h.pdf"
                                                    << "Help/h.pdf";
        QTest::newRow("sub-folder in other case") << ".\\EXAMPLES\\Sub\\f.c"
                                                  << "Examples/sub/f.c";
        QTest::newRow("folder path") << ".\\examples\\SUB\\"
                                     << "Examples/sub/";
        QTest::newRow("new names keep their spelling") << ".\\Examples\\SUB\\New\\X.c"
                                                       << "Examples/sub/New/X.c";
        QTest::newRow("new group folder") << ".\\Other\\y.c"
                                          << "Other/y.c";
        QTest::newRow("spelling that exists wins") << ".\\Both\\a.c"
                                                   << "Both/a.c";
        QTest::newRow("of two, always the same") << ".\\BOTH\\A.C"
                                                 << "Both/A.c";
        QTest::newRow("below a file") << ".\\Uses\\COMMON.H\\x"
                                      << "Uses/common.h/x";
        QTest::newRow("climb inside") << ".\\uses\\..\\HELP\\h.pdf"
                                      << "Help/h.pdf";
        QTest::newRow("climb out") << ".\\USES\\..\\..\\P_0\\Uses\\common.h" << QString();
    }
    void matchesLetterCaseToWhatExists()
    {
        QFETCH(QString, relative);
        QFETCH(QString, resolved);
        QCOMPARE(ResolvePackagePath(m_work, relative), resolved.isNull() ? QString() : m_work + resolved);
    }

    // Nothing in the program makes links in a working folder; one put there leads wherever it
    // points, so no path goes through one or ends in one, in any spelling.
    void refusesLinks_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("linked folder") << ".\\Out\\secret";
        QTest::newRow("linked folder in other case") << ".\\OUT\\SECRET";
        QTest::newRow("linked folder itself") << ".\\out\\";
        QTest::newRow("new file in a linked folder") << ".\\Out\\new.c";
        QTest::newRow("reached by climbing") << ".\\Uses\\..\\Out\\secret";
        QTest::newRow("linked file") << ".\\Uses\\link.h";
        QTest::newRow("linked file in other case") << ".\\USES\\LINK.H";
        QTest::newRow("link to nothing") << ".\\Uses\\Dangling.h";
    }
    void refusesLinks()
    {
        QFETCH(QString, relative);
        QCOMPARE(ResolvePackagePath(m_work, relative), QString());
    }

    // A load hands out names before it creates the files: a later spelling of a name handed out
    // gets the first one, created yet or not.
    void oneResolverKeepsTheFirstSpellingOfNewNames()
    {
        PackagePathResolver paths(m_work);
        QCOMPARE(paths.resolve(".\\Uses\\Fresh.c"), m_work + "Uses/Fresh.c");
        QCOMPARE(paths.resolve(".\\USES\\FRESH.C"), m_work + "Uses/Fresh.c");
        QCOMPARE(paths.resolve(".\\Extra\\a.c"), m_work + "Extra/a.c");
        touch(m_work + "Extra/a.c");
        QCOMPARE(paths.resolve(".\\EXTRA\\A.C"), m_work + "Extra/a.c");
        QCOMPARE(paths.resolve(".\\Uses\\COMMON.H"), m_work + "Uses/common.h");
        QCOMPARE(paths.resolve(".\\Uses\\fresh.C"), m_work + "Uses/Fresh.c");
        // Once a folder is read whole, the choice between two spellings is the same as before.
        QCOMPARE(paths.resolve(".\\Both\\x1.c"), m_work + "Both/x1.c");
        QCOMPARE(paths.resolve(".\\Both\\x2.c"), m_work + "Both/x2.c");
        QCOMPARE(paths.resolve(".\\BOTH\\A.C"), m_work + "Both/A.c");
        QVERIFY(QDir(m_work + "Extra").removeRecursively());
    }

    void nameParts()
    {
        QCOMPARE(PackagePathFileName(".\\Examples\\Sub\\e.c"), QStringLiteral("e.c"));
        QCOMPARE(PackagePathFileName(".\\Help\\"), QString());
        QCOMPARE(PackagePathExtension(".\\Uses\\a.b.QCL"), QStringLiteral(".QCL"));
        QCOMPARE(PackagePathExtension(".\\Uses.d\\noext"), QString());
        QCOMPARE(PackagePathBaseName(".\\Uses\\a.b.QCL"), QStringLiteral("a.b"));
        QCOMPARE(PackagePathBaseName(".\\Uses.d\\noext"), QStringLiteral("noext"));
        QCOMPARE(PackagePathBaseName("/native/dir.x/core.c"), QStringLiteral("core"));
        QCOMPARE(PackagePathFolder(".\\Examples\\Sub\\e.c"), QStringLiteral(".\\Examples\\Sub\\"));
        QCOMPARE(PackagePathFolder(".\\Help\\"), QStringLiteral(".\\Help\\"));
        QCOMPARE(PackagePathFolder("e.c"), QString());
    }
};

QTEST_GUILESS_MAIN(TestPackagePath)
#include "tst_packagepath.moc"
