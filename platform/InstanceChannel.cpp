#include "platform/InstanceChannel.h"

#include "platform/InstanceMessage.h"
#include "platform/ProcessLock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <optional>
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
constexpr int ProbeTimeoutMs = 500;
constexpr int ListenLockTimeoutMs = 2000;
constexpr int ListenBacklog = 50;
// Senders beyond this many at once are turned away, so a crowd of stalled ones cannot pile up buffers.
constexpr int MaxConnections = 16;
// Bytes taken from one sender before the event loop gets its turn again.
constexpr qsizetype ReadBudget = 64 * 1024;
constexpr int AcceptRetryMs = 100;

// True when path is a real folder (not a link) of this user that nobody else can enter.
bool isPrivateFolder(const QString& path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

QString privateTempFolder()
{
    const QString folder = QDir::tempPath() + QLatin1Char('/') + QLatin1String(ChannelBaseName) + QLatin1Char('-')
        + QString::number(::geteuid());
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    return isPrivateFolder(folder) ? folder : QString();
}

// A plain name is a socket in the temporary folder.
QString socketPath(const QString& name)
{
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return name;
    return QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + name;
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
    }
    ~Connection() override
    {
        m_notifier.setEnabled(false);
        if (m_fd >= 0)
            ::close(m_fd);
        --m_server->m_connections;
    }

    int fd() const { return m_fd; }
    QByteArray& buffer() { return m_buffer; }

    void drop()
    {
        if (m_fd < 0)
            return;
        m_notifier.setEnabled(false);
        ::close(m_fd);
        m_fd = -1;
        m_buffer = QByteArray();
        deleteLater();
    }

private:
    InstanceServer* m_server;
    int m_fd;
    QSocketNotifier m_notifier;
    QByteArray m_buffer;
};

QString InstanceServerName()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
        return runtime + QLatin1Char('/') + QLatin1String(ChannelBaseName);
    const QString folder = privateTempFolder();
    if (!folder.isEmpty())
        return folder + QLatin1String("/instance");
    // Last resort: a plain name in the temporary folder, still restricted to this user by the socket's mode.
    return QLatin1String(ChannelBaseName) + QLatin1Char('-') + QString::number(::geteuid());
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

bool InstanceServer::listen(const QString& name)
{
    m_error.clear();
    if (isListening()) {
        m_error = tr("The channel is already open.");
        return false;
    }
    const QString path = socketPath(name);
    sockaddr_un address;
    if (path.isEmpty()) {
        m_error = tr("The channel has no name.");
        return false;
    }
    if (!makeAddress(path, address)) {
        m_error = tr("The channel's name %1 is too long for a local socket.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // Two starts at the same moment must not both decide the name is free.
    std::optional<ProcessLock> guard;
    if (QDir::isAbsolutePath(name)) {
        guard.emplace(name + QLatin1String(".lock"));
        guard->tryLock(ListenLockTimeoutMs);
    }
    // Binding needs the name free, so a live instance is looked for first.
    Descriptor probe;
    if (connectTo(path, ProbeTimeoutMs, probe) != ConnectStatus::Absent) {
        m_error = tr("Another instance is running.");
        return false;
    }
    // Nobody answers: a socket there is what a crashed instance left behind. Anything else is not ours to remove.
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info;
    if (::lstat(encoded.constData(), &info) == 0 && S_ISSOCK(info.st_mode))
        ::unlink(encoded.constData());

    Descriptor server(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (server.get() < 0) {
        m_error = tr("Cannot make the channel %1: %2").arg(QDir::toNativeSeparators(path), qt_error_string(errno));
        return false;
    }
    if (::bind(server.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        m_error = tr("Cannot make the channel %1: %2").arg(QDir::toNativeSeparators(path), qt_error_string(errno));
        return false;
    }
    // Nobody can connect before listen(), so narrowing the mode here leaves no moment open to others.
    if (::chmod(encoded.constData(), 0600) != 0 || ::lstat(encoded.constData(), &info) != 0
        || ::listen(server.get(), ListenBacklog) != 0) {
        m_error = tr("Cannot make the channel %1: %2").arg(QDir::toNativeSeparators(path), qt_error_string(errno));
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
        if (m_connections >= MaxConnections || !peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        serve(new Connection(fd, this));
    }
}

void InstanceServer::serve(Connection* connection)
{
    using namespace InstanceMessage;
    // The frames are read and split before any of them is answered: the accept function is not ours,
    // and nothing of the connection is held while it runs.
    QList<Frame> frames;
    bool ended = false;
    bool invalid = false;
    QByteArray& buffer = connection->buffer();
    qsizetype budget = ReadBudget;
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
    // Emitted last: a receiver may run an event loop, and the connection must not be touched after that.
    for (const ChannelEvent& event : std::as_const(events)) {
        if (event.comeToFront)
            emit comeToFrontRequested();
        else
            emit parametersReceived(event.parameters);
    }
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
    const QString& serverName, const QStringList& parameters, const HandOverTimeouts& timeouts)
{
    using namespace InstanceMessage;
    HandOverResult result;
    Descriptor socket;
    // Parameters go only to an instance of this user.
    if (connectTo(socketPath(serverName), timeouts.connectMs, socket) != ConnectStatus::Connected
        || !peerIsThisUser(socket.get()))
        return result;
    result.instanceFound = true;

    if (!parameters.isEmpty()) {
        const QByteArray frame = encodeHandOver(MakeParametersAbsolute(parameters, QDir::currentPath()));
        const QDeadlineTimer deadline(timeouts.answerMs);
        char answer[AnswerSize];
        if (frame.isEmpty() || !writeAll(socket.get(), frame, deadline)
            || !readExactly(socket.get(), answer, AnswerSize, deadline))
            return result;
        result.answered = true;
        result.answer = decodeAnswer(QByteArrayView(answer, AnswerSize));
        if (result.answer != AnswerAccepted)
            return result;
    }

    // Closing right after is fine: the running instance still reads what was sent before.
    writeAll(socket.get(), encodeComeToFront(), QDeadlineTimer(timeouts.connectMs));
    result.tookOver = true;
    return result;
}
