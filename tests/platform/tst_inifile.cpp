/*
 * Qt tests for the INI reader and writer and for the settings file built on it. They check that
 * section and key lookups ignore case and that values are taken literally. Files over the size or
 * line bounds load as empty, and a failed load drops earlier content. Writes refuse line breaks
 * and NUL. Saving creates missing folders and writes through a link to a regular file, while
 * leaving fifos, sockets, directories and devices untouched. Each case writes its input into a
 * QTemporaryDir through the local write helper, or passes bytes to loadData, then checks what the
 * reading side returns; the last case checks how the per-user config path follows XDG_CONFIG_HOME
 * and HOME.
 */
#include "fixtures/SpecialFiles.h"
#include "platform/IniFile.h"
#include "platform/SettingsFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returns the path of the written f.ini, or an empty name if opening fails or fewer bytes were
// written, so a broken setup shows up as a failed load.
QString write(const QTemporaryDir& dir, const QByteArray& data)
{
    const QString fileName = dir.filePath("f.ini");
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        return QString();
    return fileName;
}

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void readsWithWindowsSemantics()
    {
        QTemporaryDir dir;
        IniFile ini;
        // One file combines CRLF endings, a leading comment line and a value with blanks around
        // it.
        QVERIFY(ini.load(write(dir,
            "; comment\r\n"
            "[PackageCount]\r\n"
            "Value= 3 \r\n"
            "[Packages]\r\n"
            "Package1=\"Quoted Name\"\r\n"
            "package2=C:\\Lib\\n\\t\r\n"
            "Package3=a=b;c\r\n")));
        QVERIFY(ini.hasSection("packagecount"));
        // Section and key names match in any case, and the blanks around 3 do not stop it parsing
        // as an integer.
        QCOMPARE(ini.ReadInteger("PACKAGECOUNT", "value", 0), 3);
        // Surrounding double quotes are stripped from the value.
        QCOMPARE(ini.ReadString("Packages", "PACKAGE1", QString()), QStringLiteral("Quoted Name"));
        // No escapes: a backslash is an ordinary character.
        QCOMPARE(ini.ReadString("Packages", "Package2", QString()), QStringLiteral("C:\\Lib\\n\\t"));
        // Only the first '=' splits key from value, and the ';' after it stays as text instead of
        // starting a comment.
        QCOMPARE(ini.ReadString("Packages", "Package3", QString()), QStringLiteral("a=b;c"));
        QVERIFY(ini.hasKey("packages", "package3"));
        QVERIFY(!ini.hasKey("Packages", "Package4"));
        QCOMPARE(ini.ReadString("Packages", "Package4", "none"), QStringLiteral("none"));
        // A value that is not a number gives the default rather than zero.
        QCOMPARE(ini.ReadInteger("Packages", "Package1", -1), -1);
    }

    // Whatever the file holds, it either parses within the bounds or reads as empty.
    void filesOutsideTheBoundsReadAsEmpty_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("loads");
        const QByteArray head = "[PackageCount]\nValue=1\n";
        // Exactly kMaxFileSize bytes loads and one byte more does not, so the size bound is
        // inclusive.
        QTest::newRow("one byte over the size")
            << head + QByteArray(IniFile::kMaxFileSize - head.size() + 1, ' ') << false;
        QTest::newRow("at the size") << head + QByteArray(IniFile::kMaxFileSize - head.size(), ' ') << true;
        QTest::newRow("too many lines") << head + QByteArray(IniFile::kMaxLines, '\n') << false;
        // Each section a map of its own: within the size bound, far beyond the lines.
        QByteArray sections = head;
        for (qint64 i = 0; i < IniFile::kMaxLines; ++i)
            sections += "[s" + QByteArray::number(i) + "]\n";
        QTest::newRow("many short sections") << sections << false;
        // head already holds two line breaks. kMaxLines - 2 more makes exactly kMaxLines and still
        // loads, while the earlier row with kMaxLines extra does not.
        QTest::newRow("lines at the bound") << head + QByteArray(IniFile::kMaxLines - 2, '\n') << true;
        // No file is written for this row: the test slot uses a name that does not exist in the
        // empty directory.
        QTest::newRow("missing") << QByteArray() << false;
    }
    void filesOutsideTheBoundsReadAsEmpty()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, loads);
        QTemporaryDir dir;
        const QString fileName
            = QTest::currentDataTag() == QByteArray("missing") ? dir.filePath("none.ini") : write(dir, data);
        IniFile ini;
        QCOMPARE(ini.load(fileName), loads);
        // A rejected file reads as empty, so the lookup falls back to the default 0.
        QCOMPARE(ini.ReadInteger("PackageCount", "Value", 0), loads ? 1 : 0);
        QCOMPARE(ini.hasSection("PackageCount"), loads);
    }

    void aFailedLoadForgetsThePreviousFile()
    {
        QTemporaryDir dir;
        IniFile ini;
        QVERIFY(ini.load(write(dir, "[A]\nk=v\n")));
        // The failed load clears section A instead of keeping the earlier content.
        QVERIFY(!ini.load(dir.filePath("missing.ini")));
        QVERIFY(!ini.hasSection("A"));
        // loadData replaces the content just as load does, so B arrives without A.
        QVERIFY(ini.loadData("[B]\nk=w\n"));
        QVERIFY(!ini.hasSection("A"));
        QCOMPARE(ini.ReadString("B", "K", QString()), QStringLiteral("w"));
    }

    void writesRefuseLineBreaks()
    {
        IniFile ini;
        QVERIFY(ini.WriteString("S", "a", "one"));
        // The line break would let the value slip a second key, c=three, into the written text.
        // The whole write is refused and b is not stored either.
        QVERIFY(!ini.WriteString("S", "b", "two\nc=three"));
        QVERIFY(!ini.WriteString("S", "b", "two\rc=three"));
        QVERIFY(!ini.WriteString("S", "b", QString("x") + QChar(0) + "y"));
        QByteArray text;
        // toText serialises the content to bytes, which a fresh reader parses back.
        QVERIFY(ini.toText(text));
        IniFile again;
        QVERIFY(again.loadData(text));
        QCOMPARE(again.ReadString("s", "A", QString()), QStringLiteral("one"));
        QVERIFY(!again.hasKey("S", "b"));
        QVERIFY(!again.hasKey("S", "c"));
        // EraseSection removes the section even when it is named in another case.
        again.EraseSection("s");
        QVERIFY(!again.hasSection("S"));
    }

    void settingsRoundTrip()
    {
        QTemporaryDir dir;
        // The subfolders do not exist yet, so save must create them.
        const QString fileName = dir.filePath("sub/folder/settings.ini");
        SettingsFile settings;
        settings.WriteBool("Package Manager", "ViewLog1.Checked", true);
        settings.WriteInteger("Package Manager", "Panel8.Width", 240);
        QVERIFY(settings.WriteString("Package Manager", "OpenDialog1.InitialDir", "/home/u/Packages"));
        QVERIFY(settings.save(fileName));

        SettingsFile read;
        QVERIFY(read.load(fileName));
        QCOMPARE(read.ReadBool("package manager", "viewlog1.checked", false), true);
        QCOMPARE(read.ReadInteger("Package Manager", "Panel8.Width", 0), 240);
        QCOMPARE(read.ReadString("Package Manager", "OpenDialog1.InitialDir", QString()),
            QStringLiteral("/home/u/Packages"));
    }

    // Whatever sits at the name instead of a file is not waited on, not read and not replaced.
    void specialFilesReadAsMissingAndAreKept_data()
    {
        QTest::addColumn<fixtures::SpecialFile>("kind");
        // saveTried is false only for the device link, where no save is attempted.
        QTest::addColumn<bool>("saveTried");
        QTest::newRow("fifo") << fixtures::SpecialFile::Fifo << true;
        QTest::newRow("directory") << fixtures::SpecialFile::Directory << true;
        QTest::newRow("socket") << fixtures::SpecialFile::Socket << true;
        QTest::newRow("link to a fifo") << fixtures::SpecialFile::LinkToFifo << true;
        QTest::newRow("link to /dev/zero") << fixtures::SpecialFile::LinkToDevice << false;
    }
    void specialFilesReadAsMissingAndAreKept()
    {
        QFETCH(fixtures::SpecialFile, kind);
        QFETCH(bool, saveTried);
        QTemporaryDir dir;
        const QString fileName = dir.filePath("settings.ini");
        QVERIFY(fixtures::makeSpecialFile(kind, fileName));
        // Identities taken before the test are compared after it, so neither the special file nor
        // the link target may be touched.
        const QByteArray before = fixtures::fileIdentity(fileName);
        const QByteArray targetBefore = fixtures::fileIdentity(fileName + ".target");

        SettingsFile settings;
        QVERIFY(!settings.load(fileName));
        QVERIFY(!settings.hasSection("ShowToolTip"));
        if (saveTried) {
            settings.WriteBool("ShowToolTip", "ShowOnStartup", false);
            QVERIFY(!settings.save(fileName));
            // The refusal names its cause in errorString.
            QVERIFY2(settings.errorString().contains("not a regular file"), qPrintable(settings.errorString()));
        }
        QCOMPARE(fixtures::fileIdentity(fileName), before);
        QCOMPARE(fixtures::fileIdentity(fileName + ".target"), targetBefore);
        // Only the special file remains, plus its .target for the fifo link, so no temporary or
        // replacement file was left behind.
        QCOMPARE(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden).size(),
            kind == fixtures::SpecialFile::LinkToFifo ? 2 : 1);
    }

    // A settings file kept elsewhere and linked to is read and written where it is.
    void settingsAreSavedThroughALinkToAFile()
    {
        QTemporaryDir dir;
        const QString real = dir.filePath("kept/settings.ini");
        QVERIFY(QDir().mkpath(dir.filePath("kept")));
        QFile file(real);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[S]\nk=old\n");
        file.close();
        const QString link = dir.filePath("settings.ini");
        // settings.ini is created as a link to the real file in kept.
        QVERIFY(QFile::link(real, link));
        const QByteArray linkBefore = fixtures::fileIdentity(link);

        SettingsFile settings;
        QVERIFY(settings.load(link));
        QCOMPARE(settings.ReadString("S", "k", QString()), QStringLiteral("old"));
        QVERIFY(settings.WriteString("S", "k", "new"));
        QVERIFY2(settings.save(link), qPrintable(settings.errorString()));
        // The link itself is unchanged, so the save wrote through it to the real file instead of
        // replacing the link.
        QCOMPARE(fixtures::fileIdentity(link), linkBefore);
        SettingsFile read;
        QVERIFY(read.load(real));
        QCOMPARE(read.ReadString("S", "k", QString()), QStringLiteral("new"));
    }

    // Truth values are read from text: yes, y and true in any case give true, while n and false
    // give false. Anything else, including 1 and an empty value, returns the default.
    void settingsTruthValues_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("value");
        QTest::newRow("yes") << QByteArray("yes") << false << true;
        QTest::newRow("Y") << QByteArray("Y") << false << true;
        QTest::newRow("True") << QByteArray("True") << false << true;
        QTest::newRow("n") << QByteArray("n") << true << false;
        QTest::newRow("FALSE") << QByteArray("FALSE") << true << false;
        QTest::newRow("1 is neither") << QByteArray("1") << false << false;
        QTest::newRow("empty is neither") << QByteArray("") << true << true;
    }
    void settingsTruthValues()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, defaultValue);
        QFETCH(bool, value);
        SettingsFile settings;
        QVERIFY(settings.loadData("[S]\nk=" + text + "\n"));
        QCOMPARE(settings.ReadBool("S", "k", defaultValue), value);
    }

    void configFilesFollowTheEnvironment()
    {
        // The variables are process-wide, so they are saved here and restored at the end to keep
        // them from leaking into later tests.
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("XDG_CONFIG_HOME", "/cfg");
        // An absolute XDG_CONFIG_HOME is used directly as the config root.
        QCOMPARE(IniFile::userConfigFile("Tessmark/x.ini"), QStringLiteral("/cfg/Tessmark/x.ini"));
        QCOMPARE(SettingsFile::defaultFileName(), QStringLiteral("/cfg/Tessmark/Package Manager/settings.ini"));
        // A relative XDG_CONFIG_HOME is ignored, and the path falls back to .config under HOME.
        qputenv("XDG_CONFIG_HOME", "relative");
        qputenv("HOME", "/home/u");
        QCOMPARE(IniFile::userConfigFile("Tessmark/x.ini"), QStringLiteral("/home/u/.config/Tessmark/x.ini"));
        qputenv("HOME", "also-relative");
        // With neither variable absolute there is no usable location, and the result is empty.
        QCOMPARE(IniFile::userConfigFile("Tessmark/x.ini"), QString());
        qputenv("HOME", oldHome);
        // isNull tells an unset variable from an empty one, so a variable that was unset before is
        // unset again rather than left empty.
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
