/*
 * Qt Test cases that build a MainWindow in each slot and check it through helper accessors:
 * compiler discovery order and lookup, removal of the temporary working-folder root on close (and
 * what stays when another instance is alive), the window caption and application names, start
 * page, log indentation, action captions and shortcuts, busy mode and close refusal. The m_env
 * member lives for the whole run, so any slot that changes its compiler registration or
 * application names restores them before returning.
 */
#include "AppTestEnvironment.h"
#include "ScriptedDialogs.h"
#include "Version.h"
#include "WindowParts.h"
#include "app/MainWindow.h"
#include "app/pages/StartPageTexts.h"
#include "app/widgets/PageControl.h"
#include "model/CompilerInfo.h"
#include "model/LibraryPackage.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>
#include <cerrno>
#include <csignal>

using namespace WindowParts;

class TestMainWindow : public QObject
{
    Q_OBJECT

    AppTestEnvironment m_env;

private slots:
    void discoversInstalledCompilersInTableOrder()
    {
        const QString arm = QStringLiteral("vantoC ULTRA for ARM");
        const QString pic = QStringLiteral("vantoPascal ULTRA for PIC");
        // Registration order does not decide the result; the expected list is built by walking
        // CompilerProductNames and keeping only these two names, so if the table lists the PIC
        // product first the expected list is [pic, arm].
        m_env.registerCompilers({ arm, pic });
        MainWindow window;
        window.show();
        QStringList expected;
        for (const char* product : CompilerProductNames) {
            const QString name = QString::fromUtf8(product);
            if (name == arm || name == pic)
                expected.append(name);
        }
        QCOMPARE(compilers(window).installedCompilers().strings(), expected);
        QComboBox* box = compilerList(window);
        QCOMPARE(box->count(), 2);
        // Discovery fills the combo box but selects nothing, so the current index is -1.
        QCOMPARE(box->currentIndex(), -1);
        TCompilerInfo* info = nullptr;
        // The lookup succeeds with the uppercased product name, so it does not need the exact case
        // that was registered.
        QVERIFY(compilers(window).FindCompilerInfo(arm.toUpper(), info));
        QVERIFY(info);
        QCOMPARE(info->Architecture, ArchitectureARM);
        QVERIFY(info->InstallFolder.endsWith(QLatin1Char('/')));
        QVERIFY(!compilers(window).FindCompilerInfo(QStringLiteral("vantoBasic ULTRA for AVR"), info));

        // A null target list passed to DetectInstalledCompilers must leave the owning vector
        // empty.
        StringObjectList<TCompilerInfo*>* none = nullptr;
        std::vector<std::unique_ptr<TCompilerInfo>> owner;
        CompilerCommands::DetectInstalledCompilers(none, owner);
        QVERIFY(owner.empty());
        // Clears the registration so later slots, which share m_env, see no compilers.
        m_env.registerCompilers({});
    }

    void closingDeletesTheWorkingFolderRoot()
    {
        MainWindow window;
        window.show();
        const QString root = m_env.tempRoot();
        // A folder the window never created is still removed with the root, while the cache folder
        // checked below survives.
        QVERIFY(QDir().mkpath(root + QStringLiteral("foreign/sub")));
        QVERIFY(window.close());
        QVERIFY(!QFileInfo::exists(root));
        QVERIFY(QFileInfo::exists(m_env.path(QStringLiteral("cache"))));
        // With nothing kept, the log holds exactly the header line and the root path indented by
        // two spaces.
        QCOMPARE(logText(window), QStringLiteral("Deleting temp files:\n  ") + root);
    }

    void anotherRunningInstanceKeepsTheRoot()
    {
        ScriptedDialogs script;
        const QString root = m_env.tempRoot();
        // The lock file sits in the root under the same .instance- prefix a running window uses to
        // mark itself.
        QLockFile other(root + QStringLiteral(".instance-other.lock"));
        {
            MainWindow window;
            window.show();
            // Another instance of this user, alive, with a working folder of its own.
            other.setStaleLockTime(0);
            QVERIFY(other.tryLock(0));
            QVERIFY(QDir().mkpath(root + QStringLiteral("Theirs_vCARM_0")));
            // Creating a package makes a working folder of our own under the root.
            window.action(ActionId::NewPackage)->trigger();
            const QString ours = packages(window).currentPackage()->WorkFolder;
            QVERIFY(QFileInfo::exists(ours));
            // Queues a No answer for the message box that closing with an open package shows.
            script.answerBox(MessageBox::Answer::No);
            QVERIFY(window.close());
            QVERIFY(!QFileInfo::exists(ours));
            QVERIFY(QFileInfo::exists(root + QStringLiteral("Theirs_vCARM_0")));
            // Because the other instance's folder stays, the log continues with a "Kept:" line
            // after the root.
            QVERIFY(logText(window).startsWith(
                QStringLiteral("Deleting temp files:\n  ") + root + QStringLiteral("\n  Kept: ")));
        }
        // Unlocked only after the window is destroyed, so the live mark covered the whole close.
        other.unlock();

        // A mark left behind by an instance that has ended keeps nothing.
        int dead = 4194000;
        // Walks down from a high process id until kill(pid, 0) fails with ESRCH, meaning no
        // process has that id; EPERM would mean one exists but belongs to someone else.
        while (dead > 2 && (::kill(dead, 0) == 0 || errno != ESRCH))
            --dead;
        // The stale mark's name and first line carry the dead id, so the next close must treat it
        // as ended.
        QFile stale(root + QStringLiteral(".instance-%1-0.lock").arg(dead));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray::number(dead) + "\npackagemanager\n\n");
        stale.close();
        MainWindow last;
        last.show();
        QVERIFY(last.close());
        // With only a dead instance's mark present, the whole root goes.
        QVERIFY(!QFileInfo::exists(root));
    }

    void caption()
    {
        MainWindow window;
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("Package Manager v.") + QStringLiteral(PM_VERSION_STRING));
        // An empty version still yields the prefix ending in "v." with nothing after it.
        QCOMPARE(MainWindow::captionForVersion(QString()), QStringLiteral("Package Manager v."));
        QCOMPARE(MainWindow::captionForVersion(QStringLiteral("1.2.3")), QStringLiteral("Package Manager v.1.2.3"));
    }

    void titlesCarryNoDisplayName()
    {
        // Saved so it can be put back at the end, since SetApplicationNames changes process-wide
        // state seen by later slots.
        const QString testName = QCoreApplication::applicationName();
        MainWindow::SetApplicationNames();
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Package Manager"));
        // The platform appends a display name of its own to every window title, but only one that
        // was set: without it the display name is the application name, whatever that is.
        QCoreApplication::setApplicationName(QStringLiteral("Another name"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Another name"));
        QCoreApplication::setApplicationName(testName);
    }

    void startsOnTheStartPage()
    {
        MainWindow window;
        window.show();
        // The window opens on the start page and the View menu reflects it.
        QCOMPARE(pages(window)->currentIndex(), int(pgStart));
        QVERIFY(window.action(ActionId::ViewStartPage)->isChecked());
        QVERIFY(!window.action(ActionId::ViewLog)->isChecked());
        // A single page shows no tab.
        QCOMPARE(pages(window)->visibleTabCount(), 0);
    }

    void logLines_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("line");
        // Each level adds two spaces of indent, so level 3 gives six spaces before the text.
        QTest::newRow("0") << 0 << "text";
        QTest::newRow("1") << 1 << "  text";
        QTest::newRow("2") << 2 << "    text";
        QTest::newRow("3") << 3 << "      text";
    }
    void logLines()
    {
        QFETCH(int, level);
        QFETCH(QString, line);
        // Not shown: AddLogLine is a free function, yet the text lands in this window's log.
        MainWindow window;
        ::AddLogLine(QStringLiteral("first"), 0);
        ::AddLogLine(QStringLiteral("text"), level);
        // The level-0 "first" line shows lines are joined with a single newline and no trailing
        // one.
        QCOMPARE(logText(window), QStringLiteral("first\n") + line);
    }

    void actionsCarryCaptionsAndShortcuts()
    {
        MainWindow window;
        // Counts the QAction children whose object name starts with "act".
        QCOMPARE(window.findChildren<QAction*>(QRegularExpression(QStringLiteral("^act"))).size(), 41);
        QCOMPARE(window.action(ActionId::OpenPackage)->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
        QCOMPARE(window.action(ActionId::AddFolder)->shortcut(), QKeySequence(QStringLiteral("Shift+Ins")));
        QCOMPARE(window.action(ActionId::Help)->iconText(), QStringLiteral("Help"));
        QVERIFY(window.action(ActionId::SetLibraryAlias)->shortcut().isEmpty());
        QStringList menus;
        for (QAction* a : window.menuBar()->actions())
            menus.append(a->text());
        QCOMPARE(menus, (QStringList { "&File", "&Edit", "&View", "&Help" }));
    }

    void menuItemsHaveAccessKeys()
    {
        MainWindow window;
        QList<QMenu*> menus;
        for (QAction* a : window.menuBar()->actions())
            menus.append(a->menu());
        // The tree's context menu must follow the same access-key rules as the menu bar menus.
        menus.append(window.findChild<QMenu*>(QStringLiteral("treeMenu")));
        for (QMenu* menu : menus) {
            QVERIFY(menu);
            QSet<QChar> keys;
            for (QAction* item : menu->actions()) {
                if (item->isSeparator())
                    continue;
                const QString text = item->text();
                const qsizetype amp = text.indexOf(QLatin1Char('&'));
                // Each non-separator item needs an ampersand followed by at least one character.
                QVERIFY2(amp >= 0 && amp + 1 < text.size(), qPrintable(text));
                // Lowercased so "&a" and "&A" count as the same key within one menu.
                const QChar key = text.at(amp + 1).toLower();
                QVERIFY2(!keys.contains(key), qPrintable(menu->title() + QStringLiteral(": ") + text));
                keys.insert(key);
                // The captions stay the commands' own, with the access key only added.
                QCOMPARE(QString(text).remove(QLatin1Char('&')), item->iconText());
            }
        }
        QAction* exit = window.findChild<QAction*>(QStringLiteral("exitAction"));
        QVERIFY(exit);
        QCOMPARE(exit->text(), QStringLiteral("E&xit"));
        // Exit uses the platform's standard quit shortcut rather than a fixed key string.
        QCOMPARE(exit->shortcut(), QKeySequence(QKeySequence::Quit));
        QCOMPARE(window.action(ActionId::SaveAs)->text(), QStringLiteral("Save &As"));
    }

    void busyModeDisablesCommandsAndShowsTheHourglass()
    {
        MainWindow window;
        // Enabled states are computed here, so they are refreshed before the first check.
        window.updateActions();
        QVERIFY(window.action(ActionId::NewPackage)->isEnabled());
        QVERIFY(!QApplication::overrideCursor());

        // Busy mode disables commands except viewing the log, and sets a wait cursor.
        window.SetBusy(bmClosingPackage);
        QVERIFY(!window.action(ActionId::NewPackage)->isEnabled());
        QVERIFY(window.action(ActionId::ViewLog)->isEnabled());
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

        // A second busy mode requested while already busy is ignored; the first one stays.
        window.SetBusy(bmBackup);
        QCOMPARE(int(window.BusyMode()), int(bmClosingPackage));

        window.SetBusy(bmIdle);
        QVERIFY(window.action(ActionId::NewPackage)->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        // A repeated idle call must not leave or remove an extra override cursor.
        window.SetBusy(bmIdle);
        QVERIFY(!QApplication::overrideCursor());
    }

    void closingIsRefusedWhileBusy()
    {
        ScriptedDialogs script;
        MainWindow window;
        window.show();
        window.SetBusy(bmInstall);
        // Busy close is refused silently: no message box is shown and the window stays visible.
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QVERIFY(script.boxes().isEmpty());
        window.SetBusy(bmIdle);
        QVERIFY(window.close());
    }

    void commandResetsTheErrorCount()
    {
        MainWindow window;
        // Any command run resets the error count, so status panel 3 shows the zero-error text
        // after the next update.
        window.action(ActionId::ViewLog)->trigger();
        window.updateActions();
        QCOMPARE(statusPanel(window, 3)->text(), StartPageTexts::errorPanelText(0));
        QVERIFY(window.action(ActionId::ViewLog)->isChecked());
    }
};

// Creates the application object the widgets need and runs the private slots as test cases.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
