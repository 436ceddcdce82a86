/*
 * Builds symbols from classic records for LibraryRecordReader. The variable, function and type
 * readers each take their main record and advance the index i past the follow-up records they
 * consume. The version thresholds in QclFormat decide whether sbit descriptors and the pointer
 * flag are honoured.
 */
#include "readers/libraries/QclReader.h"

#include "readers/libraries/QclFormat.h"

TQclReader::TQclReader(SymbolStore* symbolOwner)
    : LibraryRecordReader(symbolOwner, FileGeneration)
{ }

void TQclReader::PrepareRecords()
{
    ReadFileNames(File.Symbols, false);
    ReadExterns(File.Externs);
}

bool TQclReader::ReadsBitDescriptors() const
{
    return File.Version >= qcl::SbitDescriptorVersion;
}

void TQclReader::TypeDetails(TSymbol* s, const Record& r)
{
    SetSymbolBaseType(s);
    // A NoAlignment byte is stored as -1.
    s->Alignment = r.Alignment == qcl::NoAlignment ? -1 : r.Alignment;
    s->Size = r.Size;
}

TSymbol* TQclReader::ReadVariable(int64_t& i)
{
    const Record& r = RecordAt(i);
    TSymbol* s = NewSymbol();
    s->SetSymbolClass(r.Kind == RecordKind::Constant ? SymbolClass::Constant : SymbolClass::Variable);
    CommonFields(s, r);
    TypeDetails(s, r);
    s->FileName = SourceFile(r.Index);
    s->Address = r.Address;
    const bool ownerFoundById = ReadVariableFlags(s, r.Flags, r.Owner, AutomaticLocals::Always);

    // From version 1, an sbit variable takes one extra descriptor record.
    if (ReadsBitDescriptors() && s->TypeCode == TypeCode::Sbit) {
        ++i;
        ReadDescriptor(i, s);
    }
    // From version 2, a pointer's next record is its target type; otherwise, a type code with a
    // descriptor takes one descriptor record.
    if (File.Version >= qcl::PointerFlagVersion && s->IsIndirect) {
        ++i;
        s->Target = ReadType(i);
    } else if (TypeCode::hasDescriptor(s->TypeCode)) {
        ++i;
        ReadDescriptor(i, s);
    }

    // A constant's value sits in the Address field of the record that follows it.
    if (s->SymbolClass == SymbolClass::Constant) {
        ++i;
        // Only four bytes are taken inline, also for an eight-byte constant.
        ReadConstantValue(s, RecordAt(i).Address, false);
    }
    FinishVariable(s);
    // The symbol is completed either way, but null is returned when its owner was found by id.
    return ownerFoundById ? nullptr : s;
}

TSymbol* TQclReader::ReadFunction(int64_t& i)
{
    const Record& head = RecordAt(i);
    const Record& second = RecordAt(i + 1);
    const Record& third = RecordAt(i + 2);

    TSymbol* s = ReadFunctionHead(head, head.Address);
    TFuncContent& fc = *s->FuncContent;
    // An owner below -1 encodes Info4: -2 gives 0 and -3 gives 1.
    if (head.Owner < -1)
        fc.Info4 = int32_t(-int64_t(head.Owner) - 2);

    fc.Info1 = second.Address;
    s->SetValue(second.Owner);
    // Index is the low word and Extra1 the high word, with both at 0xFFFF meaning none: Index 3
    // and Extra1 2 give 131075.
    fc.Info6 = (second.Index == 0xFFFF && second.Extra1 == 0xFFFF)
        ? -1
        : int64_t(second.Index) + int64_t(second.Extra1) * 65536;
    fc.Info5 = second.TypeCode;

    s->ValueIndex = third.Address;
    s->Aux = third.Owner;
    // i now points at the third record, which serves both as the function's details above and as
    // its type record for ReadType.
    i += 2;
    s->Target = ReadType(i);
    return s;
}

TSymbol* TQclReader::ReadType(int64_t& i)
{
    const Record& r = RecordAt(i);
    NestingGuard guard(*this);
    // When the guard refuses, no symbol is made and i is not advanced.
    if (!guard.ok())
        return nullptr;

    TSymbol* s = NewSymbol();
    CommonFields(s, r);
    TypeDetails(s, r);
    s->FileName = SourceFile(0);
    ReadTypeFlags(s, r.Flags);

    if (s->TypeCode == TypeCode::Function)
        ReadFunctionType(i, s, r.Address, r.Index);
    if (r.Kind == RecordKind::TypedefDefinition)
        s->SetSymbolClass(SymbolClass::Typedef);
    if (TypeCode::hasDescriptor(s->TypeCode)) {
        ++i;
        ReadDescriptor(i, s);
    }
    return s;
}
