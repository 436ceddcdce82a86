/*
 * Tests TMcuInfoPIC32 by writing small device description files with QlkWriter into a temporary
 * directory, loading them, and checking the parsed ranges, interrupts, valid-address map, ICD
 * fields and RAM allocation. Parts holds one XML fragment per element, and body joins them in a
 * fixed order. A test builds a fault by clearing or replacing one fragment. Most loads are also
 * cross-checked through CheckedDeviceSizes, which takes the architecture, device name and path and
 * yields a DeviceSizes triple. The last test reads the static instruction table directly and loads
 * no file.
 */
#include "DeviceSizesCheck.h"
#include "fixtures/QlkWriter.h"
#include "readers/devices/McuInfoPIC32.h"
#include "readers/devices/Pic32Instructions.h"

#include <QtTest>

namespace {

using W = QlkWriter;

// The default fragments describe a complete device that loads without errors. The empty members
// (core, icd, ivt) are optional elements, left out unless a test fills them.
struct Parts
{
    QString name = W::element("DEVICE_NAME", "P32MX795F512L");
    QString core;
    QString rom = W::range("ROM", 0x1D000000, 0x1D07FFFF);
    QString bootRom = W::range("BOOTROM", 0x1FC00000, 0x1FC02FEF);
    // RAM 0..0x7FFF is 32768 bytes, the value that GetSpaceSize and ValidMap report in
    // readsAFullDevice.
    QString ram = W::range("RAM", 0, 0x7FFF);
    QString sfr = "<SFR>" + W::range("S", 0x1F800000, 0x1F8000FF) + "</SFR>";
    QString icd;
    QString rx = W::range("RX", 0, 0x3F);
    QString ivt;
    QString libraries = "<LIBRARIES/>";

    // The join order fixes the element order in the file. A cleared member adds nothing, so its
    // element is simply absent.
    QString body() const { return name + core + rom + bootRom + ram + sfr + icd + rx + ivt + libraries; }
};

} // namespace

class TestMcuInfoPIC32 : public QObject
{
    Q_OBJECT

private slots:
    // One TMcuInfoPIC32 test object runs every slot, so m_dir is shared and a file written under
    // the same name replaces the earlier one.
    void init() { QVERIFY(m_dir.isValid()); }

    void readsAFullDevice()
    {
        Parts p;
        // The CS vector is written first, yet the expected list puts CT first, so the reader does
        // not keep file order here.
        p.ivt = "<IVT>" + W::vector("1", "CS", "VECTOR", "NAME") + W::vector("0", "CT", "VECTOR", "NAME") + "</IVT>";
        const QString path = W::write(m_dir.path(), "P32MX795F512L.qlk", p.body());
        TMcuInfoPIC32 info;
        QVERIFY(info.LoadFromFile(path));
        QCOMPARE(info.Interrupts.strings(), QStringList({ "CT", "CS" }));
        // Space 2 is the RAM: 32768 bytes cut into 256-byte pieces gives 128 pieces.
        info.SelectSpace(2);
        QCOMPARE(info.CurrentSpace->size(), size_t(128));
        QCOMPARE(info.GetSpaceSize(), 32768);
        QCOMPARE(info.ValidMap.size(), 32768);
        // Every RAM byte is marked 1 because nothing is reserved yet.
        QCOMPARE(info.ValidMap.count(1), 32768);
        QCOMPARE(info.MinValidAddress, 0);
        QCOMPARE(info.SfrRanges.size(), size_t(1));
        QVERIFY(!info.HasEeprom);
        // ROM 0x1D000000..0x1D07FFFF is 0x80000 bytes and RAM is 32768 bytes. The third size is 0.
        QCOMPARE(
            CheckedDeviceSizes(DeviceArchitecture::Pic32, "P32MX795F512L", path), (DeviceSizes { 0x80000, 32768, 0 }));
    }

    // Each row drops one element. The expected sizes keep only what comes before the missing
    // element in body order: without the name both sizes are 0, and without BOOTROM the RAM size
    // is 0 even though RAM is present.
    void missingElements_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<DeviceSizes>("sizes");
        QTest::newRow("DEVICE_NAME") << "name" << DeviceSizes { 0, 0, 0 };
        QTest::newRow("ROM") << "rom" << DeviceSizes { 0, 0, 0 };
        QTest::newRow("BOOTROM") << "bootRom" << DeviceSizes { 0x80000, 0, 0 };
        QTest::newRow("RAM") << "ram" << DeviceSizes { 0x80000, 0, 0 };
        QTest::newRow("SFR") << "sfr" << DeviceSizes { 0x80000, 32768, 0 };
        QTest::newRow("RX") << "rx" << DeviceSizes { 0x80000, 32768, 0 };
        QTest::newRow("LIBRARIES") << "libraries" << DeviceSizes { 0x80000, 32768, 0 };
    }

    void missingElements()
    {
        QFETCH(QString, missing);
        QFETCH(DeviceSizes, sizes);
        Parts p;
        // Maps the row's key to its Parts member. Any key not listed falls through to libraries.
        QString* part = missing == "name" ? &p.name
            : missing == "rom"            ? &p.rom
            : missing == "bootRom"        ? &p.bootRom
            : missing == "ram"            ? &p.ram
            : missing == "sfr"            ? &p.sfr
            : missing == "rx"             ? &p.rx
                                          : &p.libraries;
        part->clear();
        const QString path = W::write(m_dir.path(), "P32.qlk", p.body());
        TMcuInfoPIC32 info;
        // One missing element makes the load fail with exactly one counted error.
        QVERIFY(!info.LoadFromFile(path));
        QCOMPARE(info.ErrorCount, 1);
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::Pic32, "P32", path), sizes);
    }

    void rangeFaults_data()
    {
        QTest::addColumn<QString>("ram");
        QTest::addColumn<QString>("rom");
        QTest::addColumn<int>("errors");
        QTest::addColumn<DeviceSizes>("sizes");
        // RAM without MAX_ADDR counts one error. A trailing blank in "0x7FFF " is malformed, as
        // tst_qlknumber's trailing-blank row shows, yet it counts no error and still leaves the
        // RAM size 0.
        QTest::newRow("RAM without MAX_ADDR")
            << "<RAM><MIN_ADDR>0</MIN_ADDR></RAM>" << W::range("ROM", 0, 0xFFF) << 1 << DeviceSizes { 0x1000, 0, 0 };
        QTest::newRow("malformed RAM bound is not counted")
            << W::rangeText("RAM", "0", "0x7FFF ") << W::range("ROM", 0, 0xFFF) << 0 << DeviceSizes { 0x1000, 0, 0 };
        // The ROM size of -15 equals 0 - 0x10 + 1, as if the missing maximum read as 0.
        QTest::newRow("ROM without MAX_ADDR is still stored")
            << W::range("RAM", 0, 0xFF) << "<ROM><MIN_ADDR>0x10</MIN_ADDR></ROM>" << 1 << DeviceSizes { -15, 256, 0 };
        // 0xA0000000 is negative in 32 bits, yet the RAM size still comes out as 0x8000 = 32768.
        QTest::newRow("KSEG1 RAM") << W::rangeText("RAM", "0xA0000000", "0xA0007FFF") << W::range("ROM", 0, 0xFFF) << 0
                                   << DeviceSizes { 0x1000, 32768, 0 };
    }

    void rangeFaults()
    {
        QFETCH(QString, ram);
        QFETCH(QString, rom);
        QFETCH(int, errors);
        QFETCH(DeviceSizes, sizes);
        Parts p;
        p.ram = ram;
        p.rom = rom;
        const QString path = W::write(m_dir.path(), "P32.qlk", p.body());
        TMcuInfoPIC32 info;
        // The load succeeds exactly when no error was counted.
        QCOMPARE(info.LoadFromFile(path), errors == 0);
        QCOMPARE(info.ErrorCount, errors);
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::Pic32, "P32", path), sizes);
    }

    void ksegAddressesAreNegativeAndNotMapped()
    {
        Parts p;
        p.ram = W::rangeText("RAM", "0xA0000000", "0xA0007FFF");
        TMcuInfoPIC32 info;
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "P32.qlk", p.body())));
        // 0xA0000000 read as a signed 32-bit value is -1610612736. With a negative start, no bytes
        // enter ValidMap.
        QCOMPARE(info.RamRanges.front().GetMin(), qint64(-1610612736));
        QCOMPARE(info.ValidMap.size(), 0);
        QCOMPARE(info.MinValidAddress, -1610612736);
    }

    // With an IVT, the small boot ROM (max 0x1FC00BEF) gives base 0x9D000000. The large boot ROM,
    // or no IVT at all, gives 0x9FC01000. Both are compared as signed 32-bit values.
    void vectorBase_data()
    {
        QTest::addColumn<qint64>("bootRomMax");
        QTest::addColumn<bool>("withIvt");
        QTest::addColumn<qint64>("vectorBase");
        QTest::newRow("small boot ROM") << qint64(0x1FC00BEF) << true << qint64(int32_t(0x9D000000u));
        QTest::newRow("large boot ROM") << qint64(0x1FC02FEF) << true << qint64(int32_t(0x9FC01000u));
        QTest::newRow("no IVT") << qint64(0x1FC00BEF) << false << qint64(int32_t(0x9FC01000u));
    }

    void vectorBase()
    {
        QFETCH(qint64, bootRomMax);
        QFETCH(bool, withIvt);
        QFETCH(qint64, vectorBase);
        Parts p;
        p.bootRom = W::range("BOOTROM", 0x1FC00000, bootRomMax);
        if (withIvt)
            p.ivt = "<IVT>" + W::vector("0", "CT", "VECTOR", "NAME") + "</IVT>";
        TMcuInfoPIC32 info;
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "P32.qlk", p.body())));
        // The stored maximum is one past the written MAX_ADDR: 0x1FC02FEF becomes 0x1FC02FF0.
        QCOMPARE(info.BootRoms.front().GetMax(), bootRomMax + 1);
        QCOMPARE(qint64(info.InterruptDesc.VectorBase), vectorBase);
    }

    // The XML comment between the two BOOTROM ranges does not end the list. Only the two ranges
    // before OTHER are expected in BootRoms.
    void bootRomsAcrossAComment()
    {
        Parts p;
        p.bootRom = W::range("BOOTROM", 0x1FC00000, 0x1FC00BEF) + "<!-- second -->"
            + W::range("BOOTROM", 0x1FC01000, 0x1FC02FEF) + W::range("OTHER", 0, 0) + W::range("BOOTROM", 0, 0);
        TMcuInfoPIC32 info;
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "P32.qlk", p.body())));
        QCOMPARE(info.BootRoms.size(), size_t(2));
        QCOMPARE(info.BootRoms[1].GetMin(), 0x1FC01000);
    }

    void sfrChildrenAreRanges()
    {
        Parts p;
        p.sfr = "<SFR>" + W::range("A", 0, 0xFF) + "<!-- c -->" + W::range("B", 0x100, 0x2FF) + "</SFR>";
        TMcuInfoPIC32 info;
        // Every child is a range, so the comment counts as one without bounds.
        QVERIFY(!info.LoadFromFile(W::write(m_dir.path(), "P32.qlk", p.body())));
        QCOMPARE(info.ErrorCount, 1);
        // The load fails, yet all three entries are stored and ValidMap is still built over the
        // full RAM.
        QCOMPARE(info.SfrRanges.size(), size_t(3));
        QCOMPARE(info.ValidMap.size(), 32768);
    }

    // The first load sets IsMicroAptiv. A second load of an M4K core on the same object does not
    // clear it.
    void microAptivIsSticky()
    {
        Parts p;
        p.core = W::element("CORE", "MicroAptiv UP");
        TMcuInfoPIC32 info;
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "a.qlk", p.body())));
        QVERIFY(info.IsMicroAptiv);
        p.core = W::element("CORE", "M4K");
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "b.qlk", p.body())));
        QVERIFY(info.IsMicroAptiv);
    }

    void icdIsGuarded()
    {
        Parts p;
        // HWBRKPNO holds "x", which is not a number, yet IcdHwBreakpoints is expected to be 1 and
        // the load still succeeds.
        p.icd = "<ICD><HWBRKPNO>x</HWBRKPNO><START_ADDR>0x100</START_ADDR>" + W::range("BADRAM", 0, 0xF) + "</ICD>";
        TMcuInfoPIC32 info;
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "a.qlk", p.body())));
        QVERIFY(info.HasIcd);
        QCOMPARE(info.IcdHwBreakpoints, 1);
        QCOMPARE(info.IcdStartAddr, 0x100);
        QCOMPARE(info.IcdReserved.size(), size_t(1));
    }

    void debuggerModeReservesItsRam()
    {
        Parts p;
        p.icd = "<ICD>" + W::range("BADRAM", 0x10, 0x1F) + "</ICD>";
        TMcuInfoPIC32 info;
        // ICD mode is set before loading. The BADRAM range 0x10..0x1F, 16 bytes, then leaves
        // ValidMap and is reserved in the RAM space, while 0x20, just past it, stays free.
        info.SetIcdMode(true);
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "a.qlk", p.body())));
        QCOMPARE(info.ValidMap.count(1), 32768 - 16);
        info.SelectSpace(2);
        QVERIFY(!info.IsAddressFree(0x10));
        QVERIFY(info.IsAddressFree(0x20));
    }

    // RAM is 256 bytes. Bytes 0..2 are reserved, so the 8-byte request lands at 4 instead of the
    // first free byte, 3. It is reported as 0xA0000000 + 4, and bytes 4..11 become taken.
    void allocator()
    {
        Parts p;
        p.ram = W::range("RAM", 0, 0xFF);
        TMcuInfoPIC32 info;
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "a.qlk", p.body())));
        info.SelectSpace(2);
        for (int a = 0; a < 3; ++a)
            info.ReserveAddress(a);
        int64_t addr = -1;
        int32_t bitPos = 0;
        QCOMPARE(info.AllocateRam(addr, 8, 4, bitPos), 0);
        QCOMPARE(addr, qint64(0xA0000004));
        QVERIFY(!info.IsAddressFree(11));
        QVERIFY(info.IsAddressFree(12));
        // The allocation also clears ValidMap for its bytes. Byte 3, skipped before the
        // allocation, stays 1.
        QCOMPARE(info.ValidMap.at(4), uint8_t(0));
        QCOMPARE(info.ValidMap.at(3), uint8_t(1));
        // 0xF8 + 16 runs past the last byte, 0xFF, and gives 2. 512 bytes exceed the whole
        // 256-byte RAM and give 3.
        addr = 0xF8;
        QCOMPARE(info.AllocateRam(addr, 16, 0, bitPos), 2);
        addr = -1;
        QCOMPARE(info.AllocateRam(addr, 512, 0, bitPos), 3);
    }

    void bitsOfTheRxSpaceCountInWords()
    {
        Parts p;
        TMcuInfoPIC32 info;
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "a.qlk", p.body())));
        info.SelectSpace(0);
        // Byte 6, bit 3 is reported in 4-byte words: the address rounds down to 4, and bitPos is
        // (6 - 4) * 8 + 3 = 19.
        info.BitByteAddress = 6;
        info.BitIndex = 3;
        int64_t addr = -1;
        int32_t bitPos = 0;
        QCOMPARE(info.AllocateRam(addr, 0, 0, bitPos), 0);
        QCOMPARE(addr, qint64(4));
        QCOMPARE(bitPos, 19);
    }

    void instructionTable()
    {
        // Fixed indices pin the table's order. The loop then counts every entry whose flow is
        // FlowBranch.
        const auto& t = pic32::Pic32Instructions;
        QCOMPARE(t[0].mnemonic, std::string_view("ADD"));
        QCOMPARE(t[38].mnemonic, std::string_view("JALR"));
        QVERIFY(t[38].operands[0].optional);
        QCOMPARE(t[38].flow, int(pic32::FlowCall));
        QCOMPARE(t[48].memoryAccess, 1);
        QCOMPARE(t[48].operands[2].role, uint8_t(pic32::RoleBase));
        QCOMPARE(t[66].mnemonic, std::string_view("NOP"));
        QCOMPARE(t[121].mnemonic, std::string_view("TLBWR"));
        int branches = 0;
        for (const pic32::InstrDesc& d : t)
            branches += d.flow == pic32::FlowBranch;
        QCOMPARE(branches, 18);
    }

private:
    // Created once with the test object and removed with it.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestMcuInfoPIC32)
#include "tst_mcuinfopic32.moc"
