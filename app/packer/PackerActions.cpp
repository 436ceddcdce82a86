/*
 * Runs the external packer for backup, restore, install, uninstall and extract, each inside a busy
 * scope. Its output is streamed to the host's log, and failures or warnings are also shown in
 * message boxes. The backup and extract dialogs are made lazily; restore borrows the host's open
 * dialog. The currentPackage and savePackage callbacks may be unset and are checked before each
 * call. After restore, install and uninstall, the installed-package list is reread from the
 * current package's compiler folder, so it follows what the packer changed.
 */
#include "app/packer/PackerActions.h"

#include "app/BusyState.h"
#include "app/FileDialogs.h"
#include "app/MessageBox.h"
#include "app/packer/BackupDialog.h"
#include "app/packer/ExtractDialog.h"
#include "app/packer/PackerHost.h"
#include "model/LibraryPackage.h"

#include <QDir>
#include <QFileInfo>

PackerActions::PackerActions(PackerHost& host)
    : QObject(host.packerParent())
    , m_host(host)
{
    // The run's output and its running-state changes go straight to the host, which appends the
    // text to its log and refreshes the commands.
    m_run.onRead
        = [this](const QString& text, bool startsOnNewLine) { m_host.appendPackerOutput(text, startsOnNewLine); };
    m_run.onRunningChanged = [this] { m_host.refreshActions(); };
}

BackupDialog* PackerActions::backupDialog() const
{
    // Made on first use and parented to the host's packer parent, which then owns it; the same
    // dialog, with its last entries, is reused for later runs.
    if (!m_backupDialog)
        m_backupDialog = new BackupDialog(m_host.packerParent());
    return m_backupDialog;
}

ExtractDialog* PackerActions::extractDialog() const
{
    if (!m_extractDialog)
        m_extractDialog = new ExtractDialog(m_host.packerParent());
    return m_extractDialog;
}

QString PackerActions::packerFolder() const
{
    return m_packerFolder.isEmpty() ? m_host.programFolder() : m_packerFolder;
}

PackerActions::~PackerActions() = default;

QString PackerActions::compilerText() const
{
    return m_host.compilerName();
}

bool PackerActions::runPacker(const PackerCommand& command, const QString& failure)
{
    m_host.showLog();
    m_host.clearLog();
    QString folder = packerFolder();
    // A trailing slash is dropped unless the folder is just '/': 'C:/Tools/' becomes 'C:/Tools'.
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    // This returns false only when the packer could not be run. A run that ends in failure still
    // returns true after its message box.
    if (!m_run.run(command, folder)) {
        MessageBox::error(m_run.errorString(), m_host.packerParent());
        return false;
    }
    // The log page may be hidden: a packer that fails is told in a box as well, and so is one that
    // succeeds with warnings (a file it could not delete, say).
    if (m_run.failed())
        MessageBox::error(failure + QStringLiteral("\r\n") + m_run.failureText(), m_host.packerParent());
    else if (!m_run.warnings().isEmpty())
        MessageBox::warning(
            m_run.warnings().join(QStringLiteral("\r\n")), MessageBox::Buttons::Ok, m_host.packerParent());
    return true;
}

namespace {

QString failureFor(const char* what, const QString& name)
{
    // For example, failureFor("install package", "a.qpkg") gives "Can not install package
    // 'a.qpkg'."
    return QStringLiteral("Can not %1 '%2'.").arg(QLatin1String(what), name);
}

} // namespace

void PackerActions::reloadForCurrentPackage()
{
    TLibraryPackage* package = currentPackage ? currentPackage() : nullptr;
    if (package)
        m_installed.LoadInstalledPackages(package->Compiler.InstallFolder);
}

void PackerActions::actBackupPackagesExecute()
{
    BusyScope busy(m_host.busyState(), bmBackup);
    const QStringList compilers = m_host.compilerNames();
    // indexOf gives -1 when the window's compiler is not in the list, which leaves the box without
    // a selection.
    backupDialog()->FormShow(compilers, int(compilers.indexOf(m_host.compilerName())));
    if (backupDialog()->exec() != QDialog::Accepted)
        return;
    m_backupFileName = BackupFileNameFor(backupDialog()->folder(), backupDialog()->fileName());
    runPacker(BackupCommandLine(packerFolder(), m_backupFileName, backupDialog()->compilerName()),
        failureFor("back up the packages to", m_backupFileName));
}

void PackerActions::actRestoreBackupExecute()
{
    BusyScope busy(m_host.busyState(), bmRestore);
    FileDialog& dialog = m_host.openDialog();
    // The shared open dialog may remember another kind of file; its name is cleared unless it is a
    // backup file.
    if (!IsBackupFileName(dialog.fileName()))
        dialog.setFileName(QString());
    dialog.setFilter(QStringLiteral("Package backup files (*.pckgb)|*.pckgb"));
    if (dialog.execute(m_host.packerParent())) {
        m_backupFileName = dialog.fileName();
        dialog.setInitialDir(QFileInfo(m_backupFileName).absolutePath());
        runPacker(
            RestoreCommandLine(packerFolder(), m_backupFileName), failureFor("restore the backup", m_backupFileName));
    }
    // Rereads the installed list even when the dialog was cancelled.
    reloadForCurrentPackage();
}

int PackerActions::InstallPackage(TLibraryPackage* Package)
{
    int result = 0;
    if (!Package) {
        reloadForCurrentPackage();
        return result;
    }
    if (Package->Modified) {
        const MessageBox::Answer answer = MessageBox::confirmation(
            QStringLiteral("Package must be saved before installation process can be continued.\r\n"
                           "Do you want to save changes to '")
                + Package->Name + QStringLiteral("' ?"),
            MessageBox::Buttons::YesCancel, m_host.packerParent());
        if (answer != MessageBox::Answer::Yes) {
            reloadForCurrentPackage();
            return result;
        }
        // A missing save callback counts as a failed save (-1); any non-zero result stops the
        // install and is returned.
        result = savePackage ? savePackage(Package) : -1;
        if (result != 0) {
            reloadForCurrentPackage();
            return result;
        }
    }
    // The busy scope starts only after the question and the save.
    BusyScope busy(m_host.busyState(), bmInstall);
    runPacker(InstallCommandLine(packerFolder(), Package->FileName, compilerText()),
        failureFor("install package", Package->FileName));
    reloadForCurrentPackage();
    return result;
}

int PackerActions::UninstallPackage()
{
    BusyScope busy(m_host.busyState(), bmUninstall);
    TLibraryPackage* package = currentPackage ? currentPackage() : nullptr;
    if (!package)
        return -1;
    // 0 means the packer ran, whether or not it reported a failure; -1 means it could not be
    // started or there is no current package.
    const int result = runPacker(UninstallCommandLine(packerFolder(), package->Name, compilerText()),
                           failureFor("uninstall package", package->Name))
        ? 0
        : -1;
    reloadForCurrentPackage();
    return result;
}

void PackerActions::actExtractPackageExecute()
{
    BusyScope busy(m_host.busyState(), bmExtract);
    TLibraryPackage* package = currentPackage ? currentPackage() : nullptr;
    if (package)
        extractDialog()->setFileName(package->FileName);
    if (extractDialog()->exec() != QDialog::Accepted)
        return;
    m_extractPackageFile = extractDialog()->fileName();
    m_extractFolder = extractDialog()->folder();
    runPacker(ExtractCommandLine(packerFolder(), m_extractPackageFile, m_extractFolder),
        QStringLiteral("Can not extract package '%1' into '%2'.").arg(m_extractPackageFile, m_extractFolder));
}

void PackerActions::actStopInstallExecute()
{
    m_run.terminate();
}
