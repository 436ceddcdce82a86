/*
 * Drives MainWindow's pages through the widgets a user touches: tab visibility as the View items
 * and the current package change, the General Info edits, the device check list of a selected
 * library, the device search dialogs and where the keyboard goes after them, clipboard paste,
 * append and copy, and a save, close and reopen round trip. Each test makes a fresh window,
 * directly or through fixtures::WindowWithLibrary, lets ScriptedDialogs answer queued message
 * boxes and file choices, and ends with closeAll. initTestCase registers one compiler whose fake
 * installation supplies the devices and definitions the assertions name.
 */
#include "WindowParts.h"
#include "WindowTestSupport.h"
#include "app/MainWindow.h"
#include "app/compiler/RebuildRunner.h"
#include "app/devices/DeviceSearchDialog.h"
#include "app/devices/DeviceSearches.h"
#include "app/devices/DevicesPage.h"
#include "app/devices/ProgressWindow.h"
#include "app/devices/SelectByLibraryDialog.h"
#include "app/devices/SelectByMemoryDialog.h"
#include "app/devices/SelectByNameDialog.h"
#include "app/devices/SelectByRegistersDialog.h"
#include "app/help/HelpService.h"
#include "app/help/HelpView.h"
#include "app/pages/GeneralInfoPage.h"
#include "app/tree/PackageTree.h"
#include "app/tree/PackageTreeModel.h"
#include "app/tree/PackageTreeView.h"
#include "app/widgets/PackageInfoFields.h"
#include "app/widgets/PageControl.h"
#include "model/LibraryPackage.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>
#include <functional>

using namespace WindowParts;

using namespace WindowTest;

namespace {

// The one compiler name, used for registration, for the fake installation's folder and for every
// new package.
const QString kC = QStringLiteral("vantoC ULTRA for ARM");

// Returns the texts of the checked rows in list order; an empty list or one with no ticks gives an
// empty result.
QStringList tickedRows(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            texts.append(list->item(i)->text());
    }
    return texts;
}

} // namespace

// The main window's pages as the user sees them: tabs, General Info, the device check list and the
// list pages, each driven through the window.
class TestWindowPages : public QObject
{
    Q_OBJECT

    AppTestEnvironment m_env;

    // Writes a file through writeSourceFile into the test environment; the result is used below as
    // the file's path.
    QString sourceFile(const QString& name) { return writeSourceFile(m_env, name); }

    // Collects the indexes of pages whose tab is visible, in ascending order, so comparisons with
    // lists such as { pgStart, pgGeneralInfo } follow the order of the page constants.
    static QList<int> visibleTabs(MainWindow& window)
    {
        QList<int> tabs;
        for (int i = 0; i < pages(window)->count(); ++i) {
            if (pages(window)->isTabVisible(i))
                tabs.append(i);
        }
        return tabs;
    }

private slots:
    // Runs once before all tests, so the installation it writes is shared by them. P16F84A and
    // STM32F4 get a device with a .eqcl file and a definition, while P18F452 gets only a
    // definition, which is why the device list shows it bold. STM32F4's definition also lists
    // REGULAR and UART libraries.
    void initTestCase()
    {
        m_env.registerCompilers({ kC });
        FakeCompilerInstallation c(m_env.path(QStringLiteral("install/") + kC));
        c.addDevice(QStringLiteral("P16F84A"), QStringLiteral(".eqcl"));
        c.addDefinition(QStringLiteral("P18F452"));
        c.addDevice(QStringLiteral("STM32F4"), QStringLiteral(".eqcl"));
        c.addDefinition(QStringLiteral("STM32F4"),
            FakeCompilerInstallation::definitionWithLibraries(QStringLiteral("STM32F4"), { { "REGULAR", "UART" } }));
    }

    // Before any package, both the tree and the info panel are hidden. A new package shows them
    // with General Info current, and closing it empties every field again.
    void packageInfoShowsAndHidesThePanels()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        QVERIFY(!treePanel(window)->isVisible());
        QVERIFY(!infoPanel(window)->isVisible());
        TLibraryPackage* p = newPackage(window, kC);
        QVERIFY(treePanel(window)->isVisible());
        QCOMPARE(pages(window)->currentIndex(), int(pgGeneralInfo));
        QVERIFY(infoPanel(window)->isVisible());
        QCOMPARE(compilerList(window)->currentText(), kC);
        QCOMPARE(generalInfoPage(window)->fields()->packageNameEdit()->text(), p->Name);
        QCOMPARE(examplesList(window)->count(), 0);

        // Queues No for the message box ClosePackage may raise; its 0 return is checked right
        // after.
        dialogs.answerBox(MessageBox::Answer::No);
        QCOMPARE(packages(window).ClosePackage(p, true, true), 0);
        QVERIFY(!treePanel(window)->isVisible());
        QVERIFY(!infoPanel(window)->isVisible());
        QCOMPARE(compilerList(window)->currentIndex(), -1);
        QCOMPARE(generalInfoPage(window)->fields()->packageNameEdit()->text(), QString());
        QCOMPARE(devicesPage(window)->deviceList()->count(), 0);
        QCOMPARE(devicesPage(window)->deviceListGroup()->title(), QStringLiteral("Device List (0/0)"));
        closeAll(window, dialogs);
    }

    // The panels that come with a package fit the window as it is: the window neither grows nor
    // squeezes the tree below its width, however small the user made it.
    void firstPackageKeepsWindowAndTreeSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("default") << QSize(860, 560);
        QTest::newRow("narrow") << QSize(600, 420);
        // 300 by 200 is smaller than the window allows, so the check below accepts the window
        // being held at its minimum size.
        QTest::newRow("below the floor") << QSize(300, 200);
    }

    void firstPackageKeepsWindowAndTreeSizes()
    {
        QFETCH(QSize, size);
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        window.resize(size);
        QCoreApplication::processEvents();
        const QSize before = window.size();
        // The resize either took effect or was clamped to minimumSize when the asked size was
        // below it.
        QVERIFY(before.width() >= size.width() || before == window.minimumSize());
        // The panels that appear with the package must not change this size.
        TLibraryPackage* p = newPackage(window, kC);
        // The window takes a new minimum size through posted layout requests.
        QTest::qWait(50);
        QCOMPARE(window.size(), before);
        // The tree panel opens 220 pixels wide, whatever the window's size.
        QCOMPARE(treePanel(window)->width(), 220);

        // A caption longer than the panel scrolls sideways instead of being cut short.
        packageTree(window)->setFixedWidth(60);
        QCoreApplication::processEvents();
        QVERIFY(packageTree(window)->header()->sectionSize(0)
            >= packageTree(window)->fontMetrics().horizontalAdvance(p->Name));
        closeAll(window, dialogs);
    }

    // The tab rule looks at whether a package is current.
    void tabsFollowTheViewItemsAndThePackage()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        // These defaults match the "only start" rows of the tab rule: Start Page checked, Log
        // unchecked.
        QVERIFY(window.action(ActionId::ViewStartPage)->isChecked());
        QVERIFY(!window.action(ActionId::ViewLog)->isChecked());
        newPackage(window, kC);
        QCOMPARE(visibleTabs(window), (QList<int> { pgStart, pgGeneralInfo }));
        // With Start checked and a package current, showing Start keeps the General Info tab
        // beside it and hides the info panel.
        window.ShowPage(pgStart);
        QCOMPARE(visibleTabs(window), (QList<int> { pgStart, pgGeneralInfo }));
        QCOMPARE(pages(window)->currentIndex(), int(pgStart));
        QVERIFY(!infoPanel(window)->isVisible());
        // Log is unchecked, so asking for the log page changes neither the tabs nor the current
        // page.
        window.ShowPage(pgLog);
        QCOMPARE(pages(window)->currentIndex(), int(pgStart));
        // Devices takes General Info's place as the one content tab, and the info panel returns.
        window.ShowPage(pgDevices);
        QCOMPARE(visibleTabs(window), (QList<int> { pgStart, pgDevices }));
        QVERIFY(infoPanel(window)->isVisible());

        // Both View items off: a page shows without any tab.
        window.action(ActionId::ViewStartPage)->trigger();
        window.ShowPage(pgGeneralInfo);
        QCOMPARE(visibleTabs(window), QList<int>());
        QCOMPARE(pages(window)->currentIndex(), int(pgGeneralInfo));
        QVERIFY(generalInfoPage(window)->isVisible());
        closeAll(window, dialogs);
    }

    // A hidden tab can not be reached by the tab bar's own switching.
    void hiddenTabsStayHidden()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        newPackage(window, kC);
        auto* bar = pages(window)->findChild<QTabBar*>();
        QVERIFY(bar);
        // The bar must count exactly as many tabs as the page widget reports visible.
        QCOMPARE(bar->count(), visibleTabs(window).size());
        // Stepping the bar through each of its indexes must leave the current page among the
        // visible tabs and the devices page unshown.
        for (int i = 0; i < bar->count(); ++i)
            bar->setCurrentIndex(i);
        QList<int> shown = visibleTabs(window);
        QVERIFY(shown.contains(pages(window)->currentIndex()));
        QVERIFY(!pages(window)->page(pgDevices)->isVisible());
        closeAll(window, dialogs);
    }

    void generalInfoEditsChangeThePackage_data()
    {
        // Each row names an edit by its object name, found below with findChild.
        QTest::addColumn<QString>("edit");
        QTest::newRow("author") << "authorEdit";
        QTest::newRow("email") << "emailEdit";
        QTest::newRow("web page") << "webPageEdit";
        QTest::newRow("description") << "descriptionEdit";
    }

    void generalInfoEditsChangeThePackage()
    {
        QFETCH(QString, edit);
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = newPackage(window, kC);
        // Cleared first so the check after typing proves the keystrokes set the flag.
        p->SetModified(false);
        QWidget* w = window.findChild<QWidget*>(edit);
        QVERIFY(w);
        w->setFocus();
        QTest::keyClicks(w, QStringLiteral("abc"));
        QVERIFY(p->Modified);
        // Reads the package field that belongs to the row's edit; the description is taken for the
        // fourth row.
        const QString value = edit == QLatin1String("authorEdit") ? p->Author
            : edit == QLatin1String("emailEdit")                  ? p->Email
            : edit == QLatin1String("webPageEdit")                ? p->WebPage
                                                                  : p->Description;
        // A new package starts with these fields empty, so three typed letters give exactly "abc".
        QCOMPARE(value, QStringLiteral("abc"));
        closeAll(window, dialogs);
    }

    void nameEditRenamesThePackageAndItsNode()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = newPackage(window, kC);
        QLineEdit* name = generalInfoPage(window)->fields()->packageNameEdit();
        name->setFocus();
        // Selecting all makes the typed text replace the default name; Return commits it.
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Motors"));
        QTest::keyClick(name, Qt::Key_Return);
        // The rename reaches the package name, its tree node caption and its work folder.
        QCOMPARE(p->Name, QStringLiteral("Motors"));
        QCOMPARE(node(p->PackageNode)->data->Caption, QStringLiteral("Motors"));
        QVERIFY(p->WorkFolder.contains(QStringLiteral("Motors")));
        closeAll(window, dialogs);
    }

    void deviceCheckListOfTheSelectedLibrary()
    {
        ScriptedDialogs dialogs;
        // The fixture gives a shown window, a package and a library of it.
        fixtures::WindowWithLibrary setup(kC);
        MainWindow& window = setup.window;
        TLibraryPackage* p = setup.package;
        TLibrary* lib = setup.library;
        lib->AddDevice(QStringLiteral("STM32F4"));
        // Cleared so the check below shows filling the list is not an edit.
        p->SetModified(false);
        // Selecting a library node switches the window to the Devices page.
        packageTree(window)->selectOnly(node(lib->LibraryNode));
        QCOMPARE(pages(window)->currentIndex(), int(pgDevices));
        QListWidget* list = devicesPage(window)->deviceList();
        // The list holds all three devices of kC's installation; only those in the library are
        // ticked.
        QCOMPARE(rowTexts(list), (QStringList { "P16F84A", "P18F452", "STM32F4" }));
        QCOMPARE(tickedRows(list), QStringList { "STM32F4" });
        // The compiled definition of P18F452 is missing.
        QVERIFY(list->item(1)->font().bold());
        QVERIFY(!list->item(0)->font().bold());
        // The title counts ticked devices over all rows, here 1 of 3.
        QCOMPARE(devicesPage(window)->deviceListGroup()->title(), QStringLiteral("Device List (1/3)"));
        QVERIFY(!p->Modified);

        // Ticking a row appends its device to the library, so the order follows the ticks: STM32F4
        // first, then P16F84A.
        list->item(0)->setCheckState(Qt::Checked);
        QCOMPARE(lib->Devices.strings(), (QStringList { "STM32F4", "P16F84A" }));
        QVERIFY(p->Modified);
        QCOMPARE(devicesPage(window)->deviceListGroup()->title(), QStringLiteral("Device List (2/3)"));

        // Inverting two ticks out of three leaves only P18F452 in the library and ticked in the
        // list.
        window.action(ActionId::InvertSelection)->trigger();
        QCOMPARE(lib->Devices.strings(), QStringList { "P18F452" });
        QCOMPARE(tickedRows(list), QStringList { "P18F452" });

        // The box narrows the list to the ticked rows, keeping the bold mark; clicking again
        // brings all three rows back.
        devicesPage(window)->onlySelectedBox()->click();
        QCOMPARE(rowTexts(list), QStringList { "P18F452" });
        QVERIFY(list->item(0)->font().bold());
        devicesPage(window)->onlySelectedBox()->click();
        QCOMPARE(list->count(), 3);

        // Select All puts all three devices in the library; Deselect All empties it and clears
        // every tick.
        window.action(ActionId::SelectAll)->trigger();
        QCOMPARE(lib->Devices.count(), 3);
        window.action(ActionId::DeselectAll)->trigger();
        QCOMPARE(lib->Devices.count(), 0);
        QCOMPARE(tickedRows(list), QStringList());

        // Another library of the package brings its own ticks.
        TLibrary* other = addLibrary(p, QStringLiteral("M"));
        other->AddDevice(QStringLiteral("P16F84A"));
        // Selecting another library's main file node also shows that library's ticks on the same
        // list.
        packageTree(window)->selectOnly(node(other->MainFileNode));
        QCOMPARE(tickedRows(list), QStringList { "P16F84A" });
        closeAll(window, dialogs);
    }

    // The user goes on with the keyboard where the search began: once the dialog and its progress
    // window are gone, the main window is active and the search's button has the focus.
    void searchesGiveTheKeyboardBack_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("boxes"); // answered with OK while the search runs
        QTest::addColumn<bool>("takes"); // the fixture's definitions let the search take a device
        QTest::addColumn<bool>("help"); // the help window is open behind the main window
        QTest::newRow("by name") << "byNameButton" << QStringList() << true << false;
        // The placeholder compiled definitions cannot be read: every device is skipped.
        const QStringList skipped { "Definition files with register info" };
        // The registers search answers one box starting with the skipped text and takes no device.
        QTest::newRow("by registers") << "byRegistersButton" << skipped << false << false;
        QTest::newRow("by memory") << "byMemoryButton" << QStringList() << true << false;
        QTest::newRow("by library") << "byLibraryButton" << QStringList() << true << false;
        QTest::newRow("by registers, help open") << "byRegistersButton" << skipped << false << true;
        QTest::newRow("by memory, help open") << "byMemoryButton" << QStringList() << true << true;
    }

    void searchesGiveTheKeyboardBack()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, boxes);
        QFETCH(bool, takes);
        QFETCH(bool, help);
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        // The final checks compare the active window, so the main window must be active from the
        // start.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        if (help) {
            // Opens the help window and waits until it is active, then makes the main window
            // active again so help sits behind it.
            window.action(ActionId::Help)->trigger();
            auto* helpWindow = dynamic_cast<QWidget*>(helpService(window).view());
            QVERIFY2(helpWindow && helpWindow->isVisible(), "the program's help file is built beside the tests");
            QTRY_COMPARE(QApplication::activeWindow(), helpWindow);
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
        }
        TLibraryPackage* p = newPackage(window, kC);
        TLibrary* lib = addLibrary(p, QStringLiteral("L"));
        packageTree(window)->selectOnly(node(lib->LibraryNode));
        packageTree(window)->setFocus();
        QToolButton* starter = devicesPage(window)->findChild<QToolButton*>(button);
        QVERIFY(starter);
        // Queues one OK for each box the row expects during the search.
        for (qsizetype i = 0; i < boxes.size(); ++i)
            dialogs.answerBox(MessageBox::Answer::Ok);

        bool searched = false;
        // Runs once the search dialog is shown modal, since the starter click below only returns
        // when the dialog closes.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<DeviceSearchDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // A failed check returns early: the dialog must not stay open and hang the test.
            const auto closeAnyway = qScopeGuard([&] {
                if (!searched)
                    dialog->reject();
            });
            if (auto* byName = qobject_cast<SelectByNameDialog*>(dialog)) {
                // "STM" matches STM32F4, so this row takes a device.
                byName->nameEdit()->setText(QStringLiteral("STM"));
            } else if (auto* byMemory = qobject_cast<SelectByMemoryDialog*>(dialog)) {
                byMemory->tickBox(SelectByMemoryDialog::ProgramRow)->setChecked(true);
                byMemory->operatorBox(SelectByMemoryDialog::ProgramRow)->setCurrentIndex(2);
            } else if (auto* byRegisters = qobject_cast<SelectByRegistersDialog*>(dialog)) {
                byRegisters->registerEdit()->setPlainText(QStringLiteral("PORTA"));
                dialog->selectDevicesGroup()->button(1)->click();
            } else if (auto* byLibrary = qobject_cast<SelectByLibraryDialog*>(dialog)) {
                // The list loads under its own progress window as the dialog opens.
                QTRY_VERIFY(byLibrary->libraryList()->count() > 0);
                QTRY_COMPARE(QApplication::activeWindow(), dialog);
                byLibrary->checkAllButton()->click();
            }
            // OK runs the search; the flag is set only once the click has returned.
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
            searched = true;
        });
        QTest::mouseClick(starter, Qt::LeftButton);
        // Shows the callback reached its end rather than leaving through a failed check.
        QVERIFY(searched);
        QVERIFY(!deviceSearches(window)->progressWindow()->isVisible());
        // Each box raised must start with the text the row expects, in order.
        QCOMPARE(dialogs.boxTexts().size(), boxes.size());
        for (qsizetype i = 0; i < boxes.size(); ++i)
            QVERIFY2(dialogs.boxTexts().at(i).startsWith(boxes.at(i)), qPrintable(dialogs.boxTexts().at(i)));
        // Compares whether the library gained a device with what the row expects.
        QCOMPARE(!lib->Devices.isEmpty(), takes);
        // Waits for activation to come back to the main window after the dialog and progress
        // window are gone.
        QTRY_COMPARE(QApplication::activeWindow(), &window);
        // The keyboard lands on the button that started the search, not on the tree focused
        // beforehand.
        QCOMPARE(QApplication::focusWidget(), starter);
        // A window manager hands the activation of a closing window to a window of its choice (the help
        // window, say) and refuses the program's requests after it; the offscreen platform has no window
        // manager, so what it would read is checked: the progress window never takes the keyboard.
        QWindow* progress = deviceSearches(window)->progressWindow()->windowHandle();
        // A progress window that never got a native window has nothing to check.
        QVERIFY(!progress || progress->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
        closeAll(window, dialogs);
    }

    // Once the compiled definitions change on disk and the window has been told (Refresh, or the end
    // of a rebuild), every package shows them as they are, also one opened afterwards.
    void deviceMarksFollowTheDefinitionsOnDisk_data()
    {
        QTest::addColumn<bool>("rebuild");
        QTest::newRow("Refresh") << false;
        QTest::newRow("rebuild finished") << true;
    }

    void deviceMarksFollowTheDefinitionsOnDisk()
    {
        QFETCH(bool, rebuild);
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* first = newPackage(window, kC);
        TLibrary* lib = addLibrary(first, QStringLiteral("L"));
        packageTree(window)->selectOnly(node(lib->LibraryNode));
        QListWidget* list = devicesPage(window)->deviceList();
        // P18F452 starts bold because initTestCase gave it no compiled definition.
        QCOMPARE(list->item(1)->text(), QStringLiteral("P18F452"));
        QVERIFY(list->item(1)->font().bold());

        FakeCompilerInstallation c(m_env.path(QStringLiteral("install/") + kC));
        // Writes the missing compiled definition; the guard removes it when the test leaves, so
        // every other test and row still sees P18F452 without one.
        const QString compiled = c.addCompiledDefinition(QStringLiteral("P18F452"), QStringLiteral(".eqcl"));
        const auto removeAgain = qScopeGuard([&] { QFile::remove(compiled); });
        // Emitting finished directly stands for the end of a rebuild without running one.
        if (rebuild)
            emit compilers(window).rebuildRunner()->finished();
        else
            devicesPage(window)->refreshButton()->click();
        QVERIFY(!list->item(1)->font().bold());

        // A package opened after the change must also show P18F452 unmarked, so no row of its list
        // is bold.
        TLibraryPackage* second = newPackage(window, kC);
        TLibrary* other = addLibrary(second, QStringLiteral("M"));
        packageTree(window)->selectOnly(node(other->LibraryNode));
        QCOMPARE(devicesPage(window)->package(), second);
        QCOMPARE(list->count(), 3);
        for (int i = 0; i < list->count(); ++i)
            QVERIFY2(!list->item(i)->font().bold(), qPrintable(list->item(i)->text()));
        closeAll(window, dialogs);
    }

    void clipboardCopyPasteAndAppend()
    {
        ScriptedDialogs dialogs;
        fixtures::WindowWithLibrary setup(kC);
        MainWindow& window = setup.window;
        TLibraryPackage* p = setup.package;
        TLibrary* lib = setup.library;
        packageTree(window)->selectOnly(node(lib->LibraryNode));
        DevicesPage* page = devicesPage(window);
        QClipboard* clipboard = QGuiApplication::clipboard();

        // Paste replaces the library's devices with the names read from the clipboard, one per
        // CRLF-separated line.
        clipboard->setText(QStringLiteral("stm32f4\r\nABC1\r\np16f84a \r\n"));
        p->SetModified(false);
        page->pasteButton()->click();
        // Only STM32F4 is taken: the lowercase name matches, ABC1 is not a device, and "p16f84a "
        // with its trailing space is not matched.
        QCOMPARE(lib->Devices.strings(), QStringList { "STM32F4" });
        QCOMPARE(tickedRows(page->deviceList()), QStringList { "STM32F4" });
        QVERIFY(p->Modified);

        // A NUL ends the text.
        const char appended[] = "P18F452\rSTM32F4\nunknown\0P16F84A";
        // Passing sizeof minus one keeps the NUL and the P16F84A after it in the text. Lone CR and
        // LF both end a line, the repeated STM32F4 is not added twice and the unknown name is
        // dropped.
        clipboard->setText(QString::fromLatin1(appended, sizeof(appended) - 1));
        page->appendButton()->click();
        QCOMPARE(lib->Devices.strings(), (QStringList { "STM32F4", "P18F452" }));
        QCOMPARE(page->deviceListGroup()->title(), QStringLiteral("Device List (2/3)"));

        p->SetModified(false);
        page->copyButton()->click();
        // Copy writes the library's devices in order, each ending with CRLF, and is not an edit.
        QCOMPARE(clipboard->text(), QStringLiteral("STM32F4\r\nP18F452\r\n"));
        QVERIFY(!p->Modified);
        closeAll(window, dialogs);
    }

    void openedPackageShowsEveryPageUnmodified()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = newPackage(window, kC);
        p->SetName(QStringLiteral("Shown"));
        p->SetAuthor(QStringLiteral("Ann"));
        // Stored with CRLF, the description reads back into the edit with plain line breaks.
        p->SetDescription(QStringLiteral("first line\r\nsecond line"));
        TLibrary* lib = addLibrary(p, QStringLiteral("Core"));
        AddLibraryFileNode(node(lib->MainFileNode), sourceFile(QStringLiteral("core.c")), true, lib);
        lib->AddDevice(QStringLiteral("P18F452"));
        AddHelpFileNode(node(p->HelpNode), sourceFile(QStringLiteral("guide.pdf")));
        // Creates the demo folder under src that the example folder below points at.
        sourceFile(QStringLiteral("demo/blink.c"));
        AddExampleFolder(node(p->ExamplesNode), m_env.path(QStringLiteral("src/demo")));
        const QString file = m_env.path(QStringLiteral("out/Shown.qpkg"));
        QDir().mkpath(m_env.path(QStringLiteral("out")));
        // Queues the file choice that answers SavePackage's save dialog.
        dialogs.chooseFiles({ file });
        QCOMPARE(packages(window).SavePackage(p, true), 0);
        QCOMPARE(packages(window).ClosePackage(p, true, true), 0);

        // Opening the saved file makes the package current and unmodified.
        QCOMPARE(packages(window).OpenPackageFile(file), 0);
        TLibraryPackage* q = packages(window).currentPackage();
        QVERIFY(q);
        QVERIFY(!q->Modified);
        QCOMPARE(generalInfoPage(window)->fields()->authorEdit()->text(), QStringLiteral("Ann"));
        QCOMPARE(generalInfoPage(window)->fields()->descriptionEdit()->toPlainText(),
            QStringLiteral("first line\nsecond line"));
        // With the reopened package shown, the lists give paths relative to the package's folders,
        // written with backslashes.
        QCOMPARE(rowTexts(examplesList(window)), QStringList { ".\\Examples\\demo\\blink.c" });
        QCOMPARE(rowTexts(helpFilesList(window)), QStringList { ".\\Help\\guide.pdf" });

        // Every node brings its page forward; none of it is an edit.
        std::function<void(TreeNode*)> visit = [&](TreeNode* n) {
            packageTree(window)->selectOnly(n);
            QVERIFY2(!q->Modified, qPrintable(n->data->Caption));
            for (auto& child : n->children)
                visit(child.get());
        };
        visit(node(q->PackageNode));
        // Shows each page from pgStart to pgHelpFiles, relying on the page constants being
        // consecutive.
        for (int page = pgStart; page <= pgHelpFiles; ++page)
            window.ShowPage(page);
        QVERIFY(!q->Modified);
        packageTree(window)->selectOnly(node(q->LibrariesNode));
        // Selecting a folder node lists its entries by name: the library as "Core", the example
        // folder as "[demo]" and the help file by its file name.
        QCOMPARE(rowTexts(libraryFilesList(window)), QStringList { "Core" });
        packageTree(window)->selectOnly(node(q->ExamplesNode));
        QCOMPARE(rowTexts(examplesList(window)), QStringList { "[demo]" });
        packageTree(window)->selectOnly(node(q->HelpNode));
        QCOMPARE(rowTexts(helpFilesList(window)), QStringList { "guide.pdf" });
        QVERIFY(!q->Modified);
        closeAll(window, dialogs);
    }
};

QTEST_MAIN(TestWindowPages)
#include "tst_windowpages.moc"
