/*
 * Tests TMcuInfoAbstract's range splitting and space handling through Probe, the free-byte
 * tracking of TRamRange, and ValidAddressMap. SplitRamRange cuts an inclusive min..max into pieces
 * of at most 256 bytes, counted from min, each with a free map of its length. SetCurrentSpace
 * selects a space by index, and GetSpaceSize sums the lengths in 32 bits, so large totals wrap.
 */
#include "readers/devices/McuInfoAbstract.h"
#include "readers/devices/ValidAddressMap.h"

#include <QtTest>

using Bounds = QList<QPair<qint64, qint64>>;

namespace {

// Opens the shared splitting and space operations to the test; reads no file.
class Probe : public TMcuInfoAbstract
{
public:
    // Registers the probe's own list as space 0, so SetCurrentSpace(0) and the allocation calls
    // work on it.
    Probe() { Spaces[0] = &space; }
    bool LoadFromFile(const QString& fileName) override { return RunLoad(fileName); }
    // Parsing does nothing, so a load never adds ranges.
    void ParseDocument(const XmlNode&) override { }
    using TMcuInfoAbstract::SetCurrentSpace;
    using TMcuInfoAbstract::SplitRamRange;

    TArrRamRanges space;
};

// Flattens a space into (min, max) pairs so that QCOMPARE can print a difference.
Bounds bounds(const TArrRamRanges& space)
{
    Bounds result;
    for (const TRamRange& r : space)
        result.append({ r.GetMin(), r.GetMax() });
    return result;
}

} // namespace

class TestRanges : public QObject
{
    Q_OBJECT

private slots:
    void splitsIntoPieces_data()
    {
        QTest::addColumn<qint64>("min");
        QTest::addColumn<qint64>("max");
        QTest::addColumn<Bounds>("pieces");
        QTest::newRow("256 bytes stay whole") << qint64(0) << qint64(255) << Bounds { { 0, 255 } };
        QTest::newRow("257 bytes") << qint64(0) << qint64(256) << Bounds { { 0, 255 }, { 256, 256 } };
        QTest::newRow("one byte") << qint64(0x10) << qint64(0x10) << Bounds { { 0x10, 0x10 } };
        // Pieces start at 0x60 + k * 0x100, not at 256-byte boundaries. The 0x400 bytes give four
        // pieces.
        QTest::newRow("aligned to Min") << qint64(
            0x60) << qint64(0x45F) << Bounds { { 0x60, 0x15F }, { 0x160, 0x25F }, { 0x260, 0x35F }, { 0x360, 0x45F } };
        // When min exceeds max, the range is stored as one piece as given.
        QTest::newRow("inverted stays whole") << qint64(0x100) << qint64(0) << Bounds { { 0x100, 0 } };
        // 2^31 bytes is negative on 32 bits, so it is not cut, as the stored sizes read it.
        QTest::newRow("length wraps on 32 bits") << qint64(0) << qint64(0x7FFFFFFF) << Bounds { { 0, 0x7FFFFFFF } };
    }

    void splitsIntoPieces()
    {
        QFETCH(qint64, min);
        QFETCH(qint64, max);
        QFETCH(Bounds, pieces);
        Probe probe;
        probe.SplitRamRange(probe.space, min, max, true);
        QCOMPARE(bounds(probe.space), pieces);
        for (const TRamRange& r : probe.space) {
            // Each non-inverted piece starts with every byte free, up to the 256-bit map: 257
            // bytes give 256 + 1.
            if (r.GetMax() >= r.GetMin())
                QCOMPARE(qint64(r.FreeMap().count()), std::min<qint64>(256, r.GetMax() - r.GetMin() + 1));
        }
    }

    void hugeRangeKeepsItsSizeWithinTheBudget()
    {
        Probe probe;
        // Splitting 0x7FFFFFFF bytes into 256-byte pieces would exceed MaxPiecesPerLoad. Both
        // calls together give one piece more than the budget, so the 1024-byte range adds a single
        // piece.
        probe.SplitRamRange(probe.space, 0, 0x7FFFFFFE, true);
        probe.SplitRamRange(probe.space, 0, 0x3FF, true);
        QCOMPARE(qint64(probe.space.size()), TMcuInfoAbstract::MaxPiecesPerLoad + 1);
        probe.SetCurrentSpace(0);
        // The space size still sums both full lengths, 0x7FFFFFFF + 0x400, wrapped to 32 bits.
        QCOMPARE(probe.GetSpaceSize(), qint32(0x7FFFFFFF + 0x400u));
        // Every piece before the remainder is a full 256-byte piece.
        QCOMPARE(probe.space[1000].GetMin(), qint64(1000 * 256));
        QCOMPARE(probe.space[1000].FreeMap().count(), size_t(256));
    }

    void wideRangesSplitOn64Bits()
    {
        Probe probe;
        // With the extra true, bounds above 32 bits split normally: 0x200 bytes give two 256-byte
        // pieces.
        probe.SplitRamRange(probe.space, 0x100000000LL, 0x1000001FFLL, true, true);
        QCOMPARE(bounds(probe.space), (Bounds { { 0x100000000LL, 0x1000000FFLL }, { 0x100000100LL, 0x1000001FFLL } }));
        // Near the top of the signed range nothing may overflow.
        Probe top;
        // Min lies far above max here, so the inverted range must still be stored without
        // overflow.
        top.SplitRamRange(
            top.space, std::numeric_limits<qint64>::max() - 300, std::numeric_limits<qint64>::min() + 10, true, true);
        QVERIFY(!top.space.empty());
    }

    void spaceSizeWrapsOn32Bits()
    {
        Probe probe;
        probe.space.emplace_back(0, 0x7FFFFFFF);
        probe.space.emplace_back(0, 0x0F);
        probe.SetCurrentSpace(0);
        // 0x7FFFFFFF + 1 = 2^31 wraps to -2147483648, then 16 is added. A space index with nothing
        // registered gives 0.
        QCOMPARE(probe.GetSpaceSize(), qint32(-2147483648LL + 16));
        probe.SetCurrentSpace(5);
        QCOMPARE(probe.GetSpaceSize(), 0);
    }

    void findsFreeBytes()
    {
        TRamRange range(0x100, 0x1FF);
        for (qint64 a = 0x100; a <= 0x104; ++a)
            range.Reserve(a);
        int64_t addr = -1;
        // With addr -1 the call searches. Bytes 0x100..0x104 are reserved, so 4 gives 0x108 and 1
        // gives 0x105, the first free address that is a multiple of the second argument.
        QVERIFY(range.FindFree(addr, 4));
        QCOMPARE(addr, qint64(0x108));
        addr = -1;
        QVERIFY(range.FindFree(addr, 1));
        QCOMPARE(addr, qint64(0x105));

        // With addr set and -1, the call tests that one byte. A byte past max fails and leaves
        // addr unchanged.
        addr = 0x104;
        QVERIFY(!range.FindFree(addr, -1));
        addr = 0x105;
        QVERIFY(range.FindFree(addr, -1));
        addr = 0x200;
        QVERIFY(!range.FindFree(addr, -1));
        QCOMPARE(addr, qint64(0x200));

        // Below Min the 32-bit offset is huge: nothing is reserved.
        range.Reserve(0xFF);
        // 256 bytes minus the five reserved ones is 251.
        QCOMPARE(range.FreeMap().count(), size_t(251));

        TRamRange full(0, 3);
        for (qint64 a = 0; a <= 3; ++a)
            full.Reserve(a);
        addr = -1;
        QVERIFY(!full.FindFree(addr, 1));

        // A byte beyond the map's reach is never free.
        TRamRange big(0, 1000);
        addr = 300;
        // The range spans 1001 bytes, but the map holds only 256, so byte 300 counts as taken.
        QVERIFY(!big.FindFree(addr, -1));
        addr = -1;
        QVERIFY(big.FindFree(addr, 0x7FFFFFFF));
        QCOMPARE(addr, qint64(0));
    }

    void settingAgainForgetsOldFreeBytes()
    {
        TRamRange range(0, 255);
        // SetRange rebuilds the free map at the new length of 4 bytes, so 0x14 lies outside the
        // range.
        range.SetRange(0x10, 0x13);
        QCOMPARE(range.FreeMap().count(), size_t(4));
        int64_t addr = 0x14;
        QVERIFY(!range.FindFree(addr, -1));
    }

    void reservesInTheFirstRangeThatHoldsTheAddress()
    {
        Probe probe;
        probe.space.emplace_back(0, 0xFF);
        probe.space.emplace_back(0x80, 0x17F);
        probe.SetCurrentSpace(0);
        QVERIFY(probe.IsAddressFree(0x90));
        // Only the first range holding 0x90 is marked. The overlapping second range still shows
        // offset 0x10 as free, and IsAddressFree reports that.
        probe.ReserveAddress(0x90);
        // The second range still holds 0x90 as free.
        QVERIFY(probe.IsAddressFree(0x90));
        QVERIFY(!probe.space[0].FreeMap().test(0x90));
        QVERIFY(probe.space[1].FreeMap().test(0x10));
    }

    void validAddressMap()
    {
        ValidAddressMap map;
        // fill takes an inclusive range clipped to the grown size. After the clears and fills the
        // count is 0x8A0 - 0x100 + 0x11 - 0xB0: negative and past-the-end parts are ignored.
        map.grow(0x900);
        map.fill(0x60, 0x8FF, 1);
        QCOMPARE(map.size(), qint64(0x900));
        QCOMPARE(map.at(0x5F), uint8_t(0));
        QCOMPARE(map.at(0x60), uint8_t(1));
        QCOMPARE(map.at(0x8FF), uint8_t(1));
        QCOMPARE(map.count(1), qint64(0x8A0));
        map.fill(0x100, 0x1FF, 0);
        map.fill(-5, 0x10, 1);
        map.fill(0x850, 0x7FFFFFFF, 0);
        QCOMPARE(map.count(1), qint64(0x11 + 0x850 - 0x60 - 0x100));
        QCOMPARE(map.at(0x100), uint8_t(0));
        QCOMPARE(map.at(0x200), uint8_t(1));
        map.fill(0, 0x8FF, 1);
        QCOMPARE(map.count(1), qint64(0x900));
        // Growing adds bytes as 0 and keeps the filled ones.
        map.grow(0x7FFFFFFF);
        QCOMPARE(map.at(0x7FFFFFFE), uint8_t(0));
        QCOMPARE(map.count(0), qint64(0x7FFFFFFF - 0x900));
        map.clear();
        QVERIFY(map.isEmpty());
        // Reading past the size, including after clear, gives 0.
        QCOMPARE(map.at(0), uint8_t(0));
    }
};

QTEST_GUILESS_MAIN(TestRanges)
#include "tst_ranges.moc"
