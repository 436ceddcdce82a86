/*
 * Runs the by-name and by-library device searches end to end. initTestCase writes a demo
 * installation into a temporary directory, and each test builds a library package on that
 * installation's first compiler. The page test registers a WhenModal callback before each action
 * is triggered, and the callback fills in and confirms the modal dialog. It then checks that the
 * package's library devices and the checked rows of the page's list agree. One progress window
 * belongs to the DeviceSearches object, and a connection on its bar presses Cancel partway through
 * one search. The second test calls the by-library dialog directly to watch its list empty or stay
 * as the package and compiler change.
 */
#include "SearchTestSupport.h"
#include "app/ActionRules.h"
#include "app/devices/DeviceSearches.h"
#include "app/devices/DevicesPage.h"
#include "app/devices/ProgressWindow.h"
#include "app/devices/SelectByLibraryDialog.h"
#include "app/devices/SelectByNameDialog.h"
#include "fixtures/DemoInstallation.h"
#include "model/LibraryPackage.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using fixtures::DemoInstallation;

namespace {

// Returns the first exact match, or nullptr when there is none, so a caller can assert that an
// entry is absent (as the System check does) as well as fetch one.
QListWidgetItem* itemNamed(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

int checkedRows(QListWidget* list)
{
    // Each Checked row adds the bool true, that is 1, so an empty list or one with no ticks gives
    // 0.
    int n = 0;
    for (int i = 0; i < list->count(); ++i)
        n += list->item(i)->checkState() == Qt::Checked;
    return n;
}

} // namespace

// The by-name and by-library searches run from the Devices page over the demo installation's PIC
// compiler, as a user runs them: the page's actions, the dialogs, the progress window and its Cancel.
class TestDeviceSearchPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the demo installation, written once in initTestCase and read by both tests.
    QString m_demo;

private slots:
    void initTestCase()
    {
        TempRootFolder = m_dir.filePath("root/");
        m_demo = m_dir.filePath("demo");
        QString error;
        // A failure here aborts the whole test case, because it happens in initTestCase; the
        // writer's message explains why.
        QVERIFY2(DemoInstallation::write(m_demo, error), qPrintable(error));
    }

    void selectAndDeselectFromTheDevicesPage()
    {
        // at(0) requires the demo to hold at least one compiler; the first is the PIC compiler
        // both tests use.
        const DemoInstallation::Compiler demo = DemoInstallation::compilersIn(m_demo).at(0);
        TCompilerInfo compiler;
        compiler.SetProductName(demo.productName);
        compiler.InstallFolder = demo.installFolder;
        TLibraryPackage package;
        package.Compiler.Assign(&compiler);
        package.AddLibrary("Lib");
        package.CurrentLibrary = 0;
        const DeviceList& devices = package.Compiler.GetDevices();
        // 320 is the total that appears as the denominator in the list group's title below.
        QCOMPARE(devices.count(), 320);

        DeviceActions actions;
        DeviceSearches searches(nullptr);
        // actions is passed by reference, so actions(ActionId) below reaches the QActions the page
        // set up on it.
        DevicesPage page(std::ref(actions), &searches);
        page.setPackage(&package);
        // The library was just added with no devices, so no row of the page's list is ticked.
        QCOMPARE(checkedRows(page.deviceList()), 0);

        WhenModal<SelectByNameDialog>([](SelectByNameDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Select devices by name"));
            dialog->nameEdit()->setText("p18");
            dialog->namePositionGroup()->button(0)->click();
            dialog->selectDevicesGroup()->button(0)->click();
            dialog->okButton()->click();
        });
        actions(ActionId::SelectByName)->trigger();
        // 140 of the 320 device names match "p18"; the library and the ticked rows must both hold
        // exactly those.
        QCOMPARE(package.Libraries.front()->Devices.count(), 140);
        QCOMPARE(checkedRows(page.deviceList()), 140);
        // The title shows selected over total: 140 selected of 320 gives "(140/320)".
        QCOMPARE(page.deviceListGroup()->title(), QStringLiteral("Device List (140/320)"));
        QVERIFY(package.Modified);

        // Deselect every P18 device having the USB library; the list loads when the dialog shows.
        WhenModal<SelectByLibraryDialog>([](SelectByLibraryDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Deselect devices by library"));
            // Waits until the list has been filled before reading any entry from it.
            QTRY_VERIFY(dialog->libraryList()->count() > 0);
            QVERIFY(!itemNamed(dialog->libraryList(), "System"));
            dialog->clearAllButton()->click();
            itemNamed(dialog->libraryList(), "USB")->setCheckState(Qt::Checked);
            dialog->selectDevicesGroup()->button(0)->click();
            dialog->optionsGroup()->button(1)->click();
            dialog->okButton()->click();
        });
        actions(ActionId::DeselectByLibrary)->trigger();
        const int withoutUsb = package.Libraries.front()->Devices.count();
        // 35 of the 140 selected devices have USB, so deselecting them leaves 105.
        QCOMPARE(withoutUsb, 140 - 35);
        QCOMPARE(checkedRows(page.deviceList()), withoutUsb);
        // The progress window is hidden again once a search has finished.
        QVERIFY(!searches.progressWindow()->isVisible());

        // Cancel three quarters through selecting every device with CAN: the list is as it was.
        const QStringList before = package.Libraries.front()->Devices.strings();
        ProgressWindow* progress = searches.progressWindow();
        // The handler presses Cancel at the first value of 75 or more, but only while the window
        // shows, so a value change while it is hidden does not cancel. It is disconnected after
        // this search so that later searches run to completion.
        QMetaObject::Connection cancelAtHalf
            = connect(progress->progressBar(), &QProgressBar::valueChanged, progress, [progress](int value) {
                  if (value >= 75 && progress->isVisible())
                      progress->cancelButton()->click();
              });
        WhenModal<SelectByLibraryDialog>([](SelectByLibraryDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Select devices by library"));
            QVERIFY(itemNamed(dialog->libraryList(), "USB"));
            QCOMPARE(itemNamed(dialog->libraryList(), "USB")->checkState(), Qt::Checked);
            // The dialog keeps the previous run's choices: USB still ticked and option 1 still
            // selected.
            QCOMPARE(dialog->optionsGroup()->checkedId(), 1);
            dialog->clearAllButton()->click();
            itemNamed(dialog->libraryList(), "CAN")->setCheckState(Qt::Checked);
            dialog->okButton()->click();
        });
        actions(ActionId::SelectByLibrary)->trigger();
        disconnect(cancelAtHalf);
        QVERIFY(progress->Cancelled());
        // Cancel puts the list back exactly as it was, order included, as compared with the
        // snapshot taken before the search.
        QCOMPARE(package.Libraries.front()->Devices.strings(), before);
        QCOMPARE(checkedRows(page.deviceList()), withoutUsb);

        // The same search without Cancel adds the devices with CAN that are not selected yet.
        WhenModal<SelectByLibraryDialog>([](SelectByLibraryDialog* dialog) { dialog->okButton()->click(); });
        // The dialog still has CAN ticked from the cancelled run, so clicking OK alone repeats
        // that search.
        actions(ActionId::SelectByLibrary)->trigger();
        QVERIFY(package.Libraries.front()->Devices.count() > withoutUsb);
        QCOMPARE(checkedRows(page.deviceList()), package.Libraries.front()->Devices.count());
        page.setPackage(nullptr);
    }

    // The dialog is told the compiler by name, so a package that was closed since, or whose compiler
    // changed, leaves nothing stale behind.
    void libraryListFollowsTheCompiler()
    {
        const DemoInstallation::Compiler pic = DemoInstallation::compilersIn(m_demo).at(0);
        DeviceSearches searches(nullptr);
        SelectByLibraryDialog* dialog = searches.libraryDialog();
        {
            TLibraryPackage package;
            package.Compiler.SetProductName(pic.productName);
            package.Compiler.InstallFolder = pic.installFolder;
            dialog->SetPackage(&package, true);
            // The dialog is not shown here, so the list is loaded explicitly.
            dialog->LoadLibraryList();
            // In alphabetical order without regard to case, as the list widget's own sorting would not give.
            QStringList shown;
            for (int i = 0; i < dialog->libraryList()->count(); ++i)
                shown.append(dialog->libraryList()->item(i)->text());
            // Names are compared in lower case: '_' (0x5F) sorts before 'a' (0x61), so C_String
            // comes before CAN. Compared by case, "SPI" would come before "Sound" because 'P'
            // sorts before 'o'.
            QCOMPARE(shown,
                QStringList({ "ADC", "Button", "C_String", "CAN", "Conversions", "EEPROM", "I2C", "Lcd", "Sound", "SPI",
                    "UART", "USB" }));
            // Setting the same package again keeps the list already loaded.
            dialog->SetPackage(&package, true);
            QVERIFY(dialog->libraryList()->count() > 0);
            package.Compiler.SetProductName("vantoC ULTRA for AVR");
            dialog->SetPackage(&package, true);
            // A different product name empties the list, and nothing reloads it until
            // LoadLibraryList is called again.
            QCOMPARE(dialog->libraryList()->count(), 0);
            package.Compiler.SetProductName(pic.productName);
            dialog->SetPackage(&package, true);
            dialog->LoadLibraryList();
            QVERIFY(dialog->libraryList()->count() > 0);
        }
        // Another package of the same compiler keeps it, even once the first one is gone.
        TLibraryPackage other;
        other.Compiler.SetProductName(pic.productName);
        // A second package with the same product name keeps the loaded list, even though the
        // package it was loaded for no longer exists.
        dialog->SetPackage(&other, false);
        QVERIFY(dialog->libraryList()->count() > 0);
        dialog->SetPackage(nullptr, false);
        // With no package the list is emptied.
        QCOMPARE(dialog->libraryList()->count(), 0);
    }
};

QTEST_MAIN(TestDeviceSearchPage)
#include "tst_devicesearchpage.moc"
