/*
 * Checks how TMcuInfo8051 loads definition files that QlkWriter writes into a temporary folder. It
 * covers ROM ranges, the numbered spaces chosen with SelectSpace and measured by GetSpaceSize,
 * EEPROM, sorted vectors, library lists, and the ErrorCount that decides what LoadFromFile
 * returns. Several tests also pass the same file through CheckedDeviceSizes, which fails when the
 * size-only read and the full load disagree. Each load replaces all earlier content, so one object
 * is reused across files.
 */
#include "DeviceSizesCheck.h"
#include "fixtures/QlkWriter.h"
#include "readers/devices/McuInfo8051.h"

#include <QtTest>

namespace {

using W = QlkWriter;

// A complete definition with two adjacent 128-byte DATA ranges forming space 1, an 8192-byte ROM,
// a 1024-byte EEPROM and a 64 KiB XDATA. The vectors are listed out of address order.
QString fullBody()
{
    return W::range("ROM", 0, 0x1FFF) + W::range("DATA", 0x00, 0x7F) + W::range("DATA", 0x80, 0xFF)
        + W::range("SFR", 0x80, 0xFF) + W::range("BDATA", 0x20, 0x2F) + W::range("RX", 0, 0x1F) + "<IVT>"
        + W::vector("0x000B", "TIMER0") + W::vector("0x0003", "EXT0") + "</IVT>" + "<LIBRARIES>"
        + W::library("SYSTEM", "__Lib_System", "System") + W::library("REGULAR", "__Lib_Delays", "Delays")
        + "</LIBRARIES>" + W::range("EEPROM", 0, 0x3FF) + W::range("IDATA", 0x80, 0xFF) + W::range("XDATA", 0, 0xFFFF);
}

} // namespace

class TestMcuInfo8051 : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    void readsAFullDevice()
    {
        const QString path = W::write(m_dir.path(), "at89s8253.qlk", fullBody());
        TMcuInfo8051 info;
        QVERIFY(info.LoadFromFile(path));
        QCOMPARE(info.ErrorCount, 0);
        QCOMPARE(info.FileName, path);
        QCOMPARE(info.Rom.size(), size_t(1));
        // The single range runs from 0 to 0x1FFF inclusive: 0x1FFF - 0 + 1 = 8192 bytes.
        QCOMPARE(SumRomRanges(info), 8192);
        info.SelectSpace(1);
        QCOMPARE(info.CurrentSpace->size(), size_t(2));
        QCOMPARE(info.GetSpaceSize(), 256);
        QCOMPARE(EepromSize(info), 1024);
        // The vectors come back ordered by address: EXT0 at 0x03 comes before TIMER0 at 0x0B,
        // though the file lists TIMER0 first.
        QCOMPARE(info.Interrupts.strings(), QStringList({ "EXT0", "TIMER0" }));
        QCOMPARE(info.Interrupts.object(1), 0x0B);
        QCOMPARE(info.SystemLibraryFiles, QStringList { "__Lib_System" });
        QCOMPARE(info.SystemLibraryAliases, QStringList { "System" });
        QCOMPARE(info.LibraryFiles, QStringList { "__Lib_Delays" });
        // The object of a regular library alias is its position in the regular list: 0 for the
        // only one, Delays.
        QCOMPARE(info.LibraryAliases.object(0), 0);

        info.SelectSpace(7);
        // The 64 KiB XDATA range is held as 256 pieces of 256 bytes each (256 × 256 = 0x10000).
        QCOMPARE(info.CurrentSpace->size(), size_t(256));
        QCOMPARE(info.GetSpaceSize(), 0x10000);
        for (const TRamRange& piece : *info.CurrentSpace)
            QCOMPARE(piece.FreeMap().count(), size_t(256));
        QCOMPARE(*info.SelectedBitIndex, uint16_t(8));

        // The expected sizes are ROM 8192, space 1 at 256 and EEPROM 1024.
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::I8051, "AT89S8253", path), (DeviceSizes { 8192, 256, 1024 }));
    }

    // Each row gives a body, the expected ErrorCount, and the program, data and EEPROM sizes that
    // both reads must report.
    void sizes_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("program");
        QTest::addColumn<int>("data");
        QTest::addColumn<int>("eeprom");

        QTest::newRow("nothing") << QString() << 0 << 0 << 0 << 0;
        // A single DATA range of 0x300 bytes, 768 = 3 × 256.
        QTest::newRow("three pieces") << W::range("DATA", 0, 0x2FF) << 0 << 0 << 768 << 0;
        // Only adjacent DATA siblings form space 1. The SFR between them ends the run, so the
        // second DATA is ignored and data stays at 128.
        QTest::newRow("run ends at another element")
            << W::range("DATA", 0, 0x7F) + W::range("SFR", 0x80, 0xFF) + W::range("DATA", 0x80, 0xFF) << 0 << 0 << 128
            << 0;
        // A comment between DATA elements ends the run, just as an element does.
        QTest::newRow("run ends at a comment")
            << W::range("DATA", 0, 0x7F) + "<!-- upper half -->" + W::range("DATA", 0x80, 0xFF) << 0 << 0 << 128 << 0;
        // Element names must match exactly, so a <data> element does not join the run.
        QTest::newRow("run is case-sensitive")
            << W::range("DATA", 0, 0x7F) + W::range("data", 0x80, 0xFF) << 0 << 0 << 128 << 0;
        // The missing MAX_ADDR counts one error, and the stored size is 0 - 0x10 + 1 = -15. The
        // ROM, read before it, keeps its 4096 bytes.
        QTest::newRow("EEPROM without MAX_ADDR")
            << W::range("ROM", 0, 0xFFF) + "<EEPROM><MIN_ADDR>0x10</MIN_ADDR></EEPROM>" << 1 << 4096 << 0 << -15;
        // The range is kept despite its error, giving 0 - 0x20 + 1 = -31.
        QTest::newRow("DATA without MAX_ADDR still stored")
            << "<DATA><MIN_ADDR>0x20</MIN_ADDR></DATA>" << 1 << 0 << -31 << 0;
        // A trailing blank in MIN_ADDR counts no error, and the ROM after it is still read: 256
        // bytes.
        QTest::newRow("invalid MIN_ADDR is not counted")
            << W::rangeText("DATA", "0x20 ", "0x7F") + W::range("ROM", 0, 0xFF) << 0 << 256 << 1 << 0;
        // Only the first ROM element counts: 0..0xFF gives 256, and the later 64 KiB range is
        // ignored.
        QTest::newRow("two ROM elements: the first")
            << W::range("ROM", 0, 0xFF) + W::range("ROM", 0, 0xFFFF) << 0 << 256 << 0 << 0;
        // The vector without DESC counts one error and ends the table. The EEPROM after the table
        // is still read, so 0..0x7F gives 128.
        QTest::newRow("entry errors do not end the load")
            << "<IVT><V><ADDRESS>3</ADDRESS></V></IVT>" + W::range("EEPROM", 0, 0x7F) << 1 << 0 << 0 << 128;
    }

    void sizes()
    {
        QFETCH(QString, body);
        QFETCH(int, errors);
        QFETCH(int, program);
        QFETCH(int, data);
        QFETCH(int, eeprom);
        const QString path = W::write(m_dir.path(), "dev.qlk", body);
        TMcuInfo8051 info;
        // LoadFromFile succeeds only when no error was counted.
        QCOMPARE(info.LoadFromFile(path), errors == 0);
        QCOMPARE(info.ErrorCount, errors);
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::I8051, "dev", path), (DeviceSizes { program, data, eeprom }));
    }

    void readsOnlyTheFirstOfSingleElements()
    {
        const QString path = W::write(m_dir.path(), "dev.qlk",
            W::range("BDATA", 0x20, 0x2F) + W::range("BDATA", 0x30, 0x3F) + W::range("XDATA", 0, 0xFF)
                + W::range("XDATA", 0x100, 0x1FF));
        TMcuInfo8051 info;
        QVERIFY(info.LoadFromFile(path));
        info.SelectSpace(2);
        QCOMPARE(info.GetSpaceSize(), 16);
        // Space 2 is the first BDATA alone: 0x20..0x2F gives 16 bytes starting at 0x20.
        QCOMPARE(info.CurrentSpace->front().GetMin(), qint64(0x20));
        info.SelectSpace(7);
        QCOMPARE(info.GetSpaceSize(), 256);
    }

    // IsC8051 is set for a name that starts with c8051, even in lower case. Another maker, or the
    // prefix later in the name, does not set it.
    void namesC8051Devices_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("isC8051");
        QTest::newRow("lower case") << "c8051f340.qlk" << true;
        QTest::newRow("other maker") << "at89c51.qlk" << false;
        QTest::newRow("not at the start") << "xc8051.qlk" << false;
    }

    void namesC8051Devices()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, isC8051);
        TMcuInfo8051 info;
        info.LoadFromFile(W::write(m_dir.path(), fileName, QString()));
        QCOMPARE(info.IsC8051, isC8051);
        // The preset is taken from the name even when there is no file.
        TMcuInfo8051 missing;
        QVERIFY(!missing.LoadFromFile(m_dir.filePath("sub/" + fileName)));
        QCOMPARE(missing.IsC8051, isC8051);
    }

    void readsInterrupts()
    {
        const QString ivt = "<IVT>" + W::vector("6", "SIX") + W::vector("two", "WORD") + W::vector("2", "TWO")
            + "<!-- a note -->" + W::vector("4", "FOUR") + "</IVT>";
        TMcuInfo8051 info;
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "dev.qlk", ivt)));
        // Vectors are sorted by address. The non-numeric address "two" drops WORD without an
        // error, and the comment between entries is skipped.
        QCOMPARE(info.Interrupts.strings(), QStringList({ "TWO", "FOUR", "SIX" }));

        // A missing DESC counts one error and ends the table; what came before stays.
        const QString broken
            = "<IVT>" + W::vector("6", "SIX") + "<V><ADDRESS>7</ADDRESS></V>" + W::vector("2", "TWO") + "</IVT>";
        QVERIFY(!info.LoadFromFile(W::write(m_dir.path(), "dev.qlk", broken)));
        QCOMPARE(info.ErrorCount, 1);
        QCOMPARE(info.Interrupts.strings(), QStringList { "SIX" });
    }

    void sortsHugeVectorTablesQuickly()
    {
        QString ivt = "<IVT>";
        // Eight times MaxExchangeSortEntries vectors are written from the highest address down, so
        // the table arrives fully reversed.
        const int count = TMcuInfoAbstract::MaxExchangeSortEntries * 8;
        for (int i = count; i > 0; --i)
            ivt += W::vector(QString::number(i), "V" + QString::number(i));
        ivt += "</IVT>";
        TMcuInfo8051 info;
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "dev.qlk", ivt)));
        QCOMPARE(info.Interrupts.count(), count);
        for (int i = 0; i < count; ++i)
            QCOMPARE(info.Interrupts.object(i), i + 1);
    }

    void readsLibraries()
    {
        const QString libs = "<LIBRARIES>" + W::library("system", "__Lib_S", "S")
            + W::library("REGULAR", "__Lib_A", "A") + W::library("USER", "   ", "B")
            + W::library("REGULAR", "__Lib_C", "C") + "<LIB><TYPE>REGULAR</TYPE><FILE>__Lib_D</FILE></LIB>"
            + W::library("REGULAR", "__Lib_E", "E") + "</LIBRARIES>";
        TMcuInfo8051 info;
        QVERIFY(!info.LoadFromFile(W::write(m_dir.path(), "dev.qlk", libs)));
        // The blank FILE and the missing ALIAS; the loop ends at the latter.
        QCOMPARE(info.ErrorCount, 2);
        // The lower-case TYPE system still puts the library in the system list.
        QCOMPARE(info.SystemLibraryFiles, QStringList { "__Lib_S" });
        // The USER entry with a blank FILE is kept despite its error. __Lib_D lacks ALIAS and ends
        // the loop, so E is never read and three entries remain.
        QCOMPARE(info.LibraryAliases.strings(), QStringList({ "A", "B", "C" }));
        QCOMPARE(info.LibraryAliases.object(1), 1);
        QCOMPARE(info.LibraryAliases.object(2), 2);
        QCOMPARE(info.LibraryFiles.size(), 3);
    }

    void loadFlow()
    {
        TMcuInfo8051 info;
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "good.qlk", fullBody())));

        // A missing file: False, no error, the earlier content forgotten.
        QVERIFY(!info.LoadFromFile(m_dir.filePath("missing.qlk")));
        QCOMPARE(info.ErrorCount, 0);
        QVERIFY(info.Rom.empty());
        QVERIFY(info.Interrupts.isEmpty());
        QVERIFY(!info.HasEeprom);

        // A folder is not a definition file.
        QVERIFY(QDir(m_dir.path()).mkpath("folder.qlk"));
        QVERIFY(!info.LoadFromFile(m_dir.filePath("folder.qlk")));
        // A folder is rejected without counting an error, like a missing file.
        QCOMPARE(info.ErrorCount, 0);

        // Not XML: one error.
        QVERIFY(!info.LoadFromFile(W::writeRaw(m_dir.path(), "bad.qlk", "not <xml")));
        QCOMPARE(info.ErrorCount, 1);
        QVERIFY(!info.LoadFromFile(W::writeRaw(m_dir.path(), "empty.qlk", QByteArray())));
        // An empty file counts one error, just like text that is not XML.
        QCOMPARE(info.ErrorCount, 1);

        // A second file replaces everything of the first.
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "good.qlk", fullBody())));
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "other.qlk", W::range("DATA", 0, 0xF))));
        QVERIFY(info.Rom.empty());
        QVERIFY(info.Interrupts.isEmpty());
        QVERIFY(info.LibraryFiles.isEmpty() && info.SystemLibraryFiles.isEmpty());
        QVERIFY(!info.HasEeprom);
        info.SelectSpace(1);
        // Space 1 now holds only the new 0..0xF range, 16 bytes, and space 7 is empty.
        QCOMPARE(info.GetSpaceSize(), 16);
        info.SelectSpace(7);
        QCOMPARE(info.GetSpaceSize(), 0);
    }

    // Whitespace and comments inside elements do not disturb reading. The two DATA elements are
    // separated only by whitespace, so they still form one 256-byte run, unlike the comment case
    // in sizes_data.
    void commentsAndIndentation()
    {
        const QString pretty = "\n  <!-- program memory -->\n  <ROM>\n    <MIN_ADDR>0</MIN_ADDR>\n"
                               "    <MAX_ADDR>0x1FFF</MAX_ADDR>\n  </ROM>\n"
                               "  <DATA><!-- low --><MIN_ADDR>0x00</MIN_ADDR>\n <MAX_ADDR>0x7F</MAX_ADDR></DATA>\n"
                               "  <DATA>\n    <MIN_ADDR>0x80</MIN_ADDR>\n    <MAX_ADDR>0xFF</MAX_ADDR>\n  </DATA>\n"
                               "  <IVT>\n    <!-- vectors -->\n    <V>\n      <ADDRESS>0x0003</ADDRESS>\n"
                               "      <DESC>EXT0</DESC>\n    </V>\n  </IVT>\n"
                               "  <LIBRARIES>\n    <!-- none yet -->\n  </LIBRARIES>\n"
                               "  <EEPROM>\n    <MIN_ADDR>0</MIN_ADDR>\n    <MAX_ADDR>0x3FF</MAX_ADDR>\n  </EEPROM>\n";
        const QString path = W::write(m_dir.path(), "pretty.qlk", pretty);
        TMcuInfo8051 info;
        QVERIFY(info.LoadFromFile(path));
        QCOMPARE(info.Interrupts.count(), 1);
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::I8051, "pretty", path), (DeviceSizes { 8192, 256, 1024 }));
    }

    // For Orbit and None, an existing file gives all-zero sizes, while a missing file gives no
    // value, as it does for I8051.
    void otherArchitecturesWithoutAClassGiveZeros()
    {
        const QString path = W::write(m_dir.path(), "dev.qlk", fullBody());
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::Orbit, "dev", path), DeviceSizes {});
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::None, "dev", path), DeviceSizes {});
        QVERIFY(!CheckedDeviceSizes(DeviceArchitecture::I8051, "dev", m_dir.filePath("none.qlk")).has_value());
        QVERIFY(!CheckedDeviceSizes(DeviceArchitecture::Orbit, "dev", m_dir.filePath("none.qlk")).has_value());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestMcuInfo8051)
#include "tst_mcuinfo8051.moc"
