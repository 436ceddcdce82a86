/*
 * Runs the same seeded random keys into one FlatIdMap and into a fresh std::map each round. It
 * compares every try_emplace, then the size, a lookup of each stored key, and the presence of 200
 * random 64-bit keys.
 */
#include "readers/libraries/FlatIdMap.h"

#include <QRandomGenerator>
#include <QtTest>
#include <map>

// The scan's hash map against std::map: keys of every sign and width, through growth and through many
// emptyings of one map, which must forget everything each time.
class TestFlatIdMap : public QObject
{
    Q_OBJECT

private slots:
    void behavesAsAMap_data()
    {
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<bool>("wide");
        QTest::newRow("none") << 0 << 3 << false;
        QTest::newRow("one") << 1 << 3 << false;
        QTest::newRow("up to the first growth") << 9 << 5 << false;
        QTest::newRow("many, emptied often") << 3000 << 40 << false;
        QTest::newRow("64-bit keys") << 2000 << 4 << true;
    }
    void behavesAsAMap()
    {
        QFETCH(int, keys);
        QFETCH(int, rounds);
        QFETCH(bool, wide);
        // The seed comes from the row, so each row replays the same keys; for "one" it is 1 * 31 +
        // 3 = 34.
        QRandomGenerator random(uint32_t(keys * 31 + rounds));
        FlatIdMap<int64_t, int32_t> map;
        for (int round = 0; round < rounds; ++round) {
            std::map<int64_t, int32_t> expected;
            // Cleared at the start of every round, the first included, so each later round checks
            // that nothing from the previous round survives.
            map.clear();
            QVERIFY(map.empty());
            for (int k = 0; k < keys; ++k) {
                // Small ids repeat, as files repeat them; the rest spread over the key's range.
                const int64_t key = random.bounded(3) == 0 ? int64_t(random.bounded(-8, 8))
                    : wide                                 ? int64_t(random.generate64())
                                                           : int64_t(int32_t(random.generate()));
                const auto value = int32_t(random.generate());
                // On a repeated key both maps keep the first value, so the slot must hold the
                // stored value, not the new one.
                const auto [slot, added] = map.try_emplace(key, value);
                const auto [it, expectedAdded] = expected.try_emplace(key, value);
                QCOMPARE(added, expectedAdded);
                QCOMPARE(*slot, it->second);
            }
            QCOMPARE(map.size(), expected.size());
            for (const auto& [key, value] : expected) {
                const int32_t* found = map.find(key);
                QVERIFY(found);
                QCOMPARE(*found, value);
            }
            // Random 64-bit keys are mostly absent, so this mainly checks that misses agree.
            for (int k = 0; k < 200; ++k) {
                const auto key = int64_t(random.generate64());
                QCOMPARE(map.contains(key), expected.count(key) > 0);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestFlatIdMap)
#include "tst_flatidmap.moc"
