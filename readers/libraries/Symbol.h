#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TSymbol;

// Lists of symbols that never own them: every symbol belongs to a SymbolStore.
using SymbolList = std::vector<TSymbol*>;

// Type codes of TSymbol::TypeCode. A compiled library stores each code minus 1.
namespace TypeCode {
constexpr uint8_t None = 0;
constexpr uint8_t UnsignedChar = 1;
constexpr uint8_t UnsignedInt = 2;
constexpr uint8_t UnsignedLong = 3;
constexpr uint8_t UnsignedLongLong = 4;
constexpr uint8_t Short = 5;
constexpr uint8_t SignedInt = 6;
constexpr uint8_t SignedLong = 7;
constexpr uint8_t SignedLongLong = 8;
constexpr uint8_t Float = 9;
constexpr uint8_t Double = 10;
constexpr uint8_t LongDouble = 11;
constexpr uint8_t Pointer = 12;
constexpr uint8_t Array = 13;
constexpr uint8_t Struct = 14;
constexpr uint8_t Union = 15;
constexpr uint8_t BitFieldGroup = 16;
constexpr uint8_t NoWord17 = 17;
constexpr uint8_t VarArgs = 18;
constexpr uint8_t Function = 19;
constexpr uint8_t Void = 20;
constexpr uint8_t Sbit = 21;
constexpr uint8_t Bit = 22;
constexpr uint8_t SecondChar = 23;
constexpr uint8_t NoWord24 = 24;
constexpr uint8_t NoWord25 = 25;

constexpr bool isInteger(uint8_t code)
{
    return code >= UnsignedChar && code <= SignedLongLong;
}
constexpr bool isSigned(uint8_t code)
{
    return code >= Short && code <= SignedLongLong;
}
constexpr bool isScalar(uint8_t code)
{
    return code >= UnsignedChar && code <= LongDouble;
}
// Pointers, arrays, structs and unions: in a compiled library the record after theirs describes them.
constexpr bool hasDescriptor(uint8_t code)
{
    return code >= Pointer && code <= Union;
}
} // namespace TypeCode

// Values of TSymbol::BaseClass that the readers set themselves (the rest come from the type code).
namespace BaseClass {
constexpr uint8_t TypedefReference = 12;
constexpr uint8_t BitField = 17;
constexpr uint8_t Unset = 255;
} // namespace BaseClass

// Values of TSymbol::SymbolClass.
namespace SymbolClass {
constexpr uint8_t TypeNode = 0;
constexpr uint8_t Variable = 1;
constexpr uint8_t Constant = 2;
constexpr uint8_t ValueElement = 3;
constexpr uint8_t Function = 4;
constexpr uint8_t Typedef = 5;
} // namespace SymbolClass

// Values of TSymbol::Scope.
namespace SymbolScope {
enum Value : uint8_t { Unknown = 0, Global = 1, Local = 2, Parameter = 3 };
} // namespace SymbolScope

// Values of TSymbol::StorageClass.
namespace StorageClass {
enum Value : uint8_t { None = 0, Automatic = 1, Static = 3, Extern = 4, Typedef = 5 };
} // namespace StorageClass

class TArrayContent
{
public:
    int32_t High = 0;
    int32_t Low = 0;
    int32_t Count = 0;

    // Bounds come from files, so the count is computed wide and stored wrapped rather than overflowing.
    void SetHigh(int32_t h);
    void SetLow(int32_t l);
};

class TFuncContent
{
public:
    uint8_t ParamSpace = 3;
    int32_t UsedGlobalCount = 0;
    bool HeadFlag = false;
    int32_t Info1 = 0;
    int32_t Info2 = 0;
    int32_t Info3 = -1;
    SymbolList Params;
    SymbolList Locals;
    SymbolList UsedGlobals;
    int32_t Info4 = -1;
    int32_t Info5 = 0;
    int64_t Info6 = -1;

    void SetParamSpace(uint8_t s);
};

class TSymbol
{
public:
    static constexpr int32_t DefaultLegacyFuncInfo = 1000000;
    // ValueIndex of a typedef that another type refers to.
    static constexpr int32_t ReferencedTypedefMark = 20101104;

    uint8_t SymbolClass = 0;
    bool IsVolatile = false;
    QString Name;
    QString Text2;
    uint32_t Extra1 = 0;
    uint32_t Extra2 = 0;
    QString FileName;
    QString DisplayText;
    QString InsertText;
    QString ParamText;
    uint8_t TypeCode = 0;
    int32_t Size = 0;
    bool FlagBit9 = false;
    int32_t TypeId = 0;
    int64_t Address = -1;
    int32_t Alignment = -1;
    bool IsPublic = false;
    bool IsVariable = true;
    TSymbol* Owner = nullptr;
    uint8_t Scope = 0;
    bool IsIndirect = false;
    uint8_t BaseClass = BaseClass::Unset;
    uint8_t Signedness = 0;
    uint8_t Qualifier = 0;
    uint8_t SpaceAttr = 0;
    uint8_t MemorySpace = 0;
    uint8_t StorageClass = 0;
    TSymbol* Target = nullptr;
    bool IsPointer = false;
    std::unique_ptr<TArrayContent> ArrayContent;
    std::unique_ptr<TFuncContent> FuncContent;
    // Null and empty differ: a null list means "no member list here, look further along Target".
    std::unique_ptr<SymbolList> Members;
    int32_t TextMark = 0;
    std::unique_ptr<SymbolList> InitValues;
    std::array<uint8_t, 8> Value {};
    uint32_t BitPos = 0;
    int32_t BitWidth = 0;
    int32_t LegacyFuncInfo = DefaultLegacyFuncInfo;
    int32_t ValueIndex = 0;
    int32_t Aux = 0;
    int32_t TypedefId = 0;

    void SetSymbolClass(uint8_t c);
    void SetVolatile(bool v);
    int64_t GetValue() const;
    void SetValue(int64_t v);
};

// Longest Target chain the walkers follow. Chains come from files and may loop; real ones are short.
constexpr int MaxTypeChainSteps = 1024;

void SetSymbolBaseType(TSymbol* symbol);
TSymbol* FindArraySymbol(TSymbol* symbol);
TSymbol* FindPointerSymbol(TSymbol* symbol);
TSymbol* FindFunctionSymbol(TSymbol* symbol);
SymbolList* GetMemberList(TSymbol* symbol);
bool IsSignedType(const TSymbol* symbol);
uint8_t IntegerTypeForSize(int64_t size);
// A file stores each type code minus 1.
constexpr uint8_t TypeFromFileCode(uint8_t storedCode)
{
    return static_cast<uint8_t>(storedCode + 1);
}
constexpr int FileCodeFromType(uint8_t typeCode)
{
    return (typeCode & 0x7F) - 1;
}
