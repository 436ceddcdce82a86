/*
 * Tests TQclReader, which turns a QCL library into TSymbol objects in a SymbolStore and lists the
 * public ones by name in the variable, type and function lists given through SetOutputLists. Each
 * test writes a library with QclWriter, with a source-file record first because a file without one
 * is rejected, and loads it through Run. It then checks the listed names, symbol fields,
 * ErrorCount and SymbolIndex. Every image is also passed through the public-name scan, which must
 * list the same names as the reader. Many symbols span several records: a constant is followed by
 * its value-index record, a function by two more, and a pointer or array by its target's records.
 * Structs and unions are joined to their member definitions by id.
 */
#include "fixtures/NameScanCheck.h"
#include "fixtures/QclWriter.h"
#include "readers/libraries/MyHashedStringList.h"
#include "readers/libraries/QclReader.h"

#include <QTemporaryDir>
#include <QtTest>

using fixtures::QclWriter;
using Symbol = QclWriter::Symbol;

namespace {

// Every file these tests read is also read by the public-name scan, which must list what the reader lists.
QByteArray scanChecked(const QByteArray& bytes)
{
    // qVerify with this file and line records a failure without leaving the helper, so the bytes
    // are returned either way.
    const QString difference = scanDisagreement(bytes, PublicNameScan::Format::Classic);
    QTest::qVerify(difference.isEmpty(), "scan agrees", qPrintable(difference), __FILE__, __LINE__);
    return bytes;
}

// 0x002 is the bit that gets a symbol listed; PublicGlobal adds 0x040, which TMP carries alone and
// so stays unlisted.
constexpr std::uint32_t Public = 0x002;
constexpr std::uint32_t PublicGlobal = 0x042;

// Stored type codes (the symbol's type code minus 1).
constexpr std::uint8_t StoredChar = 0;
constexpr std::uint8_t StoredUnsignedInt = 1;
constexpr std::uint8_t StoredUnsignedLongLong = 3;
constexpr std::uint8_t StoredSignedInt = 5;
constexpr std::uint8_t StoredPointer = 11;
constexpr std::uint8_t StoredArray = 12;
constexpr std::uint8_t StoredStruct = 13;
constexpr std::uint8_t StoredUnion = 14;
constexpr std::uint8_t StoredFunction = 18;
constexpr std::uint8_t StoredSbit = 20;

// One reader with its owner list and output lists, as the register search sets them up.
struct Run
{
    // Receives the symbols the reader creates; fromAFile checks that it stays empty when the load
    // fails.
    SymbolStore owner;
    TMyHashedStringList variables;
    SymbolStringList types;
    SymbolStringList functions;
    TQclReader reader { &owner };

    Run()
    {
        variables.SetHashing(true);
        // Without this call the reader has nowhere to list names and fails the load, as fromAFile
        // shows.
        reader.SetOutputLists(&variables, &types, &functions);
    }

    int load(const QclWriter& w, bool clearVarAddresses = false)
    {
        return reader.LoadFromData(scanChecked(w.bytes()), clearVarAddresses);
    }

    // Returns the named symbol or null. The tests find "porta" and "adcon" written in lower case,
    // and with duplicate names they get the later one.
    TSymbol* variable(const QString& name) const
    {
        const int k = variables.indexOf(name);
        return k >= 0 ? variables.object(k) : nullptr;
    }
};

QclWriter library()
{
    QclWriter w;
    w.add(QclWriter::sourceFile("a.c"));
    return w;
}

// A kind-5 record is a constant; the reader expects the value-index record right after it, and a
// constant without one fails the load.
Symbol constant(const QByteArray& name, std::uint8_t storedType, std::uint16_t size)
{
    Symbol s = QclWriter::variable(name, storedType, PublicGlobal, size);
    s.kind = 5;
    return s;
}

// The record after a constant: its first constant-value record.
Symbol valueIndex(std::int32_t index)
{
    return QclWriter::typeRecord(0, 0, index);
}

// Kind 2 defines an aggregate. The id ties it to each variable whose following record carries the
// same id, and index holds the number of members.
Symbol aggregateDefinition(std::int32_t id, std::uint16_t members)
{
    Symbol s = QclWriter::typeRecord(0, 0, id);
    s.kind = 2;
    s.index = members;
    return s;
}

// Kind 3 names one member; the record after it gives that member's type.
Symbol memberMarker(const QByteArray& name)
{
    Symbol s = QclWriter::typeRecord(0);
    s.kind = 3;
    s.name = name;
    return s;
}

// Two members: lo, a char of size 2, and hi, an unsigned int of size 4 with alignment 4.
void addAggregate(QclWriter& w, std::int32_t id)
{
    w.add(aggregateDefinition(id, 2));
    w.add(memberMarker("lo"));
    w.add(QclWriter::typeRecord(StoredChar, 2));
    w.add(memberMarker("hi"));
    Symbol wide = QclWriter::typeRecord(StoredUnsignedInt, 4);
    wide.alignment = 4;
    w.add(wide);
}

QStringList names(const SymbolStringList& list)
{
    return list.strings();
}

} // namespace

class TestQclReader : public QObject
{
    Q_OBJECT

private slots:
    void listsOnlyPublicVariablesAndIndexesAll()
    {
        QclWriter w = library();
        Symbol porta = QclWriter::variable("PORTA", StoredChar, PublicGlobal, 1, 0x0F80);
        porta.space = 0x32;
        w.add(porta);
        w.add(QclWriter::variable("TMP", StoredChar, 0x040));
        w.add(constant("K", StoredSignedInt, 2));
        // K's value-index record points at constant record 0, whose 0xFFFFFFFE reads as -2 for a
        // signed int.
        w.add(valueIndex(0));
        w.addConstValue(6, 0xFFFFFFFE);

        Run run;
        QCOMPARE(run.load(w), 0);
        QCOMPARE(names(run.variables), QStringList({ "PORTA", "K" }));
        // Three entries: PORTA, TMP and K. The source-file and value-index records get none, and
        // the unlisted TMP is still indexed.
        QCOMPARE(run.reader.SymbolIndex.size(), std::size_t(3));
        QCOMPARE(run.reader.ErrorCount, 0);
        const TSymbol* p = run.variable("porta");
        QVERIFY(p);
        QCOMPARE(p->SymbolClass, SymbolClass::Variable);
        QCOMPARE(p->MemorySpace, std::uint8_t(2));
        QCOMPARE(p->SpaceAttr, std::uint8_t(0));
        QCOMPARE(p->Address, 0x0F80);
        QCOMPARE(p->FileName, QStringLiteral("a.c"));
        // Scope 1 marks a global; locals get 2 and typedef parameters get 3 in the tests below.
        QCOMPARE(p->Scope, std::uint8_t(1));
        const TSymbol* k = run.variable("K");
        QCOMPARE(k->SymbolClass, SymbolClass::Constant);
        QCOMPARE(k->GetValue(), -2);
        QCOMPARE(run.reader.SourceFiles, QStringList({ "a.c" }));
    }

    void fromAFile()
    {
        QTemporaryDir dir;
        QclWriter w = library();
        w.add(QclWriter::variable("PORTA", StoredChar, PublicGlobal));
        const QString path = dir.filePath("P16F84A.qcl");
        QVERIFY(w.save(path));

        Run run;
        // A failed load leaves the output list untouched.
        QCOMPARE(run.reader.LoadFromFile(dir.filePath("missing.qcl"), false), 1);
        QCOMPARE(run.variables.count(), 0);
        QCOMPARE(run.reader.LoadFromFile(path, false), 0);
        QCOMPARE(names(run.variables), QStringList({ "PORTA" }));

        SymbolStore owner;
        // A reader whose output lists were never set fails the load and creates no symbols in its
        // owner.
        TQclReader unset(&owner);
        QCOMPARE(unset.LoadFromFile(path, false), 1);
        QCOMPARE(owner.count(), 0);
    }

    void constantValues_data()
    {
        QTest::addColumn<int>("storedType");
        QTest::addColumn<int>("size");
        QTest::addColumn<quint32>("data");
        QTest::addColumn<qint64>("value");
        // All four data bytes make the value, whatever the declared size. A size-2 signed int
        // holding FE FF 00 00 gives 65534, not -2, and a size-8 constant gets only the record's
        // four bytes.
        QTest::newRow("signed int, FE FF FF FF") << int(StoredSignedInt) << 2 << 0xFFFFFFFEu << qint64(-2);
        QTest::newRow("signed int, FE FF 00 00") << int(StoredSignedInt) << 2 << 0x0000FFFEu << qint64(65534);
        QTest::newRow("unsigned int, FE FF FF FF") << int(StoredUnsignedInt) << 2 << 0xFFFFFFFEu << qint64(4294967294);
        QTest::newRow("unsigned int, FE FF 00 00") << int(StoredUnsignedInt) << 2 << 0x0000FFFEu << qint64(65534);
        QTest::newRow("size 8 keeps four bytes")
            << int(StoredUnsignedLongLong) << 8 << 0xFFFFFFFEu << qint64(4294967294);
    }

    void constantValues()
    {
        QFETCH(int, storedType);
        QFETCH(int, size);
        QFETCH(quint32, data);
        QclWriter w = library();
        w.add(constant("K", std::uint8_t(storedType), std::uint16_t(size)));
        // Value index 1 picks the middle of three constant records, so the neighbours 0x11111111
        // and 1 would show a wrong pick. AFTER being listed shows the value-index record was taken
        // as K's and not as a symbol.
        w.add(valueIndex(1));
        w.add(QclWriter::variable("AFTER", StoredChar, PublicGlobal));
        w.addConstValue(6, 0x11111111);
        w.addConstValue(6, data);
        w.addConstValue(6, 0x00000001);

        Run run;
        QCOMPARE(run.load(w), 0);
        QCOMPARE(names(run.variables), QStringList({ "K", "AFTER" }));
        QTEST(qint64(run.variable("K")->GetValue()), "value");
        QCOMPARE(run.variable("K")->ValueIndex, 1);
    }

    void constFlagMakesAConstant()
    {
        QclWriter w = library();
        // Flags 0x020 and 0x001 on a public variable make it a constant with Qualifier 1, so it
        // also takes a value-index record.
        w.add(QclWriter::variable("RO", StoredChar, PublicGlobal | 0x020 | 0x001));
        w.add(valueIndex(0));
        w.addConstValue(6, 7);
        Run run;
        QCOMPARE(run.load(w), 0);
        const TSymbol* ro = run.variable("RO");
        QCOMPARE(ro->SymbolClass, SymbolClass::Constant);
        QCOMPARE(ro->Qualifier, std::uint8_t(1));
        QCOMPARE(ro->GetValue(), 7);
    }

    void aggregatesById_data()
    {
        QTest::addColumn<bool>("definitionFirst");
        QTest::addColumn<int>("storedType");
        QTest::newRow("struct, definition after") << false << int(StoredStruct);
        QTest::newRow("struct, definition before") << true << int(StoredStruct);
        QTest::newRow("union, definition after") << false << int(StoredUnion);
    }

    // Both variables carry aggregate id 7 in their next record. They must share one aggregate
    // symbol whether the definition comes before or after them.
    void aggregatesById()
    {
        QFETCH(bool, definitionFirst);
        QFETCH(int, storedType);
        QclWriter w = library();
        if (definitionFirst)
            addAggregate(w, 7);
        w.add(QclWriter::variable("S1", std::uint8_t(storedType), PublicGlobal, 6));
        w.add(QclWriter::typeRecord(0, 0, 7));
        w.add(QclWriter::variable("S2", std::uint8_t(storedType), PublicGlobal, 6));
        w.add(QclWriter::typeRecord(0, 0, 7));
        if (!definitionFirst)
            addAggregate(w, 7);

        Run run;
        QCOMPARE(run.load(w), 0);
        QCOMPARE(run.reader.ErrorCount, 0);
        QCOMPARE(names(run.variables), QStringList({ "S1", "S2" }));
        const TSymbol* a = run.variable("S1")->Target;
        QVERIFY(a);
        QCOMPARE(run.variable("S2")->Target, a);
        QCOMPARE(a->Size, 6);
        // The aggregate's type code is one above the stored code, as for every type.
        QCOMPARE(a->TypeCode, std::uint8_t(storedType + 1));
        QCOMPARE(a->Members->size(), std::size_t(2));
        QCOMPARE(a->Members->at(1)->Alignment, 4);
    }

    // A function is a kind-1 head followed by two records. Locals (flag 0x100) and parameters
    // (0x080) refer back to it with owner 0, the head's position in SymbolIndex, since the source
    // file takes no entry.
    void functionsAreThreeRecords()
    {
        QclWriter w = library();
        Symbol head = QclWriter::variable("main", 0, Public | 0x010, 0, 0x200);
        head.kind = 1;
        head.owner = -5;
        w.add(head);
        Symbol second = QclWriter::typeRecord(7, 3, 0x100, 9);
        second.index = 0xFFFF;
        second.extra1 = 0xFFFF;
        w.add(second);
        Symbol third = QclWriter::typeRecord(StoredSignedInt, 2, 12, 4);
        third.index = 33;
        w.add(third);
        Symbol local = QclWriter::variable("i", StoredChar, 0x100, 1, 5);
        local.owner = 0;
        w.add(local);
        Symbol parameter = QclWriter::variable("arg", StoredChar, 0x080, 1, 6);
        parameter.owner = 0;
        w.add(parameter);
        w.add(QclWriter::variable("NEXT", StoredChar, PublicGlobal));

        Run run;
        QCOMPARE(run.load(w), 0);
        QCOMPARE(run.reader.ErrorCount, 0);
        QCOMPARE(names(run.functions), QStringList({ "main" }));
        QCOMPARE(names(run.variables), QStringList({ "NEXT" }));
        const TSymbol* f = run.functions.object(0);
        QCOMPARE(f->SymbolClass, SymbolClass::Function);
        QCOMPARE(f->StorageClass, std::uint8_t(3));
        QCOMPARE(f->Address, 0x200);
        const TFuncContent& fc = *f->FuncContent;
        // Info4 fits -Owner - 2 with 32-bit wrap: the head's owner of -5 gives 3.
        QCOMPARE(fc.Info4, 3);
        QCOMPARE(fc.Info1, 0x100);
        QCOMPARE(f->GetValue(), 9);
        // Info6 joins the second record's index (low half) and extra1 (high half) as a signed
        // 32-bit value, so 0xFFFF and 0xFFFF give -1.
        QCOMPARE(fc.Info6, -1);
        QCOMPARE(fc.Info5, 7);
        QCOMPARE(fc.Info2, 0);
        QCOMPARE(fc.Info3, -1);
        // The third record supplies the value index 12, Aux 4 and the return type, stored 5, which
        // is signed int.
        QCOMPARE(f->ValueIndex, 12);
        QCOMPARE(f->Aux, 4);
        QVERIFY(f->Target);
        QCOMPARE(f->Target->TypeCode, TypeCode::SignedInt);
        QCOMPARE(fc.Locals.size(), std::size_t(1));
        QCOMPARE(fc.Locals[0]->StorageClass, std::uint8_t(1));
        QCOMPARE(fc.Locals[0]->Scope, std::uint8_t(2));
        QCOMPARE(fc.Params.size(), std::size_t(1));
        QCOMPARE(fc.Params[0]->Name, QStringLiteral("arg"));
        // Four entries: main, the local, the parameter and NEXT; the second and third function
        // records get none.
        QCOMPARE(run.reader.SymbolIndex.size(), std::size_t(4));
    }

    void functionHeadOwnerExtremes()
    {
        QclWriter w = library();
        Symbol head = QclWriter::variable("f", 0, Public);
        head.kind = 1;
        head.owner = std::numeric_limits<std::int32_t>::min();
        w.add(head);
        Symbol second = QclWriter::typeRecord(0);
        second.index = 2;
        second.extra1 = 1;
        w.add(second);
        w.add(QclWriter::typeRecord(19));
        Run run;
        QCOMPARE(run.load(w), 0);
        const TFuncContent& fc = *run.functions.object(0)->FuncContent;
        // -(INT_MIN) - 2 wraps to 2147483646.
        QCOMPARE(fc.Info4, 2147483646);
        // Index 2 and extra1 1 give 1 * 65536 + 2 = 65538.
        QCOMPARE(fc.Info6, 65538);
    }

    // With clearVarAddresses set, every variable's address becomes -1 whatever its memory space;
    // the constant keeps 0 and the function keeps 0x300.
    void clearingAddressesClearsEveryVariable()
    {
        QclWriter w = library();
        for (std::uint8_t space : { 0, 1, 3, 6 }) {
            Symbol v = QclWriter::variable("V" + QByteArray::number(space), StoredChar, PublicGlobal, 1, 0x40);
            v.space = space;
            w.add(v);
        }
        w.add(constant("K", StoredChar, 1));
        w.add(valueIndex(0));
        w.addConstValue(6, 1);
        Symbol head = QclWriter::variable("f", 0, Public, 0, 0x300);
        head.kind = 1;
        w.add(head);
        w.add(QclWriter::typeRecord(0));
        w.add(QclWriter::typeRecord(19));

        Run run;
        QCOMPARE(run.load(w, true), 0);
        for (const char* name : { "V0", "V1", "V3", "V6" })
            QCOMPARE(run.variable(name)->Address, -1);
        QCOMPARE(run.variable("K")->Address, 0);
        QCOMPARE(run.functions.object(0)->Address, 0x300);
    }

    void addressesAreSignExtended()
    {
        QclWriter w = library();
        w.add(QclWriter::variable("NEG", StoredChar, PublicGlobal, 1, -2));
        Run run;
        QCOMPARE(run.load(w), 0);
        // The 32-bit address is read as signed, so 0xFFFFFFFE stays -2.
        QCOMPARE(run.variable("NEG")->Address, -2);
    }

    // Flag 0x004 makes a pointer in both versions, but only from version 2 is the next record read
    // as its target. In version 1, V stays a listed variable and the load counts one error.
    void pointerFlagByVersion_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("errors");
        QTest::newRow("version 1: flag ignored") << 1 << QStringList({ "P", "V" }) << 1;
        QTest::newRow("version 2: pointee follows") << 2 << QStringList({ "P" }) << 0;
    }

    void pointerFlagByVersion()
    {
        QFETCH(int, version);
        QclWriter w = library();
        w.version = std::uint32_t(version);
        w.add(QclWriter::variable("P", StoredChar, PublicGlobal | 0x004, 2));
        w.add(QclWriter::variable("V", StoredChar, PublicGlobal));

        Run run;
        QCOMPARE(run.load(w), 0);
        QTEST(names(run.variables), "listed");
        QTEST(run.reader.ErrorCount, "errors");
        const TSymbol* p = run.variable("P");
        QCOMPARE(p->TypeCode, TypeCode::Pointer);
        QVERIFY(p->IsPointer);
        QVERIFY(!p->IsIndirect);
        if (version >= 2)
            QCOMPARE(p->Target->Name, QStringLiteral("V"));
    }

    void bitVariableInARegister_data()
    {
        QTest::addColumn<quint32>("version");
        QTest::addColumn<int>("bitWidth");
        QTest::newRow("version 1") << 1u << 1;
        // 0x80000000 is negative when read as signed; for that version Z gets no bit position or
        // width from the record that follows.
        QTest::newRow("negative version: no descriptor") << 0x80000000u << 0;
    }

    void bitVariableInARegister()
    {
        QFETCH(quint32, version);
        QFETCH(int, bitWidth);
        QclWriter w = library();
        w.version = version;
        w.add(QclWriter::variable("STATUS", StoredChar, PublicGlobal, 1, 3));
        Symbol bit = QclWriter::variable("Z", StoredSbit, PublicGlobal, 1, 3);
        // Owner 0 is STATUS's position in SymbolIndex, which makes Z a bit of that register.
        bit.owner = 0;
        w.add(bit);
        w.add(QclWriter::typeRecord(2));
        w.add(QclWriter::variable("NEXT", StoredChar, PublicGlobal));

        Run run;
        QCOMPARE(run.load(w), 0);
        QCOMPARE(names(run.variables), QStringList({ "STATUS", "Z", "NEXT" }));
        const TSymbol* z = run.variable("Z");
        QCOMPARE(z->Owner, run.variable("STATUS"));
        QCOMPARE(z->BitPos, bitWidth ? 2u : 0u);
        QCOMPARE(z->BitWidth, bitWidth);
    }

    // When B is read only A is indexed, so owner 1 equals the count. The error is counted and B
    // gets no owner, but the load still succeeds and lists B.
    void ownerIndexEqualToTheCountIsACountedError()
    {
        QclWriter w = library();
        w.add(QclWriter::variable("A", StoredChar, PublicGlobal));
        Symbol b = QclWriter::variable("B", StoredChar, PublicGlobal);
        b.owner = 1;
        w.add(b);
        Run run;
        QCOMPARE(run.load(w), 0);
        QCOMPARE(run.reader.ErrorCount, 1);
        QCOMPARE(run.variable("B")->Owner, nullptr);
        QCOMPARE(names(run.variables), QStringList({ "A", "B" }));
    }

    void duplicateNamesAreBothListed()
    {
        QclWriter w = library();
        w.add(QclWriter::variable("ADCON", StoredChar, PublicGlobal, 1, 1));
        w.add(QclWriter::variable("ADCON", StoredChar, PublicGlobal, 1, 2));
        Run run;
        QCOMPARE(run.load(w), 0);
        QCOMPARE(run.variables.count(), 2);
        // Both are listed, and a lookup by name finds the later one, at address 2.
        QCOMPARE(run.variable("adcon")->Address, 2);
    }

    void typedefsFunctionTypesAndParameters()
    {
        QclWriter w = library();
        // A kind-9 record with a function type and id -3 is a typedef. Its next record gives the
        // return type (stored 19, void), and the two records with owner -3 become its parameters.
        Symbol handler = QclWriter::typeRecord(StoredFunction, 0, -3);
        handler.kind = 9;
        handler.flags = Public;
        handler.index = 2;
        handler.name = "handler_t";
        w.add(handler);
        w.add(QclWriter::typeRecord(19));
        for (const QByteArray& name : { QByteArray("a"), QByteArray("b") }) {
            Symbol p = QclWriter::variable(name, StoredChar, Public | 0x080);
            p.owner = -3;
            w.add(p);
        }
        // byte_t lacks the 0x002 bit, so it is not listed.
        Symbol hidden = QclWriter::typeRecord(StoredChar, 1);
        hidden.kind = 9;
        hidden.name = "byte_t";
        w.add(hidden);
        w.add(QclWriter::variable("V", StoredChar, PublicGlobal));

        Run run;
        QCOMPARE(run.load(w), 0);
        QCOMPARE(run.reader.ErrorCount, 0);
        QCOMPARE(names(run.types), QStringList({ "handler_t" }));
        QCOMPARE(names(run.variables), QStringList({ "V" }));
        const TSymbol* t = run.types.object(0);
        QCOMPARE(t->SymbolClass, SymbolClass::Typedef);
        QCOMPARE(t->FuncContent->Params.size(), std::size_t(2));
        QCOMPARE(t->FuncContent->Params[1]->Name, QStringLiteral("b"));
        QCOMPARE(t->FuncContent->Params[1]->Scope, std::uint8_t(3));
        QCOMPARE(t->Target->TypeCode, TypeCode::Void);
    }

    void pointerToFunctionAndArrays()
    {
        QclWriter w = library();
        w.add(QclWriter::variable("CB", StoredPointer, PublicGlobal, 2));
        // The pointer's next record is a function type with id -9 and one parameter; its return
        // record and the parameter x (owner -9) follow.
        Symbol d = QclWriter::typeRecord(StoredFunction, 0, -9);
        d.index = 1;
        w.add(d);
        w.add(QclWriter::typeRecord(19));
        Symbol p = QclWriter::variable("x", StoredSignedInt, 0x080, 2);
        p.owner = -9;
        w.add(p);
        w.add(QclWriter::variable("BUF", StoredArray, PublicGlobal, 4));
        // The array's own record and then its element record; the element's stored char code
        // becomes UnsignedChar.
        w.add(QclWriter::typeRecord(0, 0, 0, 3));
        w.add(QclWriter::typeRecord(StoredChar, 1));

        Run run;
        QCOMPARE(run.load(w), 0);
        QCOMPARE(run.reader.ErrorCount, 0);
        QCOMPARE(names(run.variables), QStringList({ "CB", "BUF" }));
        const TSymbol* fn = run.variable("CB")->Target;
        QCOMPARE(fn->TypeCode, TypeCode::Function);
        QCOMPARE(fn->TypeId, -9);
        QCOMPARE(fn->FuncContent->Params.size(), std::size_t(1));
        const TSymbol* buf = run.variable("BUF");
        QCOMPARE(buf->ArrayContent->Count, 4);
        QCOMPARE(buf->Target->TypeCode, TypeCode::UnsignedChar);
    }

    void aggregateConstantsGetInitialValuesWithoutPadding()
    {
        QclWriter w = library();
        w.add(constant("INIT", StoredStruct, 3));
        w.add(QclWriter::typeRecord(0, 0, 5));
        // The value-index record sits between the aggregate-id record and the definition, as after
        // any constant.
        w.add(valueIndex(0));
        w.add(aggregateDefinition(5, 2));
        w.add(memberMarker("c"));
        w.add(QclWriter::typeRecord(StoredChar, 1));
        w.add(memberMarker("i"));
        Symbol wide = QclWriter::typeRecord(StoredSignedInt, 2);
        wide.alignment = 2;
        w.add(wide);
        // Data bytes 01 02 83 04: c takes 01, and i takes the next two bytes, 02 83, as signed
        // 0x8302 - 0x10000 = -32002. There is no padding before i despite its alignment of 2.
        w.addConstValue(6, 0x04830201);

        Run run;
        QCOMPARE(run.load(w), 0);
        QCOMPARE(run.reader.ErrorCount, 0);
        const TSymbol* init = run.variable("INIT");
        QVERIFY(init->InitValues);
        QCOMPARE(init->InitValues->size(), std::size_t(2));
        QCOMPARE(init->InitValues->at(0)->GetValue(), 1);
        QCOMPARE(init->InitValues->at(1)->GetValue(), 0x8302 - 0x10000);
    }

    void corruptFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("result");

        QclWriter noFiles;
        noFiles.add(QclWriter::variable("V", StoredChar, PublicGlobal));
        QTest::newRow("no source file records") << noFiles.bytes() << 1;

        QclWriter badFileIndex = library();
        Symbol v = QclWriter::variable("V", StoredChar, PublicGlobal);
        // A variable's index selects its source file, and 1 is past a one-file list.
        v.index = 1;
        badFileIndex.add(v);
        QTest::newRow("file index past the list") << badFileIndex.bytes() << 1;

        QclWriter cutFunction = library();
        Symbol head = QclWriter::variable("f", 0, Public);
        head.kind = 1;
        cutFunction.add(head);
        cutFunction.add(QclWriter::typeRecord(0));
        QTest::newRow("function cut short") << cutFunction.bytes() << 1;

        QclWriter farValue = library();
        farValue.add(constant("K", StoredChar, 1));
        farValue.add(valueIndex(5));
        farValue.addConstValue(6, 1);
        QTest::newRow("value index past the records") << farValue.bytes() << 1;

        QclWriter noValueRecord = library();
        noValueRecord.add(constant("K", StoredChar, 1));
        QTest::newRow("constant without its value-index record") << noValueRecord.bytes() << 1;

        QclWriter externOwner = library();
        Symbol e = QclWriter::variable("E", StoredChar, PublicGlobal | 0x400);
        // Flag 0x400 with owner -1 fails when the library has no externs.
        e.owner = -1;
        externOwner.add(e);
        QTest::newRow("extern owner without externs") << externOwner.bytes() << 1;

        QclWriter manyParameters = library();
        Symbol fnType = QclWriter::typeRecord(StoredFunction, 0, -2);
        fnType.kind = 9;
        // 65535 parameters cannot follow in a file this short.
        fnType.index = 65535;
        manyParameters.add(fnType);
        manyParameters.add(QclWriter::typeRecord(19));
        QTest::newRow("parameter count past the end") << manyParameters.bytes() << 1;

        QclWriter manyMembers = library();
        // Fifty definitions each claim 65535 members, far more than the records present.
        for (int k = 0; k < 50; ++k)
            manyMembers.add(aggregateDefinition(k, 65535));
        manyMembers.add(memberMarker("m"));
        manyMembers.add(QclWriter::typeRecord(StoredChar, 1));
        QTest::newRow("member counts past the end") << manyMembers.bytes() << 1;

        QclWriter hugeArray = library();
        hugeArray.add(constant("BIG", StoredArray, 1));
        // An element count of 0x7FFFFFFF on an initialised constant fails the load instead of
        // building its values.
        hugeArray.add(QclWriter::typeRecord(0, 0, 0, 0x7FFFFFFF));
        hugeArray.add(QclWriter::typeRecord(StoredChar, 1));
        hugeArray.add(valueIndex(0));
        hugeArray.addConstValue(6, 1);
        QTest::newRow("initialised array of 2^31 elements") << hugeArray.bytes() << 1;
    }

    void corruptFiles()
    {
        QFETCH(QByteArray, bytes);
        Run run;
        QTEST(run.reader.LoadFromData(scanChecked(bytes), false), "result");
        // Every failure leaves a message in errorString.
        QVERIFY(!run.reader.errorString().isEmpty());
    }

    void boundedOnHostileStructures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("minErrors");

        QclWriter deep = library();
        deep.add(QclWriter::variable("P", StoredPointer, PublicGlobal, 2));
        // 5000 pointer levels, each an empty record followed by a pointer record.
        for (int k = 0; k < 5000; ++k) {
            deep.add(QclWriter::typeRecord(0));
            deep.add(QclWriter::typeRecord(StoredPointer, 2));
        }
        QTest::newRow("pointer chain 5000 deep") << deep.bytes() << 1;

        QclWriter selfContaining = library();
        selfContaining.add(QclWriter::variable("S", StoredStruct, PublicGlobal, 2));
        selfContaining.add(QclWriter::typeRecord(0, 0, 1));
        selfContaining.add(aggregateDefinition(1, 1));
        selfContaining.add(memberMarker("self"));
        // The member's type is struct id 1, the very aggregate being defined.
        selfContaining.add(QclWriter::typeRecord(StoredStruct, 2));
        selfContaining.add(QclWriter::typeRecord(0, 0, 1));
        QTest::newRow("struct containing itself") << selfContaining.bytes() << 0;

        QclWriter shortBytes = library();
        shortBytes.add(constant("B", StoredArray, 4));
        shortBytes.add(QclWriter::typeRecord(0, 0, 0, 3));
        shortBytes.add(QclWriter::typeRecord(StoredChar, 1));
        shortBytes.add(valueIndex(0));
        // Constant record type 19, with data bytes 01 02 03 FF, for a four-element array.
        shortBytes.addConstValue(19, 0xFF030201);
        QTest::newRow("short-bytes record claiming 255 bytes") << shortBytes.bytes() << 0;
    }

    // Each image must load with status 0, count at least minErrors errors and still list at least
    // one variable.
    void boundedOnHostileStructures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, minErrors);
        Run run;
        QCOMPARE(run.reader.LoadFromData(scanChecked(bytes), false), 0);
        QVERIFY(run.reader.ErrorCount >= minErrors);
        QVERIFY(run.variables.count() >= 1);
    }

    void generatedDeviceDefinitionGivesExactlyItsPublicNames()
    {
        // 70 registers named REG<r>_5, each with three bits REG<r>_5_B<b>, then DEVICE_ID with
        // value 5; the listed order must match exactly.
        const QByteArray bytes = QclWriter::deviceDefinition(70, 3, 5);
        QStringList expected;
        for (int r = 0; r < 70; ++r) {
            const QString name = QStringLiteral("REG%1_5").arg(r);
            expected << name;
            for (int b = 0; b < 3; ++b)
                expected << name + QStringLiteral("_B%1").arg(b);
        }
        expected << "DEVICE_ID";

        Run run;
        QCOMPARE(run.reader.LoadFromData(scanChecked(bytes), false), 0);
        QCOMPARE(run.reader.ErrorCount, 0);
        QCOMPARE(names(run.variables), expected);
        QCOMPARE(names(run.types), QStringList({ "uint8_t" }));
        QCOMPARE(names(run.functions), QStringList({ "Device_Init" }));
        // Bit B2 of the last register is owned by that register, at position 2.
        QCOMPARE(run.variable("REG69_5_B2")->Owner, run.variable("REG69_5"));
        QCOMPARE(run.variable("REG69_5_B2")->BitPos, 2u);
        QCOMPARE(run.variable("DEVICE_ID")->GetValue(), 5);
    }

    void loadingAgainStartsAfresh()
    {
        QclWriter w = library();
        w.add(QclWriter::variable("A", StoredChar, PublicGlobal));
        Symbol bad = QclWriter::variable("B", StoredChar, PublicGlobal);
        bad.owner = 9;
        w.add(bad);
        Run run;
        QCOMPARE(run.load(w), 0);
        QCOMPARE(run.reader.ErrorCount, 1);
        // A second load resets ErrorCount and SymbolIndex, but names already in the output list
        // stay there, so the count remains 2.
        QCOMPARE(run.load(library()), 0);
        QCOMPARE(run.reader.ErrorCount, 0);
        QCOMPARE(run.reader.SymbolIndex.size(), std::size_t(0));
        QCOMPARE(run.variables.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestQclReader)
#include "tst_qclreader.moc"
