/*
 * Tests TMcuInfodsPIC, the reader of dsPIC and PIC24 .qlk files. It checks the family and
 * instruction table derived from the file name, the memory spaces and reserved BADRAM ranges, and
 * the effect of ICD mode on the address map. Each test writes a body built from QlkWriter
 * fragments into m_dir under a chosen file name, loads it and compares the result with the sizes
 * CheckedDeviceSizes reports. Some tests call SelectSpace, SelectReservedList, MergeSpaceIntoRam
 * and MarkReservedInvalid directly, because these act on whichever list was selected last. Others
 * reload one object to show that a load does not carry state over.
 */
#include "DeviceSizesCheck.h"
#include "fixtures/QlkWriter.h"
#include "readers/devices/McuInfodsPIC.h"

#include <QtTest>

namespace {

using W = QlkWriter;

// Builds an IVT (or, via tag, an AIVT) element with one vector per number, named "V" plus the
// decimal number, so 0x14 becomes V20.
QString ivt(std::initializer_list<int> numbers, const QString& tag = "IVT")
{
    QString body;
    for (int n : numbers)
        body += W::vector(QString::number(n), "V" + QString::number(n), "ADDRESS", "NAME");
    return QStringLiteral("<%1>%2</%1>").arg(tag, body);
}

// Complete dsPIC33 body: ROM of 0x8000 bytes, XRAM 0x1000, YRAM 0x1000, DMA 0x800 and EEPROM
// 0x400. It also has three BADRAM ranges, the first of them inside ICD, and a psv ERRATA.
QString fullBody()
{
    return W::range("ROM", 0, 0x7FFF) + W::range("XRAM", 0x800, 0x17FF) + W::range("YRAM", 0x1800, 0x27FF)
        + W::range("DMA", 0x2800, 0x2FFF) + W::range("RX", 0, 0x1F) + W::range("SFR", 0x20, 0x7FF) + ivt({ 0x14, 0x16 })
        + ivt({ 0x94 }, "AIVT") + W::element("FCY", "40000000") + "<LIBRARIES>"
        + W::library("SYSTEM", "__Lib_System", "System") + "</LIBRARIES>"
        + "<ICD><HWBRKPNO>2</HWBRKPNO><START_ADDR>0x7E00</START_ADDR>" + W::range("BADRAM", 0x800, 0x84F) + "</ICD>"
        + W::range("BADRAM", 0x900, 0xA2B) + W::range("BADRAM", 0xB00, 0xC2B) + W::range("EEPROM", 0x7FFC00, 0x7FFFFF)
        + W::element("ERRATA", "psv");
}

} // namespace

class TestMcuInfodsPIC : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    void readsAFullDevice()
    {
        const QString path = W::write(m_dir.path(), "P33FJ64GP706.qlk", fullBody());
        TMcuInfodsPIC info;
        QVERIFY(info.LoadFromFile(path));
        // The P33 file name gives family 2.
        QCOMPARE(info.Family, 2);
        QCOMPARE(info.Fcy, 40000000);
        QVERIFY(info.HasIcd);
        QCOMPARE(info.IcdHwBreakpoints, 2);
        QCOMPARE(info.IcdStartAddr, 0x7E00);
        QCOMPARE(info.IcdReserved.size(), size_t(1));
        QVERIFY(info.HasPsvErrata);
        // IVT vectors 0x14 and 0x16 and AIVT vector 0x94 come back as V20, V22 and V148.
        QCOMPARE(info.Interrupts.strings(), QStringList({ "V20", "V22", "V148" }));
        QCOMPARE(info.VectorSpacing, 2);
        QCOMPARE(info.SystemLibraryAliases, QStringList { "System" });
        // The data size is 0x1000 + 0x1000 + 0x800 = 10240.
        QCOMPARE(
            CheckedDeviceSizes(DeviceArchitecture::DsPic, "P33FJ64GP706", path), (DeviceSizes { 32768, 10240, 1024 }));

        // BADRAM: two 300-byte ranges in four pieces, zeroed in the map; the ICD range only in ICD mode.
        info.SelectReservedList(2);
        // The BADRAM ranges outside ICD, 0x900..0xA2B and 0xB00..0xC2B, are 0x12C = 300 bytes
        // each; each splits into pieces of 256 and 44 bytes, giving 4 pieces.
        QCOMPARE(info.CurrentReserved->size(), size_t(4));
        // The map ends at 0x2FFF, the end of DMA. Of the 0x2800 RAM entries, the 600 reserved ones
        // are cleared.
        QCOMPARE(info.ValidMap.size(), qint64(0x3000));
        QCOMPARE(info.ValidMap.count(1), qint64(0x2800 - 600));
        // The ICD BADRAM at 0x800 stays valid until ICD mode is on.
        QCOMPARE(info.ValidMap.at(0x800), uint8_t(1));
        info.SetIcdMode(true);
        info.MarkReservedInvalid();
        // In ICD mode, MarkReservedInvalid also clears 0x800..0x84F, which is 0x50 more entries.
        QCOMPARE(info.ValidMap.count(1), qint64(0x2800 - 600 - 0x50));
        // MinValidAddress stays at 0x800 even though that entry is now cleared.
        QCOMPARE(info.MinValidAddress, 0x800);
    }

    // The family comes from the file name: P24 gives 0 and counts XRAM and DMA, P30 gives 1 and
    // counts XRAM and YRAM, P33 gives 2 and counts all three. A 24 later in the name, or a 33
    // without the leading P, still gives 1. XRAM is 0x2000, YRAM 0x400 and DMA 0x800 bytes.
    void familyFromTheName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("data");
        const QString body
            = W::range("XRAM", 0x800, 0x27FF) + W::range("YRAM", 0x2800, 0x2BFF) + W::range("DMA", 0x2C00, 0x33FF);
        QTest::newRow("PIC24: no YRAM") << "P24FJ128GA010.qlk" << 0 << 0x2000 + 0x800;
        QTest::newRow("dsPIC30: no DMA") << "P30F4011.qlk" << 1 << 0x2000 + 0x400;
        QTest::newRow("24 later in the name") << "P30F2410.qlk" << 1 << 0x2000 + 0x400;
        QTest::newRow("dsPIC33: all three") << "p33fj256gp710.qlk" << 2 << 0x2000 + 0x400 + 0x800;
        QTest::newRow("33 at the start") << "33FJ.qlk" << 1 << 0x2000 + 0x400;
        // The body goes into a member because the _data function runs before the test function
        // that reads it.
        m_familyBody = body;
    }

    void familyFromTheName()
    {
        QFETCH(QString, fileName);
        QFETCH(int, family);
        QFETCH(int, data);
        const QString path = W::write(m_dir.path(), fileName, m_familyBody);
        TMcuInfodsPIC info;
        QVERIFY(info.LoadFromFile(path));
        QCOMPARE(info.Family, family);
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::DsPic, fileName, path)->data, data);
    }

    // EP names enable rows 219..242 and widen two kinds of operand. The DO and REPEAT count grows
    // from 14 to 15 bits, raising its maximum from 16383 to 32767. The CP and CPB literal changes
    // from type 67 to 68, with a maximum of 255 and a 3-bit second part. Rows 123 and 192 follow
    // the 33 family.
    void adaptsTheInstructionTable_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("epRows");
        QTest::addColumn<int>("countType");
        QTest::addColumn<int>("countWidth");
        QTest::addColumn<int>("countMax");
        QTest::addColumn<int>("cpType");
        QTest::addColumn<int>("cpMax");
        QTest::addColumn<bool>("macRow");
        QTest::newRow("dsPIC33 EP") << "P33EP512MU810.qlk" << true << 71 << 15 << 32767 << 68 << 255 << true;
        QTest::newRow("dsPIC33 FJ") << "P33FJ256GP710.qlk" << false << 70 << 14 << 16383 << 67 << 31 << true;
        QTest::newRow("PIC24 EP") << "P24EP512GU810.qlk" << true << 71 << 15 << 32767 << 68 << 255 << false;
        QTest::newRow("PIC24 FJ") << "P24FJ128GA010.qlk" << false << 70 << 14 << 16383 << 67 << 31 << false;
    }

    void adaptsTheInstructionTable()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, epRows);
        QFETCH(int, countType);
        QFETCH(int, countWidth);
        QFETCH(int, countMax);
        QFETCH(int, cpType);
        QFETCH(int, cpMax);
        QFETCH(bool, macRow);
        // The table follows the name even when there is no file.
        for (bool withFile : { true, false }) {
            // The missing path makes LoadFromFile fail, yet the table is still set from the name.
            const QString path = withFile ? W::write(m_dir.path(), fileName, W::range("XRAM", 0x800, 0xFFF))
                                          : m_dir.filePath("missing/" + fileName);
            TMcuInfodsPIC info;
            QCOMPARE(info.LoadFromFile(path), withFile);
            for (int row = 219; row <= 242; ++row)
                QCOMPARE(info.IsInstructionEnabled(row), epRows);
            QCOMPARE(info.IsInstructionEnabled(123), macRow);
            QCOMPARE(info.IsInstructionEnabled(192), macRow);
            QVERIFY(info.IsInstructionEnabled(1));
            for (int row : { dspic::RowDoLiteral, dspic::RowRepeatLiteral }) {
                const dspic::OperandDesc count = info.Instructions().Operand(row, 0);
                QCOMPARE(int(count.OperandType), countType);
                QCOMPARE(int(count.Parts[0].Width), countWidth);
                QCOMPARE(count.MinValue, 0);
                QCOMPARE(count.MaxValue, countMax);
            }
            for (int row : { dspic::RowCpLiteral, dspic::RowCpbLiteral }) {
                const dspic::OperandDesc literal = info.Instructions().Operand(row, 2);
                QCOMPARE(int(literal.OperandType), cpType);
                QCOMPARE(literal.MaxValue, cpMax);
                QCOMPARE(int(literal.Parts[1].Width), cpType == 68 ? 3 : 0);
            }
        }
        // The constant table is untouched by any device.
        QCOMPARE(int(dspic::InstructionTable()[dspic::RowDoLiteral].Operands[0].OperandType), 70);
        QCOMPARE(int(dspic::InstructionTable()[dspic::RowCpLiteral].Operands[2].MaxValue), 31);
    }

    // Every row's RowIndex equals its position, only LastCommonRow has an empty mnemonic, and 21
    // rows are marked as absent on PIC24.
    void tablesAreConsistent()
    {
        const auto& table = dspic::InstructionTable();
        int notOnPic24 = 0;
        for (int i = 0; i < dspic::InstructionCount; ++i) {
            QCOMPARE(table[size_t(i)].RowIndex, i);
            QCOMPARE(QByteArray(table[size_t(i)].Mnemonic).isEmpty(), i == dspic::LastCommonRow);
            notOnPic24 += table[size_t(i)].OnPic24 ? 0 : 1;
        }
        QCOMPARE(notOnPic24, 21);
        QCOMPARE(QByteArray(table[99].Mnemonic), QByteArray("DO"));
        QCOMPARE(QByteArray(table[166].Mnemonic), QByteArray("REPEAT"));
        QCOMPARE(QByteArray(table[242].Mnemonic), QByteArray("MOVPAG"));
    }

    void sizesAfterErrors_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("errors");
        QTest::addColumn<DeviceSizes>("sizes");
        const QString rom = W::range("ROM", 0, 0x7FFF);
        const QString xram = W::range("XRAM", 0x800, 0x17FF);
        const QString eeprom = W::range("EEPROM", 0x7FFC00, 0x7FFFFF);
        const QString libs = "<LIBRARIES>" + W::library("REGULAR", "__Lib_A", "A") + "</LIBRARIES>";

        // An empty file loads without error and sizes nothing.
        QTest::newRow("nothing") << QString() << 0 << DeviceSizes {};
        // FCY "40 MHz" is not a number: one error, and the EEPROM after it is not sized.
        QTest::newRow("FCY in MHz") << rom + xram + W::element("FCY", "40 MHz") + libs + eeprom << 1
                                    << DeviceSizes { 32768, 4096, 0 };
        // A single IVT vector is one error, but the parse goes on and the EEPROM is sized.
        QTest::newRow("one vector") << rom + xram + ivt({ 8 }) + eeprom << 1 << DeviceSizes { 32768, 4096, 1024 };
        QTest::newRow("IVT and AIVT each checked")
            << rom + ivt({ 8 }) + ivt({ 9 }, "AIVT") << 1 << DeviceSizes { 32768, 0, 0 };
        // An unparsable EEPROM bound is skipped without an error.
        QTest::newRow("invalid EEPROM bound")
            << rom + W::rangeText("EEPROM", "0x7FFC00", "end") << 0 << DeviceSizes { 32768, 0, 0 };
        QTest::newRow("EEPROM without MAX_ADDR")
            << rom + "<EEPROM><MIN_ADDR>0</MIN_ADDR></EEPROM>" << 1 << DeviceSizes { 32768, 0, 0 };
        // The XRAM with a trailing blank is skipped, so the YRAM alone gives 256.
        QTest::newRow("invalid XRAM skipped")
            << W::rangeText("XRAM", "0x800", "0x17FF ") + W::range("YRAM", 0, 0xFF) << 0 << DeviceSizes { 0, 256, 0 };
        QTest::newRow("XRAM without MAX_ADDR")
            << "<XRAM><MIN_ADDR>0x800</MIN_ADDR></XRAM>" + eeprom << 1 << DeviceSizes { 0, 0, 1024 };
        // XRAM lies above YRAM and DMA here, and all three are still counted: 0x800 + 0x200 +
        // 0x100.
        QTest::newRow("ranges below space 0")
            << W::range("XRAM", 0x2000, 0x27FF) + W::range("YRAM", 0x800, 0x9FF) + W::range("DMA", 0x1000, 0x10FF) << 0
            << DeviceSizes { 0, 0x800 + 0x200 + 0x100, 0 };
        // The size is computed as 0x800 - 0x1000 + 1 = -0x7FF.
        QTest::newRow("inverted XRAM counts negative")
            << W::range("XRAM", 0x1000, 0x800) << 0 << DeviceSizes { 0, -0x7FF, 0 };
    }

    void sizesAfterErrors()
    {
        QFETCH(QString, body);
        QFETCH(int, errors);
        QFETCH(DeviceSizes, sizes);
        const QString path = W::write(m_dir.path(), "P33FJ128GP706.qlk", body);
        TMcuInfodsPIC info;
        QCOMPARE(info.LoadFromFile(path), errors == 0);
        QCOMPARE(info.ErrorCount, errors);
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::DsPic, "P33FJ128GP706", path), sizes);
    }

    // The FCY error ends the parse, so the LIBRARIES and ERRATA after it stay unread.
    void fcyErrorEndsTheParse()
    {
        const QString body = W::element("FCY", "40 MHz") + "<LIBRARIES>" + W::library("REGULAR", "__Lib_A", "A")
            + "</LIBRARIES>" + W::element("ERRATA", "PSV");
        TMcuInfodsPIC info;
        QVERIFY(!info.LoadFromFile(W::write(m_dir.path(), "P30F4011.qlk", body)));
        QVERIFY(info.LibraryFiles.isEmpty());
        QVERIFY(!info.HasPsvErrata);
    }

    // PSV matches in any case, but only as the whole text: an extra character or a trailing blank
    // fails, and a missing ERRATA is no error.
    void errata_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("psv");
        QTest::newRow("lower case") << W::element("ERRATA", "psv") << true;
        QTest::newRow("other text") << W::element("ERRATA", "PSV2") << false;
        QTest::newRow("blank after") << W::element("ERRATA", "PSV ") << false;
        QTest::newRow("missing") << QString() << false;
    }

    void errata()
    {
        QFETCH(QString, body);
        QFETCH(bool, psv);
        TMcuInfodsPIC info;
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "P30F4011.qlk", body)));
        QCOMPARE(info.HasPsvErrata, psv);
    }

    // MergeSpaceIntoRam moves the selected space's ranges into space 0, ordered by start, and
    // empties the source; 0x800 from space 5 lands before 0x1000 from space 3. The overlapping
    // ranges 0x1000..0x10FF and 0x1080..0x10FF stay separate, so the size counts 0x100 + 0x100 +
    // 0x100 + 0x80.
    void mergesSpacesInOrder()
    {
        TMcuInfodsPIC info;
        info.SelectSpace(0);
        info.MergeSpaceIntoRam();
        info.SelectSpace(4);
        info.MergeSpaceIntoRam();
        QVERIFY(info.Spaces[0]->empty());

        info.Spaces[3]->emplace_back(0x1000, 0x10FF);
        info.Spaces[4]->emplace_back(0x1100, 0x11FF);
        info.Spaces[5]->emplace_back(0x0800, 0x08FF);
        info.Spaces[5]->emplace_back(0x1080, 0x10FF);
        for (int space : { 3, 4, 5 }) {
            info.SelectSpace(space);
            info.MergeSpaceIntoRam();
            QVERIFY(info.CurrentSpace->empty());
        }
        QList<qint64> starts;
        for (const TRamRange& r : *info.Spaces[0])
            starts << r.GetMin();
        QCOMPARE(starts, (QList<qint64> { 0x800, 0x1000, 0x1080, 0x1100 }));
        info.SelectSpace(0);
        QCOMPARE(info.GetSpaceSize(), 0x100 + 0x100 + 0x100 + 0x80);
        // Space 0 merged into itself stays as it is.
        info.MergeSpaceIntoRam();
        QCOMPARE(info.Spaces[0]->size(), size_t(4));
        // Out-of-range indexes select nothing.
        info.SelectSpace(200);
        // Index 200 leaves CurrentSpace null; the size is then 0 and the merge does nothing.
        QVERIFY(!info.CurrentSpace);
        QCOMPARE(info.GetSpaceSize(), 0);
        info.MergeSpaceIntoRam();
    }

    // Loads a (EP), then b (P24 with an unparsable FCY), then a again. The snapshot, including the
    // maximum of the DO operand in row 99, and the sizes must match the first load.
    void loadsDoNotDependOnEachOther()
    {
        const QString a = W::write(m_dir.path(), "P33EP512MU810.qlk", fullBody());
        const QString b = W::write(m_dir.path(), "P24FJ64GA002.qlk",
            W::range("XRAM", 0x800, 0x1FFF) + W::element("FCY", "x") + W::element("ERRATA", "PSV"));
        auto snapshot = [](const TMcuInfodsPIC& info) {
            QStringList s;
            for (int i = 0; i < dspic::InstructionCount; ++i)
                s << QString::number(info.IsInstructionEnabled(i));
            s << QString::number(info.Instructions().Operand(99, 0).MaxValue) << QString::number(info.ErrorCount)
              << QString::number(info.Family) << QString::number(info.Fcy) << QString::number(info.HasIcd)
              << QString::number(info.HasPsvErrata) << QString::number(info.ValidMap.count(1))
              << QString::number(info.ValidMap.size()) << info.Interrupts.strings();
            return s;
        };
        TMcuInfodsPIC info;
        info.LoadFromFile(a);
        const QStringList first = snapshot(info);
        const std::optional<DeviceSizes> sizes = CheckedDeviceSizes(DeviceArchitecture::DsPic, "A", a);
        info.LoadFromFile(b);
        QVERIFY(snapshot(info) != first);
        CheckedDeviceSizes(DeviceArchitecture::DsPic, "B", b);
        info.LoadFromFile(a);
        QCOMPARE(snapshot(info), first);
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::DsPic, "A", a), sizes);
    }

    // Extreme bounds: XRAM 0..0x7FFFFFFE, YRAM from the lowest int, an inverted DMA, and a BADRAM
    // of -5..0x7FFFFFFF that covers every non-negative address. The load succeeds, the map stops
    // at 0x80000000 entries, and the BADRAM clears every entry the RAM ranges set.
    void hostileRangesStayBounded()
    {
        const QString body = W::range("XRAM", 0, 0x7FFFFFFE) + W::range("YRAM", -0x7FFFFFFF - 1, 0x7FFFFFFF)
            + W::range("DMA", 0x7FFFFF00, -0x7FFFFF00) + W::range("BADRAM", -5, 0x7FFFFFFF) + "<ICD>"
            + W::range("BADRAM", 0, 0x7FFFFFFF) + "</ICD>";
        TMcuInfodsPIC info;
        info.SetIcdMode(true);
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "P33FJ.qlk", body)));
        QCOMPARE(info.ValidMap.count(1), qint64(0));
        QCOMPARE(info.ValidMap.size(), qint64(0x80000000LL));
    }

private:
    QTemporaryDir m_dir;
    // Body shared by the familyFromTheName rows, set by its _data function.
    QString m_familyBody;
};

QTEST_GUILESS_MAIN(TestMcuInfodsPIC)
#include "tst_mcuinfodspic.moc"
