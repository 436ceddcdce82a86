#include "app/compiler/CompilerCommands.h"

#include "app/BusyState.h"
#include "app/MessageBox.h"
#include "app/compiler/CompilerHost.h"
#include "app/compiler/CompilerSelection.h"
#include "app/compiler/RebuildRunner.h"
#include "app/devices/DevicesPage.h"
#include "model/CompilerInfo.h"
#include "model/FileHelpers.h"
#include "model/LibraryPackage.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

const QString kBatchFileName = QStringLiteral("qclbuilder.bat");

} // namespace

CompilerCommands::CompilerCommands(
    CompilerHost& host, QComboBox* compilerBox, DevicesPage* devicesPage, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_compilerBox(compilerBox)
    , m_devicesPage(devicesPage)
    , m_rebuildRunner(new RebuildRunner(this))
{
    setObjectName(QStringLiteral("compilerCommands"));
    connect(m_rebuildRunner, &RebuildRunner::output, this,
        [this](const QString& text, bool startsOnNewLine) { m_host.appendOutput(text, startsOnNewLine); });
    // Only a re-read of the Defs folder shows what the compilers have written.
    connect(m_rebuildRunner, &RebuildRunner::finished, this, [this] {
        actRefreshMcuList();
        m_host.refreshActions();
    });
    // Only the user's choice runs the handler; the program sets the box with its signals blocked.
    connect(m_compilerBox, &QComboBox::activated, this, [this] { ApplyCompilerSelection(); });
    connect(m_devicesPage->refreshButton(), &QPushButton::clicked, this, [this] { actRefreshMcuList(); });
}

CompilerCommands::~CompilerCommands() = default;

void CompilerCommands::clear()
{
    m_installedCompilers.clear();
    m_compilerInfos.clear();
}

void CompilerCommands::DetectInstalledCompilers(
    StringObjectList<TCompilerInfo*>* List, std::vector<std::unique_ptr<TCompilerInfo>>& owner)
{
    if (!List)
        return;
    for (const char* product : CompilerProductNames) {
        const QString name = QString::fromUtf8(product);
        QString folder;
        if (!FindCompilerInstallFolder(name, folder))
            continue;
        auto info = std::make_unique<TCompilerInfo>();
        info->SetProductName(name);
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        info->InstallFolder = folder;
        List->addObject(name, info.get());
        owner.push_back(std::move(info));
    }
}

void CompilerCommands::fillCompilerBox()
{
    DetectInstalledCompilers(&m_installedCompilers, m_compilerInfos);
    const QSignalBlocker blocker(m_compilerBox);
    m_compilerBox->clear();
    for (const auto& entry : m_installedCompilers.entries())
        m_compilerBox->addItem(entry.string, QVariant::fromValue(static_cast<void*>(entry.object)));
    m_compilerBox->setCurrentIndex(-1);
}

bool CompilerCommands::FindCompilerInfo(const QString& ProductName, TCompilerInfo*& Info) const
{
    for (int i = 0; i < m_compilerBox->count(); ++i) {
        if (m_compilerBox->itemText(i).compare(ProductName, Qt::CaseInsensitive) == 0) {
            Info = static_cast<TCompilerInfo*>(m_compilerBox->itemData(i).value<void*>());
            return true;
        }
    }
    return false;
}

void CompilerCommands::ApplyCompilerSelection()
{
    TLibraryPackage* package = m_host.currentPackage();
    if (m_compilerBox->currentIndex() < 0 || !package)
        return;
    if (!TakeCompilerFromBox(m_compilerBox, package, m_host.dialogParent()))
        return;
    const TCompilerInfo& compiler = package->Compiler;
    m_libraryFileFilter = MakeLibraryFileFilter(compiler.LibraryExt, compiler.SourceExt);
    WriteBuilderFiles(compiler, TempRootFolder);
    m_host.refreshActions();
}

void CompilerCommands::rebuildDefinitions(bool MissingOnly)
{
    TLibraryPackage* package = m_host.currentPackage();
    // Without a package there is no compiler whose definitions could be rebuilt; a second rebuild
    // would drop the devices the first has not reached yet.
    if (m_host.busyState().isBusy() || !package || m_rebuildRunner->isRunning())
        return;
    TCompilerInfo& compiler = package->Compiler;
    const QStringList devices = RebuildDevices(compiler, MissingOnly);
    const QString batch = TempRootFolder + kBatchFileName;
    // The compilers read the builder files, which the compiler selection writes without a word on a
    // failure: the rebuild writes them again (making the folder) and runs only once every one of them
    // is whole.
    QString error;
    if (!WriteBuilderFiles(compiler, TempRootFolder, &error)) {
        MessageBox::error(error + QLatin1Char('.'), m_host.dialogParent());
        return;
    }
    if (!SaveCrLfLines(batch, RebuildBatchLines(compiler, devices, TempRootFolder), &error)) {
        MessageBox::error(
            QStringLiteral("Cannot create file \"") + batch + QStringLiteral("\".\r\n") + error + QLatin1Char('.'),
            m_host.dialogParent());
        return;
    }
    m_host.showEmptyLog();
    m_rebuildRunner->start(RebuildInvocations(compiler, devices, TempRootFolder));
    m_host.refreshActions();
}

void CompilerCommands::stopRebuild()
{
    m_rebuildRunner->stop();
}

void CompilerCommands::actRebuildQclsExecute()
{
    rebuildDefinitions(false);
    actRefreshMcuList();
}

void CompilerCommands::actRebuildMissingQCLsExecute()
{
    rebuildDefinitions(true);
    m_devicesPage->Refill();
}

void CompilerCommands::actRefreshMcuList()
{
    ReloadDeviceLists();
}

void CompilerCommands::ReloadDeviceLists()
{
    // A package opened later copies its list from the installed compiler's, so that one must not
    // keep what the folder held before.
    for (const auto& info : m_compilerInfos)
        info->Devices.clear();
    for (TLibraryPackage* package : m_host.packagesWithDeviceLists())
        package->Compiler.Devices.clear();
    TLibraryPackage* current = m_host.currentPackage();
    if (!current)
        return;
    current->Compiler.LoadDevices();
    m_devicesPage->setPackage(current);
}
