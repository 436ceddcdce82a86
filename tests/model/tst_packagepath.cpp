#include "model/PackagePath.h"

#include <QtTest>

class TestPackagePath : public QObject
{
    Q_OBJECT

private slots:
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
