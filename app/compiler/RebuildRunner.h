#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

// One run of the compiler's command-line compiler, as a program and its argument list.
struct CompilerInvocation
{
    QString program;
    QStringList arguments;
    QString device;

    bool operator==(const CompilerInvocation&) const = default;
};

// Runs the compilations of a rebuild one after another, detached from the window: the program
// neither waits for them nor looks at their results. A new rebuild replaces the runs still waiting.
class RebuildRunner : public QObject
{
    Q_OBJECT

public:
    explicit RebuildRunner(QObject* parent = nullptr);
    ~RebuildRunner() override;

    void start(const QList<CompilerInvocation>& Invocations);
    bool isRunning() const;

signals:
    // Every run has ended or failed to start.
    void finished();

private:
    void startNext();

    QList<CompilerInvocation> m_pending;
    QProcess* m_process = nullptr;
};
