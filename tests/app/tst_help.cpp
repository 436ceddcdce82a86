#include "AppTestEnvironment.h"
#include "ScriptedDialogs.h"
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
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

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
    explicit RecordingView(QStringList& calls)
        : m_calls(calls)
    { }
    void showContents(const std::shared_ptr<HelpFile>& file) override { m_calls << "contents" + state(file); }
    void showTopic(const std::shared_ptr<HelpFile>& file, const QString& path) override
    {
        m_calls << "topic " + path + state(file);
    }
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
    static QString state(const std::shared_ptr<HelpFile>& file) { return file->isOpen() ? QString() : " (unread)"; }
    QStringList& m_calls;
};

// Stands in for the desktop's browser and every other handler of addresses.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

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
    ChmBuilder builder;
    builder.addFile("/#SYSTEM",
        ChmBuilder::systemRecord({ { 0, QByteArray("toc.hhc", 8) }, { 1, QByteArray("index.hhk", 10) },
            { 2, QByteArray("index.htm", 10) }, { 3, QByteArray("Fixture Help", 13) } }));
    const auto [ids, strings] = ChmBuilder::contextTables({ { 100, "html/topic.htm" } });
    builder.addFile("/#IVB", ids);
    builder.addFile("/#STRINGS", strings);
    builder.addFile("/toc.hhc",
        "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Welcome\">"
        "<param name=\"Local\" value=\"index.htm\"></OBJECT></UL>");
    builder.addFile("/index.hhk", Index);
    builder.addFile("/index.htm", "<html><body>Welcome</body></html>");
    builder.addFile("/html/topic.htm", "<html><body>Topic</body></html>");
    builder.addFile("/links.htm", QString::fromLatin1(LinksPage).arg(localImage).toLatin1());
    // Style sheets that import themselves under ever other names.
    builder.addFile("/self.css", "@import \"self.css\"; @import \"./self.css\"; @import url(/self.css); p { }");
    builder.addFile("/other.htm", "<html><body><p>Other</p><a name=\"end\">end</a></body></html>");
    return builder;
}

HelpWindow* helpWindowOf(const HelpService& service)
{
    return dynamic_cast<HelpWindow*>(service.view());
}

int helpWindowCount()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<HelpWindow*>(widget) != nullptr;
    return count;
}

QTreeWidgetItem* contentsEntry(HelpWindow* help, const QString& name)
{
    const QList<QTreeWidgetItem*> found = help->contentsTree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void clickEntry(QTreeWidget* tree, QTreeWidgetItem* item)
{
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

QStringList titlesOf(const QListWidget* list)
{
    QStringList titles;
    for (int i = 0; i < list->count(); ++i)
        titles << list->item(i)->text();
    return titles;
}

QStringList visibleKeywords(const QListWidget* list)
{
    QStringList keywords;
    for (int i = 0; i < list->count(); ++i) {
        if (!list->item(i)->isHidden())
            keywords << list->item(i)->text().trimmed();
    }
    return keywords;
}

} // namespace

class TestHelp : public QObject
{
    Q_OBJECT

    AppTestEnvironment m_env;
    QTemporaryDir m_dir;

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    QString fixtureFile() { return writeFile("Fixture.chm", fixtureBuilder(m_dir.filePath("picture.png")).build()); }

private slots:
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
        QDir(m_dir.path()).mkpath("folder.chm");
        const auto inDir = [this](const QString& file) { return file.isEmpty() ? file : m_dir.filePath(file); };
        HelpService service([] { return std::unique_ptr<HelpView>(); });
        service.setApplicationHelpFile(inDir(applicationFile));
        QCOMPARE(service.GetHelpFile(inDir(name)), inDir(expected));
    }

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
        QCOMPARE(calls,
            QStringList({ "contents", "topic html/topic.htm", "choose PACKAGE: Welcome=index.htm|Wizard=html/topic.htm",
                "topic html/topic.htm", "index nothing of the kind", "topic /html/topic.htm#part",
                "topic /html/topic.htm", "topic /html/topic.htm", "close" }));
        QCOMPARE(created, 1);

        // A context the file does not map, or a named file that does not exist, shows nothing, even
        // though the application's help file is there.
        calls.clear();
        service.DisplayHelpByContext(8, QString());
        service.DisplayHelpByContext(100, m_dir.filePath("missing.chm"));
        QVERIFY(calls.isEmpty());

        // A damaged file still gets its window, with nothing in it.
        service.setApplicationHelpFile(writeFile("damaged.chm", fixtureBuilder({}).build().left(300)));
        service.ShowHelp("wizard");
        service.DisplayHelpByContext(100, QString());
        QCOMPARE(calls, QStringList({ "index wizard (unread)" }));
    }

    void withoutAHelpFileNothingHappens()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.helpService().setApplicationHelpFile(m_dir.filePath("PackageManager.chm"));
        window.action(ActionId::Help)->trigger();
        window.startPage()->helpLabel()->OnClick(window.startPage()->helpLabel());
        window.compilerList()->setProperty(HelpService::KeywordProperty, "Start page");
        window.compilerList()->setFocus();
        QTest::keyClick(window.compilerList(), Qt::Key_F1);
        window.helpService().ShowHelp("Start page");
        window.helpService().DisplayTopic("welcome.htm");
        window.helpService().DisplayHelpByContext(1, QString());
        QVERIFY(!window.helpService().view());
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
        HelpWindow* help = helpWindowOf(window.helpService());
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QVERIFY(!help->isModal());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(help->windowTitle(), QStringLiteral("Package Manager Help"));
        QCOMPARE(help->tabs()->currentIndex(), 0);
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
        window.action(ActionId::NewPackage)->trigger();
        auto* toolbar = window.findChild<QToolBar*>("toolBar");
        QVERIFY(toolbar);
        auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(window.action(ActionId::Help)));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(help->isVisible());
        help->close();
        window.startPage()->helpLabel()->OnClick(window.startPage()->helpLabel());
        QVERIFY(help->isVisible());
        QCOMPARE(helpWindowCount(), 1);
        QVERIFY(dialogs.boxes().isEmpty());
        dialogs.answerBox(MessageBox::Answer::No);
        QCOMPARE(window.ClosePackage(window.currentPackage(), true, true), 0);
    }

    void contentsEntriesShowWholePagesAndHistoryIsKept()
    {
        REQUIRE_PROGRAM_HELP();
        MainWindow window;
        window.show();
        window.action(ActionId::Help)->trigger();
        HelpWindow* help = helpWindowOf(window.helpService());
        QVERIFY(help);
        QVERIFY(QTest::qWaitForWindowActive(help));

        clickEntry(help->contentsTree(), contentsEntry(help, "Command reference"));
        QCOMPARE(help->currentPath(), QStringLiteral("/reference.htm"));
        // The large page, decoded from several compressed blocks, shows the same text as its source.
        QFile source(ProgramHelp::sourceFile("reference.htm"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QTextDocument expected;
        expected.setHtml(QString::fromUtf8(source.readAll()));
        QVERIFY(expected.toPlainText().size() > 30000);
        QCOMPARE(help->browser()->toPlainText(), expected.toPlainText());
        QVERIFY(help->browser()->toPlainText().trimmed().endsWith("End of the command reference."));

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
        QTest::keyClick(help, Qt::Key_B, Qt::AltModifier);
        QTRY_COMPARE(help->currentPath(), QStringLiteral("/welcome.htm"));
    }

    void keywordsLeadToOneTopicAChoiceOrTheIndex()
    {
        REQUIRE_PROGRAM_HELP();
        MainWindow window;
        window.show();
        HelpService& service = window.helpService();

        service.ShowHelp("start page");
        HelpWindow* help = helpWindowOf(service);
        QVERIFY(help);
        QCOMPARE(help->currentPath(), QStringLiteral("/startpage.htm"));

        service.ShowHelp("Libraries");
        QCOMPARE(help->tabs()->currentIndex(), 1);
        QCOMPARE(titlesOf(help->topicList()), QStringList({ "Package wizard", "Command reference" }));
        QCOMPARE(help->currentPath(), QStringLiteral("/startpage.htm"));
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
            QStringList({ "Creating a package", "Package wizard", "Recent packages" }));
        QCOMPARE(help->keywordList()->currentItem()->text(), QStringLiteral("Package wizard"));
        QTest::keyClick(help->indexFilter(), Qt::Key_Return);
        QCOMPARE(help->currentPath(), QStringLiteral("/wizard.htm"));
    }

    void f1LooksUpTheKeywordOfTheFocusedControl()
    {
        REQUIRE_PROGRAM_HELP();
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QComboBox* box = window.compilerList();
        window.ShowPage(MainWindow::pgGeneralInfo);
        box->setProperty(HelpService::KeywordProperty, "Start page");
        box->setFocus();
        QTest::keyClick(box, Qt::Key_F1);
        HelpWindow* help = helpWindowOf(window.helpService());
        QVERIFY(help);
        QCOMPARE(help->currentPath(), QStringLiteral("/startpage.htm"));

        // Without a keyword F1 is the Help command: the contents.
        help->close();
        box->setProperty(HelpService::KeywordProperty, QVariant());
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
        auto pressF1 = [&](QWidget* in) {
            QTest::keyClick(in->focusWidget() ? in->focusWidget() : in, Qt::Key_F1);
            HelpWindow* help = helpWindowOf(main.helpService());
            QVERIFY(help);
            QVERIFY(help->isVisible());
            const QString fragment = help->browser()->source().fragment();
            shown = help->currentPath() + (fragment.isEmpty() ? QString() : QLatin1Char('#') + fragment);
            QTest::mouseClick(help->homeButton(), Qt::LeftButton);
            afterHome = help->currentPath();
        };
        // Presses F1 in the next modal window once it is open, then closes it.
        auto inNextModal = [&](std::function<void(QWidget*, int)> around = {}) {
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

        TLibraryPackage package;
        package.AddLibrary(QStringLiteral("Lib"));
        package.CurrentLibrary = 0;
        if (window == "main") {
            pressF1(&main);
        } else if (window == "help") {
            main.action(ActionId::Help)->trigger();
            pressF1(helpWindowOf(main.helpService()));
        } else if (window == "wizard" || window == "library steps") {
            // The library steps never close the wizard: it goes back to its welcome first.
            inNextModal([&](QWidget* modal, int after) {
                if (window == "library steps")
                    static_cast<PackageWizard*>(modal)->SetStep(after ? wsWelcome : wsLibraryWelcome);
            });
            main.action(ActionId::NewPackageWizard)->trigger();
        } else if (window == "wizard child") {
            QTimer::singleShot(0, this, [&] {
                QDialog inner(QApplication::activeModalWidget());
                inNextModal();
                inner.exec();
                QApplication::activeModalWidget()->close();
            });
            main.action(ActionId::NewPackageWizard)->trigger();
        } else if (window == "search") {
            inNextModal();
            main.deviceSearches()->showDialog(DeviceSearchKind::Name, &package, true);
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
            for (QAction* action : main.findChildren<QAction*>()) {
                if (action->text() == QLatin1String("&About"))
                    action->trigger();
            }
        }
        QCOMPARE(shown, page);
        QCOMPARE(afterHome, QStringLiteral("/welcome.htm"));
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(dialogs.boxes().isEmpty());
    }

    void linksReachOnlyTheHelpFileAndTheWebBrowser()
    {
        UrlRecorder web;
        UrlRecorder elsewhere;
        const QStringList schemes { "http", "https", "file", "javascript", "mailto" };
        for (const QString& scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, scheme.startsWith("http") ? &web : &elsewhere, "open");
        const auto unset = qScopeGuard([&] {
            for (const QString& scheme : schemes)
                QDesktopServices::unsetUrlHandler(scheme);
        });
        const QString picture = writeFile("picture.png", "not read");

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
        for (int link = 0; link < 6; ++link) {
            QTest::keyClick(browser, Qt::Key_Tab);
            QTest::keyClick(browser, Qt::Key_Return);
            QCOMPARE(help->currentPath(), QStringLiteral("/links.htm"));
        }
        QCOMPARE(
            web.opened, QList<QUrl>({ QUrl("http://example.invalid/page"), QUrl("https://example.invalid/secure") }));
        QVERIFY(elsewhere.opened.isEmpty());
        QTest::keyClick(browser, Qt::Key_Tab);
        QTest::keyClick(browser, Qt::Key_Return);
        QCOMPARE(help->currentPath(), QStringLiteral("/other.htm"));
        QCOMPARE(browser->source().fragment(), QStringLiteral("end"));

        // Nothing is read from the disk, whatever the address.
        QVERIFY(!browser->loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(picture)).isValid());
        QVERIFY(!browser->loadResource(QTextDocument::HtmlResource, QUrl::fromLocalFile(picture)).isValid());
        QVERIFY(!browser->loadResource(QTextDocument::StyleSheetResource, QUrl("picture.png")).isValid());
        QVERIFY(browser->loadResource(QTextDocument::StyleSheetResource, QUrl("self.css")).isValid());
    }

    void damagedOrHostileFilesGiveAnEmptyOrPartialWindow()
    {
        ScriptedDialogs dialogs;
        HelpService service([] { return std::make_unique<HelpWindow>(); });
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
        hostile.addFile("/#SYSTEM", ChmBuilder::systemRecord({ { 2, QByteArray("gone.htm", 9) } }));
        hostile.addFile("/toc.hhc",
            QByteArray(
                "<UL><LI><OBJECT type=text/sitemap><param name=Name value=deep><param name=Local value=self.htm>")
                .repeated(3000));
        hostile.addFile("/index.hhk", QByteArray("\xff\xfe\x00\x01\x02<UL", 8));
        hostile.addFile("/self.htm", "<html><body><img src=\"self.htm\"><a href=\"self.htm\">again</a></body></html>");
        // A few hundred bytes of tables in tables would keep the text layout busy for hours.
        hostile.addFile("/tables.htm", QByteArray("<table><tr><td>").repeated(40) + "deep");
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
        service.DisplayTopic(QString());
        QCOMPARE(help->currentPath(), QStringLiteral("/gone.htm"));
        service.DisplayTopic("tables.htm");
        QCOMPARE(help->currentPath(), QStringLiteral("/tables.htm"));
        QCOMPARE(
            help->browser()->toPlainText(), QStringLiteral("The topic /tables.htm is nested too deeply to be shown."));
        QVERIFY(dialogs.boxes().isEmpty());
    }

    void closingTheMainWindowClosesTheHelpWindow()
    {
        REQUIRE_PROGRAM_HELP();
        MainWindow window;
        window.show();
        window.action(ActionId::Help)->trigger();
        HelpWindow* help = helpWindowOf(window.helpService());
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QVERIFY(window.close());
        QVERIFY(!help->isVisible());
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
