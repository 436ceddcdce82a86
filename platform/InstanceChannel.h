#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <sys/types.h>

class ProcessLock;
class QSocketNotifier;

// The per-user channel between the running instance and a second start: the running instance listens,
// a second start hands its parameters over and asks it to come to the front.

// The folder that holds the channel and its start guard, made for this user alone.
struct ChannelFolder
{
    QString path; // empty when no safe folder could be had
    QString problem; // why not, for the log
};

// "Ovrin.Package.Manager" in $XDG_RUNTIME_DIR when that is a private folder of this user, else
// "Ovrin.Package.Manager-<uid>" in the temporary folder.
ChannelFolder ChannelFolderForUser();
// Makes path (mode 0700) when it is missing and accepts it only when it is a real folder, not a link,
// of this user that nobody else can enter. Whatever else is there belongs to someone else or was put
// there on purpose: it is left alone and refused.
ChannelFolder MakePrivateFolder(const QString& path);
QString ChannelSocketPath(const QString& folder);
QString StartGuardPath(const QString& folder);

class InstanceServer : public QObject
{
    Q_OBJECT

public:
    // Decides whether a hand-over is taken; must answer at once (the sender waits for it).
    using AcceptFunction = std::function<bool(const QStringList& parameters)>;

    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Without a function every hand-over is accepted.
    void setAcceptFunction(AcceptFunction accept);
    // A sender that sends nothing for this long is dropped, so stalled ones cannot hold the places.
    void setIdleTimeout(int milliseconds);

    // Listens on the absolute path. The caller holds the start guard, so whatever sits at the path is
    // a leftover of this user's earlier instances and is replaced.
    bool listen(const QString& path);
    void close();
    bool isListening() const;
    QString fullServerName() const;
    QString errorString() const;

signals:
    void parametersReceived(const QStringList& parameters);
    void comeToFrontRequested();

private:
    class Connection;

    void acceptConnections();
    // True when bytes came from the sender.
    bool serve(Connection* connection);
    void connectionEnded();

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QString m_fullName;
    // The socket file this server made, so close() never removes one another instance made since.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    int m_connections = 0;
    bool m_acceptPaused = false;
    int m_idleTimeoutMs = 1000;
    AcceptFunction m_accept;
    QString m_error;
};

struct HandOverTimeouts
{
    int connectMs = 1000;
    int answerMs = 10000;
};

struct HandOverResult
{
    bool instanceFound = false; // a running instance took the connection
    bool answered = false; // it answered the hand-over (false when there were no parameters)
    qint32 answer = 0;
    bool silent = false; // it took the connection but did not answer in time
    bool tookOver = false; // the running instance has taken over: this start ends
};

// Relative paths name files in the sender's folder, which the running instance does not share.
QStringList MakeParametersAbsolute(const QStringList& parameters, const QString& baseFolder);

// One try of the second start's side: hands the parameters (made absolute against the current folder)
// to the instance listening at socketPath and, when it accepted them or there were none, asks it to
// come to the front. Blocking.
HandOverResult HandOverToInstance(
    const QString& socketPath, const QStringList& parameters, const HandOverTimeouts& timeouts = {});

struct InstanceStartTimeouts
{
    // How long a start keeps trying to reach the guard's holder, which may still be coming up.
    int comeUpMs = 5000;
    HandOverTimeouts handOver;
};

// Decides, before any window exists, whether this start is the program or hands its parameters to the
// one that is: the start that takes the guard in the channel's folder is the program and listens; every
// other start hands over. Lives as long as the program, which holds the guard all that time.
class SingleInstance
{
public:
    enum class Outcome {
        Program, // this start is the program and listens on the channel
        HandedOver, // the running instance took the parameters: end now
        NoAnswer, // an instance holds the guard but does not answer
        Refused, // the running instance answered but did not take the parameters
        NoSafeFolder, // no folder could be made safe: runs without single instance (problem() says why)
        ChannelFailed, // this start is the program but cannot listen (problem() says why)
    };

    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Blocking: retries for up to comeUpMs while the guard's holder is coming up.
    Outcome start(const ChannelFolder& folder, const QStringList& parameters, const InstanceStartTimeouts& timeouts);
    InstanceServer& server() { return *m_server; }
    QString problem() const { return m_problem; }

private:
    bool takeGuard(const QString& path);

    std::unique_ptr<ProcessLock> m_guard;
    // Closed before the guard is given up, so no start takes the guard while this channel is open.
    std::unique_ptr<InstanceServer> m_server;
    QString m_problem;
};
