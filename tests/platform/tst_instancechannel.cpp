/*
 * Tests the single-instance channel from its wire encoding up to whole processes racing to start.
 * The InstanceMessage encoders and decoders for parameter blocks, 12-byte frames and 4-byte
 * answers are checked directly; InstanceServer is then driven by HandOverToInstance, by
 * QLocalSocket and by raw non-blocking Unix sockets. Blocking senders run on a worker thread
 * through onOwnThread, because the server lives on the test thread and only answers while that
 * thread serves events. The channel-folder tests plant hostile filesystem objects with plant() and
 * check that SingleInstance either refuses the folder untouched or replaces leftovers inside it.
 * Socket names come from uniqueName(), so every test gets a fresh path under one temporary folder.
 */
#include "fixtures/FileContents.h"
#include "fixtures/ProgramStarts.h"
#include "platform/InstanceChannel.h"
#include "platform/InstanceMessage.h"
#include "platform/ProcessLock.h"

#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace InstanceMessage;
using fixtures::contents;

namespace {

// Builds a bare 12-byte frame header with kind, tag and length as little-endian 32-bit words at
// offsets 0, 4 and 8. Callers append a payload or leave the length unmatched to provoke refusals;
// for example, header(KindComeToFront, 0, 1) + "x" is 13 bytes.
QByteArray header(quint32 kind, quint32 tag, quint32 length)
{
    QByteArray bytes(12, '\0');
    qToLittleEndian(kind, bytes.data());
    qToLittleEndian(tag, bytes.data() + 4);
    qToLittleEndian(length, bytes.data() + 8);
    return bytes;
}

// Runs a blocking call on its own thread while this thread serves the events.
template <typename Call> auto onOwnThread(Call call) -> decltype(call())
{
    // The worker writes result and the caller reads it only after join(), so the join orders the
    // two accesses; done is atomic because it is polled while the worker still runs.
    decltype(call()) result {};
    std::atomic<bool> done = false;
    std::thread worker([&] {
        result = call();
        done = true;
    });
    // qWaitFor processes events between polls, which lets a server on this thread accept and
    // answer the worker's connection. After 20 s it stops pumping, but join() still waits for the
    // call to end.
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, 20000);
    worker.join();
    if (!finished)
        qWarning("the call on its own thread did not finish");
    return result;
}

HandOverResult handOverFromThread(const QString& name, const QStringList& parameters)
{
    // Resolves relative parameters against this process's current folder inside
    // HandOverToInstance, which secondStartHandsOverThenAsksToComeToTheFront relies on.
    return onOwnThread([&] { return HandOverToInstance(name, parameters, { 1000, 3000 }); });
}

// A sender speaking the wire format directly, non-blocking so this thread can serve the server meanwhile.
int connectRaw(const QString& name)
{
    // SOCK_CLOEXEC keeps the descriptor out of child processes; connect() runs while the socket is
    // still blocking, and only then is O_NONBLOCK set so later send/recv calls never stall the
    // event loop.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(name);
    // Copies at most sun_path minus one byte into the zeroed address, so the path always ends with
    // a NUL.
    memcpy(address.sun_path, path.constData(), qMin(size_t(path.size()), sizeof(address.sun_path) - 1));
    // Any failed step closes the descriptor it made and returns -1, which callers check with
    // QVERIFY(fd >= 0).
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || ::fcntl(fd, F_SETFL, O_NONBLOCK) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Everything the server sends until it closes the connection; false when it never closes it.
bool readUntilClosed(int fd, QByteArray& received)
{
    // Each poll drains every byte available now. It reports closed on end of stream (recv returns
    // 0) or on any error other than would-block, such as a reset; on EAGAIN it returns false so
    // qWaitFor keeps serving events for up to 5 s.
    return QTest::qWaitFor(
        [&] {
            char chunk[256];
            for (;;) {
                const ssize_t got = ::recv(fd, chunk, sizeof(chunk), 0);
                if (got > 0) {
                    received.append(chunk, got);
                    continue;
                }
                return got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            }
        },
        5000);
}

// Leaves a bound socket whose owner is gone at path, as a crash leaves it.
bool leaveDeadSocket(const QString& path)
{
    // Binds a filesystem socket and closes it without listening or unlinking. The socket file
    // stays on disk, but connecting to it is refused, which matches what a killed owner leaves.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    // Refuses a path that would not fit with its terminating NUL rather than binding a shortened
    // name.
    if (fd < 0 || size_t(bytes.size()) >= sizeof(address.sun_path))
        return false;
    memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

// True only when the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The objects a channel folder or one of the names in it can meet.
enum class Planted {
    Nothing,
    PrivateFolder,
    LinkToPrivateFolder,
    LinkToNowhere,
    File,
    Fifo,
    FolderOpenToGroup,
    FolderOpenToAll,
    ForeignFolder,
    DeadSocket,
    LinkToOutsideFile,
    FolderWithAFile
};

// Puts the object at path; outside is a private folder of this user that links may point into.
bool plant(Planted kind, const QString& path, const QString& outside)
{
    const QByteArray encoded = QFile::encodeName(path);
    // mkdir's mode is reduced by the umask, so the folder is made 0700 and then chmod sets the
    // exact bits asked for, such as 0777.
    const auto folder = [&](mode_t mode) {
        return ::mkdir(encoded.constData(), 0700) == 0 && ::chmod(encoded.constData(), mode) == 0;
    };
    switch (kind) {
    case Planted::Nothing:
        return true;
    case Planted::PrivateFolder:
        return folder(0700);
    case Planted::LinkToPrivateFolder:
        // The link target is an existing private folder of this user, so only the link itself
        // makes this setup unacceptable.
        return QFile::link(outside, path);
    case Planted::LinkToNowhere:
        // A dangling link: its target "none" inside outside is never created.
        return QFile::link(outside + QStringLiteral("/none"), path);
    case Planted::File:
        return writeFile(path, "left");
    case Planted::Fifo:
        return ::mkfifo(encoded.constData(), 0600) == 0;
    case Planted::FolderOpenToGroup:
        return folder(0770);
    case Planted::FolderOpenToAll:
        return folder(0777);
    case Planted::ForeignFolder:
        // Changing the owner needs root, which the test using this checks with geteuid() before
        // planting.
        return folder(0700) && ::chown(encoded.constData(), 65534, 65534) == 0;
    case Planted::DeadSocket:
        return leaveDeadSocket(path);
    case Planted::LinkToOutsideFile:
        // The real file lies outside, so a test can check afterwards that nothing was written
        // through the link.
        return writeFile(outside + QStringLiteral("/secret"), "keep me")
            && QFile::link(outside + QStringLiteral("/secret"), path);
    case Planted::FolderWithAFile:
        return folder(0700) && writeFile(path + QStringLiteral("/inside"), "left");
    }
    // Reached only for a value outside the listed enumerators.
    return false;
}

// Runs SingleInstance::start on a worker so a first instance's server on this thread can answer
// it.
SingleInstance::Outcome startFromThread(SingleInstance& instance, const ChannelFolder& folder,
    const QStringList& parameters, const InstanceStartTimeouts& timeouts)
{
    return onOwnThread([&] { return instance.start(folder, parameters, timeouts); });
}

// Short waits make the failing paths, such as a stalled guard holder, end quickly; comeUpMs and
// both hand-over timeouts are 300.
InstanceStartTimeouts shortTimeouts()
{
    InstanceStartTimeouts timeouts;
    timeouts.comeUpMs = 300;
    timeouts.handOver = { 300, 300 };
    return timeouts;
}

} // namespace

// Each slot builds its own server or instance; only m_dir and m_serial are shared between slots.
class TestInstanceChannel : public QObject
{
    Q_OBJECT

private:
    // Every name made by uniqueName() lies in this folder, which is removed together with the test
    // object.
    QTemporaryDir m_dir;
    int m_serial = 0;

    // The serial grows on each call, so successive calls give channel-1, channel-2 and so on, and
    // no test meets a socket left by another.
    QString uniqueName() { return m_dir.filePath(QStringLiteral("channel-%1").arg(++m_serial)); }

private slots:
    // Each text is written as UTF-8 followed by a NUL, then one more NUL ends the block. For "a",
    // "bc", "def" that is 1+1 + 2+1 + 3+1 + 1 = 10 bytes: the texts' total length 6 plus three
    // NULs plus the final one.
    void parameterBlockIsEachTextWithANulThenAFinalNul_data()
    {
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QByteArray>("block");
        // With no texts the block is only the final NUL, one byte.
        QTest::newRow("none") << QStringList() << QByteArray("\0", 1);
        QTest::newRow("one") << QStringList { "a" } << QByteArray("a\0\0", 3);
        QTest::newRow("three: total length plus four")
            << QStringList { "a", "bc", "def" } << QByteArray("a\0bc\0def\0\0", 10);
        QTest::newRow("empty text kept") << QStringList { "a", "", "b" } << QByteArray("a\0\0b\0\0", 6);
        // The literal is split after \x9f because a following "e" would otherwise be read as part
        // of the hex escape. The ö and ß take two bytes each: 7 + 4 + 6 text bytes plus two NULs
        // gives 19.
        QTest::newRow("UTF-8") << QStringList { QString::fromUtf8("/tmp/Größe.qpkg") }
                               << QByteArray("/tmp/Gr\xc3\xb6\xc3\x9f"
                                             "e.qpkg\0\0",
                                      19);
    }
    void parameterBlockIsEachTextWithANulThenAFinalNul()
    {
        QFETCH(QStringList, parameters);
        QFETCH(QByteArray, block);
        QCOMPARE(encodeParameters(parameters), block);
        // Decoding the encoded block must give back the same list, empty texts included.
        QCOMPARE(decodeParameters(block), parameters);
    }

    // Blocks from other senders are decoded leniently within their length: a missing final NUL or
    // a missing NUL altogether still yields the texts, a cut last text is kept as it is, and bytes
    // that are not UTF-8 become U+FFFD.
    void parameterBlocksFromOthersAreReadWithinTheirLength_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QStringList>("parameters");
        QTest::newRow("empty") << QByteArray() << QStringList();
        QTest::newRow("no final NUL") << QByteArray("x.qpkg\0y\0", 9) << QStringList { "x.qpkg", "y" };
        QTest::newRow("no NUL at all") << QByteArray("abc") << QStringList { "abc" };
        QTest::newRow("last text cut") << QByteArray("a\0b", 3) << QStringList { "a", "b" };
        QTest::newRow("not UTF-8") << QByteArray("\xff\0\0", 3) << QStringList { QString(QChar(0xfffd)) };
    }
    void parameterBlocksFromOthersAreReadWithinTheirLength()
    {
        QFETCH(QByteArray, block);
        QFETCH(QStringList, parameters);
        QCOMPARE(decodeParameters(block), parameters);
    }

    // decodeFrame reports Complete with the byte count of the first frame only, Incomplete with 0
    // when more bytes are needed, and Invalid with 0 when the header alone shows a bad kind or
    // length.
    void framesAreDecodedOrRefusedBeforeAnyAllocation_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<qsizetype>("consumed");
        QTest::addColumn<quint32>("kind");
        QTest::addColumn<quint32>("tag");
        QTest::addColumn<QStringList>("parameters");
        const QByteArray handOver = encodeHandOver({ "/a.qpkg", "b" });
        const int complete = int(DecodeStatus::Complete);
        const int incomplete = int(DecodeStatus::Incomplete);
        const int invalid = int(DecodeStatus::Invalid);
        // A hand-over frame is the 12-byte header plus the encoded parameter block, so its size is
        // the whole handOver array.
        QTest::newRow("hand-over") << handOver << complete << handOver.size() << KindHandOver << HandOverTag
                                   << QStringList { "/a.qpkg", "b" };
        QTest::newRow("come to front") << encodeComeToFront() << complete << qsizetype(12) << KindComeToFront << 0u
                                       << QStringList();
        QTest::newRow("two frames: the first") << handOver + encodeComeToFront() << complete << handOver.size()
                                               << KindHandOver << HandOverTag << QStringList { "/a.qpkg", "b" };
        // The tag is not checked here: "x" makes a 3-byte block, so 12 + 3 = 15 bytes are
        // consumed, and refusing the tag is left to the server.
        QTest::newRow("other tag is decoded, for the server to refuse")
            << encodeHandOver({ "x" }, 0x12345678u) << complete << qsizetype(15) << KindHandOver << 0x12345678u
            << QStringList { "x" };
        QTest::newRow("empty") << QByteArray() << incomplete << qsizetype(0) << 0u << 0u << QStringList();
        // Eleven bytes are one short of a header, so nothing can be judged yet.
        QTest::newRow("header cut") << handOver.left(11) << incomplete << qsizetype(0) << 0u << 0u << QStringList();
        QTest::newRow("payload cut") << handOver.chopped(1) << incomplete << qsizetype(0) << 0u << 0u << QStringList();
        QTest::newRow("unknown kind") << header(0x4B, HandOverTag, 0) << invalid << qsizetype(0) << 0u << 0u
                                      << QStringList();
        // MaxPayload + 1 is refused from the header alone, before any payload is awaited or a
        // buffer sized to it is made.
        QTest::newRow("one byte over the limit") << header(KindHandOver, HandOverTag, MaxPayload + 1) << invalid
                                                 << qsizetype(0) << 0u << 0u << QStringList();
        QTest::newRow("length 4 GiB") << header(KindHandOver, HandOverTag, 0xFFFFFFFFu) << invalid << qsizetype(0) << 0u
                                      << 0u << QStringList();
        // A come-to-front request must have length 0, so even a one-byte payload makes the frame
        // invalid.
        QTest::newRow("come to front with a payload")
            << header(KindComeToFront, 0, 1) + "x" << invalid << qsizetype(0) << 0u << 0u << QStringList();
        // The first 12 bytes of text read as a header give an unknown kind.
        QTest::newRow("text, not a frame")
            << QByteArray("GET / HTTP/1.0\r\n\r\n") << invalid << qsizetype(0) << 0u << 0u << QStringList();
    }
    void framesAreDecodedOrRefusedBeforeAnyAllocation()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(qsizetype, consumed);
        QFETCH(quint32, kind);
        QFETCH(quint32, tag);
        QFETCH(QStringList, parameters);
        Frame frame;
        // Starting at -1 shows that decodeFrame always writes the consumed count, 0 included.
        qsizetype used = -1;
        QCOMPARE(int(decodeFrame(bytes, frame, used)), status);
        QCOMPARE(used, consumed);
        // The frame's fields are defined only for a complete frame.
        if (status == int(DecodeStatus::Complete)) {
            QCOMPARE(frame.kind, kind);
            QCOMPARE(frame.tag, tag);
            QCOMPARE(frame.parameters, parameters);
        }
    }

    // One text of MaxPayload characters encodes to MaxPayload + 2 bytes (text, its NUL, the final
    // NUL), which is over the limit, so nothing is encoded. MaxPayload - 2 characters give exactly
    // MaxPayload bytes of payload and a frame of 12 + MaxPayload bytes.
    void parametersAboveTheLimitAreNotEncoded()
    {
        const QString big(int(MaxPayload), QLatin1Char('x'));
        QVERIFY(encodeHandOver({ big }).isEmpty());
        QCOMPARE(encodeHandOver({ big.left(int(MaxPayload) - 2) }).size(), qsizetype(12 + MaxPayload));
    }

    void answerIsOneLittleEndianWord()
    {
        // The bytes show AnswerAccepted is the word 1.
        QCOMPARE(encodeAnswer(AnswerAccepted), QByteArray("\1\0\0\0", 4));
        QCOMPARE(decodeAnswer(QByteArray("\1\0\0\0", 4)), AnswerAccepted);
        // A reply shorter than four bytes is read as a refusal.
        QCOMPARE(decodeAnswer(QByteArray("\1\0", 2)), AnswerRefused);
    }

    // Relative texts are joined to the given base folder, while absolute and empty texts pass
    // through unchanged.
    void relativeParametersBecomeAbsoluteAtTheSender_data()
    {
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QStringList>("absolute");
        QTest::newRow("relative") << QStringList { "a.qpkg", "sub/b.qpkg" }
                                  << QStringList { "/home/u/a.qpkg", "/home/u/sub/b.qpkg" };
        QTest::newRow("absolute kept") << QStringList { "/x/a.qpkg" } << QStringList { "/x/a.qpkg" };
        QTest::newRow("empty kept") << QStringList { "" } << QStringList { "" };
    }
    void relativeParametersBecomeAbsoluteAtTheSender()
    {
        QFETCH(QStringList, parameters);
        QFETCH(QStringList, absolute);
        QCOMPARE(MakeParametersAbsolute(parameters, QStringLiteral("/home/u")), absolute);
    }

    void secondStartHandsOverThenAsksToComeToTheFront()
    {
        // The accept function sees the parameters before any signal is emitted, and its return
        // value decides the answer.
        InstanceServer server;
        QStringList offered;
        server.setAcceptFunction([&](const QStringList& parameters) {
            offered = parameters;
            return true;
        });
        QVERIFY2(server.listen(uniqueName()), qPrintable(server.errorString()));
        QList<QString> order;
        QStringList received;
        // order records the signals so the test can check that parameters come before the front
        // request.
        connect(&server, &InstanceServer::parametersReceived, this, [&](const QStringList& parameters) {
            order.append(QStringLiteral("parameters"));
            received = parameters;
        });
        connect(&server, &InstanceServer::comeToFrontRequested, this, [&] { order.append(QStringLiteral("front")); });

        const HandOverResult result
            = handOverFromThread(server.fullServerName(), { "/p/one.qpkg", "relative.qpkg", "three" });
        QVERIFY(result.instanceFound);
        QVERIFY(result.answered);
        QCOMPARE(result.answer, AnswerAccepted);
        QVERIFY(result.tookOver);
        // Every non-absolute text, "three" included, was resolved by the sender against this
        // process's current folder.
        const QStringList expected { "/p/one.qpkg", QDir::current().absoluteFilePath("relative.qpkg"),
            QDir::current().absoluteFilePath("three") };
        QCOMPARE(offered, expected);
        // The signals may be emitted after the hand-over has returned, so the test waits for both.
        QVERIFY(QTest::qWaitFor([&] { return order.size() == 2; }, 5000));
        QCOMPARE(order, QList<QString>({ "parameters", "front" }));
        QCOMPARE(received, expected);
    }

    // A refusal is still an answer: the instance was found, but the sender did not hand over and
    // must go on as the program.
    void refusedHandOverLetsTheSecondStartGoOn()
    {
        InstanceServer server;
        server.setAcceptFunction([](const QStringList&) { return false; });
        QVERIFY(server.listen(uniqueName()));
        QSignalSpy parameters(&server, &InstanceServer::parametersReceived);
        QSignalSpy front(&server, &InstanceServer::comeToFrontRequested);

        const HandOverResult result = handOverFromThread(server.fullServerName(), { "/a.qpkg" });
        QVERIFY(result.instanceFound);
        QVERIFY(result.answered);
        QCOMPARE(result.answer, AnswerRefused);
        QVERIFY(!result.tookOver);
        // The short wait gives queued events a chance to arrive, so zero counts mean no signal
        // came.
        QTest::qWait(50);
        QCOMPARE(parameters.count(), 0);
        QCOMPARE(front.count(), 0);
    }

    // With no parameters, no hand-over frame is sent, so the accept function is never asked and no
    // answer arrives; the front request alone counts as taken over.
    void secondStartWithoutParametersOnlyAsksToComeToTheFront()
    {
        InstanceServer server;
        bool asked = false;
        server.setAcceptFunction([&](const QStringList&) { return asked = true; });
        QVERIFY(server.listen(uniqueName()));
        QSignalSpy front(&server, &InstanceServer::comeToFrontRequested);

        const HandOverResult result = handOverFromThread(server.fullServerName(), {});
        QVERIFY(result.tookOver);
        QVERIFY(!result.answered);
        QTRY_COMPARE(front.count(), 1);
        QVERIFY(!asked);
    }

    void withoutARunningInstanceTheStartGoesOn()
    {
        // With no socket at the name the call returns without waiting on a server, so it runs on
        // this thread.
        const HandOverResult result = HandOverToInstance(uniqueName(), { "/a.qpkg" }, { 200, 200 });
        QVERIFY(!result.instanceFound);
        QVERIFY(!result.tookOver);
    }

    void socketLeftByACrashedInstanceIsTakenOver()
    {
        const QString name = uniqueName();
        QVERIFY(leaveDeadSocket(name));
        QVERIFY(QFileInfo::exists(name));

        InstanceServer server;
        // listen must replace the dead socket file that blocks the name.
        QVERIFY2(server.listen(name), qPrintable(server.errorString()));
        QVERIFY(handOverFromThread(name, { "/a.qpkg" }).tookOver);
    }

    void socketIsReachableOnlyByItsUser()
    {
        InstanceServer server;
        QVERIFY(server.listen(uniqueName()));
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(server.fullServerName()).constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        // The masked bits are the group and other permissions, which must all be clear.
        QCOMPARE(info.st_mode & 077, 0u);
    }

    // Malformed frames make the server close the connection without an answer, while a well-formed
    // hand-over with a wrong tag is answered with a refusal; neither case delivers parameters.
    void hostileSendersAreDroppedAndTheChannelStaysUsable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("unknown kind") << header(0x7777, HandOverTag, 3) + "abc" << true;
        QTest::newRow("oversized length") << header(KindHandOver, HandOverTag, 0xFFFFFFF0u) << true;
        QTest::newRow("other tag is answered 0") << encodeHandOver({ "/etc/passwd" }, 0) << false;
    }
    void hostileSendersAreDroppedAndTheChannelStaysUsable()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, dropped);
        InstanceServer server;
        QVERIFY(server.listen(uniqueName()));
        QSignalSpy parameters(&server, &InstanceServer::parametersReceived);

        QLocalSocket hostile;
        hostile.connectToServer(server.fullServerName());
        QVERIFY(hostile.waitForConnected(1000));
        hostile.write(bytes);
        // A dropped sender sees the connection close; a refused one receives a 4-byte answer.
        if (dropped) {
            QVERIFY(QTest::qWaitFor([&] { return hostile.state() == QLocalSocket::UnconnectedState; }, 5000));
        } else {
            QVERIFY(QTest::qWaitFor([&] { return hostile.bytesAvailable() >= 4; }, 5000));
            QCOMPARE(decodeAnswer(hostile.readAll()), AnswerRefused);
        }
        QCOMPARE(parameters.count(), 0);

        // After the hostile sender, an ordinary hand-over must still get through on the same
        // server.
        QVERIFY(handOverFromThread(server.fullServerName(), { "/a.qpkg" }).tookOver);
        QCOMPARE(parameters.count(), 1);
    }

    // The server answers only frames that arrived whole before the sender shut down. A seven-byte
    // header or a payload missing two bytes gets no answer and no signal, and a cut front request
    // after a whole hand-over is dropped after the hand-over was answered.
    void senderGoneMidFrameIsDroppedWithoutAnEvent_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("answers");
        QTest::addColumn<int>("handOvers");
        QTest::addColumn<int>("fronts");
        const QByteArray handOver = encodeHandOver({ "/a.qpkg" });
        QTest::newRow("header cut") << handOver.left(7) << QByteArray() << 0 << 0;
        QTest::newRow("payload cut") << handOver.chopped(2) << QByteArray() << 0 << 0;
        QTest::newRow("whole hand-over, then a cut front request")
            << handOver + encodeComeToFront().left(5) << encodeAnswer(AnswerAccepted) << 1 << 0;
        QTest::newRow("whole hand-over and front request")
            << handOver + encodeComeToFront() << encodeAnswer(AnswerAccepted) << 1 << 1;
    }
    void senderGoneMidFrameIsDroppedWithoutAnEvent()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, answers);
        QFETCH(int, handOvers);
        QFETCH(int, fronts);
        InstanceServer server;
        QVERIFY(server.listen(uniqueName()));
        QSignalSpy parameters(&server, &InstanceServer::parametersReceived);
        QSignalSpy front(&server, &InstanceServer::comeToFrontRequested);

        const int fd = connectRaw(server.fullServerName());
        QVERIFY(fd >= 0);
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the test process.
        QCOMPARE(::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL), ssize_t(bytes.size()));
        // Done writing, still reading: the server must answer what was whole and then close.
        ::shutdown(fd, SHUT_WR);
        QByteArray received;
        const bool closed = readUntilClosed(fd, received);
        ::close(fd);
        // Checked only after the descriptor has been closed, so a failing check leaks no socket.
        QVERIFY(closed);
        QCOMPARE(received, answers);
        QCOMPARE(parameters.count(), handOvers);
        QCOMPARE(front.count(), fronts);

        // The channel must still work after the cut sender: one more hand-over adds exactly one
        // signal.
        QVERIFY(handOverFromThread(server.fullServerName(), { "/b.qpkg" }).tookOver);
        QCOMPARE(parameters.count(), handOvers + 1);
    }

    void senderThatNeverReadsItsAnswersIsDropped()
    {
        InstanceServer server;
        QVERIFY(server.listen(uniqueName()));
        QSignalSpy parameters(&server, &InstanceServer::parametersReceived);
        const int fd = connectRaw(server.fullServerName());
        QVERIFY(fd >= 0);
        // Hand-overs without end, answers never read: once they no longer fit, the server lets go
        // rather than wait for this sender.
        const QByteArray frames = encodeHandOver({ "/a.qpkg" }).repeated(256);
        // Sooner than the connection's lifetime would end it.
        const bool refused = QTest::qWaitFor(
            [&] {
                // A failure other than would-block, such as a broken pipe or a reset, means the
                // server has closed the connection.
                const ssize_t n = ::send(fd, frames.constData(), size_t(frames.size()), MSG_NOSIGNAL);
                return n < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
            },
            8000);
        ::close(fd);
        QVERIFY(refused);
        // Some hand-overs were served before the server let go.
        QVERIFY(parameters.count() > 0);

        QVERIFY(handOverFromThread(server.fullServerName(), { "/b.qpkg" }).tookOver);
        // The newest signal carries the later sender's single file.
        QCOMPARE(parameters.last().first().toStringList(), QStringList { "/b.qpkg" });
    }

    void nameTooLongForASocketIsAClearError()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A 120-character name under a temporary folder is longer than a local socket's sun_path
        // can hold.
        const QString name = dir.filePath(QString(120, QLatin1Char('n')));
        InstanceServer server;
        QVERIFY(!server.listen(name));
        QVERIFY2(server.errorString().contains(QLatin1String("too long")), qPrintable(server.errorString()));
        // Nothing was made under a shortened name.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 0);
        // A sender given the same too-long name finds no instance.
        QVERIFY(!HandOverToInstance(name, { "/a.qpkg" }, { 200, 200 }).instanceFound);
    }

    void closingRemovesOnlyItsOwnSocket()
    {
        const QString name = uniqueName();
        InstanceServer first;
        QVERIFY(first.listen(name));
        // Closing removes the socket file it made and stops listening.
        first.close();
        QVERIFY(!QFileInfo::exists(name));
        QVERIFY(!first.isListening());

        // A later instance took the name over: an older server closing must not take it away.
        InstanceServer older;
        QVERIFY(older.listen(name));
        QVERIFY(QFile::remove(name));
        InstanceServer newer;
        QVERIFY(newer.listen(name));
        // The file at the name is now newer's socket, so older must leave it in place.
        older.close();
        QVERIFY(QFileInfo::exists(name));
        QVERIFY(handOverFromThread(name, { "/a.qpkg" }).tookOver);
    }

    // problem is a phrase expected in the refusal; an empty problem means the folder is accepted
    // or made.
    void channelFolderIsUsedOnlyWhenPrivateAndOurs_data()
    {
        QTest::addColumn<Planted>("planted");
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing: made") << Planted::Nothing << QString();
        QTest::newRow("our private folder") << Planted::PrivateFolder << QString();
        QTest::newRow("link to a private folder") << Planted::LinkToPrivateFolder << "is a symbolic link";
        QTest::newRow("link to nowhere") << Planted::LinkToNowhere << "is a symbolic link";
        QTest::newRow("regular file") << Planted::File << "is not a folder";
        QTest::newRow("FIFO") << Planted::Fifo << "is not a folder";
        QTest::newRow("folder open to the group") << Planted::FolderOpenToGroup << "is open to other users";
        QTest::newRow("folder open to all") << Planted::FolderOpenToAll << "is open to other users";
        QTest::newRow("folder of another user") << Planted::ForeignFolder << "belongs to another user";
    }
    void channelFolderIsUsedOnlyWhenPrivateAndOurs()
    {
        QFETCH(Planted, planted);
        QFETCH(QString, problem);
        // Only root can give the folder to another owner, so the row is skipped otherwise.
        if (planted == Planted::ForeignFolder && ::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        QTemporaryDir base;
        QTemporaryDir outside;
        QVERIFY(base.isValid() && outside.isValid());
        const QString path = base.filePath(QStringLiteral("Ovrin.Package.Manager"));
        QVERIFY(plant(planted, path, outside.path()));
        // lstat does not follow links, so before describes the planted object itself; with nothing
        // planted it stays zeroed and is never compared.
        struct stat before
        {
        };
        ::lstat(QFile::encodeName(path).constData(), &before);

        // On refusal path is empty and problem names both the reason and the path; start is then
        // expected to report NoSafeFolder and not listen.
        const ChannelFolder folder = MakePrivateFolder(path);
        SingleInstance instance;
        // No other instance exists here, so starting on this thread does not wait for anyone.
        const SingleInstance::Outcome outcome = instance.start(folder, { "/a.qpkg" }, shortTimeouts());
        struct stat after
        {
        };
        // lstat must succeed in every row, so a missing folder has been made.
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
        if (problem.isEmpty()) {
            QCOMPARE(folder.path, path);
            QVERIFY(S_ISDIR(after.st_mode));
            // The folder must be a directory with exactly owner read, write and search.
            QCOMPARE(after.st_mode & 0777, 0700u);
            QCOMPARE(outcome, SingleInstance::Outcome::Program);
            QVERIFY(instance.server().isListening());
            return;
        }
        QVERIFY(folder.path.isEmpty());
        QVERIFY2(folder.problem.contains(problem) && folder.problem.contains(path), qPrintable(folder.problem));
        QCOMPARE(outcome, SingleInstance::Outcome::NoSafeFolder);
        QCOMPARE(instance.problem(), folder.problem);
        QVERIFY(!instance.server().isListening());
        // Nothing was changed there, nothing made through it.
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        // The same inode means the planted object was not replaced.
        QCOMPARE(after.st_ino, before.st_ino);
        // outside stays empty, so nothing was created by following a link into it.
        QVERIFY(QDir(outside.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        if (S_ISDIR(after.st_mode))
            QVERIFY(QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }

    // Each row plants a leftover under one of two fixed names inside an accepted folder: the
    // channel socket's name or the start guard's name.
    void leftoversInTheChannelFolderAreReplaced_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Planted>("planted");
        const QString channel = QStringLiteral("channel");
        const QString guard = QStringLiteral("start.lock");
        QTest::newRow("channel: socket of a crashed instance") << channel << Planted::DeadSocket;
        QTest::newRow("channel: regular file") << channel << Planted::File;
        QTest::newRow("channel: link to a file elsewhere") << channel << Planted::LinkToOutsideFile;
        QTest::newRow("channel: FIFO") << channel << Planted::Fifo;
        QTest::newRow("channel: folder with a file") << channel << Planted::FolderWithAFile;
        QTest::newRow("guard: link to a file elsewhere") << guard << Planted::LinkToOutsideFile;
        QTest::newRow("guard: link to nowhere") << guard << Planted::LinkToNowhere;
        QTest::newRow("guard: folder with a file") << guard << Planted::FolderWithAFile;
    }
    void leftoversInTheChannelFolderAreReplaced()
    {
        QFETCH(QString, name);
        QFETCH(Planted, planted);
        QTemporaryDir base;
        QTemporaryDir outside;
        const ChannelFolder folder = MakePrivateFolder(base.filePath(QStringLiteral("channels")));
        QVERIFY2(!folder.path.isEmpty(), qPrintable(folder.problem));
        QVERIFY(plant(planted, folder.path + QLatin1Char('/') + name, outside.path()));

        SingleInstance instance;
        // The leftover must not stop the first start from becoming the program and listening.
        QCOMPARE(instance.start(folder, {}, shortTimeouts()), SingleInstance::Outcome::Program);
        QVERIFY(instance.server().isListening());
        QSignalSpy parameters(&instance.server(), &InstanceServer::parametersReceived);
        // ChannelSocketPath gives the socket inside the folder that the started instance listens
        // on.
        QVERIFY(handOverFromThread(ChannelSocketPath(folder.path), { "/a.qpkg" }).tookOver);
        QCOMPARE(parameters.count(), 1);
        // A link was replaced, not followed.
        if (planted == Planted::LinkToOutsideFile)
            QCOMPARE(contents(outside.filePath(QStringLiteral("secret"))), QByteArray("keep me"));
    }

    void channelFolderIsPrivateToTheUser()
    {
        // A null value means the variable was unset, and the guard below restores it by unsetting
        // it again.
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray savedTemp = qgetenv("TMPDIR");
        // The scope guard restores both variables even when a failed check returns early from the
        // test.
        const auto restore = qScopeGuard([&] {
            const auto put = [](const char* variable, const QByteArray& value) {
                if (value.isNull())
                    qunsetenv(variable);
                else
                    qputenv(variable, value);
            };
            put("XDG_RUNTIME_DIR", savedRuntime);
            put("TMPDIR", savedTemp);
        });
        QTemporaryDir runtime;
        QTemporaryDir temp;
        QVERIFY(runtime.isValid() && temp.isValid());
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        // The fallback name carries the effective user id, so users sharing one temporary folder
        // get different channel folders.
        const QString fallback = temp.filePath(QStringLiteral("Ovrin.Package.Manager-%1").arg(::geteuid()));

        // A runtime folder with only owner permissions is used directly.
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QCOMPARE(ChannelFolderForUser().path, runtime.filePath(QStringLiteral("Ovrin.Package.Manager")));

        // A runtime folder others can enter is not used, nor is a missing one: the temporary folder
        // gets one of its own.
        QFile::setPermissions(runtime.path(), QFile::permissions(runtime.path()) | QFile::ReadOther | QFile::ExeOther);
        // With read and search for others added, the runtime folder is passed over for the
        // fallback.
        QCOMPARE(ChannelFolderForUser().path, fallback);
        qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(ChannelFolderForUser().path, fallback);
        struct stat info;
        // lstat checks the fallback folder itself, not what a link might point to.
        QCOMPARE(::lstat(QFile::encodeName(fallback).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);

        // Its name is known to everyone: one planted there before is refused.
        QVERIFY(QDir(fallback).removeRecursively());
        // A link put at the known fallback name before the lookup makes ChannelFolderForUser
        // refuse it rather than use it.
        QVERIFY(QFile::link(runtime.path(), fallback));
        const ChannelFolder planted = ChannelFolderForUser();
        QVERIFY(planted.path.isEmpty());
        QVERIFY2(planted.problem.contains(QLatin1String("symbolic link")), qPrintable(planted.problem));
    }

    void aLiveInstanceKeepsTheChannel()
    {
        QTemporaryDir base;
        const ChannelFolder folder = MakePrivateFolder(base.filePath(QStringLiteral("channels")));
        // Held in a unique_ptr so the first instance can be ended in the middle of the test.
        auto first = std::make_unique<SingleInstance>();
        QCOMPARE(first->start(folder, {}, shortTimeouts()), SingleInstance::Outcome::Program);
        QSignalSpy parameters(&first->server(), &InstanceServer::parametersReceived);

        SingleInstance second;
        // The second start runs on a worker because the first instance's server answers on this
        // thread.
        QCOMPARE(startFromThread(second, folder, { "/a.qpkg" }, shortTimeouts()), SingleInstance::Outcome::HandedOver);
        QVERIFY(!second.server().isListening());
        QCOMPARE(parameters.count(), 1);
        QCOMPARE(parameters.first().first().toStringList(), QStringList { "/a.qpkg" });
        QVERIFY(first->server().isListening());

        // Once the first has ended, the next start is the program.
        first.reset();
        SingleInstance third;
        QCOMPARE(third.start(folder, { "/b.qpkg" }, shortTimeouts()), SingleInstance::Outcome::Program);
    }

    void aStartWaitsForTheGuardHolderToComeUp()
    {
        QTemporaryDir base;
        const ChannelFolder folder = MakePrivateFolder(base.filePath(QStringLiteral("channels")));
        // Another start has taken the guard and does not listen yet.
        ProcessLock holder(StartGuardPath(folder.path));
        QVERIFY(holder.tryLock());
        InstanceServer server;
        QSignalSpy parameters(&server, &InstanceServer::parametersReceived);
        QTimer::singleShot(200, &server, [&] { QVERIFY(server.listen(ChannelSocketPath(folder.path))); });

        SingleInstance second;
        InstanceStartTimeouts timeouts;
        timeouts.comeUpMs = 10000;
        // comeUpMs of 10000 lets the second start wait for the holder to begin listening and then
        // hand over.
        QCOMPARE(startFromThread(second, folder, { "/a.qpkg" }, timeouts), SingleInstance::Outcome::HandedOver);
        QCOMPARE(parameters.count(), 1);
    }

    void aGuardHolderThatDoesNotAnswerGetsNoRivalAndItsFileOnceItResumes_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::newRow("stopped before it listens") << false;
        QTest::newRow("stopped while it listens") << true;
    }
    // Both rows hold the guard; in one the server already listens but, like the other, cannot
    // answer while this thread is busy.
    void aGuardHolderThatDoesNotAnswerGetsNoRivalAndItsFileOnceItResumes()
    {
        QFETCH(bool, listening);
        QTemporaryDir base;
        const ChannelFolder folder = MakePrivateFolder(base.filePath(QStringLiteral("channels")));
        ProcessLock holder(StartGuardPath(folder.path));
        InstanceServer server;
        QSignalSpy parameters(&server, &InstanceServer::parametersReceived);
        QVERIFY(holder.tryLock());
        if (listening)
            QVERIFY(server.listen(ChannelSocketPath(folder.path)));

        // Started on this thread, which serves nothing meanwhile: the holder is stalled.
        SingleInstance second;
        // Started on this thread, the second start cannot be served, so after its short waits it
        // reports NoAnswer and does not listen in rivalry to the holder.
        QCOMPARE(second.start(folder, { "/a.qpkg" }, shortTimeouts()), SingleInstance::Outcome::NoAnswer);
        QVERIFY(!second.server().isListening());
        // The second start did not take the guard from its holder.
        QVERIFY(holder.isLocked());

        if (!listening)
            return;
        // The holder resumes: what the second start sent reaches it, once.
        QTRY_COMPARE(parameters.count(), 1);
        QCOMPARE(parameters.first().first().toStringList(), QStringList { "/a.qpkg" });
        // The extra wait shows the file is delivered once, not again.
        QTest::qWait(50);
        QCOMPARE(parameters.count(), 1);
    }

    void aChannelThatCannotBeMadeIsAFailureAndLeavesTheGuardFree()
    {
        QTemporaryDir base;
        // Too deep for a local socket's name.
        const ChannelFolder folder = MakePrivateFolder(base.filePath(QString(100, QLatin1Char('f'))));
        QVERIFY2(!folder.path.isEmpty(), qPrintable(folder.problem));
        SingleInstance instance;
        QCOMPARE(instance.start(folder, { "/a.qpkg" }, shortTimeouts()), SingleInstance::Outcome::ChannelFailed);
        QVERIFY2(instance.problem().contains(QLatin1String("too long")), qPrintable(instance.problem()));
        QVERIFY(!instance.server().isListening());
        // Later starts go on as instances of their own rather than wait for this one.
        QVERIFY(!ProcessLock::isHeld(StartGuardPath(folder.path)));
        SingleInstance later;
        // A later start with the same folder also reports ChannelFailed instead of waiting on the
        // guard.
        QCOMPARE(later.start(folder, {}, shortTimeouts()), SingleInstance::Outcome::ChannelFailed);
    }

    void stalledSendersAreDroppedSoOthersGetThrough()
    {
        InstanceServer server;
        // Connections that send nothing whole within the idle timeout are closed.
        server.setIdleTimeout(200);
        QVERIFY(server.listen(uniqueName()));
        QSignalSpy parameters(&server, &InstanceServer::parametersReceived);
        // More than the server takes at once; half of them stop in the middle of a header.
        const QByteArray start = encodeHandOver({ "/stalled.qpkg" }).left(5);
        std::vector<int> stalled;
        // Twenty raw connections: even ones send nothing, odd ones send five bytes of a header.
        for (int i = 0; i < 20; ++i) {
            const int fd = connectRaw(server.fullServerName());
            QVERIFY(fd >= 0);
            stalled.push_back(fd);
            if (i % 2 == 1)
                QCOMPARE(::send(fd, start.constData(), size_t(start.size()), MSG_NOSIGNAL), ssize_t(start.size()));
        }
        // A real sender still gets through while the stalled connections are open.
        QVERIFY(handOverFromThread(server.fullServerName(), { "/a.qpkg" }).tookOver);
        QCOMPARE(parameters.count(), 1);
        for (const int fd : stalled) {
            QByteArray received;
            const bool closed = readUntilClosed(fd, received);
            ::close(fd);
            QVERIFY(closed);
            // Nothing whole was sent, so the server closes each stalled connection without any
            // answer.
            QVERIFY(received.isEmpty());
        }
    }
    void startsAtTheSameMomentMakeOneProgramWithEveryFile()
    {
        // The helper program is expected beside the test binary and writes lines to the file named
        // by PM_STARTER_TRACE.
        const QString starter = QCoreApplication::applicationDirPath() + QStringLiteral("/instance_starter");
        QVERIFY2(QFileInfo(starter).isExecutable(), qPrintable(starter));
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        // The runtime folder is made owner-only so the starters use it for their channel folder.
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString trace = runtime.filePath(QStringLiteral("trace"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("PM_STARTER_TRACE"), trace);

        // Each round's starts are started together; every one but the program hands its file over and ends.
        const auto race = [&](const QString& round, int count, std::unique_ptr<QProcess>& program) {
            QFile::remove(trace);
            std::vector<std::unique_ptr<QProcess>> starts;
            // The sorted trace must hold one "program" line plus one line per file, each exactly
            // once.
            QStringList expected { QStringLiteral("program") };
            for (int i = 0; i < count; ++i) {
                expected.append(QStringLiteral("/%1/file-%2.qpkg").arg(round).arg(i));
                starts.push_back(std::make_unique<QProcess>());
                starts.back()->setProcessEnvironment(environment);
                starts.back()->setProcessChannelMode(QProcess::ForwardedChannels);
            }
            // Every process is configured first and then launched in a tight loop, so the starts
            // overlap as closely as possible.
            for (int i = 0; i < count; ++i)
                starts[size_t(i)]->start(starter, { expected[i + 1] });
            // remainingProgram picks the process that is still running.
            program = fixtures::remainingProgram(starts);
            QVERIFY(program);
            const auto traced = [&] {
                QStringList lines = QString::fromUtf8(contents(trace)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                lines.sort();
                return lines;
            };
            expected.sort();
            // The test waits until enough lines arrive, then 50 ms more so that a duplicate or
            // extra line would show in the exact comparison.
            QVERIFY(QTest::qWaitFor([&] { return traced().size() >= expected.size(); }, 30000));
            QTest::qWait(50);
            QCOMPARE(traced(), expected);
            QCOMPARE(program->state(), QProcess::Running);
        };
        // The program is killed and never exits normally, so its socket file stays behind.
        const auto end = [](std::unique_ptr<QProcess>& process) {
            if (process) {
                process->kill();
                process->waitForFinished(10000);
            }
        };

        std::unique_ptr<QProcess> first;
        race(QStringLiteral("together"), 10, first);
        const QString socket = ChannelSocketPath(runtime.filePath(QStringLiteral("Ovrin.Package.Manager")));
        end(first);
        // A failed check inside race only returns from the lambda, so the test checks for failure
        // before the second round.
        if (QTest::currentTestFailed())
            return;
        // The killed program left its socket behind; the next starts take over from it.
        QVERIFY(QFileInfo(socket).exists());
        std::unique_ptr<QProcess> second;
        // The second round must take over the dead socket that the killed program left.
        race(QStringLiteral("after a kill"), 3, second);
        end(second);
    }
};

// Runs the tests under a QCoreApplication, which needs no display.
QTEST_GUILESS_MAIN(TestInstanceChannel)
#include "tst_instancechannel.moc"
