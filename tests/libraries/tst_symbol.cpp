/*
 * Tests the symbol record and its store: default field values, setters that keep derived fields in
 * step, array bounds turned into an element count, the little-endian value bytes, the type-code
 * tables, the walkers that follow Target chains, and the store's lookup by type id. Each slot
 * builds its own symbols on the stack or in its own store, so no state passes between slots.
 * Several checks pin results on overflowing bounds and on cyclic chains, so changes there must
 * keep those exact answers.
 */
#include "readers/libraries/Symbol.h"
#include "readers/libraries/SymbolStore.h"

#include <QtTest>
#include <limits>

class TestSymbol : public QObject
{
    Q_OBJECT

private slots:
    // Pins the constructor defaults, including the -1 and 255 markers, the 1000000 value and the
    // empty Members and InitValues pointers; a fresh symbol already counts as a variable.
    void defaults()
    {
        TSymbol s;
        QCOMPARE(s.Address, -1);
        QCOMPARE(s.Alignment, -1);
        QCOMPARE(s.BaseClass, uint8_t(255));
        QVERIFY(s.IsVariable);
        QCOMPARE(s.LegacyFuncInfo, 1000000);
        QVERIFY(!s.Members);
        QVERIFY(!s.InitValues);
        TFuncContent f;
        QCOMPARE(f.ParamSpace, uint8_t(3));
        QCOMPARE(f.Info3, -1);
        QCOMPARE(f.Info4, -1);
        QCOMPARE(f.Info6, -1);
    }

    // SetSymbolClass sets IsVariable only for class 1, while classes 0 and 2 clear it and the
    // class is stored as given. Turning volatile off clears IsVolatile but leaves Qualifier at 2,
    // so the qualifier is not recomputed from the flag.
    void symbolClassAndVolatile()
    {
        TSymbol s;
        s.SetSymbolClass(2);
        QVERIFY(!s.IsVariable);
        s.SetSymbolClass(0);
        QVERIFY(!s.IsVariable);
        QCOMPARE(s.SymbolClass, uint8_t(0));
        s.SetSymbolClass(1);
        QVERIFY(s.IsVariable);
        s.SetVolatile(true);
        QCOMPARE(s.Qualifier, uint8_t(2));
        s.SetVolatile(false);
        QVERIFY(!s.IsVolatile);
        QCOMPARE(s.Qualifier, uint8_t(2));
    }

    // Count is high - low + 1 with 32-bit wrap: 5 - 2 + 1 = 4, max - min + 1 wraps to 0, and min -
    // max + 1 wraps to 2.
    void arrayBounds_data()
    {
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<bool>("lowFirst");
        QTest::addColumn<int>("count");
        QTest::newRow("2 then 5") << 2 << 5 << true << 4;
        QTest::newRow("high 0, low 3") << 3 << 0 << false << -2;
        QTest::newRow("widest bounds wrap")
            << std::numeric_limits<int>::min() << std::numeric_limits<int>::max() << true << 0;
        QTest::newRow("reversed extremes")
            << std::numeric_limits<int>::max() << std::numeric_limits<int>::min() << true << 2;
    }
    // With lowFirst false only SetLow runs, so Count uses the default high: low 3 gives -2, a
    // negative count that is kept as it is.
    void arrayBounds()
    {
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(bool, lowFirst);
        QFETCH(int, count);
        TArrayContent a;
        if (lowFirst) {
            a.SetLow(low);
            a.SetHigh(high);
        } else {
            a.SetLow(low);
        }
        QCOMPARE(a.Count, count);
    }

    // SetValue spreads the 64-bit number over the eight Value bytes lowest byte first; -1 fills
    // every byte with 0xFF and GetValue reads it back unchanged.
    void valueIsLittleEndian()
    {
        TSymbol s;
        s.SetValue(-1);
        for (uint8_t b : s.Value)
            QCOMPARE(b, uint8_t(0xFF));
        QCOMPARE(s.GetValue(), -1);
        s.SetValue(0x0102030405060708LL);
        QCOMPARE(s.Value[0], uint8_t(0x08));
        QCOMPARE(s.Value[7], uint8_t(0x01));
        QCOMPARE(s.GetValue(), 0x0102030405060708LL);
    }

    void baseTypes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("baseClass");
        QTest::addColumn<int>("signedness");
        // 255 / 0 are the defaults: codes without an entry leave them alone.
        const int table[26][2] = { { 255, 0 }, { 1, 1 }, { 4, 1 }, { 5, 1 }, { 20, 1 }, { 3, 2 }, { 4, 2 }, { 5, 2 },
            { 20, 2 }, { 6, 0 }, { 7, 0 }, { 21, 0 }, { 255, 0 }, { 255, 0 }, { 9, 0 }, { 10, 0 }, { 14, 0 }, { 17, 0 },
            { 255, 0 }, { 255, 0 }, { 0, 0 }, { 16, 0 }, { 15, 0 }, { 1, 0 }, { 8, 0 }, { 13, 0 } };
        // Row c of the table holds the expected base class and signedness for type code c;
        // signedness is 1 for codes 1 to 4 and 2 for codes 5 to 8.
        for (int c = 0; c < 26; ++c)
            QTest::addRow("code %d", c) << c << table[c][0] << table[c][1];
    }
    void baseTypes()
    {
        QFETCH(int, code);
        QFETCH(int, baseClass);
        QFETCH(int, signedness);
        TSymbol s;
        s.TypeCode = uint8_t(code);
        SetSymbolBaseType(&s);
        QCOMPARE(int(s.BaseClass), baseClass);
        QCOMPARE(int(s.Signedness), signedness);
        // Only codes 5 to 8, the rows with signedness 2, count as signed; the signedness 1 rows do
        // not.
        QCOMPARE(IsSignedType(&s), code >= 5 && code <= 8);
    }

    void codeHelpers()
    {
        // Expected IntegerTypeForSize results for sizes 0 to 9: 0 and 1 give 1, 2 gives 2, 3 and 4
        // give 3, 8 gives 4, and 5 to 7 and 9 give 0.
        const int sizes[] = { 1, 1, 2, 3, 3, 0, 0, 0, 4, 0 };
        for (int size = 0; size < 10; ++size)
            QCOMPARE(int(IntegerTypeForSize(size)), sizes[size]);
        // FileCodeFromType ignores the 0x80 bit, so 19 and 0x80 | 19 both give 18, and type 0 has
        // no file code (-1).
        QCOMPARE(int(TypeFromFileCode(255)), 0);
        QCOMPARE(int(TypeFromFileCode(20)), 21);
        QCOMPARE(FileCodeFromType(0), -1);
        QCOMPARE(FileCodeFromType(19), 18);
        QCOMPARE(FileCodeFromType(0x80 | 19), 18);
    }

    void chainWalkers()
    {
        // Chain var -> ptr -> arr -> fn -> leaf; each finder follows Target from its start until
        // it meets its kind of node: IsPointer, ArrayContent or FuncContent.
        TSymbol var, ptr, arr, fn, leaf;
        var.Target = &ptr;
        ptr.IsPointer = true;
        ptr.Target = &arr;
        arr.ArrayContent = std::make_unique<TArrayContent>();
        arr.Target = &fn;
        fn.FuncContent = std::make_unique<TFuncContent>();
        fn.Target = &leaf;
        QCOMPARE(FindPointerSymbol(&var), &ptr);
        QCOMPARE(FindArraySymbol(&var), &arr);
        QCOMPARE(FindFunctionSymbol(&var), &fn);
        // On a node with no FuncContent and no Target, FindFunctionSymbol gives that node itself,
        // while FindArraySymbol gives null when nothing along the chain has ArrayContent.
        QCOMPARE(FindFunctionSymbol(&leaf), &leaf);
        QCOMPARE(FindArraySymbol(&fn), nullptr);

        // An indirect node is its own pointer symbol unless its type code is Pointer, in which
        // case the search gives null.
        TSymbol indirect;
        indirect.IsIndirect = true;
        indirect.TypeCode = TypeCode::UnsignedChar;
        QCOMPARE(FindPointerSymbol(&indirect), &indirect);
        indirect.TypeCode = TypeCode::Pointer;
        QCOMPARE(FindPointerSymbol(&indirect), nullptr);
    }

    void chainWalkersEndOnCycles()
    {
        // On a two-node Target loop the array, pointer and member searches end with null instead
        // of looping; the function search gives some node, which is not pinned.
        TSymbol a, b;
        a.Target = &b;
        b.Target = &a;
        QCOMPARE(FindArraySymbol(&a), nullptr);
        QCOMPARE(FindPointerSymbol(&a), nullptr);
        QCOMPARE(GetMemberList(&a), nullptr);
        QVERIFY(FindFunctionSymbol(&a) != nullptr);
    }

    // GetMemberList takes the symbol's own Members once set, even when that list is empty, and
    // only otherwise follows Target to the definition's list.
    void memberListTellsNullFromEmpty()
    {
        TSymbol outer, def;
        outer.Target = &def;
        def.Members = std::make_unique<SymbolList>();
        QCOMPARE(GetMemberList(&outer), def.Members.get());
        outer.Members = std::make_unique<SymbolList>();
        QCOMPARE(GetMemberList(&outer), outer.Members.get());
    }

    void paramSpaceReachesParameters()
    {
        TSymbol p1, p2;
        TFuncContent f;
        f.Params = { &p1, &p2 };
        // SetParamSpace also writes the space into the MemorySpace of the listed parameters.
        f.SetParamSpace(5);
        QCOMPARE(p1.MemorySpace, uint8_t(5));
        QCOMPARE(p2.MemorySpace, uint8_t(5));
    }

    void ownerFindsLatestFunctionTypeById()
    {
        // LastWithTypeId gives the symbol with that id nearest the end of the store, not the one
        // that received the id most recently.
        SymbolStore owner;
        TSymbol* first = owner.CreateSymbol();
        owner.AssignTypeId(first, -7);
        owner.CreateSymbol();
        TSymbol* second = owner.CreateSymbol();
        owner.AssignTypeId(second, -7);
        QCOMPARE(owner.LastWithTypeId(-7), second);
        QCOMPARE(owner.LastWithTypeId(-8), nullptr);
        // An earlier symbol given the id later still loses to the one nearer the end.
        TSymbol* late = owner.at(1);
        owner.AssignTypeId(late, -7);
        QCOMPARE(owner.LastWithTypeId(-7), second);
        // After clear the store is empty and the id lookup finds nothing.
        owner.clear();
        QCOMPARE(owner.count(), 0);
        QCOMPARE(owner.LastWithTypeId(-7), nullptr);
    }
};

QTEST_GUILESS_MAIN(TestSymbol)
#include "tst_symbol.moc"
