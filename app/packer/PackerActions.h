#pragma once

#include "app/packer/InstalledPackages.h"
#include "app/packer/PackerRun.h"

#include <QObject>
#include <functional>

class PackerHost;
class TLibraryPackage;
class BackupDialog;
class ExtractDialog;

// The packer commands: install, uninstall, backup, restore and extract, each a run of the packer
// with its output in the host's log, and the list of installed packages they change.
class PackerActions : public QObject
{
    Q_OBJECT

public:
    // The host outlives the commands; its window parents them.
    explicit PackerActions(PackerHost& host);
    ~PackerActions() override;

    // The host's current package (null without one) and its save without asking for a new name
    // (0 = saved); set by the host.
    std::function<TLibraryPackage*()> currentPackage;
    std::function<int(TLibraryPackage*)> savePackage;

    void actBackupPackagesExecute();
    void actRestoreBackupExecute();
    int InstallPackage(TLibraryPackage* Package);
    int UninstallPackage();
    void actExtractPackageExecute();
    // Ends a running packer, so a packer that hangs never keeps the window busy.
    void actStopInstallExecute();
    bool isRunning() const { return m_run.isRunning(); }

    void LoadInstalledPackages(const QString& Folder) { m_installed.LoadInstalledPackages(Folder); }
    bool IsPackageInstalled(const QString& Name) const { return m_installed.IsPackageInstalled(Name); }
    InstalledPackages& installedPackages() { return m_installed; }

    // The folder the packer lies in and runs in: the program's folder unless a test names another.
    QString packerFolder() const;
    void setPackerFolder(const QString& Folder) { m_packerFolder = Folder; }

    // Made on first use: the program starts without them.
    BackupDialog* backupDialog() const;
    ExtractDialog* extractDialog() const;

    // The backup file the last backup or restore ran on.
    const QString& backupFileName() const { return m_backupFileName; }

private:
    // False when the packer could not start; a packer that fails says so in a box that begins with
    // failure (the command and its file).
    bool runPacker(const PackerCommand& command, const QString& failure);
    void reloadForCurrentPackage();
    QString compilerText() const;

    PackerHost& m_host;
    PackerRun m_run;
    InstalledPackages m_installed;
    mutable BackupDialog* m_backupDialog = nullptr;
    mutable ExtractDialog* m_extractDialog = nullptr;
    QString m_packerFolder;
    QString m_backupFileName;
    QString m_extractPackageFile;
    QString m_extractFolder;
};
