#include "fixtures/EqclWriter.h"
#include "fixtures/IrregularDefinition.h"
#include "fixtures/NameScanCheck.h"
#include "fixtures/QclWriter.h"
#include "readers/libraries/ConstValueRecord.h"
#include "readers/libraries/CorruptLibraryError.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using Format = PublicNameScan::Format;
using fixtures::QclWriter;

Q_DECLARE_METATYPE(PublicNameScan::Format)

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

// The seed files of the fuzz targets, by format.
QList<std::pair<QString, Format>> corpusFiles()
{
    // ctest names the source tree.
    const QString source = qEnvironmentVariable("PM_SOURCE_DIR");
    QList<std::pair<QString, Format>> files;
    for (const auto& [folder, format] : { std::pair { "qcl", Format::Classic }, { "eqcl", Format::Enhanced } }) {
        const QDir dir(source + QStringLiteral("/fuzz/corpus/") + QLatin1String(folder));
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
            files.append({ dir.filePath(name), format });
    }
    return files;
}

// Damaged copies of a file: cut at many lengths, and bytes changed at seeded random places (several at a
// time), the way a fuzzer starts from a seed.
QList<QByteArray> damagedCopies(const QByteArray& file, quint32 seed)
{
    QList<QByteArray> copies;
    const qsizetype step = std::max<qsizetype>(1, file.size() / 31);
    for (qsizetype length = 0; length < file.size(); length += step)
        copies.append(file.left(length));
    QRandomGenerator random(seed);
    static constexpr char Interesting[] = { 0, 1, 2, 4, 5, 8, 9, 10, 11, 12, 13, 18, 0x40, char(0x80), char(0xFF) };
    for (int k = 0; k < 64 && !file.isEmpty(); ++k) {
        QByteArray copy = file;
        const int changes = 1 + int(random.bounded(3));
        for (int c = 0; c < changes; ++c) {
            const auto at = qsizetype(random.bounded(quint32(copy.size())));
            copy[at] = random.bounded(2) ? Interesting[random.bounded(quint32(sizeof Interesting))]
                                         : char(random.bounded(256));
        }
        copies.append(copy);
    }
    return copies;
}

// Struct variables of aggregates ids 0 to aggregates-1, whose definitions all stand after them, each claiming
// the same members; filler records after each member's type make every search for the next member walk
// over them. Enough of either runs the reader out of its symbol or work budget.
template <typename Writer, typename Symbol> QByteArray sharedMembers(int aggregates, int members, int filler)
{
    Writer w;
    Symbol source;
    source.kind = 11;
    source.address = 0;
    source.owner = 0;
    source.name = "a.c";
    w.add(source);
    for (int a = 0; a < aggregates; ++a) {
        Symbol variable;
        variable.flags = 0x042;
        variable.typeCode = 13; // stored code of a struct
        variable.name = "S" + QByteArray::number(a);
        w.add(variable);
        Symbol descriptor;
        descriptor.kind = 4;
        descriptor.address = a;
        w.add(descriptor);
    }
    for (int a = 0; a < aggregates; ++a) {
        Symbol definition;
        definition.kind = 2;
        definition.address = a;
        definition.index = uint16_t(members);
        w.add(definition);
    }
    Symbol marker;
    marker.kind = 3;
    Symbol type;
    type.kind = 4;
    type.size = 1;
    for (int m = 0; m < members; ++m) {
        w.add(marker);
        w.add(type);
        for (int f = 0; f < filler; ++f)
            w.add(type);
    }
    return w.bytes();
}

// The source file that the variables after it name.
template <typename Symbol, typename Writer> void addSourceFile(Writer& w)
{
    Symbol source;
    source.kind = 11;
    source.name = "a.c";
    w.add(source);
}

// Plain public variables whose record lengths repeat with one period, then with none, then with another, then
// in runs that change every few records: the scan guesses record lengths from a period it finds, and must
// read the same wherever a guess is right or wrong.
template <typename Writer, typename Symbol> QByteArray changingLengths()
{
    Writer w;
    addSourceFile<Symbol>(w);
    QRandomGenerator random(3);
    int n = 0;
    const auto add = [&](int nameLength) {
        Symbol variable;
        variable.flags = 0x042;
        variable.name = QByteArray(std::max(1, nameLength - 4), 'V') + QByteArray::number(1000 + n++ % 9000);
        w.add(variable);
    };
    for (int k = 0; k < 300; ++k)
        add(4 + k % 3);
    for (int k = 0; k < 300; ++k)
        add(4 + int(random.bounded(12)));
    for (int k = 0; k < 300; ++k)
        add(6 + (k % 7) * 2);
    for (int k = 0; k < 300; ++k)
        add(5 + k / 10 % 4);
    return w.bytes();
}

// Where the scan finds records on several chains at once, what can lead a chain astray, over files long
// enough for many such blocks: texts longer than the scan's window (one longer than a chain's share of a
// block), fixed parts that look like the end of a name (letters and two zeros in the address), and runs of
// records without any name, where no record start can be told.
enum class ChainTrap { LongTexts, NameLikeAddresses, Nameless };
template <typename Writer, typename Symbol> QByteArray chainTraps(ChainTrap trap)
{
    Writer w;
    addSourceFile<Symbol>(w);
    QRandomGenerator random(9);
    for (int n = 0; n < 2400; ++n) {
        Symbol r;
        r.flags = 0x042;
        r.name = "R" + QByteArray::number(n);
        switch (trap) {
        case ChainTrap::LongTexts:
            if (n % 7 == 3)
                r.text2 = QByteArray(40, 'T');
            if (n % 11 == 5)
                r.name += QByteArray(int(random.bounded(60)), 'L');
            if (n % 300 == 150)
                r.name += QByteArray(700, 'H');
            break;
        case ChainTrap::NameLikeAddresses:
            r.address = 0x4241 + (n % 3) * 0x100; // "AB", "AC", "AD" and two zeros
            break;
        case ChainTrap::Nameless:
            if (n % 400 > 40) {
                r.kind = 4;
                r.name.clear();
            }
            break;
        }
        w.add(r);
    }
    return w.bytes();
}

// The file with its header's ends of the symbol and extern sections moved back by overrun bytes, and with
// valueCut the end of the constant values by one value; magicSize: the length of the format's magic.
QByteArray runPastEnds(QByteArray file, int magicSize, int overrun, bool valueCut)
{
    const auto patch = [&](int field, int by) {
        const qsizetype at = magicSize + 4 * field;
        uint32_t end = 0;
        for (int k = 0; k < 4; ++k)
            end |= uint32_t(uint8_t(file[at + k])) << (8 * k);
        end -= uint32_t(by);
        for (int k = 0; k < 4; ++k)
            file[at + k] = char(end >> (8 * k));
    };
    patch(2, overrun);
    patch(3, overrun);
    if (valueCut)
        patch(4, ConstValueRecord::StoredSize);
    return file;
}

using fixtures::LibraryConstValue;
using fixtures::LibraryRecord;

LibraryRecord record(uint8_t kind, uint8_t storedType, uint32_t size = 0, int32_t address = -1, int32_t owner = -1,
    uint16_t index = 0, uint8_t alignment = 0xFF)
{
    LibraryRecord r;
    r.kind = kind;
    r.storedType = storedType;
    r.size = size;
    r.address = address;
    r.owner = owner;
    r.index = index;
    r.alignment = alignment;
    return r;
}

LibraryConstValue value(uint8_t kind, uint32_t data)
{
    LibraryConstValue c;
    c.kind = kind;
    for (int k = 0; k < 4; ++k)
        c.data[size_t(k)] = uint8_t(data >> (8 * k));
    return c;
}

// Public constants of types other than scalars, whose initial values the reader builds after its main pass:
// records from a source file on, in both formats.
struct ConstantCase
{
    const char* name;
    std::vector<LibraryRecord> records;
    std::vector<LibraryConstValue> values;
    bool enhancedOnly = false;
    // Damaged copies too; not where the reader works up to its budgets anyway.
    bool damaged = true;
};

std::vector<ConstantCase> constantCases()
{
    constexpr uint8_t Descriptor = 4;
    constexpr uint8_t UnsignedInt = 1;
    constexpr uint8_t Pointer = 11;
    constexpr uint8_t Array = 12;
    constexpr uint8_t Struct = 13;
    constexpr uint8_t Union = 14;
    const auto constant = [](uint8_t storedType, uint32_t size, const QByteArray& name = "TABLE") {
        LibraryRecord r = record(5, storedType, size);
        r.flags = 0x062;
        r.name = name;
        return r;
    };
    const auto type = [](uint8_t storedType, uint32_t size, uint8_t alignment = 0xFF) {
        return record(Descriptor, storedType, size, -1, -1, 0, alignment);
    };
    const auto at = [](int32_t valueIndex) { return record(Descriptor, 0, 0, valueIndex); };
    const auto bounds = [](int32_t low, int32_t high) { return record(Descriptor, 0, 0, low, high); };
    // An aggregate definition of id 7 with a char and an int member (aligned to 4).
    const std::vector<LibraryRecord> pair { record(2, 0, 0, 7, -1, 2), record(3, 0), type(0, 1, 1), record(3, 0),
        type(UnsignedInt, 4, 4) };
    LibraryRecord target = record(0, 0, 1, 0x20);
    target.flags = 0x042;
    target.name = "TARGET";

    std::vector<ConstantCase> cases;
    cases.push_back({ "words", { constant(Array, 8), bounds(0, 3), type(UnsignedInt, 2), at(0) },
        { value(6, 0x11223344), value(6, 0x55667788) } });
    std::vector<LibraryRecord> structs = pair;
    for (const LibraryRecord& r : { constant(Array, 16), bounds(0, 1), type(Struct, 8), record(4, 0, 0, 7), at(0) })
        structs.push_back(r);
    cases.push_back({ "structs with padding", structs, { value(6, 1), value(6, 2), value(6, 3), value(6, 4) } });
    std::vector<LibraryRecord> unions = pair;
    for (const LibraryRecord& r : { constant(Union, 5), record(4, 0, 0, 7), at(0) })
        unions.push_back(r);
    cases.push_back({ "a union", unions, { value(6, 9), value(6, 9) } });
    cases.push_back(
        { "pointers", { target, constant(Array, 4), bounds(0, 1), type(Pointer, 2), record(4, 0), type(0, 1), at(0) },
            { value(7, 0), value(2, 0), value(7, 0), value(2, 0) } });
    cases.push_back({ "copied and counted bytes",
        { constant(UnsignedInt, 2, "K"), at(0), constant(Array, 6), bounds(0, 2), type(UnsignedInt, 2), at(1) },
        { value(6, 0x1234), value(21, 0), value(2, 0), value(19, 0x03AABBCC), value(6, 5) } });
    cases.push_back({ "more elements than values", { constant(Array, 80), bounds(0, 40), type(UnsignedInt, 2), at(0) },
        { value(6, 1) } });
    cases.push_back(
        { "nested arrays", { constant(Array, 6), bounds(0, 2), type(Array, 2), bounds(0, 1), type(0, 1), at(0) },
            { value(6, 1), value(6, 2) } });
    cases.push_back({ "elements beyond the budgets", { constant(Array, 1), bounds(0, 2000000), type(0, 1), at(0) },
        { value(6, 1) }, false, false });
    cases.push_back({ "a pointer to a symbol that is not there",
        { constant(Array, 2), bounds(0, 0), type(Pointer, 2), record(4, 0), type(0, 1), at(0) },
        { value(7, 99), value(2, 0) } });
    cases.push_back({ "a pointer to an extern that is not there",
        { constant(Array, 2), bounds(0, 0), type(Pointer, 2), record(4, 0), type(0, 1), at(0) },
        { value(7, 0xFFFFFFFB), value(2, 0) } });
    LibraryRecord orphan = record(0, 0, 1, 0, 50);
    orphan.flags = 0x042;
    orphan.name = "ORPHAN";
    cases.push_back({ "values not built after an error",
        { orphan, constant(Array, 2), bounds(0, 0), type(Pointer, 2), record(4, 0), type(0, 1), at(0) },
        { value(7, 99), value(2, 0) } });
    // A typedef whose type refers back to itself, reached through a typedef reference.
    LibraryRecord typedefDefinition = record(9, Struct, 4, -1, 3);
    LibraryRecord reference = record(8, Struct, 4, -1, 3);
    cases.push_back({ "a typedef that refers to itself",
        { typedefDefinition, reference, constant(Array, 8), bounds(0, 1), reference, at(0) }, { value(6, 1) }, true });
    for (ConstantCase& c : cases) {
        LibraryRecord source = record(11, 0, 0, 0, 0);
        source.name = "a.c";
        c.records.insert(c.records.begin(), source);
    }
    return cases;
}

// Records a failure, with what differs and the file's bytes, when the scan and the reader disagree.
bool scanAgrees(const QByteArray& data, Format format)
{
    const QString difference = scanDisagreement(data, format);
    return QTest::qVerify(difference.isEmpty(), "scan agrees with the reader",
        qPrintable(difference + QStringLiteral(" on ") + QString::fromLatin1(data.toHex())), __FILE__, __LINE__);
}

} // namespace

class TestPublicNameScan : public QObject
{
    Q_OBJECT

private slots:
    void corpusFilesAndTheirDamagedCopies_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Format>("format");
        const auto files = corpusFiles();
        QVERIFY(files.size() >= 6);
        for (const auto& [path, format] : files)
            QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path << format;
    }
    void corpusFilesAndTheirDamagedCopies()
    {
        QFETCH(QString, path);
        QFETCH(Format, format);
        const QByteArray file = readAll(path);
        // The same file as the other format is a file its reader refuses.
        if (!scanAgrees(file, format)
            || !scanAgrees(file, format == Format::Classic ? Format::Enhanced : Format::Classic))
            return;
        for (const QByteArray& copy : damagedCopies(file, qHash(path))) {
            if (!scanAgrees(copy, format))
                return;
        }
    }

    void generatedDeviceDefinitions_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Format>("format");
        QTest::newRow(".qcl") << QclWriter::deviceDefinition(40, 3, 11) << Format::Classic;
        QTest::newRow(".eqcl") << fixtures::enhanced::deviceDefinition(40, 3, 11) << Format::Enhanced;
        QTest::newRow(".qcl, registers of five bits") << QclWriter::deviceDefinition(150, 5, 3) << Format::Classic;
        QTest::newRow(".eqcl, registers of five bits")
            << fixtures::enhanced::deviceDefinition(150, 5, 3) << Format::Enhanced;
        QTest::newRow(".qcl, record lengths that change")
            << changingLengths<QclWriter, QclWriter::Symbol>() << Format::Classic;
        QTest::newRow(".eqcl, record lengths that change")
            << changingLengths<fixtures::enhanced::EqclWriter, fixtures::enhanced::Symbol>() << Format::Enhanced;
        for (const auto& [trap, name] : { std::pair { ChainTrap::LongTexts, "long texts" },
                 { ChainTrap::NameLikeAddresses, "addresses like names" }, { ChainTrap::Nameless, "no names" } }) {
            QTest::addRow(".qcl, %s", name) << chainTraps<QclWriter, QclWriter::Symbol>(trap) << Format::Classic;
            QTest::addRow(".eqcl, %s", name)
                << chainTraps<fixtures::enhanced::EqclWriter, fixtures::enhanced::Symbol>(trap) << Format::Enhanced;
        }
        for (const bool aggregate : { false, true }) {
            const char* with = aggregate ? ", a constant array" : "";
            for (uint32_t seed : { 1u, 2u }) {
                QTest::addRow(".qcl, irregular %u%s", seed, with)
                    << fixtures::irregularQclDefinition(60, seed, aggregate) << Format::Classic;
                QTest::addRow(".eqcl, irregular %u%s", seed, with)
                    << fixtures::irregularEqclDefinition(60, seed, aggregate) << Format::Enhanced;
            }
        }
    }
    void generatedDeviceDefinitions()
    {
        QFETCH(QByteArray, file);
        QFETCH(Format, format);
        // The files are sound: the reader reads them without a fault, and builds the constant arrays' values.
        FullReading full(format);
        QCOMPARE(full.reader->LoadFromData(file, false), 0);
        QCOMPARE(full.reader->ErrorCount, 0);
        for (const auto& entry : full.reader->AggregateConstants.entries())
            QVERIFY(entry.object->InitValues && !entry.object->InitValues->empty());
        if (!scanAgrees(file, format))
            return;
        for (const QByteArray& copy : damagedCopies(file, 7)) {
            if (!scanAgrees(copy, format))
                return;
        }
    }

    // Public constants of aggregate types: the scan builds their initial values as the reader does, where it
    // does, and gives up where the reader would.
    void aggregateConstants_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Format>("format");
        QTest::addColumn<bool>("damaged");
        for (const ConstantCase& c : constantCases()) {
            if (!c.enhancedOnly)
                QTest::addRow(".qcl, %s", c.name)
                    << fixtures::compiledLibrary(false, c.records, c.values) << Format::Classic << c.damaged;
            QTest::addRow(".eqcl, %s", c.name)
                << fixtures::compiledLibrary(true, c.records, c.values) << Format::Enhanced << c.damaged;
        }
    }
    void aggregateConstants()
    {
        QFETCH(QByteArray, file);
        QFETCH(Format, format);
        QFETCH(bool, damaged);
        if (!scanAgrees(file, format) || !damaged)
            return;
        for (const QByteArray& copy : damagedCopies(file, 5)) {
            if (!scanAgrees(copy, format))
                return;
        }
    }

    // Symbol and extern records that run past where the header ends their sections: the constant values then
    // start later than the header says, and the scan, which counts them from the header where it can, must
    // find out and count them as the reader does (here one value fewer than the header gives, after the
    // values' own end is moved back by one value, so that the last constant's value is missing).
    void sectionsRunningPastTheirEnds_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Format>("format");
        for (const int overrun : { 1, 5, 6, 40 }) {
            for (const bool valueCut : { false, true }) {
                const char* cut = valueCut ? ", the last value cut off" : "";
                QTest::addRow(".qcl, %d bytes past%s", overrun, cut)
                    << runPastEnds(fixtures::irregularQclDefinition(30, 4, false), 3, overrun, valueCut)
                    << Format::Classic;
                QTest::addRow(".eqcl, %d bytes past%s", overrun, cut)
                    << runPastEnds(fixtures::irregularEqclDefinition(30, 4, true), 4, overrun, valueCut)
                    << Format::Enhanced;
            }
        }
    }
    void sectionsRunningPastTheirEnds()
    {
        QFETCH(QByteArray, file);
        QFETCH(Format, format);
        scanAgrees(file, format);
    }

    // Where the reader runs out of its budgets, the scan stops with it, and lists what it listed.
    void budgetsRunOut_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Format>("format");
        QTest::addColumn<QString>("reason");
        using Enhanced = fixtures::enhanced::EqclWriter;
        using EnhancedSymbol = fixtures::enhanced::Symbol;
        const QString symbols = QString::fromLatin1(LibraryFault::TooManySymbols);
        const QString work = QString::fromLatin1(LibraryFault::EndlessReferences);
        QTest::newRow(".qcl symbols") << sharedMembers<QclWriter, QclWriter::Symbol>(500, 200, 0) << Format::Classic
                                      << symbols;
        QTest::newRow(".eqcl symbols") << sharedMembers<Enhanced, EnhancedSymbol>(500, 200, 0) << Format::Enhanced
                                       << symbols;
        QTest::newRow(".qcl work") << sharedMembers<QclWriter, QclWriter::Symbol>(300, 2, 20000) << Format::Classic
                                   << work;
        QTest::newRow(".eqcl work") << sharedMembers<Enhanced, EnhancedSymbol>(300, 2, 20000) << Format::Enhanced
                                    << work;
    }
    void budgetsRunOut()
    {
        QFETCH(QByteArray, file);
        QFETCH(Format, format);
        QFETCH(QString, reason);
        FullReading full(format);
        QCOMPARE(full.reader->LoadFromData(file, false), 1);
        QCOMPARE(full.reader->errorString(), reason);
        QVERIFY(full.variables.count() > 0);
        const QString difference = scanDisagreement(file, format);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // How declared names meet searched ones: letter case ignored, Windows-1252 letters beyond ASCII
    // upper-cased as text, each searched name counted as often as it is given.
    void matchingNames_data()
    {
        QTest::addColumn<QList<QByteArray>>("declared");
        QTest::addColumn<QStringList>("searched");
        QTest::addColumn<int>("found");
        QTest::newRow("letter case") << QList<QByteArray> { "PortA", "TRISA" }
                                     << QStringList { "PORTA", "trisa", "porta" } << 3;
        QTest::newRow("prefixes and longer names do not match")
            << QList<QByteArray> { "PORT", "PORTAB" } << QStringList { "PORTA" } << 0;
        QTest::newRow("a name given twice counts twice")
            << QList<QByteArray> { "LATA" } << QStringList { "LATA", "lata", "LATB" } << 2;
        QTest::newRow("Windows-1252 letters")
            << QList<QByteArray> { "R\xe9g", "\x80VAL", "\x9a" }
            << QStringList { QStringLiteral("RÉG"), QStringLiteral("€val"), QStringLiteral("Š"), QStringLiteral("REG") }
            << 3;
        QTest::newRow("a letter upper-cased to two")
            << QList<QByteArray> { "MA\xdf" } << QStringList { QStringLiteral("MASS"), QStringLiteral("maß") } << 2;
        QTest::newRow("ASCII prefix, then other bytes")
            << QList<QByteArray> { "AB\xe9", "AB" } << QStringList { QStringLiteral("ABÉ"), QStringLiteral("ABE") }
            << 1;
        QTest::newRow("an empty name") << QList<QByteArray> { "", "X" } << QStringList { QString(), "x" } << 2;
        QTest::newRow("long names") << QList<QByteArray> { QByteArray(40, 'a'), QByteArray(20, '\xdf'),
            QByteArray(33, 'b') } << QStringList { QString(40, u'A'), QString(40, u'S'), QString(32, u'B') }
                                    << 2;
        QTest::newRow("searched letters beyond ASCII against ASCII names")
            << QList<QByteArray> { "I", "SS" } << QStringList { QStringLiteral("ı"), QStringLiteral("ß") } << 2;
    }
    void matchingNames()
    {
        QFETCH(QList<QByteArray>, declared);
        QFETCH(QStringList, searched);
        QFETCH(int, found);
        for (Format format : { Format::Classic, Format::Enhanced }) {
            QByteArray file;
            if (format == Format::Classic) {
                QclWriter w;
                w.add(QclWriter::sourceFile("dev.c"));
                for (const QByteArray& name : declared)
                    w.add(QclWriter::variable(name, 0, 0x042));
                file = w.bytes();
            } else {
                fixtures::enhanced::EqclWriter w;
                w.add(fixtures::enhanced::sourceFile("dev.c"));
                for (const QByteArray& name : declared)
                    w.add(fixtures::enhanced::variable(name, 0));
                file = w.bytes();
            }
            PublicNameScan scan;
            NameQuery query(searched);
            QCOMPARE(scan.ScanData(format, file, query), 0);
            QCOMPARE(query.FoundCount(), found);
            QCOMPARE(query.AllFound(), found == searched.size());

            // The reader's hashed list answers the same.
            FullReading full(format);
            QCOMPARE(full.reader->LoadFromData(file, false), 0);
            int k = 0;
            for (const QString& name : searched)
                k += full.variables.indexOf(name) >= 0 ? 1 : 0;
            QCOMPARE(k, found);
        }
    }

    // One scan object over many files: each file is judged on its own, whatever came before it.
    void filesOneAfterAnother()
    {
        QTemporaryDir dir;
        const QString large = dir.filePath("large.qcl");
        const QString small = dir.filePath("small.qcl");
        const QString cut = dir.filePath("cut.qcl");
        QVERIFY(fixtures::saveBytes(large, QclWriter::deviceDefinition(200, 3, 1)));
        QclWriter w;
        w.add(QclWriter::sourceFile("dev.c"));
        w.add(QclWriter::variable("ONLY", 0, 0x042));
        QVERIFY(w.save(small));
        QVERIFY(fixtures::saveBytes(cut, w.bytes().left(40)));

        PublicNameScan scan;
        NameQuery query({ "REG5_1", "ONLY" });
        QStringList listed;
        QCOMPARE(scan.ScanFile(Format::Classic, large, query, &listed), 0);
        QCOMPARE(query.FoundCount(), 1);
        QCOMPARE(listed.size(), 200 * 4 + 1);
        listed.clear();
        QCOMPARE(scan.ScanFile(Format::Classic, small, query, &listed), 0);
        QCOMPARE(listed, QStringList { "ONLY" });
        QCOMPARE(query.FoundCount(), 1);
        QCOMPARE(scan.ScanFile(Format::Classic, cut, query), 1);
        QCOMPARE(query.FoundCount(), 0);
        QCOMPARE(scan.ScanFile(Format::Classic, large, query), 0);
        QCOMPARE(query.FoundCount(), 1);
        QVERIFY(scan.errorString().isEmpty());
    }

    // Files that cannot be read at all: the reader's reasons, word for word.
    void unreadableFiles()
    {
        QTemporaryDir dir;
        for (const QString& path : { dir.filePath("missing.eqcl"), dir.path() }) {
            FullReading full(Format::Enhanced);
            QCOMPARE(full.reader->LoadFromFile(path, false), 1);

            PublicNameScan scan;
            NameQuery query({ "PORTA" });
            QCOMPARE(scan.ScanFile(Format::Enhanced, path, query), 1);
            QCOMPARE(scan.errorString(), full.reader->errorString());
        }
    }
};

QTEST_GUILESS_MAIN(TestPublicNameScan)
#include "tst_publicnamescan.moc"
