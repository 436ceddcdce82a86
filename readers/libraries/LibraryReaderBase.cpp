/*
 * Drives the full reading of a compiled library into symbols. A load empties every table and has
 * the file model read the records. ReadLoadedFile then runs, in order: budgets from the record
 * counts, the format's PrepareRecords, MainPass over the records, BuildSymbolTexts and
 * BuildInitialValues. Type, descriptor and aggregate reads recurse through the records and are
 * bounded by the nesting limit and by the symbol and work budgets. A bad index or a spent budget
 * throws CorruptLibraryError, which ReadLoadedFile turns into a failed result with a message.
 */
#include "readers/libraries/LibraryReaderBase.h"

#include "readers/libraries/CorruptLibraryError.h"
#include "readers/libraries/InitialValueWalk.h"
#include "readers/libraries/LibraryFile.h"

#include <algorithm>
#include <new>

// Tries to enter one nesting level; when that is too deep it counts an error, and callers see ok()
// false and return without reading.
TLibraryReaderBase::NestingGuard::NestingGuard(TLibraryReaderBase& reader)
    : m_reader(reader)
    , m_ok(LibraryRules::EnterNesting(reader.m_nesting))
{
    if (!m_ok)
        m_reader.CountError();
}

TLibraryReaderBase::TLibraryReaderBase(SymbolStore* symbolOwner, LibraryFile& file)
    : SymbolOwner(symbolOwner)
    , m_file(file)
{ }

void TLibraryReaderBase::SetOutputLists(
    SymbolStringList* variables, SymbolStringList* types, SymbolStringList* functions)
{
    Variables = variables;
    Types = types;
    Functions = functions;
}

void TLibraryReaderBase::Clear()
{
    // Reader state, then the format's own tables, then the file model's records, so a new load
    // starts from nothing.
    ClearState();
    ClearFormatState();
    m_file.Clear();
}

void TLibraryReaderBase::ClearState()
{
    ErrorCount = 0;
    SymbolIndex.clear();
    ExternSymbols.clear();
    StringTableCopy.clear();
    SourceFiles.clear();
    IncludeFiles.clear();
    m_includeKeys.clear();
    AggregatesById.clear();
    AggregateConstants.clear();
    m_aggregatePositions.clear();
    m_typedefPositions.clear();
    m_nesting = 0;
    m_symbolsLeft = 0;
    m_workLeft = 0;
    m_errorString.clear();
}

int TLibraryReaderBase::LoadQclFile(const QString& fileName, uint8_t mode)
{
    Clear();
    const int result = m_file.LoadFromFile(fileName, mode);
    // The string table is copied even when the load fails, since records read before a failure
    // stay in the file model.
    if (!m_file.StringTable.isEmpty())
        StringTableCopy.append(m_file.StringTable);
    if (result != 0)
        return Failed(m_file.errorString());
    return 0;
}

int TLibraryReaderBase::LoadFromFile(const QString& fileName, bool clearVarAddresses)
{
    Clear();
    // SetOutputLists must come before any load, because MainPass adds to these lists without
    // checking them.
    if (!Variables || !Types || !Functions)
        return Failed(QStringLiteral("output lists not set"));
    try {
        if (LoadQclFile(fileName, LoadMode::Symbols) != 0)
            return 1;
    } catch (const std::bad_alloc&) {
        return Failed(QStringLiteral("out of memory"));
    }
    return ReadLoadedFile(clearVarAddresses);
}

int TLibraryReaderBase::LoadFromData(const QByteArray& data, bool clearVarAddresses)
{
    Clear();
    if (!Variables || !Types || !Functions)
        return Failed(QStringLiteral("output lists not set"));
    try {
        if (m_file.LoadFromData(data, LoadMode::Symbols) != 0)
            return Failed(m_file.errorString());
    } catch (const std::bad_alloc&) {
        return Failed(QStringLiteral("out of memory"));
    }
    return ReadLoadedFile(clearVarAddresses);
}

int TLibraryReaderBase::ReadLoadedFile(bool clearVarAddresses)
{
    try {
        // The budgets depend on the record counts, so they are set after the file is parsed and
        // before the first symbol is made.
        StartBudget(uint64_t(RecordCount()), uint64_t(ExternCount()), m_file.ConstValues.size());
        PrepareRecords();
        MainPass(clearVarAddresses);
        BuildSymbolTexts(Variables, Functions, Types);
        BuildInitialValues();
        return 0;
    } catch (const CorruptLibraryError& e) {
        return Failed(QString::fromLatin1(e.what()));
    } catch (const std::bad_alloc&) {
        return Failed(QStringLiteral("out of memory"));
    }
}

void TLibraryReaderBase::MainPass(bool clearVarAddresses)
{
    const int64_t count = RecordCount();
    // i is passed by reference, and a read may move it past the descriptor, parameter and member
    // records it used, so the loop does not visit those again.
    for (int64_t i = 0; i < count; ++i) {
        SpendWork();
        TSymbol* s = nullptr;
        const uint8_t kind = LinksAt(i).Kind;
        switch (kind) {
        case RecordKind::Variable:
        case RecordKind::Constant:
            s = ReadVariable(i);
            // ReadVariable can give no symbol; such a record is neither listed nor indexed.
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
            ReadOtherRecord(kind, i);
            break;
        }
        // Only variables, constants and functions enter SymbolIndex, so an index counts just those
        // records: variable, typedef, function gives indices 0 and 1.
        if (!s)
            continue;
        // Constants and functions keep their addresses; only variables in the spaces the format
        // names are cleared.
        if (clearVarAddresses && s->SymbolClass == SymbolClass::Variable && ClearsAddressInSpace(s->MemorySpace))
            s->Address = -1;
        SymbolIndex.push_back(s);
    }
}

void TLibraryReaderBase::StartBudget(uint64_t symbolRecords, uint64_t externRecords, uint64_t constValueRecords)
{
    m_symbolsLeft = LibraryRules::SymbolBudget(symbolRecords, externRecords, constValueRecords);
    m_workLeft = LibraryRules::WorkBudget(symbolRecords, externRecords, constValueRecords);
}

void TLibraryReaderBase::Fail(const char* what) const
{
    throw CorruptLibraryError(what);
}

int TLibraryReaderBase::Failed(const QString& message)
{
    m_errorString = message;
    return 1;
}

TSymbol* TLibraryReaderBase::NewSymbol()
{
    // Fail throws, so the decrement never runs at zero. Each symbol also costs WorkPerSymbol from
    // the work budget.
    if (m_symbolsLeft == 0)
        Fail(LibraryFault::TooManySymbols);
    --m_symbolsLeft;
    SpendWork(LibraryRules::WorkPerSymbol);
    return SymbolOwner->CreateSymbol();
}

void TLibraryReaderBase::SpendWork(uint64_t amount)
{
    // Every step of the recursive reads spends work, so references that loop end here with a
    // thrown error instead of running forever.
    if (m_workLeft < amount)
        Fail(LibraryFault::EndlessReferences);
    m_workLeft -= amount;
}

const QString& TLibraryReaderBase::SourceFile(int64_t index) const
{
    if (index < 0 || index >= SourceFiles.size())
        Fail(LibraryFault::FileIndex);
    return SourceFiles.at(qsizetype(index));
}

TSymbol* TLibraryReaderBase::SymbolAt(int64_t index) const
{
    if (index < 0 || uint64_t(index) >= SymbolIndex.size())
        Fail(LibraryFault::SymbolIndex);
    return SymbolIndex[size_t(index)];
}

TSymbol* TLibraryReaderBase::ExternAt(int64_t index) const
{
    if (index < 0 || uint64_t(index) >= ExternSymbols.size())
        Fail(LibraryFault::ExternIndex);
    return ExternSymbols[size_t(index)];
}

TSymbol* TLibraryReaderBase::SymbolOrExtern(int64_t index) const
{
    // Non-negative indices name symbols and negative ones name externs as -1 - index: -1 is extern
    // 0 and -3 is extern 2. Out of range throws.
    return index >= 0 ? SymbolAt(index) : ExternAt(-1 - index);
}

TSymbol* TLibraryReaderBase::FindFunctionTypeById(int32_t id) const
{
    // Only negative ids name function types; any other id gives null.
    if (id >= 0)
        return nullptr;
    return SymbolOwner->LastWithTypeId(id);
}

void TLibraryReaderBase::ReadTypeFlags(TSymbol* s, uint32_t flags)
{
    if (flags & SymbolFlag::Volatile)
        s->SetVolatile(true);
    if (flags & SymbolFlag::Const) {
        s->Qualifier = 1;
        s->SetSymbolClass(SymbolClass::Constant);
    }
    if (flags & SymbolFlag::Public)
        s->IsPublic = true;
}

bool TLibraryReaderBase::ReadVariableFlags(TSymbol* s, uint32_t flags, int32_t owner, AutomaticLocals locals)
{
    // An owner of 0 or more refers back to SymbolIndex, and one out of range only counts an error.
    // A negative owner with ExternOwner is an extern and throws when out of range. Any other
    // negative owner is left to the parameter case below.
    if (owner >= 0) {
        if (uint64_t(owner) < SymbolIndex.size())
            s->Owner = SymbolIndex[size_t(owner)];
        else
            CountError();
    } else if (flags & SymbolFlag::ExternOwner) {
        s->Owner = ExternAt(-1 - int64_t(owner));
    }

    if (flags & SymbolFlag::Volatile)
        s->SetVolatile(true);
    if (flags & SymbolFlag::Indirect)
        s->IsIndirect = true;
    if (flags & SymbolFlag::Public)
        s->IsPublic = true;
    if (flags & SymbolFlag::Bit9)
        s->FlagBit9 = true;
    if (flags & SymbolFlag::Const) {
        s->SetSymbolClass(SymbolClass::Constant);
        s->Qualifier = 1;
    }

    bool ownerFoundById = false;
    switch (flags & SymbolFlag::ScopeMask) {
    case SymbolFlag::ScopeGlobal:
        s->Scope = SymbolScope::Global;
        if (flags & SymbolFlag::Static)
            s->StorageClass = StorageClass::Static;
        break;
    case SymbolFlag::ScopeParameter:
        s->StorageClass = StorageClass::Automatic;
        s->Scope = SymbolScope::Parameter;
        // A parameter with no owner yet looks up its function by the owner value as a type id, and
        // the result reports whether that found it.
        if (!s->Owner) {
            s->Owner = FindFunctionTypeById(owner);
            ownerFoundById = s->Owner != nullptr;
        }
        // Parameters and locals attach themselves to their function's content. Without a function
        // owner the symbol is still read, but an error is counted.
        if (s->Owner && s->Owner->FuncContent)
            s->Owner->FuncContent->Params.push_back(s);
        else
            CountError();
        break;
    case SymbolFlag::ScopeLocal:
        s->Scope = SymbolScope::Local;
        // A local variable becomes automatic when the format asks for that always or when it has
        // no address (below 0). The Static flag then overrides either case.
        if (s->SymbolClass == SymbolClass::Variable && (locals == AutomaticLocals::Always || s->Address < 0))
            s->StorageClass = StorageClass::Automatic;
        if (flags & SymbolFlag::Static)
            s->StorageClass = StorageClass::Static;
        if (s->Owner && s->Owner->FuncContent)
            s->Owner->FuncContent->Locals.push_back(s);
        else
            CountError();
        break;
    default:
        break;
    }
    return ownerFoundById;
}

void TLibraryReaderBase::ReadConstantValue(TSymbol* s, int32_t valueIndex, bool eightByteValues)
{
    s->ValueIndex = valueIndex;
    const auto& values = m_file.ConstValues;
    if (values.empty())
        return;
    // Scalars take four value bytes from a single record.
    if (TypeCode::isScalar(s->TypeCode) || s->TypeCode == TypeCode::SecondChar) {
        const int64_t at = valueIndex;
        if (at < 0 || uint64_t(at) >= values.size())
            Fail(LibraryFault::ConstValueIndex);
        std::copy_n(values[size_t(at)].Data.begin(), 4, s->Value.begin());
        // An 8-byte value spans two records: bytes 0 to 3 from at and bytes 4 to 7 from at + 1.
        if (eightByteValues && s->Size == 8) {
            if (uint64_t(at) + 1 >= values.size())
                Fail(LibraryFault::ConstValueIndex);
            std::copy_n(values[size_t(at) + 1].Data.begin(), 4, s->Value.begin() + 4);
        } else if (IsSignedType(s) && (s->Value[3] & 0x80)) {
            std::fill(s->Value.begin() + 4, s->Value.end(), uint8_t(0xFF));
        }
    } else if (s->IsPublic) {
        AggregateConstants.addObject(s->Name, s);
    }
}

void TLibraryReaderBase::FinishVariable(TSymbol* s)
{
    if (s->IsIndirect) {
        if (s->TypeCode == TypeCode::Array) {
            // An indirect variable ends as a pointer. For an array, the target becomes the Target
            // of the symbol FindArraySymbol returns. A missing target counts an error without
            // stopping the read.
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
}

void TLibraryReaderBase::ReadFunctionType(int64_t& i, TSymbol* s, int32_t id, uint32_t parameterCount)
{
    // The content must exist before the parameters are read, because ReadVariableFlags adds each
    // parameter to its owner's FuncContent and counts an error when there is none.
    s->FuncContent = std::make_unique<TFuncContent>();
    SymbolOwner->AssignTypeId(s, id);
    // The record after the function's descriptor is its return type, followed by parameterCount
    // parameter records. With 2 parameters, i ends on the second one.
    ++i;
    s->Target = ReadType(i);
    ReadFunctionParameters(i, parameterCount);
}

void TLibraryReaderBase::ReadFunctionParameters(int64_t& i, uint32_t count)
{
    for (uint32_t k = 0; k < count; ++k) {
        ++i;
        const int64_t parameter = i;
        ReadVariable(i);
        // Marked as consumed, the parameter record no longer counts as a definition in
        // FindDefinition.
        MarkConsumed(parameter);
    }
}

void TLibraryReaderBase::ReadDescriptor(int64_t& i, TSymbol* s)
{
    const RecordLinks d = LinksAt(i);
    // Descriptors the format handles itself are finished there, and nothing more is read for them.
    if (ReadOwnDescriptor(i, s, d))
        return;
    // A record of the wrong kind counts an error, but reading still goes on by the symbol's type
    // code.
    if (d.Kind != RecordKind::Descriptor && d.Kind != RecordKind::Descriptor2)
        CountError();

    switch (s->TypeCode) {
    case TypeCode::Pointer:
        s->IsPointer = true;
        // A pointer to a function gets a new function symbol. Its type id comes from the
        // descriptor's Address and its parameter count from the descriptor's Index, and the guard
        // bounds functions nested through pointers.
        if (d.TypeCode == FileCodeFromType(TypeCode::Function)) {
            NestingGuard guard(*this);
            if (!guard.ok())
                return;
            TSymbol* fn = NewSymbol();
            fn->TypeCode = TypeCode::Function;
            s->Target = fn;
            ReadFunctionType(i, fn, d.Address, d.Index);
        } else {
            ++i;
            s->Target = ReadType(i);
        }
        break;
    case TypeCode::Array:
        s->ArrayContent = std::make_unique<TArrayContent>();
        // The bounds come from the descriptor's Address (low) and Owner (high); the element type
        // is the next record.
        s->ArrayContent->SetLow(d.Address);
        s->ArrayContent->SetHigh(d.Owner);
        ++i;
        s->Target = ReadType(i);
        break;
    case TypeCode::Struct:
    case TypeCode::Union:
        // The aggregate symbol is shared by id, so it takes the type code and base class of
        // whichever symbol refers to it last.
        if (TSymbol* aggregate = ReadAggregate(i)) {
            s->Target = aggregate;
            aggregate->TypeCode = s->TypeCode;
            aggregate->BaseClass = s->BaseClass;
        }
        break;
    case TypeCode::Sbit:
        // A single bit takes its position from the descriptor's type-code byte.
        if (ReadsBitDescriptors() && d.Kind == RecordKind::Descriptor) {
            s->BitPos = d.TypeCode;
            s->BitWidth = 1;
        }
        break;
    default:
        CountError();
        break;
    }
}

int64_t TLibraryReaderBase::FindDefinition(uint8_t kind, int32_t id, int64_t from)
{
    auto& index = kind == RecordKind::Aggregate ? m_aggregatePositions : m_typedefPositions;
    auto it = index.find(id);
    if (it == index.end())
        return -1;
    const std::vector<int64_t>& positions = it->second;
    // A definition read as something else may have been marked consumed since; such records no longer count.
    auto stillDefinition = [&](int64_t p) {
        SpendWork();
        return LinksAt(p).Kind == kind;
    };
    // positions must be ascending for lower_bound. The search prefers the nearest definition at or
    // after from, then wraps to earlier ones: with positions 3, 10, 20 and from 12, it tries 20,
    // then 3, then 10.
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

TSymbol* TLibraryReaderBase::ReadAggregate(int64_t& i)
{
    const int32_t id = LinksAt(i).Address;
    // Each id is read once, and every later reference gets the same symbol.
    if (auto it = AggregatesById.find(id); it != AggregatesById.end())
        return it->second;
    const int64_t definition = FindDefinition(RecordKind::Aggregate, id, i);
    if (definition < 0) {
        CountError();
        return nullptr;
    }
    NestingGuard guard(*this);
    if (!guard.ok())
        return nullptr;

    TSymbol* aggregate = NewSymbol();
    aggregate->Members = std::make_unique<SymbolList>();
    // The symbol is registered before its members are read, so a member that refers to this same
    // id finds it instead of recursing without end.
    AggregatesById.emplace(id, aggregate);

    const uint32_t memberCount = LinksAt(definition).Index;
    int64_t j = definition;
    for (uint32_t m = 0; m < memberCount; ++m) {
        // The next Member record is searched for step by step; each step spends work, so a
        // definition without enough Member records ends on the work budget.
        do {
            ++j;
            SpendWork();
        } while (LinksAt(j).Kind != RecordKind::Member);
        ++j;
        TSymbol* member = ReadType(j);
        if (!member)
            continue;
        aggregate->Members->push_back(member);
        // The size is the plain sum of the member sizes, added as unsigned so that an overflowing
        // total wraps.
        aggregate->Size = int32_t(uint32_t(aggregate->Size) + uint32_t(member->Size));
        if (member->TypeCode != TypeCode::BitFieldGroup)
            continue;
        member->Members = std::make_unique<SymbolList>();
        // After ReadType, j is on the group's record, whose Index gives the bit count; each
        // following record is read as one bit field.
        const uint32_t bitCount = LinksAt(j).Index;
        for (uint32_t b = 0; b < bitCount; ++b) {
            ++j;
            member->Members->push_back(ReadBitField(j));
        }
    }
    return aggregate;
}

// The full reader's side of the initial-value walk: its symbols are the nodes, and it makes the value symbols.
class TLibraryReaderBase::ValueGraph
{
public:
    using Node = TSymbol*;
    using Element = TSymbol*;

    ValueGraph(TLibraryReaderBase& reader, TSymbol* constant)
        : m_reader(reader)
        , m_constant(constant)
    { }

    bool Errors() const { return m_reader.ErrorCount > 0; }
    // The walk counts against the same nesting counter as NestingGuard, so type reads and value
    // walks share one depth limit.
    bool Enter()
    {
        if (LibraryRules::EnterNesting(m_reader.m_nesting))
            return true;
        m_reader.CountError();
        return false;
    }
    void Leave() { --m_reader.m_nesting; }
    void SpendWork() { m_reader.SpendWork(); }
    bool PadsStructs() const { return m_reader.PadsStructs(); }

    static uint8_t TypeCode(const TSymbol* s) { return s->TypeCode; }
    static bool HasArray(const TSymbol* s) { return s->ArrayContent != nullptr; }
    static int64_t Low(const TSymbol* s) { return s->ArrayContent->Low; }
    static int64_t High(const TSymbol* s) { return s->ArrayContent->High; }
    static TSymbol* Target(const TSymbol* s) { return s->Target; }
    static bool HasMembers(const TSymbol* s) { return s->Members != nullptr; }
    static const SymbolList& Members(const TSymbol* s) { return *s->Members; }
    static int32_t Alignment(const TSymbol* s) { return s->Alignment; }
    static int32_t Size(const TSymbol* s) { return s->Size; }

    TSymbol* Padding(int32_t size)
    {
        TSymbol* padding = m_reader.NewSymbol();
        padding->Size = size;
        return padding;
    }
    uint64_t ConstValueCount() const { return m_reader.m_file.ConstValues.size(); }
    const ConstValueRecord& ConstValue(int64_t index) const { return m_reader.m_file.ConstValues[size_t(index)]; }
    TSymbol* SymbolOrExtern(int32_t index) const { return m_reader.SymbolOrExtern(index); }
    static uint8_t Copied(const TSymbol* source, uint64_t at)
    {
        // Offsets past the source's eight value bytes read as zero.
        return at < source->Value.size() ? source->Value[size_t(at)] : 0;
    }
    TSymbol* PointerElement(TSymbol* target, uint8_t size)
    {
        TSymbol* element = m_reader.NewSymbol();
        element->SetSymbolClass(SymbolClass::ValueElement);
        element->TypeCode = TypeCode::Pointer;
        element->IsPointer = true;
        element->Size = size;
        element->Target = target;
        return element;
    }
    TSymbol* ValueElement(const TSymbol* leaf, int32_t size, const std::array<uint8_t, 8>& bytes)
    {
        TSymbol* v = m_reader.NewSymbol();
        v->SetSymbolClass(SymbolClass::ValueElement);
        v->Size = size;
        // A pointer leaf filled with plain bytes takes the integer type IntegerTypeForSize gives
        // for its size.
        v->TypeCode = leaf->TypeCode == TypeCode::Pointer ? IntegerTypeForSize(size) : leaf->TypeCode;
        v->Value = bytes;
        // A signed leaf shorter than eight bytes is sign-extended: size 2 with bytes 34 92 has the
        // top bit set, so bytes 2 to 7 become 0xFF.
        if (size > 0 && size < 8 && IsSignedType(leaf) && (bytes[size_t(size - 1)] & 0x80)) {
            for (size_t k = size_t(size); k < 8; ++k)
                v->Value[k] = 0xFF;
        }
        return v;
    }
    void Append(TSymbol* element) { m_constant->InitValues->push_back(element); }

private:
    TLibraryReaderBase& m_reader;
    TSymbol* m_constant;
};

void TLibraryReaderBase::BuildInitialValues()
{
    for (const auto& entry : AggregateConstants.entries()) {
        TSymbol* constant = entry.object;
        // Errors() is true once the reader has counted any error, so after an error anywhere in
        // the load, walks append no values.
        constant->InitValues = std::make_unique<SymbolList>();
        ValueGraph graph(*this, constant);
        InitialValueWalk<ValueGraph>(graph, constant->ValueIndex).Build(constant);
    }
}
