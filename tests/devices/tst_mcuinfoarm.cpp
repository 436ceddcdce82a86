/*
 * Exercises TMcuInfoARM and TMcuInfoFT900, the readers of .qlk device files, together with the
 * static ARM and FT900 instruction tables. Each test builds an XML body from QlkWriter fragments,
 * writes it into the temporary directory m_dir and loads it with LoadFromFile. It then checks the
 * parsed fields, the address map ValidMap and the sizes CheckedDeviceSizes reports for the same
 * file. Parts holds one default fragment per element of a complete STM32 device, so a test
 * replaces or clears only the element under study, and part() finds a fragment by element name for
 * the table-driven tests. Some tests load twice into one object to see what a reload keeps and
 * what it clears.
 */
#include "DeviceSizesCheck.h"
#include "fixtures/QlkWriter.h"
#include "readers/devices/ArmConstants.h"
#include "readers/devices/Ft900Constants.h"
#include "readers/devices/McuInfoARM.h"
#include "readers/devices/McuInfoFT900.h"

#include <QtTest>

namespace {

using W = QlkWriter;

// Default fragments for a complete ARM device; the ICD fragment starts empty and only
// icdErrorsAreIgnored fills it.
struct Parts
{
    QString name = W::element("DEVICE_NAME", "STM32F407VG");
    QString core = W::element("CORE", "M4EF");
    QString rom = W::range("ROM", 0x08000000, 0x080FFFFF);
    QString ram = W::range("RAM", 0x20000000, 0x2001FFFF);
    QString ccm = W::range("CCM", 0x10000000, 0x1000FFFF);
    QString sfr = "<SFR>" + W::range("S", 0x40000000, 0x400003FF) + "</SFR>";
    QString icd;
    QString rx = W::range("RX", 0x20000000, 0x2000001F);
    // The vectors are written with 17 before 16, so readsAFullDevice sees IRQ0 come back before
    // IRQ1 even though the file lists them the other way round.
    QString ivt
        = "<IVT>" + W::vector("17", "IRQ1", "VECTOR", "NAME") + W::vector("16", "IRQ0", "VECTOR", "NAME") + "</IVT>";
    QString libraries = "<LIBRARIES>" + W::library("SYSTEM", "__Lib_System", "System") + "</LIBRARIES>";

    // A cleared field simply drops its element from the file. The order matters because the
    // missingElements rows show that an error can leave later elements unread.
    QString body() const { return name + core + rom + ram + ccm + sfr + icd + rx + ivt + libraries; }
};

// Returns the Parts field holding the named element, or nullptr (QHash::value's default) for a
// name outside the table, such as ICD. missingElements dereferences the result, so each of its row
// names must be a key here.
QString* part(Parts& p, const QString& name)
{
    const QHash<QString, QString*> parts { { "DEVICE_NAME", &p.name }, { "CORE", &p.core }, { "ROM", &p.rom },
        { "RAM", &p.ram }, { "CCM", &p.ccm }, { "SFR", &p.sfr }, { "RX", &p.rx }, { "IVT", &p.ivt },
        { "LIBRARIES", &p.libraries } };
    return parts.value(name);
}

// Row of the ARM instruction table for a mnemonic, looked up through arm::findRow.
int row(const char* mnemonic)
{
    return arm::findRow(mnemonic);
}

} // namespace

class TestMcuInfoARM : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test; every test writes its files into m_dir, so a directory that could not
    // be created stops the test at once.
    void init() { QVERIFY(m_dir.isValid()); }

    void readsAFullDevice()
    {
        const QString path = W::write(m_dir.path(), "STM32F407VG.qlk", Parts().body());
        TMcuInfoARM info;
        QVERIFY(info.LoadFromFile(path));
        QVERIFY(info.IsStDevice);
        // CORE M4EF yields CoreKind 2, the kind that coreKind shows supporting rows up to 300.
        QCOMPARE(int(info.CoreKind), 2);
        QVERIFY(!info.UseCcm);
        QCOMPARE(info.Interrupts.strings(), QStringList({ "IRQ0", "IRQ1" }));
        // Space 3 holds the CCM: 0x10000 bytes split into 256-byte pieces gives 256 pieces, the
        // same piece size that turns 1 KB of RAM into 4 pieces in addressesAreSixtyFourBit.
        QCOMPARE(info.SpaceRanges[3].size(), size_t(256));
        // The map covers the 0x20000 RAM bytes and all of them are valid. Its index is the address
        // with the top bits masked off, so 0x20000000 lands on entry 0 and MinValidAddress is 0.
        QCOMPARE(info.ValidMap.size(), 0x20000);
        QCOMPARE(info.ValidMap.count(1), 0x20000);
        QCOMPARE(info.MinValidAddress, 0);
        // CCM is not data memory for the search.
        QCOMPARE(
            CheckedDeviceSizes(DeviceArchitecture::Arm, "STM32F407VG", path), (DeviceSizes { 0x100000, 0x20000, 0 }));
    }

    // lastSupported is the highest supported row: kind 2 reaches row 300 (VSUB, see tables), kind
    // 1 stops at 166. Lower-case "m4ef" still gives kind 2, while "M30", "Cortex-M3" and "M7" all
    // give kind 1.
    void coreKind_data()
    {
        QTest::addColumn<QString>("core");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("lastSupported");
        QTest::newRow("m4ef") << "m4ef" << 2 << 300;
        QTest::newRow("3 and 0") << "M30" << 1 << 166;
        QTest::newRow("M3") << "Cortex-M3" << 1 << 166;
        QTest::newRow("none of them") << "M7" << 1 << 166;
    }

    void coreKind()
    {
        QFETCH(QString, core);
        QFETCH(int, kind);
        QFETCH(int, lastSupported);
        Parts p;
        p.core = W::element("CORE", core);
        TMcuInfoARM info;
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "a.qlk", p.body())));
        QCOMPARE(int(info.CoreKind), kind);
        QVERIFY(info.InstructionFlags.isSupported(0));
        QVERIFY(info.InstructionFlags.isSupported(lastSupported));
        // The first unsupported row is checked only for kind 1, whose limit of 166 lies inside the
        // table.
        if (lastSupported < 300)
            QVERIFY(!info.InstructionFlags.isSupported(lastSupported + 1));
    }

    // Loads an M4F device and then an M0+ device into the same object, to see which rows the
    // kind-0 load rewrites and which it leaves alone.
    void core0Flags()
    {
        Parts p;
        TMcuInfoARM info;
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "a.qlk", p.body())));
        QVERIFY(info.InstructionFlags.isSupported(row("VSUB")));
        p.core = W::element("CORE", "M0+");
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "b.qlk", p.body())));
        QCOMPARE(int(info.CoreKind), 0);
        const ArmInstructionFlags& f = info.InstructionFlags;
        // On kind 0 the B row stays supported but only its variants 0 and 1 are enabled.
        const int b = row("B");
        QVERIFY(f.isSupported(b));
        QVERIFY(f.isEnabled(b, 0));
        QVERIFY(f.isEnabled(b, 1));
        QVERIFY(!f.isEnabled(b, 2));
        QVERIFY(!f.isEnabled(b, 3));
        QVERIFY(f.isSupported(row("BX")));
        // Row ADD and the four rows after it are all supported on kind 0.
        for (int r = row("ADD"); r < row("ADD") + 5; ++r)
            QVERIFY(f.isSupported(r));
        for (const char* off : { "ADDW", "BFC", "CBZ", "CBNZ", "IT" })
            QVERIFY2(!f.isSupported(row(off)), off);
        for (const char* on : { "BL", "DMB", "DSB", "ISB", "MRS", "MSR" })
            QVERIFY2(f.isSupported(row(on)), on);
        QVERIFY(f.isSupported(arm::kBaseRowLast));
        // The extension rows keep what the earlier M4F load gave them.
        QVERIFY(f.isSupported(row("VSUB")));
        // A fresh object has VSUB off, so the supported VSUB above can only come from the earlier
        // M4F load.
        QVERIFY(!TMcuInfoARM().InstructionFlags.isSupported(row("VSUB")));
    }

    // Each row gives a RAM element, the pieces expected in space 2, the map size, and the data
    // size CheckedDeviceSizes reports.
    void addressesAreSixtyFourBit_data()
    {
        QTest::addColumn<QString>("ram");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<qint64>("mapSize");
        QTest::addColumn<int>("data");
        // 0x400 bytes in 256-byte pieces gives 4 pieces; masking 0x200003FF leaves 0x3FF, so the
        // map has 0x400 entries.
        QTest::newRow("1 KB") << W::range("RAM", 0x20000000, 0x200003FF) << 4 << qint64(0x400) << 1024;
        // 0x100000000..0x10000FFFF masks to 0..0xFFFF: 256 pieces and a 0x10000-entry map, while
        // the data size still counts 65536 bytes.
        QTest::newRow("above 4 GB") << W::rangeText("RAM", "0x100000000", "0x10000FFFF") << 256 << qint64(0x10000)
                                    << 65536;
        // 0x1FFF0000..0x1FFFFFFF masks to 0x0FFF0000..0x0FFFFFFF, so the map must reach 0x10000000
        // entries although only 0x10000 bytes are RAM.
        QTest::newRow("top bits masked") << W::range("RAM", 0x1FFF0000, 0x1FFFFFFF) << 256 << qint64(0x10000000)
                                         << 65536;
        // 2^40 bytes: the pieces are capped and the map holds runs, so this costs neither time nor memory.
        QTest::newRow("2^40 bytes") << W::rangeText("RAM", "0", "0xFFFFFFFFFF") << (1 << 20) << qint64(0x10000000) << 0;
        // A MIN_ADDR of "0x" cannot be parsed; it leaves no RAM piece and no map, yet LoadFromFile
        // still succeeds.
        QTest::newRow("invalid MIN_ADDR") << W::rangeText("RAM", "0x", "0x3FF") << 0 << qint64(0) << 0;
    }

    void addressesAreSixtyFourBit()
    {
        QFETCH(QString, ram);
        QFETCH(int, pieces);
        QFETCH(qint64, mapSize);
        QFETCH(int, data);
        Parts p;
        p.ram = ram;
        const QString path = W::write(m_dir.path(), "a.qlk", p.body());
        TMcuInfoARM info;
        QVERIFY(info.LoadFromFile(path));
        QCOMPARE(int(info.SpaceRanges[2].size()), pieces);
        QCOMPARE(info.ValidMap.size(), mapSize);
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::Arm, "a", path)->data, data);
    }

    // RAM is 0x20000000..0x200003FF, so map entry 0x100 stands for 0x20000100.
    void aliasesShareAMapEntry()
    {
        Parts p;
        p.ram = W::range("RAM", 0x20000000, 0x200003FF);
        TMcuInfoARM info;
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "a.qlk", p.body())));
        info.SelectSpace(2);
        QCOMPARE(info.ValidMap.at(0x100), uint8_t(1));
        info.ReserveAddress(0x20000100);
        QCOMPARE(info.ValidMap.at(0x100), uint8_t(0));
        QVERIFY(!info.IsAddressFree(0x20000100));
        // 0x00000101 lies outside RAM but masks to the same entry as 0x20000101, so reserving it
        // clears entry 0x101.
        info.ReserveAddress(0x00000101);
        QCOMPARE(info.ValidMap.at(0x101), uint8_t(0));
    }

    // Each row clears one element of a complete device. A missing DEVICE_NAME, CORE or ROM leaves
    // every size at its default, and a missing RAM keeps only the ROM size. A missing SFR or RX is
    // an error that also leaves the IVT unread. A missing CCM or IVT is no error at all.
    void missingElements_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<int>("errors");
        QTest::addColumn<DeviceSizes>("sizes");
        QTest::addColumn<int>("interrupts");
        QTest::newRow("DEVICE_NAME") << "DEVICE_NAME" << 1 << DeviceSizes {} << 0;
        QTest::newRow("CORE") << "CORE" << 1 << DeviceSizes {} << 0;
        QTest::newRow("ROM") << "ROM" << 1 << DeviceSizes {} << 0;
        QTest::newRow("RAM") << "RAM" << 1 << DeviceSizes { 0x100000, 0, 0 } << 0;
        QTest::newRow("CCM") << "CCM" << 0 << DeviceSizes { 0x100000, 0x20000, 0 } << 2;
        QTest::newRow("SFR") << "SFR" << 1 << DeviceSizes { 0x100000, 0x20000, 0 } << 0;
        QTest::newRow("RX") << "RX" << 1 << DeviceSizes { 0x100000, 0x20000, 0 } << 0;
        QTest::newRow("IVT") << "IVT" << 0 << DeviceSizes { 0x100000, 0x20000, 0 } << 0;
        QTest::newRow("LIBRARIES") << "LIBRARIES" << 1 << DeviceSizes { 0x100000, 0x20000, 0 } << 2;
    }

    void missingElements()
    {
        QFETCH(QString, missing);
        QFETCH(int, errors);
        QFETCH(DeviceSizes, sizes);
        QFETCH(int, interrupts);
        Parts p;
        part(p, missing)->clear();
        const QString path = W::write(m_dir.path(), "a.qlk", p.body());
        TMcuInfoARM info;
        // LoadFromFile reports success exactly when ErrorCount stays 0.
        QCOMPARE(info.LoadFromFile(path), errors == 0);
        QCOMPARE(info.ErrorCount, errors);
        QCOMPARE(info.Interrupts.count(), interrupts);
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::Arm, "a", path), sizes);
    }

    // The SFR children are A (0x100 bytes, 1 piece), B (0x200 bytes, 2 pieces) and C (4 bytes, 1
    // piece), giving 4 pieces in space 1; the XML comment between them is skipped. A ROM whose
    // MIN_ADDR is "0x" still leaves one ROM range, with a maximum of 0.
    void sfrChildrenAndRomFaults()
    {
        Parts p;
        p.sfr = "<SFR>" + W::range("A", 0x40000000, 0x400000FF) + "<!-- c -->" + W::range("B", 0x40001000, 0x400011FF)
            + W::range("C", 0x50000000, 0x50000003) + "</SFR>";
        p.rom = W::rangeText("ROM", "0x", "0xFFFF");
        TMcuInfoARM info;
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "a.qlk", p.body())));
        QCOMPARE(info.SpaceRanges[1].size(), size_t(4));
        // SFR addresses do not enter the map, which still covers only the 0x20000 RAM bytes.
        QCOMPARE(info.ValidMap.size(), 0x20000);
        QCOMPARE(info.Rom.size(), size_t(1));
        QCOMPARE(info.Rom[0].GetMax(), 0);
    }

    // This BADRAM has no MAX_ADDR. The return value is not checked, only that the ICD data was
    // still taken: six breakpoints and one reserved range.
    void icdErrorsAreIgnored()
    {
        Parts p;
        p.icd = "<ICD><HWBRKPNO>6</HWBRKPNO><START_ADDR>0</START_ADDR><BADRAM><MIN_ADDR>0</MIN_ADDR></BADRAM></ICD>";
        TMcuInfoARM info;
        info.LoadFromFile(W::write(m_dir.path(), "a.qlk", p.body()));
        QVERIFY(info.HasIcd);
        QCOMPARE(info.IcdHwBreakpoints, 6);
        QCOMPARE(info.IcdReserved.size(), size_t(1));
    }

    // Spot checks of the constant tables: ARM rows 0 and 300, the row code of rows 255 and 256,
    // the first mnemonic record, the BL opcode, LDC with no variants, and the VMOV record covering
    // ten rows. It then checks the first FT900 opcode and the empty FT900 row 58.
    void tables()
    {
        QCOMPARE(arm::Instructions[0].mnemonic, std::string_view("ADDW"));
        QCOMPARE(arm::Instructions[300].mnemonic, std::string_view("VSUB"));
        QCOMPARE(arm::rowCode(255), 255);
        QCOMPARE(arm::rowCode(256), 4096);
        QCOMPARE(arm::MnemonicIndex[0].lastRow, 1);
        QCOMPARE(arm::Instructions[row("BL")].variants[0].opcode, 0xF000D000u);
        QCOMPARE(arm::Instructions[row("LDC")].variantCount(), 0);
        QCOMPARE(arm::ConditionNames[16], std::string_view("LO"));
        const auto vmov = std::find_if(arm::MnemonicIndex.begin(), arm::MnemonicIndex.end(),
            [](const arm::MnemRecord& r) { return r.mnemonic == "VMOV"; });
        QCOMPARE(vmov->lastRow - vmov->firstRow, 9);
        QCOMPARE(ft900::Instructions[0].opcode, 0x40000000);
        QCOMPARE(ft900::Instructions[58].mnemonic, std::string_view());
    }

    // An FT900 file with no CORE, IVT or ICD and an empty LIBRARIES element loads without error.
    void ft900MinimalFile()
    {
        const QString body = W::element("DEVICE_NAME", "FT900") + W::range("ROM", 0, 0x3FFFF)
            + W::range("RAM", 0x800000, 0x80FFFF) + "<SFR>" + W::range("S", 0x10000, 0x1FFFF) + "</SFR>"
            + W::range("RX", 0x800000, 0x80001F) + "<LIBRARIES/>";
        const QString path = W::write(m_dir.path(), "FT900.qlk", body);
        TMcuInfoFT900 info;
        QVERIFY(info.LoadFromFile(path));
        QVERIFY(info.Interrupts.isEmpty());
        QVERIFY(!info.HasIcd);
        QVERIFY(!info.IsStDevice);
        // The map is indexed by the address itself.
        QCOMPARE(info.ValidMap.size(), 0x810000);
        // RAM 0x800000..0x80FFFF gives 0x10000 valid entries. The map reaches 0x810000 entries
        // because nothing is masked as it is on ARM.
        QCOMPARE(info.ValidMap.count(1), 0x10000);
        QCOMPARE(info.ValidMap.at(0x800000), uint8_t(1));
        QCOMPARE(info.MinValidAddress, 0x800000);
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::Ft90x, "FT900", path), (DeviceSizes { 0x40000, 0x10000, 0 }));

        // CORE and CCM are not FT90x elements.
        const QString withArmParts
            = W::write(m_dir.path(), "b.qlk", body + W::element("CORE", "M0") + W::range("CCM", 0, 0xFF));
        QVERIFY(info.LoadFromFile(withArmParts));
        // On this reload the CCM leaves space 3 empty and the CORE leaves CoreKind at 0.
        QVERIFY(info.SpaceRanges[3].empty());
        QCOMPARE(int(info.CoreKind), 0);
    }

    // RX is missing, so the load fails with one error and leaves the IVT and LIBRARIES that follow
    // it unread. The ROM and RAM sizes are still reported.
    void ft900MissingRx()
    {
        const QString body = W::element("DEVICE_NAME", "FT900") + W::range("ROM", 0, 0x3FFFF)
            + W::range("RAM", 0x800000, 0x80FFFF) + "<SFR/>" + "<IVT>" + W::vector("1", "A", "VECTOR", "NAME")
            + "</IVT>" + "<LIBRARIES>" + W::library("SYSTEM", "__Lib_System", "System") + "</LIBRARIES>";
        const QString path = W::write(m_dir.path(), "FT900.qlk", body);
        TMcuInfoFT900 info;
        QVERIFY(!info.LoadFromFile(path));
        QCOMPARE(info.ErrorCount, 1);
        QVERIFY(info.Interrupts.isEmpty());
        QVERIFY(info.SystemLibraryFiles.isEmpty());
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::Ft90x, "FT900", path), (DeviceSizes { 0x40000, 0x10000, 0 }));
    }

    // Reloading a file that holds only DEVICE_NAME fails. Every list, the ICD flag and the map
    // filled by the first load come back empty, so LoadFromFile clears its state before parsing.
    void ft900SecondLoadKeepsNothing()
    {
        const QString first = W::element("DEVICE_NAME", "FT900") + W::range("ROM", 0, 0x3FFFF)
            + W::range("RAM", 0x800000, 0x80FFFF) + "<SFR>" + W::range("S", 0x10000, 0x1FFFF) + "</SFR>"
            + "<ICD><HWBRKPNO>2</HWBRKPNO><START_ADDR>0</START_ADDR>" + W::range("BADRAM", 0x800000, 0x80000F)
            + "</ICD>" + W::range("RX", 0x800000, 0x80001F) + "<IVT>" + W::vector("1", "A", "VECTOR", "NAME")
            + "</IVT><LIBRARIES>" + W::library("X", "__Lib_X", "X") + "</LIBRARIES>";
        TMcuInfoFT900 info;
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "a.qlk", first)));
        QVERIFY(info.HasIcd);
        QVERIFY(!info.LoadFromFile(W::write(m_dir.path(), "b.qlk", W::element("DEVICE_NAME", "FT900"))));
        for (const TArrRamRanges& space : info.SpaceRanges)
            QVERIFY(space.empty());
        QVERIFY(info.Rom.empty());
        QVERIFY(info.Interrupts.isEmpty());
        QVERIFY(info.LibraryFiles.isEmpty());
        QVERIFY(info.IcdReserved.empty());
        QVERIFY(!info.HasIcd);
        QCOMPARE(info.ValidMap.size(), 0);
    }

    // fill(0, 15, 1) sets entries 0 through 15, all 16 of them. Reserving 3 clears one and leaves
    // 15, which shows that reserving -1 changed nothing.
    void ft900NegativeAddressHasNoMapEntry()
    {
        TMcuInfoFT900 info;
        info.ValidMap.grow(16);
        info.ValidMap.fill(0, 15, 1);
        info.SelectSpace(2);
        info.ReserveAddress(-1);
        info.ReserveAddress(3);
        QCOMPARE(info.ValidMap.count(1), 15);
        QCOMPARE(info.ValidMap.at(3), uint8_t(0));
    }

private:
    // Holds the generated .qlk files; it is removed together with the test object.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestMcuInfoARM)
#include "tst_mcuinfoarm.moc"
