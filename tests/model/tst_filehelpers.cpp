/*
 * Tests the file helpers that the package code relies on: name and path checks that accept both
 * drive-letter and POSIX forms, folder delete, move and copy with their error codes, wildcard
 * folder listing, the per-user temporary root, and path resolution by case or by following links.
 * Each case works inside its own QTemporaryDir, creates files with touch and reads them back with
 * contents. tempRootIsPrivateToTheUser changes HOME and XDG_CACHE_HOME for the whole process and
 * puts them back at its end.
 */
#include "fixtures/FileContents.h"
#include "model/FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using fixtures::contents;
using fixtures::touch;

class TestFileHelpers : public QObject
{
    Q_OBJECT

private slots:
    void isValidFileName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "New Package" << true;
        QTest::newRow("dots") << "a.b.c" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("colon") << "a:b" << false;
        QTest::newRow("bar") << "a|b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("quote") << "a\"b" << false;
        QTest::newRow("star") << "a*" << false;
        QTest::newRow("question") << "a?" << false;
        QTest::newRow("angle") << "<a>" << false;
        QTest::newRow("tab") << "a\tb" << false;
        QTest::newRow("nul") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << false;
    }
    void isValidFileName()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsValidFileName(text), valid);
    }

    void isValidPath_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // A path is valid only in one of three shapes after blanks at both ends are trimmed: drive
        // letter with colon and backslash, UNC prefix, or leading slash. After the shape, ? * :
        // and a slash in a drive path are refused, but | is allowed, unlike in IsValidFileName.
        QTest::newRow("drive") << "C:\\Work\\x" << true;
        QTest::newRow("lower drive") << "c:\\work" << true;
        QTest::newRow("unc") << "\\\\server\\share" << true;
        QTest::newRow("blanks trimmed") << "  C:\\a  " << true;
        QTest::newRow("drive without backslash") << "C:" << false;
        QTest::newRow("drive relative") << "C:x" << false;
        QTest::newRow("relative") << "work\\x" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("question after shape") << "C:\\a?b" << false;
        QTest::newRow("bar after shape") << "C:\\a|b" << true;
        QTest::newRow("slash after drive") << "C:\\a/b" << false;
        QTest::newRow("second colon") << "C:\\a:b" << false;
        QTest::newRow("control") << "C:\\a\x01" << false;
        QTest::newRow("linux") << "/home/user/packages" << true;
        QTest::newRow("linux root") << "/" << true;
        QTest::newRow("linux star") << "/home/*" << false;
        QTest::newRow("linux colon") << "/a:b" << false;
        QTest::newRow("linux bar") << "/a|b" << true;
        QTest::newRow("linux relative") << "home/user" << false;
    }
    void isValidPath()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsValidPath(text), valid);
    }

    void isRelativePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("relative");
        // A path is relative when it starts with none of the absolute markers: a backslash, a
        // drive letter with colon and backslash, $, ~ or /. An empty path is not relative, while a
        // bare C: is.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("backslash") << "\\x" << false;
        QTest::newRow("unc") << "\\\\srv\\s" << false;
        QTest::newRow("drive") << "C:\\x" << false;
        QTest::newRow("lower drive") << "c:\\x" << false;
        QTest::newRow("dollar") << "$x" << false;
        QTest::newRow("tilde") << "~x" << false;
        QTest::newRow("slash") << "/x" << false;
        QTest::newRow("bare name") << "x.c" << true;
        QTest::newRow("drive colon only") << "C:" << true;
        QTest::newRow("folder relative") << "Sub\\x.c" << true;
        QTest::newRow("dot") << ".\\x" << true;
    }
    void isRelativePath()
    {
        QFETCH(QString, path);
        QFETCH(bool, relative);
        QCOMPARE(IsRelativePath(path), relative);
    }

    void deleteFolderRefusesWhatIsNoFolder()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("f.txt");
        touch(file);
        // A plain file, a missing path, an empty path and the root all get
        // FileOpMissingOrSamePath, and the file stays in place.
        QCOMPARE(DeleteFolder(file, 0x14), FileOpMissingOrSamePath);
        QVERIFY(QFile::exists(file));
        QCOMPARE(DeleteFolder(dir.filePath("missing"), 0x14), FileOpMissingOrSamePath);
        QCOMPARE(DeleteFolder(QString(), 0x14), FileOpMissingOrSamePath);
        QCOMPARE(DeleteFolder(QStringLiteral("/"), 0x14), FileOpMissingOrSamePath);
    }

    void deleteFolderRemovesTreeButNotLinkTargets()
    {
        QTemporaryDir dir;
        const QString outside = dir.filePath("outside/keep.txt");
        touch(outside);
        touch(dir.filePath("w/Uses/a.c"));
        // A link inside the tree points to a folder outside it. Deleting the tree must remove only
        // the link, leaving keep.txt.
        QVERIFY(QFile::link(dir.filePath("outside"), dir.filePath("w/link")));
        QCOMPARE(DeleteFolder(dir.filePath("w/"), 0x14), 0);
        QVERIFY(!QFileInfo::exists(dir.filePath("w")));
        QVERIFY(QFile::exists(outside));
    }

    void moveAndCopyRefuseTheSamePath_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("move") << true;
        QTest::newRow("copy") << false;
    }
    void moveAndCopyRefuseTheSamePath()
    {
        QFETCH(bool, move);
        QTemporaryDir dir;
        touch(dir.filePath("a/f"));
        const QString a = dir.filePath("a");
        auto op = move ? MoveFolder : CopyFileOrFolder;
        // Paths are compared after normalising trailing slashes, doubled slashes and ./ segments,
        // so both pairs name the same folder and must be refused before anything is touched.
        QCOMPARE(op(a, a + "/", 0x210), FileOpMissingOrSamePath);
        QCOMPARE(op(a + "//", dir.filePath("./a"), 0x210), FileOpMissingOrSamePath);
        QVERIFY(QFile::exists(dir.filePath("a/f")));
    }

    void caseOnlyRenameReallyMoves()
    {
        QTemporaryDir dir;
        touch(dir.filePath("abc_0/Uses/x.c"), "source");
        // On a case-sensitive file system abc_0 and ABC_0 are different names. The move must leave
        // only the upper-case folder, with the contents intact.
        QCOMPARE(MoveFolder(dir.filePath("abc_0/"), dir.filePath("ABC_0/"), 0x210), 0);
        QCOMPARE(contents(dir.filePath("ABC_0/Uses/x.c")), QByteArray("source"));
        QVERIFY(!QFileInfo::exists(dir.filePath("abc_0")));
    }

    void moveCreatesMissingParents()
    {
        QTemporaryDir dir;
        touch(dir.filePath("from/f"), "1");
        // x/y doesn't exist yet, so the move has to create it.
        QCOMPARE(MoveFolder(dir.filePath("from"), dir.filePath("x/y/to"), 0x210), 0);
        QCOMPARE(contents(dir.filePath("x/y/to/f")), QByteArray("1"));
    }

    void moveFailureIsReportedAndKeepsSource()
    {
        QTemporaryDir dir;
        touch(dir.filePath("a/f"));
        // Moving a folder into itself and moving a missing source both return a positive code, and
        // a/f survives.
        QVERIFY(MoveFolder(dir.filePath("a"), dir.filePath("a/inside"), 0x210) > 0);
        QVERIFY(MoveFolder(dir.filePath("missing"), dir.filePath("b"), 0x210) > 0);
        QVERIFY(QFile::exists(dir.filePath("a/f")));
    }

    void copyOverwritesAndCopiesFolders()
    {
        QTemporaryDir dir;
        touch(dir.filePath("src.txt"), "new");
        touch(dir.filePath("w/Uses/dst.txt"), "old");
        // An existing destination file is overwritten. Copying a folder creates the missing
        // Examples parent and keeps the source.
        QCOMPARE(CopyFileOrFolder(dir.filePath("src.txt"), dir.filePath("w/Uses/dst.txt"), 0x14), 0);
        QCOMPARE(contents(dir.filePath("w/Uses/dst.txt")), QByteArray("new"));

        touch(dir.filePath("ex/sub/e.c"), "e");
        QCOMPARE(CopyFileOrFolder(dir.filePath("ex"), dir.filePath("w/Examples/ex"), 0x14), 0);
        QCOMPARE(contents(dir.filePath("w/Examples/ex/sub/e.c")), QByteArray("e"));
        QVERIFY(QFile::exists(dir.filePath("ex/sub/e.c")));

        // Copying a folder into its own subtree fails and leaves no partial target.
        QVERIFY(CopyFileOrFolder(dir.filePath("ex"), dir.filePath("ex/sub/deeper"), 0x14) > 0);
        QVERIFY(!QFileInfo::exists(dir.filePath("ex/sub/deeper")));
    }

    void listFolderFiles()
    {
        QTemporaryDir dir;
        for (const char* name : { "b.qlk", "A.QLK", "c.Qlk", "notes.txt", ".hidden.qlk" })
            touch(dir.filePath(name));
        QDir(dir.path()).mkdir("sub.qlk");

        QStringList list { "kept" };
        // The pattern ignores case and hidden names are included. New names are appended after
        // what the list already holds, sorted ignoring case, and the return value counts only the
        // added ones: 4 here, since sub.qlk is excluded as a folder.
        QCOMPARE(ListFolderFiles(dir.path(), &list, "*.qlk", faAnyFile & ~faDirectory), 4);
        QCOMPARE(list, QStringList({ "kept", ".hidden.qlk", "A.QLK", "b.qlk", "c.Qlk" }));

        list.clear();
        // Attributes 0 drop both the hidden file and the folder, leaving 3, and a trailing slash
        // on the folder path is accepted.
        QCOMPARE(ListFolderFiles(dir.path() + "/", &list, "*.QLK", 0), 3);
        QCOMPARE(list, QStringList({ "A.QLK", "b.qlk", "c.Qlk" }));

        list.clear();
        // ? matches exactly one character, so .hidden.qlk and notes.txt drop out.
        QCOMPARE(ListFolderFiles(dir.path(), &list, "?.qlk", faAnyFile), 3);
        QCOMPARE(list, QStringList({ "A.QLK", "b.qlk", "c.Qlk" }));
        list.clear();
        // * with faAnyFile returns all six entries, the sub.qlk folder included, but never . or ..
        QCOMPARE(ListFolderFiles(dir.path(), &list, "*", faAnyFile), 6);
        QVERIFY(!list.contains(".") && !list.contains(".."));
        QVERIFY(list.contains("sub.qlk"));

        // A missing folder and a null list each return their own error code instead of a count.
        QCOMPARE(ListFolderFiles(dir.filePath("missing"), &list, "*", faAnyFile), FileOpMissingOrSamePath);
        QCOMPARE(ListFolderFiles(dir.path(), nullptr, "*", faAnyFile), FileOpNoList);
    }

    void tempRootIsPrivateToTheUser()
    {
        QTemporaryDir dir;
        const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
        const QByteArray oldHome = qgetenv("HOME");
        // An absolute XDG_CACHE_HOME is used as the base, and the root is created with mode 0700,
        // so only its owner can read, write or enter it.
        qputenv("XDG_CACHE_HOME", dir.filePath("cache").toUtf8());
        const QString root = GetTempRootFolder();
        QCOMPARE(root, dir.filePath("cache/Qv/Temp/PM/"));
        struct stat info;
        QVERIFY(::stat(QFile::encodeName(root).constData(), &info) == 0);
        QCOMPARE(int(info.st_mode & 0777), 0700);

        // A relative XDG_CACHE_HOME is ignored and HOME/.cache is used instead.
        qputenv("XDG_CACHE_HOME", "relative/cache");
        qputenv("HOME", dir.filePath("home").toUtf8());
        QCOMPARE(GetTempRootFolder(), dir.filePath("home/.cache/Qv/Temp/PM/"));

        // With neither variable set the root is empty, and GetSpecialFolder throws for the common
        // application data folder.
        qunsetenv("XDG_CACHE_HOME");
        qunsetenv("HOME");
        QCOMPARE(GetTempRootFolder(), QString());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, GetSpecialFolder(CSIDL_COMMON_APPDATA));

        // Restore the environment so later cases see the original HOME and cache base.
        qputenv("HOME", oldHome);
        if (!oldCache.isNull())
            qputenv("XDG_CACHE_HOME", oldCache);
    }

    void resolvePathIgnoringCase()
    {
        QTemporaryDir dir;
        touch(dir.filePath("DEFS/P16F84.QLK"));
        // Each existing component is replaced by its spelling on disk, and a trailing slash is
        // kept. If any component is missing, or the path holds a wildcard, the input comes back
        // unchanged, including the parts that do exist.
        QCOMPARE(ResolvePathIgnoringCase(dir.filePath("Defs/p16f84.qlk")), dir.filePath("DEFS/P16F84.QLK"));
        QCOMPARE(ResolvePathIgnoringCase(dir.filePath("Defs/")), dir.filePath("DEFS/"));
        QCOMPARE(ResolvePathIgnoringCase(dir.filePath("Defs/none.qlk")), dir.filePath("Defs/none.qlk"));
        QCOMPARE(ResolvePathIgnoringCase(dir.filePath("Defs/P16F8?.qlk")), dir.filePath("Defs/P16F8?.qlk"));
    }

    // The place a path leads to as the system opens it, or the system's refusal; "@" is the test's
    // folder, which holds "dir/sub", a file "file", the links "to-sub" (to dir/sub), "to-file"
    // and "loop" (to itself).
    void realLocation_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("error");
        QTest::newRow("plain") << "@/dir/sub" << "@/dir/sub" << 0;
        QTest::newRow("missing part kept") << "@/dir/new/deeper" << "@/dir/new/deeper" << 0;
        // to-sub is followed to dir/sub before .. is applied, giving dir, and the missing name new
        // is kept.
        QTest::newRow(".. taken where the link led") << "@/to-sub/../new" << "@/dir/new" << 0;
        QTest::newRow("link to a file at the end") << "@/to-file" << "@/file" << 0;
        // A link ending at a file resolves, but continuing through it with .. fails with ENOTDIR,
        // as does a name after a plain file.
        QTest::newRow("link to a file, then ..") << "@/to-file/../dir" << "" << ENOTDIR;
        QTest::newRow("file, then a name") << "@/file/x" << "" << ENOTDIR;
        // .. after a missing part is not cancelled out on paper: the missing folder can't be
        // entered, so the result is ENOENT.
        QTest::newRow("missing part, then ..") << "@/missing/../dir" << "" << ENOENT;
        QTest::newRow("link loop") << "@/loop/x" << "" << ELOOP;
    }
    void realLocation()
    {
        QFETCH(QString, path);
        QFETCH(QString, location);
        QFETCH(int, error);
        QTemporaryDir dir;
        // The folder as links reach it, should the temporary folder lie behind one.
        const QString root = QDir(dir.path()).canonicalPath();
        QVERIFY(QDir().mkpath(root + QStringLiteral("/dir/sub")));
        touch(root + QStringLiteral("/file"));
        QVERIFY(QFile::link(root + QStringLiteral("/dir/sub"), root + QStringLiteral("/to-sub")));
        QVERIFY(QFile::link(root + QStringLiteral("/file"), root + QStringLiteral("/to-file")));
        // loop points to itself, so any lookup through it hits ELOOP.
        QVERIFY(QFile::link(root + QStringLiteral("/loop"), root + QStringLiteral("/loop")));
        // found starts at -1 so the check confirms that RealLocation writes 0 on success.
        int found = -1;
        // replace edits the fetched copies in place, putting the real root wherever @ appears in
        // both the input and the expected location.
        QCOMPARE(RealLocation(path.replace(QLatin1Char('@'), root), &found), location.replace(QLatin1Char('@'), root));
        QCOMPARE(found, error);
    }
};

QTEST_GUILESS_MAIN(TestFileHelpers)
#include "tst_filehelpers.moc"
