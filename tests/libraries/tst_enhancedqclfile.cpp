/*
 * Tests TEnhancedQCLFile against files built by EqclWriter or given as raw bytes. Each is written
 * to a fresh file in a temporary directory and loaded with a mode byte, where result 0 means
 * success and 1 means failure. The tests cover the header and section-end checks, which magic each
 * mode accepts, record sizes per general-info kind, records cut by a section end or by the end of
 * the file, and how loads accumulate until Clear. Section ends are 32-bit little-endian header
 * fields, which endSectionsAt patches in place after a file is cut.
 */
#include "fixtures/EqclWriter.h"
#include "readers/libraries/EnhancedQCLFile.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace fixtures::enhanced;

namespace {

// The three-symbol library spelled out byte by byte: "a.c", public PORTA, non-public TMP.
const QByteArray MinimalLibrary = QByteArray::fromHex(
    "45 51 43 4c 02 00 00 00 1c 00 00 00 81 00 00 00 81 00 00 00 81 00 00 00 81 00 00 00"
    "00 00 00 00 0b 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 61 2e 63 00 00"
    "42 00 00 00 00 00 ff 02 00 00 00 00 00 00 ff ff 80 0f 00 00 ff ff ff ff 01 00 00 00 50 4f 52 54 41 00 00"
    "40 00 00 00 00 00 ff 03 00 00 00 00 00 00 ff ff 20 00 00 00 ff ff ff ff 01 00 00 00 54 4d 50 00 00"
    "00 ff ff ff ff");

// Moves section ends (header offsets 12, 16, 20: symbols, externs, constant values) to the end of a cut file.
void endSectionsAt(QByteArray& data, uint32_t end, std::initializer_list<int> offsets = { 12, 16, 20 })
{
    // Writes end little-endian: for example, 0x5A becomes 5A 00 00 00 at each offset.
    for (int offset : offsets) {
        for (int k = 0; k < 4; ++k)
            data[offset + k] = char(end >> (8 * k));
    }
}

// Builds the same library as MinimalLibrary, which the first test checks byte for byte.
EqclWriter minimalWriter()
{
    EqclWriter w;
    w.add(sourceFile("a.c"));
    w.add(variable("PORTA", 0, Public | Global, 2, 0xF80, 1));
    w.add(variable("TMP", 0, Global, 3, 0x20, 1));
    return w;
}

} // namespace

class TestEnhancedQclFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the fixture files, so each write gets a new name and no test overwrites another's
    // file.
    int m_files = 0;

    QString write(const QByteArray& data)
    {
        const QString path = m_dir.filePath(QStringLiteral("f%1.eqcl").arg(m_files++));
        QFile f(path);
        // A short write stops the whole run rather than testing a partial file.
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            qFatal("cannot write fixture");
        return path;
    }

    int load(TEnhancedQCLFile& file, const QByteArray& data, uint8_t mode = 4)
    {
        return file.LoadFromFile(write(data), mode);
    }

private slots:
    void writerMatchesTheReferenceBytes() { QCOMPARE(minimalWriter().bytes().toHex(), MinimalLibrary.toHex()); }

    void loadsTheMinimalLibrary()
    {
        TEnhancedQCLFile file(3);
        const QString path = write(MinimalLibrary);
        QCOMPARE(file.LoadFromFile(path, 4), 0);
        QCOMPARE(file.Version, 2);
        // FileName keeps only the name, without the directory.
        QCOMPARE(file.FileName, QFileInfo(path).fileName());
        QCOMPARE(file.Symbols.size(), size_t(3));
        const auto& porta = file.Symbols[1];
        QCOMPARE(porta.Flags, 0x42u);
        QCOMPARE(porta.Space, uint8_t(2));
        QCOMPARE(porta.Address, 0xF80u);
        // A symbol written with no owner reads back as -1.
        QCOMPARE(porta.Owner, -1);
        QCOMPARE(porta.Size, 1u);
        QCOMPARE(porta.Name, std::string_view("PORTA"));
        QCOMPARE(file.Symbols[2].Name, std::string_view("TMP"));
        QVERIFY(file.Externs.empty());
        QVERIFY(file.ConstValues.empty());
    }

    void magicAndMode_data()
    {
        QTest::addColumn<QByteArray>("magic");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("result");
        // Mode 4 accepts only EQCL. Mode 6 also takes EQDG, EQCG and EQDL. Mode 0 refuses even
        // EQCL.
        QTest::newRow("EQCL 4") << QByteArray("EQCL") << 4 << 0;
        QTest::newRow("EQCL 1") << QByteArray("EQCL") << 1 << 0;
        QTest::newRow("EQCL 3") << QByteArray("EQCL") << 3 << 0;
        QTest::newRow("EQCL 6") << QByteArray("EQCL") << 6 << 0;
        QTest::newRow("EQCL 7") << QByteArray("EQCL") << 7 << 0;
        QTest::newRow("EQDG 4") << QByteArray("EQDG") << 4 << 1;
        QTest::newRow("EQDG 6") << QByteArray("EQDG") << 6 << 0;
        QTest::newRow("EQCG 6") << QByteArray("EQCG") << 6 << 0;
        QTest::newRow("EQDL 6") << QByteArray("EQDL") << 6 << 0;
        QTest::newRow("EQCG 4") << QByteArray("EQCG") << 4 << 1;
        QTest::newRow("XQCL 4") << QByteArray("XQCL") << 4 << 1;
        QTest::newRow("code sections are not read") << QByteArray("EQCL") << 0 << 1;
    }
    void magicAndMode()
    {
        QFETCH(QByteArray, magic);
        QFETCH(int, mode);
        QFETCH(int, result);
        EqclWriter w = minimalWriter();
        w.magic = magic;
        TEnhancedQCLFile file(3);
        QCOMPARE(load(file, w.bytes(), uint8_t(mode)), result);
    }

    void headerChecks_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("result");
        const QByteArray good = minimalWriter().bytes();
        auto withVersion = [](uint32_t v) {
            EqclWriter w = minimalWriter();
            w.version = v;
            return w.bytes();
        };
        QTest::newRow("empty") << QByteArray() << 1;
        QTest::newRow("3 bytes") << good.left(3) << 1;
        QTest::newRow("header only, cut") << good.left(20) << 1;
        // The minimal library is version 2. Versions 0, 1 and 0x80000000 fail, while 3 loads.
        QTest::newRow("version 0") << withVersion(0) << 1;
        QTest::newRow("version 1") << withVersion(1) << 1;
        QTest::newRow("version 0x80000000") << withVersion(0x80000000) << 1;
        QTest::newRow("version 3") << withVersion(3) << 0;
        // One row per section field, each ending one byte past the file.
        for (const char* field : { "gi", "sym", "ext", "cv" }) {
            EqclWriter w = minimalWriter();
            const uint32_t beyond = uint32_t(good.size()) + 1;
            if (QByteArray(field) == "gi")
                w.generalInfoEnd = beyond;
            else if (QByteArray(field) == "sym")
                w.symbolsEnd = beyond;
            else if (QByteArray(field) == "ext")
                w.externsEnd = beyond;
            else
                w.constValuesEnd = beyond;
            QTest::addRow("%s end past the file", field) << w.bytes() << 1;
        }
        EqclWriter codeEnd = minimalWriter();
        codeEnd.codeEnd = 0xFFFFFFFF;
        // Unlike the other ends, a code end past the file still loads.
        QTest::newRow("code end past the file") << codeEnd.bytes() << 0;
        EqclWriter backwards = minimalWriter();
        backwards.symbolsEnd = backwards.externsEnd = backwards.constValuesEnd = 10;
        // Section ends placed inside the header do not fail the load.
        QTest::newRow("section ends inside the header") << backwards.bytes() << 0;
    }
    void headerChecks()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, result);
        TEnhancedQCLFile file(3);
        QCOMPARE(load(file, data), result);
    }

    void generalInfoRecordSizes()
    {
        EqclWriter w = minimalWriter();
        // kind 3: value and text; kind 7: one byte; kind 90: value only; kind 1: text only.
        w.generalInfo = QByteArray::fromHex("03"
                                            "78563412"
                                            "414200"
                                            "07"
                                            "5a"
                                            "01000000"
                                            "01"
                                            "7800");
        TEnhancedQCLFile file(3);
        QCOMPARE(load(file, w.bytes()), 0);
        QCOMPARE(file.GeneralInfo.size(), size_t(4));
        QCOMPARE(file.GeneralInfo[0].Value, 0x12345678u);
        QCOMPARE(file.GeneralInfo[0].Text, std::string_view("AB"));
        QCOMPARE(file.GeneralInfo[1].Kind, uint8_t(7));
        QCOMPARE(file.GeneralInfo[2].Value, 1u);
        QCOMPARE(file.GeneralInfo[3].Text, std::string_view("x"));
        QCOMPARE(file.Symbols.size(), size_t(3));
    }

    void recordStraddlingItsSectionEnd()
    {
        EqclWriter w = minimalWriter();
        Extern e;
        e.typeCode = 5;
        e.size = 2;
        e.name = "ext";
        w.externs.push_back(e);
        // End the symbol section inside TMP: TMP is still read whole and the externs follow it.
        const QByteArray plain = w.bytes();
        // symbolsEnd points at the first byte of TMP's name, inside its record.
        w.symbolsEnd = uint32_t(plain.indexOf("TMP"));
        TEnhancedQCLFile file(3);
        QCOMPARE(load(file, w.bytes()), 0);
        QCOMPARE(file.Symbols.size(), size_t(3));
        QCOMPARE(file.Externs.size(), size_t(1));
        QCOMPARE(file.Externs[0].Name, std::string_view("ext"));
        QCOMPARE(file.Externs[0].Size, 2u);
    }

    void emptyNamesGiveShortestRecords()
    {
        EqclWriter w;
        w.add(Symbol {});
        Extern e;
        w.externs.push_back(e);
        w.constValues.push_back(bytes4(7));
        const QByteArray data = w.bytes();
        // The file is the sum of fixed parts and one shortest record per section: 28 + 30 + 12 + 6
        // + 5 = 81 bytes.
        QCOMPARE(data.size(), 28 + 30 + 12 + 6 + 5);
        TEnhancedQCLFile file(3);
        QCOMPARE(load(file, data), 0);
        QCOMPARE(file.Symbols.size(), size_t(1));
        QCOMPARE(file.Externs.size(), size_t(1));
        QCOMPARE(file.ConstValues.size(), size_t(1));
        QCOMPARE(file.ConstValues[0].dataU32(), 7u);
    }

    void nameCutByTheEndOfTheFile()
    {
        EqclWriter w = minimalWriter();
        w.tail.clear();
        QByteArray data = w.bytes();
        data.chop(2); // TMP's name loses its terminator and the empty second text
        // Moving the section ends to the new size keeps the header checks passing, so the failure
        // comes from the cut name.
        endSectionsAt(data, uint32_t(data.size()));
        TEnhancedQCLFile file(3);
        QCOMPARE(load(file, data), 1);
        QCOMPARE(file.Symbols.size(), size_t(3)); // the cut record was appended before it was read
        QCOMPARE(file.Symbols[1].Name, std::string_view("PORTA"));
        // The failure also leaves a message.
        QVERIFY(!file.errorString().isEmpty());
    }

    void lastConstantValueCutShort()
    {
        EqclWriter w = minimalWriter();
        w.tail.clear();
        w.constValues.push_back(bytes4(0x11223344));
        w.constValues.push_back(bytes4(0xAABBCCDD));
        QByteArray data = w.bytes();
        data.chop(2); // the last record keeps its kind and three data bytes
        // Only the constant-value end moves, to the cut size.
        endSectionsAt(data, uint32_t(data.size()), { 20 });
        TEnhancedQCLFile file(3);
        QCOMPARE(load(file, data), 0);
        QCOMPARE(file.ConstValues.size(), size_t(2));
        // The missing top byte reads as zero, so 0xAABBCCDD comes back as 0x00BBCCDD, and the load
        // still succeeds.
        QCOMPARE(file.ConstValues[1].dataU32(), 0x00BBCCDDu);
    }

    void modeSevenStopsAfterTheFileNames()
    {
        EqclWriter w;
        w.add(sourceFile("a.c"));
        w.add(sourceFile("b.c"));
        Symbol include = sourceFile("a.h");
        include.kind = 12;
        w.add(include);
        w.add(variable("V", 0));
        w.add(variable("W", 0));
        TEnhancedQCLFile file(3);
        QCOMPARE(load(file, w.bytes(), 7), 0);
        // Four of the five records are kept: the three file-name records and V. W is not read.
        QCOMPARE(file.Symbols.size(), size_t(4));
    }

    void refusesWhatIsNotARegularFile()
    {
        TEnhancedQCLFile file(3);
        // Both a directory and a path that does not exist give 1.
        QCOMPARE(file.LoadFromFile(m_dir.path(), 4), 1);
        QCOMPARE(file.LoadFromFile(m_dir.filePath(QStringLiteral("missing.eqcl")), 4), 1);
    }

    void clearEmptiesTheLists()
    {
        TEnhancedQCLFile file(3);
        QCOMPARE(load(file, MinimalLibrary), 0);
        QCOMPARE(load(file, MinimalLibrary), 0);
        // Loads append: two loads of three symbols give six.
        QCOMPARE(file.Symbols.size(), size_t(6));
        file.Clear();
        QVERIFY(file.Symbols.empty());
        // Clear empties the lists but keeps Version.
        QCOMPARE(file.Version, 2);
    }
};

QTEST_GUILESS_MAIN(TestEnhancedQclFile)
#include "tst_enhancedqclfile.moc"
