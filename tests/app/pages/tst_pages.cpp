/*
 * Qt Test suite for the Devices page, the General Info page and the list helpers that read tree
 * group nodes. Most tests build a TLibraryPackage in memory. They fill its compiler device list
 * with fillCompiler and often add one library made current by setting CurrentLibrary to 0. Then
 * they hand the package to a page with setPackage. The tests drive the widgets with clicks, typed
 * keys, check states and triggered actions. They check both what the widgets show and what the
 * package holds, above all its Modified flag. Each DevicesPage test builds its own DeviceActions
 * and passes it by reference.
 */
#include "SearchTestSupport.h"
#include "app/devices/DeviceListOps.h"
#include "app/devices/DevicesPage.h"
#include "app/devices/RegisterSearch.h"
#include "app/pages/GeneralInfoPage.h"
#include "app/pages/PageLists.h"
#include "app/tree/TreeNode.h"
#include "app/widgets/PackageInfoFields.h"
#include "model/LibraryPackage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Appends count compiler devices named DEV000, DEV001 and so on. Each one gets object value 1 when
// missingEvery is non-zero and divides its index, otherwise 0. Index 0 always qualifies in that
// case: count 5 with missingEvery 2 flags DEV000, DEV002 and DEV004.
void fillCompiler(TLibraryPackage& package, int count, int missingEvery = 0)
{
    for (int i = 0; i < count; ++i)
        package.Compiler.Devices.addObject(
            QStringLiteral("DEV%1").arg(i, 3, 10, QLatin1Char('0')), missingEvery && i % missingEvery == 0 ? 1 : 0);
}

// Builds a node of the given kind and caption, links it back to its parent and moves ownership
// into the parent's children. The returned raw pointer stays valid only as long as the parent owns
// the node.
TreeNode* addChild(TreeNode* parent, TNodeKind kind, const QString& caption)
{
    auto node = std::make_unique<TreeNode>();
    node->parent = parent;
    node->data->Kind = kind;
    node->data->Caption = caption;
    parent->children.push_back(std::move(node));
    return parent->children.back().get();
}

} // namespace

// Each private slot is one test function run by QtTest. The temporary directory member lives as
// long as the test object, so the folder stays in place for every test.
class TestPages : public QObject
{
    Q_OBJECT

    QTemporaryDir m_temp;

private slots:
    // The trailing slash makes TempRootFolder a folder prefix, which the rename test checks with
    // startsWith on the package's WorkFolder.
    void initTestCase() { TempRootFolder = m_temp.path() + QLatin1Char('/'); }

    // The caption counts devices in the current library over devices known to the compiler.
    void deviceListCaption()
    {
        TLibraryPackage package;
        fillCompiler(package, 120);
        // With no library added yet, the caption reads 0/0 even though the compiler lists 120
        // devices.
        QCOMPARE(DevicesPage::deviceListCaption(&package), QStringLiteral("Device List (0/0)"));
        TLibrary* lib = package.AddLibrary(QStringLiteral("L"));
        package.CurrentLibrary = 0;
        for (const char* d : { "DEV001", "DEV002", "DEV003" })
            lib->AddDevice(QString::fromUtf8(d));
        QCOMPARE(DevicesPage::deviceListCaption(&package), QStringLiteral("Device List (3/120)"));
        QCOMPARE(DevicesPage::deviceListCaption(nullptr), QStringLiteral("Device List (0/0)"));
    }

    // The Select/Deselect check box switches the five filter buttons between two sets of captions.
    // Each click flips the mode.
    void selectDeselectSwitchRebindsTheFilterButtons()
    {
        DeviceActions actions;
        DevicesPage page(std::ref(actions), nullptr);
        QCOMPARE(page.selectDeselectBox()->text(), QStringLiteral("Select"));
        const QStringList selectCaptions { "Select By Name", "Select By Registers", "Select By Memory",
            "Select By Library", "Select All" };
        const QStringList deselectCaptions { "Deselect By Name", "Deselect By Registers", "Deselect By Memory",
            "Deselect By Library", "Deselect All" };
        auto captions = [&] {
            QStringList texts;
            for (QToolButton* b : page.filterButtons())
                texts.append(b->text());
            return texts;
        };
        QCOMPARE(captions(), selectCaptions);
        page.selectDeselectBox()->click();
        QCOMPARE(page.selectDeselectBox()->text(), QStringLiteral("Deselect"));
        QCOMPARE(captions(), deselectCaptions);
        // Comparing the default action, not just the text, shows the buttons are rebound to the
        // other mode's action objects.
        QCOMPARE(page.filterButtons().last()->defaultAction(), actions(ActionId::DeselectAll));
        page.selectDeselectBox()->click();
        QCOMPARE(captions(), selectCaptions);
    }

    // Two clicks bring the page back to Select mode, so the widths recorded first can be compared
    // with those after the round trip.
    void switchingModesKeepsTheButtonsAndTheBoxWhole()
    {
        DeviceActions actions;
        DevicesPage page(std::ref(actions), nullptr);
        page.show();
        QCheckBox* box = page.selectDeselectBox();
        QList<int> widths;
        for (QToolButton* b : page.filterButtons())
            widths.append(b->sizeHint().width());
        for (int round = 0; round < 2; ++round) {
            page.selectDeselectBox()->click();
            // Lets pending layout events run so the box's width reflects its new caption before it
            // is measured.
            QApplication::processEvents();
            // The mode box shows its whole caption in either mode.
            QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(box->text()));
        }
        QCOMPARE(box->text(), QStringLiteral("Select"));
        // Back in the first mode the buttons are as they were: no drop-down arrow for the other mode.
        for (int i = 0; i < page.filterButtons().size(); ++i) {
            QToolButton* b = page.filterButtons().at(i);
            QCOMPARE(b->sizeHint().width(), widths.at(i));
            // Exactly one action per button means the other mode's action was swapped out rather
            // than added beside it.
            QCOMPARE(b->actions().size(), 1);
        }
    }

    void pagesScaleWithTheWindow_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("normal") << 640;
        QTest::newRow("maximized") << 1600;
    }
    // Runs once per data row. The bounds below scale with the width, so the 640 px row needs an
    // email field of at least 145 px and the 1600 px row one of at least 385 px.
    void pagesScaleWithTheWindow()
    {
        QFETCH(int, width);
        GeneralInfoPage info;
        info.resize(width, 400);
        info.show();
        QApplication::processEvents();
        PackageInfoFields* fields = info.fields();
        // An address fits its field, and the fields grow with the page instead of floating in it.
        const QString address = QStringLiteral("https://www.example.org/demo-sensors");
        for (QLineEdit* edit : { fields->emailEdit(), fields->webPageEdit() })
            QVERIFY(edit->width() > edit->fontMetrics().horizontalAdvance(address));
        QVERIFY(fields->emailEdit()->width() >= (width - 60) / 4);
        // The description's right edge must reach within 40 px of the page's edge: 600 for the
        // normal row and 1560 for the maximized one.
        QVERIFY(fields->descriptionEdit()->geometry().right() >= width - 40);

        DeviceActions actions;
        DevicesPage devices(std::ref(actions), nullptr);
        devices.resize(width, 500);
        devices.show();
        QApplication::processEvents();
        // The buttons keep their natural width however wide the page is: a group's buttons are as
        // wide as its widest one, and no wider.
        QList<QAbstractButton*> buttons { devices.rebuildAllButton(), devices.rebuildMissingButton(),
            devices.copyButton(), devices.appendButton() };
        for (QToolButton* b : devices.filterButtons())
            buttons.append(b);
        // The widest natural width over all buttons is the cap. Each button may exceed it by 4 px
        // at most, in either row.
        int widest = 0;
        for (QAbstractButton* b : buttons)
            widest = qMax(widest, b->sizeHint().width());
        for (QAbstractButton* b : buttons)
            QVERIFY2(b->width() <= widest + 4, qPrintable(b->text()));
    }

    // The spies count triggered signals so each button can be shown to fire only its own action.
    void rebuildButtonsKeepTheirCaptions()
    {
        DeviceActions actions;
        DevicesPage page(std::ref(actions), nullptr);
        QSignalSpy all(actions(ActionId::RebuildQcls), &QAction::triggered);
        QSignalSpy missing(actions(ActionId::RebuildMissingQCLs), &QAction::triggered);
        // Every busy period disables and enables the actions again.
        for (ActionId id : { ActionId::RebuildQcls, ActionId::RebuildMissingQCLs }) {
            actions(id)->setEnabled(false);
            // Disabling an action must disable its button at once, which shows the button follows
            // the action's enabled state.
            QVERIFY(
                !(id == ActionId::RebuildQcls ? page.rebuildAllButton() : page.rebuildMissingButton())->isEnabled());
            actions(id)->setEnabled(true);
        }
        QCOMPARE(page.rebuildAllButton()->text(), QStringLiteral("Rebuild all def files"));
        QCOMPARE(page.rebuildMissingButton()->text(), QStringLiteral("Rebuild missing def files"));
        // The register search's warning sends the user to this button by its caption and its place,
        // also from the wizard, which has no such button.
        QVERIFY(SkippedDevicesWarning().contains(
            "'" + page.rebuildMissingButton()->text() + "' button on the main window's Devices page"));
        QVERIFY(page.rebuildAllButton()->isEnabled());
        page.rebuildAllButton()->click();
        QCOMPARE(all.size(), 1);
        QCOMPARE(missing.size(), 0);
        page.rebuildMissingButton()->click();
        QCOMPARE(missing.size(), 1);
    }

    // With fillCompiler(5, 2), DEV000, DEV002 and DEV004 carry object value 1, and only DEV002 is
    // also in the library.
    void showingAPackageMarksNothingModified()
    {
        DeviceActions actions;
        DevicesPage page(std::ref(actions), nullptr);
        TLibraryPackage package;
        fillCompiler(package, 5, 2);
        package.AddLibrary(QStringLiteral("L"))->AddDevice(QStringLiteral("DEV002"));
        package.CurrentLibrary = 0;
        page.setPackage(&package);
        QCOMPARE(page.deviceList()->count(), 5);
        // Row 2 is DEV002 and shows bold, while row 1, DEV001, is neither flagged nor in the
        // library.
        QVERIFY(page.deviceList()->item(2)->font().bold());
        QVERIFY(!page.deviceList()->item(1)->font().bold());
        QCOMPARE(page.deviceList()->item(2)->checkState(), Qt::Checked);
        QCOMPARE(page.deviceListGroup()->title(), QStringLiteral("Device List (1/5)"));
        // Filling the list from the package must not count as an edit.
        QVERIFY(!package.Modified);
        // Every row, the first at the list's top edge too, holds its whole check box.
        page.resize(600, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QListWidget* list = page.deviceList();
        // Builds the same kind of style option an item delegate uses, so subElementRect yields
        // where the style draws each row's check indicator.
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        for (int row : { 0, 1, 2 }) {
            option.rect = list->visualItemRect(list->item(row));
            const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
            // The indicator must start at least 1 px below the top and keep 1 px of room above and
            // below inside its row. This covers row 0 at the viewport's top edge too.
            QVERIFY2(
                box.top() >= 1 && option.rect.contains(box.adjusted(0, -1, 0, 1)), qPrintable(QString::number(row)));
            QVERIFY(list->viewport()->rect().contains(option.rect));
        }
        // A null package empties the list and resets the caption to 0/0.
        page.setPackage(nullptr);
        QCOMPARE(page.deviceList()->count(), 0);
        QCOMPARE(page.deviceListGroup()->title(), QStringLiteral("Device List (0/0)"));
    }

    void tickingARowChangesTheLibrary()
    {
        DeviceActions actions;
        DevicesPage page(std::ref(actions), nullptr);
        TLibraryPackage package;
        fillCompiler(package, 4);
        TLibrary* lib = package.AddLibrary(QStringLiteral("L"));
        package.CurrentLibrary = 0;
        page.setPackage(&package);
        QSignalSpy changed(&page, &DevicesPage::devicesChanged);
        // Ticking row 3 adds DEV003 to the current library, marks the package modified and emits
        // devicesChanged once.
        page.deviceList()->item(3)->setCheckState(Qt::Checked);
        QCOMPARE(lib->Devices.strings(), QStringList { QStringLiteral("DEV003") });
        QVERIFY(package.Modified);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(page.deviceListGroup()->title(), QStringLiteral("Device List (1/4)"));
        // With only selected devices shown, the single remaining row is DEV003. Unticking it
        // removes it from the library.
        page.onlySelectedBox()->click();
        QCOMPARE(page.deviceList()->count(), 1);
        page.deviceList()->item(0)->setCheckState(Qt::Unchecked);
        QVERIFY(lib->Devices.isEmpty());
    }

    void deviceActionsChangeTheLibrary()
    {
        DeviceActions actions;
        DevicesPage page(std::ref(actions), nullptr);
        TLibraryPackage package;
        // fillCompiler(3, 3) flags only DEV000, index 0, with object value 1.
        fillCompiler(package, 3, 3);
        TLibrary* lib = package.AddLibrary(QStringLiteral("L"));
        package.CurrentLibrary = 0;
        page.setPackage(&package);

        actions(ActionId::SelectAll)->trigger();
        QCOMPARE(lib->Devices.count(), 3);
        // After SelectAll the library entry for DEV000 carries that same value 1.
        QCOMPARE(lib->Devices.object(0), 1);
        QVERIFY(package.Modified);
        QCOMPARE(page.deviceList()->item(1)->checkState(), Qt::Checked);

        package.Modified = false;
        // Modified was reset just before, so this checks that DeselectAll marks the package on its
        // own.
        actions(ActionId::DeselectAll)->trigger();
        QVERIFY(lib->Devices.isEmpty());
        QVERIFY(package.Modified);

        // Inverting an empty selection selects all three, giving the caption 3/3.
        actions(ActionId::InvertSelection)->trigger();
        QCOMPARE(lib->Devices.count(), 3);
        QCOMPARE(page.deviceListGroup()->title(), QStringLiteral("Device List (3/3)"));
    }

    void clipboardButtons()
    {
        DeviceActions actions;
        DevicesPage page(std::ref(actions), nullptr);
        TLibraryPackage package;
        fillCompiler(package, 3);
        TLibrary* lib = package.AddLibrary(QStringLiteral("L"));
        package.CurrentLibrary = 0;
        lib->AddDevice(QStringLiteral("DEV002"));
        page.setPackage(&package);
        // Copying reads the selection without changing the package.
        page.copyButton()->click();
        QVERIFY(!package.Modified);
        lib->Devices.clear();
        lib->AddDevice(QStringLiteral("DEV000"));
        // Append adds the copied DEV002 after the existing DEV000 and keeps both. Paste below
        // replaces the selection with just the copied list.
        page.appendButton()->click();
        QCOMPARE(lib->Devices.strings(), (QStringList { "DEV000", "DEV002" }));
        QCOMPARE(page.deviceListGroup()->title(), QStringLiteral("Device List (2/3)"));
        page.pasteButton()->click();
        QCOMPARE(lib->Devices.strings(), QStringList { "DEV002" });
        QVERIFY(package.Modified);
    }

    void generalInfoFillsWithoutMarkingModified()
    {
        GeneralInfoPage page;
        TLibraryPackage package;
        package.Name = QStringLiteral("Pkg");
        package.Author = QStringLiteral("Ann");
        package.Email = QStringLiteral("a@b.c");
        package.WebPage = QStringLiteral("w");
        package.Description = QStringLiteral("line 1\r\nline 2");
        // The stored CRLF description is shown with plain line feeds, and filling the fields
        // leaves Modified false.
        page.setPackage(&package);
        QCOMPARE(page.fields()->packageNameEdit()->text(), QStringLiteral("Pkg"));
        QCOMPARE(page.fields()->authorEdit()->text(), QStringLiteral("Ann"));
        QCOMPARE(page.fields()->descriptionEdit()->toPlainText(), QStringLiteral("line 1\nline 2"));
        QVERIFY(!package.Modified);

        // The typed letter lands at the end of the author edit, so the package receives "Anne" and
        // is marked modified.
        QTest::keyClicks(page.fields()->authorEdit(), QStringLiteral("e"));
        QCOMPARE(package.Author, QStringLiteral("Anne"));
        QVERIFY(package.Modified);

        package.Modified = false;
        page.fields()->descriptionEdit()->moveCursor(QTextCursor::End);
        QTest::keyClicks(page.fields()->descriptionEdit(), QStringLiteral("!"));
        // The edited description goes back to the package with its CRLF line break restored.
        QCOMPARE(package.Description, QStringLiteral("line 1\r\nline 2!"));
        QVERIFY(package.Modified);

        // A null package clears the fields and leaves the compiler combo with no current item.
        page.setPackage(nullptr);
        QVERIFY(page.fields()->packageNameEdit()->text().isEmpty());
        QVERIFY(page.fields()->descriptionEdit()->toPlainText().isEmpty());
        QCOMPARE(page.fields()->compilerList()->currentIndex(), -1);
    }

    void nameEditAppliesOnEnterOnlyWhenValid()
    {
        GeneralInfoPage page;
        // The page is shown so the name edit can take focus before keys are sent to it.
        page.show();
        TLibraryPackage package;
        package.SetName(QStringLiteral("Pkg"));
        package.Modified = false;
        page.setPackage(&package);
        QSignalSpy renamed(&page, &GeneralInfoPage::packageRenamed);
        QLineEdit* edit = page.fields()->packageNameEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Bad*"));
        // An invalid name turns the text red, and Return leaves the package name unchanged.
        QCOMPARE(edit->palette().color(QPalette::Text), QColor(Qt::red));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(package.Name, QStringLiteral("Pkg"));

        // Escape brings back the stored name and the normal text color. This also happens when the
        // edit was cleared first.
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(edit->text(), QStringLiteral("Pkg"));
        QVERIFY(edit->palette().color(QPalette::Text) != QColor(Qt::red));

        edit->clear();
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(edit->text(), QStringLiteral("Pkg"));

        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Good"));
        // A valid name applies on Return, emits packageRenamed once and sets a WorkFolder under
        // the temporary root.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(package.Name, QStringLiteral("Good"));
        QCOMPARE(renamed.count(), 1);
        QVERIFY(package.WorkFolder.startsWith(TempRootFolder));
    }

    void nameEditAppliesOnLeaving()
    {
        GeneralInfoPage page;
        TLibraryPackage package;
        package.SetName(QStringLiteral("Pkg"));
        page.setPackage(&package);
        QLineEdit* edit = page.fields()->packageNameEdit();
        edit->setText(QStringLiteral("Other"));
        // applyPackageName is called directly, as the page does when the edit loses focus.
        page.applyPackageName();
        QCOMPARE(package.Name, QStringLiteral("Other"));
        edit->clear();
        // An empty name is refused: the package keeps "Other" and the edit is reset to it.
        page.applyPackageName();
        QCOMPARE(package.Name, QStringLiteral("Other"));
        QCOMPARE(edit->text(), QStringLiteral("Other"));
    }

    // Each line-break style typed in the editor must be stored as CRLF, and text without a break
    // stays as it is.
    void descriptionLineBreaks_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("stored");
        QTest::newRow("lf") << QStringLiteral("a\nb") << QStringLiteral("a\r\nb");
        QTest::newRow("crlf") << QStringLiteral("a\r\nb") << QStringLiteral("a\r\nb");
        QTest::newRow("cr") << QStringLiteral("a\rb") << QStringLiteral("a\r\nb");
        QTest::newRow("none") << QStringLiteral("ab") << QStringLiteral("ab");
    }
    void descriptionLineBreaks()
    {
        QFETCH(QString, editor);
        QFETCH(QString, stored);
        QCOMPARE(GeneralInfoPage::descriptionFromEditor(editor), stored);
    }

    void listPagesFromGroupNodes()
    {
        TreeNode root;
        TreeNode* examples = addChild(&root, nkExamplesGroup, QStringLiteral("Examples"));
        addChild(examples, nkExampleFile, QStringLiteral("x"));
        addChild(examples, nkExampleFolder, QStringLiteral("B"));
        addChild(examples, nkExampleFolder, QStringLiteral("A"));
        // Folders come before files and are shown in brackets. They keep their insertion order, B
        // before A, rather than being sorted.
        QCOMPARE(ExamplesListTexts(examples), (QStringList { "[B]", "[A]", "x" }));
        // A node that is not an examples group yields an empty list, as do a group of the wrong
        // kind and a null node below.
        QCOMPARE(ExamplesListTexts(examples->child(1)), QStringList());

        TreeNode* help = addChild(&root, nkHelpGroup, QStringLiteral("Help"));
        addChild(help, nkHelpFile, QStringLiteral("a.chm"));
        QCOMPARE(HelpFilesListTexts(help), QStringList { "a.chm" });
        QCOMPARE(HelpFilesListTexts(examples), QStringList());

        TreeNode* libs = addChild(&root, nkLibrariesGroup, QStringLiteral("Libraries"));
        addChild(libs, nkLibrary, QStringLiteral("Lib1"));
        addChild(libs, nkLibrary, QStringLiteral("Lib2"));
        QCOMPARE(LibraryFilesListTexts(libs), (QStringList { "Lib1", "Lib2" }));
        QCOMPARE(LibraryFilesListTexts(nullptr), QStringList());
    }
};

// QTEST_MAIN creates the QApplication the widgets need. The moc include is required because the
// Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestPages)
#include "tst_pages.moc"
