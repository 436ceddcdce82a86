/*
 * Tests ByteCursor's little-endian reads at and past the end, its zero-terminated strings,
 * decodeAnsi and readLibraryFile.
 */
#include "readers/libraries/LibraryBytes.h"

#include <QTemporaryDir>
#include <QtTest>

class TestLibraryBytes : public QObject
{
    Q_OBJECT

private slots:
    void fieldsCutByTheEndReadAsZerosAndThePositionStops()
    {
        const std::uint8_t data[] = { 0x01, 0x02, 0x03 };
        ByteCursor cursor(data, sizeof data);
        QCOMPARE(cursor.u16(), std::uint16_t(0x0201));
        // Only 0x03 is left at offset 2; the three missing bytes read as zero and the position
        // stops at 3, not 6.
        QCOMPARE(cursor.u32(), std::uint32_t(0x03));
        QCOMPARE(cursor.pos(), std::uint64_t(3));
        QVERIFY(cursor.atEnd());
        QCOMPARE(cursor.u8(), std::uint8_t(0));
        // A seek past the end leaves the position at the end; seek(1) then reads 0x02, 0x03 and
        // two zero bytes.
        cursor.seek(0xFFFFFFFFull);
        QCOMPARE(cursor.pos(), std::uint64_t(3));
        cursor.seek(1);
        QCOMPARE(cursor.s32(), std::int32_t(0x0302));
    }

    void zeroTerminatedStrings()
    {
        const std::uint8_t data[] = { 'A', 0x80, 0, 0, 'B', 'C' };
        ByteCursor cursor(data, sizeof data);
        QString text;
        QVERIFY(cursor.zstring(text));
        QCOMPARE(text, QString::fromUtf8("A\u20AC"));
        // The zero at offset 3 ends an empty string, which still counts as read; "BC" has no
        // terminator, so the next read fails at the end.
        QVERIFY(cursor.zstring(text));
        QVERIFY(text.isEmpty());
        QVERIFY(!cursor.zstring(text));
        QVERIFY(cursor.atEnd());
    }

    void ansiDecoding()
    {
        const std::uint8_t data[] = { 'a', 0x81, 0x9F, 0xA0, 0xE9 };
        QCOMPARE(decodeAnsi(data, sizeof data), QString::fromUtf8("a\u0081\u0178\u00A0\u00E9"));
    }

    void wholeFileReads()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Starts with one element, 9, to show that a failed read empties the vector.
        std::vector<std::uint8_t> bytes { 9 };
        QString message;
        QVERIFY(!readLibraryFile(dir.filePath("missing.qcl"), bytes, &message));
        QVERIFY(bytes.empty());
        QVERIFY(message.contains("not found"));
        QVERIFY(!readLibraryFile(dir.path(), bytes, &message));

        QFile file(dir.filePath("a.qcl"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("QCL\0x", 5);
        file.close();
        QVERIFY(readLibraryFile(file.fileName(), bytes));
        QCOMPARE(bytes.size(), std::size_t(5));
        QCOMPARE(bytes[4], std::uint8_t('x'));
    }
};

QTEST_GUILESS_MAIN(TestLibraryBytes)
#include "tst_librarybytes.moc"
