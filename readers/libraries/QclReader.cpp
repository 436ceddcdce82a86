#include "readers/libraries/QclReader.h"

#include "readers/libraries/AnsiText.h"
#include "readers/libraries/CorruptLibraryError.h"
#include "readers/libraries/LibraryRecordCodes.h"
#include "readers/libraries/QclFormat.h"

#include <QFileInfo>
#include <algorithm>
#include <new>

namespace {

bool isDescribedByDescriptor(uint8_t typeCode)
{
    return typeCode >= TypeCode::Pointer && typeCode <= TypeCode::Union;
}

int32_t alignmentOf(uint8_t stored)
{
    return stored == qcl::NoAlignment ? -1 : stored;
}

} // namespace

TQclReader::TQclReader(SymbolStore* symbolOwner)
    : TLibraryReaderBase(symbolOwner)
    , File(FileGeneration)
{ }

void TQclReader::Clear()
{
    ClearState();
    m_aggregatePositions.clear();
    File.Clear();
}

int TQclReader::LoadQclFile(const QString& fileName, uint8_t mode)
{
    File.Clear();
    Clear();
    if (!QFileInfo::exists(fileName))
        return Failed(QStringLiteral("file not found: %1").arg(fileName));
    const int result = File.LoadFromFile(fileName, mode);
    if (!File.StringTable.isEmpty())
        StringTableCopy.append(File.StringTable);
    if (result != 0)
        return Failed(File.errorString());
    return 0;
}

int TQclReader::LoadFromFile(const QString& fileName, bool clearVarAddresses)
{
    Clear();
    if (!Variables || !Types || !Functions)
        return Failed(QStringLiteral("output lists not set"));
    const int result = LoadQclFile(fileName, qcl::ModeSymbols);
    if (result != 0)
        return result;
    return ReadLoadedFile(clearVarAddresses);
}

int TQclReader::LoadFromData(const QByteArray& data, bool clearVarAddresses)
{
    Clear();
    if (!Variables || !Types || !Functions)
        return Failed(QStringLiteral("output lists not set"));
    if (File.LoadFromData(data, qcl::ModeSymbols) != 0)
        return Failed(File.errorString());
    return ReadLoadedFile(clearVarAddresses);
}

int TQclReader::ReadLoadedFile(bool clearVarAddresses)
{
    try {
        StartBudget(File.Symbols.size(), File.Externs.size(), File.ConstValues.size());
        ReadFileNames();
        ReadExterns();
        MainPass(clearVarAddresses);
        BuildSymbolTexts(Variables, Functions, Types);
        BuildInitialValues(File.ConstValues, false);
        return 0;
    } catch (const CorruptLibraryError& e) {
        return Failed(QString::fromLatin1(e.what()));
    } catch (const std::bad_alloc&) {
        return Failed(QStringLiteral("out of memory"));
    }
}

TQclReader::Record& TQclReader::RecordAt(int64_t i)
{
    if (i < 0 || uint64_t(i) >= File.Symbols.size())
        Fail("record index out of range");
    return File.Symbols[size_t(i)];
}

void TQclReader::ReadFileNames()
{
    const auto& symbols = File.Symbols;
    size_t i = 0;
    while (i < symbols.size() && symbols[i].Kind != RecordKind::SourceFile)
        ++i;
    for (; i < symbols.size() && symbols[i].Kind == RecordKind::SourceFile; ++i)
        AddSourceFile(ansiToQString(symbols[i].Name));
    for (; i < symbols.size() && symbols[i].Kind == RecordKind::IncludeFile; ++i)
        AddIncludeFile(ansiToQString(symbols[i].Name));

    for (size_t k = 0; k < symbols.size(); ++k) {
        if (symbols[k].Kind == RecordKind::Aggregate)
            m_aggregatePositions[symbols[k].Address].push_back(int64_t(k));
    }
}

void TQclReader::ReadExterns()
{
    for (const qcl::TExternStruct& r : File.Externs) {
        TSymbol* s = NewSymbol();
        s->Name = ansiToQString(r.Name);
        if (!r.Text2.empty())
            s->Text2 = ansiToQString(r.Text2);
        s->TypeCode = TypeFromFileCode(r.TypeCode);
        SetSymbolBaseType(s);
        s->Size = r.Size;
        s->FileName = SourceFile(r.FileIndex);
        s->StorageClass = 4;
        ExternSymbols.push_back(s);
    }
}

void TQclReader::MainPass(bool clearVarAddresses)
{
    for (int64_t i = 0; uint64_t(i) < File.Symbols.size(); ++i) {
        SpendWork();
        TSymbol* s = nullptr;
        switch (File.Symbols[size_t(i)].Kind) {
        case RecordKind::Variable:
        case RecordKind::Constant:
            s = ReadVariable(i);
            if (s && s->IsPublic)
                Variables->addObject(s->Name, s);
            break;
        case RecordKind::Function:
            s = ReadFunction(i);
            if (s->IsPublic)
                Functions->addObject(s->Name, s);
            break;
        case RecordKind::Aggregate:
            ReadAggregate(i);
            break;
        case RecordKind::TypedefDefinition:
            if (TSymbol* t = ReadType(i); t && t->IsPublic) {
                t->SetSymbolClass(SymbolClass::Typedef);
                Types->addObject(t->Name, t);
            }
            break;
        default:
            break;
        }
        if (!s)
            continue;
        if (clearVarAddresses && s->SymbolClass == SymbolClass::Variable)
            s->Address = -1;
        SymbolIndex.push_back(s);
    }
}

void TQclReader::CommonFields(TSymbol* s, const Record& r)
{
    s->Name = ansiToQString(r.Name);
    if (!r.Text2.empty())
        s->Text2 = ansiToQString(r.Text2);
    s->TypeCode = TypeFromFileCode(r.TypeCode);
    s->MemorySpace = r.Space & 0x0F;
    s->Extra1 = r.Extra1;
    s->Extra2 = r.Extra2;
}

void TQclReader::TypeDetails(TSymbol* s, const Record& r)
{
    SetSymbolBaseType(s);
    s->Alignment = alignmentOf(r.Alignment);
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

    if (r.Owner >= 0) {
        if (uint64_t(r.Owner) < SymbolIndex.size())
            s->Owner = SymbolIndex[size_t(r.Owner)];
        else
            CountError();
    } else if (r.Flags & SymbolFlag::ExternOwner) {
        s->Owner = ExternAt(-1 - int64_t(r.Owner));
    }

    if (r.Flags & SymbolFlag::Volatile)
        s->SetVolatile(true);
    if (r.Flags & SymbolFlag::Indirect)
        s->IsIndirect = true;
    if (r.Flags & SymbolFlag::Public)
        s->IsPublic = true;
    if (r.Flags & SymbolFlag::Bit9)
        s->FlagBit9 = true;
    if (r.Flags & SymbolFlag::Const) {
        s->SetSymbolClass(SymbolClass::Constant);
        s->Qualifier = 1;
    }

    bool ownerFoundById = false;
    switch (r.Flags & SymbolFlag::ScopeMask) {
    case SymbolFlag::ScopeGlobal:
        s->Scope = 1;
        if (r.Flags & SymbolFlag::Static)
            s->StorageClass = 3;
        break;
    case SymbolFlag::ScopeParameter:
        s->StorageClass = 1;
        s->Scope = 3;
        if (!s->Owner) {
            s->Owner = FindFunctionTypeById(r.Owner);
            ownerFoundById = s->Owner != nullptr;
        }
        if (s->Owner && s->Owner->FuncContent)
            s->Owner->FuncContent->Params.push_back(s);
        else
            CountError();
        break;
    case SymbolFlag::ScopeLocal:
        s->Scope = 2;
        if (s->SymbolClass == SymbolClass::Variable)
            s->StorageClass = 1;
        if (r.Flags & SymbolFlag::Static)
            s->StorageClass = 3;
        if (s->Owner && s->Owner->FuncContent)
            s->Owner->FuncContent->Locals.push_back(s);
        else
            CountError();
        break;
    default:
        break;
    }

    if (File.Version >= qcl::SbitDescriptorVersion && s->TypeCode == TypeCode::Sbit) {
        ++i;
        ReadDescriptor(i, s);
    }
    if (File.Version >= qcl::PointerFlagVersion && s->IsIndirect) {
        ++i;
        s->Target = ReadType(i);
    } else if (isDescribedByDescriptor(s->TypeCode)) {
        ++i;
        ReadDescriptor(i, s);
    }

    if (s->SymbolClass == SymbolClass::Constant) {
        ++i;
        s->ValueIndex = RecordAt(i).Address;
        if (!File.ConstValues.empty()) {
            if (TypeCode::isScalar(s->TypeCode) || s->TypeCode == TypeCode::SecondChar) {
                // Only four bytes are taken inline, also for an eight-byte constant.
                const auto& values = File.ConstValues;
                const int64_t at = s->ValueIndex;
                if (at < 0 || uint64_t(at) >= values.size())
                    Fail("constant-value index out of range");
                std::copy_n(values[size_t(at)].Data.begin(), 4, s->Value.begin());
                if (IsSignedType(s) && (s->Value[3] & 0x80))
                    std::fill(s->Value.begin() + 4, s->Value.end(), uint8_t(0xFF));
            } else if (s->IsPublic) {
                AggregateConstants.addObject(s->Name, s);
            }
        }
    }

    if (s->IsIndirect) {
        if (s->TypeCode == TypeCode::Array) {
            if (TSymbol* a = FindArraySymbol(s->Target))
                s->Target = a->Target;
            else
                CountError();
        } else if (!s->Target) {
            CountError();
        }
        s->IsIndirect = false;
        s->IsPointer = true;
        s->TypeCode = TypeCode::Pointer;
    }
    if (s->TypeCode == TypeCode::SecondChar)
        s->TypeCode = TypeCode::UnsignedChar;
    return ownerFoundById ? nullptr : s;
}

TSymbol* TQclReader::ReadFunction(int64_t& i)
{
    const Record& head = RecordAt(i);
    const Record& second = RecordAt(i + 1);
    const Record& third = RecordAt(i + 2);

    TSymbol* s = NewSymbol();
    s->FuncContent = std::make_unique<TFuncContent>();
    s->SetSymbolClass(SymbolClass::Function);
    CommonFields(s, head);
    s->FileName = SourceFile(head.Index);
    s->Address = head.Address;
    TFuncContent& fc = *s->FuncContent;
    if (head.Owner >= 0)
        s->Owner = SymbolAt(head.Owner);
    else if (head.Owner < -1)
        fc.Info4 = int32_t(-int64_t(head.Owner) - 2);
    if (head.Flags & SymbolFlag::Static)
        s->StorageClass = 3;
    if (head.Flags & SymbolFlag::Public)
        s->IsPublic = true;

    fc.Info1 = second.Address;
    s->SetValue(second.Owner);
    fc.Info6 = (second.Index == 0xFFFF && second.Extra1 == 0xFFFF)
        ? -1
        : int64_t(second.Index) + int64_t(second.Extra1) * 65536;
    fc.Info5 = second.TypeCode;

    s->ValueIndex = third.Address;
    s->Aux = third.Owner;
    i += 2;
    s->Target = ReadType(i);
    return s;
}

TSymbol* TQclReader::ReadType(int64_t& i)
{
    const Record& r = RecordAt(i);
    NestingGuard guard(*this);
    if (!guard.ok())
        return nullptr;

    TSymbol* s = NewSymbol();
    CommonFields(s, r);
    TypeDetails(s, r);
    s->FileName = SourceFile(0);

    if (r.Flags & SymbolFlag::Volatile)
        s->SetVolatile(true);
    if (r.Flags & SymbolFlag::Const) {
        s->Qualifier = 1;
        s->SetSymbolClass(SymbolClass::Constant);
    }
    if (r.Flags & SymbolFlag::Public)
        s->IsPublic = true;

    if (s->TypeCode == TypeCode::Function) {
        s->FuncContent = std::make_unique<TFuncContent>();
        SymbolOwner->AssignTypeId(s, r.Address);
        const uint32_t count = r.Index;
        ++i;
        s->Target = ReadType(i);
        ReadFunctionParameters(i, count);
    }
    if (r.Kind == RecordKind::TypedefDefinition)
        s->SetSymbolClass(SymbolClass::Typedef);
    if (isDescribedByDescriptor(s->TypeCode)) {
        ++i;
        ReadDescriptor(i, s);
    }
    return s;
}

void TQclReader::ReadFunctionParameters(int64_t& i, uint32_t count)
{
    for (uint32_t k = 0; k < count; ++k) {
        ++i;
        Record& parameter = RecordAt(i);
        ReadVariable(i);
        parameter.Kind = RecordKind::Consumed;
    }
}

void TQclReader::ReadDescriptor(int64_t& i, TSymbol* s)
{
    const Record& d = RecordAt(i);
    if (d.Kind != RecordKind::Descriptor && d.Kind != RecordKind::Descriptor2)
        CountError();

    switch (s->TypeCode) {
    case TypeCode::Pointer:
        s->IsPointer = true;
        if (d.TypeCode == FileCodeFromType(TypeCode::Function)) {
            NestingGuard guard(*this);
            if (!guard.ok())
                return;
            TSymbol* fn = NewSymbol();
            fn->FuncContent = std::make_unique<TFuncContent>();
            fn->TypeCode = TypeCode::Function;
            SymbolOwner->AssignTypeId(fn, d.Address);
            s->Target = fn;
            const uint32_t count = d.Index;
            ++i;
            fn->Target = ReadType(i);
            ReadFunctionParameters(i, count);
        } else {
            ++i;
            s->Target = ReadType(i);
        }
        break;
    case TypeCode::Array:
        s->ArrayContent = std::make_unique<TArrayContent>();
        s->ArrayContent->SetLow(d.Address);
        s->ArrayContent->SetHigh(d.Owner);
        ++i;
        s->Target = ReadType(i);
        break;
    case TypeCode::Struct:
    case TypeCode::Union:
        if (TSymbol* aggregate = ReadAggregate(i)) {
            s->Target = aggregate;
            aggregate->TypeCode = s->TypeCode;
            aggregate->BaseClass = s->BaseClass;
        }
        break;
    case TypeCode::Sbit:
        if (File.Version >= qcl::SbitDescriptorVersion && d.Kind == RecordKind::Descriptor) {
            s->BitPos = d.TypeCode;
            s->BitWidth = 1;
        }
        break;
    default:
        CountError();
        break;
    }
}

int64_t TQclReader::FindAggregateDefinition(int32_t id, int64_t from)
{
    auto it = m_aggregatePositions.find(id);
    if (it == m_aggregatePositions.end())
        return -1;
    const std::vector<int64_t>& positions = it->second;
    // A definition read as something else may have been marked consumed since; such records no longer count.
    auto stillDefinition = [&](int64_t p) {
        SpendWork();
        return File.Symbols[size_t(p)].Kind == RecordKind::Aggregate;
    };
    const auto split = std::lower_bound(positions.begin(), positions.end(), from);
    for (auto p = split; p != positions.end(); ++p) {
        if (stillDefinition(*p))
            return *p;
    }
    for (auto p = positions.begin(); p != split; ++p) {
        if (stillDefinition(*p))
            return *p;
    }
    return -1;
}

TSymbol* TQclReader::ReadAggregate(int64_t& i)
{
    const int32_t id = RecordAt(i).Address;
    if (auto it = AggregatesById.find(id); it != AggregatesById.end())
        return it->second;
    const int64_t definition = FindAggregateDefinition(id, i);
    if (definition < 0) {
        CountError();
        return nullptr;
    }
    NestingGuard guard(*this);
    if (!guard.ok())
        return nullptr;

    TSymbol* aggregate = NewSymbol();
    aggregate->Members = std::make_unique<SymbolList>();
    AggregatesById.emplace(id, aggregate);

    const uint32_t memberCount = RecordAt(definition).Index;
    int64_t j = definition;
    for (uint32_t m = 0; m < memberCount; ++m) {
        do {
            ++j;
            SpendWork();
        } while (RecordAt(j).Kind != RecordKind::Member);
        ++j;
        TSymbol* member = ReadType(j);
        if (!member)
            continue;
        aggregate->Members->push_back(member);
        aggregate->Size = int32_t(uint32_t(aggregate->Size) + uint32_t(member->Size));
        if (member->TypeCode != TypeCode::BitFieldGroup)
            continue;
        member->Members = std::make_unique<SymbolList>();
        const uint32_t bitCount = RecordAt(j).Index;
        for (uint32_t b = 0; b < bitCount; ++b) {
            ++j;
            const Record& br = RecordAt(j);
            if (br.Kind != RecordKind::Descriptor)
                CountError();
            TSymbol* bit = NewSymbol();
            bit->BitPos = br.TypeCode;
            bit->BitWidth = br.Alignment;
            bit->Size = br.Size;
            bit->Name = ansiToQString(br.Name);
            if (!br.Text2.empty())
                bit->Text2 = ansiToQString(br.Text2);
            bit->BaseClass = BaseClass::BitField;
            member->Members->push_back(bit);
        }
    }
    return aggregate;
}
