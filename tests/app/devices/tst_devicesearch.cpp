/*
 * Tests the device searches of the Devices page: the rule DeviceTaken that decides whether a
 * device is taken, the progress-bar rounding, the walk RunDeviceWalk that applies a criterion to
 * each candidate device, matching by name and by the library aliases read from definition files,
 * and the dialogs and progress window that drive them. Walk tests build a SearchPackageFixture and
 * a FakeSearchProgress that can cancel or throw at a chosen step, then check the library's
 * devices, Modified and what progress was shown. Dialog tests queue a callback with WhenModal
 * before the call that opens the dialog, because that call blocks until the callback closes the
 * dialog.
 */
#include "SearchTestSupport.h"
#include "app/devices/DeviceSearchWalk.h"
#include "app/devices/DeviceSearches.h"
#include "app/devices/ProgressWindow.h"
#include "app/devices/SelectByLibraryDialog.h"
#include "app/devices/SelectByNameDialog.h"
#include "fixtures/FakeCompilerInstallation.h"
#include "model/LibraryPackage.h"
#include "model/XmlDocument.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>

// Each _data slot feeds its rows to the slot of the same name without the suffix, which QFETCH
// reads once per row.
class TestDeviceSearch : public QObject
{
    Q_OBJECT

private slots:
    void decisionTable_data();
    void decisionTable();
    void barPosition();
    void walkSelectsAndDeselects();
    void walkCancelOrFailureRestoresList_data();
    void walkCancelOrFailureRestoresList();
    void walkWithoutLibraryDoesNothing();
    void nameMatching_data();
    void nameMatching();
    void nameFilterCustomNotANumberChangesNothing();
    void nameFilterSelectAndDeselect();
    void libraryFilter_data();
    void libraryFilter();
    void libraryFilterUnreadableFileStopsAndRestores();
    void libraryFilterFindsDefinitionsInAnyCase();
    void loadLibraryList();
    void nameDialogKeepsChoicesAndRuns();
    void libraryDialogLoadsOnceAndKeepsTicks();
    void progressWindowCancelAndCentre();
};

// With two criteria (n = 2) and k of them met: "with all" takes a device only when k is 2, "with
// any" when k is at least 1, "without all" only when k is 0, and "without any" when k is below 2.
void TestDeviceSearch::decisionTable_data()
{
    QTest::addColumn<bool>("with");
    QTest::addColumn<bool>("all");
    QTest::addColumn<int>("k");
    QTest::addColumn<bool>("taken");
    QTest::newRow("with all, k=n") << true << true << 2 << true;
    QTest::newRow("with all, k<n") << true << true << 1 << false;
    QTest::newRow("with any, k=1") << true << false << 1 << true;
    QTest::newRow("with any, k=0") << true << false << 0 << false;
    QTest::newRow("without all, k=0") << false << true << 0 << true;
    QTest::newRow("without all, k=1") << false << true << 1 << false;
    QTest::newRow("without any, k<n") << false << false << 1 << true;
    QTest::newRow("without any, k=n") << false << false << 2 << false;
}

void TestDeviceSearch::decisionTable()
{
    QFETCH(bool, with);
    QFETCH(bool, all);
    QFETCH(int, k);
    QFETCH(bool, taken);
    QCOMPARE(DeviceTaken(k, 2, SearchChoice { with, all }), taken);
}

// The rows fit position = step * 100 / (count - 1): 1 of 4 is 33.3, truncated to 33; 2 of 4 is
// 66.67, truncated to 66 or rounded to 67; 3 of 9 is 37.5, which half-to-even takes to 38; with a
// count of 1 the position is 0.
void TestDeviceSearch::barPosition()
{
    QCOMPARE(BarPosition(0, 1, BarRounding::Truncate), 0);
    QCOMPARE(BarPosition(1, 4, BarRounding::Truncate), 33);
    QCOMPARE(BarPosition(2, 4, BarRounding::Truncate), 66);
    QCOMPARE(BarPosition(2, 4, BarRounding::HalfToEven), 67);
    // 1 * 100 / 8 = 12.5 goes to the even neighbour.
    QCOMPARE(BarPosition(1, 9, BarRounding::HalfToEven), 12);
    QCOMPARE(BarPosition(3, 9, BarRounding::HalfToEven), 38);
    QCOMPARE(BarPosition(3, 4, BarRounding::Truncate), 100);
}

void TestDeviceSearch::walkSelectsAndDeselects()
{
    // The library starts with "d" in lower case; the criterion records each device it sees, meets
    // nothing for B (k 0) and returns false for C, which skips C.
    SearchPackageFixture f(ArchitectureNone, { "A", "B", "C", "D" }, { "d" });
    FakeSearchProgress progress;
    WalkSetup setup;
    setup.CriteriaCount = 1;
    QStringList examined;
    auto criterion = [&](const QString& device, int& k) {
        examined.append(device);
        k = device == "B" ? 0 : 1;
        return device != "C";
    };
    // A completed walk returns 0; a cancelled one returns 1, as walkCancelOrFailureRestoresList
    // shows.
    QCOMPARE(RunDeviceWalk(&f.package, true, progress, setup, criterion), 0);
    // D is already in the library (other case): no candidate; C is skipped; B meets nothing.
    QCOMPARE(examined, QStringList({ "A", "B", "C" }));
    // A is appended after the existing "d"; B is not taken because its k is 0, and C was skipped.
    QCOMPARE(f.libraryDevices(), QStringList({ "d", "A" }));
    QVERIFY(f.package.Modified);
    QVERIFY(progress.started && progress.finished);
    QCOMPARE(progress.caption, QStringLiteral("Checking devices..."));
    // Four positions for three examined devices: progress steps through every compiler device, D
    // included, ending at 100.
    QCOMPARE(progress.positions, QList<int>({ 0, 33, 66, 100 }));

    // Every device already there: nothing added, Modified untouched.
    f.package.Modified = false;
    examined.clear();
    QCOMPARE(RunDeviceWalk(&f.package, true, progress, setup,
                 [](const QString&, int& k) {
                     k = 1;
                     return true;
                 }),
        0);
    f.library().AddDevice("B");
    f.library().AddDevice("C");
    f.package.Modified = false;
    // examined was cleared before the previous walk, whose lambda does not record, so it staying
    // empty shows this walk called the criterion for no device.
    QCOMPARE(RunDeviceWalk(&f.package, true, progress, setup, criterion), 0);
    QVERIFY(examined.isEmpty());
    QVERIFY(!f.package.Modified);

    // Deselect, "without" and "match ALL": the devices meeting none of the criteria go.
    setup.Choice = SearchChoice { false, true };
    // Of the listed devices B, with k 0, is the one removed; C is skipped again because the
    // criterion returns false.
    QCOMPARE(RunDeviceWalk(&f.package, false, progress, setup, criterion), 0);
    QCOMPARE(f.libraryDevices(), QStringList({ "d", "A", "C" }));
    QVERIFY(f.package.Modified);
}

void TestDeviceSearch::walkCancelOrFailureRestoresList_data()
{
    QTest::addColumn<bool>("fail");
    QTest::addColumn<bool>("select");
    QTest::newRow("cancel while selecting") << false << true;
    QTest::newRow("cancel while deselecting") << false << false;
    QTest::newRow("failure while selecting") << true << true;
    QTest::newRow("failure while deselecting") << true << false;
}

void TestDeviceSearch::walkCancelOrFailureRestoresList()
{
    QFETCH(bool, fail);
    QFETCH(bool, select);
    // The library holds E, C and A in an order unlike the compiler's, so the comparison with
    // before also checks that order is restored.
    SearchPackageFixture f(ArchitectureNone, { "A", "B", "C", "D", "E" }, { "E", "C", "A" });
    const QStringList before = f.libraryDevices();
    FakeSearchProgress progress;
    (fail ? progress.failAt : progress.cancelAt) = 3;
    WalkSetup setup;
    setup.CriteriaCount = 1;
    auto all = [](const QString&, int& k) {
        k = 1;
        return true;
    };
    if (fail) {
        // A failure from the progress sink leaves the walk as an exception; a cancel returns 1.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, RunDeviceWalk(&f.package, select, progress, setup, all));
    } else {
        QCOMPARE(RunDeviceWalk(&f.package, select, progress, setup, all), 1);
    }
    QCOMPARE(f.libraryDevices(), before);
    // Devices were changed before the stop; the flag says so still.
    QVERIFY(f.package.Modified);
    // Finish is called even when the walk stops by cancel or exception.
    QVERIFY(progress.finished);
}

// A missing library, a null package and an out-of-range CurrentLibrary all return 0 before
// progress is started.
void TestDeviceSearch::walkWithoutLibraryDoesNothing()
{
    SearchPackageFixture f(ArchitectureNone, { "A" });
    f.package.CurrentLibrary = -1;
    FakeSearchProgress progress;
    WalkSetup setup;
    setup.CriteriaCount = 1;
    auto all = [](const QString&, int& k) {
        k = 1;
        return true;
    };
    QCOMPARE(RunDeviceWalk(&f.package, true, progress, setup, all), 0);
    QCOMPARE(RunDeviceWalk(nullptr, true, progress, setup, all), 0);
    f.package.CurrentLibrary = 5;
    QCOMPARE(RunDeviceWalk(&f.package, true, progress, setup, all), 0);
    QVERIFY(!progress.started);
    QVERIFY(f.libraryDevices().isEmpty());
}

void TestDeviceSearch::nameMatching_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("custom");
    QTest::addColumn<bool>("matches");
    // Positions go into the rows as ints and back to NamePosition in nameMatching, so rows can
    // carry them as data.
    const int start = int(NamePosition::Start), end = int(NamePosition::End), any = int(NamePosition::Any),
              custom = int(NamePosition::Custom);
    QTest::newRow("start, other case") << "P18F4520"
                                       << "p18" << start << "" << true;
    QTest::newRow("start, elsewhere") << "XP18"
                                      << "p18" << start << "" << false;
    QTest::newRow("end") << "P16F84A"
                         << "84a" << end << "" << true;
    QTest::newRow("end, also earlier") << "AB12AB"
                                       << "ab" << end << "" << true;
    QTest::newRow("end, not at end") << "AB12"
                                     << "ab" << end << "" << false;
    QTest::newRow("end, text longer than name") << "AB"
                                                << "XAB" << end << "" << false;
    QTest::newRow("any") << "P18F4520"
                         << "f45" << any << "" << true;
    QTest::newRow("any, absent") << "P18F4520"
                                 << "x" << any << "" << false;
    // Custom positions count from 1: F is the fourth character of P18F4520, and in AFAF the second
    // "af" starts at 3, so any occurrence at that position matches.
    QTest::newRow("custom") << "P18F4520"
                            << "F" << custom << "4" << true;
    QTest::newRow("custom, second occurrence") << "AFAF"
                                               << "af" << custom << "3" << true;
    QTest::newRow("custom, elsewhere") << "P18F4520"
                                       << "F" << custom << "3" << false;
    QTest::newRow("custom 0") << "P18F"
                              << "P" << custom << "0" << false;
    QTest::newRow("custom -1 is no wildcard") << "P18F"
                                              << "P" << custom << "-1" << false;
    QTest::newRow("custom past the end") << "P18F"
                                         << "F" << custom << "5" << false;
    // Empty text never matches, whatever the position.
    QTest::newRow("empty text, start") << "P18F"
                                       << "" << start << "" << false;
    QTest::newRow("empty text, end") << "P18F"
                                     << "" << end << "" << false;
    QTest::newRow("empty text, any") << "P18F"
                                     << "" << any << "" << false;
    QTest::newRow("non-ASCII letters compared without case") << "ÄBC"
                                                             << "äb" << start << "" << true;
}

void TestDeviceSearch::nameMatching()
{
    QFETCH(QString, device);
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(QString, custom);
    QFETCH(bool, matches);
    NameFilter filter;
    filter.Text = text;
    filter.Position = NamePosition(position);
    // CustomPosition is set only for rows that give one; other rows keep the filter's default.
    if (!custom.isEmpty())
        filter.CustomPosition = custom;
    bool ok = false;
    QCOMPARE(NameMatches(device, filter, ok), matches);
    // Every row here parses; a custom position that is not a number is covered by the next test.
    QVERIFY(ok);
}

void TestDeviceSearch::nameFilterCustomNotANumberChangesNothing()
{
    SearchPackageFixture f(ArchitectureNone, { "P18A", "P18B" });
    NameFilter filter;
    filter.Text = "P";
    filter.With = false;
    filter.Position = NamePosition::Custom;
    filter.CustomPosition = "x1";
    // "x1" is not a number, so the filter changes nothing and leaves Modified false.
    ApplyNameFilter(&f.package, true, filter);
    QVERIFY(f.libraryDevices().isEmpty());
    QVERIFY(!f.package.Modified);
}

void TestDeviceSearch::nameFilterSelectAndDeselect()
{
    SearchPackageFixture f(ArchitectureNone, { "P18F1", "p18f2", "P16F1", "XP18" }, { "P16F1" });
    NameFilter filter;
    filter.Text = "p18";
    // The default filter takes names starting with "p18" without case: P18F1 and p18f2 follow the
    // held P16F1 in compiler spelling, and XP18 is left out because "p18" is not at its start.
    ApplyNameFilter(&f.package, true, filter);
    QCOMPARE(f.libraryDevices(), QStringList({ "P16F1", "P18F1", "p18f2" }));
    QVERIFY(f.package.Modified);

    // Deselect "without name" "any": removes exactly the listed devices not containing the text.
    filter.With = false;
    filter.Position = NamePosition::Any;
    filter.Text = "F";
    f.library().AddDevice("XP18");
    // Only XP18 lacks an "F", so it is the one device removed.
    ApplyNameFilter(&f.package, false, filter);
    QCOMPARE(f.libraryDevices(), QStringList({ "P16F1", "P18F1", "p18f2" }));

    // Empty text "without name": every candidate.
    filter.Text.clear();
    filter.Position = NamePosition::Start;
    ApplyNameFilter(&f.package, true, filter);
    QCOMPARE(f.libraryDevices(), QStringList({ "P16F1", "P18F1", "p18f2", "XP18" }));
}

void TestDeviceSearch::libraryFilter_data()
{
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("with");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QStringList>("expected");
    // Devices: A lists both libraries, B only LibX, C none, D lists LibX twice, E has no definition.
    QTest::newRow("select with all") << true << true << true << QStringList({ "A", "D" });
    QTest::newRow("select with any") << true << true << false << QStringList({ "A", "B", "D" });
    QTest::newRow("select without all") << true << false << true << QStringList({ "C" });
    QTest::newRow("select without any") << true << false << false << QStringList({ "B", "C" });
    QTest::newRow("deselect with any") << false << true << false << QStringList({ "C", "E" });
}

void TestDeviceSearch::libraryFilter()
{
    QFETCH(bool, select);
    QFETCH(bool, with);
    QFETCH(bool, all);
    QFETCH(QStringList, expected);
    const QStringList devices { "A", "B", "C", "D", "E" };
    SearchPackageFixture f(ArchitectureNone, devices, select ? QStringList() : devices);
    f.define("A", { "LibX", "LibY" });
    // B lists "libx" in lower case and still meets the ticked "LibX", so aliases are compared
    // without case.
    f.define("B", { "libx" });
    f.define("C", {});
    // Listed twice, LibX meets both criteria: "match ALL" counts entries, not distinct aliases.
    f.define("D", { "LibX", "LibX" });
    FakeSearchProgress progress;
    // Both libraries are ticked, so n is 2 in DeviceTaken.
    QCOMPARE(ApplyLibraryFilter(&f.package, select, progress, { "LibX", "LibY" }, SearchChoice { with, all }), 0);
    QCOMPARE(f.libraryDevices(), expected);
}

void TestDeviceSearch::libraryFilterUnreadableFileStopsAndRestores()
{
    SearchPackageFixture f(ArchitectureNone, { "A", "B", "C" });
    f.define("A", { "LibX" });
    // B's definition is cut off, so reading it throws XmlError partway through the walk.
    f.install.addDefinition("B", "<DEVICE><LIBRARIES>");
    f.define("C", { "LibX" });
    FakeSearchProgress progress;
    QVERIFY_THROWS_EXCEPTION(
        XmlError, ApplyLibraryFilter(&f.package, true, progress, { "LibX" }, SearchChoice { true, false }));
    // A had been taken before B failed; the library is back to empty, and Finish was still called.
    QVERIFY(f.libraryDevices().isEmpty());
    QVERIFY(progress.finished);
    // Nothing ticked: nothing happens at all.
    FakeSearchProgress untouched;
    // With no library ticked the filter returns 0 without starting progress.
    QCOMPARE(ApplyLibraryFilter(&f.package, true, untouched, {}, SearchChoice {}), 0);
    QVERIFY(!untouched.started);
}

// Definitions copied from Windows may end in ".QLK"; the device list has them, so the search reads them.
void TestDeviceSearch::libraryFilterFindsDefinitionsInAnyCase()
{
    SearchPackageFixture f(ArchitectureNone, {});
    f.install.addDefinition(
        "Upper", FakeCompilerInstallation::definitionWithLibraries("Upper", { { "REGULAR", "LibX" } }), ".QLK");
    f.define("lower", { "LibX" });
    // The fixture's device list is empty, so this list is only what LoadDevices finds in the
    // folder, in case-insensitive order.
    f.package.Compiler.LoadDevices();
    QCOMPARE(f.package.Compiler.GetDevices().strings(), QStringList({ "lower", "Upper" }));
    FakeSearchProgress progress;
    QStringList aliases;
    QCOMPARE(LoadLibraryList(&f.package, progress, aliases), 0);
    QCOMPARE(aliases, QStringList({ "LibX" }));
    QCOMPARE(ApplyLibraryFilter(&f.package, true, progress, { "LibX" }, SearchChoice { true, true }), 0);
    QCOMPARE(f.libraryDevices(), QStringList({ "lower", "Upper" }));
}

void TestDeviceSearch::loadLibraryList()
{
    SearchPackageFixture f(ArchitectureNone, { "A", "B", "C" });
    f.install.addDefinition("A",
        FakeCompilerInstallation::definitionWithLibraries(
            "A", { { "REGULAR", "zeta" }, { "SYSTEM", "Sys" }, { "USER", "Alpha" } }));
    f.install.addDefinition(
        "B", FakeCompilerInstallation::definitionWithLibraries("B", { { "REGULAR", "ZETA" }, { "USER", "beta" } }));
    QStringList aliases { "old" };
    FakeSearchProgress progress;
    QCOMPARE(LoadLibraryList(&f.package, progress, aliases), 0);
    // The old contents are replaced; "zeta" and "ZETA" give one entry in the spelling met first;
    // the list is sorted without case; C, without a definition, adds nothing.
    QCOMPARE(aliases, QStringList({ "Alpha", "beta", "zeta" }));
    QCOMPARE(progress.caption, QStringLiteral("Loading libraries..."));

    FakeSearchProgress cancelling;
    cancelling.cancelAt = 1;
    // Cancelling at the second step returns 1 and leaves the list empty rather than half filled.
    QCOMPARE(LoadLibraryList(&f.package, cancelling, aliases), 1);
    QVERIFY(aliases.isEmpty());

    // A compiler without devices keeps the list.
    SearchPackageFixture empty(ArchitectureNone, {});
    aliases = QStringList { "kept" };
    QCOMPARE(LoadLibraryList(&empty.package, progress, aliases), 0);
    QCOMPARE(aliases, QStringList({ "kept" }));
}

void TestDeviceSearch::nameDialogKeepsChoicesAndRuns()
{
    SearchPackageFixture f(ArchitectureNone, { "P18A", "P16A", "X18A" });
    DeviceSearches searches(nullptr);
    // Called with no package before any WhenModal is queued, it returns without showing a dialog;
    // otherwise this call would block.
    searches.ShowSelectByNameDialog(nullptr, true);
    WhenModal<SelectByNameDialog>([](SelectByNameDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Select devices by name"));
        QVERIFY(!dialog->customPositionEdit()->isEnabled());
        dialog->namePositionGroup()->button(int(NamePosition::Custom))->click();
        QVERIFY(dialog->customPositionEdit()->isEnabled());
        dialog->customPositionEdit()->setText("2");
        QTest::keyClicks(dialog->nameEdit(), "18");
        // Custom position 2 with "18" matches P18A and X18A but not P16A; Return in the name edit
        // accepts the dialog.
        QTest::keyClick(dialog->nameEdit(), Qt::Key_Return);
    });
    searches.ShowSelectByNameDialog(&f.package, true);
    QCOMPARE(f.libraryDevices(), QStringList({ "P18A", "X18A" }));

    WhenModal<SelectByNameDialog>([](SelectByNameDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Deselect devices by name"));
        // The same DeviceSearches keeps the last choices, so the deselect dialog opens with the
        // text, custom position and position button of the select run.
        QCOMPARE(dialog->nameEdit()->text(), QStringLiteral("18"));
        QCOMPARE(dialog->customPositionEdit()->text(), QStringLiteral("2"));
        QCOMPARE(dialog->namePositionGroup()->checkedId(), int(NamePosition::Custom));
        dialog->nameEdit()->setText("X");
        dialog->namePositionGroup()->button(int(NamePosition::Start))->click();
        dialog->okButton()->click();
    });
    searches.ShowSelectByNameDialog(&f.package, false);
    // Deselecting names that start with "X" removes X18A.
    QCOMPARE(f.libraryDevices(), QStringList({ "P18A" }));

    // Escape cancels the dialog, and the devices stay as they were.
    WhenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    searches.ShowSelectByNameDialog(&f.package, false);
    QCOMPARE(f.libraryDevices(), QStringList({ "P18A" }));
}

void TestDeviceSearch::libraryDialogLoadsOnceAndKeepsTicks()
{
    SearchPackageFixture f(ArchitectureNone, { "A", "B" });
    f.package.Compiler.SetProductName("vantoC ULTRA for PIC");
    f.define("A", { "LibX", "LibY" });
    f.define("B", { "LibY" });
    DeviceSearches searches(nullptr);

    WhenModal<SelectByLibraryDialog>([](SelectByLibraryDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Select devices by library"));
        // QTRY_COMPARE waits for the list to fill, since the aliases load after the dialog has
        // opened.
        QTRY_COMPARE(dialog->libraryList()->count(), 2);
        QCOMPARE(dialog->libraryList()->item(0)->text(), QStringLiteral("LibX"));
        dialog->libraryList()->item(1)->setCheckState(Qt::Checked);
        dialog->okButton()->click();
    });
    searches.ShowSelectByLibraryDialog(&f.package, true);
    // Ticking LibY alone takes both A and B, which each list it.
    QCOMPARE(f.libraryDevices(), QStringList({ "A", "B" }));

    // The list and its ticks stay; a new definition shows only after Refresh.
    f.define("C", { "LibZ" });
    f.package.Compiler.Devices.add("C");
    WhenModal<SelectByLibraryDialog>([](SelectByLibraryDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Deselect devices by library"));
        QCOMPARE(dialog->libraryList()->count(), 2);
        // The list and its ticks are kept from the previous run, so the C just added does not show
        // until Refresh reads the definitions again.
        QCOMPARE(dialog->tickedAliases(), QStringList({ "LibY" }));
        dialog->refreshButton()->click();
        QCOMPARE(dialog->libraryList()->count(), 3);
        dialog->checkAllButton()->click();
        QCOMPARE(dialog->tickedAliases().size(), 3);
        dialog->clearAllButton()->click();
        QVERIFY(dialog->tickedAliases().isEmpty());
        dialog->cancelButton()->click();
    });
    searches.ShowSelectByLibraryDialog(&f.package, false);
    // Cancel leaves the devices unchanged despite the ticks changed in the dialog.
    QCOMPARE(f.libraryDevices(), QStringList({ "A", "B" }));

    // A package of another compiler empties the list, which loads again at once.
    SearchPackageFixture other(ArchitectureNone, { "Q" });
    // A different product name makes the dialog drop the kept list and load this compiler's
    // aliases again.
    other.package.Compiler.SetProductName("vantoC ULTRA for AVR");
    other.define("Q", { "OnlyHere" });
    WhenModal<SelectByLibraryDialog>([](SelectByLibraryDialog* dialog) {
        QTRY_COMPARE(dialog->libraryList()->count(), 1);
        QCOMPARE(dialog->libraryList()->item(0)->text(), QStringLiteral("OnlyHere"));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    searches.ShowSelectByLibraryDialog(&other.package, true);
    QVERIFY(other.libraryDevices().isEmpty());
}

void TestDeviceSearch::progressWindowCancelAndCentre()
{
    ProgressWindow progress;
    QWidget anchor;
    anchor.setGeometry(100, 200, 400, 300);
    progress.setAnchor(&anchor);
    progress.Start("Checking devices...");
    QCOMPARE(progress.windowTitle(), QStringLiteral("Checking devices..."));
    // The window is centred on its anchor at its fixed size of 247 by 73: (100 + 153 / 2, 200 +
    // 227 / 2) is (176, 313).
    QCOMPARE(progress.pos(), QPoint(100 + (400 - 247) / 2, 200 + (300 - 73) / 2));
    QVERIFY(progress.isVisible());
    QVERIFY(!progress.Cancelled());
    progress.Step("P18F", 40);
    QCOMPARE(progress.progressBar()->value(), 40);
    progress.cancelButton()->click();
    QVERIFY(progress.Cancelled());
    // Clicking Cancel both sets the flag and hides the window.
    QVERIFY(!progress.isVisible());
    progress.Finish();

    // It never takes the keyboard: Escape in the window that has it cancels.
    anchor.show();
    anchor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&anchor));
    progress.Start("Checking devices...");
    // Escape goes to the anchor, which keeps the keyboard, and still cancels the search.
    QTest::keyClick(&anchor, Qt::Key_Escape);
    QVERIFY(progress.Cancelled());
    progress.Finish();

    // Closing the window is Cancel; a new start clears the flag.
    progress.Start("Checking devices...");
    QVERIFY(!progress.Cancelled());
    progress.close();
    // Closing the window counts as Cancel; the next Start clears the flag again.
    QVERIFY(progress.Cancelled());
    progress.Finish();
    progress.Start("Checking devices...");
    QVERIFY(!progress.Cancelled());
    progress.Finish();
}

QTEST_MAIN(TestDeviceSearch)
#include "tst_devicesearch.moc"
