#pragma once

#include "readers/libraries/AnsiText.h"
#include "readers/libraries/CorruptLibraryError.h"
#include "readers/libraries/EnhancedQclFormat.h"
#include "readers/libraries/LibraryFile.h"
#include "readers/libraries/LibraryRecordCodes.h"
#include "readers/libraries/LibraryRules.h"
#include "readers/libraries/PublicNameScan.h"
#include "readers/libraries/QclFormat.h"
#include "readers/libraries/ScanBytes.h"
#include "readers/libraries/Symbol.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>

// The walk of the public-name scan, in three parts: the reading of records (NameWalkRecords.cpp), the main
// pass with its fast path for plain variables (NameWalkPass.cpp), and the slow path that follows the
// reader's rules record by record (NameWalkTypes.cpp).
namespace NameScan {

using namespace ScanBytes;

struct ClassicLayout
{
    static constexpr bool Enhanced = false;
    static constexpr uint64_t MagicSize = sizeof qcl::MagicLibrary;
    static constexpr uint64_t HeaderSize = qcl::HeaderSize;
    static constexpr uint64_t SymbolFixedSize = qcl::SymbolFixedSize;
    static constexpr uint64_t ExternFixedSize = qcl::ExternFixedSize;
    // A function is its first record, a second one, and a third that is its return type.
    static constexpr int64_t ReturnTypeRecord = 2;
    static constexpr const char* NotThisFormat = LoadFault::NotClassic;

    static bool magicMatches(const uint8_t* m)
    {
        return LibraryRules::MagicMatches(m, qcl::MagicLibrary, qcl::MagicDebug, LoadMode::Symbols);
    }
    static bool versionAccepted(int32_t version) { return version != 0; }
    static int32_t sizeOf(const uint8_t* p) { return le16(p + qcl::SizeField); }
    static int32_t alignmentOf(const uint8_t* p, int32_t)
    {
        return p[SymbolField::Alignment] == qcl::NoAlignment ? -1 : p[SymbolField::Alignment];
    }
    static uint32_t externFileIndex(const uint8_t* p) { return le16(p + qcl::ExternFileIndexField); }
};

struct EnhancedLayout
{
    static constexpr bool Enhanced = true;
    static constexpr uint64_t MagicSize = sizeof eqcl::MagicLibrary;
    static constexpr uint64_t HeaderSize = eqcl::HeaderSize;
    static constexpr uint64_t SymbolFixedSize = eqcl::SymbolFixedSize;
    static constexpr uint64_t ExternFixedSize = eqcl::ExternFixedSize;
    // A function is four records: its first, a second, a third, then its return type.
    static constexpr int64_t ReturnTypeRecord = 3;
    static constexpr const char* NotThisFormat = LoadFault::NotEnhanced;

    static bool magicMatches(const uint8_t* m)
    {
        return LibraryRules::MagicMatches(m, eqcl::MagicLibrary, eqcl::MagicDebug, LoadMode::Symbols);
    }
    static bool versionAccepted(int32_t version) { return version >= eqcl::MinVersion; }
    static int32_t sizeOf(const uint8_t* p) { return int32_t(le32(p + eqcl::SizeField)); }
    static int32_t alignmentOf(const uint8_t* p, int32_t version)
    {
        if (version >= eqcl::Alignment16Version) {
            const uint16_t a = le16(p + eqcl::Alignment16Field);
            return a == eqcl::NoAlignment16 ? -1 : a;
        }
        return p[SymbolField::Alignment] == eqcl::NoAlignment8 ? -1 : p[SymbolField::Alignment];
    }
    static uint32_t externFileIndex(const uint8_t* p) { return le32(p + eqcl::ExternFileIndexField); }
};

// A symbol record read in place, with the kind the main pass sees (consumed records read as such).
struct RecordView
{
    const uint8_t* p;
    uint8_t kind;

    uint32_t flags() const { return le32(p + SymbolField::Flags); }
    uint8_t storedTypeCode() const { return p[SymbolField::TypeCode]; }
    uint8_t typeCode() const { return TypeFromFileCode(storedTypeCode()); }
    uint16_t index() const { return le16(p + SymbolField::Index); }
    int32_t address() const { return int32_t(le32(p + SymbolField::Address)); }
    int32_t owner() const { return int32_t(le32(p + SymbolField::Owner)); }
};

// A plain variable taken by the main pass: its turn and its symbol.
constexpr uint64_t TakeWork = LibraryRules::WorkPerTurn + LibraryRules::WorkPerSymbol;

// Thrown inside a walk where the file model would not load the file (NameWalk::m_loadError says why), and
// where the reader's extern symbols name source files the file does not have; the reader would then list
// nothing.
struct LoadFailed
{
};
struct ExternsRejected
{
};
// Thrown where the walk went on with the number of constant values the header gives, and the file has
// another: the walk must be made again, counting them first.
struct ConstValuesMisjudged
{
};

// One file's walk. Its rules are those of TLibraryReaderBase and the format's reader, function by function
// (ReadVariable, ReadFunction, ReadType, ReadDescriptor, ReadAggregate, ...), keeping of each symbol only what
// decides which records are read next; a change to a reader's rules is a change here too, and the equality
// tests and fuzz targets compare the two.
//
// The reader loads the whole file before its main pass; the walk reads records a few at a time ahead of the
// main pass, a few blocks where it finds them on chains, so that they are still in the processor's cache when
// the main pass gets to them. What the reader knows from the whole file at the start, the walk learns by
// reading on where it first matters: the load failing anywhere (which lists nothing, so what was matched is
// taken back), the externs' file names, the number of constant values, definitions searched by id, and the
// symbol and work budgets, which are checked against a bound below them that grows with the records read and
// are settled once the whole file is read.
template <typename Layout> class NameWalk
{
public:
    // countConstValuesFirst: read the whole file where a constant is first read, instead of taking the number
    // of constant values from the header.
    NameWalk(
        PublicNameScan& scan, const QByteArray& data, NameQuery& query, QStringList* listed, bool countConstValuesFirst)
        : m_scan(scan)
        , m_records(scan.m_records)
        , m_data(reinterpret_cast<const uint8_t*>(data.constData()))
        , m_size(uint64_t(data.size()))
        , m_query(query)
        , m_listed(listed)
        , m_countConstValuesFirst(countConstValuesFirst)
    { }

    // The reader's result for the file; its reason for a failure goes to the scan.
    int Run();

private:
    class Nesting
    {
    public:
        explicit Nesting(NameWalk& walk)
            : m_walk(walk)
            , m_ok(LibraryRules::EnterNesting(walk.m_nesting))
        {
            if (!m_ok)
                walk.CountError();
        }
        ~Nesting()
        {
            if (m_ok)
                --m_walk.m_nesting;
        }
        bool ok() const { return m_ok; }

    private:
        NameWalk& m_walk;
        bool m_ok;
    };

    [[noreturn]] static void Fail(const char* what) { throw CorruptLibraryError(what); }
    [[noreturn]] void LoadFails(const QString& why)
    {
        m_loadError = why;
        throw LoadFailed {};
    }

    // The file model's load, in pieces: the header and general information first, each symbol record when
    // it is first needed, the rest at the end or where the walk needs the whole file.
    void ReadHead();
    // Reads on from the last symbol record read; false when there was none left.
    bool ParseNextSymbols();
    // Reads the symbol record at pos in data (size bytes; fastEnd as FastEnd gives), inBatch its place in the
    // batch being read: its place and kind; false when the file ends inside it. RunKnown: the run of
    // source-file records is over. Guessing: the record is guessed to be guessedLength bytes long.
    template <bool RunKnown, bool Guessing>
    bool ReadRecord(const uint8_t* data, uint64_t size, uint64_t fastEnd, uint64_t& pos, size_t inBatch,
        PublicNameScan::RecordPlace& place, uint8_t& kind, uint32_t guessedLength);
    // Below this position, a record's fixed part and the window of its texts are there to read.
    uint64_t FastEnd() const
    {
        constexpr uint64_t FastRoom = Layout::SymbolFixedSize + TextsWindow;
        return m_size >= FastRoom ? m_size - FastRoom + 1 : 0;
    }
    // Room for the records FindRecords finds at a time.
    static constexpr size_t FoundRoom = 512;
    // Finds the records from position from on, a block of them, into out (room for FoundRoom); gives how many,
    // with end where the last one ends. None where the first one starts too near the end of the data to read
    // its window, or the data ends inside it: the walk reads such records itself.
    size_t FindRecords(uint64_t from, PublicNameScan::RecordPlace* out, uint64_t& end) const;
    // Reads records into out (room for room of them) as FindRecords finds them; gives how many.
    template <bool RunKnown> size_t ReadFound(PublicNameScan::RecordPlace* out, size_t room);
    // A position in data from from on, below limit, where a record likely starts; from where none is seen.
    uint64_t LikelyRecordStart(uint64_t from, uint64_t limit) const;
    // What the file model keeps of a record besides its place; inBatch as for ReadRecord.
    template <bool RunKnown> void NoteRecord(const uint8_t* fixed, uint8_t kind, size_t inBatch);
    // The length guessed for the record whose place is out[i] with the period given (i may be below 0: out is
    // inside the table).
    template <bool Guessing>
    static uint32_t GuessedLength(const PublicNameScan::RecordPlace* out, ptrdiff_t i, ptrdiff_t period)
    {
        if (!Guessing)
            return 0;
        return out[i + 1 - period].offset - out[i - period].offset;
    }
    // Chooses the period of the guess from the records read last.
    void TuneGuess();
    // Reads records into out from out[read] up to out[count - 1]; gives how many out holds then.
    template <bool RunKnown, bool Guessing>
    size_t ReadBatch(PublicNameScan::RecordPlace* out, size_t read, size_t count);
    // Reads up to count records into out with guessed lengths, the first at position first, while the lane stays
    // open, the main pass taking the plain variables among them; gives how many were read. RunKnown: as for
    // ReadRecord.
    template <bool RunKnown> size_t ParseInLane(PublicNameScan::RecordPlace* out, int64_t first, size_t count);
    void NoteSourceFileRun(uint8_t kind);
    void FinishLoad();
    // The number of constant values where a constant is read. Files end their sections where their header
    // says, so the count follows from the header without reading on; where it does not, FinishLoad finds out
    // and has the walk made again.
    uint64_t ConstValuesForConstant();
    uint32_t U32At(uint64_t at) const;
    bool HasRecord(int64_t i)
    {
        while (uint64_t(i) >= m_records.size()) {
            if (!ParseNextSymbols())
                return false;
        }
        return true;
    }
    uint8_t KindAt(int64_t i) const
    {
        if (!m_scan.m_consumed.empty() && m_scan.m_consumed.contains(i))
            return RecordKind::Consumed;
        return m_data[m_records[size_t(i)].offset + SymbolField::Kind];
    }
    void CheckRecord(int64_t i)
    {
        if (i < 0 || !HasRecord(i))
            Fail(LibraryFault::RecordIndex);
    }
    RecordView RecordAt(int64_t i)
    {
        CheckRecord(i);
        return { m_data + m_records[size_t(i)].offset, KindAt(i) };
    }

    // Below the bounds no budget of the reader can run out; at a bound the rest of the file is read and the
    // bounds become the budgets.
    void NewSymbol()
    {
        if (m_symbolsMade >= m_symbolBound) {
            FinishLoad();
            if (m_symbolsMade >= m_symbolBound)
                Fail(LibraryFault::TooManySymbols);
        }
        ++m_symbolsMade;
        SpendWork(LibraryRules::WorkPerSymbol);
    }
    void SpendWork(uint64_t amount = LibraryRules::WorkPerTurn)
    {
        if (m_workDone + amount > m_workBound) {
            FinishLoad();
            if (m_workDone + amount > m_workBound)
                Fail(LibraryFault::EndlessReferences);
        }
        m_workDone += amount;
    }

    void CheckSourceFile(int64_t index)
    {
        // The run of source-file records only grows while it is read.
        if (index >= 0 && uint64_t(index) < m_sourceFiles)
            return;
        while (!m_sourceFilesKnown && ParseNextSymbols()) { }
        if (index < 0 || uint64_t(index) >= m_sourceFiles)
            Fail(LibraryFault::FileIndex);
    }
    void CheckSymbol(int64_t index) const
    {
        if (index < 0 || uint64_t(index) >= m_symbolIndexCount)
            Fail(LibraryFault::SymbolIndex);
    }
    void CheckExtern(int64_t index)
    {
        FinishLoad();
        if (index < 0 || uint64_t(index) >= m_externs)
            Fail(LibraryFault::ExternIndex);
    }

    void MainPass();
    // Variable records that no rule but the bit descriptor makes ReadVariable read on from, by far the
    // most: one alone, or one with its bit descriptor after it.
    enum class Plain { No, Alone, WithBitDescriptor };
    static Plain PlainVariable(const uint8_t* p, uint64_t sourceFiles, bool bitDescriptors);
    // Whether the main pass does nothing with a record of this kind but spend its turn.
    static bool PassedOver(uint8_t kind)
    {
        constexpr uint32_t Read = 1u << RecordKind::Variable | 1u << RecordKind::Function | 1u << RecordKind::Aggregate
            | 1u << RecordKind::Constant | 1u << RecordKind::TypedefDefinition
            | (Layout::Enhanced ? 1u << RecordKind::UsesGlobal : 0u);
        return kind >= 32 || !((Read >> kind) & 1);
    }
    // Whether a bit variable's descriptor is read after it.
    bool BitDescriptorsRead() const { return Layout::Enhanced || m_version >= qcl::SbitDescriptorVersion; }
    // ReadVariable for such a record: true, with i past what was read, when the record at i is one;
    // otherwise nothing is done.
    bool ReadPlainVariable(int64_t& i, bool& isPublic);
    // The main pass over the run of such records from i, among those read so far; gives where it stopped.
    int64_t ReadPlainRun(int64_t i);
    // The reader's errors in a plain variable: an owner beyond the symbol index (indexed entries so far), a bit
    // descriptor of another kind.
    void NoteOwner(const uint8_t* p, uint64_t indexed)
    {
        const auto owner = int32_t(le32(p + SymbolField::Owner));
        if (owner >= 0 && uint64_t(owner) >= indexed)
            CountError();
    }
    void NoteBitDescriptor(uint8_t kind)
    {
        if (kind != RecordKind::Descriptor && kind != RecordKind::Descriptor2)
            CountError();
    }
    void List(int64_t i);
    [[gnu::always_inline]] void List(PublicNameScan::RecordPlace place) { List(m_data, m_size, place); }
    // The same with the file's bytes as a loop keeps them.
    void List(const uint8_t* data, uint64_t size, PublicNameScan::RecordPlace place);
    void AppendListed(const char* name, uint32_t length);
    // Whether the variable record's symbol is the reader's result, and whether it is public.
    std::pair<bool, bool> ReadVariable(int64_t& i);
    void ReadFunction(int64_t& i);
    // The node of the reader's result; -1 for none.
    int32_t ReadType(int64_t& i);
    void ReadFunctionType(int64_t& i, int32_t node, int32_t id, uint32_t parameterCount);
    void ReadFunctionParameters(int64_t& i, uint32_t count);
    void ReadDescriptor(int64_t& i, int32_t node);
    int32_t ReadAggregate(int64_t& i);
    // What an indirect variable becomes, as FinishVariable.
    void FinishVariable(int32_t node, bool indirect);
    int32_t NewNode(const RecordView& r);
    int32_t NewNode(uint8_t typeCode, int32_t size, int32_t alignment);
    PublicNameScan::TypeNode& Node(int32_t node) { return m_scan.m_nodes[size_t(node)]; }
    // Whether the owner of a parameter or local (an entry of the symbol index, or none: -1) has function content.
    bool HasFunctionContent(int64_t entry) const
    {
        return entry >= 0 && m_scan.m_functionEntries.contains(uint64_t(entry));
    }
    void CountError() { m_errors = true; }
    // The reader's BuildInitialValues, where its error count is 0.
    void BuildInitialValues();
    class ValueGraph;
    void AddUsedGlobal(int64_t i);
    int64_t FindDefinition(PublicNameScan::DefinitionIndex& definitions, uint8_t kind, int32_t id, int64_t from);

    PublicNameScan& m_scan;
    PublicNameScan::RecordTable& m_records;
    const uint8_t* m_data;
    uint64_t m_size;
    NameQuery& m_query;
    QStringList* m_listed;
    bool m_countConstValuesFirst;
    QString m_loadError;

    uint64_t m_pos = 0;
    uint32_t m_generalInfoEnd = 0;
    uint32_t m_symbolsEnd = 0;
    uint32_t m_externsEnd = 0;
    uint32_t m_constValuesEnd = 0;
    int32_t m_version = 0;
    bool m_loaded = false;
    bool m_sourceFilesSeen = false;
    bool m_sourceFilesKnown = false;
    uint64_t m_sourceFiles = 0;
    uint64_t m_externs = 0;
    uint64_t m_constValues = 0;
    // The count taken from the header, once used.
    std::optional<uint64_t> m_assumedConstValues;

    uint64_t m_symbolIndexCount = 0;
    uint64_t m_symbolsMade = 0;
    uint64_t m_workDone = 0;
    uint64_t m_symbolBound = LibraryRules::BaseSymbols;
    uint64_t m_workBound = LibraryRules::BaseWork;
    int m_nesting = 0;
    // The lane, open only while lengths are guessed: while open, the main pass is at m_laneNext, the next record to be
    // read (or, pending, the bit variable before it), and takes plain variables as they are read.
    bool m_laneOpen = false;
    bool m_lanePending = false;
    int64_t m_laneNext = 0;
    // The file ended inside a record the lane read.
    bool m_cut = false;
    // Where each record ends is found from where the one before ends, so finding the ends is a chain that
    // waits on every record's bytes. Device definitions repeat a pattern of records (a register, then each
    // of its bits and their descriptors) with the same lengths, so the walk guesses that a record is as long
    // as the one m_guessPeriod records before it, and goes on from the guess where it is right (see
    // confirmed). 0: no guess; records are then found on several chains at once (FindRecords).
    ptrdiff_t m_guessPeriod = 0;
    uint32_t m_guessMisses = 0;
    // The period is looked at again once this many records are read.
    size_t m_nextTune = 0;
    // The wait, in looks' windows of records, after the next look that finds no period: it doubles with each,
    // so that a file without a pattern is not looked at all along.
    uint32_t m_guessBackoff = 8;
    // The reader's error count is above 0.
    bool m_errors = false;
    uint64_t m_constValuesStart = 0;
};

template <typename Layout>
inline auto NameWalk<Layout>::PlainVariable(const uint8_t* p, uint64_t sourceFiles, bool bitDescriptors) -> Plain
{
    constexpr uint32_t readsOn = SymbolFlag::Const | SymbolFlag::ExternOwner | SymbolFlag::Indirect
        | (Layout::Enhanced ? SymbolFlag::TypedefReference : 0);
    const RecordView r { p, RecordKind::Variable };
    const uint32_t flags = r.flags();
    const uint8_t typeCode = r.typeCode();
    const uint32_t scope = flags & SymbolFlag::ScopeMask;
    if ((flags & readsOn) || scope == SymbolFlag::ScopeParameter || scope == SymbolFlag::ScopeLocal
        || TypeCode::hasDescriptor(typeCode) || r.index() >= sourceFiles)
        return Plain::No;
    if (typeCode == TypeCode::Sbit && bitDescriptors)
        return Plain::WithBitDescriptor;
    return Plain::Alone;
}

template <typename Layout> [[gnu::always_inline]] inline void NameWalk<Layout>::List(int64_t i)
{
    List(m_records[size_t(i)]);
}

template <typename Layout>
[[gnu::always_inline]] inline void NameWalk<Layout>::List(
    const uint8_t* data, uint64_t size, PublicNameScan::RecordPlace place)
{
    const uint64_t at = place.offset + Layout::SymbolFixedSize;
    const char* name = reinterpret_cast<const char*>(data + at);
    const uint32_t length = place.name;
    if (m_query.MayMatch(name, length))
        m_query.Match(name, length, isAscii(data + at, length, size - at));
    if (m_listed)
        AppendListed(name, length);
}

template <typename Layout> inline void NameWalk<Layout>::AppendListed(const char* name, uint32_t length)
{
    m_listed->append(ansiToQString(std::string_view(name, length)));
}

} // namespace NameScan
