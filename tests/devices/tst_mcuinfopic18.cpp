/*
 * Tests the PIC18 device reader in the same way: small .qlk files are written into a temporary
 * directory and loaded with TMcuInfoPIC18. The tests check what LoadFromFile stores, and also the
 * sizes that CheckedDeviceSizes reports for the same file. They focus on GPREND and the data size,
 * on errors that stop reading the rest of the file, on the interrupt spacing, on the access bank,
 * and on how the RAM allocator treats GPREND and the access bank.
 */
#include "DeviceSizesCheck.h"
#include "fixtures/QlkWriter.h"
#include "readers/devices/McuInfoPIC18.h"

#include <QtTest>

namespace {

using W = QlkWriter;

// Each vector is named "V" followed by its address text, so every address gives a distinct name.
QString ivt(const QStringList& addresses)
{
    QString body = "<IVT>";
    for (const QString& a : addresses)
        body += W::vector(a, "V" + a, "ADDRESS", "NAME");
    return body + "</IVT>";
}

// One 4096-byte RAM range, which the reader splits into 16 chunks of 256 bytes.
const QString kRam = W::range("RAM", 0, 4095);
const QString kCallStack = "<CALLSTACK><MAX>31</MAX></CALLSTACK>";

} // namespace

class TestMcuInfoPIC18 : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    void sizes_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<DeviceSizes>("sizes");
        const QString rom = W::range("ROM", 0, 0x7FFF);
        const QString gpr = W::element("GPREND", "0xF60");
        // With GPREND at 0xF60, the data size is 0xF60 = 3936.
        QTest::newRow("GPREND") << rom + kRam + gpr + kCallStack << true << DeviceSizes { 32768, 3936, 0 };
        // When GPREND cannot be parsed, 0xF00 = 3840 is used, and the EEPROM after it is not read.
        QTest::newRow("GPREND not a number")
            << rom + kRam + W::element("GPREND", "abc") + kCallStack + W::range("EEPROM", 0, 255) << false
            << DeviceSizes { 32768, 3840, 0 };
        // 0x600–0xEFF is 2304 bytes, or nine 256-byte chunks: 3936 − 2304 = 1632.
        QTest::newRow("BADRAM in nine pieces") << rom + kRam + gpr + kCallStack + W::range("BADRAM", 0x600, 0xEFF)
                                               << true << DeviceSizes { 32768, 1632, 0 };
        // The second, identical BADRAM range is not subtracted again: 3936 − 256 = 3680.
        QTest::newRow("BADRAM twice is taken once")
            << rom + kRam + gpr + kCallStack + W::range("BADRAM", 0x200, 0x2FF) + W::range("BADRAM", 0x200, 0x2FF)
            << true << DeviceSizes { 32768, 3680, 0 };
        // This BADRAM range reaches past GPREND, and the data size stays 3936.
        QTest::newRow("BADRAM above GPREND") << rom + kRam + gpr + kCallStack + W::range("BADRAM", 0xF00, 0xF7F) << true
                                             << DeviceSizes { 32768, 3936, 0 };
        QTest::newRow("no GPREND") << rom + kRam + kCallStack << true << DeviceSizes { 32768, 0, 0 };
        // With no RAM at all, the data size comes out as −4096.
        QTest::newRow("no RAM") << rom + kCallStack << true << DeviceSizes { 32768, -4096, 0 };
        QTest::newRow("EEPROM") << rom + kRam + gpr + kCallStack + W::range("EEPROM", 0, 0x3FF) << true
                                << DeviceSizes { 32768, 3936, 1024 };
        // When both are present, ROM gives the program size (65536) and EXT_ROM is ignored.
        QTest::newRow("ROM wins over EXT_ROM") << W::range("ROM", 0, 65535) + W::range("EXT_ROM", 0, 0x1FFFFF)
                + kCallStack << true << DeviceSizes { 65536, -4096, 0 };
        QTest::newRow("EXT_ROM without ROM")
            << W::range("EXT_ROM", 0, 0x1FFFFF) + kCallStack << true << DeviceSizes { 0x200000, -4096, 0 };
        // A single vector is a counted fault, so the tail (BADRAM, EEPROM) is not read.
        QTest::newRow("one vector drops the tail") << rom + kRam + gpr + kCallStack + ivt({ "8" })
                + W::range("BADRAM", 0x200, 0x2FF) + W::range("EEPROM", 0, 255)
                                                   << false << DeviceSizes { 32768, 3936, 0 };
        // Without CALLSTACK the load fails before the BADRAM and EEPROM are read, so 3936 is not
        // reduced.
        QTest::newRow("missing CALLSTACK drops the tail") << rom + kRam + gpr + W::range("BADRAM", 0x200, 0x2FF)
                + W::range("EEPROM", 0, 255) << false << DeviceSizes { 32768, 3936, 0 };
    }

    void sizes()
    {
        QFETCH(QString, body);
        QFETCH(bool, loaded);
        QFETCH(DeviceSizes, sizes);
        const QString path = W::write(m_dir.path(), "P18F4550.qlk", body);
        TMcuInfoPIC18 info;
        // The file name here is upper case, so the reader and the name-based search see different
        // cases of the same device.
        QCOMPARE(info.LoadFromFile(path), loaded);
        // The search picks the family by the device name, whatever its letter case.
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::Pic, "p18f4550", path), sizes);
    }

    void gprEndNotANumber()
    {
        TMcuInfoPIC18 info;
        QVERIFY(!info.LoadFromFile(W::write(m_dir.path(), "P18F452.qlk",
            kRam + W::element("GPREND", "abc") + kCallStack + W::range("EEPROM", 0, 255))));
        // One error for the text, one for a first part with errors.
        QCOMPARE(info.ErrorCount, 2);
        // The bad text leaves GprEnd at 0xF00, and the SFR range starts there and runs to the end
        // of RAM.
        QCOMPARE(info.GprEnd, 0xF00);
        QCOMPARE(info.SfrRanges.size(), size_t(1));
        QCOMPARE(info.SfrRanges[0].GetMin(), 0xF00);
        QCOMPARE(info.SfrRanges[0].GetMax(), 4095);
        QVERIFY(!info.HasEeprom);
    }

    void interrupts_data()
    {
        QTest::addColumn<QString>("vectors");
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("spacing");
        // Addresses 24 and 8 are sorted, which gives a spacing of 16.
        QTest::newRow("two vectors") << ivt({ "24", "8" }) << 0 << 16;
        // A single vector counts two errors here and sets the spacing to 0.
        QTest::newRow("one vector") << ivt({ "8" }) << 2 << 0;
        QTest::newRow("same vector twice") << ivt({ "8", "8" }) << 2 << 0;
        QTest::newRow("missing NAME") << "<IVT>" + W::vector("8", "HI", "ADDRESS", "NAME")
                + "<V><ADDRESS>0x18</ADDRESS></V></IVT>"
                                      << 3 << 0;
        // With no IVT element, no error is counted and the spacing keeps the value set before
        // loading.
        QTest::newRow("no IVT") << QString() << 0 << 5;
    }

    void interrupts()
    {
        QFETCH(QString, vectors);
        QFETCH(int, errors);
        QFETCH(int, spacing);
        TMcuInfoPIC18 info;
        // Presetting the spacing shows whether a row changes it; only the "no IVT" row keeps 5.
        info.VectorSpacing = 5;
        const QString tail
            = "<ICD><HWBRKPNO>2</HWBRKPNO><START_ADDR>0x7000</START_ADDR></ICD>" + W::range("EEPROM", 0, 255);
        QCOMPARE(
            info.LoadFromFile(W::write(m_dir.path(), "P18F452.qlk", kRam + kCallStack + vectors + tail)), errors == 0);
        QCOMPARE(info.ErrorCount, errors);
        QCOMPARE(info.VectorSpacing, spacing);
        // EEPROM and ICD come after the IVT in the file, so any interrupt error means they are
        // never read.
        QCOMPARE(info.HasEeprom, errors == 0);
        QCOMPARE(info.HasIcd, errors == 0);
    }

    void missingCallStackReadsNothingAfterIt()
    {
        TMcuInfoPIC18 info;
        const QString body = kRam + ivt({ "8", "24" }) + "<LIBRARIES>" + W::library("SYSTEM", "__Lib_A", "A")
            + "</LIBRARIES>" + "<ICD><HWBRKPNO>2</HWBRKPNO><START_ADDR>0</START_ADDR></ICD>";
        QVERIFY(!info.LoadFromFile(W::write(m_dir.path(), "P18F452.qlk", body)));
        QCOMPARE(info.ErrorCount, 1);
        QCOMPARE(info.Interrupts.count(), 0);
        QVERIFY(info.SystemLibraryFiles.isEmpty());
        QVERIFY(!info.HasIcd);
        // Nothing after the missing CALLSTACK is stored, but the RAM before it is already split
        // into 16 chunks.
        QCOMPARE(info.RamRanges.size(), size_t(16));
    }

    void minimalFileLoads()
    {
        TMcuInfoPIC18 info;
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "P18X.qlk", "<CALLSTACK/>")));
        // An empty CALLSTACK element gives a maximum of 0 and is enough for a successful load.
        QCOMPARE(info.CallStackMax, 0);
        info.SelectSpace(0);
        // With no RAM, the data size is −4096, the same value the size search reports.
        QCOMPARE(info.GetDataMemorySize(), -4096);
    }

    void accessBank()
    {
        TMcuInfoPIC18 info;
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "P18X.qlk", W::element("ACCESSBANK", "$80") + kCallStack)));
        // "$80" is read as 0x80: the low access area is 0–0x7F, and the high area is 0xF80–0xFFF.
        QCOMPARE(info.AccessLow.GetMin(), 0);
        QCOMPARE(info.AccessLow.GetMax(), 0x7F);
        QCOMPARE(info.AccessHigh.GetMin(), 0xF80);
        QCOMPARE(info.AccessHigh.GetMax(), 0xFFF);
        QVERIFY(info.InAccessBank(0xF80));
        // 0x80 lies between the two access areas, so it is outside the access bank.
        QVERIFY(!info.InAccessBank(0x80));
    }

    void allocatorStaysBelowGprEnd()
    {
        TMcuInfoPIC18 info;
        QVERIFY(info.LoadFromFile(W::write(
            m_dir.path(), "P18X.qlk", W::range("RAM", 0xF5E, 0xFFF) + W::element("GPREND", "0xF60") + kCallStack)));
        info.SelectSpace(0);
        int32_t addr = -1;
        int32_t bitPos = 0;
        // Only 0xF5E and 0xF5F lie below GPREND, so a 4-byte block fails with 3, although addr is
        // still set to 0xF5E.
        QCOMPARE(info.AllocateRam(addr, 4, 0, bitPos), 3);
        QCOMPARE(addr, 0xF5E);
        // The failed request reserved nothing, so the same address is still free.
        QVERIFY(info.IsAddressFree(0xF5E));
        addr = -1;
        QCOMPARE(info.AllocateRam(addr, 2, 0, bitPos), 0);
        // Two bytes fit exactly below GPREND.
        QCOMPARE(addr, 0xF5E);
    }

    void allocatorKeepsBlocksInTheAccessBank()
    {
        TMcuInfoPIC18 info;
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "P18X.qlk",
            W::range("RAM", 0x5C, 0x6F) + W::element("GPREND", "0xF60") + W::element("ACCESSBANK", "0x60")
                + kCallStack)));
        info.SelectSpace(0);
        int32_t addr = -1;
        int32_t bitPos = 0;
        // Mode 2: a block may not run out of the access bank at 0x60. Its first byte is compared with
        // the byte before it too, so the block cannot start at 0x60 either.
        QCOMPARE(info.AllocateRam(addr, 8, 2, bitPos), 0);
        // The block 0x61–0x68 is the first place that meets the mode 2 rule.
        QCOMPARE(addr, 0x61);
        addr = -1;
        QCOMPARE(info.AllocateRam(addr, 4, 0, bitPos), 0);
        // In mode 0 the access-bank rule does not apply, so the 4 bytes 0x5C–0x5F before the
        // earlier block are used.
        QCOMPARE(addr, 0x5C);
    }

private:
    // Same role as in the PIC16 test: one temporary directory holds every file the tests write.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestMcuInfoPIC18)
#include "tst_mcuinfopic18.moc"
