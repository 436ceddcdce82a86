/*
 * Checks how SymbolTextBuilder and BuildSymbolTexts turn symbols into display text: a coloured
 * kind label, the C type specifier, the name between bold style markers, then a value, bit
 * location, parameter list or array bounds. Symbols come from a helper that keeps them in a deque,
 * so Target and member pointers stay valid as more are added, and each one gets its base type from
 * SetSymbolBaseType. Expected strings are compared exactly, spacing included, so any change in the
 * markup layout shows here. Several slots pin the output on broken input: loops, missing targets
 * and zero counts.
 */
#include "readers/libraries/SymbolTexts.h"

#include <QtTest>
#include <deque>

namespace {

// Bold on and off markers that wrap every symbol name in the expected texts.
const QString B = QStringLiteral("\\style{+B}");
const QString b = QStringLiteral("\\style{-B}");

// Expected lead of a display text: the word in colour n, that colour closed, then a column marker,
// with the exact spacing the builder emits.
QString prefix(int n, const QString& word)
{
    return QStringLiteral(" \\color{%1} %2  \\color{-%1} \\column{}").arg(n).arg(word);
}

// Symbols for one test, kept at stable addresses.
struct Symbols
{
    // A deque never moves its existing elements on emplace_back, so the pointers make returns stay
    // valid for Target and member links.
    std::deque<TSymbol> all;
    // The type code is set before SetSymbolBaseType so that base class and signedness follow from
    // it; callers set class, address and links afterwards.
    TSymbol* make(uint8_t typeCode, const QString& name = QString())
    {
        TSymbol& s = all.emplace_back();
        s.TypeCode = typeCode;
        s.Name = name;
        SetSymbolBaseType(&s);
        return &s;
    }
};

} // namespace

class TestSymbolTexts : public QObject
{
    Q_OBJECT

private slots:
    // A variable in space 3 prints as "data unsigned char" after the variable label, and
    // InsertText is the bare name.
    void workedExample()
    {
        Symbols sy;
        TSymbol* v = sy.make(TypeCode::UnsignedChar, QStringLiteral("PORTA"));
        v->SetSymbolClass(SymbolClass::Variable);
        v->MemorySpace = 3;
        SymbolTextBuilder t;
        t.BuildSymbolDisplayText(v);
        QCOMPARE(v->DisplayText, prefix(4227140, "variable") + " data unsigned char " + B + "PORTA" + b);
        QCOMPARE(v->InsertText, QStringLiteral("PORTA"));
    }

    // Space 2 with a type gives the coloured sfr tag, qualifier 2 reads volatile and 1 const,
    // space 4 reads code and space 0 adds nothing; code 0 gives nothing even in space 2, and code
    // 14 gets only its space tag.
    void specifierTexts_data()
    {
        QTest::addColumn<int>("typeCode");
        QTest::addColumn<int>("space");
        QTest::addColumn<int>("qualifier");
        QTest::addColumn<QString>("text");
        QTest::newRow("none in sfr") << 0 << 2 << 0 << "";
        QTest::newRow("sfr tag") << 1 << 2 << 2 << "  \\color{666277} sfr  \\color{-666277} volatile unsigned char";
        QTest::newRow("code const signed long") << 7 << 4 << 1 << " code const signed long";
        QTest::newRow("float") << 9 << 0 << 0 << " float";
        QTest::newRow("sbit") << 21 << 0 << 0 << " sbit";
        QTest::newRow("struct gets only the tag") << 14 << 3 << 1 << " data";
    }
    void specifierTexts()
    {
        QFETCH(int, typeCode);
        QFETCH(int, space);
        QFETCH(int, qualifier);
        QFETCH(QString, text);
        TSymbol s;
        s.TypeCode = uint8_t(typeCode);
        s.MemorySpace = uint8_t(space);
        s.Qualifier = uint8_t(qualifier);
        QCOMPARE(SymbolTextBuilder::CTypeSpecifierText(&s), text);
    }

    // Only the constant-class symbol gets " = value" appended; a variable holding the same Value
    // does not.
    void constantsShowTheirValue()
    {
        Symbols sy;
        TSymbol* k = sy.make(TypeCode::UnsignedInt, QStringLiteral("K"));
        k->SetSymbolClass(SymbolClass::Constant);
        k->SetValue(10);
        TSymbol* v = sy.make(TypeCode::UnsignedInt, QStringLiteral("V"));
        v->SetSymbolClass(SymbolClass::Variable);
        v->SetValue(10);
        SymbolTextBuilder t;
        t.BuildSymbolDisplayText(k);
        t.BuildSymbolDisplayText(v);
        QCOMPARE(k->DisplayText, prefix(2763429, "const") + " unsigned int " + B + "K" + b + " = 10");
        QVERIFY(!v->DisplayText.contains(" = "));
    }

    // An sbit at the same address as the unsigned char variable listed before it gets " at" plus
    // that variable's name and its BitPos; at another address no suffix is added.
    void bitAfterCharVariable_data()
    {
        QTest::addColumn<qint64>("bitAddress");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("same address") << qint64(0x20) << " at PORTA.B3";
        QTest::newRow("other address") << qint64(0x21) << "";
    }
    void bitAfterCharVariable()
    {
        QFETCH(qint64, bitAddress);
        QFETCH(QString, suffix);
        Symbols sy;
        TSymbol* reg = sy.make(TypeCode::UnsignedChar, QStringLiteral("PORTA"));
        reg->SetSymbolClass(SymbolClass::Variable);
        reg->Address = 0x20;
        TSymbol* bit = sy.make(TypeCode::Sbit, QStringLiteral("RA3"));
        bit->SetSymbolClass(SymbolClass::Variable);
        bit->Address = bitAddress;
        bit->BitPos = 3;
        SymbolStringList vars;
        vars.addObject(reg->Name, reg);
        vars.addObject(bit->Name, bit);
        BuildSymbolTexts(&vars, nullptr, nullptr);
        QCOMPARE(bit->DisplayText, prefix(4227140, "variable") + " sbit " + B + "RA3" + b + suffix);
    }

    // With no parameters the display ends in "()" and ParamText holds a single quoted placeholder
    // entry.
    void functionTexts()
    {
        Symbols sy;
        TSymbol* ret = sy.make(TypeCode::Void);
        TSymbol* f = sy.make(TypeCode::Function, QStringLiteral("Delay"));
        f->FuncContent = std::make_unique<TFuncContent>();
        f->SetSymbolClass(SymbolClass::Function);
        f->Target = ret;
        SymbolTextBuilder t;
        t.BuildFunctionDisplayText(f);
        QCOMPARE(f->DisplayText, prefix(8405060, "function") + " void " + B + "Delay" + b + "()");
        QCOMPARE(f->ParamText, QStringLiteral("\"*no parameters expected*\","));

        // Each parameter adds " type name" with commas between; ParamText quotes each one, with a
        // comma inside all quotes but the last. Building also resets the first parameter's
        // TextMark from 5 to 0.
        const QStringList names { "a", "b", "c" };
        for (const QString& n : names) {
            TSymbol* p = sy.make(TypeCode::SignedInt, n);
            p->SetSymbolClass(SymbolClass::Variable);
            p->TextMark = 5;
            f->FuncContent->Params.push_back(p);
        }
        f->DisplayText.clear();
        t.BuildFunctionDisplayText(f);
        QCOMPARE(f->DisplayText,
            prefix(8405060, "function") + " void " + B + "Delay" + b + "( signed int a,  signed int b,  signed int c)");
        QCOMPARE(f->ParamText, QStringLiteral("\"signed int a,\",\"signed int b,\",\"signed int c\","));
        QCOMPARE(f->FuncContent->Params[0]->TextMark, 0);
    }

    // SetHigh(n - 1) with the default low gives count n; an outer count of 0 turns the whole type
    // text into "error", while an inner count of 0 prints empty brackets.
    void arrays_data()
    {
        QTest::addColumn<int>("outer");
        QTest::addColumn<int>("inner");
        QTest::addColumn<QString>("text");
        QTest::newRow("3 x 4") << 3 << 4 << " signed int " + B + "M[3][4]" + b;
        QTest::newRow("outer count 0") << 0 << 4 << "error";
        QTest::newRow("inner count 0") << 3 << 0 << " signed int " + B + "M[3][]" + b;
    }
    void arrays()
    {
        QFETCH(int, outer);
        QFETCH(int, inner);
        QFETCH(QString, text);
        Symbols sy;
        TSymbol* m = sy.make(TypeCode::Array, QStringLiteral("M"));
        m->ArrayContent = std::make_unique<TArrayContent>();
        m->ArrayContent->SetHigh(outer - 1);
        TSymbol* row = sy.make(TypeCode::Array);
        row->ArrayContent = std::make_unique<TArrayContent>();
        row->ArrayContent->SetHigh(inner - 1);
        m->Target = row;
        row->Target = sy.make(TypeCode::SignedInt);
        SymbolTextBuilder t;
        QCOMPARE(t.SymbolTypeText(m), text);
    }

    // Each pointer level adds one star inside the bold markers after the pointee's type, so two
    // levels over unsigned char give "**".
    void pointers()
    {
        Symbols sy;
        TSymbol* p = sy.make(TypeCode::Pointer, QStringLiteral("pp"));
        p->IsPointer = true;
        TSymbol* inner = sy.make(TypeCode::Pointer);
        inner->IsPointer = true;
        p->Target = inner;
        inner->Target = sy.make(TypeCode::UnsignedChar);
        SymbolTextBuilder t;
        QCOMPARE(t.SymbolTypeText(p), " unsigned char " + B + "**" + b);

        // A pointer node with no pointer along its chain, and a pointer chain that loops, give "error".
        TSymbol* lost = sy.make(TypeCode::Pointer);
        QCOMPARE(t.SymbolTypeText(lost), QStringLiteral("error"));
        TSymbol* loopA = sy.make(TypeCode::Pointer);
        TSymbol* loopB = sy.make(TypeCode::Pointer);
        loopA->IsPointer = loopB->IsPointer = true;
        loopA->Target = loopB;
        loopB->Target = loopA;
        QCOMPARE(t.SymbolTypeText(loopA), QStringLiteral("error"));
    }

    // A bare symbol with no type code gives an empty string, even with a memory space set.
    void typeNodeWithoutTypeIsEmpty()
    {
        TSymbol s;
        s.MemorySpace = 2;
        SymbolTextBuilder t;
        QCOMPARE(t.SymbolTypeText(&s), QString());
    }

    // BuildSymbolTexts leaves a symbol whose DisplayText is already set as it is, yet the struct
    // variable's member text is rebuilt over "old".
    void setTextsStayButMembersAreRebuilt()
    {
        Symbols sy;
        TSymbol* def = sy.make(TypeCode::Struct);
        def->Members = std::make_unique<SymbolList>();
        TSymbol* member = sy.make(TypeCode::UnsignedChar, QStringLiteral("m"));
        member->DisplayText = QStringLiteral("old");
        def->Members->push_back(member);
        TSymbol* v = sy.make(TypeCode::Struct, QStringLiteral("S"));
        v->SetSymbolClass(SymbolClass::Variable);
        v->Target = def;
        TSymbol* kept = sy.make(TypeCode::UnsignedChar, QStringLiteral("K"));
        kept->DisplayText = QStringLiteral("kept");
        SymbolStringList vars;
        vars.addObject(v->Name, v);
        vars.addObject(kept->Name, kept);
        BuildSymbolTexts(&vars, nullptr, nullptr);
        // The struct variable shows the struct label, the keyword and two spaces before its name,
        // with no member list.
        QCOMPARE(v->DisplayText, prefix(4227140, "struct") + "struct  " + B + "S" + b);
        // Member type nodes are not variables, so they show their Value like constants do.
        QCOMPARE(member->DisplayText, prefix(4227140, "variable") + " unsigned char " + B + "m" + b + " = 0");
        QCOMPARE(kept->DisplayText, QStringLiteral("kept"));
    }

    // Three variables share one definition, so the group's text is reached several times; it comes
    // out the same after repeated builds and after every variable text is cleared, instead of
    // growing with each pass.
    void bitFieldGroupTextDoesNotGrow()
    {
        Symbols sy;
        TSymbol* def = sy.make(TypeCode::Struct);
        def->Members = std::make_unique<SymbolList>();
        TSymbol* group = sy.make(TypeCode::BitFieldGroup, QStringLiteral("flags"));
        group->Members = std::make_unique<SymbolList>();
        TSymbol* bit = sy.make(TypeCode::None, QStringLiteral("ON"));
        bit->BaseClass = BaseClass::BitField;
        bit->BitWidth = 1;
        group->Members->push_back(bit);
        def->Members->push_back(group);
        SymbolStringList vars;
        for (int k = 0; k < 3; ++k) {
            TSymbol* v = sy.make(TypeCode::Struct, QStringLiteral("S%1").arg(k));
            v->Target = def;
            vars.addObject(v->Name, v);
        }
        BuildSymbolTexts(&vars, nullptr, nullptr);
        const QString once = group->DisplayText;
        BuildSymbolTexts(&vars, nullptr, nullptr);
        for (auto& e : vars.entries())
            e.object->DisplayText.clear();
        BuildSymbolTexts(&vars, nullptr, nullptr);
        QCOMPARE(group->DisplayText, once);
        // A bit field shows its width after a colon and, not being a variable, its value.
        QCOMPARE(bit->DisplayText, prefix(4227140, "variable") + " " + B + "ON" + b + ": 1 = 0");
    }

    // A member that points back to its own struct definition: building ends, and the member's text
    // stops at its name with no nested body.
    void selfContainingStructEnds()
    {
        Symbols sy;
        TSymbol* def = sy.make(TypeCode::Struct);
        def->Members = std::make_unique<SymbolList>();
        TSymbol* self = sy.make(TypeCode::Struct, QStringLiteral("again"));
        self->Target = def;
        def->Members->push_back(self);
        TSymbol* v = sy.make(TypeCode::Struct, QStringLiteral("S"));
        v->Target = def;
        SymbolStringList vars;
        vars.addObject(v->Name, v);
        BuildSymbolTexts(&vars, nullptr, nullptr);
        QVERIFY(self->DisplayText.endsWith("again" + b));
    }

    // A typedef reference prints its target's name and a space, or "error " while Target is null.
    void typedefReference()
    {
        Symbols sy;
        TSymbol* td = sy.make(TypeCode::UnsignedChar, QStringLiteral("BYTE"));
        TSymbol* ref = sy.make(TypeCode::UnsignedChar);
        ref->BaseClass = BaseClass::TypedefReference;
        SymbolTextBuilder t;
        QCOMPARE(t.SymbolTypeText(ref), QStringLiteral("error "));
        ref->Target = td;
        QCOMPARE(t.SymbolTypeText(ref), QStringLiteral("BYTE "));
    }
};

QTEST_GUILESS_MAIN(TestSymbolTexts)
#include "tst_symboltexts.moc"
