#include "platform/InstanceChannel.h"

#include "platform/InstanceMessage.h"
#include "platform/ProcessLock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

// The channel is a plain local stream socket rather than Qt's network module: that module, with the
// libraries it pulls in, is a noticeable part of the program's start-up, and it is needed for nothing else.

namespace {

const char ChannelBaseName[] = "Ovrin.Package.Manager";
// A second start finishes its exchange in milliseconds; a connection still open after this is dropped.
constexpr int ConnectionLifetimeMs = 10000;
constexpr int ListenBacklog = 50;
// Senders beyond this many at once wait in the backlog, so a crowd of stalled ones cannot pile up buffers.
constexpr int MaxConnections = 16;
// Between two tries of a start that waits for the guard's holder to come up.
constexpr int RetryPauseMs = 20;
// Bytes taken from one sender before the event loop gets its turn again.
constexpr qsizetype ReadBudget = 64 * 1024;
constexpr int AcceptRetryMs = 100;

// Empty when path is a real folder (not a link) of this user that nobody else can enter, else what it is.
QString folderProblem(const QString& path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QObject::tr("cannot be examined: %1").arg(qt_error_string(errno));
    if (S_ISLNK(info.st_mode))
        return QObject::tr("is a symbolic link");
    if (!S_ISDIR(info.st_mode))
        return QObject::tr("is not a folder");
    if (info.st_uid != ::geteuid())
        return QObject::tr("belongs to another user");
    if ((info.st_mode & 077) != 0)
        return QObject::tr("is open to other users");
    return {};
}

// Only this user's own instances can put something into the channel's folder: whatever sits at one of
// its names is a leftover of theirs.
void removeLeftover(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info;
    if (::lstat(encoded.constData(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode))
        QDir(path).removeRecursively();
    else
        ::unlink(encoded.constData());
}

// False when the path does not fit: a shortened path would name some other socket.
bool makeAddress(const QString& path, sockaddr_un& address)
{
    const QByteArray bytes = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (bytes.isEmpty() || bytes.contains('\0') || size_t(bytes.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    return true;
}

class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    { }
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    void reset(int fd)
    {
        reset();
        m_fd = fd;
    }
    int release() { return std::exchange(m_fd, -1); }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

bool peerIsThisUser(int fd)
{
    ucred credentials {};
    socklen_t length = sizeof(credentials);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == ::geteuid();
}

bool setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

enum class ConnectStatus { Connected, Busy, Absent };

// Connects to the socket at path. A listener whose backlog is full is waited for up to timeoutMs,
// then counts as busy: it is there, only not answering.
ConnectStatus connectTo(const QString& path, int timeoutMs, Descriptor& socket)
{
    sockaddr_un address;
    if (!makeAddress(path, address))
        return ConnectStatus::Absent;
    socket.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0)
        return ConnectStatus::Absent;
    // A send timeout of zero would mean no limit.
    const int limitMs = qMax(timeoutMs, 1);
    const timeval limit { limitMs / 1000, (limitMs % 1000) * 1000 };
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    int rc;
    do
        rc = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    while (rc != 0 && errno == EINTR);
    if (rc != 0 && errno != EISCONN) {
        const int error = errno;
        socket.reset();
        return error == EAGAIN || error == EINPROGRESS ? ConnectStatus::Busy : ConnectStatus::Absent;
    }
    if (!setNonBlocking(socket.get())) {
        socket.reset();
        return ConnectStatus::Absent;
    }
    return ConnectStatus::Connected;
}

// Waits until fd is ready for events (or has an error or hang-up, which the next call reports).
bool waitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd entry { fd, events, 0 };
        const qint64 left = deadline.remainingTime();
        const int rc = ::poll(&entry, 1, left < 0 ? -1 : int(qMin<qint64>(left, INT_MAX)));
        if (rc > 0)
            return true;
        if (rc == 0 || errno != EINTR)
            return false;
    }
}

// Moves size bytes in steps (one send or recv each, from the given offset), waiting for the socket
// to be ready up to the deadline; false on an error, an end of the connection or the deadline.
template <typename Step>
bool transferAll(int fd, qsizetype size, short readiness, const QDeadlineTimer& deadline, Step step)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t moved = step(done);
        if (moved > 0) {
            done += moved;
            continue;
        }
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, readiness, deadline))
            continue;
        return false;
    }
    return true;
}

bool writeAll(int fd, QByteArrayView bytes, const QDeadlineTimer& deadline)
{
    return transferAll(fd, bytes.size(), POLLOUT, deadline,
        [&](qsizetype done) { return ::send(fd, bytes.data() + done, size_t(bytes.size() - done), MSG_NOSIGNAL); });
}

bool readExactly(int fd, char* into, qsizetype size, const QDeadlineTimer& deadline)
{
    return transferAll(
        fd, size, POLLIN, deadline, [&](qsizetype done) { return ::recv(fd, into + done, size_t(size - done), 0); });
}

// The running instance never waits on a sender: an answer that does not fit at once ends the connection.
bool sendAnswer(int fd, qint32 answer)
{
    const QByteArray bytes = InstanceMessage::encodeAnswer(answer);
    ssize_t sent;
    do
        sent = ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    while (sent < 0 && errno == EINTR);
    return sent == bytes.size();
}

// A hand-over taken, or (comeToFront) a request to come to the front.
struct ChannelEvent
{
    bool comeToFront = false;
    QStringList parameters;
};

} // namespace

class InstanceServer::Connection : public QObject
{
public:
    Connection(int fd, InstanceServer* server)
        : QObject(server)
        , m_server(server)
        , m_fd(fd)
        , m_notifier(fd, QSocketNotifier::Read)
    {
        ++m_server->m_connections;
        QObject::connect(&m_notifier, &QSocketNotifier::activated, this, [this] { m_server->serve(this); });
        QTimer::singleShot(ConnectionLifetimeMs, this, [this] { drop(); });
        m_idle.setSingleShot(true);
        // What came in just before the timer ran out is still read: a stopped instance that resumes
        // finds both its timers due and its senders' frames waiting.
        QObject::connect(&m_idle, &QTimer::timeout, this, [this] {
            QPointer<Connection> self(this);
            if (!m_server->serve(this) && self)
                drop();
        });
        m_idle.start(m_server->m_idleTimeoutMs);
    }
    ~Connection() override
    {
        m_notifier.setEnabled(false);
        if (m_fd >= 0)
            ::close(m_fd);
        --m_server->m_connections;
        m_server->connectionEnded();
    }

    int fd() const { return m_fd; }
    QByteArray& buffer() { return m_buffer; }
    void heardFrom() { m_idle.start(m_server->m_idleTimeoutMs); }

    void drop()
    {
        if (m_fd < 0)
            return;
        m_notifier.setEnabled(false);
        m_idle.stop();
        ::close(m_fd);
        m_fd = -1;
        m_buffer = QByteArray();
        deleteLater();
    }

private:
    InstanceServer* m_server;
    int m_fd;
    QSocketNotifier m_notifier;
    QTimer m_idle;
    QByteArray m_buffer;
};

ChannelFolder MakePrivateFolder(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return { {}, QObject::tr("Single instance is off: the folder for its channel has no absolute path.") };
    // Made with its mode from the start, so it is never open to others; one already there is only examined.
    const QString problem = ::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST
        ? QObject::tr("cannot be made: %1").arg(qt_error_string(errno))
        : folderProblem(path);
    if (problem.isEmpty())
        return { path, {} };
    return { {},
        QObject::tr("Single instance is off: the folder for its channel, %1, %2.")
            .arg(QDir::toNativeSeparators(path), problem) };
}

ChannelFolder ChannelFolderForUser()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && folderProblem(runtime).isEmpty())
        return MakePrivateFolder(QDir::cleanPath(runtime) + QLatin1Char('/') + QLatin1String(ChannelBaseName));
    // The temporary folder is shared: the name is fixed, so who made what is there decides whether it is used.
    return MakePrivateFolder(QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + QLatin1String(ChannelBaseName)
        + QLatin1Char('-') + QString::number(::geteuid()));
}

QString ChannelSocketPath(const QString& folder)
{
    return folder + QLatin1String("/channel");
}

QString StartGuardPath(const QString& folder)
{
    return folder + QLatin1String("/start.lock");
}

InstanceServer::InstanceServer(QObject* parent)
    : QObject(parent)
{ }

InstanceServer::~InstanceServer()
{
    close();
    // The connections count themselves off this server, so they go while it is still whole.
    const QObjectList connections = children();
    qDeleteAll(connections);
}

void InstanceServer::setAcceptFunction(AcceptFunction accept)
{
    m_accept = std::move(accept);
}

void InstanceServer::setIdleTimeout(int milliseconds)
{
    m_idleTimeoutMs = qMax(1, milliseconds);
}

bool InstanceServer::listen(const QString& path)
{
    m_error.clear();
    if (isListening()) {
        m_error = tr("The channel is already open.");
        return false;
    }
    sockaddr_un address;
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        m_error = tr("The channel has no absolute path.");
        return false;
    }
    if (!makeAddress(path, address)) {
        m_error = tr("The channel's name %1 is too long for a local socket.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    removeLeftover(path);

    const QByteArray encoded = QFile::encodeName(path);
    const auto failed = [&] {
        m_error = tr("Cannot make the channel %1: %2").arg(QDir::toNativeSeparators(path), qt_error_string(errno));
        return false;
    };
    Descriptor server(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (server.get() < 0)
        return failed();
    if (::bind(server.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return failed();
    // Nobody can connect before listen(), so narrowing the mode here leaves no moment open to others.
    struct stat info;
    if (::chmod(encoded.constData(), 0600) != 0 || ::lstat(encoded.constData(), &info) != 0
        || ::listen(server.get(), ListenBacklog) != 0) {
        failed();
        ::unlink(encoded.constData());
        return false;
    }
    m_device = info.st_dev;
    m_inode = info.st_ino;
    m_fullName = path;
    m_fd = server.release();
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &InstanceServer::acceptConnections);
    return true;
}

void InstanceServer::close()
{
    if (m_fd < 0)
        return;
    m_notifier.reset();
    ::close(m_fd);
    m_fd = -1;
    const QByteArray encoded = QFile::encodeName(m_fullName);
    struct stat info;
    if (::lstat(encoded.constData(), &info) == 0 && info.st_dev == m_device && info.st_ino == m_inode)
        ::unlink(encoded.constData());
    m_fullName.clear();
}

bool InstanceServer::isListening() const
{
    return m_fd >= 0;
}

QString InstanceServer::fullServerName() const
{
    return m_fullName;
}

QString InstanceServer::errorString() const
{
    return m_error;
}

void InstanceServer::acceptConnections()
{
    while (m_fd >= 0) {
        // Beyond the limit senders wait in the backlog until a place is free.
        if (m_connections >= MaxConnections) {
            m_notifier->setEnabled(false);
            m_acceptPaused = true;
            return;
        }
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors, say: the pending sender stays queued, so try again shortly
                // rather than being woken for it at once, over and over.
                m_notifier->setEnabled(false);
                QTimer::singleShot(AcceptRetryMs, this, [this] {
                    if (m_notifier)
                        m_notifier->setEnabled(true);
                });
            }
            return;
        }
        if (!peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        serve(new Connection(fd, this));
    }
}

void InstanceServer::connectionEnded()
{
    if (m_acceptPaused && m_notifier && m_connections < MaxConnections) {
        m_acceptPaused = false;
        m_notifier->setEnabled(true);
    }
}

bool InstanceServer::serve(Connection* connection)
{
    using namespace InstanceMessage;
    // The frames are read and split before any of them is answered: the accept function is not ours,
    // and nothing of the connection is held while it runs.
    QList<Frame> frames;
    bool ended = false;
    bool invalid = false;
    QByteArray& buffer = connection->buffer();
    qsizetype budget = ReadBudget;
    bool heard = false;
    char chunk[16 * 1024];
    while (!ended && !invalid && budget > 0) {
        // A full buffer always holds a whole frame, which is taken out below, so there is always room.
        const qsizetype room = qMin(HeaderSize + qsizetype(MaxPayload) - buffer.size(), qsizetype(sizeof(chunk)));
        const ssize_t got = ::recv(connection->fd(), chunk, size_t(room), 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            ended = true;
        } else if (got == 0) {
            ended = true;
        } else {
            buffer.append(chunk, got);
            budget -= got;
            heard = true;
        }
        qsizetype offset = 0;
        for (;;) {
            Frame frame;
            qsizetype used = 0;
            const DecodeStatus status = decodeFrame(QByteArrayView(buffer).sliced(offset), frame, used);
            if (status == DecodeStatus::Incomplete)
                break;
            if (status == DecodeStatus::Invalid) {
                invalid = true;
                break;
            }
            offset += used;
            frames.append(std::move(frame));
        }
        buffer.remove(0, offset);
    }

    QPointer<Connection> alive(connection);
    QList<ChannelEvent> events;
    for (const Frame& frame : std::as_const(frames)) {
        if (frame.kind == KindComeToFront) {
            events.append(ChannelEvent { true, {} });
            continue;
        }
        // A hand-over without our tag is not ours to open.
        const bool accepted = frame.tag == HandOverTag && (!m_accept || m_accept(frame.parameters));
        if (accepted)
            events.append(ChannelEvent { false, frame.parameters });
        if (!alive || alive->fd() < 0 || !sendAnswer(alive->fd(), accepted ? AnswerAccepted : AnswerRefused)) {
            invalid = true;
            break;
        }
    }
    // A sender gone mid-frame leaves its part of a frame unread.
    if (alive && (ended || invalid))
        alive->drop();
    else if (alive && heard)
        alive->heardFrom();
    // Emitted last: a receiver may run an event loop, and the connection must not be touched after that.
    for (const ChannelEvent& event : std::as_const(events)) {
        if (event.comeToFront)
            emit comeToFrontRequested();
        else
            emit parametersReceived(event.parameters);
    }
    return heard;
}

QStringList MakeParametersAbsolute(const QStringList& parameters, const QString& baseFolder)
{
    const QDir base(baseFolder);
    QStringList absolute;
    absolute.reserve(parameters.size());
    for (const QString& parameter : parameters)
        absolute.append(
            parameter.isEmpty() || QDir::isAbsolutePath(parameter) ? parameter : base.absoluteFilePath(parameter));
    return absolute;
}

HandOverResult HandOverToInstance(
    const QString& socketPath, const QStringList& parameters, const HandOverTimeouts& timeouts)
{
    using namespace InstanceMessage;
    HandOverResult result;
    Descriptor socket;
    // Parameters go only to an instance of this user.
    if (connectTo(socketPath, timeouts.connectMs, socket) != ConnectStatus::Connected || !peerIsThisUser(socket.get()))
        return result;
    result.instanceFound = true;

    if (!parameters.isEmpty()) {
        const QByteArray frame = encodeHandOver(MakeParametersAbsolute(parameters, QDir::currentPath()));
        if (frame.isEmpty()) {
            // No instance could take parameters beyond the frame's limit: as good as refused.
            result.answered = true;
            result.answer = AnswerRefused;
            return result;
        }
        const QDeadlineTimer deadline(timeouts.answerMs);
        char answer[AnswerSize];
        if (!writeAll(socket.get(), frame, deadline) || !readExactly(socket.get(), answer, AnswerSize, deadline)) {
            // Otherwise the connection ended: the instance is going away.
            result.silent = deadline.hasExpired();
            return result;
        }
        result.answered = true;
        result.answer = decodeAnswer(QByteArrayView(answer, AnswerSize));
        if (result.answer != AnswerAccepted)
            return result;
    }

    // Closing right after is fine: the running instance still reads what was sent before. A front
    // request alone that cannot be sent met an instance on its way out.
    const bool asked = writeAll(socket.get(), encodeComeToFront(), QDeadlineTimer(timeouts.connectMs));
    result.tookOver = asked || result.answered;
    return result;
}

SingleInstance::SingleInstance()
    : m_server(std::make_unique<InstanceServer>())
{ }

SingleInstance::~SingleInstance() = default;

bool SingleInstance::takeGuard(const QString& path)
{
    if (m_guard->tryLock(0))
        return true;
    if (m_guard->error() == EWOULDBLOCK)
        return false;
    // Something that cannot be a lock file sits at the guard's name: a leftover like any other there.
    removeLeftover(path);
    return m_guard->tryLock(0);
}

SingleInstance::Outcome SingleInstance::start(
    const ChannelFolder& folder, const QStringList& parameters, const InstanceStartTimeouts& timeouts)
{
    m_problem.clear();
    if (folder.path.isEmpty()) {
        m_problem = folder.problem;
        return Outcome::NoSafeFolder;
    }
    const QString guardPath = StartGuardPath(folder.path);
    const QString socketPath = ChannelSocketPath(folder.path);
    m_guard = std::make_unique<ProcessLock>(guardPath);
    const QDeadlineTimer comeUp(qMax(0, timeouts.comeUpMs));
    for (;;) {
        if (takeGuard(guardPath)) {
            if (m_server->listen(socketPath))
                return Outcome::Program;
            m_problem = m_server->errorString();
            // Later starts then go on as instances of their own instead of waiting for this one.
            m_guard->unlock();
            return Outcome::ChannelFailed;
        }
        if (m_guard->error() != EWOULDBLOCK) {
            m_problem = QObject::tr("Cannot take the start guard %1: %2")
                            .arg(QDir::toNativeSeparators(guardPath), qt_error_string(m_guard->error()));
            return Outcome::ChannelFailed;
        }
        // The holder may not listen yet: its channel is tried until it has had time to come up.
        HandOverTimeouts handOver = timeouts.handOver;
        handOver.connectMs = int(qBound(qint64(1), comeUp.remainingTime(), qint64(qMax(1, handOver.connectMs))));
        const HandOverResult result = HandOverToInstance(socketPath, parameters, handOver);
        if (result.tookOver)
            return Outcome::HandedOver;
        if (result.answered)
            return Outcome::Refused;
        if (result.silent || comeUp.hasExpired())
            return Outcome::NoAnswer;
        QThread::msleep(RetryPauseMs);
    }
}
