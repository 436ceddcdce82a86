#include "app/compiler/RebuildRunner.h"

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

void RebuildRunner::start(const QList<CompilerInvocation>& Invocations)
{
    m_pending = Invocations;
    if (!m_process)
        startNext();
}

void RebuildRunner::startNext()
{
    while (!m_pending.isEmpty()) {
        const CompilerInvocation run = m_pending.takeFirst();
        auto* process = new QProcess(this);
        process->setProgram(run.program);
        process->setArguments(run.arguments);
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        connect(process, &QProcess::finished, this, [this, process] {
            process->deleteLater();
            m_process = nullptr;
            startNext();
        });
        process->start();
        if (process->waitForStarted(-1)) {
            m_process = process;
            return;
        }
        // A compiler that cannot be started is not reported; the next device still gets its run.
        delete process;
    }
    emit finished();
}
