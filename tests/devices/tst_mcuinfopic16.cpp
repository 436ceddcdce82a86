/*
 * Tests the PIC16 device reader by writing small .qlk files into a temporary directory with
 * QlkWriter and loading them through TMcuInfoPIC16, and in one case TMcuInfoPIC18. The tests check
 * the parsed ranges, banks, interrupts and flags. They also check the program, data and EEPROM
 * sizes that CheckedDeviceSizes reports for the same file. Each test builds its own file, so no
 * test depends on another. The only shared state is the temporary directory, which init checks
 * before every test.
 */
#include "DeviceSizesCheck.h"
#include "fixtures/QlkWriter.h"
#include "readers/devices/McuInfoPIC16.h"
#include "readers/devices/McuInfoPIC18.h"

#include <QtTest>

namespace {

using W = QlkWriter;

// Wraps each (min, max) pair in an R element inside one RAM element, so a test can give several
// RAM pieces in one call.
QString ramList(const QList<QPair<qint64, qint64>>& pieces)
{
    QString body = "<RAM>";
    for (const auto& p : pieces)
        body += W::range("R", p.first, p.second);
    return body + "</RAM>";
}

// The smallest body the PIC16 reader accepts: 8192 words of ROM and one 96-byte RAM piece from
// 0x20 to 0x7F.
QString minimal()
{
    return W::range("ROM", 0, 0x1FFF) + ramList({ { 0x20, 0x7F } });
}

// Of a device's range list or of a plain vector of ranges alike.
template <typename Ranges>
QList<QPair<qint64, qint64>> bounds(const Ranges& ranges)
{
    // Turns TRange objects into plain pairs so QCOMPARE can match them against a Bounds literal
    // and print both sides when they differ.
    QList<QPair<qint64, qint64>> result;
    for (const TRange& r : ranges)
        result.append({ r.GetMin(), r.GetMax() });
    return result;
}

using Bounds = QList<QPair<qint64, qint64>>;

} // namespace

class TestMcuInfoPIC16 : public QObject
{
    Q_OBJECT

private slots:
    // A QTemporaryDir that failed to create would make every write below fail, so each test checks
    // it first.
    void init() { QVERIFY(m_dir.isValid()); }

    void presetsFromTheFileName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("isPic18");
        QTest::addColumn<int>("coreKind");
        // Each row pairs a file name with the expected family flag and core kind; only the name
        // changes, because the file body is always minimal().
        QTest::newRow("P18F4550") << "P18F4550.qlk" << true << 2;
        QTest::newRow("lower-case p18") << "p18f452.qlk" << true << 2;
        QTest::newRow("four digits") << "P16F1937.qlk" << false << 1;
        QTest::newRow("letter at the end") << "P16F877A.qlk" << false << 0;
        QTest::newRow("LIN removed") << "P16F1829LIN.qlk" << false << 1;
        QTest::newRow("five characters") << "P1234.qlk" << false << 1;
        QTest::newRow("four characters") << "1234.qlk" << false << 0;
        // The name is cut at its first dot, so the ".x" part does not affect the result.
        QTest::newRow("cut at the first dot") << "P16F84A.x.qlk" << false << 0;
        QTest::newRow("digits before the first dot") << "P16F1459.v2.qlk" << false << 1;
    }

    void presetsFromTheFileName()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, isPic18);
        QFETCH(int, coreKind);
        TMcuInfoPIC16 info;
        // The flags are read from the file name given to LoadFromFile, not from anything in the
        // body.
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), fileName, minimal())));
        QCOMPARE(info.IsPic18, isPic18);
        QCOMPARE(int(info.CoreKind), coreKind);
    }

    void romPages_data()
    {
        QTest::addColumn<QString>("rom");
        QTest::addColumn<Bounds>("pages");
        QTest::addColumn<int>("program");
        // ROM is cut into pages of 2048 words from address 0; for example, MAX_ADDR 8191 gives
        // four full pages, and the program size is their sum.
        QTest::newRow("four pages") << W::range("ROM", 0, 8191)
                                    << Bounds { { 0, 2047 }, { 2048, 4095 }, { 4096, 6143 }, { 6144, 8191 } } << 8192;
        QTest::newRow("less than a page") << W::range("ROM", 0, 1023) << Bounds { { 0, 1023 } } << 1024;
        QTest::newRow("page and a half") << W::range("ROM", 0, 3071) << Bounds { { 0, 2047 }, { 2048, 3071 } } << 3072;
        // MAX_ADDR 2048 leaves one word past the first page, and that word gets no page of its
        // own, so the program size stays 2048.
        QTest::newRow("one word over is dropped") << W::range("ROM", 0, 2048) << Bounds { { 0, 2047 } } << 2048;
        // A ROM with MAX_ADDR 0 gives no pages and a program size of 0.
        QTest::newRow("single word") << W::range("ROM", 0, 0) << Bounds {} << 0;
        // Pages are laid from 0 whatever MIN_ADDR says.
        QTest::newRow("MIN_ADDR ignored")
            << W::range("ROM", 0x100, 4095) << Bounds { { 0, 2047 }, { 2048, 4095 } } << 4096;
        QTest::newRow("no MIN_ADDR") << "<ROM><MAX_ADDR>4095</MAX_ADDR></ROM>" << Bounds { { 0, 2047 }, { 2048, 4095 } }
                                     << 4096;
        // A negative MAX_ADDR gives no pages instead of failing the load.
        QTest::newRow("negative MAX_ADDR") << W::range("ROM", 0, -5000) << Bounds {} << 0;
    }

    void romPages()
    {
        QFETCH(QString, rom);
        QFETCH(Bounds, pages);
        QFETCH(int, program);
        const QString path = W::write(m_dir.path(), "P16F877A.qlk", rom + ramList({ { 0x20, 0x7F } }));
        TMcuInfoPIC16 info;
        QVERIFY(info.LoadFromFile(path));
        QCOMPARE(bounds(info.Rom), pages);
        // Checks the same file a second time through the size search, so the page list and the
        // reported program size must agree.
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::Pic, "P16F877A", path)->program, program);
    }

    void dataSize_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("data");
        const QString three = ramList({ { 0x20, 0x7F }, { 0xA0, 0xEF }, { 0x120, 0x16F } });
        // 0x20–0x7F is 96 bytes, 0xA0–0xEF is 80 and 0x120–0x16F is 80, which adds up to 256.
        QTest::newRow("three pieces") << three << 256;
        // A BADRAM range from 0x70 to 0x7F lies inside the first piece and removes 16 bytes: 256 −
        // 16 = 240.
        QTest::newRow("BADRAM inside a piece") << three + W::range("BADRAM", 0x70, 0x7F) << 240;
        // The second BADRAM element follows the first directly and removes the byte at 0xA0 too,
        // giving 239.
        QTest::newRow("BADRAM run") << three + W::range("BADRAM", 0x70, 0x7F) + W::range("BADRAM", 0xA0, 0xA0) << 239;
        // A BADRAM range that is not wholly inside one piece removes nothing here, so the total
        // stays 256.
        QTest::newRow("BADRAM across two pieces") << three + W::range("BADRAM", 0x7E, 0xA1) << 256;
        // 0x20–0x16F is 336 bytes and the splitter breaks it at 0x120; the BADRAM range
        // 0x100–0x12F crosses that break, so nothing is removed.
        QTest::newRow("BADRAM across a split")
            << ramList({ { 0x20, 0x16F } }) + W::range("BADRAM", 0x100, 0x12F) << 336;
        // Two identical 96-byte pieces give 192 bytes, and the BADRAM range is taken off each one:
        // 192 − 16 − 16 = 160.
        QTest::newRow("BADRAM inside two overlapping pieces")
            << ramList({ { 0x20, 0x7F }, { 0x20, 0x7F } }) + W::range("BADRAM", 0x70, 0x7F) << 160;
        // The comment stops the run of BADRAM elements, so 0xA0 is not removed and the total stays
        // 240 instead of 239.
        QTest::newRow("BADRAM run ends at a comment")
            << three + W::range("BADRAM", 0x70, 0x7F) + "<!-- c -->" + W::range("BADRAM", 0xA0, 0xA0) << 240;
    }

    void dataSize()
    {
        QFETCH(QString, body);
        QFETCH(int, data);
        const QString path = W::write(m_dir.path(), "P16F877A.qlk", W::range("ROM", 0, 0x1FFF) + body);
        // ROM 0–0x1FFF is always 8192 words and no EEPROM is given, so only the data size changes
        // from row to row.
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::Pic, "P16F877A", path), (DeviceSizes { 8192, data, 0 }));
    }

    void commentsAndIndentation()
    {
        // Indentation adds no range; a comment inside RAM is one more range [0, 0] of one byte.
        const QString body
            = "\n  <ROM>\n    <MIN_ADDR>0</MIN_ADDR>\n    <MAX_ADDR>0x7FF</MAX_ADDR>\n  </ROM>\n"
              "  <RAM>\n    <R>\n      <MIN_ADDR>0x20</MIN_ADDR>\n      <MAX_ADDR>0x7F</MAX_ADDR>\n    </R>\n"
              "    <!-- bank 1 -->\n"
              "    <R>\n      <MIN_ADDR>0xA0</MIN_ADDR>\n      <MAX_ADDR>0xEF</MAX_ADDR>\n    </R>\n  </RAM>\n";
        const QString path = W::write(m_dir.path(), "P16F628.qlk", body);
        TMcuInfoPIC16 info;
        QVERIFY(info.LoadFromFile(path));
        // The comment between the two R elements becomes its own range [0, 0], while whitespace
        // adds nothing.
        QCOMPARE(bounds(info.RamRanges), (Bounds { { 0x20, 0x7F }, { 0, 0 }, { 0xA0, 0xEF } }));
        // Data size is 96 + 1 + 80 = 177, because the comment's range counts as one byte; program
        // size is 0x7FF + 1 = 2048.
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::Pic, "P16F628", path), (DeviceSizes { 2048, 177, 0 }));
    }

    void splitter_data()
    {
        QTest::addColumn<QString>("child");
        QTest::addColumn<Bounds>("pieces");
        // A RAM piece is split into chunks of at most 256 bytes, counted from its own MIN_ADDR;
        // 0x20–0x11F is exactly 256 bytes and stays whole.
        QTest::newRow("256 bytes") << W::range("R", 0x20, 0x11F) << Bounds { { 0x20, 0x11F } };
        // One more byte starts a second chunk of a single byte at 0x120.
        QTest::newRow("257 bytes") << W::range("R", 0x20, 0x120) << Bounds { { 0x20, 0x11F }, { 0x120, 0x120 } };
        // Chunk borders fall at MIN_ADDR + 256·k, that is 0x120 and 0x220, and not on multiples of
        // 256.
        QTest::newRow("aligned to MIN_ADDR")
            << W::range("R", 0x20, 0x27F) << Bounds { { 0x20, 0x11F }, { 0x120, 0x21F }, { 0x220, 0x27F } };
        // A missing MAX_ADDR is read as 0, which gives the range [0x20, 0].
        QTest::newRow("no MAX_ADDR") << "<R><MIN_ADDR>0x20</MIN_ADDR></R>" << Bounds { { 0x20, 0 } };
        QTest::newRow("no bounds") << "<R/>" << Bounds { { 0, 0 } };
        // A MIN_ADDR of "0x" with no digits is read as 0, and the MAX_ADDR after it is still
        // parsed.
        QTest::newRow("malformed MIN_ADDR still reads MAX_ADDR")
            << W::rangeText("R", "0x", "0x1F") << Bounds { { 0, 0x1F } };
    }

    void splitter()
    {
        QFETCH(QString, child);
        QFETCH(Bounds, pieces);
        TMcuInfoPIC16 info;
        QVERIFY(info.LoadFromFile(
            W::write(m_dir.path(), "P16F877A.qlk", W::range("ROM", 0, 0x7FF) + "<RAM>" + child + "</RAM>")));
        QCOMPARE(bounds(info.RamRanges), pieces);
        // With no SFR data in the file, SfrRanges holds the single range 0–511.
        QCOMPARE(bounds(info.SfrRanges), (Bounds { { 0, 511 } }));
    }

    void banks_data()
    {
        QTest::addColumn<QString>("banks");
        QTest::addColumn<int>("errors");
        QTest::addColumn<Bounds>("entries");
        // Builds one BANK element from a NUMBER text and two decimal bounds, so each row can give
        // a bad NUMBER as text.
        auto bank = [](const QString& number, qint64 min, qint64 max) {
            return "<BANK>" + W::element("NUMBER", number) + W::element("MIN_ADDR", QString::number(min))
                + W::element("MAX_ADDR", QString::number(max)) + "</BANK>";
        };
        // An empty entry shows as [-1, -1] here.
        QTest::newRow("gap") << bank("0", 0, 127) + bank("2", 256, 383) << 0
                             << Bounds { { 0, 127 }, { -1, -1 }, { 256, 383 } };
        // NUMBER "x" counts one error and stops the bank list, so the later bank 1 is never
        // stored.
        QTest::newRow("malformed NUMBER")
            << bank("0", 0, 127) + bank("x", 128, 255) + bank("1", 128, 255) << 1 << Bounds { { 0, 127 } };
        QTest::newRow("comment ends the run")
            << bank("0", 0, 127) + "<!-- c -->" + bank("1", 128, 255) << 0 << Bounds { { 0, 127 } };
        // A BANK with no NUMBER stops the list without counting an error, so the load still
        // succeeds.
        QTest::newRow("missing NUMBER ends silently")
            << bank("0", 0, 127) + "<BANK/>" + bank("1", 128, 255) << 0 << Bounds { { 0, 127 } };
        QTest::newRow("negative NUMBER") << bank("-1", 0, 127) << 1 << Bounds {};
        QTest::newRow("huge NUMBER") << bank("99999999", 0, 127) << 1 << Bounds {};
        // Banks are indexed by NUMBER; the last bank, at 640 bytes, is cut into 256-byte pieces
        // that take the following indices.
        QTest::newRow("large last bank is split") << bank("0", 0, 127) + bank("1", 128, 767) << 0
                                                  << Bounds { { 0, 127 }, { 128, 383 }, { 384, 639 }, { 640, 767 } };
        // Bank 1 is stored first, then bank 0, whose 301 bytes are cut into two pieces at indices
        // 1 and 2; bank 1 is overwritten and index 0 holds [0, 0].
        QTest::newRow("large bank before the last takes the last one's place")
            << bank("1", 128, 255) + bank("0", 0, 300) << 0 << Bounds { { 0, 0 }, { 0, 255 }, { 256, 300 } };
    }

    void banks()
    {
        QFETCH(QString, banks);
        QFETCH(int, errors);
        QFETCH(Bounds, entries);
        TMcuInfoPIC16 info;
        // LoadFromFile returns true exactly when no error was counted, so a row's error count also
        // decides the return value.
        QCOMPARE(info.LoadFromFile(W::write(m_dir.path(), "P16F877A.qlk", minimal() + banks)), errors == 0);
        QCOMPARE(info.ErrorCount, errors);
        Bounds got;
        // Banks holds optional entries; empty ones are turned into (−1, −1) so that gaps show up
        // in the comparison.
        for (const auto& b : info.Banks)
            got.append(b ? qMakePair(qint64(b->GetMin()), qint64(b->GetMax())) : qMakePair(qint64(-1), qint64(-1)));
        QCOMPARE(got, entries);
        // After loading, the current space is the RAM range list, whether or not errors were
        // counted.
        QCOMPARE(info.CurrentSpace, &info.RamRanges);
    }

    void findBankIndexSkipsEmptyEntries()
    {
        TMcuInfoPIC16 info;
        // Builds the Banks table by hand with index 1 left empty, to check that the search passes
        // over that entry.
        info.Banks.resize(3);
        info.Banks[0] = TRamRange(0, 127);
        info.Banks[2] = TRamRange(256, 383);
        QCOMPARE(info.FindBankIndex(0), 0);
        // 200 is above bank 0 and below bank 2, and index 1 is empty, so no bank is found.
        QCOMPARE(info.FindBankIndex(200), -1);
        QCOMPARE(info.FindBankIndex(300), 2);
    }

    void partialStateAfterAFailure_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("romRanges");
        QTest::addColumn<DeviceSizes>("sizes");
        // The ROM pages are already built when the missing RAM is counted as an error, so four
        // pages remain, but the EEPROM after it is never read.
        QTest::newRow("missing RAM") << W::range("ROM", 0, 0x1FFF) + W::range("EEPROM", 0, 0xFF) << 4
                                     << DeviceSizes { 8192, 0, 0 };
        // Without ROM, loading stops before any ROM page exists, and every size, including the
        // program size, comes out as 0.
        QTest::newRow("missing ROM") << ramList({ { 0x20, 0x7F } }) + W::range("EEPROM", 0, 0xFF) << 0
                                     << DeviceSizes { 0, 0, 0 };
    }

    void partialStateAfterAFailure()
    {
        QFETCH(QString, body);
        QFETCH(int, romRanges);
        QFETCH(DeviceSizes, sizes);
        const QString path = W::write(m_dir.path(), "P16F877A.qlk", body);
        TMcuInfoPIC16 info;
        QVERIFY(!info.LoadFromFile(path));
        // Each of these failures counts exactly one error.
        QCOMPARE(info.ErrorCount, 1);
        QCOMPARE(int(info.Rom.size()), romRanges);
        QVERIFY(!info.HasEeprom);
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::Pic, "P16F877A", path), sizes);
    }

    void interrupts_data()
    {
        QTest::addColumn<QString>("ivt");
        QTest::addColumn<int>("errors");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("spacing");
        // A single vector gives a spacing of 0, since there is no second address to measure
        // against.
        QTest::newRow("one entry") << W::vector("4", "ISR", "ADDRESS", "NAME") << 0 << QStringList { "ISR" } << 0;
        // Vectors are sorted by address; HI at 8 and LO at 0x18 give a spacing of 0x18 − 8 = 16.
        QTest::newRow("sorted") << W::vector("0x18", "LO", "ADDRESS", "NAME") + W::vector("8", "HI", "ADDRESS", "NAME")
                                << 0 << QStringList { "HI", "LO" } << 16;
        // Two vectors at the same address count one error, but both names are kept, and the
        // spacing stays 0.
        QTest::newRow("same address") << W::vector("4", "A", "ADDRESS", "NAME") + W::vector("4", "B", "ADDRESS", "NAME")
                                      << 1 << QStringList { "A", "B" } << 0;
        // The V element without NAME counts one error and stops the list, so C is never read; A
        // and B sort to 4 and 8, giving a spacing of 4.
        QTest::newRow("missing NAME ends the entries")
            << W::vector("8", "B", "ADDRESS", "NAME") + W::vector("4", "A", "ADDRESS", "NAME")
                + "<V><ADDRESS>1</ADDRESS></V>" + W::vector("0", "C", "ADDRESS", "NAME")
            << 1 << QStringList { "A", "B" } << 4;
        // A vector without ADDRESS counts no error but is not kept, so only A is listed.
        QTest::newRow("ADDRESS is optional")
            << "<V><NAME>X</NAME></V>" + W::vector("4", "A", "ADDRESS", "NAME") << 0 << QStringList { "A" } << 0;
    }

    void interrupts()
    {
        QFETCH(QString, ivt);
        QFETCH(int, errors);
        QFETCH(QStringList, names);
        QFETCH(int, spacing);
        TMcuInfoPIC16 info;
        QCOMPARE(info.LoadFromFile(W::write(m_dir.path(), "P16F877A.qlk", minimal() + "<IVT>" + ivt + "</IVT>")),
            errors == 0);
        QCOMPARE(info.ErrorCount, errors);
        // strings() lists the vector names in address order.
        QCOMPARE(info.Interrupts.strings(), names);
        QCOMPARE(info.VectorSpacing, spacing);
    }

    void callStackIsLowerCase()
    {
        TMcuInfoPIC16 info;
        // This value is set before loading so the test can see whether the file overwrites it.
        info.CallStackMax = 3;
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "a.qlk", minimal() + "<CALLSTACK><MAX>8</MAX></CALLSTACK>")));
        // The upper-case MAX tag is not read, so the value set before loading survives.
        QCOMPARE(info.CallStackMax, 3);
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "a.qlk", minimal() + "<CALLSTACK><max>8</max></CALLSTACK>")));
        QCOMPARE(info.CallStackMax, 8);
        QVERIFY(
            !info.LoadFromFile(W::write(m_dir.path(), "a.qlk", minimal() + "<CALLSTACK><max>8 </max></CALLSTACK>")));
        // The failed parse leaves the value from the previous load unchanged.
        QCOMPARE(info.CallStackMax, 8);
        QCOMPARE(info.ErrorCount, 1);
    }

    void mappedMemoryCarriesTheLowBound()
    {
        const QString body = minimal()
            + "<MAPPEDMEMORY><MIN_ADDR>0x20</MIN_ADDR><MAX_ADDR>0x2F</MAX_ADDR><MIN_ADDR>0x70</MIN_ADDR>"
              "<MAX_ADDR>0x72</MAX_ADDR></MAPPEDMEMORY>"
              "<MAPPEDMEMORY><MAX_ADDR>0x7F</MAX_ADDR></MAPPEDMEMORY>";
        TMcuInfoPIC16 info;
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "a.qlk", body)));
        // Each MAPPEDMEMORY element becomes one entry, and each MIN/MAX pair inside it becomes one
        // item.
        QCOMPARE(info.MappedMemories.size(), size_t(2));
        QCOMPARE(info.MappedMemories[0].Items.size(), size_t(2));
        QCOMPARE(info.MappedMemories[0].Items[0].Range.GetMax(), 0x2F);
        // The second element has no MIN_ADDR of its own and takes 0x70, the last MIN_ADDR read in
        // the first element.
        QCOMPARE(info.MappedMemories[1].Items[0].Range.GetMin(), 0x70);
        QCOMPARE(info.MappedMemories[1].Items[0].Range.GetMax(), 0x7F);
    }

    void minimalFileAndEeprom()
    {
        TMcuInfoPIC16 info;
        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "a.qlk", minimal())));
        QVERIFY(!info.HasEeprom);
        QVERIFY(!info.HasIcd);
        // Without SFR data the default range 0–511 is used, as in the splitter test.
        QCOMPARE(bounds(info.SfrRanges), (Bounds { { 0, 511 } }));
        const QString path = W::write(m_dir.path(), "b.qlk", minimal() + W::range("EEPROM", 0, 255));
        // EEPROM 0–255 gives 256 bytes; the data size is the 96 bytes of minimal().
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::Pic, "b", path), (DeviceSizes { 8192, 96, 256 }));
        const QString bare = W::write(m_dir.path(), "c.qlk", minimal() + "<EEPROM/>");
        // An EEPROM element with no bounds reads both as 0, so it counts as one byte and not as
        // zero.
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::Pic, "c", bare), (DeviceSizes { 8192, 96, 1 }));
    }

    // The two 8-bit families differ on purpose in how they take a malformed debugger number.
    void icdNumbersByFamily_data()
    {
        QTest::addColumn<bool>("pic18");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("errors");
        // For PIC16 the bad HWBRKPNO text counts one error and the load fails.
        QTest::newRow("PIC16 counts it") << false << false << 1;
        QTest::newRow("PIC18 does not") << true << true << 0;
    }

    void icdNumbersByFamily()
    {
        QFETCH(bool, pic18);
        QFETCH(bool, loaded);
        QFETCH(int, errors);
        const QString icd = "<ICD><HWBRKPNO>one</HWBRKPNO><START_ADDR>0x1F00</START_ADDR>"
            + W::range("BADRAM", 0x70, 0x70) + W::range("BADRAM", 0x71, 0x72) + "</ICD>";
        std::unique_ptr<TMcuInfoPIC> info;
        QString body;
        if (pic18) {
            info = std::make_unique<TMcuInfoPIC18>();
            body = W::range("RAM", 0, 0xFFF) + "<CALLSTACK/>" + icd;
        } else {
            info = std::make_unique<TMcuInfoPIC16>();
            body = minimal() + icd;
        }
        QCOMPARE(info->LoadFromFile(W::write(m_dir.path(), pic18 ? "P18F452.qlk" : "P16F877.qlk", body)), loaded);
        QCOMPARE(info->ErrorCount, errors);
        // Both families still store the same breakpoint count, start address and flag.
        QCOMPARE(info->IcdHwBreakpoints, 1);
        QCOMPARE(info->IcdStartAddr, 0x1F00);
        QVERIFY(info->HasIcd);
        // BADRAM ranges inside the ICD element go to IcdReserved in file order, kept as two
        // separate ranges.
        QCOMPARE(bounds(info->IcdReserved), (Bounds { { 0x70, 0x70 }, { 0x71, 0x72 } }));
    }

    void missingFileClearsEverything()
    {
        TMcuInfoPIC16 info;
        QVERIFY(info.LoadFromFile(
            W::write(m_dir.path(), "a.qlk", minimal() + W::range("BADRAM", 0x70, 0x7F) + W::range("EEPROM", 0, 255))));
        // A file that cannot be opened returns false but counts no error, and it clears the state
        // left by the earlier successful load.
        QVERIFY(!info.LoadFromFile(m_dir.filePath("gone.qlk")));
        QCOMPARE(info.ErrorCount, 0);
        QVERIFY(info.Rom.empty());
        QVERIFY(info.RamRanges.empty());
        QVERIFY(info.SfrRanges.empty());
        QVERIFY(info.ReservedLists[0].empty());
        QVERIFY(!info.HasEeprom);
    }

    void allocator()
    {
        TMcuInfoPIC16 info;
        QVERIFY(info.LoadFromFile(
            W::write(m_dir.path(), "a.qlk", W::range("ROM", 0, 0x7FF) + ramList({ { 0x20, 0x2F } }))));
        info.SelectSpace(0);
        int32_t addr = -1;
        int32_t bitPos = 0;
        // The RAM is 16 bytes from 0x20 to 0x2F; the fourth argument is the mode. An addr of −1
        // asks for a free place, and a 16-byte block fills the whole piece from 0x20.
        QCOMPARE(info.AllocateRam(addr, 16, 0, bitPos), 0);
        QCOMPARE(addr, 0x20);
        addr = -1;
        // No byte is left, so the same request returns 3.
        QCOMPARE(info.AllocateRam(addr, 16, 0, bitPos), 3);

        QVERIFY(info.LoadFromFile(W::write(m_dir.path(), "b.qlk",
            W::range("ROM", 0, 0x7FF) + ramList({ { 0x20, 0x2F } }) + W::range("BADRAM", 0x26, 0x26))));
        info.SelectSpace(0);
        addr = 0x25;
        // A fixed block at 0x25 of 4 bytes covers the reserved byte at 0x26 and returns 1.
        QCOMPARE(info.AllocateRam(addr, 4, 0, bitPos), 1);
        addr = 0x2E;
        // A fixed block at 0x2E of 4 bytes would run past 0x2F and returns 2.
        QCOMPARE(info.AllocateRam(addr, 4, 0, bitPos), 2);
        // A free block skips the reserved byte.
        addr = -1;
        QCOMPARE(info.AllocateRam(addr, 8, 0, bitPos), 0);
        // 0x20–0x25 is only 6 bytes, so the 8-byte block starts after the reserved byte and fills
        // 0x27–0x2E.
        QCOMPARE(addr, 0x27);
    }

    void bitAllocation()
    {
        TMcuInfoPIC16 info;
        QVERIFY(info.LoadFromFile(
            W::write(m_dir.path(), "a.qlk", W::range("ROM", 0, 0x7FF) + ramList({ { 0x20, 0x21 } }))));
        info.SelectSpace(0);
        QList<QPair<int, int>> got;
        // A size of 0 asks for a single bit. Bits are given out from bit 0 upward within a byte,
        // then move on to the next byte, so 9 requests use 0x20 bits 0–7 and 0x21 bit 0.
        for (int i = 0; i < 9; ++i) {
            int32_t addr = -1;
            int32_t bitPos = -1;
            QCOMPARE(info.AllocateRam(addr, 0, 0, bitPos), 0);
            got.append({ addr, bitPos });
        }
        QCOMPARE(got.first(), qMakePair(0x20, 0));
        QCOMPARE(got.at(7), qMakePair(0x20, 7));
        QCOMPARE(got.at(8), qMakePair(0x21, 0));

        // Once no byte is left, every further bit request fails instead of handing out bits of
        // address -1.
        int32_t addr = -1;
        int32_t bitPos = -1;
        // These 7 requests use bits 1–7 of 0x21, filling both bytes (16 bits).
        for (int i = 0; i < 7; ++i)
            QCOMPARE(info.AllocateRam(addr = -1, 0, 0, bitPos), 0);
        for (int i = 0; i < 3; ++i) {
            addr = -1;
            QCOMPARE(info.AllocateRam(addr, 0, 0, bitPos), 3);
        }
    }

    void manyPiecesAndReservedRangesStayFast()
    {
        // Thousands of RAM pieces against thousands of BADRAM pieces must not cost their product.
        QString body = W::range("ROM", 0, 0x7FF) + ramList({ { 0, 0x3FFFFF } });
        // One RAM piece of 0x400000 bytes is split into 16384 chunks of 256 bytes; each BADRAM
        // range takes the first 16 bytes of one chunk.
        for (int i = 0; i < 4000; ++i)
            body += W::range("BADRAM", i * 256, i * 256 + 15);
        const QString path = W::write(m_dir.path(), "big.qlk", body);
        // The data size is 0x400000 − 4000 × 16 = 4,130,304, so every BADRAM range is subtracted
        // once.
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::Pic, "big", path)->data, 0x400000 - 4000 * 16);
    }

private:
    // Holds one temporary directory for the whole test object; files written with the same name
    // overwrite each other between rows.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestMcuInfoPIC16)
#include "tst_mcuinfopic16.moc"
