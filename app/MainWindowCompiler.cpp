#include "app/MainWindow.h"
#include "app/MessageBox.h"
#include "app/compiler/CompilerSelection.h"
#include "app/devices/DevicesPage.h"
#include "app/packer/PackerActions.h"
#include "app/tree/PackageTree.h"
#include "app/tree/PackageTreeModel.h"
#include "app/wizard/PackageWizard.h"
#include "model/CompilerInfo.h"
#include "model/FileHelpers.h"
#include "model/LibraryPackage.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>

namespace {

const QString kBatchFileName = QStringLiteral("qclbuilder.bat");

} // namespace

void MainWindow::createCompilerCommands()
{
    m_rebuildRunner = new RebuildRunner(this);
    connect(m_rebuildRunner, &RebuildRunner::output, this, [this](const QString& text, bool startsOnNewLine) {
        PackerActions::appendProcessOutput(resultsLog(), text, startsOnNewLine);
    });
    // Only a re-read of the Defs folder shows what the compilers have written.
    connect(m_rebuildRunner, &RebuildRunner::finished, this, [this] { actRefreshMcuList(); });
    // Only the user's choice runs the handler; the program sets the box with its signals blocked.
    connect(m_compilerList, &QComboBox::activated, this, [this] { ApplyCompilerSelection(); });
    connect(action(ActionId::RebuildQcls), &QAction::triggered, this, [this] { actRebuildQclsExecute(); });
    connect(
        action(ActionId::RebuildMissingQCLs), &QAction::triggered, this, [this] { actRebuildMissingQCLsExecute(); });
    connect(m_devicesPage->refreshButton(), &QPushButton::clicked, this, [this] { actRefreshMcuList(); });
    connect(action(ActionId::NewPackageWizard), &QAction::triggered, this, [this] { actNewPackageWizardExecute(); });
}

void MainWindow::ApplyCompilerSelection()
{
    if (m_compilerList->currentIndex() < 0 || !CurrentPackage)
        return;
    if (!TakeCompilerFromBox(m_compilerList, CurrentPackage, this))
        return;
    const TCompilerInfo& compiler = CurrentPackage->Compiler;
    LibraryFileFilter = MakeLibraryFileFilter(compiler.LibraryExt, compiler.SourceExt);
    WriteBuilderFiles(compiler, TempRootFolder);
    updateActions();
}

void MainWindow::rebuildDefinitions(bool MissingOnly)
{
    // Without a package there is no compiler whose definitions could be rebuilt.
    if (m_busy.isBusy() || !CurrentPackage)
        return;
    TCompilerInfo& compiler = CurrentPackage->Compiler;
    const QStringList devices = RebuildDevices(compiler, MissingOnly);
    ForceFolder(TempRootFolder);
    const QString batch = TempRootFolder + kBatchFileName;
    if (!SaveCrLfLines(batch, RebuildBatchLines(compiler, devices, TempRootFolder))) {
        MessageBox::error(QStringLiteral("Cannot create file \"") + batch + QStringLiteral("\"."), this);
        return;
    }
    // The log is the rebuild's only sign of life: it is shown even when the user had hidden it.
    if (!viewLogChecked())
        action(ActionId::ViewLog)->trigger();
    ShowPage(pgLog);
    clearLog();
    m_rebuildRunner->start(RebuildInvocations(compiler, devices, TempRootFolder));
}

void MainWindow::actRebuildQclsExecute()
{
    rebuildDefinitions(false);
    actRefreshMcuList();
}

void MainWindow::actRebuildMissingQCLsExecute()
{
    rebuildDefinitions(true);
    m_devicesPage->Refill();
}

void MainWindow::actRefreshMcuList()
{
    ReloadDeviceLists();
}

void MainWindow::ReloadDeviceLists()
{
    // A package opened later copies its list from the installed compiler's, so that one must not
    // keep what the folder held before.
    for (const auto& info : m_compilerInfos)
        info->Devices.clear();
    for (const auto& package : m_packages)
        package->Compiler.Devices.clear();
    if (m_wizard)
        m_wizard->package()->Compiler.Devices.clear();
    if (!CurrentPackage)
        return;
    CurrentPackage->Compiler.LoadDevices();
    m_devicesPage->setPackage(CurrentPackage);
}

PackageWizard* MainWindow::packageWizard()
{
    if (!m_wizard)
        m_wizard = new PackageWizard(m_deviceSearches, this);
    return m_wizard;
}

void MainWindow::actNewPackageWizardExecute()
{
    if (m_busy.isBusy())
        return;
    PackageWizard* wizard = packageWizard();
    wizard->SetCompilerItems(m_compilerList);
    if (wizard->exec() == QDialog::Accepted)
        AcceptWizardPackage(wizard->package());
    PackageTree = m_treeModel;
    updateActions();
}
