#pragma once

#include "app/widgets/ProcessOutputSplitter.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

// One run of the compiler's command-line compiler, as a program and its argument list, and the
// device it compiles (for the log).
struct CompilerInvocation
{
    QString program;
    QStringList arguments;
    QString device;

    bool operator==(const CompilerInvocation&) const = default;
};

// Runs the compilations of a rebuild one after another while the window stays usable. Each run's
// output and exit status go to output(), a run whose compiler cannot be started gives one line
// naming it and the next device still gets its run; finished() follows the last one, or the run that
// stop() ended. A new rebuild replaces the runs still waiting.
class RebuildRunner : public QObject
{
    Q_OBJECT

public:
    explicit RebuildRunner(QObject* parent = nullptr);
    ~RebuildRunner() override;

    void start(const QList<CompilerInvocation>& Invocations);
    bool isRunning() const;
    // Ends the compiler under way, with whatever it started, and drops the runs still waiting; once
    // it has ended, the log says how many devices were compiled and finished() follows.
    void stop();

signals:
    // A piece of the log: a new line, or the last line rewritten (a compiler's progress output).
    void output(const QString& text, bool startsOnNewLine);
    // Every run has ended or failed to start; the closing line is in the log already.
    void finished();

private:
    void startNext();
    void runEnded(QProcess* process);
    void line(const QString& text);

    QList<CompilerInvocation> m_pending;
    QProcess* m_process = nullptr;
    ProcessOutputSplitter m_splitter;
    QString m_device;
    // The run under way belongs to the rebuild that is counted; a newer rebuild does not count it.
    bool m_counted = false;
    bool m_stopped = false;
    int m_total = 0;
    int m_succeeded = 0;
};
