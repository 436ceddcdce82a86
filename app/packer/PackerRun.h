#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

// One run of the packer: an absolute program path and its arguments, never a shell command.
struct PackerCommand
{
    QString program;
    QStringList arguments;
};

// The packer lies in the program's folder.
QString PackerProgram(const QString& ApplicationFolder);

PackerCommand BackupCommandLine(
    const QString& ApplicationFolder, const QString& BackupFileName, const QString& Compiler);
PackerCommand RestoreCommandLine(const QString& ApplicationFolder, const QString& BackupFileName);
PackerCommand InstallCommandLine(const QString& ApplicationFolder, const QString& PackageFile, const QString& Compiler);
PackerCommand UninstallCommandLine(
    const QString& ApplicationFolder, const QString& PackageName, const QString& Compiler);
PackerCommand ExtractCommandLine(
    const QString& ApplicationFolder, const QString& ExtractPackageFile, const QString& ExtractFolder);

// Folder (with a delimiter added when missing) + file name, its extension replaced by ".pckgb".
QString BackupFileNameFor(const QString& Folder, const QString& FileName);
bool IsBackupFileName(const QString& FileName);

// Runs the packer hidden and waits for it while the event loop keeps running, so the window
// paints and its output fills the log.
class PackerRun : public QObject
{
    Q_OBJECT

public:
    explicit PackerRun(QObject* parent = nullptr);
    ~PackerRun() override;

    // The packer's output, line by line (see ProcessOutputSplitter).
    std::function<void(const QString& text, bool startsOnNewLine)> onRead;
    // Called once the packer has started and once it has ended, so Stop can follow.
    std::function<void()> onRunningChanged;

    // False when the packer could not be started (errorString() says why); true once it has ended,
    // normally or not. A run that does not end normally adds a last line saying so.
    bool run(const PackerCommand& command, const QString& workingDirectory);
    bool isRunning() const;
    // Ends a running packer at once.
    void terminate();

    QString errorString() const { return m_error; }
    int exitCode() const { return m_exitCode; }
    // After a run that ended: whether it failed (a non-zero exit code, or an end the user did not
    // ask for with terminate()), and the cause for the user: the packer's last error line and how
    // it ended.
    bool failed() const { return m_failed; }
    QString failureText() const;
    // The lines of the last run that begin with "Warning:", as the log shows them.
    const QStringList& warnings() const { return m_warnings; }

private:
    QProcess* m_process = nullptr;
    QString m_error;
    int m_exitCode = 0;
    bool m_failed = false;
    bool m_stopped = false;
    QString m_lastErrorLine;
    QString m_endLine;
    QStringList m_warnings;
};
