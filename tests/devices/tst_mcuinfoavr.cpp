/*
 * Tests TMcuInfoAvr, the reader of AVR .qlk device files, and its static helper FindWholeWord.
 * Each test builds a body from AvrParts, writes it into m_dir and loads it. It then compares the
 * parsed fields, the instruction flags and the address map, and checks the sizes
 * CheckedDeviceSizes reports for the same file. The INTERNAL block holds core groups A to E, whose
 * numbers decide which instructions are enabled. The tables show that some missing or broken
 * elements end the parse, so the element order in body() matters. The last test shows that
 * reloading one object gives the same result as loading into a fresh one.
 */
#include "DeviceSizesCheck.h"
#include "fixtures/QlkWriter.h"
#include "readers/devices/McuInfoAvr.h"

#include <QtTest>

namespace {

using W = QlkWriter;

// Default fragments for a complete AVR device with 16 KB of ROM, 1 KB of RAM and 512 bytes of
// EEPROM.
struct AvrParts
{
    QString name = W::element("DEVICE_NAME", "TESTAVR");
    // ROM bounds are given in words: words 0..0x1FFF read back as bytes 0..0x3FFF.
    QString rom = W::range("ROM", 0, 0x1FFF);
    QString ram = W::range("RAM", 0x100, 0x4FF);
    QString io = W::range("IO", 0x20, 0x5F);
    QString eio = W::range("EIO", 0x60, 0xFF);
    QString rx = W::range("RX", 0, 0x1F);
    QString ivt = "<IVT>" + W::vector("0", "RESET") + W::vector("2", "INT0") + "</IVT>";
    // Texts of the INTERNAL groups A to E. Each number starts with a blank, so it stands as a
    // whole word after the group name; GetCoreGroups returns "A 2 3" for a = " 2 3".
    QString a = " 2 3", b = " 2 3", c = "", d = " 2 3 4 5 6", e = " 2";
    // When false, body() writes no INTERNAL block, so a test can place its own INTERNAL text
    // elsewhere.
    bool withInternal = true;
    QString libraries = "<LIBRARIES>" + W::library("SYSTEM", "__Lib_System", "System") + "</LIBRARIES>";
    QString eeprom = W::range("EEPROM", 0, 0x1FF);

    QString body() const
    {
        QString internal;
        if (withInternal) {
            internal = "<INTERNAL>" + W::element("A", a) + W::element("B", b) + W::element("C", c) + W::element("D", d)
                + W::element("E", e) + "</INTERNAL>";
        }
        // INTERNAL comes after IVT, with LIBRARIES and EEPROM last, so an early error leaves these
        // unread.
        return name + rom + ram + io + eio + rx + ivt + internal + libraries + eeprom;
    }
};

// Rows of the instruction table by name.
constexpr int ADIW = 2, BREAK = 12, CALL = 31, ELPM = 51, ELPM_Z = 52, ELPM_ZP = 53, ICALL = 58, JMP = 62, LDS = 75,
              MUL = 83, SBIW = 104, SPM = 118, SPM_ZI = 136;

} // namespace

class TestMcuInfoAvr : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    void readsAFullDevice()
    {
        AvrParts parts;
        parts.name = W::element("DEVICE_NAME", "ATxmega16A4");
        const QString path = W::write(m_dir.path(), "dev.qlk", parts.body());
        TMcuInfoAvr info;
        QVERIFY(info.LoadFromFile(path));
        // The ATxmega16A4 name sets IsXmega.
        QVERIFY(info.IsXmega);
        QCOMPARE(info.Rom.front().GetMin(), qint64(0));
        QCOMPARE(info.Rom.front().GetMax(), qint64(0x3FFF));
        QCOMPARE(info.VectorSpacing, 2);
        QCOMPARE(info.GetCoreGroups(), QStringList({ "A 2 3", "B 2 3", "C", "D 2 3 4 5 6", "E 2" }));
        QCOMPARE(info.MinValidAddress, 0x100);
        // RAM is 0x100..0x4FF and the map is indexed by the address itself: 0x500 entries, 0x400
        // of them valid, the lowest valid one at 0x100.
        QCOMPARE(info.ValidMap.size(), qint64(0x500));
        QCOMPARE(info.ValidMap.count(1), qint64(0x400));
        info.SelectSpace(3);
        // Space 3 is the RAM: 1024 bytes in four 256-byte pieces.
        QCOMPARE(info.GetSpaceSize(), 1024);
        QCOMPARE(info.CurrentSpace->size(), size_t(4));
        info.SelectSpace(2);
        // Space 2 reports 0xA0 bytes, the size of the EIO range 0x60..0xFF.
        QCOMPARE(info.GetSpaceSize(), 0xA0);
        // 16384 is ROM words 0..0x1FFF counted in bytes, 1024 is the RAM and 512 is the EEPROM
        // range 0..0x1FF.
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::Avr, "dev", path), (DeviceSizes { 16384, 1024, 512 }));

        info.SelectSpace(3);
        info.ReserveAddress(0x100);
        QCOMPARE(info.ValidMap.at(0x100), uint8_t(0));
        QVERIFY(!info.IsAddressFree(0x100));
        QVERIFY(info.IsAddressFree(0x101));
    }

    void sizesAfterEarlyExits_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("errors");
        QTest::addColumn<DeviceSizes>("sizes");

        AvrParts p;
        QTest::newRow("whole") << p.body() << 0 << DeviceSizes { 16384, 1024, 512 };
        AvrParts noOptional;
        noOptional.eio.clear();
        noOptional.eeprom.clear();
        // EIO and EEPROM are optional: leaving them out is no error and gives an EEPROM size of 0.
        QTest::newRow("without EIO and EEPROM") << noOptional.body() << 0 << DeviceSizes { 16384, 1024, 0 };
        AvrParts noIvt;
        noIvt.ivt.clear();
        // Without an IVT the parse ends with one error, before the EEPROM is read.
        QTest::newRow("without IVT") << noIvt.body() << 1 << DeviceSizes { 16384, 1024, 0 };
        AvrParts noName;
        noName.name.clear();
        // Without DEVICE_NAME nothing is sized.
        QTest::newRow("without DEVICE_NAME") << noName.body() << 1 << DeviceSizes { 0, 0, 0 };
        AvrParts noRam;
        noRam.ram.clear();
        QTest::newRow("without RAM") << noRam.body() << 1 << DeviceSizes { 16384, 0, 0 };
        AvrParts noLibraries;
        noLibraries.libraries.clear();
        QTest::newRow("without LIBRARIES") << noLibraries.body() << 1 << DeviceSizes { 16384, 1024, 0 };
        AvrParts noE;
        noE.withInternal = false;
        noE.eeprom = "<INTERNAL><A> 2</A><B> 2</B><C/><D> 2</D></INTERNAL>" + noE.eeprom;
        // An INTERNAL block without group E, placed just before the EEPROM, yields two errors and
        // no EEPROM size.
        QTest::newRow("INTERNAL without E") << noE.body() << 2 << DeviceSizes { 16384, 1024, 0 };
        AvrParts noCall;
        noCall.b = " 1";
        // With b = " 1" a 16 KB ROM has no call or jump group, which is one error; the sizes are
        // still read.
        QTest::newRow("no call or jump") << noCall.body() << 1 << DeviceSizes { 16384, 1024, 512 };
        AvrParts oneVector;
        oneVector.ivt = "<IVT>" + W::vector("0", "RESET") + "</IVT>";
        QTest::newRow("one vector") << oneVector.body() << 1 << DeviceSizes { 16384, 1024, 512 };
        AvrParts twoRams;
        twoRams.ram += W::range("RAM", 0x500, 0x8FF);
        // Only the first RAM element counts; the second one, 0x500..0x8FF, is ignored.
        QTest::newRow("second RAM not read") << twoRams.body() << 0 << DeviceSizes { 16384, 1024, 512 };
        AvrParts invalidRam;
        invalidRam.ram = W::rangeText("RAM", "0x100", "0x4FF ");
        // A trailing blank makes MAX_ADDR unparsable, so the RAM is skipped without an error.
        QTest::newRow("invalid RAM skipped") << invalidRam.body() << 0 << DeviceSizes { 16384, 0, 512 };
        AvrParts halfRam;
        halfRam.ram = "<RAM><MIN_ADDR>0x100</MIN_ADDR></RAM>";
        QTest::newRow("RAM without MAX_ADDR") << halfRam.body() << 1 << DeviceSizes { 16384, 0, 512 };
        AvrParts halfEeprom;
        halfEeprom.eeprom = "<EEPROM><MIN_ADDR>0x10</MIN_ADDR></EEPROM>";
        // An EEPROM with MIN_ADDR 0x10 and no MAX_ADDR is an error, and its size comes out as 0 -
        // 0x10 + 1 = -15.
        QTest::newRow("EEPROM without MAX_ADDR") << halfEeprom.body() << 1 << DeviceSizes { 16384, 1024, -15 };
        AvrParts hugeRam;
        hugeRam.ram = W::range("RAM", 0, 0x7FFFFFFE);
        // 0..0x7FFFFFFE gives 0x7FFFFFFF bytes, the largest count a 32-bit int holds.
        QTest::newRow("huge RAM") << hugeRam.body() << 0 << DeviceSizes { 16384, 0x7FFFFFFF, 512 };
    }

    void sizesAfterEarlyExits()
    {
        QFETCH(QString, body);
        QFETCH(int, errors);
        QFETCH(DeviceSizes, sizes);
        const QString path = W::write(m_dir.path(), "dev.qlk", body);
        TMcuInfoAvr info;
        QCOMPARE(info.LoadFromFile(path), errors == 0);
        QCOMPARE(info.ErrorCount, errors);
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::Avr, "dev", path), sizes);
    }

    // With the IVT missing, INTERNAL, LIBRARIES and EEPROM stay unread; without INTERNAL even row
    // 0 stays disabled.
    void withoutIvtNothingLaterIsRead()
    {
        AvrParts p;
        p.ivt.clear();
        TMcuInfoAvr info;
        QVERIFY(!info.LoadFromFile(W::write(m_dir.path(), "dev.qlk", p.body())));
        QVERIFY(info.SystemLibraryFiles.isEmpty());
        QVERIFY(info.GetCoreGroups().isEmpty());
        QVERIFY(!info.HasEeprom);
        QVERIFY(!info.IsInstructionEnabled(0));
    }

    // lastByte = lastWord * 2 + 1, so 0x3FFF becomes 0x7FFF, and 0x7FFFFFFF gives 0xFFFFFFFF,
    // which reads as -1. Flash up to 128 KB counts as small; 256 KB does not.
    void romInWords_data()
    {
        QTest::addColumn<qint64>("lastWord");
        QTest::addColumn<qint64>("lastByte");
        QTest::addColumn<bool>("smallFlash");
        QTest::newRow("32 KB") << qint64(0x3FFF) << qint64(0x7FFF) << true;
        QTest::newRow("128 KB") << qint64(0xFFFF) << qint64(0x1FFFF) << true;
        QTest::newRow("256 KB") << qint64(0x1FFFF) << qint64(0x3FFFF) << false;
        // The product wraps on 32 bits as the stored range always did.
        QTest::newRow("wraps") << qint64(0x7FFFFFFF) << qint64(-1) << true;
    }

    void romInWords()
    {
        QFETCH(qint64, lastWord);
        QFETCH(qint64, lastByte);
        QFETCH(bool, smallFlash);
        AvrParts p;
        p.rom = W::range("ROM", 0, lastWord);
        TMcuInfoAvr info;
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "dev.qlk", p.body())));
        QCOMPARE(info.Rom.front().GetMax(), lastByte);
        QCOMPARE(info.IsSmallFlash, smallFlash);
    }

    // FindWholeWord returns a 1-based position, or 0 when there is no match. A match counts only
    // when no letter or underscore touches it; for example, "2" in "A2 2" is found at 4. A start
    // below one acts like 1, an empty word returns position 1, and "3A" matches "3a" unless
    // caseSensitive is set.
    void findsWholeWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<int>("startPos");
        QTest::addColumn<int>("position");
        QTest::newRow("part of a word") << "3"
                                        << "a 3a" << false << 1 << 0;
        QTest::newRow("whole word") << "3a"
                                    << "a 2 3a" << false << 1 << 5;
        QTest::newRow("underscore joins") << "3"
                                          << "a 3_x" << false << 1 << 0;
        QTest::newRow("ignores case") << "3A"
                                      << "a 3a" << false << 1 << 3;
        QTest::newRow("counts case") << "3A"
                                     << "a 3a" << true << 1 << 0;
        QTest::newRow("empty text") << "3"
                                    << "" << false << 1 << 0;
        QTest::newRow("empty word") << ""
                                    << "a 3" << false << 1 << 1;
        QTest::newRow("start position") << "2"
                                        << "2 x 2" << false << 2 << 5;
        QTest::newRow("at the end") << "2"
                                    << "A2 2" << false << 1 << 4;
        QTest::newRow("glued to the letter") << "2"
                                             << "A2 3" << false << 1 << 0;
        QTest::newRow("start below one") << "2"
                                         << "2" << false << -5 << 1;
        QTest::newRow("word longer than text") << "123"
                                               << "12" << false << 1 << 0;
    }

    void findsWholeWords()
    {
        QFETCH(QString, word);
        QFETCH(QString, text);
        QFETCH(bool, caseSensitive);
        QFETCH(int, startPos);
        QFETCH(int, position);
        QCOMPARE(TMcuInfoAvr::FindWholeWord(word, text, caseSensitive, startPos), position);
    }

    // Each row sets groups A, B and D (E is left empty) and the ROM size. It then lists the rows
    // that must be enabled and disabled, and gives the expected multiplier flag and error count.
    void instructionLevels_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("d");
        QTest::addColumn<qint64>("lastWord");
        QTest::addColumn<QList<int>>("enabled");
        QTest::addColumn<QList<int>>("disabled");
        QTest::addColumn<bool>("multiplier");
        QTest::addColumn<int>("errors");
        using R = QList<int>;
        QTest::newRow("A 2 3") << " 2 3"
                               << " 2"
                               << "" << qint64(0x1FFF) << R { ADIW, SBIW, MUL } << R { CALL } << true << 0;
        // In "A2 3" the 2 is glued to the group letter and is not found, so ADIW and SBIW drop out
        // while MUL stays.
        QTest::newRow("A2 3") << "2 3"
                              << " 2"
                              << "" << qint64(0x1FFF) << R { MUL } << R { ADIW, SBIW } << true << 0;
        // 3A in group B enables CALL and JMP on a 16 KB ROM, but not ICALL.
        QTest::newRow("3A on 16 KB") << ""
                                     << " 3A"
                                     << "" << qint64(0x1FFF) << R { CALL, JMP } << R { ICALL } << false << 0;
        // The same group with a ROM of 0xFFF words (8 KB) is an error and leaves CALL and JMP off.
        QTest::newRow("3A on 8 KB") << ""
                                    << " 3A"
                                    << "" << qint64(0xFFF) << R {} << R { CALL, JMP } << false << 1;
        // D 8 enables ELPM and ELPM_ZP but not ELPM_Z or LDS.
        QTest::newRow("D 8") << ""
                             << " 2"
                             << " 8" << qint64(0x1FFF) << R { ELPM, ELPM_ZP } << R { ELPM_Z, LDS } << false << 0;
        QTest::newRow("D 3 6 9") << ""
                                 << " 2"
                                 << " 3 6 9" << qint64(0x1FFF) << R { LDS, SPM, SPM_ZI } << R { ELPM } << false << 0;
    }

    void instructionLevels()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, d);
        QFETCH(qint64, lastWord);
        QFETCH(QList<int>, enabled);
        QFETCH(QList<int>, disabled);
        QFETCH(bool, multiplier);
        QFETCH(int, errors);
        AvrParts p;
        p.a = a;
        p.b = b;
        p.d = d;
        p.e = "";
        p.rom = W::range("ROM", 0, lastWord);
        TMcuInfoAvr info;
        info.LoadFromFile(W::write(m_dir.path(), "dev.qlk", p.body()));
        QCOMPARE(info.ErrorCount, errors);
        for (int row : enabled)
            QVERIFY2(info.IsInstructionEnabled(row), avr::InstructionTable()[size_t(row)].Mnemonic);
        for (int row : disabled)
            QVERIFY2(!info.IsInstructionEnabled(row), avr::InstructionTable()[size_t(row)].Mnemonic);
        // For every row of the table, BREAK stays off and row 0 stays on.
        QVERIFY(!info.IsInstructionEnabled(BREAK));
        QVERIFY(info.IsInstructionEnabled(0));
        QCOMPARE(info.HasMultiplier, multiplier);
    }

    // MarkValidAddresses grows the map to End + 1 entries, marks Start..End and lowers
    // MinValidAddress. For 0x60..0x8FF that gives 0x900 entries, with 0x5F still invalid.
    void markValidAddresses()
    {
        TMcuInfoAvr info;
        QVERIFY(info.MarkValidAddresses(0x60, 0x8FF));
        QCOMPARE(info.ValidMap.size(), qint64(0x900));
        QCOMPARE(info.ValidMap.at(0x5F), uint8_t(0));
        QCOMPARE(info.ValidMap.at(0x60), uint8_t(1));
        QCOMPARE(info.MinValidAddress, 0x60);
        // Negative addresses have no entry; a huge End costs nothing.
        QVERIFY(info.MarkValidAddresses(-10, 5));
        QCOMPARE(info.ValidMap.at(0), uint8_t(1));
        QVERIFY(info.MarkValidAddresses(0x7FFFFFF0, 0x7FFFFFFF));
        // An end of 0x7FFFFFFF gives 0x80000000 entries.
        QCOMPARE(info.ValidMap.size(), qint64(0x80000000LL));
        QCOMPARE(info.MinValidAddress, -10);
    }

    // Loads x, then y with other groups, another RAM and an empty IVT, then x again. The snapshot
    // of every instruction flag, the error count, the groups, the map and the multiplier flag must
    // equal the first one and that of a fresh object.
    void loadsDoNotDependOnEachOther()
    {
        AvrParts x;
        AvrParts y;
        y.a = "";
        y.b = " 4";
        y.d = " 8";
        y.e = "";
        y.ram = W::range("RAM", 0x60, 0x25F);
        y.ivt = "<IVT/>";
        const QString px = W::write(m_dir.path(), "x.qlk", x.body());
        const QString py = W::write(m_dir.path(), "y.qlk", y.body());

        auto snapshot = [](const TMcuInfoAvr& info) {
            QStringList s;
            for (int i = 0; i < avr::InstructionCount; ++i)
                s << QString::number(info.IsInstructionEnabled(i));
            s << QString::number(info.ErrorCount) << info.GetCoreGroups() << QString::number(info.ValidMap.count(1))
              << QString::number(info.MinValidAddress) << QString::number(info.HasMultiplier);
            return s;
        };
        TMcuInfoAvr info;
        info.LoadFromFile(px);
        const QStringList first = snapshot(info);
        info.LoadFromFile(py);
        QVERIFY(snapshot(info) != first);
        info.LoadFromFile(px);
        QCOMPARE(snapshot(info), first);
        TMcuInfoAvr fresh;
        fresh.LoadFromFile(px);
        QCOMPARE(snapshot(fresh), first);
    }

private:
    // Holds the generated .qlk files for the whole test object.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestMcuInfoAvr)
#include "tst_mcuinfoavr.moc"
