#include "platform/InstanceChannel.h"

#include "platform/InstanceMessage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace {

const char ChannelBaseName[] = "Ovrin.Package.Manager";
// A second start finishes its exchange in milliseconds; a connection still open after this is dropped.
constexpr int ConnectionLifetimeMs = 10000;
constexpr int ProbeTimeoutMs = 500;
constexpr int ListenLockTimeoutMs = 2000;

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

bool writeAll(QLocalSocket& socket, const QByteArray& bytes, QDeadlineTimer deadline)
{
    if (socket.write(bytes) != bytes.size())
        return false;
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    return true;
}

struct HandOverEvent
{
    QStringList parameters;
};
struct ComeToFrontEvent
{
};
using ChannelEvent = std::variant<HandOverEvent, ComeToFrontEvent>;

} // namespace

QString InstanceServerName()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
        return runtime + QLatin1Char('/') + QLatin1String(ChannelBaseName);
    const QString folder = privateTempFolder();
    if (!folder.isEmpty())
        return folder + QLatin1String("/instance");
    // Last resort: a plain name in the temporary folder, still restricted to this user by the socket options.
    return QLatin1String(ChannelBaseName) + QLatin1Char('-') + QString::number(::geteuid());
}

InstanceServer::InstanceServer(QObject* parent)
    : QObject(parent)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceServer::acceptConnections);
}

InstanceServer::~InstanceServer() = default;

void InstanceServer::setAcceptFunction(AcceptFunction accept)
{
    m_accept = std::move(accept);
}

bool InstanceServer::listen(const QString& name)
{
    m_error.clear();
    // Two starts at the same moment must not both decide the name is free.
    std::optional<QLockFile> guard;
    if (QDir::isAbsolutePath(name)) {
        guard.emplace(name + QLatin1String(".lock"));
        guard->tryLock(ListenLockTimeoutMs);
    }
    // Listening replaces whatever socket has the name, so a live instance is looked for first.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(ProbeTimeoutMs)) {
        probe.abort();
        m_error = tr("Another instance is running.");
        return false;
    }
    // Nobody answers: a socket there is what a crashed instance left behind.
    QLocalServer::removeServer(name);
    if (m_server.listen(name))
        return true;
    m_error = m_server.errorString();
    return false;
}

void InstanceServer::close()
{
    m_server.close();
}

bool InstanceServer::isListening() const
{
    return m_server.isListening();
}

QString InstanceServer::fullServerName() const
{
    return m_server.fullServerName();
}

QString InstanceServer::errorString() const
{
    return m_error;
}

void InstanceServer::acceptConnections()
{
    using namespace InstanceMessage;
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        // Qt's own buffer is capped too, so a sender that floods the socket is read in bounded steps.
        socket->setReadBufferSize(64 * 1024);
        auto buffer = std::make_shared<QByteArray>();
        auto process = [this, socket, buffer] {
            QList<ChannelEvent> events;
            bool dropped = false;
            while (!dropped) {
                const qsizetype room = HeaderSize + qsizetype(MaxPayload) - buffer->size();
                const QByteArray chunk = socket->read(room);
                buffer->append(chunk);
                bool progress = !chunk.isEmpty();
                for (;;) {
                    Frame frame;
                    qsizetype used = 0;
                    const DecodeStatus status = decodeFrame(*buffer, frame, used);
                    if (status == DecodeStatus::Incomplete)
                        break;
                    if (status == DecodeStatus::Invalid) {
                        buffer->clear();
                        dropped = true;
                        break;
                    }
                    buffer->remove(0, used);
                    progress = true;
                    if (frame.kind == KindComeToFront) {
                        events.append(ComeToFrontEvent {});
                        continue;
                    }
                    // A hand-over without our tag is not ours to open.
                    const bool accepted = frame.tag == HandOverTag && (!m_accept || m_accept(frame.parameters));
                    socket->write(encodeAnswer(accepted ? AnswerAccepted : AnswerRefused));
                    if (accepted)
                        events.append(HandOverEvent { frame.parameters });
                }
                if (!progress || socket->bytesAvailable() == 0)
                    break;
            }
            if (dropped)
                socket->abort();
            // Emitted last: a receiver may run an event loop, and the socket must not be touched after that.
            for (const ChannelEvent& event : events) {
                if (const auto* handOver = std::get_if<HandOverEvent>(&event))
                    emit parametersReceived(handOver->parameters);
                else
                    emit comeToFrontRequested();
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, process);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(ConnectionLifetimeMs, socket, &QLocalSocket::abort);
        if (socket->bytesAvailable() > 0)
            process();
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
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeouts.connectMs))
        return result;
    result.instanceFound = true;

    if (!parameters.isEmpty()) {
        const QByteArray frame = encodeHandOver(MakeParametersAbsolute(parameters, QDir::currentPath()));
        const QDeadlineTimer deadline(timeouts.answerMs);
        if (frame.isEmpty() || !writeAll(socket, frame, deadline))
            return result;
        QByteArray answer;
        while (answer.size() < AnswerSize) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime())))
                return result;
            answer.append(socket.read(AnswerSize - answer.size()));
        }
        result.answered = true;
        result.answer = decodeAnswer(answer);
        if (result.answer != AnswerAccepted)
            return result;
    }

    writeAll(socket, encodeComeToFront(), QDeadlineTimer(timeouts.connectMs));
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeouts.connectMs);
    result.tookOver = true;
    return result;
}
