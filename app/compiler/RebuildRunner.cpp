#include "app/compiler/RebuildRunner.h"

#include <QFileInfo>
#include <QProcess>

RebuildRunner::RebuildRunner(QObject* parent)
    : QObject(parent)
{ }

RebuildRunner::~RebuildRunner()
{
    m_pending.clear();
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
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

void RebuildRunner::start(const QList<CompilerInvocation>& Invocations)
{
    m_pending = Invocations;
    m_total = int(Invocations.size());
    m_succeeded = 0;
    m_counted = false;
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
        line(QStringLiteral("Compiling %1").arg(which));
        connect(process, &QProcess::readyReadStandardOutput, this,
            [this, process] { m_splitter.feed(process->readAllStandardOutput()); });
        connect(process, &QProcess::finished, this, [this, process] { runEnded(process); });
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
    startNext();
}
