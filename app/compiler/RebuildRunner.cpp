#include "app/compiler/RebuildRunner.h"

#include <QFileInfo>
#include <QProcess>
#include <signal.h>
#include <unistd.h>

namespace {

// A compiler may run through a wrapper (a script, a Windows-API layer) whose children do the work:
// each run leads a process group of its own, and ending the run ends the whole group.
void killRun(QProcess* process)
{
    const qint64 pid = process->processId();
    if (pid > 0 && process->state() != QProcess::NotRunning)
        ::kill(-pid_t(pid), SIGKILL);
    process->kill();
}

} // namespace

RebuildRunner::RebuildRunner(QObject* parent)
    : QObject(parent)
{ }

RebuildRunner::~RebuildRunner()
{
    m_pending.clear();
    if (m_process) {
        m_process->disconnect(this);
        killRun(m_process);
        m_process->waitForFinished(1000);
    }
}

bool RebuildRunner::isRunning() const
{
    return m_process != nullptr || !m_pending.isEmpty();
}

void RebuildRunner::line(const QString& text)
{
    emit output(text, true);
}

void RebuildRunner::stop()
{
    // Runs start one after another without a pause, so nothing waits unless a compiler is under way.
    if (!m_process)
        return;
    m_pending.clear();
    m_stopped = true;
    QProcess* process = m_process;
    killRun(process);
    // A killed compiler ends at once: its end, and the rebuild's, are in the log before Stop returns.
    process->waitForFinished(1000);
}

void RebuildRunner::start(const QList<CompilerInvocation>& Invocations)
{
    m_pending = Invocations;
    m_total = int(Invocations.size());
    m_succeeded = 0;
    m_counted = false;
    m_stopped = false;
    if (m_total > 0)
        line(QStringLiteral("Rebuilding the compiled definitions of %1 device%2.")
                 .arg(m_total)
                 .arg(m_total == 1 ? QString() : QStringLiteral("s")));
    if (!m_process)
        startNext();
}

void RebuildRunner::startNext()
{
    while (!m_pending.isEmpty()) {
        const CompilerInvocation run = m_pending.takeFirst();
        const QString which
            = QStringLiteral("%1 (%2 of %3)").arg(run.device).arg(m_total - m_pending.size()).arg(m_total);
        // Only a full path is run: an install folder that is not known must not make the
        // compiler's name a search along PATH.
        if (!QFileInfo(run.program).isAbsolute()) {
            line(QStringLiteral("%1: cannot start the compiler \"%2\": it is not given with its full path.")
                     .arg(which, run.program));
            continue;
        }
        auto* process = new QProcess(this);
        process->setProgram(run.program);
        process->setArguments(run.arguments);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setStandardInputFile(QProcess::nullDevice());
        process->setChildProcessModifier([] { ::setpgid(0, 0); });
        process->start();
        if (!process->waitForStarted(-1)) {
            line(QStringLiteral("%1: cannot start the compiler \"%2\": %3")
                     .arg(which, run.program, process->errorString()));
            delete process;
            continue;
        }
        m_process = process;
        m_device = run.device;
        m_counted = true;
        // Each compiler's output starts on a line of its own, indented under its device.
        m_splitter = ProcessOutputSplitter {};
        m_splitter.onRead = [this](const QString& text, bool startsOnNewLine) {
            emit output(QStringLiteral("  ") + text, startsOnNewLine);
        };
        connect(process, &QProcess::readyReadStandardOutput, this,
            [this, process] { m_splitter.feed(process->readAllStandardOutput()); });
        connect(process, &QProcess::finished, this, [this, process] { runEnded(process); });
        // Connected first: whoever reads this line may stop the run at once.
        line(QStringLiteral("Compiling %1").arg(which));
        return;
    }
    line(m_total == 0
            ? QStringLiteral("Rebuild finished: there was no device to compile.")
            : QStringLiteral("Rebuild finished: %1 of %2 compiled without error.").arg(m_succeeded).arg(m_total));
    emit finished();
}

void RebuildRunner::runEnded(QProcess* process)
{
    m_splitter.feed(process->readAllStandardOutput());
    const bool crashed = process->exitStatus() == QProcess::CrashExit;
    const int code = process->exitCode();
    if (crashed)
        line(QStringLiteral("%1: the compiler was stopped before it ended.").arg(m_device));
    else
        line(QStringLiteral("%1: the compiler ended with exit code %2.").arg(m_device).arg(code));
    if (m_counted && !crashed && code == 0)
        ++m_succeeded;
    process->deleteLater();
    m_process = nullptr;
    if (m_stopped) {
        m_stopped = false;
        line(QStringLiteral("Rebuild stopped: %1 of %2 compiled without error.").arg(m_succeeded).arg(m_total));
        emit finished();
        return;
    }
    startNext();
}
