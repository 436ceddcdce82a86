#include "app/WorkingRootGuard.h"

#include "platform/ProcessLock.h"

#include <QCoreApplication>
#include <QDir>
#include <atomic>

namespace {

// Several windows of one process (tests) each hold a mark of their own.
std::atomic<int> nextSerial { 0 };

} // namespace

QString WorkingRootGuard::markPrefix()
{
    return QStringLiteral(".instance-");
}

WorkingRootGuard::WorkingRootGuard(const QString& Root)
    : m_root(Root)
{
    if (m_root.isEmpty() || !QDir(m_root).exists())
        return;
    m_markName = markPrefix() + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-')
        + QString::number(nextSerial++) + QStringLiteral(".lock");
    // A mark is given up only by its process ending, never by its age.
    m_mark = std::make_unique<ProcessLock>(QDir(m_root).filePath(m_markName));
    if (!m_mark->tryLock(0))
        m_mark.reset();
}

WorkingRootGuard::~WorkingRootGuard() = default;

void WorkingRootGuard::Release()
{
    if (m_mark)
        m_mark->unlock();
    m_mark.reset();
}

bool WorkingRootGuard::OthersRunning() const
{
    if (m_root.isEmpty())
        return false;
    const QDir root(m_root);
    const QStringList marks
        = root.entryList({ markPrefix() + QLatin1Char('*') }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : marks) {
        if (name == m_markName || !name.endsWith(QLatin1String(".lock")))
            continue;
        // Marks left by instances that have ended are removed on the way.
        if (ProcessLock::isHeld(root.filePath(name), true))
            return true;
    }
    return false;
}
