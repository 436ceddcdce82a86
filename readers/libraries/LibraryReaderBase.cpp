#include "readers/libraries/LibraryReaderBase.h"

#include "readers/libraries/CorruptLibraryError.h"

TLibraryReaderBase::NestingGuard::NestingGuard(TLibraryReaderBase& reader)
    : m_reader(reader)
    , m_ok(++reader.m_nesting <= MaxNesting)
{
    if (!m_ok)
        m_reader.CountError();
}

TLibraryReaderBase::TLibraryReaderBase(SymbolStore* symbolOwner)
    : SymbolOwner(symbolOwner)
{ }

void TLibraryReaderBase::SetOutputLists(
    SymbolStringList* variables, SymbolStringList* types, SymbolStringList* functions)
{
    Variables = variables;
    Types = types;
    Functions = functions;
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
    m_constValues = {};
    m_nesting = 0;
    m_symbolsLeft = 0;
    m_workLeft = 0;
    m_errorString.clear();
}

void TLibraryReaderBase::StartBudget(uint64_t symbolRecords, uint64_t externRecords, uint64_t constValueRecords)
{
    // Real libraries stay far below these: every record yields about one symbol, and an initialised
    // aggregate a few value elements per constant-value record.
    m_symbolsLeft = 2 * (symbolRecords + externRecords) + 8 * constValueRecords + 65536;
    m_workLeft = 64 * (symbolRecords + externRecords + constValueRecords) + (1u << 20);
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
    if (m_symbolsLeft == 0)
        Fail("the library describes more symbols than its records can hold");
    --m_symbolsLeft;
    SpendWork();
    return SymbolOwner->CreateSymbol();
}

void TLibraryReaderBase::SpendWork(uint64_t amount)
{
    if (m_workLeft < amount)
        Fail("the library's records refer to one another without end");
    m_workLeft -= amount;
}

const QString& TLibraryReaderBase::SourceFile(int64_t index) const
{
    if (index < 0 || index >= SourceFiles.size())
        Fail("file index out of range");
    return SourceFiles.at(qsizetype(index));
}

TSymbol* TLibraryReaderBase::SymbolAt(int64_t index) const
{
    if (index < 0 || uint64_t(index) >= SymbolIndex.size())
        Fail("symbol index out of range");
    return SymbolIndex[size_t(index)];
}

TSymbol* TLibraryReaderBase::ExternAt(int64_t index) const
{
    if (index < 0 || uint64_t(index) >= ExternSymbols.size())
        Fail("extern index out of range");
    return ExternSymbols[size_t(index)];
}

TSymbol* TLibraryReaderBase::SymbolOrExtern(int64_t index) const
{
    return index >= 0 ? SymbolAt(index) : ExternAt(-1 - index);
}

TSymbol* TLibraryReaderBase::FindFunctionTypeById(int32_t id) const
{
    if (id >= 0)
        return nullptr;
    return SymbolOwner->LastWithTypeId(id);
}

void TLibraryReaderBase::AddIncludeFile(const QString& name)
{
    const QString key = name.toUpper();
    if (m_includeKeys.contains(key))
        return;
    m_includeKeys.insert(key);
    IncludeFiles.append(name);
}

const ConstValueRecord& TLibraryReaderBase::ConstValueAt(int64_t index) const
{
    if (index < 0 || uint64_t(index) >= m_constValues.size())
        Fail("constant-value index out of range");
    return m_constValues[size_t(index)];
}

void TLibraryReaderBase::BuildInitialValues(std::span<const ConstValueRecord> constValues, bool padStructs)
{
    m_constValues = constValues;
    m_padStructs = padStructs;
    for (const auto& entry : AggregateConstants.entries()) {
        TSymbol* constant = entry.object;
        constant->InitValues = std::make_unique<SymbolList>();
        InitCursor c;
        c.constant = constant;
        c.valueIndex = constant->ValueIndex;
        BuildInitValue(constant, c);
    }
}

void TLibraryReaderBase::BuildInitValue(TSymbol* node, InitCursor& c)
{
    if (ErrorCount > 0 || !node)
        return;
    NestingGuard guard(*this);
    if (!guard.ok())
        return;
    SpendWork();

    if (node->TypeCode == TypeCode::Array) {
        if (!node->ArrayContent) {
            BuildInitValue(node->Target, c);
            return;
        }
        for (int64_t k = node->ArrayContent->Low; k <= node->ArrayContent->High && ErrorCount == 0; ++k) {
            SpendWork();
            BuildInitValue(node->Target, c);
        }
        return;
    }
    if (node->TypeCode == TypeCode::Struct) {
        if (!node->Members) {
            BuildInitValue(node->Target, c);
            return;
        }
        for (TSymbol* member : *node->Members) {
            if (ErrorCount > 0)
                return;
            if (m_padStructs && member->Alignment > 1) {
                const int64_t rest = ((c.offset % member->Alignment) + member->Alignment) % member->Alignment;
                if (rest != 0) {
                    TSymbol* padding = NewSymbol();
                    padding->Size = int32_t(member->Alignment - rest);
                    BuildLeaf(padding, c);
                }
            }
            BuildInitValue(member, c);
        }
        return;
    }
    BuildLeaf(node, c);
}

void TLibraryReaderBase::BuildLeaf(TSymbol* leaf, InitCursor& c)
{
    std::array<uint8_t, 8> bytes {};
    TSymbol* pointerElement = FillInitBytes(leaf->Size, bytes, c);
    if (ErrorCount == 0) {
        if (pointerElement) {
            c.constant->InitValues->push_back(pointerElement);
        } else {
            TSymbol* v = NewSymbol();
            v->SetSymbolClass(SymbolClass::ValueElement);
            v->Size = leaf->Size;
            v->TypeCode = leaf->TypeCode == TypeCode::Pointer ? IntegerTypeForSize(leaf->Size) : leaf->TypeCode;
            v->Value = bytes;
            if (leaf->Size > 0 && leaf->Size < 8 && IsSignedType(leaf) && (bytes[size_t(leaf->Size - 1)] & 0x80)) {
                for (size_t k = size_t(leaf->Size); k < 8; ++k)
                    v->Value[k] = 0xFF;
            }
            c.constant->InitValues->push_back(v);
        }
    }
    c.offset += leaf->Size;
}

TSymbol* TLibraryReaderBase::FillInitBytes(int64_t size, std::array<uint8_t, 8>& bytes, InitCursor& c)
{
    int64_t filled = 0;
    auto put = [&](uint8_t b) {
        if (filled < int64_t(bytes.size()))
            bytes[size_t(filled)] = b;
        ++filled;
    };
    while (filled < size) {
        if (c.valueIndex < 0 || uint64_t(c.valueIndex) >= m_constValues.size())
            return nullptr;
        SpendWork();
        const ConstValueRecord& rec = m_constValues[size_t(c.valueIndex)];
        switch (rec.Kind) {
        case ConstValueKind::Bytes4:
        case ConstValueKind::BytesN: {
            // A kind 19 record holds its own byte count in its last data byte; more than four cannot be there.
            const int n = rec.Kind == ConstValueKind::Bytes4 ? 4 : std::min<int>(rec.Data[3], 4);
            while (c.cursor <= n && filled < size)
                put(rec.Data[size_t(c.cursor++ - 1)]);
            if (c.cursor > n) {
                c.cursor = 1;
                ++c.valueIndex;
            }
            break;
        }
        case ConstValueKind::SymbolAddress: {
            const ConstValueRecord& next = ConstValueAt(c.valueIndex + 1);
            TSymbol* target = SymbolOrExtern(static_cast<int32_t>(rec.dataU32()));
            TSymbol* element = NewSymbol();
            element->SetSymbolClass(SymbolClass::ValueElement);
            element->TypeCode = TypeCode::Pointer;
            element->IsPointer = true;
            element->Size = next.Kind;
            element->Target = target;
            c.valueIndex += 2;
            return element;
        }
        case ConstValueKind::CopiedBytes: {
            const ConstValueRecord& next = ConstValueAt(c.valueIndex + 1);
            const TSymbol* source = SymbolOrExtern(static_cast<int32_t>(rec.dataU32()));
            const uint64_t offset = next.dataU32();
            for (uint64_t k = 0; k < next.Kind && filled < size; ++k)
                put(offset + k < source->Value.size() ? source->Value[size_t(offset + k)] : 0);
            c.valueIndex += 2;
            break;
        }
        default:
            return nullptr;
        }
    }
    return nullptr;
}
