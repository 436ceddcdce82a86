/*
 * Tests the loader that parses a QCL image into TQCLFile. The image starts with a 27-byte header:
 * a three-byte magic, a 32-bit little-endian version, and five 32-bit section ends at offsets 7,
 * 11, 15, 19 and 23. Those ends belong to general info, symbols, externs, constant values and
 * code, in that order. The sections follow the header, then a string table and tail bytes. Each
 * test builds its bytes with QclWriter, often patching single header fields, and loads them
 * through load(). load() returns the status (0 success, 1 failure) together with the file, so
 * partly filled results can still be inspected. The load mode decides which sections are filled
 * and which magics are accepted.
 */
#include "fixtures/QclWriter.h"
#include "readers/libraries/AnsiText.h"
#include "readers/libraries/LibraryRecordCodes.h"
#include "readers/libraries/QclFile.h"

#include <QTemporaryDir>
#include <QtTest>

using fixtures::QclWriter;

namespace {

// Pairs a load status with the file it came from; result stays -1 until LoadFromData has run.
struct Loaded
{
    int result = -1;
    std::unique_ptr<TQCLFile> file;
};

// Uses a new file for every call, so nothing from an earlier load can show up in the result.
Loaded load(const QByteArray& bytes, std::uint8_t mode = LoadMode::Symbols)
{
    Loaded loaded;
    // The constructor argument becomes the file's Generation, which fromFiles checks still reads 5
    // after Clear().
    loaded.file = std::make_unique<TQCLFile>(5);
    loaded.result = loaded.file->LoadFromData(bytes, mode);
    return loaded;
}

// Puts one record in every section: a general-info entry, a source-file and a variable symbol, one
// extern, one constant value of type 6, 19 code bytes and two strings. sectionsByMode can then see
// which sections each mode fills.
QclWriter smallLibrary()
{
    QclWriter w;
    w.generalInfo.push_back({ 1, 7, "lib" });
    w.add(QclWriter::sourceFile("a.c"));
    w.add(QclWriter::variable("PORTA", 0, 0x42));
    QclWriter::Extern e;
    e.name = "EXT";
    e.size = 2;
    w.externs.push_back(e);
    w.addConstValue(6, 0xFFFFFFFE);
    w.code = QByteArray(19, '\x01');
    w.stringTable = { "one", "two" };
    return w;
}

// Texts are kept as raw bytes; textsAreWindows1252 shows this conversion decodes them as
// Windows-1252.
QString text(std::string_view bytes)
{
    return ansiToQString(bytes);
}

} // namespace

class TestQclFile : public QObject
{
    Q_OBJECT

private slots:
    // Built by hand rather than with QclWriter to pin the symbol layout. A symbol is a 24-byte
    // fixed part (u32 flags; kind, type code, alignment and space bytes; u16 index, extra1, extra2
    // and size; i32 address and owner, all little-endian) followed by two NUL-terminated texts.
    // Here that is 24 + 6 + 2 = 32 bytes.
    void recordLayoutByteForByte()
    {
        QByteArray bytes("QCL", 3);
        bytes += QclWriter::le32(2);
        // General info ends where it starts (27), so it is empty; symbols end at 59, and the
        // extern, constant and code sections are empty at 59 too.
        bytes += QclWriter::le32(27) + QclWriter::le32(27 + 32) + QclWriter::le32(27 + 32) + QclWriter::le32(27 + 32)
            + QclWriter::le32(27 + 32);
        bytes += QByteArray::fromHex("42000000"
                                     "00"
                                     "05"
                                     "02"
                                     "32"
                                     "0300"
                                     "0400"
                                     "0500"
                                     "0600"
                                     "f0ffffff"
                                     "fbffffff");
        bytes += QByteArray("PORTA\0x\0", 8);
        QCOMPARE(bytes.size(), 27 + 32);
        const Loaded loaded = load(bytes);
        QCOMPARE(loaded.result, 0);
        QCOMPARE(loaded.file->Version, 2);
        QCOMPARE(loaded.file->Symbols.size(), std::size_t(1));
        const qcl::TSymbolQCLStruct& s = loaded.file->Symbols[0];
        QCOMPARE(s.Flags, 0x42u);
        QCOMPARE(s.Kind, std::uint8_t(0));
        QCOMPARE(s.TypeCode, std::uint8_t(5));
        QCOMPARE(s.Alignment, std::uint8_t(2));
        QCOMPARE(s.Space, std::uint8_t(0x32));
        QCOMPARE(s.Index, std::uint16_t(3));
        QCOMPARE(s.Extra1, std::uint16_t(4));
        QCOMPARE(s.Extra2, std::uint16_t(5));
        QCOMPARE(s.Size, std::uint16_t(6));
        // f0ffffff and fbffffff are read as signed 32-bit values, giving -16 and -5.
        QCOMPARE(s.Address, -16);
        QCOMPARE(s.Owner, -5);
        QCOMPARE(text(s.Name), QStringLiteral("PORTA"));
        QCOMPARE(text(s.Text2), QStringLiteral("x"));
    }

    // QCL accepts every mode except 5, and QDG accepts only 5 and 6. Mode 6 also takes QCG and
    // QDL, but still rejects XCL and lowercase qcl.
    void magicAndMode_data()
    {
        QTest::addColumn<QByteArray>("magic");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("result");
        for (int mode = 0; mode <= 7; ++mode)
            QTest::addRow("QCL mode %d", mode) << QByteArray("QCL") << mode << (mode == 5 ? 1 : 0);
        for (int mode : { 0, 1, 2, 3, 4, 7 })
            QTest::addRow("QDG mode %d", mode) << QByteArray("QDG") << mode << 1;
        QTest::newRow("QDG mode 5") << QByteArray("QDG") << 5 << 0;
        QTest::newRow("QDG mode 6") << QByteArray("QDG") << 6 << 0;
        QTest::newRow("QCG mode 6") << QByteArray("QCG") << 6 << 0;
        QTest::newRow("QDL mode 6") << QByteArray("QDL") << 6 << 0;
        QTest::newRow("XCL mode 6") << QByteArray("XCL") << 6 << 1;
        QTest::newRow("qcl mode 4") << QByteArray("qcl") << 4 << 1;
    }

    void magicAndMode()
    {
        QFETCH(QByteArray, magic);
        QFETCH(int, mode);
        QFETCH(int, result);
        QclWriter w = smallLibrary();
        w.magic = magic;
        // A debug file's code section is replaced by 12 bytes; the debug test below gets two
        // records from 24 bytes, so 12 bytes make one whole debug record.
        if (magic == "QDG")
            w.code = QByteArray(12, '\x02');
        QCOMPARE(load(w.bytes(), std::uint8_t(mode)).result, result);
    }

    // Expected record counts per mode for smallLibrary, which holds two symbols; general info is
    // read in every mode, as the test checks.
    void sectionsByMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("symbols");
        QTest::addColumn<int>("externs");
        QTest::addColumn<int>("constValues");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("strings");
        QTest::newRow("0 everything") << 0 << 2 << 1 << 1 << 1 << 2;
        QTest::newRow("1 symbols") << 1 << 2 << 1 << 0 << 0 << 0;
        QTest::newRow("2 code") << 2 << 0 << 0 << 0 << 1 << 2;
        QTest::newRow("3 constants") << 3 << 0 << 0 << 1 << 0 << 0;
        QTest::newRow("4 library") << 4 << 2 << 1 << 1 << 0 << 0;
        QTest::newRow("6 general info") << 6 << 0 << 0 << 0 << 0 << 0;
    }

    void sectionsByMode()
    {
        QFETCH(int, mode);
        const Loaded loaded = load(smallLibrary().bytes(), std::uint8_t(mode));
        QCOMPARE(loaded.result, 0);
        const TQCLFile& f = *loaded.file;
        QCOMPARE(f.GeneralInfo.size(), std::size_t(1));
        QCOMPARE(text(f.GeneralInfo[0].Text), QStringLiteral("lib"));
        QCOMPARE(f.GeneralInfo[0].Value, 7u);
        QTEST(int(f.Symbols.size()), "symbols");
        QTEST(int(f.Externs.size()), "externs");
        QTEST(int(f.ConstValues.size()), "constValues");
        QTEST(int(f.Code.size()), "code");
        QTEST(int(f.StringTable.size()), "strings");
        if (mode == 0) {
            QCOMPARE(text(f.Externs[0].Name), QStringLiteral("EXT"));
            QCOMPARE(f.Externs[0].Size, std::uint16_t(2));
            QCOMPARE(f.ConstValues[0].dataU32(), 0xFFFFFFFEu);
            QCOMPARE(f.StringTable, QStringList({ "one", "two" }));
            // Code values are little-endian 32-bit words, so four 0x01 bytes give 0x01010101.
            QCOMPARE(std::get<qcl::TCodeStruct>(f.Code[0]).Values[1], 0x01010101u);
        }
    }

    // In debug mode a QDG file's code is split into debug records, 24 bytes giving two, and
    // constant values are not read; with a zero terminator the same file fails.
    void debugFileReadsDebugRecordsAndTerminator()
    {
        QclWriter w = smallLibrary();
        w.magic = "QDG";
        w.code = QByteArray(24, '\x03');
        Loaded loaded = load(w.bytes(), LoadMode::Debug);
        QCOMPARE(loaded.result, 0);
        QCOMPARE(loaded.file->Code.size(), std::size_t(2));
        QCOMPARE(std::get<qcl::TDebugCodeStruct>(loaded.file->Code[1]).Words[2], std::uint16_t(0x0303));
        QCOMPARE(loaded.file->ConstValues.size(), std::size_t(0));
        w.terminator = 0;
        QCOMPARE(load(w.bytes(), LoadMode::Debug).result, 1);
    }

    // In file-name mode, symbols are read while they are file records (kind 12 counts too), and
    // externs are read as well. Once a symbol of another kind appears, it is the last one kept and
    // externs are skipped. So below, V is the fourth symbol, W is dropped and no extern is loaded.
    void fileNameMode()
    {
        QclWriter w;
        w.add(QclWriter::sourceFile("a.c"));
        w.add(QclWriter::sourceFile("b.c"));
        QclWriter::Symbol include = QclWriter::sourceFile("a.h");
        include.kind = 12;
        w.add(include);
        QclWriter::Extern e;
        e.name = "E";
        w.externs.push_back(e);
        Loaded loaded = load(w.bytes(), LoadMode::FileNames);
        QCOMPARE(loaded.result, 0);
        QCOMPARE(loaded.file->Symbols.size(), std::size_t(3));
        QCOMPARE(loaded.file->Externs.size(), std::size_t(1));

        w.add(QclWriter::variable("V", 0, 2));
        w.add(QclWriter::variable("W", 0, 2));
        loaded = load(w.bytes(), LoadMode::FileNames);
        QCOMPARE(loaded.result, 0);
        QCOMPARE(loaded.file->Symbols.size(), std::size_t(4));
        QCOMPARE(loaded.file->Externs.size(), std::size_t(0));
    }

    void headerFailures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("result");
        const QByteArray good = smallLibrary().bytes();
        // Too short for the header: nothing, two bytes, or 20 of the 27 header bytes.
        QTest::newRow("empty") << QByteArray() << 4 << 1;
        QTest::newRow("two bytes") << QByteArray("QC") << 4 << 1;
        QTest::newRow("header only, cut") << good.left(20) << 4 << 1;
        QTest::newRow("version 0") << QclWriter::patched(good, 3, QclWriter::le32(0)) << 4 << 1;
        // Only zero is rejected as a version; 0x80000000, negative when read as signed, still
        // loads.
        QTest::newRow("version 0x80000000") << QclWriter::patched(good, 3, QclWriter::le32(0x80000000)) << 4 << 0;
        // Each of the first four ends, pointing one byte past the file or at 0xFFFFFFFF, fails
        // even in mode 4.
        for (int field = 0; field < 4; ++field) {
            QTest::addRow("end %d past the size", field)
                << QclWriter::patched(good, 7 + 4 * field, QclWriter::le32(std::uint32_t(good.size() + 1))) << 4 << 1;
            QTest::addRow("end %d at 0xFFFFFFFF", field)
                << QclWriter::patched(good, 7 + 4 * field, QclWriter::le32(0xFFFFFFFF)) << 4 << 1;
        }
        // A bad code end matters only to modes that read code: mode 4 skips the code section and
        // succeeds, while modes 0 and 2 fail.
        const QByteArray farCode = QclWriter::patched(good, 23, QclWriter::le32(0xFFFFFFFF));
        QTest::newRow("code end far, mode 4") << farCode << 4 << 0;
        QTest::newRow("code end far, mode 0") << farCode << 0 << 1;
        QTest::newRow("code end far, mode 2") << farCode << 2 << 1;
        // Ends of 3 and 5, inside the header itself, are still accepted by mode 4.
        QTest::newRow("ends pointing into the header")
            << QclWriter::patched(good, 7, QclWriter::le32(3) + QclWriter::le32(5)) << 4 << 0;
        // Damage to the five tail bytes fails a mode-0 load: removing all five, changing the last
        // byte, or cutting two.
        QTest::newRow("no string table end") << good.left(good.size() - 5) << 0 << 1;
        QTest::newRow("wrong terminator") << QclWriter::patched(good, good.size() - 1, "\x7f") << 0 << 1;
        QTest::newRow("cut terminator") << good.left(good.size() - 2) << 0 << 1;
    }

    void headerFailures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, mode);
        QTEST(load(bytes, std::uint8_t(mode)).result, "result");
    }

    void emptySections()
    {
        // A writer with nothing added still produces a file that loads in All mode and fills no
        // section.
        Loaded loaded = load(QclWriter().bytes(), LoadMode::All);
        QCOMPARE(loaded.result, 0);
        QVERIFY(loaded.file->GeneralInfo.empty());
        QVERIFY(loaded.file->Symbols.empty());
        QVERIFY(loaded.file->Externs.empty());
        QVERIFY(loaded.file->ConstValues.empty());
        QVERIFY(loaded.file->Code.empty());
    }

    void emptyTextsGiveTheShortestRecords()
    {
        QclWriter w;
        w.generalInfo.push_back({});
        w.add(QclWriter::Symbol {});
        w.externs.push_back({});
        const QByteArray bytes = w.bytes();
        // 27 header bytes, 6 for the general-info entry, 26 for the symbol (24 fixed plus two
        // NULs), 8 for the extern and 5 tail bytes.
        QCOMPARE(bytes.size(), 27 + 6 + 26 + 8 + 5);
        const Loaded loaded = load(bytes);
        QCOMPARE(loaded.result, 0);
        QCOMPARE(loaded.file->Symbols.size(), std::size_t(1));
        QVERIFY(loaded.file->Symbols[0].Name.empty());
        QCOMPARE(loaded.file->Externs.size(), std::size_t(1));
    }

    void textsAreWindows1252()
    {
        QclWriter w;
        w.add(QclWriter::variable("A\x80\x9f\xe9", 0, 2));
        const Loaded loaded = load(w.bytes());
        QCOMPARE(loaded.result, 0);
        // Windows-1252 maps 0x80 to the euro sign, 0x9F to Y with diaeresis and 0xE9 to e acute;
        // in Latin-1 the first two would be control codes.
        QCOMPARE(text(loaded.file->Symbols[0].Name), QString::fromUtf8("A\u20AC\u0178\u00E9"));
    }

    void recordStraddlingItsSectionEnd()
    {
        QclWriter w;
        w.add(QclWriter::sourceFile("a.c"));
        w.add(QclWriter::variable("LAST", 0, 2));
        QclWriter::Extern e;
        e.name = "E";
        w.externs.push_back(e);
        // After the 27-byte header comes the source-file symbol: 24 fixed bytes, plus "a.c" and an
        // empty text with their NULs (5 bytes). LAST therefore starts at 56, and the symbols end
        // is set one byte into it.
        const std::uint32_t lastStart = 27 + 24 + 5;
        w.symbolsEnd = lastStart + 1;
        const Loaded loaded = load(w.bytes());
        // A record that starts before its section end is read whole, and the extern section is
        // still read correctly afterwards.
        QCOMPARE(loaded.result, 0);
        QCOMPARE(loaded.file->Symbols.size(), std::size_t(2));
        QCOMPARE(text(loaded.file->Symbols[1].Name), QStringLiteral("LAST"));
        QCOMPARE(loaded.file->Externs.size(), std::size_t(1));
        QCOMPARE(text(loaded.file->Externs[0].Name), QStringLiteral("E"));
    }

    void endOfFileInsideATextKeepsEarlierRecords()
    {
        QclWriter w;
        w.add(QclWriter::sourceFile("a.c"));
        w.add(QclWriter::variable("PORTA", 0, 2));
        w.withTail = false;
        QByteArray bytes = w.bytes();
        // Chopping four bytes cuts into PORTA's texts. The symbol, extern and constant ends are
        // then set to the new size so that the header still fits the file.
        bytes.chop(4);
        bytes = QclWriter::patched(bytes, 11, QclWriter::le32(std::uint32_t(bytes.size())).repeated(3));
        const Loaded loaded = load(bytes);
        // The load fails, yet both the complete first symbol and the cut second one remain in
        // Symbols.
        QCOMPARE(loaded.result, 1);
        QCOMPARE(loaded.file->Symbols.size(), std::size_t(2));
        QCOMPARE(text(loaded.file->Symbols[0].Name), QStringLiteral("a.c"));
    }

    void constantCutByTheEndReadsZeros()
    {
        QclWriter w;
        w.addConstValue(6, 0x04030201);
        w.withTail = false;
        // Keeps the header and only the first four bytes of the constant record, with the constant
        // section end moved to match.
        QByteArray bytes = w.bytes().left(27 + 4);
        bytes = QclWriter::patched(bytes, 19, QclWriter::le32(27 + 4));
        const Loaded loaded = load(bytes);
        QCOMPARE(loaded.result, 0);
        QCOMPARE(loaded.file->ConstValues.size(), std::size_t(1));
        // The missing last byte reads as zero, so 0x04030201 becomes 0x00030201, and the load
        // still succeeds.
        QCOMPARE(loaded.file->ConstValues[0].dataU32(), 0x00030201u);
    }

    void fromFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TQCLFile file(5);
        // A missing file and a directory both give status 1; the missing file also leaves an error
        // message.
        QCOMPARE(file.LoadFromFile(dir.filePath("missing.qcl"), LoadMode::Symbols), 1);
        QVERIFY(!file.errorString().isEmpty());
        QCOMPARE(file.LoadFromFile(dir.path(), LoadMode::Symbols), 1);
        const QString path = dir.filePath("P16.qcl");
        QVERIFY(smallLibrary().save(path));
        QCOMPARE(file.LoadFromFile(path, LoadMode::Symbols), 0);
        // The second load adds to the first instead of replacing it, so Symbols holds the two
        // symbols twice. Clear then empties the sections but keeps Generation.
        QCOMPARE(file.LoadFromFile(path, LoadMode::Symbols), 0);
        QCOMPARE(file.Symbols.size(), std::size_t(4));
        file.Clear();
        QVERIFY(file.Symbols.empty());
        QVERIFY(file.GeneralInfo.empty());
        QCOMPARE(file.Generation, 5);
    }
};

QTEST_GUILESS_MAIN(TestQclFile)
#include "tst_qclfile.moc"
