/*
 * Builds library files in memory with EqclWriter, writes each one to a temporary directory and
 * loads it through a Session. The Session connects TEnhancedQCLReader to one hashed variable list
 * and two plain lists, one for types and one for functions. Before any file is loaded, the
 * public-name scan reads the same bytes. The tests then check the load result, ErrorCount, the
 * names in each output list in order, and fields of the resulting TSymbol objects. Data-driven
 * cases cover how many records each symbol uses up, how constants are decoded, address clearing
 * and damaged files.
 */
#include "fixtures/EqclWriter.h"
#include "fixtures/NameScanCheck.h"
#include "readers/libraries/EnhancedQCLReader.h"
#include "readers/libraries/MyHashedStringList.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace fixtures::enhanced;

namespace {

// What the register search sets up around one reader.
struct Session
{
    // The owner is declared before reader, so it is constructed before the reader takes its
    // address and destroyed after it. Members are constructed in declaration order and destroyed
    // in reverse.
    SymbolStore owner;
    // With hashing on, lookups ignore case: "PORTA" finds a symbol listed as "PortA", and "porta"
    // finds "PORTA".
    TMyHashedStringList variables;
    SymbolStringList types;
    SymbolStringList functions;
    TEnhancedQCLReader reader { &owner };
    // Holds -1 until a load stores LoadFromFile's return value. The tests expect 0 for success and
    // 1 for a load that was refused or abandoned.
    int result = -1;

    Session()
    {
        variables.SetHashing(true);
        // The output lists must be set before any load. failuresBeforeReading shows that a reader
        // without them returns 1.
        reader.SetOutputLists(&variables, &types, &functions);
    }
    // Returns nullptr when the name is not listed, so a test can QVERIFY the pointer before using
    // it.
    TSymbol* variable(const QString& name) const
    {
        const int i = variables.indexOf(name);
        return i < 0 ? nullptr : variables.object(i);
    }
};

// Every file starts with a source-file record. Listed symbols take their FileName "lib.c" from it,
// and the "no source file record" case shows a load fails with 1 without it.
EqclWriter library()
{
    EqclWriter w;
    w.add(sourceFile("lib.c"));
    return w;
}

// A public global variable record whose kind is changed to 5. The reader turns it into
// SymbolClass::Constant, and the caller must follow it with a descriptor that carries its index
// into constValues.
Symbol constant(const QByteArray& name, uint8_t storedType, uint32_t size)
{
    Symbol k = variable(name, storedType, Public | Global, 4, 0, size);
    k.kind = 5;
    return k;
}

// The id goes in address and the member count in index. The definition must be followed by one
// memberMarker and type-record pair per member. For example, two members of sizes 2 and 4 give a
// Size of 6 in aggregatesAreSharedById.
Symbol aggregateDefinition(uint32_t id, uint16_t members)
{
    Symbol d;
    d.kind = 2;
    d.address = id;
    d.index = members;
    return d;
}

Symbol memberMarker()
{
    Symbol m;
    m.kind = 3;
    return m;
}

// Stored type 18 at address 0x100. A function takes four records: this head, two descriptors and a
// return-type record. Passing Global without Public keeps it out of the functions list.
Symbol functionHead(const QByteArray& name, uint32_t flags = Public | Global)
{
    Symbol f = variable(name, 18, flags, 4, 0x100, 0);
    f.kind = 1;
    return f;
}

// A type record renamed and given kind 9. Its id is kept in owner, which is what typedefReference
// matches on. Clearing flags afterwards keeps it out of the types list.
Symbol typedefDefinition(const QByteArray& name, int32_t id, uint8_t storedType, uint32_t size)
{
    Symbol t = typeRecord(storedType, size);
    t.kind = 9;
    t.flags = Public;
    t.owner = id;
    t.name = name;
    return t;
}

// Follows a variable flagged TypedefRef. The owner holds the id of the typedefDefinition it
// resolves to, which may appear earlier or later in the file.
Symbol typedefReference(int32_t id)
{
    Symbol r;
    r.kind = 8;
    r.owner = id;
    return r;
}

// Builds a value record directly, for cases where bytes4 cannot set the kind or reserved byte.
ConstValue rawConst(uint8_t kind, std::array<uint8_t, 4> data, uint8_t reserved = 0)
{
    ConstValue c;
    c.kind = kind;
    c.data = data;
    c.reserved = reserved;
    return c;
}

// Returns the strings in list order, so comparisons also check order and duplicates.
QStringList names(const SymbolStringList& list)
{
    return list.strings();
}

} // namespace

// Each test builds its own Session. Only m_dir and the file counter live across the whole run.
class TestEnhancedQclReader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Gives each written file a new name (lib0.eqcl, lib1.eqcl, …). It is never reset, so loading
    // the same writer twice writes two files.
    int m_files = 0;

    // Every file these tests read is also read by the public-name scan, which must list what the reader lists.
    QString write(const QByteArray& data)
    {
        // An empty string means the scan and the reader list the same names. QTest::qVerify,
        // called directly, records a failure without leaving this helper, so the file is still
        // written and loaded.
        const QString difference = scanDisagreement(data, PublicNameScan::Format::Enhanced);
        QTest::qVerify(difference.isEmpty(), "scan agrees", qPrintable(difference), __FILE__, __LINE__);
        const QString path = m_dir.filePath(QStringLiteral("lib%1.eqcl").arg(m_files++));
        QFile f(path);
        // A failed or short write stops the run with qFatal instead of letting a test load a
        // truncated file.
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            qFatal("cannot write fixture");
        return path;
    }

    void load(Session& s, const EqclWriter& w, bool clearAddresses = false)
    {
        // clearAddresses is passed through unchanged. Only clearingAddresses sets it.
        s.result = s.reader.LoadFromFile(write(w.bytes()), clearAddresses);
    }

private slots:
    // TMP lacks the Public flag, so it is left out of the variables list. It still takes slot 1 in
    // SymbolIndex, which keeps every symbol read, in file order.
    void listsOnlyPublicVariables()
    {
        EqclWriter w = library();
        w.add(variable("PortA", 0, Public | Global, 2, 0xF80, 1));
        w.add(variable("TMP", 0, Global, 3, 0x20, 1));
        Session s;
        load(s, w);
        QCOMPARE(s.result, 0);
        QCOMPARE(names(s.variables), QStringList { "PortA" });
        QCOMPARE(s.reader.SymbolIndex.size(), size_t(2));
        QCOMPARE(s.reader.ErrorCount, 0);
        // Upper-case lookup of "PortA" works because the hashed list ignores case.
        TSymbol* porta = s.variable(QStringLiteral("PORTA"));
        QVERIFY(porta);
        QCOMPARE(porta->SymbolClass, uint8_t(SymbolClass::Variable));
        QCOMPARE(porta->Address, 0xF80);
        QCOMPARE(porta->MemorySpace, uint8_t(2));
        QCOMPARE(porta->FileName, QStringLiteral("lib.c"));
        QVERIFY(!porta->DisplayText.isEmpty());
        QCOMPARE(s.reader.SymbolIndex[1]->Name, QStringLiteral("TMP"));
    }

    // Each row ends with a plain variable AFTER. Because AFTER is expected in the list, each row
    // checks that the reader stepped over exactly the records belonging to the symbols before it.
    void recordsUsedUp_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QStringList>("functions");

        const QByteArray after = "AFTER";
        {
            EqclWriter w = library();
            // Aggregate id 7 with one member. The descriptor(7) after S links the variable to this
            // definition.
            w.add(aggregateDefinition(7, 1));
            w.add(memberMarker());
            w.add(typeRecord(0, 1));
            w.add(variable("S", 13));
            w.add(descriptor(7));
            w.add(variable(after, 0));
            QTest::newRow("struct variable and its descriptor")
                << w.bytes() << QStringList { "S", "AFTER" } << QStringList {} << QStringList {};
        }
        {
            EqclWriter w = library();
            w.add(constant("K", 5, 2));
            w.add(descriptor(0));
            w.add(variable(after, 0));
            // The constant's descriptor(0) points at this value, constValues[0].
            w.constValues.push_back(bytes4(0xFFFFFFFE));
            QTest::newRow("constant and its value index")
                << w.bytes() << QStringList { "K", "AFTER" } << QStringList {} << QStringList {};
        }
        {
            EqclWriter w = library();
            w.add(functionHead("F"));
            w.add(descriptor(0));
            w.add(descriptor(0));
            w.add(typeRecord(5, 2));
            // The same four-record layout without Public. It is still stepped over, but it is not
            // listed as a function.
            w.add(functionHead("hidden", Global));
            w.add(descriptor(0));
            w.add(descriptor(0));
            w.add(typeRecord(19, 0));
            w.add(variable(after, 0));
            QTest::newRow("functions of four records")
                << w.bytes() << QStringList { "AFTER" } << QStringList {} << QStringList { "F" };
        }
        {
            EqclWriter w = library();
            w.add(typedefDefinition("BYTE", 3, 0, 1));
            // The same typedef layout with flags cleared, so WORD is read but not listed in types.
            Symbol hidden = typedefDefinition("WORD", 4, 1, 2);
            hidden.flags = 0;
            w.add(hidden);
            w.add(variable(after, 0));
            QTest::newRow("public typedefs")
                << w.bytes() << QStringList { "AFTER" } << QStringList { "BYTE" } << QStringList {};
        }
        {
            EqclWriter w = library();
            // A Pointer-flagged variable is followed by the type record of what it points at. The
            // array A takes a descriptor with bound 3 and then its element type record.
            w.add(variable("P", 0, Public | Global | Pointer));
            w.add(typeRecord(0, 1));
            w.add(variable("A", 12));
            w.add(descriptor(0, 3));
            w.add(typeRecord(0, 1));
            w.add(variable(after, 0));
            QTest::newRow("pointer and array types")
                << w.bytes() << QStringList { "P", "A", "AFTER" } << QStringList {} << QStringList {};
        }
        {
            EqclWriter w = library();
            w.add(variable("R", 0));
            Symbol bit = variable("RB3", 20);
            // Owner 0 is the index of R among the symbols read so far. The descriptor's third
            // argument is the bit position, which symbolDetails checks as BitPos 3.
            bit.owner = 0;
            w.add(bit);
            w.add(descriptor(0, -1, 3));
            w.add(variable(after, 0));
            QTest::newRow("bit variable and its descriptor")
                << w.bytes() << QStringList { "R", "RB3", "AFTER" } << QStringList {} << QStringList {};
        }
        {
            // A pointer to a function of two parameters: its parameter records are never listed.
            EqclWriter w = library();
            w.add(variable("FP", 11));
            // The descriptor's index carries the parameter count, 2. Each parameter record carries
            // owner -5, matching the descriptor's first field. The parameters are used up but
            // never listed.
            Symbol fd = descriptor(uint32_t(-5), -1, 18);
            fd.index = 2;
            w.add(fd);
            w.add(typeRecord(19, 0));
            for (const char* p : { "x", "y" }) {
                Symbol param = variable(p, 5, Public | Parameter, 0, 0, 2);
                param.owner = -5;
                w.add(param);
            }
            w.add(variable(after, 0));
            QTest::newRow("function pointer parameters")
                << w.bytes() << QStringList { "FP", "AFTER" } << QStringList {} << QStringList {};
        }
        {
            EqclWriter w = library();
            // Names that differ only in case are both kept. The hashed list does not merge them.
            w.add(variable("Twice", 0));
            w.add(variable("TWICE", 0));
            QTest::newRow("duplicates stay")
                << w.bytes() << QStringList { "Twice", "TWICE" } << QStringList {} << QStringList {};
        }
    }
    void recordsUsedUp()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, variables);
        QFETCH(QStringList, types);
        QFETCH(QStringList, functions);
        Session s;
        // Calls LoadFromFile directly, because the row already holds finished bytes rather than a
        // writer.
        s.result = s.reader.LoadFromFile(write(file), false);
        QCOMPARE(s.result, 0);
        QCOMPARE(s.reader.ErrorCount, 0);
        QCOMPARE(names(s.variables), variables);
        QCOMPARE(names(s.types), types);
        QCOMPARE(names(s.functions), functions);
    }

    void symbolDetails()
    {
        EqclWriter w = library();
        w.add(variable("R", 0, Public | Global, 2, 0x30, 1));
        Symbol bit = variable("RB3", 20, Public | Global, 2, 0x30, 0);
        bit.owner = 0;
        w.add(bit);
        // Bit position 3 of owner R. The display text names it as " at R.B3".
        w.add(descriptor(0, -1, 3));
        w.add(variable("A", 12));
        // Bounds 2 to 5 give Count 4, which is 5 - 2 + 1.
        w.add(descriptor(2, 5));
        w.add(typeRecord(0, 1));
        // The low bits 0x001 come back as Qualifier 1, and the Const flag makes C a constant that
        // reads constValues[0].
        w.add(variable("C", 0, Public | Global | Const | 0x001));
        w.add(descriptor(0)); // a const variable is a constant: its value index follows
        w.constValues.push_back(bytes4(0x5A));
        w.add(functionHead("F"));
        // This descriptor and the next carry the function's details. The expectations below trace
        // 0x1234 to Info1, -3 to the value, 9 to ValueIndex, 4 to Aux and 6 to Info3. The all-ones
        // 16-bit fields come back as -1 in Info4 and Info6, and Info5 is expected to be 2.
        Symbol second = descriptor(0x1234, -3);
        second.flags = 0x010;
        second.index = 0xFFFF;
        second.extra1 = 0xFFFF;
        w.add(second);
        Symbol third = descriptor(9, 4);
        third.extra1 = 0x02FF;
        third.index = 6;
        w.add(third);
        w.add(typeRecord(5, 2));
        Session s;
        load(s, w);
        QCOMPARE(s.result, 0);
        QCOMPARE(s.reader.ErrorCount, 0);

        TSymbol* r = s.variable("R");
        TSymbol* rb3 = s.variable("RB3");
        QCOMPARE(rb3->Owner, r);
        QCOMPARE(rb3->BitPos, 3u);
        QCOMPARE(rb3->BitWidth, 1);
        QVERIFY(rb3->DisplayText.endsWith(QStringLiteral(" at R.B3")));

        TSymbol* a = s.variable("A");
        QVERIFY(a->ArrayContent);
        QCOMPARE(a->ArrayContent->Low, 2);
        QCOMPARE(a->ArrayContent->High, 5);
        QCOMPARE(a->ArrayContent->Count, 4);
        QCOMPARE(a->Target->TypeCode, uint8_t(TypeCode::UnsignedChar));

        TSymbol* c = s.variable("C");
        QCOMPARE(c->SymbolClass, uint8_t(SymbolClass::Constant));
        QCOMPARE(c->Qualifier, uint8_t(1));

        QCOMPARE(c->GetValue(), 0x5A);

        QCOMPARE(s.functions.count(), 1);
        TSymbol* f = s.functions.object(0);
        QVERIFY(f->FuncContent);
        QVERIFY(f->FuncContent->HeadFlag);
        QCOMPARE(f->FuncContent->Info1, 0x1234);
        QCOMPARE(f->GetValue(), -3);
        QCOMPARE(f->FuncContent->Info6, -1);
        QCOMPARE(f->ValueIndex, 9);
        QCOMPARE(f->Aux, 4);
        QCOMPARE(f->FuncContent->Info3, 6);
        QCOMPARE(f->FuncContent->Info4, -1);
        QCOMPARE(f->FuncContent->Info5, 2);
        QCOMPARE(f->Target->TypeCode, uint8_t(TypeCode::SignedInt));
        // A function whose return type record is followed by no parameters gets this fixed
        // placeholder text.
        QCOMPARE(f->ParamText, QStringLiteral("\"*no parameters expected*\","));
    }

    void constantValues_data()
    {
        QTest::addColumn<int>("storedType");
        QTest::addColumn<int>("size");
        QTest::addColumn<uint>("data");
        QTest::addColumn<qint64>("value");
        // The rows show the signedness rule. A signed type reads the whole 32-bit word as signed,
        // so 0xFFFFFFFE is -2 but 0x0000FFFE is 65534 even though the size is 2. An unsigned type
        // keeps 4294967294.
        QTest::newRow("signed int FE FF FF FF") << 5 << 2 << 0xFFFFFFFEu << qint64(-2);
        QTest::newRow("signed int FE FF 00 00") << 5 << 2 << 0x0000FFFEu << qint64(65534);
        QTest::newRow("unsigned int FE FF FF FF") << 1 << 2 << 0xFFFFFFFEu << qint64(4294967294);
        // Size 8 takes its high word from the next value record: 7 above 0x89ABCDEF gives
        // 0x789ABCDEF.
        QTest::newRow("size 8 takes the next record") << 7 << 8 << 0x89ABCDEFu << qint64(0x0000000789ABCDEF);
        QTest::newRow("second char code") << 22 << 1 << 0x41u << qint64(0x41);
    }
    void constantValues()
    {
        QFETCH(int, storedType);
        QFETCH(int, size);
        QFETCH(uint, data);
        QFETCH(qint64, value);
        EqclWriter w = library();
        w.add(constant("K", uint8_t(storedType), uint32_t(size)));
        w.add(descriptor(1));
        // The target value sits at index 1 between the sentinels 0xDEADBEEF and 7, so reading
        // index 0 or 2 gives a visibly wrong value.
        w.constValues.push_back(bytes4(0xDEADBEEF));
        w.constValues.push_back(bytes4(data));
        w.constValues.push_back(bytes4(7));
        Session s;
        load(s, w);
        QCOMPARE(s.result, 0);
        TSymbol* k = s.variable("K");
        QCOMPARE(k->SymbolClass, uint8_t(SymbolClass::Constant));
        QCOMPARE(k->ValueIndex, 1);
        QCOMPARE(k->GetValue(), value);
        // The stored type of the last row is expected to be mapped to some other TypeCode for the
        // listed constant.
        QVERIFY(k->TypeCode != TypeCode::SecondChar);
    }

    void aggregatesAreSharedById_data()
    {
        QTest::addColumn<bool>("definitionFirst");
        QTest::addColumn<int>("storedType");
        QTest::newRow("struct defined before") << true << 13;
        QTest::newRow("struct defined after") << false << 13;
        QTest::newRow("union defined after") << false << 14;
    }
    // The definition may come before or after the variables that name id 42. Either way, both
    // variables must share one definition object.
    void aggregatesAreSharedById()
    {
        QFETCH(bool, definitionFirst);
        QFETCH(int, storedType);
        auto addDefinition = [](EqclWriter& w) {
            w.add(aggregateDefinition(42, 2));
            w.add(memberMarker());
            w.add(typeRecord(1, 2));
            w.add(memberMarker());
            w.add(typeRecord(2, 4));
        };
        EqclWriter w = library();
        if (definitionFirst)
            addDefinition(w);
        for (const char* n : { "S1", "S2" }) {
            w.add(variable(n, uint8_t(storedType)));
            w.add(descriptor(42));
        }
        if (!definitionFirst)
            addDefinition(w);
        Session s;
        load(s, w);
        QCOMPARE(s.result, 0);
        QCOMPARE(s.reader.ErrorCount, 0);
        QCOMPARE(names(s.variables), QStringList({ "S1", "S2" }));
        TSymbol* def = s.variable("S1")->Target;
        QVERIFY(def);
        QCOMPARE(s.variable("S2")->Target, def);
        // The two members have sizes 2 and 4, giving 6. The TypeCode is expected to be one above
        // the stored type.
        QCOMPARE(def->Size, 6);
        QCOMPARE(def->Members->size(), size_t(2));
        QCOMPARE(def->TypeCode, uint8_t(storedType + 1));
    }

    void bitFieldGroupMembers()
    {
        EqclWriter w = library();
        w.add(aggregateDefinition(1, 1));
        w.add(memberMarker());
        // Each field that follows takes its bit position from the descriptor's third argument and
        // its width from alignment, so pos 4 with alignment 3 gives BitPos 4 and BitWidth 3.
        w.add(typeRecord(15, 1, 2)); // a bit-field group of two fields
        for (uint8_t pos : { 0, 4 }) {
            Symbol bit = descriptor(0, -1, pos);
            bit.alignment = 3;
            bit.name = "F" + QByteArray::number(pos);
            w.add(bit);
        }
        w.add(variable("S", 13));
        w.add(descriptor(1));
        Session s;
        load(s, w);
        QCOMPARE(s.result, 0);
        QCOMPARE(s.reader.ErrorCount, 0);
        TSymbol* group = s.variable("S")->Target->Members->at(0);
        QCOMPARE(group->Members->size(), size_t(2));
        TSymbol* f4 = group->Members->at(1);
        QCOMPARE(f4->Name, QStringLiteral("F4"));
        QCOMPARE(f4->BitPos, 4u);
        QCOMPARE(f4->BitWidth, 3);
        QCOMPARE(f4->BaseClass, uint8_t(BaseClass::BitField));
    }

    void typedefReferences()
    {
        EqclWriter w = library();
        // Referenced before its definition; the search finds it further on.
        w.add(variable("V", 0, Public | Global | TypedefRef));
        w.add(typedefReference(4));
        w.add(typedefDefinition("T4", 4, 0, 1));
        w.add(variable("W", 0, Public | Global | TypedefRef));
        w.add(typedefReference(4));
        w.add(variable("X", 0, Public | Global | TypedefRef));
        w.add(typedefReference(99));
        Session s;
        load(s, w);
        QCOMPARE(s.result, 0);
        QCOMPARE(s.reader.ErrorCount, 2); // id 99 is unknown, so X's reference is not one
        QCOMPARE(names(s.types), QStringList { "T4" });
        TSymbol* t4 = s.types.object(0);
        QCOMPARE(t4->SymbolClass, uint8_t(SymbolClass::Typedef));
        // Being referenced marks the typedef: ValueIndex is set to ReferencedTypedefMark.
        QCOMPARE(t4->ValueIndex, TSymbol::ReferencedTypedefMark);
        QCOMPARE(s.variable("V")->Target, t4);
        QCOMPARE(s.variable("W")->Target, t4);
        QCOMPARE(s.variable("V")->BaseClass, uint8_t(BaseClass::TypedefReference));
    }

    void usedGlobals()
    {
        EqclWriter w = library();
        w.add(variable("G", 0));
        w.add(functionHead("F"));
        w.add(descriptor(0));
        w.add(descriptor(0));
        w.add(typeRecord(19, 0));
        Symbol uses;
        // The record's address 1 is F's index among the symbols read (G is 0). Owner 0 names G,
        // while owner -1 is expected to resolve to the first entry of externs, EXT.
        uses.kind = 13;
        uses.address = 1;
        uses.owner = 0;
        w.add(uses);
        uses.owner = -1;
        w.add(uses);
        Extern e;
        e.name = "EXT";
        w.externs.push_back(e);
        Session s;
        load(s, w);
        QCOMPARE(s.result, 0);
        QCOMPARE(s.functions.count(), 1);
        TFuncContent* fc = s.functions.object(0)->FuncContent.get();
        QCOMPARE(fc->UsedGlobalCount, 2);
        QCOMPARE(fc->UsedGlobals[0], s.variable("G"));
        QCOMPARE(fc->UsedGlobals[1]->Name, QStringLiteral("EXT"));
        // The extern reached through owner -1 is expected to carry storage class 4.
        QCOMPARE(fc->UsedGlobals[1]->StorageClass, uint8_t(4));
    }

    void clearingAddresses_data()
    {
        // Runs spaces 0 through 6. Only spaces 1 and 6 keep their address when clearing is
        // requested.
        QTest::addColumn<int>("space");
        QTest::addColumn<bool>("kept");
        for (int space = 0; space <= 6; ++space)
            QTest::addRow("space %d", space) << space << (space == 1 || space == 6);
    }
    void clearingAddresses()
    {
        QFETCH(int, space);
        QFETCH(bool, kept);
        EqclWriter w = library();
        w.add(variable("V", 0, Public | Global, uint8_t(space), 0x40));
        Symbol k = constant("K", 0, 1);
        k.space = uint8_t(space);
        k.address = 0x50;
        w.add(k);
        w.add(descriptor(0));
        w.constValues.push_back(bytes4(1));
        Session s;
        load(s, w, true);
        QCOMPARE(s.result, 0);
        QCOMPARE(s.variable("V")->Address, kept ? 0x40 : -1);
        // The constant keeps its address in every space. Clearing only affects the plain variable,
        // which gets -1.
        QCOMPARE(s.variable("K")->Address, 0x50);
    }

    void ownerIndexBeyondTheSymbolsSoFar()
    {
        EqclWriter w = library();
        w.add(variable("A", 0));
        Symbol b = variable("B", 20);
        // Owner index 2 does not exist yet. The load still returns 0, counts one error and leaves
        // Owner null.
        b.owner = 2; // only A has been read (and B itself is not yet in the list)
        w.add(b);
        w.add(descriptor(0, -1, 1));
        Session s;
        load(s, w);
        QCOMPARE(s.result, 0);
        QCOMPARE(s.reader.ErrorCount, 1);
        QVERIFY(!s.variable("B")->Owner);
    }

    void initialValues()
    {
        EqclWriter w = library();
        // struct { unsigned char a; int b (aligned to 2); } and an array of three signed chars.
        w.add(aggregateDefinition(3, 2));
        w.add(memberMarker());
        w.add(typeRecord(0, 1));
        w.add(memberMarker());
        Symbol b = typeRecord(5, 2);
        b.alignment = 2;
        w.add(b);
        w.add(constant("S", 13, 4));
        w.add(descriptor(3));
        // S's second descriptor points at constValues[0]. ARR's descriptor(1) below points at
        // constValues[1].
        w.add(descriptor(0));
        w.add(constant("ARR", 12, 3));
        w.add(descriptor(0, 2));
        w.add(typeRecord(4, 1)); // short, one byte here so each element is one signed byte
        w.add(descriptor(1));
        w.constValues.push_back(bytes4(0x1234FF11));
        w.constValues.push_back(rawConst(19, { 0x80, 0x7F, 0xFF, 0xFF })); // N = 255 is read as 4
        Session s;
        load(s, w);
        QCOMPARE(s.result, 0);
        QCOMPARE(s.reader.ErrorCount, 0);

        const SymbolList& sv = *s.variable("S")->InitValues;
        QCOMPARE(sv.size(), size_t(3));
        QCOMPARE(sv[0]->GetValue(), 0x11);
        QCOMPARE(sv[1]->Size, 1); // padding before the aligned member
        QCOMPARE(sv[2]->GetValue(), 0x1234);
        QCOMPARE(sv[2]->SymbolClass, uint8_t(SymbolClass::ValueElement));

        const SymbolList& av = *s.variable("ARR")->InitValues;
        QCOMPARE(av.size(), size_t(3));
        // The bytes 0x80, 0x7F and 0xFF read as signed single bytes give -128, 127 and -1.
        QCOMPARE(av[0]->GetValue(), -128);
        QCOMPARE(av[1]->GetValue(), 127);
        QCOMPARE(av[2]->GetValue(), -1);
    }

    void pointerAndCopiedInitialValues()
    {
        EqclWriter w = library();
        w.add(variable("TARGET", 0));
        // Size 8 makes K use constValues[0] and [1], so INIT's values start at index 2.
        Symbol k = constant("K", 3, 8);
        k.address = 0;
        w.add(k);
        w.add(descriptor(0));
        w.constValues.push_back(bytes4(0x04030201));
        w.constValues.push_back(bytes4(0x08070605));
        // struct { char* p; unsigned int c; } = { &TARGET, bytes 1..2 of K }
        w.add(aggregateDefinition(8, 2));
        w.add(memberMarker());
        // The pointer member takes two type records, its own and the one it points at, before the
        // next memberMarker.
        w.add(typeRecord(11, 4));
        w.add(typeRecord(0, 1));
        w.add(memberMarker());
        w.add(typeRecord(1, 2));
        w.add(constant("INIT", 13, 6));
        w.add(descriptor(8));
        w.add(descriptor(2));
        w.constValues.push_back(rawConst(7, { 0, 0, 0, 0 }));
        w.constValues.push_back(rawConst(4, { 0, 0, 0, 0 }));
        w.constValues.push_back(rawConst(21, { 1, 0, 0, 0 }));
        w.constValues.push_back(rawConst(2, { 1, 0, 0, 0 }));
        Session s;
        load(s, w);
        QCOMPARE(s.result, 0);
        QCOMPARE(s.reader.ErrorCount, 0);
        const SymbolList& v = *s.variable("INIT")->InitValues;
        QCOMPARE(v.size(), size_t(2));
        QVERIFY(v[0]->IsPointer);
        QCOMPARE(v[0]->Target, s.variable("TARGET"));
        QCOMPARE(v[0]->Size, 4);
        // K's bytes are 01 02 03 04 …, so the bytes at offsets 1 and 2, taken little-endian, give
        // 0x0302.
        QCOMPARE(v[1]->GetValue(), 0x0302);
    }

    void failuresBeforeReading()
    {
        Session s;
        s.variables.add(QStringLiteral("KEEP"));
        // A missing file returns 1 and leaves earlier list contents alone, so KEEP is still the
        // only entry.
        QCOMPARE(s.reader.LoadFromFile(m_dir.filePath(QStringLiteral("none.eqcl")), false), 1);
        QCOMPARE(s.variables.count(), 1);
        EqclWriter w = library();
        // A magic other than the writer's default is rejected with 1 and an error text.
        w.magic = "EQDG";
        load(s, w);
        QCOMPARE(s.result, 1);
        QVERIFY(!s.reader.errorString().isEmpty());

        SymbolStore owner;
        // A reader that never had SetOutputLists called refuses an otherwise valid file.
        TEnhancedQCLReader unset(&owner);
        QCOMPARE(unset.LoadFromFile(write(library().bytes()), false), 1);
    }

    // Hostile files: each ends with a result, never a crash, a hang or unbounded memory.
    void corruptFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<bool>("errorsCounted");

        {
            EqclWriter w;
            w.add(variable("NOFILE", 0));
            QTest::newRow("no source file record") << w.bytes() << 1 << QStringList {} << false;
        }
        {
            EqclWriter w = library();
            w.add(variable("FIRST", 0));
            w.add(variable("FP", 11));
            Symbol fd = descriptor(uint32_t(-5), -1, 18);
            fd.index = 65535;
            w.add(fd);
            w.add(typeRecord(19, 0));
            // The load fails, but FIRST stays listed: symbols listed before the failure are not
            // removed.
            QTest::newRow("parameter count past the end") << w.bytes() << 1 << QStringList { "FIRST" } << false;
        }
        {
            EqclWriter w = library();
            w.add(constant("K", 5, 2));
            w.add(descriptor(5));
            w.constValues.push_back(bytes4(1));
            // The descriptor points at index 5 while only index 0 exists.
            QTest::newRow("value index past the end") << w.bytes() << 1 << QStringList {} << false;
        }
        {
            EqclWriter w = library();
            w.add(constant("K", 5, 2));
            QTest::newRow("constant without its value record") << w.bytes() << 1 << QStringList {} << false;
        }
        {
            EqclWriter w = library();
            w.add(variable("E", 0, Public | Global | ExternOwner));
            QTest::newRow("extern owner without externs") << w.bytes() << 1 << QStringList {} << false;
        }
        {
            EqclWriter w = library();
            Symbol uses;
            uses.kind = 13;
            uses.address = 5;
            uses.owner = 0;
            w.add(uses);
            // Address 5 names no symbol, so there is no function to attach the used global to.
            QTest::newRow("used global of a missing function") << w.bytes() << 1 << QStringList {} << false;
        }
        {
            EqclWriter w = library();
            w.add(functionHead("F"));
            w.add(descriptor(0));
            QTest::newRow("function cut short") << w.bytes() << 1 << QStringList {} << false;
        }
        {
            EqclWriter w = library();
            Extern e;
            e.fileIndex = 3;
            w.externs.push_back(e);
            QTest::newRow("extern file index out of range") << w.bytes() << 1 << QStringList {} << false;
        }
        {
            // typedef LOOP = pointer to LOOP
            EqclWriter w = library();
            w.add(typedefDefinition("LOOP", 1, 11, 4));
            Symbol ref = typedefReference(1);
            ref.typeCode = 11;
            w.add(ref);
            w.add(variable("AFTER", 0));
            // A typedef that reaches itself through a pointer still loads with 0 and no counted
            // errors. selfReferentialTypedefGetsAText checks its text.
            QTest::newRow("typedef pointing at itself") << w.bytes() << 0 << QStringList { "AFTER" } << false;
        }
        {
            EqclWriter w = library();
            w.add(aggregateDefinition(2, 1));
            w.add(memberMarker());
            w.add(typeRecord(13, 0));
            w.add(descriptor(2));
            w.add(variable("S", 13));
            w.add(descriptor(2));
            QTest::newRow("struct containing itself") << w.bytes() << 0 << QStringList { "S" } << false;
        }
        {
            EqclWriter w = library();
            w.add(variable("DEEP", 0, Public | Global | Pointer));
            for (int k = 0; k < 2000; ++k) {
                w.add(typeRecord(11, 4));
                w.add(descriptor(0));
            }
            w.add(typeRecord(0, 1));
            w.add(variable("AFTER", 0));
            // 2000 nested pointer levels load with 0 but count errors, and AFTER is still listed,
            // so reading carries on past the nesting.
            QTest::newRow("pointer nesting too deep") << w.bytes() << 0 << QStringList { "DEEP", "AFTER" } << true;
        }
        {
            EqclWriter w = library();
            w.add(constant("HUGE", 12, 0x7FFFFFFF));
            w.add(descriptor(0, 0x7FFFFFFF));
            w.add(typeRecord(0, 1));
            w.add(descriptor(0));
            w.constValues.push_back(bytes4(1));
            // HUGE is listed before reading its values fails.
            QTest::newRow("constant array of 2^31 elements") << w.bytes() << 1 << QStringList { "HUGE" } << false;
        }
        {
            EqclWriter w = library();
            w.add(aggregateDefinition(1, 0));
            w.add(constant("EMPTIES", 12, 0));
            w.add(descriptor(0, 0x7FFFFFFF));
            w.add(typeRecord(13, 0));
            w.add(descriptor(1));
            w.add(descriptor(0));
            w.constValues.push_back(bytes4(1));
            QTest::newRow("array of 2^31 empty structs") << w.bytes() << 1 << QStringList { "EMPTIES" } << false;
        }
        {
            EqclWriter w = library();
            w.add(aggregateDefinition(1, 1));
            w.add(memberMarker());
            w.add(typeRecord(0, 0xFFFFFFFF));
            w.add(constant("BIG", 13, 0));
            w.add(descriptor(1));
            w.add(descriptor(0));
            w.constValues.push_back(bytes4(1));
            // A member of 0xFFFFFFFF bytes still loads with 0 and no counted errors.
            QTest::newRow("leaf of 4 GiB") << w.bytes() << 0 << QStringList { "BIG" } << false;
        }
        {
            EqclWriter w = library();
            for (uint32_t id = 0; id < 2000; ++id)
                w.add(aggregateDefinition(id, 65535));
            for (int k = 0; k < 2000; ++k) {
                w.add(memberMarker());
                w.add(typeRecord(0, 1));
            }
            // 2000 definitions each claim 65535 members, but only 2000 member pairs follow, so the
            // load fails with 1.
            QTest::newRow("aggregates claiming 65535 members") << w.bytes() << 1 << QStringList {} << false;
        }
        {
            EqclWriter w = library();
            Symbol orphan = variable("ORPHAN", 5, Public | Parameter, 0, 0, 2);
            orphan.owner = -9;
            w.add(orphan);
            Symbol local = variable("LOCAL", 5, Public | 0x100, 0, 0, 2);
            w.add(local);
            // Neither record has a function to belong to. Both are still listed, and errors are
            // counted.
            QTest::newRow("parameter and local without function")
                << w.bytes() << 0 << QStringList { "ORPHAN", "LOCAL" } << true;
        }
    }
    void corruptFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, result);
        QFETCH(QStringList, variables);
        QFETCH(bool, errorsCounted);
        Session s;
        s.result = s.reader.LoadFromFile(write(file), false);
        QCOMPARE(s.result, result);
        QCOMPARE(names(s.variables), variables);
        // A successful load compares only whether any error was counted. A failed one must leave a
        // non-empty errorString.
        if (result == 0)
            QCOMPARE(s.reader.ErrorCount > 0, errorsCounted);
        else
            QVERIFY(!s.reader.errorString().isEmpty());
    }

    void selfReferentialTypedefGetsAText()
    {
        EqclWriter w = library();
        w.add(typedefDefinition("LOOP", 1, 11, 4));
        Symbol ref = typedefReference(1);
        ref.typeCode = 11;
        w.add(ref);
        Session s;
        load(s, w);
        QCOMPARE(s.result, 0);
        QCOMPARE(names(s.types), QStringList { "LOOP" });
        // A typedef chain that leads back to itself is expected to get display text containing
        // "error" instead of an endless expansion.
        QVERIFY(s.types.object(0)->DisplayText.contains(QStringLiteral("error")));
    }

    void readerCanBeReused()
    {
        EqclWriter w = library();
        w.add(variable("PORTA", 0));
        Session s;
        load(s, w);
        // The second load appends to the output lists, so PORTA appears twice, while SymbolIndex
        // starts over with a single entry. The hashed lookup of "porta" finds the later copy at
        // index 1.
        load(s, w);
        QCOMPARE(s.result, 0);
        QCOMPARE(names(s.variables), QStringList({ "PORTA", "PORTA" }));
        QCOMPARE(s.reader.SymbolIndex.size(), size_t(1));
        QCOMPARE(s.variables.indexOf("porta"), 1);
    }

    void generatedDeviceDefinition()
    {
        Session s;
        s.result = s.reader.LoadFromFile(write(deviceDefinition(50, 8, 7)), false);
        QCOMPARE(s.result, 0);
        QCOMPARE(s.reader.ErrorCount, 0);
        // The expected counts follow from the arguments 50, 8 and 7. DEVICE_ID's value matches the
        // third argument.
        QCOMPARE(s.variables.count(), 50 * 9 + 1);
        QCOMPARE(names(s.types), QStringList { "uint8_t" });
        QCOMPARE(names(s.functions), QStringList { "Device_Init" });
        TSymbol* bit = s.variable("REG3_7_B5");
        QVERIFY(bit);
        QCOMPARE(bit->Owner, s.variable("REG3_7"));
        QCOMPARE(bit->BitPos, 5u);
        QCOMPARE(s.variable("DEVICE_ID")->GetValue(), 7);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestEnhancedQclReader)
#include "tst_enhancedqclreader.moc"
