#pragma once

#include <QString>
#include <memory>

class ProcessLock;

// Marks the root of the working folders as in use by this instance for as long as the guard
// lives. An instance that ends while another one still runs (a second start whose hand-over was
// not answered) must leave the other's working folders alone; the root goes with the last one.
class WorkingRootGuard
{
public:
    explicit WorkingRootGuard(const QString& Root);
    ~WorkingRootGuard();
    WorkingRootGuard(const WorkingRootGuard&) = delete;
    WorkingRootGuard& operator=(const WorkingRootGuard&) = delete;

    // True when another running instance holds a mark in the root. Marks left by instances that
    // ended without removing them are removed on the way.
    bool OthersRunning() const;

    // Gives the mark up before the root is deleted with it.
    void Release();

    // The prefix of every instance's mark in the root.
    static QString markPrefix();

private:
    QString m_root;
    QString m_markName;
    std::unique_ptr<ProcessLock> m_mark;
};
