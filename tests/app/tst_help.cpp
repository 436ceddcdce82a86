/*
 * Tests the help system. HelpService picks a help file and splits topic names. It sends contents,
 * keyword, topic and context requests to one view that a factory creates on first use, and
 * HelpWindow shows the contents, the index and the pages read from a compiled help file. Some
 * tests swap in RecordingView, which logs each request as a line of text. Others build small help
 * files with ChmBuilder and drive a real HelpWindow, and tests marked REQUIRE_PROGRAM_HELP use the
 * program's own help file through MainWindow. Files written with writeFile live in m_dir until the
 * test object ends.
 */
#include "AppTestEnvironment.h"
#include "ScriptedDialogs.h"
#include "WindowParts.h"
#include "app/MainWindow.h"
#include "app/dependencies/DependencyDialog.h"
#include "app/devices/DeviceSearches.h"
#include "app/help/HelpBrowser.h"
#include "app/help/HelpService.h"
#include "app/help/HelpTopics.h"
#include "app/help/HelpView.h"
#include "app/help/HelpWindow.h"
#include "app/pages/StartPage.h"
#include "app/wizard/PackageWizard.h"
#include "app/wizard/PackageWizardSteps.h"
#include "fixtures/ChmBuilder.h"
#include "model/LibraryPackage.h"
#include "platform/HelpFile.h"
#include "platform/HelpSitemap.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace WindowParts;

// When the program's help file is absent, the test fails if ProgramHelp reports its compiler
// installed and is skipped otherwise. The do/while(false) wrapper turns the macro into one
// statement that takes a semicolon.
#define REQUIRE_PROGRAM_HELP()                                                                                         \
    do {                                                                                                               \
        if (!QFileInfo::exists(ProgramHelp::fileName())) {                                                             \
            if (ProgramHelp::compilerInstalled())                                                                      \
                QFAIL("chmcmd is installed, but the build compiled no PackageManager.chm");                            \
            QSKIP("chmcmd is not installed, so the build compiled no help file");                                      \
        }                                                                                                              \
    } while (false)

namespace {

// What the service asked of its window, one line per request.
class RecordingView : public HelpView
{
public:
    // The view holds a reference to the caller's list, so the list must outlive it. Each override
    // appends exactly one line, with " (unread)" added when the help file did not open.
    explicit RecordingView(QStringList& calls)
        : m_calls(calls)
    { }
    void showContents(const std::shared_ptr<HelpFile>& file) override { m_calls << "contents" + state(file); }
    // The third argument is ignored, so the log shows only the path the service passed.
    void showTopic(const std::shared_ptr<HelpFile>& file, const QString& path, const QString&) override
    {
        m_calls << "topic " + path + state(file);
    }
    // Topics are logged as title=local joined with '|', in the order the service gave them.
    void showTopicChoice(
        const std::shared_ptr<HelpFile>& file, const QString& keyword, const QList<HelpLink>& topics) override
    {
        QStringList titles;
        for (const HelpLink& topic : topics)
            titles << topic.title + "=" + topic.local;
        m_calls << "choose " + keyword + ": " + titles.join('|') + state(file);
    }
    void showIndex(const std::shared_ptr<HelpFile>& file, const QString& keyword) override
    {
        m_calls << "index " + keyword + state(file);
    }
    void closeAll() override { m_calls << "close"; }

private:
    // Calls isOpen() on the file, so the service must always pass a file object, even one that
    // failed to open.
    static QString state(const std::shared_ptr<HelpFile>& file) { return file->isOpen() ? QString() : " (unread)"; }
    QStringList& m_calls;
};

// Stands in for the desktop's browser and every other handler of addresses.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // QDesktopServices calls the slot named "open" with each address; opened keeps them in order.
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// Keyword index used by the fixture. "Package" lists two topics and "Wizard" one. "Twice" names a
// topic under two spellings that differ only in case. requestsReachOneWindow expects "Twice" to
// show a single topic, so such entries count as one topic.
const char Index[] = "<UL>"
                     "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Package\">"
                     "<param name=\"Name\" value=\"Welcome\"><param name=\"Local\" value=\"index.htm\">"
                     "<param name=\"Name\" value=\"Wizard\"><param name=\"Local\" value=\"html/topic.htm\"></OBJECT>"
                     "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Wizard\">"
                     "<param name=\"Local\" value=\"html/topic.htm\"></OBJECT>"
                     "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Twice\">"
                     "<param name=\"Name\" value=\"A\"><param name=\"Local\" value=\"html/topic.htm\">"
                     "<param name=\"Name\" value=\"B\"><param name=\"Local\" value=\"HTML/Topic.htm\"></OBJECT>"
                     "</UL>";

// A page of links tried in tab order: local file, script, plain web, mail, upper-case secure web,
// the page itself, then a relative path with ".." and an anchor. Its style sheet imports itself,
// one picture is the page itself, and %1 is replaced with a path on disk.
const char LinksPage[] = "<html><head><link rel=\"stylesheet\" href=\"self.css\"></head><body>"
                         "<p><a href=\"file:///etc/passwd\">local</a></p>"
                         "<p><a href=\"javascript:alert(1)\">script</a></p>"
                         "<p><a href=\"http://example.invalid/page\">web</a></p>"
                         "<p><a href=\"mailto:someone@example.invalid\">mail</a></p>"
                         "<p><a href=\"HTTPS://example.invalid/secure\">secure</a></p>"
                         "<p><a href=\"links.htm\">itself</a></p>"
                         "<p><a href=\"sub/../other.htm#end\">other</a></p>"
                         "<img src=\"links.htm\"><img src=\"%1\"></body></html>";

// A small help file with contexts, keywords and a page of links, built by hand.
ChmBuilder fixtureBuilder(const QString& localImage)
{
    // The system record strings carry their trailing NUL in the length: "toc.hhc" has 7 characters
    // plus the NUL, so 8, and "Fixture Help" has 12 plus the NUL, so 13.
    ChmBuilder builder;
    builder.addFile("/#SYSTEM",
        ChmBuilder::systemRecord({ { 0, QByteArray("toc.hhc", 8) }, { 1, QByteArray("index.hhk", 10) },
            { 2, QByteArray("index.htm", 10) }, { 3, QByteArray("Fixture Help", 13) } }));
    // Context number 100 maps to html/topic.htm through the id and string tables stored as #IVB
    // and #STRINGS.
    const auto [ids, strings] = ChmBuilder::contextTables({ { 100, "html/topic.htm" } });
    builder.addFile("/#IVB", ids);
    builder.addFile("/#STRINGS", strings);
    builder.addFile("/toc.hhc",
        "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Welcome\">"
        "<param name=\"Local\" value=\"index.htm\"></OBJECT></UL>");
    builder.addFile("/index.hhk", Index);
    builder.addFile("/index.htm", "<html><body>Welcome</body></html>");
    builder.addFile("/html/topic.htm", "<html><body>Topic</body></html>");
    // fixtureFile passes a picture path inside m_dir here, and
    // linksReachOnlyTheHelpFileAndTheWebBrowser writes a file at that path.
    builder.addFile("/links.htm", QString::fromLatin1(LinksPage).arg(localImage).toLatin1());
    // Style sheets that import themselves under ever other names.
    builder.addFile("/self.css", "@import \"self.css\"; @import \"./self.css\"; @import url(/self.css); p { }");
    builder.addFile("/other.htm", "<html><body><p>Other</p><a name=\"end\">end</a></body></html>");
    return builder;
}

// Gives null when the service has no view yet or its view is not a HelpWindow, as with
// RecordingView.
HelpWindow* helpWindowOf(const HelpService& service)
{
    return dynamic_cast<HelpWindow*>(service.view());
}

// Counts top-level HelpWindow widgets; each non-null cast adds one.
int helpWindowCount()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<HelpWindow*>(widget) != nullptr;
    return count;
}

// Searches all levels and returns the first exact match, or nullptr so comparisons fail instead of
// crashing.
QTreeWidgetItem* contentsEntry(HelpWindow* help, const QString& name)
{
    const QList<QTreeWidgetItem*> found = help->contentsTree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Scrolling first keeps visualItemRect inside the viewport, so the click at its centre lands on
// the item.
void clickEntry(QTreeWidget* tree, QTreeWidgetItem* item)
{
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// Hidden items are skipped and the texts are trimmed, so only the entries the filter leaves
// visible are compared by their bare text.
QStringList visibleKeywords(const QListWidget* list)
{
    QStringList keywords;
    for (int i = 0; i < list->count(); ++i) {
        if (!list->item(i)->isHidden())
            keywords << list->item(i)->text().trimmed();
    }
    return keywords;
}

// Encodes a solid square as PNG bytes so it can be stored in a help file or on disk.
QByteArray pictureOf(const QColor& color, int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Looks for an exact colour match anywhere in the grab, so blended pixels do not count.
bool shows(const QImage& shot, const QColor& color)
{
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixelColor(x, y) == color)
                return true;
        }
    }
    return false;
}

// A resource may come back as a pixmap, an image or raw bytes. Bytes that do not decode give a
// null image of size 0x0, which never equals a real picture size.
QSize sizeOf(const QVariant& picture)
{
    if (picture.userType() == QMetaType::QPixmap)
        return picture.value<QPixmap>().size();
    if (picture.userType() == QMetaType::QImage)
        return picture.value<QImage>().size();
    return QImage::fromData(picture.toByteArray()).size();
}

// The names of the pictures a page shows, in order.
QStringList pictureNames(const QTextDocument* document)
{
    // Walks every block and fragment of the document and collects the names of image fragments in
    // document order.
    QStringList names;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                names << it.fragment().charFormat().toImageFormat().name();
        }
    }
    return names;
}

} // namespace

class TestHelp : public QObject
{
    Q_OBJECT

    AppTestEnvironment m_env;
    // One temporary folder per test object, shared by all test functions; files written earlier
    // remain.
    QTemporaryDir m_dir;

    // A failed or short write stops the whole run with qFatal, since every later check would rest
    // on the file.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // Rebuilds Fixture.chm on each call and returns its path.
    QString fixtureFile() { return writeFile("Fixture.chm", fixtureBuilder(m_dir.filePath("picture.png")).build()); }

private slots:
    // GetHelpFile returns a named file only if it exists as a file, and never falls back to the
    // application's file. With no name it returns the application's file if that exists; otherwise
    // it returns an empty string.
    void helpFileIsPicked_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("applicationFile");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a named file that exists") << "other.chm"
                                                  << "app.chm"
                                                  << "other.chm";
        QTest::newRow("a named file that does not exist, though the application's does") << "missing.chm"
                                                                                         << "app.chm"
                                                                                         << "";
        QTest::newRow("no name: the application's file") << ""
                                                         << "app.chm"
                                                         << "app.chm";
        QTest::newRow("no name, and the application's file does not exist") << ""
                                                                            << "missing.chm"
                                                                            << "";
        QTest::newRow("no name and no application's file") << ""
                                                           << ""
                                                           << "";
        QTest::newRow("a folder of that name") << "folder.chm"
                                               << "app.chm"
                                               << "";
    }
    void helpFileIsPicked()
    {
        QFETCH(QString, name);
        QFETCH(QString, applicationFile);
        QFETCH(QString, expected);
        writeFile("app.chm", "x");
        writeFile("other.chm", "x");
        // A folder that carries a help file's name must count as missing.
        QDir(m_dir.path()).mkpath("folder.chm");
        // inDir leaves empty names empty, so "no name" stays empty instead of becoming the
        // folder's path.
        const auto inDir = [this](const QString& file) { return file.isEmpty() ? file : m_dir.filePath(file); };
        // The factory gives an empty view, because only the choice of file is tested here.
        HelpService service([] { return std::unique_ptr<HelpView>(); });
        service.setApplicationHelpFile(inDir(applicationFile));
        QCOMPARE(service.GetHelpFile(inDir(name)), inDir(expected));
    }

    // splitTopic cuts at "::" and trims both parts. The path always starts with '/'; with no "::",
    // or nothing after it, the path is empty. "X.chm::a.htm" gives "X.chm" and "/a.htm".
    void topicNamesSplitIntoFileAndPath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("path");
        QTest::newRow("as the topic request builds it") << "/opt/pm/PackageManager.chm ::/wizard.htm"
                                                        << "/opt/pm/PackageManager.chm"
                                                        << "/wizard.htm";
        QTest::newRow("nested path and fragment") << "X.chm ::/a/b.htm#part"
                                                  << "X.chm"
                                                  << "/a/b.htm#part";
        QTest::newRow("no blank, no slash") << "X.chm::a.htm"
                                            << "X.chm"
                                            << "/a.htm";
        QTest::newRow("blanks around both parts") << "  X.chm   ::/a.htm  "
                                                  << "X.chm"
                                                  << "/a.htm";
        QTest::newRow("no topic") << "X.chm"
                                  << "X.chm"
                                  << "";
        QTest::newRow("empty topic") << "X.chm ::"
                                     << "X.chm"
                                     << "";
    }
    void topicNamesSplitIntoFileAndPath()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QFETCH(QString, path);
        const HelpService::TopicName split = HelpService::splitTopic(name);
        QCOMPARE(split.file, file);
        QCOMPARE(split.path, path);
    }

    // created counts factory calls, to show that every request shares one view.
    void requestsReachOneWindow()
    {
        QStringList calls;
        int created = 0;
        HelpService service([&] {
            ++created;
            return std::make_unique<RecordingView>(calls);
        });
        const QString fixture = fixtureFile();
        service.setApplicationHelpFile(fixture);

        // CloseAll before any request must not create a view.
        service.CloseAll();
        QCOMPARE(created, 0);
        service.ShowTableOfContents();
        service.ShowHelp("wizard");
        service.ShowHelp(" PACKAGE ");
        service.ShowHelp("Twice");
        service.ShowHelp("nothing of the kind");
        service.DisplayTopic("html/topic.htm#part");
        service.DisplayHelpByContext(100, QString());
        service.DisplayHelpByContext(100, fixture);
        service.CloseAll();
        // "wizard" has one topic and shows its local path as the index gives it. " PACKAGE " is
        // trimmed but keeps its case and offers both topics. "Twice" shows one topic. An unknown
        // keyword opens the index. DisplayTopic adds the leading slash and keeps the fragment.
        // Context 100 resolves the same with no name or with the fixture's own path.
        QCOMPARE(calls,
            QStringList({ "contents", "topic html/topic.htm", "choose PACKAGE: Welcome=index.htm|Wizard=html/topic.htm",
                "topic html/topic.htm", "index nothing of the kind", "topic /html/topic.htm#part",
                "topic /html/topic.htm", "topic /html/topic.htm", "close" }));
        QCOMPARE(created, 1);

        // A context the file does not map, or a named file that does not exist, shows nothing, even
        // though the application's help file is there.
        calls.clear();
        // Context 8 is absent from the tables, and the named file is missing. Neither falls back
        // to the application's file, so nothing is logged.
        service.DisplayHelpByContext(8, QString());
        service.DisplayHelpByContext(100, m_dir.filePath("missing.chm"));
        QVERIFY(calls.isEmpty());

        // A damaged file still gets its window, with nothing in it.
        service.setApplicationHelpFile(writeFile("damaged.chm", fixtureBuilder({}).build().left(300)));
        service.ShowHelp("wizard");
        service.DisplayHelpByContext(100, QString());
        QCOMPARE(calls, QStringList({ "index wizard (unread)" }));
    }

    // The application's help file points at a name that does not exist in the temporary folder.
    // Every entry point is tried: the Help command, the start page link, F1 with a keyword, and
    // direct calls.
    void withoutAHelpFileNothingHappens()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        helpService(window).setApplicationHelpFile(m_dir.filePath("PackageManager.chm"));
        window.action(ActionId::Help)->trigger();
        // OnClick takes the label as its sender argument, as when the link is clicked.
        startPage(window)->helpLabel()->OnClick(startPage(window)->helpLabel());
        compilerList(window)->setProperty(HelpService::KeywordProperty, "Start page");
        compilerList(window)->setFocus();
        QTest::keyClick(compilerList(window), Qt::Key_F1);
        helpService(window).ShowHelp("Start page");
        helpService(window).DisplayTopic("welcome.htm");
        helpService(window).DisplayHelpByContext(1, QString());
        // No view is created, no help window exists and no message box is raised.
        QVERIFY(!helpService(window).view());
        QCOMPARE(helpWindowCount(), 0);
        QVERIFY(dialogs.boxes().isEmpty());
    }

    void helpShowsTheContentsAndTheWelcomePage()
    {
        REQUIRE_PROGRAM_HELP();
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        window.action(ActionId::Help)->trigger();
        HelpWindow* help = helpWindowOf(helpService(window));
        QVERIFY(help);
        QVERIFY(help->isVisible());
        // The help window must not be modal and must leave no modal widget, so the main window
        // stays usable.
        QVERIFY(!help->isModal());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(help->windowTitle(), QStringLiteral("Package Manager Help"));
        QCOMPARE(help->tabs()->currentIndex(), 0);
        // The contents open on the first tab with the welcome page, selected in the tree. Back is
        // disabled because the history is empty, while Home is enabled.
        QCOMPARE(help->currentPath(), QStringLiteral("/welcome.htm"));
        QVERIFY(help->browser()->toPlainText().startsWith("Welcome to the Package Manager"));
        QCOMPARE(help->contentsTree()->topLevelItemCount(), 3);
        QCOMPARE(contentsEntry(help, "Package wizard")->parent(), contentsEntry(help, "Getting started"));
        QCOMPARE(help->contentsTree()->currentItem(), contentsEntry(help, "Welcome"));
        QVERIFY(!help->backButton()->isEnabled());
        QVERIFY(help->homeButton()->isEnabled());

        // The toolbar's button (the toolbar comes with a package) and the start page's link reach
        // the same window.
        help->close();
        // The toolbar comes with a package, so a new package is created before its Help button is
        // clicked.
        window.action(ActionId::NewPackage)->trigger();
        auto* toolbar = window.findChild<QToolBar*>("toolBar");
        QVERIFY(toolbar);
        auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(window.action(ActionId::Help)));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(help->isVisible());
        help->close();
        startPage(window)->helpLabel()->OnClick(startPage(window)->helpLabel());
        QVERIFY(help->isVisible());
        // Reopening by any route shows the same window, so only one exists.
        QCOMPARE(helpWindowCount(), 1);
        QVERIFY(dialogs.boxes().isEmpty());
        // Closing the package asks one question, queued here as No. ClosePackage returning 0 is
        // the expected result.
        dialogs.answerBox(MessageBox::Answer::No);
        QCOMPARE(packages(window).ClosePackage(packages(window).currentPackage(), true, true), 0);
    }

    // Uses the program's help file to check page loading, the back and forward history and the
    // tree following the page.
    void contentsEntriesShowWholePagesAndHistoryIsKept()
    {
        REQUIRE_PROGRAM_HELP();
        MainWindow window;
        window.show();
        window.action(ActionId::Help)->trigger();
        HelpWindow* help = helpWindowOf(helpService(window));
        QVERIFY(help);
        QVERIFY(QTest::qWaitForWindowActive(help));

        clickEntry(help->contentsTree(), contentsEntry(help, "Command reference"));
        QCOMPARE(help->currentPath(), QStringLiteral("/reference.htm"));
        // The large page, decoded from several compressed blocks, shows the same text as its source.
        QFile source(ProgramHelp::sourceFile("reference.htm"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QTextDocument expected;
        expected.setHtml(QString::fromUtf8(source.readAll()));
        // The size check makes sure the page is still large enough for the comparison to cover
        // text from several blocks.
        QVERIFY(expected.toPlainText().size() > 30000);
        QCOMPARE(help->browser()->toPlainText(), expected.toPlainText());
        QVERIFY(help->browser()->toPlainText().trimmed().endsWith("End of the command reference."));

        // Clicking a contents entry adds to the history. Back returns to welcome and selects its
        // tree entry, and Forward returns to the reference.
        QVERIFY(help->backButton()->isEnabled());
        QTest::mouseClick(help->backButton(), Qt::LeftButton);
        QCOMPARE(help->currentPath(), QStringLiteral("/welcome.htm"));
        QCOMPARE(help->contentsTree()->currentItem(), contentsEntry(help, "Welcome"));
        QVERIFY(help->forwardButton()->isEnabled());
        QTest::mouseClick(help->forwardButton(), Qt::LeftButton);
        QCOMPARE(help->currentPath(), QStringLiteral("/reference.htm"));
        QTest::mouseClick(help->homeButton(), Qt::LeftButton);
        QCOMPARE(help->currentPath(), QStringLiteral("/welcome.htm"));

        // A link inside the page, followed from the keyboard; the contents follow the page.
        help->browser()->setFocus();
        QTest::keyClick(help->browser(), Qt::Key_Tab);
        QTest::keyClick(help->browser(), Qt::Key_Return);
        QCOMPARE(help->currentPath(), QStringLiteral("/wizard.htm"));
        QCOMPARE(help->contentsTree()->currentItem(), contentsEntry(help, "Package wizard"));
        // Alt+B goes back; the check is retried because the step may complete after the key event
        // returns.
        QTest::keyClick(help, Qt::Key_B, Qt::AltModifier);
        QTRY_COMPARE(help->currentPath(), QStringLiteral("/welcome.htm"));
    }

    // A keyword with one topic shows it. One with several switches to the Index tab (index 1) and
    // lists the topics without changing the page. An unknown one fills the filter and leaves
    // nothing to display.
    void keywordsLeadToOneTopicAChoiceOrTheIndex()
    {
        REQUIRE_PROGRAM_HELP();
        MainWindow window;
        window.show();
        HelpService& service = helpService(window);

        service.ShowHelp("start page");
        HelpWindow* help = helpWindowOf(service);
        QVERIFY(help);
        QCOMPARE(help->currentPath(), QStringLiteral("/startpage.htm"));

        service.ShowHelp("Libraries");
        QCOMPARE(help->tabs()->currentIndex(), 1);
        QCOMPARE(rowTexts(help->topicList()), QStringList({ "Package wizard", "Command reference" }));
        QCOMPARE(help->currentPath(), QStringLiteral("/startpage.htm"));
        // Display shows the chosen row's topic, including its anchor as the fragment.
        help->topicList()->setCurrentRow(1);
        QTest::mouseClick(help->displayButton(), Qt::LeftButton);
        QCOMPARE(help->currentPath(), QStringLiteral("/reference.htm"));
        QCOMPARE(help->browser()->source().fragment(), QStringLiteral("libraries"));

        service.ShowHelp("no such keyword");
        QCOMPARE(help->tabs()->currentIndex(), 1);
        QCOMPARE(help->indexFilter()->text(), QStringLiteral("no such keyword"));
        QVERIFY(visibleKeywords(help->keywordList()).isEmpty());
        QCOMPARE(help->topicList()->count(), 0);
        QVERIFY(!help->displayButton()->isEnabled());

        // The index narrows as the user types; a keyword with one topic shows it at once.
        help->indexFilter()->clear();
        QTest::keyClicks(help->indexFilter(), "PAC");
        QCOMPARE(visibleKeywords(help->keywordList()),
            QStringList({ "Creating a package", "Package wizard", "library steps", "Recent packages" }));
        QCOMPARE(help->keywordList()->currentItem()->text(), QStringLiteral("Package wizard"));
        // Return in the filter shows the current keyword's topic at once, since it has only one.
        QTest::keyClick(help->indexFilter(), Qt::Key_Return);
        QCOMPARE(help->currentPath(), QStringLiteral("/wizard.htm"));
    }

    // Built on the program's help file without a main window; the service's factory makes a plain
    // HelpWindow.
    void theTopicPickedInTheIndexIsShown()
    {
        REQUIRE_PROGRAM_HELP();
        HelpService service([] { return std::make_unique<HelpWindow>(); });
        service.setApplicationHelpFile(ProgramHelp::fileName());
        service.ShowTableOfContents();
        HelpWindow* help = helpWindowOf(service);
        QVERIFY(help);
        help->tabs()->setCurrentIndex(1);
        // "lib" leaves "Libraries" current with its two topics listed, and only listing them must
        // not change the page.
        QTest::keyClicks(help->indexFilter(), "lib");
        // The sub-entry stays under the keyword it belongs to.
        QCOMPARE(visibleKeywords(help->keywordList()), QStringList({ "Libraries", "Package wizard", "library steps" }));
        QCOMPARE(help->keywordList()->currentItem()->text(), QStringLiteral("Libraries"));
        QCOMPARE(rowTexts(help->topicList()), QStringList({ "Package wizard", "Command reference" }));
        // Listing the topics shows none of them yet.
        QCOMPARE(help->currentPath(), QStringLiteral("/welcome.htm"));

        QListWidget* topics = help->topicList();
        const auto clickTopic = [topics](int row) {
            QTest::mouseClick(
                topics->viewport(), Qt::LeftButton, {}, topics->visualItemRect(topics->item(row)).center());
        };
        // The row the list selected by itself is shown when it is clicked, the next one by the arrow key.
        clickTopic(0);
        QCOMPARE(help->currentPath(), QStringLiteral("/wizard.htm"));
        QTest::keyClick(topics, Qt::Key_Down);
        QCOMPARE(help->currentPath(), QStringLiteral("/reference.htm"));
        QCOMPARE(help->browser()->source().fragment(), QStringLiteral("libraries"));
        clickTopic(0);
        QCOMPARE(help->currentPath(), QStringLiteral("/wizard.htm"));

        // The sub-entry's topic, picked after another keyword's topic was shown.
        QListWidget* keywords = help->keywordList();
        // MatchEndsWith finds the sub-entry whatever the item text carries before its name.
        const QList<QListWidgetItem*> steps = keywords->findItems("library steps", Qt::MatchEndsWith);
        QCOMPARE(steps.size(), 1);
        QTest::mouseClick(keywords->viewport(), Qt::LeftButton, {}, keywords->visualItemRect(steps.first()).center());
        QCOMPARE(rowTexts(topics), QStringList({ "Libraries in the wizard" }));
        // Switching to welcome first means the click must really change the page.
        help->browser()->setSource(help->browser()->urlForPath("welcome.htm"));
        clickTopic(0);
        QCOMPARE(help->currentPath(), QStringLiteral("/wizard.htm"));
        QCOMPARE(help->browser()->source().fragment(), QStringLiteral("libraries"));
    }

    // A topic shown by F1 or by a keyword moves the index to its keyword, so the Index tab never
    // stays on an older one; the tab shown does not change.
    void theIndexFollowsTheTopicShown()
    {
        // shown joins the path, filter text, current keyword and topic rows into one string so
        // each step checks all four.
        HelpService service([] { return std::make_unique<HelpWindow>(); });
        service.setApplicationHelpFile(fixtureFile());
        service.ShowHelp("Package");
        HelpWindow* help = helpWindowOf(service);
        QVERIFY(help);
        QCOMPARE(help->indexFilter()->text(), QStringLiteral("Package"));
        help->tabs()->setCurrentIndex(0);

        const auto shown = [help] {
            const QListWidgetItem* item = help->keywordList()->currentItem();
            return help->currentPath() + " | " + help->indexFilter()->text() + " | "
                + (item ? item->text().trimmed() : QString()) + " | " + rowTexts(help->topicList()).join(',');
        };
        // The keyword that leads to this page alone, not the one that offers it among others.
        service.DisplayTopic("html/topic.htm");
        // Package, Wizard and Twice all reach this page. Wizard is chosen because it leads to it
        // alone, and the filter shows the keyword as written in the index.
        QCOMPARE(shown(), QStringLiteral("/html/topic.htm | Wizard | Wizard | Wizard"));
        service.DisplayTopic("index.htm");
        QCOMPARE(shown(), QStringLiteral("/index.htm | Package | Package | Welcome,Wizard"));
        service.DisplayHelpByContext(100, QString());
        QCOMPARE(shown(), QStringLiteral("/html/topic.htm | Wizard | Wizard | Wizard"));
        // A keyword request keeps the text as requested in the filter: "wizard" stays lower case
        // while the current keyword is "Wizard".
        service.ShowHelp("twice");
        QCOMPARE(help->indexFilter()->text(), QStringLiteral("twice"));
        service.ShowHelp("wizard");
        QCOMPARE(shown(), QStringLiteral("/html/topic.htm | wizard | Wizard | Wizard"));
        // A page no keyword leads to leaves the whole index.
        service.DisplayTopic("links.htm");
        // An empty filter shows every keyword, and the tab the user picked stays on Contents.
        QCOMPARE(help->indexFilter()->text(), QString());
        QCOMPARE(visibleKeywords(help->keywordList()).size(), help->keywordList()->count());
        QCOMPARE(help->currentPath(), QStringLiteral("/links.htm"));
        QCOMPARE(help->tabs()->currentIndex(), 0);
    }

    // However large the window would like to be, it opens inside the screen's free area.
    void theWindowOpensInsideTheScreen()
    {
        HelpService service([] { return std::make_unique<HelpWindow>(); });
        service.setApplicationHelpFile(fixtureFile());
        service.ShowTableOfContents();
        HelpWindow* help = helpWindowOf(service);
        QVERIFY(help);
        QVERIFY(QTest::qWaitForWindowExposed(help));
        const QRect available = help->screen()->availableGeometry();
        // On failure the message prints the frame's position and size.
        QVERIFY2(available.contains(help->frameGeometry()),
            qPrintable(QStringLiteral("%1,%2 %3x%4")
                           .arg(help->frameGeometry().x())
                           .arg(help->frameGeometry().y())
                           .arg(help->frameGeometry().width())
                           .arg(help->frameGeometry().height())));
    }

    // The index built below nests Alpha over "beta one" and "gamma". Beta stands alone, and Delta
    // holds "deep", which holds "beta two". "beta" hides only gamma: each match brings in its
    // keyword and the keywords above it, and each matching keyword keeps its sub-entries.
    void indexFilterKeepsSubEntriesUnderTheirKeyword_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("current");
        const QStringList all = { "Alpha", "beta one", "gamma", "Beta", "Delta", "deep", "beta two" };
        QTest::newRow("nothing typed") << "" << all << "Alpha";
        QTest::newRow("a keyword and the sub-entries of others")
            << "beta" << QStringList({ "Alpha", "beta one", "Beta", "Delta", "deep", "beta two" }) << "beta one";
        QTest::newRow("a sub-entry alone brings its keyword") << "gam" << QStringList({ "Alpha", "gamma" }) << "gamma";
        QTest::newRow("a keyword keeps its sub-entries")
            << "alp" << QStringList({ "Alpha", "beta one", "gamma" }) << "Alpha";
        QTest::newRow("two levels down") << "two" << QStringList({ "Delta", "deep", "beta two" }) << "beta two";
        QTest::newRow("nothing matches") << "zzz" << QStringList() << "";
    }

    void indexFilterKeepsSubEntriesUnderTheirKeyword()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        QFETCH(QString, current);
        // entry builds one sitemap list item naming a keyword and its page.
        const auto entry = [](const char* name, const char* local) {
            return QByteArray("<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"") + name
                + "\"><param name=\"Local\" value=\"" + local + "\"></OBJECT>";
        };
        ChmBuilder builder;
        // The system record names only the keyword index; its length of 10 is 9 characters plus
        // the NUL.
        builder.addFile("/#SYSTEM", ChmBuilder::systemRecord({ { 1, QByteArray("index.hhk", 10) } }));
        builder.addFile("/index.hhk",
            "<UL>" + entry("Alpha", "a.htm") + "<UL>" + entry("beta one", "a.htm") + entry("gamma", "a.htm") + "</UL>"
                + entry("Beta", "b.htm") + entry("Delta", "b.htm") + "<UL>" + entry("deep", "b.htm") + "<UL>"
                + entry("beta two", "b.htm") + "</UL></UL></UL>");
        builder.addFile("/a.htm", "<html><body>A</body></html>");
        builder.addFile("/b.htm", "<html><body>B</body></html>");
        HelpService service([] { return std::make_unique<HelpWindow>(); });
        service.setApplicationHelpFile(writeFile("nested.chm", builder.build()));
        service.ShowTableOfContents();
        HelpWindow* help = helpWindowOf(service);
        QVERIFY(help);
        // All three levels appear as seven rows of one flat list.
        QCOMPARE(help->keywordList()->count(), 7);
        help->indexFilter()->setText(typed);
        QCOMPARE(visibleKeywords(help->keywordList()), shown);
        QListWidgetItem* item = help->keywordList()->currentItem();
        // A current item counts only while visible, so "nothing matches" expects an empty name.
        QCOMPARE(item && !item->isHidden() ? item->text().trimmed() : QString(), current);
    }

    // F1 reads HelpService::KeywordProperty from the focused widget and looks that keyword up.
    void f1LooksUpTheKeywordOfTheFocusedControl()
    {
        REQUIRE_PROGRAM_HELP();
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QComboBox* box = compilerList(window);
        window.ShowPage(pgGeneralInfo);
        box->setProperty(HelpService::KeywordProperty, "Start page");
        box->setFocus();
        QTest::keyClick(box, Qt::Key_F1);
        HelpWindow* help = helpWindowOf(helpService(window));
        QVERIFY(help);
        QCOMPARE(help->currentPath(), QStringLiteral("/startpage.htm"));

        // Without a keyword F1 is the Help command: the contents.
        help->close();
        box->setProperty(HelpService::KeywordProperty, QVariant());
        // The help window took the focus, so the main window is activated again before F1 is
        // pressed in it.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_F1);
        QVERIFY(help->isVisible());
        QCOMPARE(help->currentPath(), QStringLiteral("/welcome.htm"));
    }

    // F1 opens help in every window of the program: the window's own page where the help file has one,
    // the contents elsewhere. Opened from inside a modal window, the help window still takes clicks.
    // The pages the windows name are in the help file, anchors included, so F1 never leads nowhere.
    void windowPagesAreInTheHelpFile()
    {
        // Each entry in HelpTopics::All must name an object in the help file. An anchor after '#'
        // must appear in that page as a name or id attribute; section(..., 1) is empty when the
        // name has no '#'.
        REQUIRE_PROGRAM_HELP();
        HelpFile help;
        QVERIFY2(help.open(ProgramHelp::fileName()), qPrintable(help.errorString()));
        for (const char* topic : HelpTopics::All) {
            const QString name = QString::fromLatin1(topic);
            const std::optional<QByteArray> page = help.readObject(name.section(QLatin1Char('#'), 0, 0));
            QVERIFY2(page.has_value(), topic);
            const QByteArray anchor = name.section(QLatin1Char('#'), 1).toLatin1();
            if (!anchor.isEmpty())
                QVERIFY2(page->contains("name=\"" + anchor + "\"") || page->contains("id=\"" + anchor + "\""), topic);
        }
    }

    // Each row names the window in which F1 is pressed and the page, with its anchor, that help
    // must show.
    void f1OpensHelpInEveryWindow_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("page");
        QTest::newRow("main window") << "main"
                                     << "/welcome.htm";
        QTest::newRow("help window") << "help"
                                     << "/reference.htm#helpwindow";
        QTest::newRow("wizard") << "wizard"
                                << "/wizard.htm";
        QTest::newRow("wizard, library steps") << "library steps"
                                               << "/wizard.htm#libraries";
        QTest::newRow("a dialog opened from the wizard") << "wizard child"
                                                         << "/wizard.htm";
        QTest::newRow("device search") << "search"
                                       << "/reference.htm#searches";
        QTest::newRow("dependency dialog") << "dependencies"
                                           << "/reference.htm#libraries";
        QTest::newRow("backup dialog") << "backup"
                                       << "/reference.htm#packer";
        QTest::newRow("extract dialog") << "extract"
                                        << "/reference.htm#packer";
        QTest::newRow("tip of the day") << "tips"
                                        << "/reference.htm#tips";
        QTest::newRow("about box") << "about"
                                   << "/welcome.htm";
    }

    void f1OpensHelpInEveryWindow()
    {
        REQUIRE_PROGRAM_HELP();
        QFETCH(QString, window);
        QFETCH(QString, page);
        ScriptedDialogs dialogs;
        MainWindow main;
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QString shown;
        QString afterHome;
        // pressF1 records the page with its fragment, then clicks Home so every row also checks
        // that Home returns to welcome.
        auto pressF1 = [&](QWidget* in) {
            QTest::keyClick(in->focusWidget() ? in->focusWidget() : in, Qt::Key_F1);
            HelpWindow* help = helpWindowOf(helpService(main));
            QVERIFY(help);
            QVERIFY(help->isVisible());
            const QString fragment = help->browser()->source().fragment();
            shown = help->currentPath() + (fragment.isEmpty() ? QString() : QLatin1Char('#') + fragment);
            QTest::mouseClick(help->homeButton(), Qt::LeftButton);
            afterHome = help->currentPath();
        };
        // Presses F1 in the next modal window once it is open, then closes it.
        auto inNextModal = [&](std::function<void(QWidget*, int)> around = {}) {
            // exec() of a modal window blocks, so the timer runs once its event loop starts.
            // around is copied because the argument ends before the timer fires, while the rest
            // lives on in this function, which is still blocked. around is called with 0 before F1
            // and 1 after it, and closing the modal lets the blocking call return.
            QTimer::singleShot(0, this, [&, around] {
                QWidget* modal = QApplication::activeModalWidget();
                QVERIFY(modal);
                if (around)
                    around(modal, 0);
                pressF1(modal);
                if (around)
                    around(modal, 1);
                modal->close();
            });
        };

        // A package with one library, current at index 0, for the dialogs that take a package.
        TLibraryPackage package;
        package.AddLibrary(QStringLiteral("Lib"));
        package.CurrentLibrary = 0;
        if (window == "main") {
            pressF1(&main);
        } else if (window == "help") {
            main.action(ActionId::Help)->trigger();
            pressF1(helpWindowOf(helpService(main)));
        } else if (window == "wizard" || window == "library steps") {
            // The library steps never close the wizard: it goes back to its welcome first.
            inNextModal([&](QWidget* modal, int after) {
                if (window == "library steps")
                    static_cast<PackageWizard*>(modal)->SetStep(after ? wsWelcome : wsLibraryWelcome);
            });
            main.action(ActionId::NewPackageWizard)->trigger();
        } else if (window == "wizard child") {
            // Opens a plain dialog over the wizard and presses F1 in it; the wizard's page is
            // expected. After it closes, the wizard is closed.
            QTimer::singleShot(0, this, [&] {
                QDialog inner(QApplication::activeModalWidget());
                inNextModal();
                inner.exec();
                QApplication::activeModalWidget()->close();
            });
            main.action(ActionId::NewPackageWizard)->trigger();
        } else if (window == "search") {
            inNextModal();
            deviceSearches(main)->showDialog(DeviceSearchKind::Name, &package, true);
        } else if (window == "dependencies") {
            inNextModal();
            ShowDependencyDialog(&package);
        } else if (window == "backup" || window == "extract" || window == "tips") {
            inNextModal();
            const ActionId command = window == "backup" ? ActionId::BackupPackages
                : window == "extract"                   ? ActionId::ExtractPackage
                                                        : ActionId::ShowTipsAndTricks;
            main.action(command)->trigger();
        } else if (window == "about") {
            inNextModal();
            // The About command is found by its menu text and triggered; the modal it opens is
            // handled by the queued timer.
            for (QAction* action : main.findChildren<QAction*>()) {
                if (action->text() == QLatin1String("&About"))
                    action->trigger();
            }
        }
        // These checks run after the blocking call returns, when the queued steps have already
        // pressed F1 and closed the window.
        QCOMPARE(shown, page);
        QCOMPARE(afterHome, QStringLiteral("/welcome.htm"));
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(dialogs.boxes().isEmpty());
    }

    void linksReachOnlyTheHelpFileAndTheWebBrowser()
    {
        UrlRecorder web;
        UrlRecorder elsewhere;
        // All five schemes on the page are redirected: http and https go to web and the rest to
        // elsewhere. The scope guard removes the handlers even when a check fails.
        const QStringList schemes { "http", "https", "file", "javascript", "mailto" };
        for (const QString& scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, scheme.startsWith("http") ? &web : &elsewhere, "open");
        const auto unset = qScopeGuard([&] {
            for (const QString& scheme : schemes)
                QDesktopServices::unsetUrlHandler(scheme);
        });
        // The image path on the links page now exists on disk.
        writeFile("picture.png", "not read");

        HelpService service([] { return std::make_unique<HelpWindow>(); });
        service.setApplicationHelpFile(fixtureFile());
        service.DisplayTopic("links.htm");
        HelpWindow* help = helpWindowOf(service);
        QVERIFY(help);
        HelpBrowser* browser = help->browser();
        QVERIFY(QTest::qWaitForWindowActive(help));
        QCOMPARE(help->currentPath(), QStringLiteral("/links.htm"));
        QVERIFY(browser->toPlainText().contains("itself"));

        browser->setFocus();
        // Six Tab and Return pairs follow the first six links; none may leave the page, including
        // the one that names the page itself.
        for (int link = 0; link < 6; ++link) {
            QTest::keyClick(browser, Qt::Key_Tab);
            QTest::keyClick(browser, Qt::Key_Return);
            QCOMPARE(help->currentPath(), QStringLiteral("/links.htm"));
        }
        // Only the web links reach the desktop. QUrl gives the upper-case scheme in lower case, so
        // it compares equal to the https address.
        QCOMPARE(
            web.opened, QList<QUrl>({ QUrl("http://example.invalid/page"), QUrl("https://example.invalid/secure") }));
        QVERIFY(elsewhere.opened.isEmpty());
        // The seventh link resolves ".." inside the help file to /other.htm and keeps the anchor.
        QTest::keyClick(browser, Qt::Key_Tab);
        QTest::keyClick(browser, Qt::Key_Return);
        QCOMPARE(help->currentPath(), QStringLiteral("/other.htm"));
        QCOMPARE(browser->source().fragment(), QStringLiteral("end"));
    }

    // Pictures and style sheets of a page come out of the help file alone: a local file's address, a
    // plain path, a relative path that climbs out of the file and an endless device all give nothing.
    void pagesReadNothingFromTheDisk()
    {
        // Four distinct colours: two for content inside the help file, which must show, and two
        // for files on disk, which must not.
        const QColor secretColor(255, 0, 255);
        const QColor sheetColor(0, 255, 0);
        const QColor insideColor(0, 0, 255);
        const QColor insideSheetColor(0, 128, 255);
        const QString secretPicture = writeFile("secret.png", pictureOf(secretColor, 24));
        const QString secretSheet = writeFile("secret.css", "p { background-color: #00ff00 }");
        // Thirty-two "../" steps followed by the temporary folder's absolute path without its
        // leading '/'. Resolved from inside the help file, the path would reach secret.css only by
        // climbing out of the file.
        const QString climb = QString("../").repeated(32) + QDir(m_dir.path()).absolutePath().mid(1) + "/";
        // One style sheet from inside the help file, then a file address, a plain path, the
        // climbing path and an endless device.
        QStringList sheets { "inside.css", QUrl::fromLocalFile(secretSheet).toString(), secretSheet,
            climb + "secret.css", "file:///dev/zero" };
        QStringList pictures { QUrl::fromLocalFile(secretPicture).toString(), secretPicture, climb + "secret.png",
            "file:///dev/zero", "/dev/zero" };
        QString page = "<html><head>";
        for (const QString& sheet : sheets)
            page += "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + sheet + "\">";
        page += "</head><body><p class=\"inside\">Hostile</p><p><img src=\"inside.png\">";
        for (const QString& picture : pictures)
            page += "<img src=\"" + picture + "\">";
        // A background picture given as a file address must not load either.
        page += "</p><p style=\"background-image: url(" + pictures.first() + ")\">Behind</p></body></html>";
        ChmBuilder builder = fixtureBuilder({});
        // The page sits two folders deep, so its relative names resolve inside /html/deep.
        builder.addFile("/html/deep/hostile.htm", page.toUtf8());
        builder.addFile("/html/deep/inside.png", pictureOf(insideColor, 24));
        builder.addFile("/html/deep/inside.css", "p.inside { background-color: #0080ff }");

        HelpService service([] { return std::make_unique<HelpWindow>(); });
        service.setApplicationHelpFile(writeFile("hostile-page.chm", builder.build()));
        service.DisplayTopic("html/deep/hostile.htm");
        HelpWindow* help = helpWindowOf(service);
        QVERIFY(help);
        QVERIFY(QTest::qWaitForWindowExposed(help));
        QCOMPARE(help->currentPath(), QStringLiteral("/html/deep/hostile.htm"));
        HelpBrowser* browser = help->browser();
        QVERIFY(browser->toPlainText().contains("Behind"));

        // Grabbing the viewport shows what was actually drawn: the help file's picture and sheet
        // colours appear, the disk colours never do.
        const QImage shot = browser->viewport()->grab().toImage();
        QVERIFY2(shows(shot, insideColor), "the help file's own picture should show");
        QVERIFY2(shows(shot, insideSheetColor), "the help file's own style sheet should apply");
        QVERIFY(!shows(shot, secretColor));
        QVERIFY(!shows(shot, sheetColor));
        // Every img stays in the document under its name and in order, but only inside.png
        // resolves to a 24x24 picture.
        QCOMPARE(pictureNames(browser->document()), QStringList { "inside.png" } + pictures);
        for (const QString& name : pictureNames(browser->document())) {
            const QVariant picture = browser->document()->resource(QTextDocument::ImageResource, QUrl(name));
            QCOMPARE(sizeOf(picture) == QSize(24, 24), name == "inside.png");
        }

        // After that page, an ordinary page still loads normally.
        service.DisplayTopic("index.htm");
        QCOMPARE(help->currentPath(), QStringLiteral("/index.htm"));
        QCOMPARE(browser->toPlainText(), QStringLiteral("Welcome"));
    }

    void damagedOrHostileFilesGiveAnEmptyOrPartialWindow()
    {
        ScriptedDialogs dialogs;
        HelpService service([] { return std::make_unique<HelpWindow>(); });
        // The truncated file leaves the window open with an empty tree and index, Home disabled
        // and a message as the page.
        service.setApplicationHelpFile(writeFile("damaged.chm", fixtureBuilder({}).build().left(300)));
        service.ShowTableOfContents();
        HelpWindow* help = helpWindowOf(service);
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QCOMPARE(help->contentsTree()->topLevelItemCount(), 0);
        QCOMPARE(help->keywordList()->count(), 0);
        QVERIFY(!help->homeButton()->isEnabled());
        QVERIFY(help->browser()->toPlainText().startsWith("Cannot read the help file"));

        // Contents that nest without end, a keyword index that is not text, a default topic that is
        // missing and a page that shows itself as its picture.
        ChmBuilder hostile;
        // The system record names only gone.htm (8 characters plus the NUL), which is absent from
        // the file. The contents request lands on that path, and the page text names it.
        hostile.addFile("/#SYSTEM", ChmBuilder::systemRecord({ { 2, QByteArray("gone.htm", 9) } }));
        // 3000 list levels are opened and none closed. The tree follows first children down and
        // must stop at HelpSitemap::MaxDepth.
        hostile.addFile("/toc.hhc",
            QByteArray(
                "<UL><LI><OBJECT type=text/sitemap><param name=Name value=deep><param name=Local value=self.htm>")
                .repeated(3000));
        // A few raw bytes, given an explicit length so the embedded zero byte is kept.
        hostile.addFile("/index.hhk", QByteArray("\xff\xfe\x00\x01\x02<UL", 8));
        hostile.addFile("/self.htm", "<html><body><img src=\"self.htm\"><a href=\"self.htm\">again</a></body></html>");
        // A few hundred bytes of tables in tables would keep the text layout busy for hours.
        hostile.addFile("/tables.htm", QByteArray("<table><tr><td>").repeated(40) + "deep");
        // The same service and window take the new file, replacing the damaged one.
        service.setApplicationHelpFile(writeFile("hostile.chm", hostile.build()));
        service.ShowTableOfContents();
        QCOMPARE(help->currentPath(), QStringLiteral("/gone.htm"));
        QVERIFY(help->browser()->toPlainText().contains("/gone.htm"));
        int depth = 0;
        for (QTreeWidgetItem* item = help->contentsTree()->topLevelItem(0); item; item = item->child(0))
            ++depth;
        QCOMPARE(depth, HelpSitemap::MaxDepth);
        clickEntry(help->contentsTree(), help->contentsTree()->topLevelItem(0));
        QCOMPARE(help->currentPath(), QStringLiteral("/self.htm"));
        QVERIFY(help->browser()->toPlainText().contains("again"));
        // An empty topic falls back to the file's default topic.
        service.DisplayTopic(QString());
        QCOMPARE(help->currentPath(), QStringLiteral("/gone.htm"));
        service.DisplayTopic("tables.htm");
        QCOMPARE(help->currentPath(), QStringLiteral("/tables.htm"));
        // Forty nested tables give a message naming the topic instead of the page.
        QCOMPARE(
            help->browser()->toPlainText(), QStringLiteral("The topic /tables.htm is nested too deeply to be shown."));
        // None of these failures raise a message box.
        QVERIFY(dialogs.boxes().isEmpty());
    }

    // Closing the main window must also hide the help window; close() returns true when it
    // accepts.
    void closingTheMainWindowClosesTheHelpWindow()
    {
        REQUIRE_PROGRAM_HELP();
        MainWindow window;
        window.show();
        window.action(ActionId::Help)->trigger();
        HelpWindow* help = helpWindowOf(helpService(window));
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QVERIFY(window.close());
        QVERIFY(!help->isVisible());
    }
};

// QTEST_MAIN supplies main() for this separate test program. The moc include covers the Q_OBJECT
// classes declared in this file.
QTEST_MAIN(TestHelp)
#include "tst_help.moc"
