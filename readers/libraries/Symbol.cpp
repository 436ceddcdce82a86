/*
 * Fills in and walks TSymbol type data. The setters keep derived fields in step: array bounds
 * recompute Count, a function's parameter space is copied into its parameters, and class or
 * volatility updates IsVariable or Qualifier. The Find walkers and GetMemberList follow Target
 * links and stop after MaxTypeChainSteps, so a looping chain still ends. SetSymbolBaseType copies
 * BaseClass and Signedness from a table indexed by type code.
 */
#include "readers/libraries/Symbol.h"

namespace {

struct BaseTypeEntry
{
    uint8_t baseClass;
    uint8_t signedness;
};

constexpr uint8_t Keep = 0xFF;

// Indexed by type code; Keep leaves the field as it is.
constexpr std::array<BaseTypeEntry, 26> BaseTypes { {
    { Keep, Keep }, // 0 none
    { 1, 1 }, // 1 unsigned char
    { 4, 1 }, // 2 unsigned int
    { 5, 1 }, // 3 unsigned long
    { 20, 1 }, // 4 unsigned long long
    { 3, 2 }, // 5 short
    { 4, 2 }, // 6 signed int
    { 5, 2 }, // 7 signed long
    { 20, 2 }, // 8 signed long long
    { 6, Keep }, // 9 float
    { 7, Keep }, // 10 double
    { 21, Keep }, // 11 long double
    { Keep, Keep }, // 12 pointer
    { Keep, Keep }, // 13 array
    { 9, Keep }, // 14 struct
    { 10, Keep }, // 15 union
    { 14, Keep }, // 16 bit-field group
    { 17, Keep }, // 17
    { Keep, Keep }, // 18 varargs
    { Keep, Keep }, // 19 function
    { 0, Keep }, // 20 void
    { 16, Keep }, // 21 sbit
    { 15, Keep }, // 22 bit
    { 1, Keep }, // 23 second char code
    { 8, Keep }, // 24
    { 13, Keep }, // 25
} };

} // namespace

void TArrayContent::SetHigh(int32_t h)
{
    High = h;
    // Example: Low 0 and High 9 give Count 10; Low -2147483648 with High 2147483647 gives 2^32,
    // which wraps to Count 0.
    Count = static_cast<int32_t>(static_cast<uint32_t>(int64_t(h) - Low + 1));
}

void TArrayContent::SetLow(int32_t l)
{
    Low = l;
    Count = static_cast<int32_t>(static_cast<uint32_t>(int64_t(High) - l + 1));
}

void TFuncContent::SetParamSpace(uint8_t s)
{
    ParamSpace = s;
    // Only parameters already in Params are updated; ones appended after this call keep their own
    // MemorySpace.
    for (TSymbol* p : Params)
        p->MemorySpace = s;
}

void TSymbol::SetSymbolClass(uint8_t c)
{
    // Class 0 (TypeNode) leaves IsVariable as it is; any other class sets it true only for
    // Variable.
    if (c != 0)
        IsVariable = (c == SymbolClass::Variable);
    SymbolClass = c;
}

void TSymbol::SetVolatile(bool v)
{
    IsVolatile = v;
    // Qualifier 2 is the value CTypeSpecifierText prints as " volatile".
    if (v)
        Qualifier = 2;
}

int64_t TSymbol::GetValue() const
{
    uint64_t v = 0;
    // Value holds the number little-endian, Value[0] being the lowest byte, so it is read from
    // Value[7] down; SetValue(-1) fills all eight bytes with 0xFF, which reads back as -1.
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | Value[i];
    return static_cast<int64_t>(v);
}

void TSymbol::SetValue(int64_t v)
{
    auto u = static_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) {
        Value[i] = static_cast<uint8_t>(u & 0xFF);
        u >>= 8;
    }
}

void SetSymbolBaseType(TSymbol* symbol)
{
    // Null symbols and codes past the 26-entry table are left untouched. Example: code 6 sets
    // BaseClass 4 and Signedness 2, while code 9 sets BaseClass 6 and keeps Signedness.
    if (!symbol || symbol->TypeCode >= BaseTypes.size())
        return;
    const BaseTypeEntry& e = BaseTypes[symbol->TypeCode];
    if (e.baseClass != Keep)
        symbol->BaseClass = e.baseClass;
    if (e.signedness != Keep)
        symbol->Signedness = e.signedness;
}

TSymbol* FindArraySymbol(TSymbol* symbol)
{
    for (int step = 0; symbol && step < MaxTypeChainSteps; ++step, symbol = symbol->Target) {
        if (symbol->ArrayContent)
            return symbol;
    }
    return nullptr;
}

TSymbol* FindPointerSymbol(TSymbol* symbol)
{
    // A symbol marked indirect but not itself of pointer type counts as the pointer; otherwise the
    // first IsPointer symbol along Target is taken.
    if (symbol && symbol->IsIndirect && symbol->TypeCode != TypeCode::Pointer)
        return symbol;
    for (int step = 0; symbol && step < MaxTypeChainSteps; ++step, symbol = symbol->Target) {
        if (symbol->IsPointer)
            return symbol;
    }
    return nullptr;
}

TSymbol* FindFunctionSymbol(TSymbol* symbol)
{
    for (int step = 0; symbol && step < MaxTypeChainSteps; ++step) {
        // Stops at the first symbol with function content or at the chain's last symbol, so the
        // result is null only for null input; after MaxTypeChainSteps steps it gives the symbol
        // reached.
        if (symbol->FuncContent || !symbol->Target)
            return symbol;
        symbol = symbol->Target;
    }
    return symbol;
}

SymbolList* GetMemberList(TSymbol* symbol)
{
    for (int step = 0; symbol && step < MaxTypeChainSteps; ++step, symbol = symbol->Target) {
        // A null Members means look further along; an empty list is returned as found.
        if (symbol->Members)
            return symbol->Members.get();
    }
    return nullptr;
}

bool IsSignedType(const TSymbol* symbol)
{
    return symbol && TypeCode::isSigned(symbol->TypeCode);
}

uint8_t IntegerTypeForSize(int64_t size)
{
    // Every size maps to an unsigned code: 3 rounds up to UnsignedLong, and any size other than 0
    // to 4 or 8 gives None.
    switch (size) {
    case 0:
    case 1:
        return TypeCode::UnsignedChar;
    case 2:
        return TypeCode::UnsignedInt;
    case 3:
    case 4:
        return TypeCode::UnsignedLong;
    case 8:
        return TypeCode::UnsignedLongLong;
    default:
        return TypeCode::None;
    }
}
