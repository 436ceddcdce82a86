#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <sys/types.h>

class QSocketNotifier;

// The per-user channel between the running instance and a second start: the running instance listens,
// a second start hands its parameters over and asks it to come to the front.

// The channel's name for this user: a socket in $XDG_RUNTIME_DIR, else in a private (0700) folder of
// this user under the temporary folder.
QString InstanceServerName();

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

    // Becomes the running instance on name. A socket left behind by a crashed instance is removed
    // first; false when another instance answers on it or the socket cannot be made.
    bool listen(const QString& name);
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
    void serve(Connection* connection);

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QString m_fullName;
    // The socket file this server made, so close() never removes one another instance made since.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    int m_connections = 0;
    AcceptFunction m_accept;
    QString m_error;
};

struct HandOverTimeouts
{
    int connectMs = 1000;
    int answerMs = 5000;
};

struct HandOverResult
{
    bool instanceFound = false; // a running instance took the connection
    bool answered = false; // it answered the hand-over (false when there were no parameters)
    qint32 answer = 0;
    bool tookOver = false; // the running instance has taken over: this start ends
};

// Relative paths name files in the sender's folder, which the running instance does not share.
QStringList MakeParametersAbsolute(const QStringList& parameters, const QString& baseFolder);

// The second start's side: hands the parameters (made absolute against the current folder) to the
// instance on serverName and, when it accepted them or there were none, asks it to come to the front.
// Blocking; a timeout counts as a refusal, so the start goes on as an instance of its own.
HandOverResult HandOverToInstance(
    const QString& serverName, const QStringList& parameters, const HandOverTimeouts& timeouts = {});
