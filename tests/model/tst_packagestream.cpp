/*
 * Tests the package stream layer: Windows-1252 text conversion, PackageInput reading items from a
 * QBuffer laid out by QpkgBuilder, and PackageOutput writing items and stored files. Input tests
 * check that any count, length or size running past the end of the buffer throws PackageFileError
 * instead of yielding data. Output tests compare the written bytes with the same layout built by
 * QpkgBuilder. They also drive a device that fails partway, and expect the thrown message to name
 * the errno cause, or the device's own error text when errno is 0.
 */
#include "fixtures/QpkgBuilder.h"
#include "model/PackageStream.h"
#include "model/Windows1252.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>

using fixtures::QpkgBuilder;

namespace {

// A device with room for a few bytes that then fails as a file on a full disk does under Qt: the
// write that crosses the end stores what fits and reports it with the cause only in errno, the next
// one fails; Qt's own text says nothing.
class FullDevice : public QIODevice
{
public:
    // room is how many bytes the device accepts in total before it fails; error is the errno set
    // on the first shortfall; text, when not empty, replaces the device's error string at that
    // moment.
    FullDevice(qint64 room, int error, const QString& text)
        : m_room(room)
        , m_error(error)
        , m_text(text)
    {
        // QIODevice::write refuses to call writeData on a device that is not open, so the device
        // opens itself to be usable straight after construction.
        open(QIODevice::WriteOnly);
    }

protected:
    // Reads always fail, since the device only ever stands in for an output file.
    qint64 readData(char*, qint64) override { return -1; }
    // With room 6, a first 4-byte write fits and leaves 2. A later write of 4 or more bytes stores
    // 2, sets errno and returns 2. Every write after that stores nothing and returns -1. A room of
    // 0 makes the very first write return -1.
    qint64 writeData(const char*, qint64 size) override
    {
        const qint64 stored = qMin(size, m_room);
        m_room -= stored;
        if (stored == size)
            return size;
        // errno is set only on a shortfall, so writes that fit leave errno as it was.
        errno = m_error;
        if (!m_text.isEmpty())
            setErrorString(m_text);
        // A partial count is returned rather than -1; the "inside a write" rows expect
        // PackageOutput to treat that short count as a failure too.
        return stored > 0 ? stored : -1;
    }

private:
    // Only shrinks, and never below 0, because stored is at most m_room.
    qint64 m_room;
    int m_error;
    QString m_text;
};

} // namespace

// Each private slot is one Qt Test case; a slot ending in _data fills the rows that the slot of
// the same name without the suffix runs once per row.
class TestPackageStream : public QObject
{
    Q_OBJECT

private slots:
    void everyByteSurvivesDecodeAndEncode()
    {
        QByteArray all;
        // Byte i is stored at index i, so the checks below can index the decoded text by byte
        // value.
        for (int i = 0; i < 256; ++i)
            all.append(char(i));
        const QString text = Windows1252::decode(all);
        QCOMPARE(text.size(), 256);
        // 0x80 becomes the euro sign, 0x81, which Windows-1252 leaves unassigned, passes through
        // as U+0081, and 0x9F becomes U+0178, so all 256 bytes give distinct characters and
        // encoding gives every byte back.
        QCOMPARE(text.at(0x80), QChar(0x20AC));
        QCOMPARE(text.at(0x81), QChar(0x81));
        QCOMPARE(text.at(0x9F), QChar(0x178));
        // Starts false so the check below proves that encode sets the flag to true.
        bool lossless = false;
        QCOMPARE(Windows1252::encode(text, &lossless), all);
        QVERIFY(lossless);
    }

    void unmappableCharactersBecomeOneQuestionMarkEach_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("lossless");
        QTest::newRow("ascii") << QStringLiteral("abc") << QByteArray("abc") << true;
        QTest::newRow("latin and euro") << QStringLiteral("Müller €") << QByteArray("M\xFCller \x80") << true;
        // Each character with no Windows-1252 byte becomes '?', while the euro sign after it still
        // maps to 0x80.
        QTest::newRow("cyrillic") << QStringLiteral("aж€") << QByteArray("a?\x80") << false;
        // A character outside the BMP takes two UTF-16 units, but must still give one '?', not
        // two.
        QTest::newRow("outside the BMP") << QString::fromUtf8("x\xF0\x9F\x98\x80y") << QByteArray("x?y") << false;
    }

    void unmappableCharactersBecomeOneQuestionMarkEach()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, lossless);
        // Starts opposite to the expected value, so the comparison below passes only if encode
        // writes the flag in both directions.
        bool fitted = !lossless;
        QCOMPARE(Windows1252::encode(text, &fitted), bytes);
        QCOMPARE(fitted, lossless);
    }

    void readsItemsAndTreatsNegativeCountsAsNone()
    {
        // Items in order: count -5, text length -1 with no bytes after it, a text, then an int64;
        // nothing else follows.
        QByteArray bytes = QpkgBuilder().int32(-5).int32(-1).rawString("M\xFCller").int64(0x0102030405060708LL).bytes();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        PackageInput in(buffer);
        // A negative count reads as 0 items.
        QCOMPARE(in.readCount(), 0);
        QCOMPARE(in.readString(), QString()); // a negative length is an empty text
        QCOMPARE(in.readString(), QStringLiteral("Müller"));
        QCOMPARE(in.readInt64(), 0x0102030405060708LL);
        // Nothing is left, so each negative field used up only its own four bytes.
        QCOMPARE(in.remaining(), 0);
        // Reading past the end throws rather than returning a zero byte.
        QVERIFY_THROWS_EXCEPTION(PackageFileError, in.readByte());
    }

    void refusesLengthsBeyondTheEnd_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Claims about 2 GiB of text with only 3 bytes left.
        QTest::newRow("huge text") << QpkgBuilder().int32(0x7FFFFFFF).raw("abc").bytes();
        // Claims 4 bytes with only 3 left, one byte short.
        QTest::newRow("text one byte short") << QpkgBuilder().int32(4).raw("abc").bytes();
        // Only two bytes where a 4-byte length is needed.
        QTest::newRow("half a length") << QByteArray("\x01\x00", 2);
    }

    void refusesLengthsBeyondTheEnd()
    {
        QFETCH(QByteArray, bytes);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        PackageInput in(buffer);
        QVERIFY_THROWS_EXCEPTION(PackageFileError, in.readString());
    }

    void copiesStoredFilesInChunksAndRefusesSizesBeyondTheEnd()
    {
        QTemporaryDir dir;
        // 700 KiB plus 13 bytes, so the copy ends with a partial chunk; the pattern i * 7 makes a
        // dropped, repeated or shifted chunk show up in the comparison.
        QByteArray content(700 * 1024 + 13, Qt::Uninitialized);
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char(i * 7);
        // After the stored file comes a size of 2^40 followed by only 2 bytes.
        QByteArray bytes = QpkgBuilder().storedFile(content).int64(1LL << 40).raw("xy").bytes();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        PackageInput in(buffer);

        QFile target(dir.filePath("a"));
        QVERIFY(target.open(QIODevice::WriteOnly));
        in.copyBytes(target, in.readStoredFileSize());
        target.close();
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), content);
        target.close();

        // The second size is checked against the 2 bytes left and refused.
        QVERIFY_THROWS_EXCEPTION(PackageFileError, in.readStoredFileSize());
    }

    void writesLittleEndianItemsAndStoredFiles()
    {
        QTemporaryDir dir;
        QVERIFY(QpkgBuilder::writeFile(dir.filePath("f"), "hello"));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        PackageOutput out(buffer);
        out.writeInt32(-2);
        // writeString returns true when every character fits in Windows-1252.
        QVERIFY(out.writeString(QStringLiteral("€")));
        // Returns false for a character with no Windows-1252 byte, yet still writes it as '?', as
        // the comparison below shows.
        QVERIFY(!out.writeString(QStringLiteral("ж")));
        out.writeStoredFile(dir.filePath("f"));
        // The failed call on a missing file leaves nothing in the output, since the comparison
        // below finds no extra bytes.
        QVERIFY_THROWS_EXCEPTION(PackageFileError, out.writeStoredFile(dir.filePath("missing")));
        QCOMPARE(bytes, QpkgBuilder().int32(-2).rawString("\x80").rawString("?").storedFile("hello").bytes());
        // bytesWritten counts every byte put on the device, stored files included.
        QCOMPARE(out.bytesWritten(), bytes.size());
    }

    void aFailedWriteNamesItsCause_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("deviceText");
        QTest::addColumn<QString>("cause");
        // Room 6 lets the 4-byte int32 through, so the failure comes inside writeString; room 0
        // makes the int32 itself fail.
        QTest::newRow("disk full inside a write")
            << qint64(6) << ENOSPC << QString() << QString::fromLocal8Bit(std::strerror(ENOSPC));
        QTest::newRow("disk full at a write")
            << qint64(0) << ENOSPC << QString() << QString::fromLocal8Bit(std::strerror(ENOSPC));
        QTest::newRow("file size limit") << qint64(6) << EFBIG << QString()
                                         << QString::fromLocal8Bit(std::strerror(EFBIG));
        QTest::newRow("quota") << qint64(6) << EDQUOT << QString() << QString::fromLocal8Bit(std::strerror(EDQUOT));
        QTest::newRow("device error") << qint64(0) << EIO << QString() << QString::fromLocal8Bit(std::strerror(EIO));
        // With errno 0 there is no system text, so the message must fall back to the device's own
        // error string.
        QTest::newRow("no system cause") << qint64(0) << 0 << QStringLiteral("Medium removed")
                                         << QStringLiteral("Medium removed");
    }
    void aFailedWriteNamesItsCause()
    {
        QFETCH(qint64, room);
        QFETCH(int, error);
        QFETCH(QString, deviceText);
        QFETCH(QString, cause);
        FullDevice device(room, error, deviceText);
        PackageOutput out(device);
        try {
            out.writeInt32(1);
            out.writeString(QStringLiteral("a longer text"));
            // Reached only when neither write threw.
            QFAIL("the write went through");
        } catch (const PackageFileError& e) {
            // The message is a fixed prefix followed by the strerror text of errno, or by the
            // device's text when errno gives none.
            QCOMPARE(e.message(), QStringLiteral("Cannot write the package file: ") + cause);
        }
    }
};

// Creates a QCoreApplication-based main, so the test runs without a display; the .moc include
// below is needed because the Q_OBJECT class lives in this .cpp.
QTEST_GUILESS_MAIN(TestPackageStream)
#include "tst_packagestream.moc"
