#include "platform/InstanceChannel.h"
#include "platform/InstanceMessage.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace InstanceMessage;

namespace {

QByteArray header(quint32 kind, quint32 tag, quint32 length)
{
    QByteArray bytes(12, '\0');
    qToLittleEndian(kind, bytes.data());
    qToLittleEndian(tag, bytes.data() + 4);
    qToLittleEndian(length, bytes.data() + 8);
    return bytes;
}

// Runs the blocking second-start side on its own thread while this thread serves the events.
HandOverResult handOverFromThread(const QString& name, const QStringList& parameters)
{
    HandOverResult result;
    std::atomic<bool> done = false;
    std::thread client([&] {
        result = HandOverToInstance(name, parameters, { 1000, 3000 });
        done = true;
    });
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, 10000);
    client.join();
    if (!finished)
        qWarning("the hand-over did not finish");
    return result;
}

// A sender speaking the wire format directly, non-blocking so this thread can serve the server meanwhile.
int connectRaw(const QString& name)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(name);
    memcpy(address.sun_path, path.constData(), qMin(size_t(path.size()), sizeof(address.sun_path) - 1));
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

} // namespace

class TestInstanceChannel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_serial = 0;

    QString uniqueName() { return m_dir.filePath(QStringLiteral("channel-%1").arg(++m_serial)); }

private slots:
    void parameterBlockIsEachTextWithANulThenAFinalNul_data()
    {
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QByteArray>("block");
        QTest::newRow("none") << QStringList() << QByteArray("\0", 1);
        QTest::newRow("one") << QStringList { "a" } << QByteArray("a\0\0", 3);
        QTest::newRow("three: total length plus four")
            << QStringList { "a", "bc", "def" } << QByteArray("a\0bc\0def\0\0", 10);
        QTest::newRow("empty text kept") << QStringList { "a", "", "b" } << QByteArray("a\0\0b\0\0", 6);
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
        QCOMPARE(decodeParameters(block), parameters);
    }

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
        QTest::newRow("hand-over") << handOver << complete << handOver.size() << KindHandOver << HandOverTag
                                   << QStringList { "/a.qpkg", "b" };
        QTest::newRow("come to front") << encodeComeToFront() << complete << qsizetype(12) << KindComeToFront << 0u
                                       << QStringList();
        QTest::newRow("two frames: the first") << handOver + encodeComeToFront() << complete << handOver.size()
                                               << KindHandOver << HandOverTag << QStringList { "/a.qpkg", "b" };
        QTest::newRow("other tag is decoded, for the server to refuse")
            << encodeHandOver({ "x" }, 0x12345678u) << complete << qsizetype(15) << KindHandOver << 0x12345678u
            << QStringList { "x" };
        QTest::newRow("empty") << QByteArray() << incomplete << qsizetype(0) << 0u << 0u << QStringList();
        QTest::newRow("header cut") << handOver.left(11) << incomplete << qsizetype(0) << 0u << 0u << QStringList();
        QTest::newRow("payload cut") << handOver.chopped(1) << incomplete << qsizetype(0) << 0u << 0u << QStringList();
        QTest::newRow("unknown kind") << header(0x4B, HandOverTag, 0) << invalid << qsizetype(0) << 0u << 0u
                                      << QStringList();
        QTest::newRow("one byte over the limit") << header(KindHandOver, HandOverTag, MaxPayload + 1) << invalid
                                                 << qsizetype(0) << 0u << 0u << QStringList();
        QTest::newRow("length 4 GiB") << header(KindHandOver, HandOverTag, 0xFFFFFFFFu) << invalid << qsizetype(0) << 0u
                                      << 0u << QStringList();
        QTest::newRow("come to front with a payload")
            << header(KindComeToFront, 0, 1) + "x" << invalid << qsizetype(0) << 0u << 0u << QStringList();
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
        qsizetype used = -1;
        QCOMPARE(int(decodeFrame(bytes, frame, used)), status);
        QCOMPARE(used, consumed);
        if (status == int(DecodeStatus::Complete)) {
            QCOMPARE(frame.kind, kind);
            QCOMPARE(frame.tag, tag);
            QCOMPARE(frame.parameters, parameters);
        }
    }

    void parametersAboveTheLimitAreNotEncoded()
    {
        const QString big(int(MaxPayload), QLatin1Char('x'));
        QVERIFY(encodeHandOver({ big }).isEmpty());
        QCOMPARE(encodeHandOver({ big.left(int(MaxPayload) - 2) }).size(), qsizetype(12 + MaxPayload));
    }

    void answerIsOneLittleEndianWord()
    {
        QCOMPARE(encodeAnswer(AnswerAccepted), QByteArray("\1\0\0\0", 4));
        QCOMPARE(decodeAnswer(QByteArray("\1\0\0\0", 4)), AnswerAccepted);
        QCOMPARE(decodeAnswer(QByteArray("\1\0", 2)), AnswerRefused);
    }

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
        InstanceServer server;
        QStringList offered;
        server.setAcceptFunction([&](const QStringList& parameters) {
            offered = parameters;
            return true;
        });
        QVERIFY2(server.listen(uniqueName()), qPrintable(server.errorString()));
        QList<QString> order;
        QStringList received;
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
        const QStringList expected { "/p/one.qpkg", QDir::current().absoluteFilePath("relative.qpkg"),
            QDir::current().absoluteFilePath("three") };
        QCOMPARE(offered, expected);
        QVERIFY(QTest::qWaitFor([&] { return order.size() == 2; }, 5000));
        QCOMPARE(order, QList<QString>({ "parameters", "front" }));
        QCOMPARE(received, expected);
    }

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
        QTest::qWait(50);
        QCOMPARE(parameters.count(), 0);
        QCOMPARE(front.count(), 0);
    }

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
        const HandOverResult result = HandOverToInstance(uniqueName(), { "/a.qpkg" }, { 200, 200 });
        QVERIFY(!result.instanceFound);
        QVERIFY(!result.tookOver);
    }

    void socketLeftByACrashedInstanceIsTakenOver()
    {
        const QString name = uniqueName();
        // A bound socket whose owner is gone, as a crash leaves it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(name);
        QVERIFY(size_t(path.size()) < sizeof(address.sun_path));
        memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
        QVERIFY(QFileInfo::exists(name));

        InstanceServer server;
        QVERIFY2(server.listen(name), qPrintable(server.errorString()));
        QVERIFY(handOverFromThread(name, { "/a.qpkg" }).tookOver);
    }

    void aLiveInstanceKeepsItsName()
    {
        const QString name = uniqueName();
        InstanceServer first;
        QVERIFY(first.listen(name));
        InstanceServer second;
        QVERIFY(!second.listen(name));
        QVERIFY(!second.errorString().isEmpty());
        QVERIFY(first.isListening());
        QVERIFY(handOverFromThread(name, { "/a.qpkg" }).tookOver);
    }

    void socketIsReachableOnlyByItsUser()
    {
        InstanceServer server;
        QVERIFY(server.listen(uniqueName()));
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(server.fullServerName()).constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        QCOMPARE(info.st_mode & 077, 0u);
    }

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
        if (dropped) {
            QVERIFY(QTest::qWaitFor([&] { return hostile.state() == QLocalSocket::UnconnectedState; }, 5000));
        } else {
            QVERIFY(QTest::qWaitFor([&] { return hostile.bytesAvailable() >= 4; }, 5000));
            QCOMPARE(decodeAnswer(hostile.readAll()), AnswerRefused);
        }
        QCOMPARE(parameters.count(), 0);

        QVERIFY(handOverFromThread(server.fullServerName(), { "/a.qpkg" }).tookOver);
        QCOMPARE(parameters.count(), 1);
    }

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
        QCOMPARE(::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL), ssize_t(bytes.size()));
        // Done writing, still reading: the server must answer what was whole and then close.
        ::shutdown(fd, SHUT_WR);
        QByteArray received;
        const bool closed = readUntilClosed(fd, received);
        ::close(fd);
        QVERIFY(closed);
        QCOMPARE(received, answers);
        QCOMPARE(parameters.count(), handOvers);
        QCOMPARE(front.count(), fronts);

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
                const ssize_t n = ::send(fd, frames.constData(), size_t(frames.size()), MSG_NOSIGNAL);
                return n < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
            },
            8000);
        ::close(fd);
        QVERIFY(refused);
        QVERIFY(parameters.count() > 0);

        QVERIFY(handOverFromThread(server.fullServerName(), { "/b.qpkg" }).tookOver);
        QCOMPARE(parameters.last().first().toStringList(), QStringList { "/b.qpkg" });
    }

    void aFileThatIsNotASocketIsLeftAlone()
    {
        const QString name = uniqueName();
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
        file.close();

        InstanceServer server;
        QVERIFY(!server.listen(name));
        QVERIFY(!server.errorString().isEmpty());
        QVERIFY(!server.isListening());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep me"));
    }

    void nameTooLongForASocketIsAClearError()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString name = dir.filePath(QString(120, QLatin1Char('n')));
        InstanceServer server;
        QVERIFY(!server.listen(name));
        QVERIFY2(server.errorString().contains(QLatin1String("too long")), qPrintable(server.errorString()));
        // Nothing was made under a shortened name.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 0);
        QVERIFY(!HandOverToInstance(name, { "/a.qpkg" }, { 200, 200 }).instanceFound);
    }

    void closingRemovesOnlyItsOwnSocket()
    {
        const QString name = uniqueName();
        InstanceServer first;
        QVERIFY(first.listen(name));
        first.close();
        QVERIFY(!QFileInfo::exists(name));
        QVERIFY(!first.isListening());

        // A later instance took the name over: an older server closing must not take it away.
        InstanceServer older;
        QVERIFY(older.listen(name));
        QVERIFY(QFile::remove(name));
        InstanceServer newer;
        QVERIFY(newer.listen(name));
        older.close();
        QVERIFY(QFileInfo::exists(name));
        QVERIFY(handOverFromThread(name, { "/a.qpkg" }).tookOver);
    }

    void serverNameIsInAPrivateFolderOfTheUser()
    {
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray savedTemp = qgetenv("TMPDIR");

        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QCOMPARE(InstanceServerName(), runtime.filePath(QStringLiteral("Ovrin.Package.Manager")));

        // A runtime folder others can enter is not used; the fallback folder is made private.
        QFile::setPermissions(runtime.path(), QFile::permissions(runtime.path()) | QFile::ReadOther | QFile::ExeOther);
        QTemporaryDir temp;
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        const QString name = InstanceServerName();
        QVERIFY2(name.startsWith(temp.path() + "/Ovrin.Package.Manager-"), qPrintable(name));
        struct stat info;
        QCOMPARE(::lstat(QFile::encodeName(QFileInfo(name).path()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);

        const auto restore = [](const char* variable, const QByteArray& value) {
            if (value.isNull())
                qunsetenv(variable);
            else
                qputenv(variable, value);
        };
        restore("XDG_RUNTIME_DIR", savedRuntime);
        restore("TMPDIR", savedTemp);
    }
};

QTEST_GUILESS_MAIN(TestInstanceChannel)
#include "tst_instancechannel.moc"
