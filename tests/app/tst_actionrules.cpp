/*
 * Checks the table of window actions and the rule that turns a UiState into each action's enabled
 * flag. The helpers build states from an idle window with a package and a chosen compiler, adding
 * one selected node with its kind, its parent's kind and the parent's child count. One test checks
 * that the definitions are indexed by id with distinct names and shortcuts. A data table checks
 * single actions in chosen states, and a last test lists the exact set of actions still enabled
 * while busy.
 */
#include "app/ActionRules.h"
#include "app/tree/NodeKind.h"

#include <QKeySequence>
#include <QSet>
#include <QtTest>

// Both types travel through QTest data columns, so they need metatype registration.
Q_DECLARE_METATYPE(UiState)
Q_DECLARE_METATYPE(ActionId)

namespace {

UiState idleWithPackage()
{
    // A default UiState has no package; this one adds a current package and a chosen compiler,
    // with nothing selected.
    UiState s;
    s.hasCurrentPackage = true;
    s.compilerChosen = true;
    return s;
}

UiState selecting(int kind, int parentKind = -1, int parentChildren = 1)
{
    UiState s = idleWithPackage();
    s.selectedCount = 1;
    s.firstKind = kind;
    s.firstParentKind = parentKind;
    s.firstParentChildCount = parentChildren;
    return s;
}

} // namespace

class TestActionRules : public QObject
{
    Q_OBJECT

private slots:
    void definitions()
    {
        QSet<QString> names;
        QSet<QString> keys;
        // actionDefinition(ActionId(i)) must return the entry whose id is i, so the table has to
        // stay in the enum's order.
        for (int i = 0; i < ActionCount; ++i) {
            const ActionDefinition& def = actionDefinition(ActionId(i));
            QCOMPARE(int(def.id), i);
            names.insert(QString::fromUtf8(def.name));
            // Shortcuts pass through QKeySequence so that two spellings of the same key compare
            // equal; actions without a shortcut are skipped.
            const QString key = QKeySequence(QString::fromUtf8(def.shortcut)).toString();
            if (!key.isEmpty()) {
                QVERIFY2(!keys.contains(key), qPrintable(key));
                keys.insert(key);
            }
        }
        // The count and the size of the name set must both be 41, so no two actions share a name;
        // adding an action means raising both numbers.
        QCOMPARE(ActionCount, 41);
        QCOMPARE(names.size(), 41);
        QCOMPARE(
            QString::fromUtf8(actionDefinition(ActionId::RestoreBackup).caption), QStringLiteral("Restore Packages"));
        QCOMPARE(QString::fromUtf8(actionDefinition(ActionId::Rename).shortcut), QStringLiteral("F2"));
        QCOMPARE(QString::fromUtf8(actionDefinition(ActionId::ClosePackage).shortcut), QStringLiteral("Ctrl+F4"));
    }

    void enabled_data()
    {
        QTest::addColumn<ActionId>("id");
        QTest::addColumn<UiState>("state");
        QTest::addColumn<bool>("enabled");

        // Each state differs from idleWithPackage in one flag or one selection, so a row shows
        // which flag decides the action: busy, modified, no compiler, two selected, installed,
        // packer running or rebuild running.
        UiState busy = idleWithPackage();
        busy.busy = true;
        UiState modified = idleWithPackage();
        modified.currentModified = true;
        UiState noCompiler = selecting(nkSourceFile, nkOtherFilesGroup);
        noCompiler.compilerChosen = false;
        UiState two = selecting(nkHelpFile);
        two.selectedCount = 2;
        UiState busyLibrary = selecting(nkLibrary);
        busyLibrary.busy = true;
        UiState packerRunning = idleWithPackage();
        packerRunning.busy = true;
        packerRunning.packerRunning = true;
        UiState installed = idleWithPackage();
        installed.currentInstalled = true;
        // A rebuild leaves the window idle: only a second rebuild waits for it.
        UiState rebuilding = idleWithPackage();
        rebuilding.rebuildRunning = true;

        QTest::newRow("new package idle") << ActionId::NewPackage << UiState {} << true;
        QTest::newRow("new package busy") << ActionId::NewPackage << busy << false;
        // ClosePackage needs a current package. Save needs the package modified, while Save As
        // does not.
        QTest::newRow("close without package") << ActionId::ClosePackage << UiState {} << false;
        QTest::newRow("save unmodified") << ActionId::SavePackage << idleWithPackage() << false;
        QTest::newRow("save modified") << ActionId::SavePackage << modified << true;
        QTest::newRow("save as unmodified") << ActionId::SaveAs << idleWithPackage() << true;
        QTest::newRow("uninstall not installed") << ActionId::UninstallPackage << idleWithPackage() << false;
        QTest::newRow("uninstall installed") << ActionId::UninstallPackage << installed << true;
        QTest::newRow("new library") << ActionId::NewLibrary << idleWithPackage() << true;
        QTest::newRow("new folder on examples") << ActionId::NewFolder << selecting(nkExamplesGroup) << true;
        QTest::newRow("new folder on help group") << ActionId::NewFolder << selecting(nkHelpGroup) << false;
        QTest::newRow("add files on file") << ActionId::AddFiles << selecting(nkCompiledFile, nkMainFileGroup) << true;
        QTest::newRow("add files on library") << ActionId::AddFiles << selecting(nkLibrary) << false;
        QTest::newRow("add files, two selected") << ActionId::AddFiles << two << false;
        // Adding a library dependency stays enabled without a compiler, while Rename on the same
        // selection is disabled without one.
        QTest::newRow("dependency without compiler") << ActionId::AddLibDependency << noCompiler << true;
        // The lambda is called at once to build a busy state with a help file selected; opening an
        // item must stay enabled under busy.
        QTest::newRow("open item while busy") << ActionId::OpenItem << [] {
            UiState s = selecting(nkHelpFile);
            s.busy = true;
            return s;
        }() << true;
        QTest::newRow("open item on folder") << ActionId::OpenItem << selecting(nkExampleFolder) << false;
        QTest::newRow("rename package") << ActionId::Rename << selecting(nkPackage) << true;
        QTest::newRow("rename other file") << ActionId::Rename << selecting(nkSourceFile, nkOtherFilesGroup) << true;
        // Renaming a main file depends on its group's child count: allowed with one child, refused
        // with two.
        QTest::newRow("rename only main file")
            << ActionId::Rename << selecting(nkSourceFile, nkMainFileGroup, 1) << true;
        QTest::newRow("rename one of two main files")
            << ActionId::Rename << selecting(nkSourceFile, nkMainFileGroup, 2) << false;
        QTest::newRow("rename compiled file")
            << ActionId::Rename << selecting(nkCompiledFile, nkOtherFilesGroup) << false;
        QTest::newRow("rename without compiler") << ActionId::Rename << noCompiler << false;
        // SetLibraryAlias stays enabled while busy, one of the six actions
        // busyDisablesNearlyEverything allows.
        QTest::newRow("alias while busy") << ActionId::SetLibraryAlias << busyLibrary << true;
        QTest::newRow("remove two files") << ActionId::Remove << two << true;
        QTest::newRow("remove group") << ActionId::Remove << selecting(nkHelpGroup) << false;
        // Viewing the log and updating the status bar stay enabled while busy, but updating the
        // recent packages does not.
        QTest::newRow("view log while busy") << ActionId::ViewLog << busy << true;
        QTest::newRow("status bar while busy") << ActionId::UpdateStatusBar << busy << true;
        QTest::newRow("recent packages while busy") << ActionId::UpdateRecentPackages << busy << false;
        QTest::newRow("refresh devices never") << ActionId::RefreshDevices << UiState {} << false;
        // StopInstall is off with nothing running and on when either the packer or a rebuild runs.
        // Both rebuild commands are off while a rebuild runs, even though that state is not busy.
        QTest::newRow("stop install without a packer") << ActionId::StopInstall << UiState {} << false;
        QTest::newRow("stop install while the packer runs") << ActionId::StopInstall << packerRunning << true;
        QTest::newRow("rebuild all while a rebuild runs") << ActionId::RebuildQcls << rebuilding << false;
        QTest::newRow("rebuild missing while a rebuild runs") << ActionId::RebuildMissingQCLs << rebuilding << false;
        QTest::newRow("stop while a rebuild runs") << ActionId::StopInstall << rebuilding << true;
    }
    void enabled()
    {
        QFETCH(ActionId, id);
        QFETCH(UiState, state);
        QFETCH(bool, enabled);
        QCOMPARE(actionEnabled(id, state), enabled);
    }

    // Only the commands that do not start anything stay available while busy.
    void busyDisablesNearlyEverything()
    {
        // With a library selected and busy set, exactly these six actions may be enabled. The set
        // comparison fails both on an extra enabled action and on a missing one.
        UiState s = selecting(nkLibrary);
        s.busy = true;
        QSet<ActionId> enabled;
        for (int i = 0; i < ActionCount; ++i) {
            if (actionEnabled(ActionId(i), s))
                enabled.insert(ActionId(i));
        }
        const QSet<ActionId> expected { ActionId::SetLibraryAlias, ActionId::ViewLog, ActionId::ViewStartPage,
            ActionId::Help, ActionId::ShowTipsAndTricks, ActionId::UpdateStatusBar };
        QCOMPARE(enabled, expected);
    }
};

QTEST_GUILESS_MAIN(TestActionRules)
#include "tst_actionrules.moc"
