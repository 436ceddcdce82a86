#include "app/WorkingRootGuard.h"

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
    m_mark = std::make_unique<QLockFile>(QDir(m_root).filePath(m_markName));
    // A mark is given up only by its process ending, never by its age.
    m_mark->setStaleLockTime(0);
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
        QLockFile other(root.filePath(name));
        other.setStaleLockTime(0);
        if (other.tryLock(0)) {
            other.unlock();
            continue;
        }
        if (other.error() == QLockFile::LockFailedError)
            return true;
    }
    return false;
}
