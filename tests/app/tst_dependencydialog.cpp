/*
 * Tests the library dependency functions and dialog against a fake compiler installation in a
 * temporary folder, whose definition files list libraries per device. CommonDeviceLibraries,
 * AllViewEntries, PackageViewEntries and ApplyDependencyChoice are called directly. The dialog
 * tests instead schedule a callback with whileShown before the blocking ShowDependencyDialog call,
 * act on the open dialog inside it, and check the package after the call returns. names and rows
 * turn entries or list rows into short strings where "*" marks a library following the current one
 * and "+" a checked one. ScriptedDialogs answers and records message boxes.
 */
#include "ScriptedDialogs.h"
#include "app/dependencies/DependencyDialog.h"
#include "app/dependencies/DependencyList.h"
#include "fixtures/FakeCompilerInstallation.h"
#include "model/LibraryPackage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// A package of libraries L1, L2, L3 (L2 current) for a fake compiler whose definition files name
// the libraries given per device.
struct Fixture
{
    // dir is declared before install, so the temporary folder exists when install's path is built
    // from it; members are initialised in declaration order.
    QTemporaryDir dir;
    FakeCompilerInstallation install { dir.filePath(QStringLiteral("compiler")) };
    TLibraryPackage package;

    Fixture()
    {
        package.Compiler.InstallFolder = install.installFolder();
        for (const char* name : { "L1", "L2", "L3" })
            package.AddLibrary(QString::fromLatin1(name));
        package.CurrentLibrary = 1;
        // D1 and D2 share only Beta among their REGULAR and USER libraries. D3 adds a SYSTEM and a
        // lower-case "regular" kind, both expected to be ignored. D4 spells Alpha as ALPHA.
        define("D1", { { "REGULAR", "Alpha" }, { "USER", "Beta" } });
        define("D2", { { "REGULAR", "Beta" }, { "REGULAR", "Gamma" } });
        define("D3", { { "SYSTEM", "Sys" }, { "regular", "Lower" }, { "USER", "Beta" } });
        define("D4", { { "REGULAR", "zeta" }, { "USER", "ALPHA" }, { "REGULAR", "Beta" } });
        package.Modified = false;
    }
    void define(const QString& device, const QList<QPair<QString, QString>>& libraries)
    {
        install.addDefinition(device, FakeCompilerInstallation::definitionWithLibraries(device, libraries));
    }
    // Indexes library 1 directly rather than CurrentLibrary, so it stays L2 even when a test
    // changes CurrentLibrary.
    TLibrary& current() { return *package.Libraries[1]; }
    void setDevices(const QStringList& devices)
    {
        for (const QString& d : devices)
            current().AddDevice(d);
    }
};

// A following, unchecked L3 gives "L3*", and a checked L1 gives "L1+".
QStringList names(const QList<DependencyEntry>& entries)
{
    QStringList result;
    for (const DependencyEntry& e : entries)
        result.append(e.Name + (e.Following ? "*" : "") + (e.Checked ? "+" : ""));
    return result;
}

// Reads the following flag from FollowingRole and the check state from the item, in the same
// notation as names.
QStringList rows(const QListWidget* list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        result.append(item->text() + (item->data(DependencyDialog::FollowingRole).toBool() ? "*" : "")
            + (item->checkState() == Qt::Checked ? "+" : ""));
    }
    return result;
}

// Returns the last match, because a name can be listed twice (see nameListedTwiceStoredOnce), or
// nullptr when there is none.
QListWidgetItem* row(const QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.last();
}

// Runs f once the dependency dialog is open, then lets ShowDependencyDialog return.
void whileShown(std::function<void(DependencyDialog*)> f)
{
    // A zero timer fires only once an event loop runs, here the one ShowDependencyDialog runs
    // while the dialog is shown, so the active modal widget is the dialog.
    QTimer::singleShot(0, [f] {
        auto* dialog = qobject_cast<DependencyDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        f(dialog);
        // The dialog is rejected only when f left it open, so ShowDependencyDialog returns either
        // way.
        if (dialog->isVisible())
            dialog->reject();
    });
}

} // namespace

class TestDependencyDialog : public QObject
{
    Q_OBJECT

private slots:
    void commonDeviceLibraries_data();
    void commonDeviceLibraries();
    void noInstalledCompilerNoCandidates_data();
    void noInstalledCompilerNoCandidates();
    void viewsAndFollowingFlags();
    void applyChoice_data();
    void applyChoice();
    void dialogChecksAndStores();
    void followingLibraryRefusedKeepsOtherChecks();
    void packageViewDropsDeviceLibraries();
    void cancelAndEscapeChangeNothing();
    void enterConfirmsTheTickedLibraries();
    void malformedDefinitionReported();
    void nameListedTwiceStoredOnce();
};

void TestDependencyDialog::commonDeviceLibraries_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no devices") << QStringList() << QStringList();
    QTest::newRow("one device, sorted") << QStringList { "D4" } << QStringList { "ALPHA", "Beta", "zeta" };
    QTest::newRow("intersection") << QStringList { "D1", "D2" } << QStringList { "Beta" };
    QTest::newRow("system and lower-case kinds ignored") << QStringList { "D3" } << QStringList { "Beta" };
    // A device with no definition file makes the common set empty.
    QTest::newRow("missing definition empties") << QStringList { "D1", "Nowhere" } << QStringList();
    // Alpha and ALPHA count as one name, listed in D4's spelling.
    QTest::newRow("spelled as the later device") << QStringList { "D1", "D4" } << QStringList { "ALPHA", "Beta" };
}

void TestDependencyDialog::commonDeviceLibraries()
{
    QFETCH(QStringList, devices);
    QFETCH(QStringList, expected);
    Fixture f;
    f.setDevices(devices);
    QCOMPARE(CommonDeviceLibraries(&f.package), expected);
}

void TestDependencyDialog::noInstalledCompilerNoCandidates_data()
{
    QTest::addColumn<QString>("installFolder");
    QTest::newRow("empty install folder") << QString();
    QTest::newRow("install folder without Defs") << QStringLiteral("bare/");
}

void TestDependencyDialog::noInstalledCompilerNoCandidates()
{
    QFETCH(QString, installFolder);
    Fixture f;
    f.setDevices({ "D1" });
    // The current folder holds a "Defs" folder of its own that must not be read.
    const QString previous = QDir::currentPath();
    // The current folder becomes the install folder, which holds a Defs folder. With an empty
    // install folder or "bare/" (which has none), no device library may appear, only L1 and the
    // following L3.
    QVERIFY(QDir::setCurrent(f.install.installFolder()));
    QVERIFY(QDir().mkpath(QStringLiteral("bare")));
    f.package.Compiler.InstallFolder = installFolder.isEmpty() ? QString() : QDir::current().filePath(installFolder);
    const QList<DependencyEntry> entries = AllViewEntries(&f.package);
    // The folder is restored before the compare, so a failure does not leave the process
    // elsewhere.
    QDir::setCurrent(previous);
    QCOMPARE(names(entries), QStringList({ "L1", "L3*" }));
}

void TestDependencyDialog::viewsAndFollowingFlags()
{
    Fixture f;
    f.setDevices({ "D1", "D2" });
    // The stored "l1" checks L1 despite the case, and Beta, common to D1 and D2, shows checked in
    // the full view.
    f.current().Dependencies = QStringList { "l1", "Beta" };
    QCOMPARE(names(AllViewEntries(&f.package)), QStringList({ "Beta+", "L1+", "L3*" }));
    QCOMPARE(names(PackageViewEntries(&f.package)), QStringList({ "L1+", "L3*" }));

    // With L1 current, both L2 and L3 follow it.
    f.package.CurrentLibrary = 0;
    QCOMPARE(names(PackageViewEntries(&f.package)), QStringList({ "L2*", "L3*" }));
    // An out-of-range current index yields no entries and a refused choice, as does a null
    // package.
    f.package.CurrentLibrary = 7;
    QVERIFY(AllViewEntries(&f.package).isEmpty());
    QVERIFY(!ApplyDependencyChoice(&f.package, { "L1" }));
    QVERIFY(AllViewEntries(nullptr).isEmpty());
}

void TestDependencyDialog::applyChoice_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("modified");
    // Kept names keep their stored order and spelling, new ones follow in checked order, and
    // case-insensitive duplicates are dropped. The return value and Modified are true only when
    // the list changes.
    QTest::newRow("unchanged") << QStringList { "L1", "Beta" } << QStringList { "Beta", "L1" }
                               << QStringList { "L1", "Beta" } << false;
    QTest::newRow("added after the kept order")
        << QStringList { "L1" } << QStringList { "Beta", "L1" } << QStringList { "L1", "Beta" } << true;
    QTest::newRow("removed") << QStringList { "L1", "Beta" } << QStringList { "L1" } << QStringList { "L1" } << true;
    QTest::newRow("twice checked kept once")
        << QStringList() << QStringList { "L1", "Beta", "l1" } << QStringList { "L1", "Beta" } << true;
    QTest::newRow("nothing checked") << QStringList { "L1" } << QStringList() << QStringList() << true;
    QTest::newRow("stored spelling kept")
        << QStringList { "beta" } << QStringList { "Beta" } << QStringList { "beta" } << false;
}

void TestDependencyDialog::applyChoice()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, checked);
    QFETCH(QStringList, expected);
    QFETCH(bool, modified);
    Fixture f;
    f.current().Dependencies = stored;
    QCOMPARE(ApplyDependencyChoice(&f.package, checked), modified);
    QCOMPARE(f.current().Dependencies, expected);
    QCOMPARE(f.package.Modified, modified);
}

void TestDependencyDialog::dialogChecksAndStores()
{
    ScriptedDialogs dialogs;
    Fixture f;
    f.setDevices({ "D1", "D2" });
    whileShown([](DependencyDialog* d) {
        QListWidget* list = d->dependencyList();
        QCOMPARE(d->windowTitle(), QStringLiteral("Library dependency"));
        // Check All and Uncheck All skip the following L3. The tooltips of the other rows switch
        // with their check state.
        QCOMPARE(rows(list), QStringList({ "Beta", "L1", "L3*" }));
        QCOMPARE(
            row(list, "L3")->toolTip(), QStringLiteral("Only preceding libraries can be added to dependency list"));
        QCOMPARE(row(list, "L1")->toolTip(), QStringLiteral("Check to include this library to dependency list"));
        d->checkAllButton()->click();
        QCOMPARE(rows(list), QStringList({ "Beta+", "L1+", "L3*" }));
        QCOMPARE(row(list, "L1")->toolTip(), QStringLiteral("Uncheck to exclude this library from dependency list"));
        d->uncheckAllButton()->click();
        QCOMPARE(rows(list), QStringList({ "Beta", "L1", "L3*" }));
        row(list, "L1")->setCheckState(Qt::Checked);
        d->okButton()->click();
    });
    ShowDependencyDialog(&f.package);
    QCOMPARE(f.current().Dependencies, QStringList({ "L1" }));
    QVERIFY(f.package.Modified);

    // Ok without a change leaves the package as it was; the stored choice shows checked.
    f.package.Modified = false;
    // The second opening shows the stored L1 checked; Ok with no change leaves Modified false.
    whileShown([](DependencyDialog* d) {
        QCOMPARE(rows(d->dependencyList()), QStringList({ "Beta", "L1+", "L3*" }));
        d->okButton()->click();
    });
    ShowDependencyDialog(&f.package);
    QVERIFY(!f.package.Modified);
    QVERIFY(dialogs.boxes().isEmpty());
}

void TestDependencyDialog::followingLibraryRefusedKeepsOtherChecks()
{
    ScriptedDialogs dialogs;
    Fixture f;
    f.setDevices({ "D1", "D2" });
    // This is the answer for the information box that refusing L3 shows.
    dialogs.answerBox(MessageBox::Answer::Ok);
    whileShown([](DependencyDialog* d) {
        QListWidget* list = d->dependencyList();
        row(list, "Beta")->setCheckState(Qt::Checked);
        // Checking L3 is reverted, while Beta, checked before it, stays checked.
        row(list, "L3")->setCheckState(Qt::Checked);
        // The refusal's box must not cost the check made before it.
        QCOMPARE(rows(list), QStringList({ "Beta+", "L1", "L3*" }));
        d->okButton()->click();
    });
    ShowDependencyDialog(&f.package);
    QCOMPARE(dialogs.boxTexts(),
        QStringList({ "Only preceding libraries from current package can be added to dependency list." }));
    QCOMPARE(dialogs.boxes().first().kind, MessageBox::Kind::Information);
    QCOMPARE(f.current().Dependencies, QStringList({ "Beta" }));
}

void TestDependencyDialog::packageViewDropsDeviceLibraries()
{
    ScriptedDialogs dialogs;
    Fixture f;
    f.setDevices({ "D1", "D2" });
    f.current().Dependencies = QStringList { "Beta", "L1" };
    whileShown([](DependencyDialog* d) {
        // The package view drops Beta from the list, so Ok stores only L1.
        d->filterGroup()->button(DependencyDialog::ShowThisPackage)->click();
        QCOMPARE(rows(d->dependencyList()), QStringList({ "L1+", "L3*" }));
        d->okButton()->click();
    });
    ShowDependencyDialog(&f.package);
    QCOMPARE(f.current().Dependencies, QStringList({ "L1" }));

    // The chosen view stays for the next opening; Refresh rebuilds it from the stored list.
    whileShown([](DependencyDialog* d) {
        QCOMPARE(d->filterGroup()->checkedId(), int(DependencyDialog::ShowThisPackage));
        QListWidget* list = d->dependencyList();
        row(list, "L1")->setCheckState(Qt::Unchecked);
        // Refresh restores L1's check from the stored list, discarding the uncheck.
        d->refreshButton()->click();
        QCOMPARE(rows(list), QStringList({ "L1+", "L3*" }));
        // Beta shows again in the full view, unchecked because it is no longer stored. No Ok
        // follows, so whileShown rejects the dialog.
        d->filterGroup()->button(DependencyDialog::ShowAll)->click();
        QCOMPARE(rows(list), QStringList({ "Beta", "L1+", "L3*" }));
    });
    ShowDependencyDialog(&f.package);
}

void TestDependencyDialog::cancelAndEscapeChangeNothing()
{
    ScriptedDialogs dialogs;
    Fixture f;
    f.setDevices({ "D1" });
    f.current().Dependencies = QStringList { "Alpha" };
    whileShown([](DependencyDialog* d) {
        // Neither Cancel after Uncheck All nor Escape after Check All may change the stored list
        // or Modified.
        d->uncheckAllButton()->click();
        d->cancelButton()->click();
    });
    ShowDependencyDialog(&f.package);
    whileShown([](DependencyDialog* d) {
        d->checkAllButton()->click();
        QTest::keyClick(d, Qt::Key_Escape);
        QVERIFY(!d->isVisible());
    });
    ShowDependencyDialog(&f.package);
    QCOMPARE(f.current().Dependencies, QStringList({ "Alpha" }));
    QVERIFY(!f.package.Modified);
    // No callback is scheduled, so this call must return without showing a modal dialog.
    ShowDependencyDialog(nullptr);
}

void TestDependencyDialog::enterConfirmsTheTickedLibraries()
{
    ScriptedDialogs dialogs;
    Fixture f;
    f.setDevices({ "D1", "D2" });
    whileShown([](DependencyDialog* d) {
        // Ok must be the default button even after focus and mouse clicks land on other buttons,
        // so Return in the list accepts with only L1 checked.
        QVERIFY(d->okButton()->isDefault());
        QVERIFY(!d->checkAllButton()->isDefault());
        QCOMPARE(d->okButton()->text(), QStringLiteral("&Ok"));
        QListWidget* list = d->dependencyList();
        // A mouse click on Check All must not make it the button Enter presses.
        d->checkAllButton()->setFocus();
        QTest::mouseClick(d->uncheckAllButton(), Qt::LeftButton);
        row(list, "L1")->setCheckState(Qt::Checked);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(!d->isVisible());
        QCOMPARE(d->result(), int(QDialog::Accepted));
    });
    ShowDependencyDialog(&f.package);
    QCOMPARE(f.current().Dependencies, QStringList({ "L1" }));
}

void TestDependencyDialog::malformedDefinitionReported()
{
    ScriptedDialogs dialogs;
    Fixture f;
    // The truncated XML must raise one error box, leave the list empty, restore the override
    // cursor and leave Modified unset.
    f.install.addDefinition("Bad", "<DEVICE><LIBRARIES><LIB>");
    f.setDevices({ "D1", "Bad" });
    dialogs.answerBox(MessageBox::Answer::Ok);
    whileShown([](DependencyDialog* d) { QCOMPARE(d->dependencyList()->count(), 0); });
    ShowDependencyDialog(&f.package);
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(dialogs.boxes().first().kind, MessageBox::Kind::Error);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!f.package.Modified);
}

void TestDependencyDialog::nameListedTwiceStoredOnce()
{
    ScriptedDialogs dialogs;
    Fixture f;
    // Renaming L1 to Beta makes a package library share its name with a device library. Both rows
    // show, but checking both stores Beta once.
    f.package.Libraries[0]->Name = QStringLiteral("Beta");
    f.setDevices({ "D1", "D2" });
    whileShown([](DependencyDialog* d) {
        QListWidget* list = d->dependencyList();
        QCOMPARE(rows(list), QStringList({ "Beta", "Beta", "L3*" }));
        d->checkAllButton()->click();
        d->okButton()->click();
    });
    ShowDependencyDialog(&f.package);
    QCOMPARE(f.current().Dependencies, QStringList({ "Beta" }));
}

QTEST_MAIN(TestDependencyDialog)
#include "tst_dependencydialog.moc"
