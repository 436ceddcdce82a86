/*
 * Builds the packer's command lines and runs the packer as a child process, waiting for it in a
 * local event loop. Each builder puts its arguments after the program path from PackerProgram.
 * PackerRun::run resets the last run's results, then starts the process and passes its merged
 * output through a ProcessOutputSplitter. Error and warning lines are recorded before each piece
 * goes on to onRead. terminate() reaches the process only through m_process, which is set just
 * while run waits. When the packer ends, its exit status and code set m_failed and an end line,
 * which failureText reports.
 */
#include "app/packer/PackerRun.h"

#include "app/widgets/ProcessOutputSplitter.h"

#include <QEventLoop>
#include <QFileInfo>

// "/opt/app" gives "/opt/app/pack_im_ex". An empty folder gives the bare name, which run() rejects
// because it is not an absolute path.
QString PackerProgram(const QString& ApplicationFolder)
{
    QString folder = ApplicationFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("pack_im_ex");
}

PackerCommand BackupCommandLine(
    const QString& ApplicationFolder, const QString& BackupFileName, const QString& Compiler)
{
    return { PackerProgram(ApplicationFolder),
        { QStringLiteral("-EX"), BackupFileName, QStringLiteral("-COMP"), Compiler } };
}

PackerCommand RestoreCommandLine(const QString& ApplicationFolder, const QString& BackupFileName)
{
    return { PackerProgram(ApplicationFolder), { QStringLiteral("-IM"), BackupFileName } };
}

PackerCommand InstallCommandLine(const QString& ApplicationFolder, const QString& PackageFile, const QString& Compiler)
{
    return { PackerProgram(ApplicationFolder),
        { QStringLiteral("-ISP"), PackageFile, QStringLiteral("-COMP"), Compiler } };
}

PackerCommand UninstallCommandLine(
    const QString& ApplicationFolder, const QString& PackageName, const QString& Compiler)
{
    return { PackerProgram(ApplicationFolder),
        { QStringLiteral("-USP"), PackageName, QStringLiteral("-COMP"), Compiler } };
}

PackerCommand ExtractCommandLine(
    const QString& ApplicationFolder, const QString& ExtractPackageFile, const QString& ExtractFolder)
{
    return { PackerProgram(ApplicationFolder), { QStringLiteral("-E"), ExtractPackageFile, ExtractFolder } };
}

// Folder "C:/b" with "lib.pck" gives "C:/b/lib.pckgb". Only the last dot is cut, so "a.b.c"
// becomes "a.b.pckgb", and a name without a dot is kept whole.
QString BackupFileNameFor(const QString& Folder, const QString& FileName)
{
    QString folder = Folder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QString name = FileName;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return folder + name + QStringLiteral(".pckgb");
}

bool IsBackupFileName(const QString& FileName)
{
    // Only the file-name part is compared, ignoring case, so "X.PCKGB" counts as a backup while a
    // folder ending in ".pckgb" does not.
    return QFileInfo(FileName).fileName().endsWith(QStringLiteral(".pckgb"), Qt::CaseInsensitive);
}

PackerRun::PackerRun(QObject* parent)
    : QObject(parent)
{ }

PackerRun::~PackerRun()
{
    // A packer still running when this object is destroyed is killed.
    terminate();
}

bool PackerRun::isRunning() const
{
    // m_process is null except while run() is waiting, so outside a run this is always false.
    return m_process && m_process->state() != QProcess::NotRunning;
}

void PackerRun::terminate()
{
    if (isRunning()) {
        // m_stopped is set before the kill, so the crash exit that follows counts as asked for and
        // not as a failure.
        m_stopped = true;
        m_process->kill();
    }
}

QString PackerRun::failureText() const
{
    // After "Error: disk full" and exit code 2 this gives "disk full", a line break, then "The
    // packer ended with exit code 2."
    if (m_lastErrorLine.isEmpty())
        return m_endLine;
    return m_lastErrorLine + QStringLiteral("\r\n") + m_endLine;
}

bool PackerRun::run(const PackerCommand& command, const QString& workingDirectory)
{
    // Every result is reset so that nothing from an earlier run shows through a run that fails
    // early.
    m_error.clear();
    m_exitCode = 0;
    m_failed = false;
    m_stopped = false;
    m_lastErrorLine.clear();
    m_endLine.clear();
    m_warnings.clear();
    // Only an absolute path is run: the packer is never looked up on PATH.
    if (!QFileInfo(command.program).isAbsolute()) {
        m_error = QStringLiteral("The packer \"%1\" is not given with its full path.").arg(command.program);
        return false;
    }

    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    process.setWorkingDirectory(workingDirectory);
    // With merged channels, error lines reach the log in order with the rest. A null standard
    // input means a packer that reads input gets end-of-file at once and does not wait.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());

    ProcessOutputSplitter splitter;
    // Whether the log's last line is the last of m_warnings, so that a rewrite of it replaces it.
    bool lastLineWarns = false;
    // The last "Error:" line wins. A rewrite of a warning line (startsOnNewLine false) replaces
    // that line's entry, so "Warning: 10%" rewritten as "Warning: 20%" leaves one entry.
    splitter.onRead = [this, &lastLineWarns](const QString& text, bool startsOnNewLine) {
        static const QLatin1String errorPrefix("Error:");
        static const QLatin1String warningPrefix("Warning:");
        if (text.startsWith(errorPrefix))
            m_lastErrorLine = text.mid(errorPrefix.size()).trimmed();
        if (!startsOnNewLine && lastLineWarns)
            m_warnings.removeLast();
        lastLineWarns = text.startsWith(warningPrefix);
        if (lastLineWarns)
            m_warnings.append(text);
        if (onRead)
            onRead(text, startsOnNewLine);
    };

    QEventLoop loop;
    bool started = true;
    connect(
        &process, &QProcess::readyReadStandardOutput, &loop, [&] { splitter.feed(process.readAllStandardOutput()); });
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // Only a failed start ends the loop here; other errors, such as a crash, are followed by
    // finished.
    connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            started = false;
            loop.quit();
        }
    });

    m_process = &process;
    process.start();
    // A start that fails at once leaves nothing to wait for.
    if (process.state() != QProcess::NotRunning) {
        if (onRunningChanged)
            onRunningChanged();
        loop.exec();
    }
    // m_process is cleared before onRunningChanged, so the host sees isRunning() as false when it
    // refreshes.
    m_process = nullptr;
    if (onRunningChanged)
        onRunningChanged();

    if (!started) {
        m_error
            = QStringLiteral("The packer \"%1\" could not be started: %2").arg(command.program, process.errorString());
        return false;
    }
    // Output still buffered when finished arrives is read here, so the last lines reach the log
    // and the recorded errors and warnings.
    splitter.feed(process.readAllStandardOutput());
    m_exitCode = process.exitCode();
    if (process.exitStatus() == QProcess::CrashExit) {
        m_endLine = QStringLiteral("The packer was stopped before it ended.");
        m_failed = !m_stopped;
    } else if (m_exitCode != 0) {
        m_endLine = QStringLiteral("The packer ended with exit code %1.").arg(m_exitCode);
        m_failed = true;
    }
    // The end line goes to the log as a new line, after all of the packer's own output.
    if (!m_endLine.isEmpty() && onRead)
        onRead(m_endLine, true);
    return true;
}
