#pragma once

#include "readers/libraries/AnsiText.h"
#include "readers/libraries/ConstValueRecord.h"
#include "readers/libraries/CorruptLibraryError.h"
#include "readers/libraries/LibraryRecordCodes.h"
#include "readers/libraries/LibraryRules.h"
#include "readers/libraries/SymbolStore.h"
#include "readers/libraries/SymbolTexts.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

class LibraryFile;

// What the enhanced and the classic library reader share: loading, the caller's lists, the index lists that
// records refer into (all lookups checked), the error count, the limits that keep a hostile file from
// making the reader recurse, loop or allocate without bound, the main pass, the decoding of the record
// flags, the descriptor and aggregate walks, and the building of initial values. Each reader supplies
// what its layout decides: how variables, functions and type records are read, and the format's rules.
class TLibraryReaderBase
{
public:
    virtual ~TLibraryReaderBase() = default;
    TLibraryReaderBase(const TLibraryReaderBase&) = delete;
    TLibraryReaderBase& operator=(const TLibraryReaderBase&) = delete;

    // The reader appends to these lists only through their virtual addObject; they stay the caller's.
    void SetOutputLists(SymbolStringList* variables, SymbolStringList* types, SymbolStringList* functions);

    // 0 when the file was loaded and read (whatever ErrorCount is); 1 when an output list is unset, the file
    // cannot be loaded, or its records are too inconsistent to read on (what was listed until then stays).
    int LoadFromFile(const QString& fileName, bool clearVarAddresses);
    // The same over a file's bytes already in memory.
    int LoadFromData(const QByteArray& data, bool clearVarAddresses);
    void Clear();
    int LoadQclFile(const QString& fileName, uint8_t mode);

    // Why the last load gave 1; empty after a successful load.
    const QString& errorString() const { return m_errorString; }

    SymbolStore* SymbolOwner;
    SymbolStringList* Variables = nullptr;
    SymbolStringList* Types = nullptr;
    SymbolStringList* Functions = nullptr;
    // Public constants whose type is not scalar; their initial values are built after the main pass.
    SymbolStringList AggregateConstants;
    // Variables, constants and functions of the main pass in order; owner indexes point into it.
    SymbolList SymbolIndex;
    // One symbol per extern record; record index -1, -2, ... names entry 0, 1, ...
    SymbolList ExternSymbols;
    QStringList StringTableCopy;
    std::unordered_map<int32_t, TSymbol*> AggregatesById;
    int32_t ErrorCount = 0;
    QStringList SourceFiles;
    QStringList IncludeFiles;

protected:
    // The fields of a record the shared walks read. Addresses are taken as 32-bit signed numbers: there
    // they are ids and bounds, not addresses.
    struct RecordLinks
    {
        uint8_t Kind = 0;
        uint8_t TypeCode = 0;
        uint16_t Index = 0;
        int32_t Address = 0;
        int32_t Owner = 0;
    };

    // Which locals get automatic storage: every variable, or only variables without an address.
    enum class AutomaticLocals { Always, WithoutAddress };

    class NestingGuard
    {
    public:
        explicit NestingGuard(TLibraryReaderBase& reader);
        ~NestingGuard()
        {
            if (m_ok)
                --m_reader.m_nesting;
        }
        // False when nested too deeply; the error is counted and the caller gives up on this branch.
        bool ok() const { return m_ok; }

    private:
        TLibraryReaderBase& m_reader;
        bool m_ok;
    };

    // file is the reader's own file model, a member of the derived reader.
    TLibraryReaderBase(SymbolStore* symbolOwner, LibraryFile& file);

    // What each reader supplies.
    virtual void ClearFormatState() { }
    virtual int64_t RecordCount() const = 0;
    virtual int64_t ExternCount() const = 0;
    // The record at i; an index outside the records throws.
    virtual RecordLinks LinksAt(int64_t i) = 0;
    virtual void MarkConsumed(int64_t i) = 0;
    // File names, definition positions and externs, before the main pass.
    virtual void PrepareRecords() = 0;
    virtual TSymbol* ReadVariable(int64_t& i) = 0;
    virtual TSymbol* ReadFunction(int64_t& i) = 0;
    virtual TSymbol* ReadType(int64_t& i) = 0;
    virtual TSymbol* ReadBitField(int64_t i) = 0;
    // A record kind of the main pass that only one format has.
    virtual void ReadOtherRecord(uint8_t /*kind*/, int64_t /*i*/) { }
    // A descriptor that one format reads in its own way; true when it did.
    virtual bool ReadOwnDescriptor(int64_t& /*i*/, TSymbol* /*s*/, const RecordLinks& /*d*/) { return false; }
    // Whether an sbit variable's descriptor gives its bit position.
    virtual bool ReadsBitDescriptors() const { return true; }
    // Whether clearing variable addresses clears one in this memory space.
    virtual bool ClearsAddressInSpace(uint8_t /*space*/) const { return true; }
    // Whether initial values of structs get padding elements before aligned members.
    virtual bool PadsStructs() const = 0;

    void ClearState();
    // Symbol and work limits of one load, scaled to the numbers of records in the file.
    void StartBudget(uint64_t symbolRecords, uint64_t externRecords, uint64_t constValueRecords);
    [[noreturn]] void Fail(const char* what) const;
    int Failed(const QString& message);

    // A new symbol, owned by SymbolOwner; throws when the load has made more symbols than its file can justify.
    TSymbol* NewSymbol();
    void SpendWork(uint64_t amount = LibraryRules::WorkPerTurn);
    void CountError() { ++ErrorCount; }

    const QString& SourceFile(int64_t index) const;
    TSymbol* SymbolAt(int64_t index) const;
    TSymbol* ExternAt(int64_t index) const;
    // index >= 0: SymbolIndex entry; negative: extern -1-index.
    TSymbol* SymbolOrExtern(int64_t index) const;
    TSymbol* FindFunctionTypeById(int32_t id) const;

    // SourceFiles: the names of the first run of source-file records; IncludeFiles: the include-file
    // records right after it, each once. Also notes where each aggregate (and, with indexTypedefs,
    // each typedef) is defined.
    template <typename Records> void ReadFileNames(const Records& symbols, bool indexTypedefs);
    // One extern symbol per extern record.
    template <typename Externs> void ReadExterns(const Externs& externs);
    // The fields every symbol takes from its record.
    template <typename Record> void CommonFields(TSymbol* s, const Record& r);
    // The symbol of a function's first record, with its address as the format reads it.
    template <typename Record> TSymbol* ReadFunctionHead(const Record& head, int64_t address);
    // Volatile, const and public of a type record.
    void ReadTypeFlags(TSymbol* s, uint32_t flags);
    // Owner, flags and scope of a variable, constant or parameter record. True when the owner was found
    // by its function-type id: the record's variable is then a parameter of a function type, not listed.
    bool ReadVariableFlags(TSymbol* s, uint32_t flags, int32_t owner, AutomaticLocals locals);
    // A constant's value: a scalar takes it inline (eight bytes when the format keeps them), any other public
    // constant has it built after the pass.
    void ReadConstantValue(TSymbol* s, int32_t valueIndex, bool eightByteValues);
    // What an indirect variable becomes: a pointer to its type (to an array's elements).
    void FinishVariable(TSymbol* s);
    // A function type at s: its id, its return type from the next record, then its parameters.
    void ReadFunctionType(int64_t& i, TSymbol* s, int32_t id, uint32_t parameterCount);
    void ReadFunctionParameters(int64_t& i, uint32_t count);
    void ReadDescriptor(int64_t& i, TSymbol* s);
    TSymbol* ReadAggregate(int64_t& i);
    // A bit-field record of a bit-field group.
    template <typename Record> TSymbol* BitFieldFrom(const Record& r);
    // First record of the kind with this id (Address for aggregates, Owner for typedefs), searched from
    // `from` to the end and then from the start; -1 for none.
    int64_t FindDefinition(uint8_t kind, int32_t id, int64_t from);

private:
    class ValueGraph;

    int ReadLoadedFile(bool clearVarAddresses);
    void MainPass(bool clearVarAddresses);

    // Builds InitValues of every symbol in AggregateConstants from the constant-value records.
    void BuildInitialValues();

    LibraryFile& m_file;
    int m_nesting = 0;
    uint64_t m_symbolsLeft = 0;
    uint64_t m_workLeft = 0;
    QSet<QString> m_includeKeys;
    // Positions of the aggregate and typedef definition records by id, so that looking one up does not
    // scan the whole file each time.
    std::unordered_map<int32_t, std::vector<int64_t>> m_aggregatePositions;
    std::unordered_map<int32_t, std::vector<int64_t>> m_typedefPositions;
    QString m_errorString;
};

template <typename Records> void TLibraryReaderBase::ReadFileNames(const Records& symbols, bool indexTypedefs)
{
    size_t i = 0;
    while (i < symbols.size() && symbols[i].Kind != RecordKind::SourceFile)
        ++i;
    for (; i < symbols.size() && symbols[i].Kind == RecordKind::SourceFile; ++i)
        SourceFiles.append(ansiToQString(symbols[i].Name));
    for (; i < symbols.size() && symbols[i].Kind == RecordKind::IncludeFile; ++i) {
        const QString name = ansiToQString(symbols[i].Name);
        const QString key = name.toUpper();
        if (!m_includeKeys.contains(key)) {
            m_includeKeys.insert(key);
            IncludeFiles.append(name);
        }
    }

    for (size_t k = 0; k < symbols.size(); ++k) {
        if (symbols[k].Kind == RecordKind::Aggregate)
            m_aggregatePositions[int32_t(symbols[k].Address)].push_back(int64_t(k));
        else if (indexTypedefs && symbols[k].Kind == RecordKind::TypedefDefinition)
            m_typedefPositions[symbols[k].Owner].push_back(int64_t(k));
    }
}

template <typename Externs> void TLibraryReaderBase::ReadExterns(const Externs& externs)
{
    for (const auto& r : externs) {
        TSymbol* s = NewSymbol();
        s->Name = ansiToQString(r.Name);
        if (!r.Text2.empty())
            s->Text2 = ansiToQString(r.Text2);
        s->TypeCode = TypeFromFileCode(r.TypeCode);
        SetSymbolBaseType(s);
        s->Size = int32_t(r.Size);
        s->FileName = SourceFile(r.FileIndex);
        s->StorageClass = StorageClass::Extern;
        ExternSymbols.push_back(s);
    }
}

template <typename Record> void TLibraryReaderBase::CommonFields(TSymbol* s, const Record& r)
{
    s->Name = ansiToQString(r.Name);
    if (!r.Text2.empty())
        s->Text2 = ansiToQString(r.Text2);
    s->TypeCode = TypeFromFileCode(r.TypeCode);
    s->MemorySpace = r.Space & 0x0F;
    s->Extra1 = r.Extra1;
    s->Extra2 = r.Extra2;
}

template <typename Record> TSymbol* TLibraryReaderBase::ReadFunctionHead(const Record& head, int64_t address)
{
    TSymbol* s = NewSymbol();
    s->FuncContent = std::make_unique<TFuncContent>();
    s->SetSymbolClass(SymbolClass::Function);
    CommonFields(s, head);
    s->FileName = SourceFile(head.Index);
    s->Address = address;
    if (head.Owner >= 0)
        s->Owner = SymbolAt(head.Owner);
    if (head.Flags & SymbolFlag::Static)
        s->StorageClass = StorageClass::Static;
    if (head.Flags & SymbolFlag::Public)
        s->IsPublic = true;
    return s;
}

template <typename Record> TSymbol* TLibraryReaderBase::BitFieldFrom(const Record& r)
{
    if (r.Kind != RecordKind::Descriptor)
        CountError();
    TSymbol* bit = NewSymbol();
    bit->BitPos = r.TypeCode;
    bit->BitWidth = r.Alignment;
    bit->Size = int32_t(r.Size);
    bit->Name = ansiToQString(r.Name);
    if (!r.Text2.empty())
        bit->Text2 = ansiToQString(r.Text2);
    bit->BaseClass = BaseClass::BitField;
    return bit;
}

// The record access of one format's reader over its file model.
template <typename FileModel> class LibraryRecordReader : public TLibraryReaderBase
{
public:
    FileModel File;

protected:
    using Record = typename decltype(FileModel::Symbols)::value_type;

    LibraryRecordReader(SymbolStore* symbolOwner, int32_t generation)
        : TLibraryReaderBase(symbolOwner, File)
        , File(generation)
    { }

    Record& RecordAt(int64_t i)
    {
        if (i < 0 || uint64_t(i) >= File.Symbols.size())
            Fail(LibraryFault::RecordIndex);
        return File.Symbols[size_t(i)];
    }

    int64_t RecordCount() const override { return int64_t(File.Symbols.size()); }
    int64_t ExternCount() const override { return int64_t(File.Externs.size()); }
    RecordLinks LinksAt(int64_t i) override
    {
        const Record& r = RecordAt(i);
        return { r.Kind, r.TypeCode, r.Index, int32_t(r.Address), r.Owner };
    }
    void MarkConsumed(int64_t i) override { RecordAt(i).Kind = RecordKind::Consumed; }
};
