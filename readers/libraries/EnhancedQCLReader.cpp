/*
 * Turns the records of a loaded enhanced library into symbols by filling in the format-specific
 * hooks of the record reader. PrepareRecords reads the file names and externs first. Variables,
 * functions and types are then read with an index i passed by reference, which each reader moves
 * to the last record it consumes. Typedef definitions are cached by id in TypedefsById, so
 * reaching the same definition again yields the same symbol.
 */
#include "readers/libraries/EnhancedQCLReader.h"

#include "readers/libraries/EnhancedQclFormat.h"

namespace {

// The stored NoAddress marker becomes -1; any other value is kept as a non-negative address.
int64_t addressOf(uint32_t stored)
{
    return stored == eqcl::NoAddress ? -1 : int64_t(stored);
}

} // namespace

TEnhancedQCLReader::TEnhancedQCLReader(SymbolStore* symbolOwner)
    : LibraryRecordReader(symbolOwner, FileGeneration)
{ }

void TEnhancedQCLReader::PrepareRecords()
{
    ReadFileNames(File.Symbols, true);
    ReadExterns(File.Externs);
}

void TEnhancedQCLReader::CommonFields(TSymbol* s, const Record& r)
{
    TLibraryReaderBase::CommonFields(s, r);
    // The space attribute is the high nibble of Space; for example, 0x35 gives 3.
    s->SpaceAttr = r.Space >> 4;
}

void TEnhancedQCLReader::TypeDetails(TSymbol* s, const Record& r)
{
    SetSymbolBaseType(s);
    // From Alignment16Version on, the 16-bit alignment field is used; older files use the 8-bit
    // one. Each field has its own no-alignment marker, which maps to -1.
    if (File.Version >= eqcl::Alignment16Version)
        s->Alignment = r.Alignment16 == eqcl::NoAlignment16 ? -1 : r.Alignment16;
    else
        s->Alignment = r.Alignment == eqcl::NoAlignment8 ? -1 : r.Alignment;
}

void TEnhancedQCLReader::ReadOtherRecord(uint8_t kind, int64_t i)
{
    if (kind == RecordKind::UsesGlobal)
        AddUsedGlobal(i);
}

TSymbol* TEnhancedQCLReader::ReadVariable(int64_t& i)
{
    const Record& r = RecordAt(i);
    TSymbol* s = NewSymbol();
    s->SetSymbolClass(r.Kind == RecordKind::Constant ? SymbolClass::Constant : SymbolClass::Variable);
    CommonFields(s, r);
    TypeDetails(s, r);
    s->FileName = SourceFile(r.Index);
    s->Size = int32_t(r.Size);
    s->Address = addressOf(r.Address);
    const uint32_t flags = r.Flags;
    const bool ownerFoundById = ReadVariableFlags(s, flags, r.Owner, AutomaticLocals::WithoutAddress);

    if (s->TypeCode == TypeCode::Sbit) {
        ++i;
        ReadDescriptor(i, s);
    }
    if (s->IsIndirect) {
        ++i;
        s->Target = ReadType(i);
    } else if (TypeCode::hasDescriptor(s->TypeCode)) {
        ++i;
        ReadDescriptor(i, s);
    } else if (flags & SymbolFlag::TypedefReference) {
        s->BaseClass = BaseClass::TypedefReference;
        ++i;
        TSymbol* t = ReadType(i);
        if (t && t->BaseClass == BaseClass::TypedefReference)
            s->Target = t->Target;
        else
            CountError();
    }

    // A constant's value comes from the next record, whose Address field is passed to
    // ReadConstantValue as its index.
    if (s->SymbolClass == SymbolClass::Constant) {
        ++i;
        ReadConstantValue(s, int32_t(RecordAt(i).Address), true);
    }
    FinishVariable(s);
    return ownerFoundById ? nullptr : s;
}

TSymbol* TEnhancedQCLReader::ReadFunction(int64_t& i)
{
    const Record& head = RecordAt(i);
    const Record& second = RecordAt(i + 1);
    const Record& third = RecordAt(i + 2);

    TSymbol* s = ReadFunctionHead(head, addressOf(head.Address));
    s->SpaceAttr = head.Space >> 4;

    TFuncContent& fc = *s->FuncContent;
    fc.HeadFlag = (second.Flags & SymbolFlag::Static) != 0;
    fc.Info1 = int32_t(second.Address);
    s->SetValue(second.Owner);
    fc.Info2 = int32_t(second.Size);
    // Info6 joins Index as the low 16 bits and Extra1 as the high 16 bits; Index 2 and Extra1 1
    // give 65538, and both at 0xFFFF give -1.
    fc.Info6 = (second.Index == 0xFFFF && second.Extra1 == 0xFFFF)
        ? -1
        : int64_t(second.Index) + int64_t(second.Extra1) * 65536;

    s->ValueIndex = int32_t(third.Address);
    s->Aux = third.Owner;
    fc.Info3 = third.Index;
    // The low byte of Extra1 gives Info4, with 0xFF meaning -1, and the bits above it give Info5;
    // Extra1 0x0312 gives Info4 18 and Info5 3.
    fc.Info4 = (third.Extra1 & 0xFF) == 0xFF ? -1 : (third.Extra1 & 0xFF);
    fc.Info5 = third.Extra1 >> 8;

    // A function takes three records, and the one after them is its type.
    i += 3;
    s->Target = ReadType(i);
    return s;
}

TSymbol* TEnhancedQCLReader::ReadType(int64_t& i)
{
    const Record& r = RecordAt(i);
    // When the guard reports not ok, nothing is read and nullptr is returned, which bounds the
    // recursion through typedef references.
    NestingGuard guard(*this);
    if (!guard.ok())
        return nullptr;

    TSymbol* s = nullptr;
    if (r.Kind == RecordKind::TypedefDefinition) {
        // The new symbol is cached before its fields are read, so a definition reached again while
        // it is being read returns this same symbol.
        if (auto it = TypedefsById.find(r.Owner); it != TypedefsById.end())
            return it->second;
        s = NewSymbol();
        TypedefsById.emplace(r.Owner, s);
        s->SetSymbolClass(SymbolClass::Typedef);
        s->StorageClass = StorageClass::Typedef;
        s->TypedefId = r.Owner;
    } else {
        s = NewSymbol();
    }

    const bool typedefReference = r.Kind == RecordKind::TypedefReference && r.Owner >= 0;
    CommonFields(s, r);
    TypeDetails(s, r);
    s->Size = int32_t(r.Size);
    if (!typedefReference)
        s->SetValue(r.Index);
    s->FileName = SourceFile(0);

    ReadTypeFlags(s, r.Flags);
    const uint32_t scope = r.Flags & SymbolFlag::ScopeMask;
    if (scope == SymbolFlag::ScopeGlobal || scope == SymbolFlag::ScopeLocal) {
        s->Scope = scope == SymbolFlag::ScopeGlobal ? SymbolScope::Global : SymbolScope::Local;
        if (r.Flags & SymbolFlag::Static)
            s->StorageClass = StorageClass::Static;
    }

    if (typedefReference) {
        s->BaseClass = BaseClass::TypedefReference;
        const int32_t id = r.Owner;
        TSymbol* typedefSymbol = nullptr;
        if (auto it = TypedefsById.find(id); it != TypedefsById.end()) {
            typedefSymbol = it->second;
        } else {
            // A definition not yet read is found with FindDefinition and read through the copy j,
            // so i stays on the reference; a negative j counts an error.
            int64_t j = FindDefinition(RecordKind::TypedefDefinition, id, i);
            if (j < 0) {
                CountError();
                return nullptr;
            }
            typedefSymbol = ReadType(j);
            if (!typedefSymbol)
                return nullptr;
        }
        s->Target = typedefSymbol;
        typedefSymbol->ValueIndex = TSymbol::ReferencedTypedefMark;
        return s;
    }

    if (s->TypeCode == TypeCode::Function) {
        ReadFunctionType(i, s, int32_t(r.Address), r.Index);
    } else if (TypeCode::hasDescriptor(s->TypeCode)) {
        ++i;
        ReadDescriptor(i, s);
    }
    return s;
}

bool TEnhancedQCLReader::ReadOwnDescriptor(int64_t& i, TSymbol* s, const RecordLinks& d)
{
    // Only a typedef-reference descriptor is handled here; false tells the caller that this
    // descriptor was not taken.
    if (d.Kind != RecordKind::TypedefReference)
        return false;
    s->Target = ReadType(i);
    if (s->TypeCode == TypeCode::Pointer)
        s->IsPointer = true;
    return true;
}

TSymbol* TEnhancedQCLReader::ReadBitField(int64_t i)
{
    const Record& r = RecordAt(i);
    TSymbol* bit = BitFieldFrom(r);
    bit->SetValue(r.Index);
    return bit;
}

void TEnhancedQCLReader::AddUsedGlobal(int64_t i)
{
    const Record& r = RecordAt(i);
    const int32_t functionIndex = int32_t(r.Address);
    // A negative function index skips the record.
    if (functionIndex < 0)
        return;
    TSymbol* function = SymbolAt(functionIndex);
    TSymbol* global = SymbolOrExtern(r.Owner);
    // The function's content is created when first needed, and UsedGlobalCount is kept equal to
    // the list's size after each addition.
    if (!function->FuncContent)
        function->FuncContent = std::make_unique<TFuncContent>();
    function->FuncContent->UsedGlobals.push_back(global);
    function->FuncContent->UsedGlobalCount = int32_t(function->FuncContent->UsedGlobals.size());
}
