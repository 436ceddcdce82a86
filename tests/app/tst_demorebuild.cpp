/*
 * Drives the main window end to end against a demo installation. An external tool writes the demo
 * into the test environment's registry and settings, the window opens the example package from the
 * recent list, and the devices page's rebuild buttons are clicked while the log and the device
 * list are checked. The helpers read back the bold rows of a list widget, the public variables of
 * a compiled .qcl file and the register and bit names of a .qlk register list, so each rebuilt
 * definition can be checked against what its register list names. The single test runs its stages
 * in order on shared state: the same window, device list widget and rebuild runner carry from one
 * stage to the next.
 */
#include "AppTestEnvironment.h"
#include "ScriptedDialogs.h"
#include "WindowParts.h"
#include "app/MainWindow.h"
#include "app/compiler/RebuildRunner.h"
#include "app/devices/DevicesPage.h"
#include "app/pages/StartPage.h"
#include "app/tree/PackageTreeView.h"
#include "app/tree/TreeNode.h"
#include "app/widgets/PageControl.h"
#include "fixtures/CompiledDefinition.h"
#include "fixtures/DemoInstallation.h"
#include "model/CompilerInfo.h"
#include "model/LibraryPackage.h"
#include "platform/Registry.h"
#include "readers/libraries/MyHashedStringList.h"
#include "readers/libraries/QclReader.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

using namespace WindowParts;

using fixtures::CompiledDefinition;
using fixtures::DemoInstallation;
using fixtures::DeviceRegister;

namespace {

// Returns the texts of the bold rows in list order; the test expects exactly the devices without a
// compiled definition to be bold.
QStringList boldRows(const QListWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->font().bold())
            rows.append(list->item(i)->text());
    }
    return rows;
}

// The public variables of a classic compiled definition, as the register search reads them.
QStringList publicVariables(const QString& path)
{
    // The reader fills three output lists, but only the variables are returned; the type and
    // function lists exist because SetOutputLists needs all three.
    SymbolStore owner;
    TMyHashedStringList variables;
    SymbolStringList types;
    SymbolStringList functions;
    TQclReader reader(&owner);
    reader.SetOutputLists(&variables, &types, &functions);
    // Any load failure or reported error yields an empty list, so every later contains() check for
    // that device fails and names the register it missed.
    if (reader.LoadFromFile(path, false) != 0 || reader.ErrorCount != 0)
        return {};
    QStringList names;
    for (int i = 0; i < variables.count(); ++i)
        names.append(variables.string(i));
    return names;
}

// Flattens the registers into one list, each register's name followed by its bit names: a register
// CTRL with bits EN and RST gives CTRL, EN, RST.
QStringList namesOf(const QList<DeviceRegister>& registers)
{
    QStringList names;
    for (const DeviceRegister& r : registers) {
        names.append(QString::fromLatin1(r.name));
        for (const QByteArray& bit : r.bits)
            names.append(QString::fromLatin1(bit));
    }
    return names;
}

} // namespace

// The demo as a new user meets it: the demo tool sets it up as the first start does, the start page
// offers the example package, and "Rebuild missing def files" runs the demo's compiler for every
// device without a compiled definition, so none is missing afterwards.
class TestDemoRebuild : public QObject
{
    Q_OBJECT

    AppTestEnvironment m_env;

private slots:
    void rebuildMissingDefinitionsOfTheDemo()
    {
        // The demo tool is looked for next to the test executable.
        const QString tool = QCoreApplication::applicationDirPath() + "/make_demo_installation";
        QVERIFY2(QFile::exists(tool), "the demo tool is built with the tests");
        const QString demo = m_env.path("data/Tessmark/demo");
        const QString registryFile = m_env.path("config/Tessmark/registry.ini");
        QProcess setup;
        // The tool writes into the test environment's registry and settings files, so the window
        // below sees the demo as the first start would have set it up. A run longer than two
        // minutes fails before the exit code is read.
        setup.start(tool, { "--registry", registryFile, "--settings", m_env.settingsFile(), demo });
        QVERIFY(setup.waitForFinished(120000));
        QVERIFY2(setup.exitCode() == 0, setup.readAllStandardError().constData());
        // The registry is switched only after the tool has written registryFile and before the
        // window is created.
        Registry::setCurrent(std::make_shared<IniRegistry>(registryFile, m_env.path("machine-registry.ini")));

        // Every message box is recorded here; the test ends by requiring none were shown.
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        const QString example = DemoInstallation::examplePackage(demo);
        QCOMPARE(recentPackages(window).list().items(), QStringList { example });
        QVERIFY(startPage(window)->slot(0).name->text().contains("Demo_Sensors.qpkg"));
        recentPackagesMenu(window)->actions().first()->trigger();
        TLibraryPackage* package = packages(window).currentPackage();
        QVERIFY(package);
        QCOMPARE(package->FileName, example);

        const QString defs = package->Compiler.InstallFolder + "Defs/";
        QStringList missing;
        // Entries whose object is 1 are the devices without a compiled definition. At least two
        // are needed so the log's counts and the "1 of" line cover more than one device.
        for (const DeviceList::Entry& e : package->Compiler.GetDevices().entries()) {
            if (e.object == 1)
                missing.append(e.string);
        }
        QVERIFY(missing.size() > 1);

        // Selecting the first library's node is what brings up the devices page.
        packageTree(window)->selectOnly(static_cast<TreeNode*>(package->Libraries.front()->LibraryNode));
        QCOMPARE(pages(window)->currentIndex(), int(pgDevices));
        QListWidget* list = devicesPage(window)->deviceList();
        QCOMPARE(boldRows(list), missing);

        QPushButton* rebuildMissing = devicesPage(window)->rebuildMissingButton();
        QCOMPARE(rebuildMissing->text(), QStringLiteral("Rebuild missing def files"));
        // The click switches to the log page at once; the rebuild runs on, and QTRY polls for up
        // to four minutes until the runner stops.
        QTest::mouseClick(rebuildMissing, Qt::LeftButton);
        QCOMPARE(pages(window)->currentIndex(), int(pgLog));
        QTRY_VERIFY_WITH_TIMEOUT(!compilers(window).rebuildRunner()->isRunning(), 240000);

        const QString log = logText(window);
        // With five missing devices, the log must read "Rebuild finished: 5 of 5 compiled without
        // error." and hold five exit-code-0 lines.
        QVERIFY2(log.contains(QStringLiteral("Rebuild finished: %1 of %1 compiled without error.").arg(missing.size())),
            qPrintable(log));
        QCOMPARE(log.count("the compiler ended with exit code 0."), missing.size());
        QVERIFY(log.contains("Compiling " + missing.first() + " (1 of "));
        // The written .qcl sits in the Defs folder under the compiler's install folder, named
        // after the device.
        QVERIFY(log.contains("  Written " + defs + missing.first() + ".qcl"));

        // Every definition exists now, holding the registers its device definition lists, and the
        // device list was read again: nothing is shown as missing.
        for (const QString& device : missing) {
            QList<DeviceRegister> registers;
            QString error;
            // The .qlk register list beside each .qcl must exist and name at least one register,
            // and every register and bit name must be a public variable of the .qcl.
            QVERIFY2(CompiledDefinition::readRegisterList(defs + device + ".qlk", registers, error), qPrintable(error));
            QVERIFY(!registers.isEmpty());
            const QStringList variables = publicVariables(defs + device + ".qcl");
            for (const QString& name : namesOf(registers))
                QVERIFY2(variables.contains(name), qPrintable(device + ": " + name));
        }
        // Every entry now reads 0, so the device list was read again after the rebuild.
        for (const DeviceList::Entry& e : package->Compiler.GetDevices().entries())
            QCOMPARE(e.object, 0);
        QCOMPARE(boldRows(list), QStringList {});
        QCOMPARE(list->count(), package->Compiler.GetDevices().count());

        // Closed and opened again, the package shows the definitions as they are now: the list the
        // window read when the package was first opened is not used again.
        QVERIFY(!package->Modified);
        // The package is unmodified, so closing it should return 0 without asking anything.
        QCOMPARE(packages(window).ClosePackage(package, true, true), 0);
        recentPackagesMenu(window)->actions().first()->trigger();
        package = packages(window).currentPackage();
        QVERIFY(package);
        packageTree(window)->selectOnly(static_cast<TreeNode*>(package->Libraries.front()->LibraryNode));
        QCOMPARE(pages(window)->currentIndex(), int(pgDevices));
        QCOMPARE(list->count(), package->Compiler.GetDevices().count());
        QCOMPARE(boldRows(list), QStringList {});

        // While "Rebuild all def files" runs, "Rebuild missing def files" cannot start a second rebuild,
        // which would drop the devices the first has not reached yet. Escape stops it; the log counts
        // the devices compiled before, and every compiled definition is still there.
        const int all = int(package->Compiler.GetDevices().count());
        // At least three devices are needed, so that stopping at the second leaves a third that
        // must never start.
        QVERIFY(all > 2);
        RebuildRunner* runner = compilers(window).rebuildRunner();
        QAction* stop = window.action(ActionId::StopInstall);
        bool secondRefused = false;
        bool stopOffered = false;
        bool stopped = false;
        // With hookScope as the context object, the connection ends when hookScope leaves scope,
        // so the lambda, which captures locals by reference, cannot run after the test.
        QObject hookScope;
        // Acts once, when the runner reports starting the second device. It records whether both
        // rebuild buttons are disabled and Stop is enabled, triggers Rebuild missing (which must
        // not start a second rebuild) and presses Escape in the results log to stop.
        connect(runner, &RebuildRunner::output, &hookScope, [&](const QString& text) {
            if (stopped || !text.endsWith(QStringLiteral(" (2 of %1)").arg(all)))
                return;
            stopped = true;
            secondRefused = !rebuildMissing->isEnabled() && !devicesPage(window)->rebuildAllButton()->isEnabled();
            stopOffered = stop->isEnabled();
            window.action(ActionId::RebuildMissingQCLs)->trigger();
            QTest::keyClick(resultsLog(window), Qt::Key_Escape);
        });
        QTest::mouseClick(devicesPage(window)->rebuildAllButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!runner->isRunning(), 240000);
        QVERIFY(stopped);
        QVERIFY(secondRefused);
        QVERIFY(stopOffered);
        const QString stoppedLog = logText(window);
        // The stop line must quote this count and the total; with one device done of six it reads
        // "Rebuild stopped: 1 of 6 compiled without error."
        const qsizetype compiled = stoppedLog.count("the compiler ended with exit code 0.");
        QVERIFY2(stoppedLog.startsWith(QStringLiteral("Rebuilding the compiled definitions of %1 devices.").arg(all)),
            qPrintable(stoppedLog));
        QVERIFY2(stoppedLog.endsWith(
                     QStringLiteral("\nRebuild stopped: %1 of %2 compiled without error.").arg(compiled).arg(all)),
            qPrintable(stoppedLog));
        QVERIFY(!stoppedLog.contains(QStringLiteral(" (3 of %1)").arg(all)));
        QVERIFY(rebuildMissing->isEnabled());
        QVERIFY(!stop->isEnabled());
        // All entries still read 0: stopping removed none of the definitions compiled before.
        for (const DeviceList::Entry& e : package->Compiler.GetDevices().entries())
            QCOMPARE(e.object, 0);
        QCOMPARE(boldRows(list), QStringList {});

        QVERIFY(dialogs.boxes().isEmpty());
        QVERIFY(window.close());
    }
};

QTEST_MAIN(TestDemoRebuild)
#include "tst_demorebuild.moc"
