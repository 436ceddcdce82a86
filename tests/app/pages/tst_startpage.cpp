/*
 * Qt Test suite that drives the package manager's main window and its helpers: the recent-package
 * list and its menu captions, the start page's HTML snippets and link filtering, settings file
 * parsing, what survives a restart, the status bar panels, the About box, the tips dialog and the
 * start page's layout. Before each slot, init registers the fake ARM compiler; after it, cleanup
 * points SettingsFile back at the environment's own file, so a redirect made by persistentSettings
 * lasts only for one test. Window tests build package files with packageFile, let ScriptedDialogs
 * answer dialogs and finish with WindowTest::closeAll. whenModal queues a callback before the call
 * that opens a modal dialog and blocks.
 */
#include "AppTestEnvironment.h"
#include "ScriptedDialogs.h"
#include "WindowParts.h"
#include "WindowTestSupport.h"
#include "app/AboutBox.h"
#include "app/MainWindow.h"
#include "app/RecentPackageList.h"
#include "app/TipOfDayDialog.h"
#include "app/pages/GeneralInfoPage.h"
#include "app/pages/StartPage.h"
#include "app/pages/StartPageTexts.h"
#include "app/widgets/PackageInfoFields.h"
#include "app/widgets/PageControl.h"
#include "app/widgets/RichText.h"
#include "fixtures/QpkgBuilder.h"
#include "model/LibraryPackage.h"
#include "platform/SettingsFile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>
#include <functional>

using namespace WindowParts;

namespace {

// A web address as the window reads it from the user's settings file.
QString settingsWebAddress(const QString& key)
{
    // Loads whatever file the location currently points to, so after persistentSettings it reads
    // that test's own links; the result is the value the window would use for the same key.
    SettingsFile settings;
    settings.load(SettingsFile::location().fileName);
    return StartPageTexts::webAddress(settings, key);
}

// The compiler name is registered in init and written into every package from packageFile; the
// status bar test expects it verbatim after "Target compiler: ".
const QString kArm = QStringLiteral("vantoC ULTRA for ARM");

// Menu texts in order, so the recent-package menu can be compared as a plain string list.
QStringList itemCaptions(const QMenu* menu)
{
    QStringList captions;
    for (const QAction* a : menu->actions())
        captions.append(a->text());
    return captions;
}

// Runs f on the next modal dialog once it is open; gives up after a few hundred event rounds.
void whenModal(std::function<void(QWidget*)> f, int triesLeft = 500)
{
    // A zero-delay timer runs inside the modal dialog's own event loop, so the callback fires
    // after the caller has entered the blocking call. Each round without a modal widget queues
    // itself again with one try fewer. When no tries are left, QVERIFY records the failure and
    // returns from the lambda without calling f.
    QTimer::singleShot(0, [f, triesLeft] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && triesLeft > 0) {
            whenModal(f, triesLeft - 1);
            return;
        }
        QVERIFY(modal);
        f(modal);
    });
}

} // namespace

// Catches the web pages the program asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Routes QDesktopServices::openUrl for these three schemes to the slot open, so no browser is
    // launched. The slot is called by name, so the string must match it.
    UrlCatcher()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
    }
    // Removes the same three handlers so that later tests are not routed to a destroyed object.
    ~UrlCatcher() override
    {
        for (const char* scheme : { "http", "https", "file" })
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Every URL handed to open, in arrival order; webLinksOpenOnlyWebPages compares the whole
    // list.
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// The start page, the recent packages, the status bar, the settings file, the tips and the About box.
class TestStartPage : public QObject
{
    Q_OBJECT

    AppTestEnvironment m_env;

    // A package file of the fake ARM compiler, named by its file name.
    QString packageFile(const QString& name)
    {
        // The package name is the file's base name ("Alpha.qpkg" gives "Alpha"). There is one
        // library with one source file and one device, built for the registered compiler.
        fixtures::QpkgContent content;
        content.name = QFileInfo(name).completeBaseName();
        content.compiler = kArm;
        content.libraries.append({ QStringLiteral("Lib"), QStringLiteral("lib"), {},
            { { QStringLiteral(".\\Uses\\lib.c"), "int x;\n" } }, { QStringLiteral("STM32F4") } });
        // Files go under packages/ in the test environment. When the write fails, an empty path is
        // returned, and the caller passes that on.
        const QString path = m_env.path(QStringLiteral("packages/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!fixtures::QpkgBuilder::writeFile(path, content.build(3)))
            return QString();
        return path;
    }

    // Settings that one window writes and the next reads, in a file of the test's own.
    QString persistentSettings(const QByteArray& text = QByteArray())
    {
        // Each call uses the same file and truncates it. ShowOnStartup=False comes first so the
        // tips dialog does not open when the window starts and block the test; extra sections are
        // appended after it.
        const QString file = m_env.path(QStringLiteral("persist/settings.ini"));
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write("[ShowToolTip]\nShowOnStartup=False\n" + text);
        f.close();
        // SettingsFile reads and writes this file from now until cleanup restores the
        // environment's file.
        SettingsFile::setLocation({ file, true });
        return file;
    }

private slots:
    // Runs before every test slot, so each window finds the ARM compiler.
    void init() { m_env.registerCompilers({ kArm }); }
    // Runs after every test slot and undoes any location set by persistentSettings.
    void cleanup() { SettingsFile::setLocation({ m_env.settingsFile(), false }); }

    void recentList_data();
    void recentList();
    void menuCaptions_data();
    void menuCaptions();
    void entryTexts();
    void webAddresses_data();
    void webAddresses();
    void settingsFileValues();
    void openingFeedsRecentMenuAndStartPage();
    void missingAndForeignRecentEntriesOpenNothing();
    void recentListSurvivesRestart();
    void windowSettingsSurviveRestart();
    void statusBarPanels();
    void aboutBoxAndTips();
    void tipsShownAtFirstStartWhenWanted();
    void webLinksOpenOnlyWebPages();
    void startPageOffWhenOnlyTabLeavesNoPage();
};

void TestStartPage::recentList_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("expected");
    // Paths are added in order and read back newest first.
    QTest::newRow("newest first") << QStringList { "/a", "/b", "/c" } << QStringList { "/c", "/b", "/a" };
    QTest::newRow("again goes to the top") << QStringList { "/a", "/b", "/a" } << QStringList { "/a", "/b" };
    QTest::newRow("letter case tells files apart") << QStringList { "/a", "/A" } << QStringList { "/A", "/a" };
    // An empty path, a path of spaces and a path containing a line break are not added, so only
    // "/a" is left.
    QTest::newRow("unusable paths refused") << QStringList { "/a", "", "  ", "/x\n/y" } << QStringList { "/a" };
    // Eleven paths, /p0 to /p10, are added oldest first. The list keeps ten, /p10 down to /p1, and
    // /p0 falls off.
    QStringList eleven;
    QStringList tenNewest;
    for (int i = 0; i < 11; ++i)
        eleven.append(QStringLiteral("/p%1").arg(i));
    for (int i = 10; i > 0; --i)
        tenNewest.append(QStringLiteral("/p%1").arg(i));
    QTest::newRow("eleventh drops the oldest") << eleven << tenNewest;
}

void TestStartPage::recentList()
{
    QFETCH(QStringList, added);
    QFETCH(QStringList, expected);
    RecentPackageList list;
    for (const QString& path : added)
        list.add(path);
    QCOMPARE(list.items(), expected);

    // What a settings file holds comes back in the same order, bounded the same way.
    SettingsFile settings;
    // The round trip uses an in-memory SettingsFile that was never loaded from disk, so it checks
    // save and load only against each other.
    list.save(settings);
    RecentPackageList loaded;
    loaded.load(settings);
    QCOMPARE(loaded.items(), expected);
}

void TestStartPage::menuCaptions_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("caption");
    // The index becomes the caption's keyboard mnemonic, "&0." for the first entry.
    QTest::newRow("first is 0") << 0 << "/home/ann/a.qpkg"
                                << "&0. /home/ann/a.qpkg";
    // A single ampersand in the path is doubled so that the menu shows it literally instead of
    // taking it as an accelerator.
    QTest::newRow("ampersand shows as itself") << 9 << "/data/R&D/b.qpkg"
                                               << "&9. /data/R&&D/b.qpkg";
}

void TestStartPage::menuCaptions()
{
    QFETCH(int, index);
    QFETCH(QString, path);
    QFETCH(QString, caption);
    QCOMPARE(RecentPackageList::menuCaption(index, path), caption);
}

void TestStartPage::entryTexts()
{
    using namespace StartPageTexts;
    // These are whole-string comparisons, so any change to colour, face, size or spacing in the
    // helpers fails here.
    QCOMPARE(missingLocationHtml(),
        QStringLiteral(
            "<FONT color=\"#FF0000\"><B><FONT face=\"Tahoma\" size = \"10\">Project name not valid or project "
            "does not exist</FONT></B></FONT>"));
    QCOMPARE(missingDateHtml(),
        QStringLiteral("<FONT color=\"#FF0000\" face=\"Tahoma\" size = \"10\">Not accessible</FONT>"));
    QCOMPARE(recentNameHtml("a.qpkg"),
        QStringLiteral("<FONT color=\"#0000FF\"><B><FONT face=\"Tahoma\" size = \"12\">a.qpkg</FONT></B></FONT>"));
    // The location is HTML-escaped: "<b>" becomes "&lt;b&gt;".
    QCOMPARE(recentLocationHtml("/x/<b>.qpkg"),
        QStringLiteral("<FONT face=\"Tahoma\" size = \"10\">/x/&lt;b&gt;.qpkg</FONT>"));
    const QDateTime time(QDate(2024, 3, 5), QTime(14, 7, 8));
    // The C locale fixes the English day and month names. The expected text keeps two spaces
    // before the year.
    QCOMPARE(recentDate(time, QLocale::c()), QStringLiteral("Tuesday, March 5,  2024 14:07:08"));
    // toRichText rewrites size = "10" as a style with font-size:10pt and leaves the rest of the
    // markup as it is.
    QCOMPARE(toRichText(missingDateHtml()),
        QStringLiteral("<FONT color=\"#FF0000\" face=\"Tahoma\" style=\"font-size:10pt\">Not accessible</FONT>"));

    // The allowed width is half of the full path's advance, so the path has to be cut. The cut
    // text must fit and must contain an ellipsis (U+2026). With a width of 10000, the path comes
    // back unchanged.
    const QFontMetrics metrics(QFont(QStringLiteral("Tahoma"), 10));
    const QString path = QStringLiteral("/home/someone/projects/very/deep/folder/structure/package.qpkg");
    const int width = metrics.horizontalAdvance(path) / 2;
    const QString cut = shortened(path, metrics, width);
    QVERIFY(metrics.horizontalAdvance(cut) <= width);
    QVERIFY(cut.contains(QChar(0x2026)));
    QCOMPARE(shortened(path, metrics, 10000), path);
}

void TestStartPage::webAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");
    // A host without a scheme gets http.
    QTest::newRow("bare host becomes a web page") << "www.example.org"
                                                  << "http://www.example.org";
    // Surrounding spaces are trimmed and an https scheme is kept.
    QTest::newRow("https kept") << " https://example.org/pm "
                                << "https://example.org/pm";
    // Every row from here on is refused and yields an empty URL: a file URL, an absolute path, a
    // script scheme, empty text and a scheme without a host.
    QTest::newRow("local file refused") << "file:///etc/passwd"
                                        << "";
    QTest::newRow("absolute path refused") << "/usr/bin/xterm"
                                           << "";
    QTest::newRow("script refused") << "javascript:alert(1)"
                                    << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("no host") << "http://"
                             << "";
}

void TestStartPage::webAddresses()
{
    QFETCH(QString, text);
    QFETCH(QString, url);
    // Compared through toString, so a refused text shows up as an empty string.
    QCOMPARE(StartPageTexts::safeWebUrl(text).toString(), url);
}

void TestStartPage::settingsFileValues()
{
    const QString file = m_env.path(QStringLiteral("values/settings.ini"));
    {
        // The inner block closes the QFile, so its content is flushed before load reads it.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The section is written in lower case, and the values cover several spellings, an invalid
        // number and a value containing comma, semicolon and equals characters.
        f.write("; kept comment\n[package manager]\nA=yes\nB=N\nC=maybe\nD=12x\nPath=C:\\Users\\ann,b;c=d\n");
    }
    SettingsFile s;
    QVERIFY(s.load(file));
    // Section and key are looked up in another case than written, so lookup ignores case. "yes"
    // reads as true and "N" as false, while "maybe" leaves the default true.
    QCOMPARE(s.ReadBool("Package Manager", "a", false), true);
    QCOMPARE(s.ReadBool("Package Manager", "B", true), false);
    QCOMPARE(s.ReadBool("Package Manager", "C", true), true);
    // "12x" is not an integer, so the default 7 is returned.
    QCOMPARE(s.ReadInteger("Package Manager", "D", 7), 7);
    // The value comes back whole, so only the first equals sign splits the key from its value.
    QCOMPARE(s.ReadString("Package Manager", "Path", ""), QStringLiteral("C:\\Users\\ann,b;c=d"));
    // A value containing a line break is refused and is not stored; hasKey confirms this after the
    // reload.
    QVERIFY(!s.WriteString("Package Manager", "Bad", "one\ntwo=x"));
    QVERIFY(s.WriteString("Package Manager", "Dir", "/data/a,b;c"));
    s.WriteBool("Package Manager", "Flag", true);
    QVERIFY(s.save(file));

    SettingsFile again;
    QVERIFY(again.load(file));
    // Written in one case and read back in capitals, after a save and a fresh load.
    QCOMPARE(again.ReadString("PACKAGE MANAGER", "dir", ""), QStringLiteral("/data/a,b;c"));
    // WriteBool stores the text "True".
    QCOMPARE(again.ReadString("Package Manager", "Flag", ""), QStringLiteral("True"));
    QVERIFY(!again.hasKey("Package Manager", "Bad"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The comment line at the top of the file survives the save.
    QVERIFY(f.readAll().startsWith("; kept comment"));

    // A failed load also drops the values loaded before, so the read returns its default.
    QVERIFY(!again.load(m_env.path(QStringLiteral("values/missing.ini"))));
    QCOMPARE(again.ReadString("Package Manager", "Dir", "none"), QStringLiteral("none"));
}

void TestStartPage::openingFeedsRecentMenuAndStartPage()
{
    ScriptedDialogs dialogs;
    const QString a = packageFile(QStringLiteral("Alpha.qpkg"));
    const QString b = packageFile(QStringLiteral("Beta.qpkg"));
    MainWindow window;
    window.show();
    // With an empty list, the recent menu has no entries and its menu item is disabled.
    QVERIFY(recentPackagesMenu(window)->actions().isEmpty());
    QVERIFY(!recentPackagesMenu(window)->menuAction()->isEnabled());
    QCOMPARE(packages(window).OpenPackageFile(a), 0);
    QCOMPARE(packages(window).OpenPackageFile(b), 0);
    // Alpha is opened a second time while it is still open, and Beta stays first, so reopening an
    // open package does not move it to the top.
    QCOMPARE(packages(window).OpenPackageFile(a), 0);
    QCOMPARE(itemCaptions(recentPackagesMenu(window)), QStringList({ "&0. " + b, "&1. " + a }));
    QVERIFY(recentPackagesMenu(window)->menuAction()->isEnabled());
    QCOMPARE(recentPackages(window).projects().size(), size_t(2));
    // projects() holds the bare file name and the file's age for each entry, newest first.
    QCOMPARE(recentPackages(window).projects()[0].FileName, QStringLiteral("Beta.qpkg"));
    QCOMPARE(recentPackages(window).projects()[0].FileAge, FileAgeOf(b));

    // Closing a package refreshes the start page's slots.
    window.action(ActionId::ClosePackage)->trigger();
    packages(window).ClosePackage(packages(window).currentPackage(), false, false);
    packages(window).ClosePackage(packages(window).currentPackage(), false, false);
    // Whatever each step closes, no package remains open, and that is when the start page shows
    // the recent files.
    QVERIFY(packages(window).openPackages().isEmpty());
    StartPage* page = startPage(window);
    // Two entries fill slots 0 and 1 and slot 2 stays hidden. An existing file's name is drawn in
    // blue.
    QVERIFY(page->slot(0).name->isVisible());
    QVERIFY(page->slot(1).location->isVisible());
    QVERIFY(!page->slot(2).name->isVisible());
    QVERIFY(page->slot(0).name->text().contains(QStringLiteral("Beta.qpkg")));
    QVERIFY(page->slot(0).name->text().contains(QStringLiteral("#0000FF")));
    // The date text is recentDate of the file's age in the default locale, HTML-escaped.
    QVERIFY(page->slot(0).date->text().contains(
        StartPageTexts::recentDate(FileAgeToDateTime(FileAgeOf(b))).toHtmlEscaped()));

    // Clicking a slot's name opens its package; the menu does as well.
    QTest::mouseClick(page->slot(1).name, Qt::LeftButton);
    QCOMPARE(packages(window).openPackages().size(), 1);
    QCOMPARE(packages(window).currentPackage()->FileName, a);
    QCOMPARE(itemCaptions(recentPackagesMenu(window)).first(), "&0. " + a);
    recentPackagesMenu(window)->actions().at(1)->trigger();
    QCOMPARE(packages(window).currentPackage()->FileName, b);
    // No message box appeared along the whole path.
    QVERIFY(dialogs.boxes().isEmpty());
    WindowTest::closeAll(window, dialogs);
}

void TestStartPage::missingAndForeignRecentEntriesOpenNothing()
{
    ScriptedDialogs dialogs;
    const QString gone = packageFile(QStringLiteral("Gone.qpkg"));
    const QString kept = packageFile(QStringLiteral("Kept.qpkg"));
    const QString text = m_env.path(QStringLiteral("packages/notes.txt"));
    QVERIFY(QFile::copy(kept, text));
    // The stored list holds Gone, which is deleted before the window starts; a .txt copy of a
    // valid package; and Kept. The list is written before the removal, so it is loaded exactly as
    // stored.
    const QString file
        = persistentSettings(QStringLiteral("[Package Manager\\MRUProjects]\nCount=3\nItem0=%1\nItem1=%2\nItem2=%3\n")
                                 .arg(gone, text, kept)
                                 .toUtf8());
    QVERIFY(QFile::remove(gone));
    MainWindow window;
    window.show();
    StartPage* page = startPage(window);
    // Loading keeps all three entries, including the missing file.
    QCOMPARE(recentPackages(window).list().items(), QStringList({ gone, text, kept }));
    // The missing entry's slot shows the red not-found texts but still shows its name.
    QVERIFY(
        page->slot(0).location->text().contains(QStringLiteral("Project name not valid or project does not exist")));
    QVERIFY(page->slot(0).location->text().contains(QStringLiteral("#FF0000")));
    QVERIFY(page->slot(0).date->text().contains(QStringLiteral("Not accessible")));
    QVERIFY(page->slot(0).name->text().contains(QStringLiteral("Gone.qpkg")));
    QVERIFY(page->slot(2).location->text().contains(QStringLiteral("Kept.qpkg")));

    // Clicking the missing entry and triggering menu entries 0 (missing) and 1 (text file) opens
    // nothing. No message box or file dialog appears either.
    QTest::mouseClick(page->slot(0).name, Qt::LeftButton);
    recentPackagesMenu(window)->actions().at(0)->trigger();
    recentPackagesMenu(window)->actions().at(1)->trigger();
    QVERIFY(packages(window).openPackages().isEmpty());
    QVERIFY(dialogs.boxes().isEmpty());
    QVERIFY(dialogs.fileDialogs().isEmpty());
    WindowTest::closeAll(window, dialogs);
    // file only holds the path of the redirected settings.
    Q_UNUSED(file);
}

void TestStartPage::recentListSurvivesRestart()
{
    ScriptedDialogs dialogs;
    const QString file = persistentSettings();
    QStringList paths;
    {
        MainWindow window;
        window.show();
        // Twelve packages are opened and each path is prepended, so paths runs newest first. Only
        // the first ten are kept across the restart.
        for (int i = 0; i < 12; ++i) {
            paths.prepend(packageFile(QStringLiteral("P%1.qpkg").arg(i)));
            QCOMPARE(packages(window).OpenPackageFile(paths.first()), 0);
        }
        // Closing the window writes the recent list to the redirected settings file.
        WindowTest::closeAll(window, dialogs);
    }
    {
        MainWindow window;
        window.show();
        QCOMPARE(recentPackages(window).list().items(), paths.mid(0, 10));
        QCOMPARE(recentPackagesMenu(window)->actions().size(), 10);
        WindowTest::closeAll(window, dialogs);
    }
    // Saving a package puts its file at the top as well.
    {
        MainWindow window;
        window.show();
        QCOMPARE(packages(window).OpenPackageFile(paths.at(5)), 0);
        const QString copy = m_env.path(QStringLiteral("packages/Saved.qpkg"));
        // The scripted file dialog gives the name chosen for the save.
        dialogs.chooseFiles({ copy });
        QCOMPARE(packages(window).SavePackage(packages(window).currentPackage(), true), 0);
        // The saved copy goes to the top and the file it was opened from comes next.
        QCOMPARE(recentPackages(window).list().items().mid(0, 2), QStringList({ copy, paths.at(5) }));
        WindowTest::closeAll(window, dialogs);
    }
    SettingsFile settings;
    QVERIFY(settings.load(file));
    // The stored Count is bounded to ten, like the list.
    QCOMPARE(settings.ReadInteger(RecentPackageList::settingsSection(), "Count", 0), 10);
}

void TestStartPage::windowSettingsSurviveRestart()
{
    ScriptedDialogs dialogs;
    const QString file = persistentSettings();
    {
        MainWindow window;
        // The geometry is set before show so that it becomes the normal geometry to store.
        window.setGeometry(QRect(100, 120, 900, 640));
        window.show();
        window.action(ActionId::ViewLog)->trigger();
        window.action(ActionId::ViewStartPage)->trigger();
        // The comma and space check that a directory is stored and read back as one value.
        window.openDialog().setInitialDir(QStringLiteral("/data/open, here"));
        packages(window).saveDialog().setInitialDir(QStringLiteral("/data/save"));
        // The window is closed while minimized to check the stored state below.
        window.showMinimized();
        WindowTest::closeAll(window, dialogs);
    }
    SettingsFile stored;
    QVERIFY(stored.load(file));
    // A window closed while minimized starts in the normal state.
    QCOMPARE(stored.ReadInteger("Package Manager", "ShowCmd", 0), 1);
    QCOMPARE(stored.ReadString("Package Manager", "ViewLog1.Checked", ""), QStringLiteral("True"));
    QCOMPARE(stored.ReadString("Package Manager", "ViewStartPage1.Checked", ""), QStringLiteral("False"));
    // ShowOnStartup keeps the False that persistentSettings wrote.
    QCOMPARE(stored.ReadString("ShowToolTip", "ShowOnStartup", ""), QStringLiteral("False"));
    {
        MainWindow window;
        // The size is restored before the window is shown.
        QCOMPARE(window.size(), QSize(900, 640));
        window.show();
        // Exactly where it was: not moved by the frame's width and title.
        QCOMPARE(window.geometry(), QRect(100, 120, 900, 640));
        QVERIFY(!window.isMinimized());
        QVERIFY(window.action(ActionId::ViewLog)->isChecked());
        QVERIFY(!window.action(ActionId::ViewStartPage)->isChecked());
        QCOMPARE(window.openDialog().initialDir(), QStringLiteral("/data/open, here"));
        QCOMPARE(packages(window).saveDialog().initialDir(), QStringLiteral("/data/save"));
        // Closed while maximized, so the next window must start maximized.
        window.showMaximized();
        WindowTest::closeAll(window, dialogs);
    }
    {
        MainWindow window;
        window.show();
        QVERIFY(window.isMaximized());
        // Back to normal, the window takes the place and size it had before it was maximized.
        window.showNormal();
        // QTRY waits because the window manager applies the change asynchronously.
        QTRY_COMPARE(window.geometry(), QRect(100, 120, 900, 640));
        WindowTest::closeAll(window, dialogs);
    }
}

void TestStartPage::statusBarPanels()
{
    ScriptedDialogs dialogs;
    MainWindow window;
    window.resize(1000, 500);
    window.show();
    window.updateActions();
    for (int i = 0; i < 4; ++i)
        QCOMPARE(statusPanel(window, i)->text(), QString());
    // With no package open, all four panels are empty and panel 0 takes no width.
    QCOMPARE(statusPanel(window, 0)->width(), 0);

    window.action(ActionId::NewPackage)->trigger();
    // Clearing the compiler choice makes panel 0 prompt for one. Its width is the text's advance
    // plus 20.
    compilerList(window)->setCurrentIndex(-1);
    window.updateActions();
    QCOMPARE(statusPanel(window, 0)->text(), QStringLiteral("Please select target compiler."));
    QCOMPARE(statusPanel(window, 0)->width(),
        statusPanel(window, 0)->fontMetrics().horizontalAdvance(QStringLiteral("Please select target compiler.")) + 20);
    // A package never saved shows its name until it has a file, also after a rename.
    TLibraryPackage* fresh = packages(window).currentPackage();
    QCOMPARE(statusPanel(window, 1)->text(), QStringLiteral("Package name: ") + fresh->Name);
    QVERIFY(!fresh->Name.isEmpty());
    generalInfoPage(window)->fields()->packageNameEdit()->setText(QStringLiteral("Renamed"));
    // The rename is applied through the general info page; panel 2 then reports the package as
    // modified.
    generalInfoPage(window)->applyPackageName();
    window.updateActions();
    QCOMPARE(statusPanel(window, 1)->text(), QStringLiteral("Package name: Renamed"));
    QCOMPARE(statusPanel(window, 2)->text(), QStringLiteral("Modified"));
    QCOMPARE(statusPanel(window, 3)->text(), QString());

    const QString file = packageFile(QStringLiteral("Status.qpkg"));
    QCOMPARE(packages(window).OpenPackageFile(file), 0);
    window.updateActions();
    // With a file open, panel 0 names the compiler and panel 1 shows the full path. Panel 2 is
    // empty and takes no width, so empty panels collapse.
    QCOMPARE(statusPanel(window, 0)->text(), QStringLiteral("Target compiler: ") + kArm);
    QCOMPARE(statusPanel(window, 1)->text(), QStringLiteral("Package name: ") + file);
    QCOMPARE(statusPanel(window, 2)->text(), QString());
    QCOMPARE(statusPanel(window, 2)->width(), 0);

    // A narrow window shortens the path so that it fits its panel.
    window.resize(420, 500);
    window.updateActions();
    QLabel* panel = statusPanel(window, 1);
    QVERIFY(panel->text().startsWith(QStringLiteral("Package name: ")));
    QVERIFY(panel->text() != QStringLiteral("Package name: ") + file);
    QVERIFY(panel->fontMetrics().horizontalAdvance(panel->text()) <= panel->width());

    packages(window).ClosePackage(packages(window).currentPackage(), false, true);
    // The No answer is queued before the close that may ask about the unsaved new package.
    dialogs.answerBox(MessageBox::Answer::No);
    packages(window).ClosePackage(packages(window).currentPackage(), true, true);
    QVERIFY(!packages(window).currentPackage());
    window.updateActions();
    // With no current package, every panel is empty again.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(statusPanel(window, i)->text(), QString());
    WindowTest::closeAll(window, dialogs);
}

void TestStartPage::aboutBoxAndTips()
{
    ScriptedDialogs dialogs;
    MainWindow window;
    window.show();
    // The action is found by object name, so renaming that object breaks this test.
    QAction* about = window.findChild<QAction*>(QStringLiteral("aboutAction"));
    QVERIFY(about);
    bool seen = false;
    // The callback is queued before trigger because trigger blocks while the About box is open.
    whenModal([&seen, &window](QWidget* modal) {
        QCOMPARE(modal, aboutBox(window));
        QCOMPARE(modal->windowTitle(), QStringLiteral("About Package Manager"));
        const QStringList lines = aboutBox(window)->lines();
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines.at(2), QStringLiteral("Package Manager"));
        QCOMPARE(lines.at(4), QStringLiteral("v.") + MainWindow::GetFileVersionText(QString()));
        QVERIFY(lines.at(6).contains(QString::number(QDate::currentDate().year())));
        QCOMPARE(lines.at(7), settingsWebAddress(QStringLiteral("AboutWebAddress")));
        // The test relies on the Q key closing the box; it is checked as hidden below.
        QTest::keyClick(modal, Qt::Key_Q);
        seen = true;
    });
    about->trigger();
    QVERIFY(seen);
    QVERIFY(!aboutBox(window)->isVisible());

    // The tips go round; the check box decides whether they show at start.
    QStringList shown;
    // Six Next clicks are made while the dialog has five tips; the sixth text shown is the first
    // again, so the tips wrap around. The box is checked before closing, but this test does not
    // read it back.
    whenModal([&shown, &window](QWidget* modal) {
        TipOfDayDialog* tips = tipOfDay(window);
        QCOMPARE(modal, tips);
        QCOMPARE(tips->windowTitle(), QStringLiteral("Tips and Tricks"));
        QVERIFY(!tips->showOnStartupBox()->isChecked());
        for (int i = 0; i < 6; ++i) {
            shown.append(tips->currentTipText());
            tips->nextButton()->click();
        }
        tips->showOnStartupBox()->setChecked(true);
        tips->closeButton()->click();
    });
    window.action(ActionId::ShowTipsAndTricks)->trigger();
    // shown.mid(0, 5) has at most five entries, so the comparison also requires exactly five tips.
    QCOMPARE(shown.mid(0, 5), TipOfDayDialog::tips());
    QCOMPARE(shown.at(5), TipOfDayDialog::tips().first());
    QCOMPARE(TipOfDayDialog::tips().first(),
        QStringLiteral("The first step in creating a package is to choose the target compiler from the list."));
    WindowTest::closeAll(window, dialogs);
}

void TestStartPage::tipsShownAtFirstStartWhenWanted()
{
    ScriptedDialogs dialogs;
    const QString file = persistentSettings();
    {
        // The file is overwritten with ShowOnStartup=Y, dropping the False line, so the tips
        // dialog opens when the window is shown.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[ShowToolTip]\nShowOnStartup=Y\n");
    }
    MainWindow window;
    bool shown = false;
    // The callback is queued before show because showing the window opens the dialog.
    whenModal([&shown, &window](QWidget* modal) {
        QCOMPARE(modal, tipOfDay(window));
        tipOfDay(window)->showOnStartupBox()->setChecked(false);
        tipOfDay(window)->closeButton()->click();
        shown = true;
    });
    window.show();
    // QTRY waits until the dialog has been handled.
    QTRY_VERIFY(shown);
    WindowTest::closeAll(window, dialogs);
    SettingsFile stored;
    QVERIFY(stored.load(file));
    // Unchecking the box before closing writes false for the next start.
    QCOMPARE(stored.ReadBool("ShowToolTip", "ShowOnStartup", true), false);
}

void TestStartPage::webLinksOpenOnlyWebPages()
{
    ScriptedDialogs dialogs;
    UrlCatcher catcher;
    // HomePage is a bare host that becomes http. LibraryExchange is a file URL and is refused, so
    // clicking it opens nothing.
    persistentSettings("[Links]\nHomePage=www.home.example\nLibraryExchange=file:///etc/passwd\n");
    MainWindow window;
    window.resize(1000, 600);
    window.show();
    StartPage* page = startPage(window);
    QTest::mouseClick(page->homePageImage(), Qt::LeftButton);
    QTest::mouseClick(page->libraryExchangeImage(), Qt::LeftButton);
    QTest::mouseClick(page->productPageLabel(), Qt::LeftButton);
    // Only two URLs arrive: the home page, and the product page filtered through safeWebUrl.
    QCOMPARE(catcher.opened,
        QList<QUrl>({ QUrl(QStringLiteral("http://www.home.example")),
            StartPageTexts::safeWebUrl(settingsWebAddress(QStringLiteral("ProductPage"))) }));
    QVERIFY(catcher.opened.last().scheme().startsWith(QStringLiteral("http")));

    // The create link starts a new package.
    QTest::mouseClick(page->newPackageLabel(), Qt::LeftButton);
    // The create link opens one new package.
    QCOMPARE(packages(window).openPackages().size(), 1);

    // Shown as a tab beside the tree, the page may be far narrower than the window: no link vanishes or
    // is cut off, the page scrolls instead.
    window.ShowPage(pgStart);
    // The page sits in the scroll area's viewport, so the scroll area is its grandparent.
    auto* scroller = qobject_cast<QScrollArea*>(page->parentWidget()->parentWidget());
    QVERIFY(scroller);
    for (int width : { 1000, 700, 560, 460 }) {
        window.resize(width, 560);
        // Lets the layout settle at the new width before measuring.
        QApplication::processEvents();
        const QList<QWidget*> links
            = { page->homePageImage(), page->libraryExchangeImage(), page->productPageLabel(), page->helpLabel() };
        for (QWidget* link : links) {
            // At every width, each link is visible, lies inside the page and is at least as wide
            // as its size hint.
            QVERIFY2(link->isVisible(), qPrintable(link->objectName()));
            const QRect onPage(link->mapTo(page, QPoint(0, 0)), link->size());
            QVERIFY2(page->rect().contains(onPage), qPrintable(link->objectName()));
            QVERIFY2(link->width() >= link->sizeHint().width(), qPrintable(link->objectName()));
        }
        // The horizontal scroll bar shows exactly when the page is wider than the viewport.
        QCOMPARE(scroller->horizontalScrollBar()->isVisible(), page->width() > scroller->viewport()->width());
    }
    WindowTest::closeAll(window, dialogs);
}

void TestStartPage::startPageOffWhenOnlyTabLeavesNoPage()
{
    ScriptedDialogs dialogs;
    MainWindow window;
    window.show();
    // The start page is current at first. Turning it off leaves no current page (-1), and turning
    // it on brings it back.
    QCOMPARE(pages(window)->currentIndex(), int(pgStart));
    window.action(ActionId::ViewStartPage)->trigger();
    QVERIFY(!window.action(ActionId::ViewStartPage)->isChecked());
    QCOMPARE(pages(window)->currentIndex(), -1);
    window.action(ActionId::ViewStartPage)->trigger();
    QCOMPARE(pages(window)->currentIndex(), int(pgStart));
    WindowTest::closeAll(window, dialogs);
}

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the classes with Q_OBJECT are declared in this file.
QTEST_MAIN(TestStartPage)
#include "tst_startpage.moc"
