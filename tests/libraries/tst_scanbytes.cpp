#include "readers/libraries/ScanBytes.h"

#include <QtTest>

using namespace ScanBytes;

// The name scan's byte steps, vector and portable builds alike (this file is built both ways): the ends of a
// record's two texts wherever they lie in the data, the ASCII test of a name, and the confirmation of a guess.
class TestScanBytes : public QObject
{
    Q_OBJECT

private slots:
    void textEnds_data()
    {
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<int>("text2Length");
        QTest::addColumn<int>("after");
        for (int name : { 0, 1, 7, 8, 14, 15, 16, 17, 29, 30, 31, 40 }) {
            for (int text2 : { 0, 1, 9 }) {
                // Bytes after the texts: none (the texts end the data), a few, plenty.
                for (int after : { 0, 3, 32 })
                    QTest::addRow("name %d, second %d, %d after", name, text2, after) << name << text2 << after;
            }
        }
    }
    void textEnds()
    {
        QFETCH(int, nameLength);
        QFETCH(int, text2Length);
        QFETCH(int, after);
        QByteArray data
            = "xy" + QByteArray(nameLength, 'N') + '\0' + QByteArray(text2Length, 'T') + '\0' + QByteArray(after, 'z');
        const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
        const auto size = uint64_t(data.size());
        const uint64_t end = uint64_t(2 + nameLength + 1 + text2Length + 1);

        uint64_t pos = 2;
        uint32_t length = 99;
        QVERIFY(scanTexts(bytes, size, pos, length));
        QCOMPARE(length, uint32_t(nameLength));
        QCOMPARE(pos, end);

        pos = 2;
        QVERIFY(scanText(bytes, size, pos, length));
        QCOMPARE(pos, uint64_t(2 + nameLength + 1));
        QVERIFY(skipText(bytes, size, pos));
        QCOMPARE(pos, end);

        // Where a one-look step answers, it answers alike.
        for (const auto& [window, step] : { std::pair { ShortTextsWindow, &scanShortTexts },
                 std::pair { TextsWindow, &scanWindowTexts } }) {
            if (size - 2 < window)
                continue;
            pos = 2;
            length = 99;
            if (step(bytes + 2, pos, length)) {
                QCOMPARE(length, uint32_t(nameLength));
                QCOMPARE(pos, end);
            } else {
                QVERIFY(nameLength + text2Length + 2 > int(window));
                QCOMPARE(pos, uint64_t(2));
            }
        }

        // Cut before the second text's end: no texts, and the position at the end of the data.
        const QByteArray cut = data.left(qsizetype(end - 1));
        pos = 2;
        QVERIFY(!scanTexts(reinterpret_cast<const uint8_t*>(cut.constData()), uint64_t(cut.size()), pos, length));
        QCOMPARE(pos, uint64_t(cut.size()));
    }

    void asciiNames_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("highAt");
        QTest::addColumn<int>("available");
        for (int length : { 0, 1, 5, 15, 16, 17, 30 }) {
            for (int highAt : { -1, 0, length / 2, length - 1, length }) {
                if (highAt < -1 || (length == 0 && highAt == length - 1))
                    continue;
                for (int available : { length, length + 16 })
                    QTest::addRow("%d bytes, high byte at %d, %d readable", length, highAt, available)
                        << length << highAt << available;
            }
        }
    }
    void asciiNames()
    {
        QFETCH(int, length);
        QFETCH(int, highAt);
        QFETCH(int, available);
        QByteArray data(std::max(available, length + 1), 'a');
        if (highAt >= 0)
            data[highAt] = char(0xE9);
        // A byte past the name never counts, even where it is read.
        const bool expected = highAt < 0 || highAt >= length;
        QCOMPARE(isAscii(reinterpret_cast<const uint8_t*>(data.constData()), uint32_t(length), uint64_t(available)),
            expected);
    }

    void guessesConfirmed()
    {
        uint32_t misses = 0;
        QCOMPARE(confirmed(40, 40, misses), uint64_t(40));
        QCOMPARE(misses, 0u);
        QCOMPARE(confirmed(40, 44, misses), uint64_t(40));
        QCOMPARE(misses, 1u);
        QCOMPARE(confirmed(44, 40, misses), uint64_t(44));
        QCOMPARE(misses, 2u);
    }
};

QTEST_GUILESS_MAIN(TestScanBytes)
#include "tst_scanbytes.moc"
