#include "readers/libraries/PublicNameScan.h"

#include "model/Windows1252.h"
#include "readers/libraries/AnsiText.h"
#include "readers/libraries/CorruptLibraryError.h"
#include "readers/libraries/EnhancedQCLReader.h"
#include "readers/libraries/EnhancedQclFormat.h"
#include "readers/libraries/InitialValueWalk.h"
#include "readers/libraries/LibraryFileData.h"
#include "readers/libraries/QclFormat.h"
#include "readers/libraries/QclReader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

NameQuery::NameQuery(const QStringList& names)
{
    for (int byte = 0x80; byte < 0x100; ++byte)
        m_namesThatMayMatch[byte] = ~uint32_t(0);
    for (const QString& name : names) {
        const QString key = name.toUpper();
        const auto it = std::find(m_keys.begin(), m_keys.end(), key);
        m_keyOfName.push_back(uint32_t(it - m_keys.begin()));
        if (it != m_keys.end())
            continue;
        const auto index = uint32_t(m_keys.size());
        m_keys.push_back(key);
        const bool ascii = Windows1252::isAscii(key);
        m_asciiKeys.push_back(ascii ? key.toLatin1() : QByteArray());
        if (ascii) {
            if (size_t(key.size()) >= m_asciiKeysByLength.size()) {
                m_asciiKeysByLength.resize(size_t(key.size()) + 1);
                m_longestAsciiKey = key.size();
            }
            m_asciiKeysByLength[size_t(key.size())].push_back(index);
            if (key.size() < 64)
                m_asciiKeyLengths |= uint64_t(1) << key.size();
        }

        const auto letters = uint32_t(key.size());
        // An empty key matches the empty name, whose first readable byte is its end.
        const char16_t first = letters == 0 ? 0 : key.at(0).unicode();
        if (first >= 0x80)
            continue;
        // The lengths n of names that may upper-case to the key: n <= letters <= 2n.
        uint32_t lengths = 0;
        for (uint32_t n = (letters + 1) / 2; n <= letters && n < 32; ++n)
            lengths |= uint32_t(1) << n;
        m_namesThatMayMatch[first] |= lengths;
        if (first >= 'A' && first <= 'Z')
            m_namesThatMayMatch[first + ('a' - 'A')] |= lengths;
    }
    m_found.assign(m_keys.size(), 0);
    m_unfound = m_keys.size();
}

void NameQuery::Reset()
{
    std::fill(m_found.begin(), m_found.end(), uint8_t(0));
    m_unfound = m_keys.size();
}

int NameQuery::FoundCount() const
{
    int k = 0;
    for (uint32_t key : m_keyOfName)
        k += m_found[key];
    return k;
}

void NameQuery::MatchDecoded(const char* declared, uint32_t length)
{
    const QString upper = ansiToQString(std::string_view(declared, length)).toUpper();
    for (size_t key = 0; key < m_keys.size(); ++key) {
        if (!m_found[key] && m_keys[key] == upper) {
            m_found[key] = 1;
            --m_unfound;
        }
    }
}

namespace {

struct ClassicLayout
{
    static constexpr bool Enhanced = false;
    static constexpr uint64_t MagicSize = 3;
    static constexpr uint64_t HeaderSize = qcl::HeaderSize;
    static constexpr uint64_t SymbolFixedSize = qcl::SymbolFixedSize;
    static constexpr uint64_t ExternFixedSize = qcl::ExternFixedSize;
    // A function is its first record, a second one, and a third that is its return type.
    static constexpr int64_t ReturnTypeRecord = 2;
    static constexpr const char* NotThisFormat = LoadFault::NotClassic;

    static bool magicMatches(const uint8_t* m)
    {
        return m[0] == 'Q' && LoadMode::magicTailMatches(m[1], m[2], LoadMode::Symbols);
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
    static constexpr uint64_t MagicSize = 4;
    static constexpr uint64_t HeaderSize = eqcl::HeaderSize;
    static constexpr uint64_t SymbolFixedSize = eqcl::SymbolFixedSize;
    static constexpr uint64_t ExternFixedSize = eqcl::ExternFixedSize;
    // A function is four records: its first, a second, a third, then its return type.
    static constexpr int64_t ReturnTypeRecord = 3;
    static constexpr const char* NotThisFormat = LoadFault::NotEnhanced;

    static bool magicMatches(const uint8_t* m)
    {
        return m[0] == 'E' && m[1] == 'Q' && LoadMode::magicTailMatches(m[2], m[3], LoadMode::Symbols);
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

// Moves pos past a zero-terminated text in data (size bytes) and gives its length; false when the data ends
// first.
inline bool scanText(const uint8_t* data, uint64_t size, uint64_t& pos, uint32_t& length)
{
    constexpr uint64_t Ones = 0x0101010101010101ull;
    constexpr uint64_t Highs = 0x8080808080808080ull;
    uint64_t p = pos;
    // Eight bytes at a time: the lowest flagged byte of the zero test is the first zero.
    while (size - p >= 8) {
        uint64_t word;
        std::memcpy(&word, data + p, 8);
        const uint64_t zero = (word - Ones) & ~word & Highs;
        if (zero) {
            const unsigned at = unsigned(std::countr_zero(zero)) / 8;
            length = uint32_t(p + at - pos);
            pos = p + at + 1;
            return true;
        }
        p += 8;
    }
    for (; p < size; ++p) {
        if (data[p] == 0) {
            length = uint32_t(p - pos);
            pos = p + 1;
            return true;
        }
    }
    pos = size;
    return false;
}

// The same when only the end matters; most second texts are empty.
inline bool skipText(const uint8_t* data, uint64_t size, uint64_t& pos)
{
    if (pos < size && data[pos] == 0) {
        ++pos;
        return true;
    }
    uint32_t length = 0;
    return scanText(data, size, pos, length);
}

// A symbol or extern record's two texts at pos, the name first, where sixteen bytes are there to read at
// texts (data + pos): names are short and second texts mostly empty, so both ends are usually among them.
// False, with nothing changed, where they are not.
[[gnu::always_inline]] inline bool scanShortTexts(const uint8_t* texts, uint64_t& pos, uint32_t& nameLength)
{
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texts));
    const auto zeros = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
    // The zeros after the name's own.
    const unsigned after = zeros & (zeros - 1);
    if (after == 0) [[unlikely]]
        return false;
    nameLength = unsigned(std::countr_zero(zeros));
    pos += unsigned(std::countr_zero(after)) + 1;
    return true;
#else
    return false;
#endif
}

// The same anywhere in data (size bytes); false when the data ends first.
inline bool scanTexts(const uint8_t* data, uint64_t size, uint64_t& pos, uint32_t& nameLength)
{
    if (size - pos >= 16 && scanShortTexts(data + pos, pos, nameLength))
        return true;
    return scanText(data, size, pos, nameLength) && skipText(data, size, pos);
}

// Whether none of the length bytes at text is above 0x7F; available bytes may be read from text on, so a
// short name is tested in one look.
inline bool isAscii(const uint8_t* text, uint32_t length, uint64_t available)
{
#if defined(__SSE2__)
    if (length <= 16 && available >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
        return (unsigned(_mm_movemask_epi8(bytes)) & ((1u << length) - 1)) == 0;
    }
#endif
    return Windows1252::isAscii(QByteArrayView(text, qsizetype(length)));
}

// The guessed value where it equals the computed one. Code that goes on from the guess need not wait for the
// computation: the processor runs ahead on the predicted branch, and only a wrong guess waits. The comparison
// is hidden from the compiler, which would otherwise use either value, as they are equal.
[[gnu::always_inline]] inline uint64_t confirmed(uint64_t computed, uint64_t guessed, uint32_t& misses)
{
#if defined(__GNUC__) && defined(__x86_64__)
    asm goto("cmp %0, %1\n\tjne %l[differ]" : : "r"(computed), "r"(guessed) : "cc" : differ);
    return guessed;
differ:
#else
    if (computed == guessed)
        return guessed;
#endif
    ++misses;
    return computed;
}

constexpr int MaxNesting = 256;
constexpr uint64_t BaseSymbolBudget = 65536;
constexpr uint64_t BaseWorkBudget = 1u << 20;

// Thrown inside a walk where the file model would not load the file (NameWalk::m_loadError says why), and
// where the reader's extern symbols name source files the file does not have; the reader would then list
// nothing.
struct LoadFailed
{
};
struct ExternsRejected
{
};

static_assert(std::endian::native == std::endian::little, "the text scan reads words as little-endian");

} // namespace

// One file's walk. Its rules are those of TLibraryReaderBase and the format's reader, function by function
// (ReadVariable, ReadFunction, ReadType, ReadDescriptor, ReadAggregate, ...), keeping of each symbol only what
// decides which records are read next; a change to a reader's rules is a change here too, and the equality
// tests and fuzz targets compare the two.
//
// The reader loads the whole file before its main pass; the walk reads each record when the main pass first
// needs it, while it is still in the processor's cache. What the reader knows from the whole file at the
// start, the walk learns by reading on where it first matters: the load failing anywhere (which lists
// nothing, so what was matched is taken back), the externs' file names, the number of constant values,
// definitions searched by id, and the symbol and work budgets, which are checked against a bound below them
// that grows with the records read and are settled once the whole file is read.
template <typename Layout> class NameWalk
{
public:
    NameWalk(PublicNameScan& scan, const QByteArray& data, NameQuery& query, QStringList* listed)
        : m_scan(scan)
        , m_records(scan.m_records)
        , m_data(reinterpret_cast<const uint8_t*>(data.constData()))
        , m_size(uint64_t(data.size()))
        , m_query(query)
        , m_listed(listed)
    { }

    // The reader's result for the file; its reason for a failure goes to the scan.
    int Run();

private:
    class Nesting
    {
    public:
        explicit Nesting(NameWalk& walk)
            : m_walk(walk)
            , m_ok(++walk.m_nesting <= MaxNesting)
        {
            if (!m_ok)
                walk.CountError();
        }
        ~Nesting() { --m_walk.m_nesting; }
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
    // Reads the symbol record at pos in data (size bytes), inBatch its place in the batch being read: its place
    // and kind; false when the file ends inside it. A guessed length of 0 is no guess. Steady: the run of
    // source-file records is over and a guess is given.
    template <bool Steady>
    bool ReadRecord(const uint8_t* data, uint64_t size, uint64_t& pos, size_t inBatch,
        PublicNameScan::RecordPlace& place, uint8_t& kind, uint32_t guessedLength);
    // What the file model keeps of a record besides its place; inBatch as for ReadRecord.
    template <bool Steady> void NoteRecord(const uint8_t* fixed, uint8_t kind, size_t inBatch);
    // The length guessed for the record whose place is out[i] with the period given (i may be below 0: out is
    // inside the table); 0 when there is no guess.
    template <bool Steady = false>
    static uint32_t GuessedLength(const PublicNameScan::RecordPlace* out, ptrdiff_t i, ptrdiff_t period)
    {
        if (!Steady && period == 0)
            return 0;
        return out[i + 1 - period].offset - out[i - period].offset;
    }
    // Chooses the period of the guess from the records read last.
    void TuneGuess();
    // Reads up to count records into out, the first at position first, while the lane stays open, the main
    // pass taking the plain variables among them; gives how many were read.
    // Steady: as for ReadRecord, with the guess's period.
    template <bool Steady> size_t ParseInLane(PublicNameScan::RecordPlace* out, int64_t first, size_t count);
    void NoteSourceFileRun(uint8_t kind);
    void FinishLoad();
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
        if (!m_scan.m_consumed.empty() && m_scan.m_consumed.count(i))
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
        SpendWork();
    }
    void SpendWork()
    {
        if (m_workDone >= m_workBound) {
            FinishLoad();
            if (m_workDone >= m_workBound)
                Fail(LibraryFault::EndlessReferences);
        }
        ++m_workDone;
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
    void List(PublicNameScan::RecordPlace place) { List(m_data, m_size, place); }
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
        return entry >= 0 && m_scan.m_functionEntries.count(uint64_t(entry));
    }
    void CountError() { m_errors = true; }
    // The reader's BuildInitialValues, where its error count is 0.
    void BuildInitialValues();
    class ValueGraph;
    void AddUsedGlobal(int64_t i);
    int64_t FindDefinition(
        std::vector<std::pair<int32_t, int64_t>>& definitions, uint8_t kind, int32_t id, int64_t from, bool& sorted);

    PublicNameScan& m_scan;
    PublicNameScan::RecordTable& m_records;
    const uint8_t* m_data;
    uint64_t m_size;
    NameQuery& m_query;
    QStringList* m_listed;
    QString m_loadError;

    uint64_t m_pos = 0;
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

    uint64_t m_symbolIndexCount = 0;
    uint64_t m_symbolsMade = 0;
    uint64_t m_workDone = 0;
    uint64_t m_symbolBound = BaseSymbolBudget;
    uint64_t m_workBound = BaseWorkBudget;
    int m_nesting = 0;
    // The lane: while open, the main pass is at m_laneNext, the next record to be read (or, pending, the bit
    // variable before it), and takes plain variables as they are read.
    bool m_laneOpen = false;
    bool m_lanePending = false;
    int64_t m_laneNext = 0;
    // The file ended inside a record the lane read.
    bool m_cut = false;
    // Where each record ends is found from where the one before ends, so finding the ends is a chain that
    // waits on every record's bytes. Device definitions repeat a pattern of records (a register, then each
    // of its bits and their descriptors) with the same lengths, so the walk guesses that a record is as long
    // as the one m_guessPeriod records before it, and goes on from the guess where it is right (see
    // confirmed). 0: no guess.
    ptrdiff_t m_guessPeriod = 0;
    uint32_t m_guessMisses = 0;
    // Batches to read before looking for a period again, where none was found.
    uint32_t m_guessRetry = 0;
    // The reader's error count is above 0.
    bool m_errors = false;
    uint64_t m_constValuesStart = 0;
    bool m_aggregatesSorted = false;
    bool m_typedefsSorted = false;
};

template <typename Layout> uint32_t NameWalk<Layout>::U32At(uint64_t at) const
{
    uint8_t b[4] = {};
    if (at < m_size)
        std::memcpy(b, m_data + at, size_t(std::min<uint64_t>(4, m_size - at)));
    return le32(b);
}

template <typename Layout> void NameWalk<Layout>::ReadHead()
{
    uint8_t magic[4] = {};
    std::memcpy(magic, m_data, size_t(std::min(Layout::MagicSize, m_size)));
    if (!Layout::magicMatches(magic))
        LoadFails(QString::fromLatin1(Layout::NotThisFormat));
    m_version = int32_t(U32At(Layout::MagicSize));
    if (!Layout::versionAccepted(m_version))
        LoadFails(QString::fromLatin1(LoadFault::UnsupportedVersion).arg(m_version));
    const uint32_t generalInfoEnd = U32At(Layout::MagicSize + 4);
    m_symbolsEnd = U32At(Layout::MagicSize + 8);
    m_externsEnd = U32At(Layout::MagicSize + 12);
    m_constValuesEnd = U32At(Layout::MagicSize + 16);
    for (uint32_t end : { generalInfoEnd, m_symbolsEnd, m_externsEnd, m_constValuesEnd }) {
        if (end > m_size)
            LoadFails(QString::fromLatin1(LoadFault::SectionEndBeyondFile));
    }

    uint64_t pos = std::min(Layout::HeaderSize, m_size);
    while (pos < generalInfoEnd) {
        const uint8_t kind = m_data[pos++];
        bool textFollows = true;
        if constexpr (Layout::Enhanced) {
            if (eqcl::generalInfoHasValue(kind))
                pos = std::min(pos + 4, m_size);
            textFollows = eqcl::generalInfoHasText(kind);
        } else {
            pos = std::min(pos + 4, m_size);
        }
        if (textFollows && !skipText(m_data, m_size, pos))
            LoadFails(QString::fromLatin1(LoadFault::TruncatedText));
    }
    m_pos = generalInfoEnd;
}

template <typename Layout>
template <bool Steady>
[[gnu::always_inline]] inline void NameWalk<Layout>::NoteRecord(const uint8_t* fixed, uint8_t kind, size_t inBatch)
{
    // Worked out only for the rare records that need it.
    const auto position = [&] { return int64_t(m_records.size() + inBatch); };
    if (!Steady && !m_sourceFilesKnown)
        NoteSourceFileRun(kind);
    if (kind == RecordKind::Aggregate)
        m_scan.m_aggregateDefinitions.emplace_back(int32_t(le32(fixed + SymbolField::Address)), position());
    else if (Layout::Enhanced && kind == RecordKind::TypedefDefinition)
        m_scan.m_typedefDefinitions.emplace_back(int32_t(le32(fixed + SymbolField::Owner)), position());
}

template <typename Layout>
template <bool Steady>
[[gnu::always_inline]] inline bool NameWalk<Layout>::ReadRecord(const uint8_t* data, uint64_t size, uint64_t& pos,
    size_t inBatch, PublicNameScan::RecordPlace& place, uint8_t& kind, uint32_t guessedLength)
{
    // The file's bytes come as arguments so that a loop keeps them in registers. Below fastEnd, a record's fixed
    // part and sixteen bytes after it are there to read; a loop works it out once.
    constexpr uint64_t FastRoom = Layout::SymbolFixedSize + 16;
    const uint64_t fastEnd = size >= FastRoom ? size - FastRoom + 1 : 0;
    const uint8_t* fixed = data + pos;
    const auto offset = uint32_t(pos);
    uint32_t nameLength;
    // The common path on its own: one bound check, and the texts found in one look.
    if (pos < fastEnd) [[likely]] {
        kind = fixed[SymbolField::Kind];
        NoteRecord<Steady>(fixed, kind, inBatch);
        if (scanShortTexts(fixed + Layout::SymbolFixedSize, pos, nameLength)) [[likely]] {
            pos += Layout::SymbolFixedSize;
            place = { offset, nameLength };
            if (Steady || guessedLength != 0)
                pos = confirmed(pos, uint64_t(offset) + guessedLength, m_guessMisses);
            return true;
        }
    } else {
        // A fixed part cut short by the end of the file leaves no room for the texts after it.
        if (size - pos < Layout::SymbolFixedSize) {
            pos = size;
            return false;
        }
        kind = fixed[SymbolField::Kind];
        NoteRecord<Steady>(fixed, kind, inBatch);
    }
    // A copy, so that pos can stay in a register on the common path.
    uint64_t at = pos + Layout::SymbolFixedSize;
    const bool read = scanTexts(data, size, at, nameLength);
    pos = at;
    if (!read)
        return false;
    place = { offset, nameLength };
    if (Steady || guessedLength != 0)
        pos = confirmed(pos, uint64_t(offset) + guessedLength, m_guessMisses);
    return true;
}

template <typename Layout> bool NameWalk<Layout>::ParseNextSymbols()
{
    if (m_pos >= m_symbolsEnd) {
        m_sourceFilesKnown = true;
        return false;
    }
    // A batch at a time, in loops of their own with their state in locals: the records stay in the cache until
    // the walk reaches them. While the lane is open, the main pass takes each plain variable as soon as it is
    // read, and its steps overlap with finding the next record.
    constexpr size_t Batch = 64;
    PublicNameScan::RecordPlace* out = m_records.Room(Batch);
    const auto first = int64_t(m_records.size());
    size_t inLane = 0;
    if (m_laneOpen)
        inLane = m_sourceFilesKnown && m_guessPeriod != 0 ? ParseInLane<true>(out, first, Batch)
                                                          : ParseInLane<false>(out, first, Batch);
    size_t read = inLane;
    const uint64_t end = m_symbolsEnd;
    uint64_t pos = m_pos;
    bool cut = m_cut;
    const ptrdiff_t period = m_guessPeriod;
    for (; !cut && read < Batch && pos < end; ++read) {
        uint8_t kind;
        cut = !ReadRecord<false>(
            m_data, m_size, pos, read, out[read], kind, GuessedLength(out, ptrdiff_t(read), period));
    }
    m_records.Commit(read);
    m_pos = pos;
    TuneGuess();
    // The budgets are at least this much per record read (the lane counted its own).
    m_symbolBound += 2 * (read - inLane);
    m_workBound += 64 * (read - inLane);
    if (cut)
        LoadFails(QString::fromLatin1(LoadFault::TruncatedText));
    return true;
}

template <typename Layout>
template <bool Steady>
[[gnu::noinline]] size_t NameWalk<Layout>::ParseInLane(PublicNameScan::RecordPlace* out, int64_t first, size_t count)
{
    // Few values live across the loop, so that all stay in registers: what the lane takes and what the
    // budgets allow follow from the records read and the variables taken.
    const uint64_t end = m_symbolsEnd;
    const uint8_t* data = m_data;
    const uint64_t size = m_size;
    uint64_t sourceFiles = m_sourceFiles;
    const bool bitDescriptors = BitDescriptorsRead();
    const ptrdiff_t period = m_guessPeriod;
    uint64_t pos = m_pos;
    size_t read = 0;
    size_t takes = 0;
    // The bit variable that waits for the record after it is the record before the one read (out is inside the
    // table, so out[-1] is there when the first record of the batch is read).
    bool pending = m_lanePending;
    // Records read that the lane did not take where it closed.
    size_t left = 0;

    while (read < count && pos < end) {
        const uint8_t* fixed = data + pos;
        uint8_t kind;
        PublicNameScan::RecordPlace place;
        if (!ReadRecord<Steady>(
                data, size, pos, read, place, kind, GuessedLength<Steady>(out, ptrdiff_t(read), period))) {
            m_cut = true;
            break;
        }
        out[read] = place;
        ++read;
        if (!Steady && !m_sourceFilesKnown)
            sourceFiles = m_sourceFiles;

        // The variable the main pass takes now: this record, or the bit variable before it.
        PublicNameScan::RecordPlace taking = place;
        if (pending) {
            // The record after a bit variable: its descriptor, unless a typedef reference would be read there.
            pending = false;
            if (Layout::Enhanced && kind == RecordKind::TypedefReference) {
                left = 2;
                break;
            }
            taking = out[ptrdiff_t(read) - 2];
            NoteBitDescriptor(kind);
        } else {
            const Plain plain
                = kind == RecordKind::Variable ? PlainVariable(fixed, sourceFiles, bitDescriptors) : Plain::No;
            if (plain == Plain::WithBitDescriptor) {
                pending = true;
                continue;
            }
            if (plain == Plain::No) {
                left = 1;
                break;
            }
        }
        // A turn spends one unit of work, the variable's symbol a symbol and another unit. Each record read
        // raises the bounds by more than that, so within the lane they never stop the main pass.
        NoteOwner(data + taking.offset, m_symbolIndexCount + takes);
        if (le32(data + taking.offset + SymbolField::Flags) & SymbolFlag::Public)
            List(data, size, taking);
        ++takes;
    }
    const bool laneOpen = left == 0;
    if (laneOpen && pending)
        left = 1;
    m_pos = pos;
    m_symbolBound += 2 * read;
    m_workBound += 64 * read;
    m_symbolsMade += takes;
    m_workDone += 2 * takes;
    m_symbolIndexCount += takes;
    m_laneOpen = laneOpen;
    m_lanePending = laneOpen && pending;
    m_laneNext = first + int64_t(read) - int64_t(left);
    return read;
}

template <typename Layout> void NameWalk<Layout>::TuneGuess()
{
    // A wrong guess costs about twice what it saves when right: keep a period while at most one guess in
    // eight is wrong, and use one only where three in four of the last records would have been right.
    constexpr size_t Window = 64;
    constexpr ptrdiff_t LongestPeriod = 16;
    const uint32_t misses = std::exchange(m_guessMisses, 0);
    if (m_guessPeriod != 0 && misses * 8 <= Window)
        return;
    if (m_guessPeriod == 0 && m_guessRetry > 0) {
        --m_guessRetry;
        return;
    }
    m_guessPeriod = 0;
    const size_t count = m_records.size();
    if (count < Window + LongestPeriod + 1)
        return;
    // The lengths of the last records but one (the last one's end is not in the table).
    uint32_t lengths[Window + LongestPeriod];
    const PublicNameScan::RecordPlace* from = m_records.data() + (count - 1 - (Window + LongestPeriod));
    for (size_t k = 0; k < Window + LongestPeriod; ++k)
        lengths[k] = from[k + 1].offset - from[k].offset;
    // The shortest period that fits best. None below 2: the guess for a record is taken before the record's
    // own start is in the table, and a run of equal lengths repeats every two records as well.
    size_t bestHits = 0;
    for (ptrdiff_t period = 2; period <= LongestPeriod; ++period) {
        size_t hits = 0;
        for (size_t k = LongestPeriod; k < Window + LongestPeriod; ++k)
            hits += lengths[k] == lengths[k - size_t(period)];
        if (hits > bestHits) {
            bestHits = hits;
            m_guessPeriod = period;
        }
    }
    if (bestHits * 4 < Window * 3) {
        m_guessPeriod = 0;
        m_guessRetry = 8;
    }
}

template <typename Layout> void NameWalk<Layout>::NoteSourceFileRun(uint8_t kind)
{
    if (kind == RecordKind::SourceFile) {
        m_sourceFilesSeen = true;
        ++m_sourceFiles;
    } else if (m_sourceFilesSeen) {
        m_sourceFilesKnown = true;
    }
}

template <typename Layout> void NameWalk<Layout>::FinishLoad()
{
    if (m_loaded)
        return;
    while (ParseNextSymbols()) { }
    uint64_t largestFileIndex = 0;
    while (m_pos < m_externsEnd) {
        if (m_size - m_pos < Layout::ExternFixedSize)
            LoadFails(QString::fromLatin1(LoadFault::TruncatedText));
        largestFileIndex = std::max<uint64_t>(largestFileIndex, Layout::externFileIndex(m_data + m_pos));
        ++m_externs;
        m_pos += Layout::ExternFixedSize;
        uint32_t length = 0;
        if (!scanTexts(m_data, m_size, m_pos, length))
            LoadFails(QString::fromLatin1(LoadFault::TruncatedText));
    }
    m_constValuesStart = m_pos;
    if (m_pos < m_constValuesEnd)
        m_constValues = (m_constValuesEnd - m_pos + ConstValueRecord::StoredSize - 1) / ConstValueRecord::StoredSize;
    m_loaded = true;

    // The reader's budgets, less what its extern symbols took before its main pass.
    const uint64_t records = m_records.size();
    m_symbolBound = 2 * (records + m_externs) + 8 * m_constValues + BaseSymbolBudget - m_externs;
    m_workBound = 64 * (records + m_externs + m_constValues) + BaseWorkBudget - m_externs;
    if (m_externs > 0 && largestFileIndex >= m_sourceFiles)
        throw ExternsRejected {};
}

template <typename Layout> int NameWalk<Layout>::Run()
{
    const qsizetype listedBefore = m_listed ? m_listed->size() : 0;
    QString fault;
    bool nothingListed = false;
    try {
        ReadHead();
        try {
            MainPass();
            FinishLoad();
            BuildInitialValues();
        } catch (const CorruptLibraryError& e) {
            fault = QString::fromLatin1(e.what());
        }
        FinishLoad();
    } catch (const LoadFailed&) {
        fault = m_loadError;
        nothingListed = true;
    } catch (const ExternsRejected&) {
        fault = QString::fromLatin1(LibraryFault::FileIndex);
        nothingListed = true;
    }
    if (nothingListed) {
        m_query.Reset();
        if (m_listed)
            m_listed->erase(m_listed->begin() + listedBefore, m_listed->end());
    }
    if (!fault.isEmpty())
        return m_scan.Fail(fault);
    return 0;
}

template <typename Layout> void NameWalk<Layout>::MainPass()
{
    int64_t i = 0;
    for (;;) {
        if (m_scan.m_consumed.empty()) {
            i = ReadPlainRun(i);
            // Caught up with the records read: the lane takes the plain variables as the next ones are read.
            if (uint64_t(i) == m_records.size()) {
                m_laneOpen = true;
                m_lanePending = false;
                m_laneNext = i;
                while (m_laneOpen && ParseNextSymbols()) { }
                i = m_laneNext;
                m_laneOpen = false;
                m_lanePending = false;
            }
        }
        if (!HasRecord(i))
            break;
        SpendWork();
        const uint8_t kind = KindAt(i);
        switch (kind) {
        case RecordKind::Variable:
        case RecordKind::Constant: {
            const int64_t at = i;
            bool made = true;
            bool isPublic = false;
            if (kind != RecordKind::Variable || !ReadPlainVariable(i, isPublic))
                std::tie(made, isPublic) = ReadVariable(i);
            if (made && isPublic)
                List(at);
            if (made)
                ++m_symbolIndexCount;
            break;
        }
        case RecordKind::Function:
            ReadFunction(i);
            ++m_symbolIndexCount;
            break;
        case RecordKind::Aggregate:
            ReadAggregate(i);
            break;
        case RecordKind::TypedefDefinition:
            ReadType(i);
            break;
        case RecordKind::UsesGlobal:
            if constexpr (Layout::Enhanced)
                AddUsedGlobal(i);
            break;
        default:
            break;
        }
        ++i;
    }
}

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

template <typename Layout> inline bool NameWalk<Layout>::ReadPlainVariable(int64_t& i, bool& isPublic)
{
    const uint8_t* p = m_data + m_records[size_t(i)].offset;
    const Plain plain = PlainVariable(p, m_sourceFiles, BitDescriptorsRead());
    if (plain == Plain::No)
        return false;
    // A typedef reference where the bit descriptor should be would be read as a type.
    if (plain == Plain::WithBitDescriptor
        && (!HasRecord(i + 1) || (Layout::Enhanced && KindAt(i + 1) == RecordKind::TypedefReference)))
        return false;
    NewSymbol();
    NoteOwner(p, m_symbolIndexCount);
    if (plain == Plain::WithBitDescriptor) {
        ++i;
        NoteBitDescriptor(KindAt(i));
    }
    isPublic = le32(p + SymbolField::Flags) & SymbolFlag::Public;
    return true;
}

template <typename Layout> int64_t NameWalk<Layout>::ReadPlainRun(int64_t i)
{
    // The main pass's own steps for each record, with its state in locals meanwhile: a turn spends one unit
    // of work, the variable's symbol a symbol and another unit.
    const PublicNameScan::RecordPlace* records = m_records.data();
    const uint64_t read = m_records.size();
    const uint8_t* data = m_data;
    const uint64_t workBound = m_workBound;
    const uint64_t symbolBound = m_symbolBound;
    const uint64_t sourceFiles = m_sourceFiles;
    const bool bitDescriptors = BitDescriptorsRead();
    uint64_t work = m_workDone;
    uint64_t symbols = m_symbolsMade;
    uint64_t indexed = m_symbolIndexCount;
    while (uint64_t(i) < read) {
        const uint8_t* p = data + records[i].offset;
        if (p[SymbolField::Kind] != RecordKind::Variable)
            break;
        const Plain plain = PlainVariable(p, sourceFiles, bitDescriptors);
        if (plain == Plain::No)
            break;
        int64_t taken = 1;
        uint8_t descriptorKind = RecordKind::Descriptor;
        if (plain == Plain::WithBitDescriptor) {
            if (uint64_t(i) + 1 >= read)
                break;
            descriptorKind = data[records[i + 1].offset + SymbolField::Kind];
            if (Layout::Enhanced && descriptorKind == RecordKind::TypedefReference)
                break;
            taken = 2;
        }
        if (work + 2 > workBound || symbols + 1 > symbolBound)
            break;
        NoteOwner(p, indexed);
        NoteBitDescriptor(descriptorKind);
        work += 2;
        symbols += 1;
        if (le32(p + SymbolField::Flags) & SymbolFlag::Public)
            List(i);
        ++indexed;
        i += taken;
    }
    m_workDone = work;
    m_symbolsMade = symbols;
    m_symbolIndexCount = indexed;
    return i;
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

template <typename Layout> void NameWalk<Layout>::AppendListed(const char* name, uint32_t length)
{
    m_listed->append(ansiToQString(std::string_view(name, length)));
}

template <typename Layout> int32_t NameWalk<Layout>::NewNode(uint8_t typeCode, int32_t size, int32_t alignment)
{
    PublicNameScan::TypeNode& n = m_scan.m_nodes.emplace_back();
    n.typeCode = typeCode;
    n.size = size;
    n.alignment = alignment;
    return int32_t(m_scan.m_nodes.size() - 1);
}

template <typename Layout> int32_t NameWalk<Layout>::NewNode(const RecordView& r)
{
    return NewNode(r.typeCode(), Layout::sizeOf(r.p), Layout::alignmentOf(r.p, m_version));
}

template <typename Layout> std::pair<bool, bool> NameWalk<Layout>::ReadVariable(int64_t& i)
{
    const RecordView r = RecordAt(i);
    NewSymbol();
    const int32_t node = NewNode(r);
    bool constant = r.kind == RecordKind::Constant;
    const uint8_t typeCode = r.typeCode();
    CheckSourceFile(r.index());

    const uint32_t flags = r.flags();
    const int32_t owner = r.owner();
    // The owner's entry in the symbol index; -1 for none or an extern.
    int64_t ownerEntry = -1;
    bool hasOwner = false;
    if (owner >= 0) {
        hasOwner = uint64_t(owner) < m_symbolIndexCount;
        if (hasOwner)
            ownerEntry = owner;
        else
            CountError();
    } else if (flags & SymbolFlag::ExternOwner) {
        CheckExtern(-1 - int64_t(owner));
        hasOwner = true;
    }
    if (flags & SymbolFlag::Const)
        constant = true;
    // A parameter without an owner belongs to the function type of that id, if one was read.
    bool ownerFoundById = false;
    switch (flags & SymbolFlag::ScopeMask) {
    case SymbolFlag::ScopeParameter:
        ownerFoundById = !hasOwner && owner < 0 && m_scan.m_functionTypeIds.count(owner) > 0;
        if (!ownerFoundById && !HasFunctionContent(ownerEntry))
            CountError();
        break;
    case SymbolFlag::ScopeLocal:
        if (!HasFunctionContent(ownerEntry))
            CountError();
        break;
    default:
        break;
    }
    const bool indirect = flags & SymbolFlag::Indirect;

    const auto readType = [&] {
        ++i;
        const int32_t target = ReadType(i);
        Node(node).target = target;
    };
    if constexpr (Layout::Enhanced) {
        if (typeCode == TypeCode::Sbit) {
            ++i;
            ReadDescriptor(i, node);
        }
        if (indirect) {
            readType();
        } else if (TypeCode::hasDescriptor(typeCode)) {
            ++i;
            ReadDescriptor(i, node);
        } else if (flags & SymbolFlag::TypedefReference) {
            ++i;
            const int32_t t = ReadType(i);
            if (t >= 0 && Node(t).typedefReference)
                Node(node).target = Node(t).target;
            else {
                CountError();
            }
        }
    } else {
        if (m_version >= qcl::SbitDescriptorVersion && typeCode == TypeCode::Sbit) {
            ++i;
            ReadDescriptor(i, node);
        }
        if (m_version >= qcl::PointerFlagVersion && indirect) {
            readType();
        } else if (TypeCode::hasDescriptor(typeCode)) {
            ++i;
            ReadDescriptor(i, node);
        }
    }

    if (constant) {
        ++i;
        const int64_t valueIndex = RecordAt(i).address();
        FinishLoad();
        if (m_constValues > 0) {
            if (TypeCode::isScalar(typeCode) || typeCode == TypeCode::SecondChar) {
                if (valueIndex < 0 || uint64_t(valueIndex) >= m_constValues)
                    Fail(LibraryFault::ConstValueIndex);
                // The enhanced format keeps an eight-byte constant in two records.
                if (Layout::Enhanced && Layout::sizeOf(r.p) == 8 && uint64_t(valueIndex) + 1 >= m_constValues)
                    Fail(LibraryFault::ConstValueIndex);
            } else if (flags & SymbolFlag::Public) {
                m_scan.m_aggregateConstants.emplace_back(node, valueIndex);
            }
        }
    }
    FinishVariable(node, indirect);
    return { !ownerFoundById, (flags & SymbolFlag::Public) != 0 };
}

template <typename Layout> void NameWalk<Layout>::FinishVariable(int32_t node, bool indirect)
{
    if (indirect) {
        if (Node(node).typeCode == TypeCode::Array) {
            // FindArraySymbol over the nodes.
            int32_t array = -1;
            int32_t a = Node(node).target;
            for (int step = 0; a >= 0 && step < MaxTypeChainSteps; ++step, a = Node(a).target) {
                if (Node(a).hasArray) {
                    array = a;
                    break;
                }
            }
            if (array >= 0)
                Node(node).target = Node(array).target;
            else
                CountError();
        } else if (Node(node).target < 0) {
            CountError();
        }
        Node(node).typeCode = TypeCode::Pointer;
    }
    if (Node(node).typeCode == TypeCode::SecondChar)
        Node(node).typeCode = TypeCode::UnsignedChar;
}

template <typename Layout> void NameWalk<Layout>::ReadFunction(int64_t& i)
{
    const RecordView head = RecordAt(i);
    CheckRecord(i + 1);
    CheckRecord(i + 2);
    NewSymbol();
    CheckSourceFile(head.index());
    if (head.owner() >= 0)
        CheckSymbol(head.owner());
    m_scan.m_functionEntries.insert(m_symbolIndexCount);
    i += Layout::ReturnTypeRecord;
    ReadType(i);
}

template <typename Layout> int32_t NameWalk<Layout>::ReadType(int64_t& i)
{
    const RecordView r = RecordAt(i);
    Nesting nesting(*this);
    if (!nesting.ok())
        return -1;
    const uint8_t typeCode = r.typeCode();

    int32_t node = -1;
    if constexpr (Layout::Enhanced) {
        const int32_t id = r.owner();
        if (r.kind == RecordKind::TypedefDefinition) {
            if (auto it = m_scan.m_typedefs.find(id); it != m_scan.m_typedefs.end())
                return it->second;
            NewSymbol();
            node = NewNode(r);
            m_scan.m_typedefs.emplace(id, node);
        } else {
            NewSymbol();
            node = NewNode(r);
        }
        CheckSourceFile(0);
        if (r.kind == RecordKind::TypedefReference && id >= 0) {
            int32_t definition;
            if (auto it = m_scan.m_typedefs.find(id); it != m_scan.m_typedefs.end()) {
                definition = it->second;
            } else {
                int64_t j = FindDefinition(
                    m_scan.m_typedefDefinitions, RecordKind::TypedefDefinition, id, i, m_typedefsSorted);
                if (j < 0) {
                    CountError();
                    return -1;
                }
                definition = ReadType(j);
                if (definition < 0)
                    return -1;
            }
            Node(node).typedefReference = true;
            Node(node).target = definition;
            return node;
        }
        if (typeCode == TypeCode::Function) {
            ReadFunctionType(i, node, r.address(), r.index());
        } else if (TypeCode::hasDescriptor(typeCode)) {
            ++i;
            ReadDescriptor(i, node);
        }
    } else {
        NewSymbol();
        node = NewNode(r);
        CheckSourceFile(0);
        if (typeCode == TypeCode::Function)
            ReadFunctionType(i, node, r.address(), r.index());
        if (TypeCode::hasDescriptor(typeCode)) {
            ++i;
            ReadDescriptor(i, node);
        }
    }
    return node;
}

template <typename Layout>
void NameWalk<Layout>::ReadFunctionType(int64_t& i, int32_t node, int32_t id, uint32_t parameterCount)
{
    m_scan.m_functionTypeIds.insert(id);
    ++i;
    const int32_t target = ReadType(i);
    Node(node).target = target;
    ReadFunctionParameters(i, parameterCount);
}

template <typename Layout> void NameWalk<Layout>::ReadFunctionParameters(int64_t& i, uint32_t count)
{
    for (uint32_t k = 0; k < count; ++k) {
        ++i;
        const int64_t parameter = i;
        ReadVariable(i);
        m_scan.m_consumed.insert(parameter);
    }
}

template <typename Layout> void NameWalk<Layout>::ReadDescriptor(int64_t& i, int32_t node)
{
    const RecordView d = RecordAt(i);
    if (Layout::Enhanced && d.kind == RecordKind::TypedefReference) {
        const int32_t target = ReadType(i);
        Node(node).target = target;
        return;
    }
    if (d.kind != RecordKind::Descriptor && d.kind != RecordKind::Descriptor2)
        CountError();
    const uint8_t typeCode = Node(node).typeCode;
    const auto setTarget = [&](int32_t target) { Node(node).target = target; };
    switch (typeCode) {
    case TypeCode::Pointer:
        if (d.storedTypeCode() == FileCodeFromType(TypeCode::Function)) {
            Nesting nesting(*this);
            if (!nesting.ok())
                return;
            NewSymbol();
            const int32_t function = NewNode(TypeCode::Function, 0, -1);
            setTarget(function);
            ReadFunctionType(i, function, d.address(), d.index());
        } else {
            ++i;
            setTarget(ReadType(i));
        }
        break;
    case TypeCode::Array:
        Node(node).hasArray = true;
        Node(node).low = d.address();
        Node(node).high = d.owner();
        ++i;
        setTarget(ReadType(i));
        break;
    case TypeCode::Struct:
    case TypeCode::Union:
        if (const int32_t aggregate = ReadAggregate(i); aggregate >= 0) {
            Node(node).target = aggregate;
            Node(aggregate).typeCode = typeCode;
        }
        break;
    case TypeCode::Sbit:
        break;
    default:
        CountError();
        break;
    }
}

template <typename Layout>
int64_t NameWalk<Layout>::FindDefinition(
    std::vector<std::pair<int32_t, int64_t>>& definitions, uint8_t kind, int32_t id, int64_t from, bool& sorted)
{
    if (!sorted) {
        FinishLoad();
        std::sort(definitions.begin(), definitions.end());
        sorted = true;
    }
    const auto first = std::lower_bound(definitions.begin(), definitions.end(), std::make_pair(id, int64_t(0)));
    const auto last = std::upper_bound(first, definitions.end(), std::make_pair(id, int64_t(m_records.size())));
    const auto split = std::lower_bound(first, last, std::make_pair(id, from));
    auto stillDefinition = [&](int64_t p) {
        SpendWork();
        return KindAt(p) == kind;
    };
    for (auto p = split; p != last; ++p) {
        if (stillDefinition(p->second))
            return p->second;
    }
    for (auto p = first; p != split; ++p) {
        if (stillDefinition(p->second))
            return p->second;
    }
    return -1;
}

template <typename Layout> int32_t NameWalk<Layout>::ReadAggregate(int64_t& i)
{
    const int32_t id = RecordAt(i).address();
    if (auto it = m_scan.m_aggregates.find(id); it != m_scan.m_aggregates.end())
        return it->second;
    const int64_t definition
        = FindDefinition(m_scan.m_aggregateDefinitions, RecordKind::Aggregate, id, i, m_aggregatesSorted);
    if (definition < 0) {
        CountError();
        return -1;
    }
    Nesting nesting(*this);
    if (!nesting.ok())
        return -1;
    NewSymbol();
    const int32_t aggregate = NewNode(0, 0, -1);
    Node(aggregate).hasMembers = true;
    m_scan.m_aggregates.emplace(id, aggregate);

    const uint32_t memberCount = RecordAt(definition).index();
    int64_t j = definition;
    for (uint32_t m = 0; m < memberCount; ++m) {
        do {
            ++j;
            SpendWork();
            CheckRecord(j);
        } while (KindAt(j) != RecordKind::Member);
        ++j;
        const int32_t member = ReadType(j);
        if (member < 0)
            continue;
        {
            auto& links = m_scan.m_memberLinks;
            links.push_back({ member, -1 });
            const auto link = int32_t(links.size() - 1);
            PublicNameScan::TypeNode& a = Node(aggregate);
            if (a.lastMember >= 0)
                links[size_t(a.lastMember)].next = link;
            else
                a.firstMember = link;
            a.lastMember = link;
            a.size = int32_t(uint32_t(a.size) + uint32_t(Node(member).size));
        }
        if (Node(member).typeCode != TypeCode::BitFieldGroup)
            continue;
        const uint32_t bitCount = RecordAt(j).index();
        for (uint32_t b = 0; b < bitCount; ++b) {
            ++j;
            CheckRecord(j);
            if (KindAt(j) != RecordKind::Descriptor)
                CountError();
            NewSymbol();
        }
    }
    return aggregate;
}

template <typename Layout> void NameWalk<Layout>::AddUsedGlobal(int64_t i)
{
    const RecordView r = RecordAt(i);
    const int32_t function = r.address();
    if (function < 0)
        return;
    CheckSymbol(function);
    if (r.owner() >= 0)
        CheckSymbol(r.owner());
    else
        CheckExtern(-1 - int64_t(r.owner()));
    m_scan.m_functionEntries.insert(uint64_t(function));
}

// The scan's side of the initial-value walk: the nodes kept by the walk, and value symbols only counted.
template <typename Layout> class NameWalk<Layout>::ValueGraph
{
public:
    using Node = const PublicNameScan::TypeNode*;
    using Element = bool;

    class MemberRange
    {
    public:
        class iterator
        {
        public:
            iterator(const ValueGraph& graph, int32_t link)
                : m_graph(graph)
                , m_link(link)
            { }
            Node operator*() const { return m_graph.NodeAt(m_graph.Link(m_link).node); }
            iterator& operator++()
            {
                m_link = m_graph.Link(m_link).next;
                return *this;
            }
            bool operator!=(const iterator& other) const { return m_link != other.m_link; }

        private:
            const ValueGraph& m_graph;
            int32_t m_link;
        };
        iterator begin() const { return { m_graph, m_first }; }
        iterator end() const { return { m_graph, -1 }; }

        const ValueGraph& m_graph;
        int32_t m_first;
    };

    explicit ValueGraph(NameWalk& walk)
        : m_walk(walk)
    { }

    Node NodeAt(int32_t node) const { return node < 0 ? nullptr : &m_walk.m_scan.m_nodes[size_t(node)]; }
    const PublicNameScan::MemberLink& Link(int32_t link) const { return m_walk.m_scan.m_memberLinks[size_t(link)]; }

    bool Errors() const { return m_walk.m_errors; }
    bool Enter()
    {
        if (++m_walk.m_nesting <= MaxNesting)
            return true;
        --m_walk.m_nesting;
        m_walk.CountError();
        return false;
    }
    void Leave() { --m_walk.m_nesting; }
    void SpendWork() { m_walk.SpendWork(); }
    static bool PadsStructs() { return Layout::Enhanced; }

    static uint8_t TypeCode(Node n) { return n->typeCode; }
    static bool HasArray(Node n) { return n->hasArray; }
    static int64_t Low(Node n) { return n->low; }
    static int64_t High(Node n) { return n->high; }
    Node Target(Node n) const { return NodeAt(n->target); }
    static bool HasMembers(Node n) { return n->hasMembers; }
    MemberRange Members(Node n) const { return { *this, n->firstMember }; }
    static int32_t Alignment(Node n) { return n->alignment; }
    static int32_t Size(Node n) { return n->size; }

    Node Padding(int32_t)
    {
        m_walk.NewSymbol();
        return &m_padding;
    }
    uint64_t ConstValueCount() const { return m_walk.m_constValues; }
    ConstValueRecord ConstValue(int64_t index) const
    {
        uint8_t bytes[ConstValueRecord::StoredSize] = {};
        const uint64_t at = m_walk.m_constValuesStart + uint64_t(index) * ConstValueRecord::StoredSize;
        if (at < m_walk.m_size)
            std::memcpy(bytes, m_walk.m_data + at, size_t(std::min<uint64_t>(sizeof bytes, m_walk.m_size - at)));
        ConstValueRecord r;
        r.Kind = bytes[0];
        std::memcpy(r.Data.data(), bytes + 1, r.Data.size());
        return r;
    }
    int SymbolOrExtern(int32_t index) const
    {
        if (index >= 0)
            m_walk.CheckSymbol(index);
        else
            m_walk.CheckExtern(-1 - int64_t(index));
        return 0;
    }
    // Values are not kept, so copied bytes read as zero.
    static uint8_t Copied(int, uint64_t) { return 0; }
    bool PointerElement(int, uint8_t)
    {
        m_walk.NewSymbol();
        return true;
    }
    bool ValueElement(Node, int32_t, const std::array<uint8_t, 8>&)
    {
        m_walk.NewSymbol();
        return true;
    }
    static void Append(bool) { }

private:
    NameWalk& m_walk;
    PublicNameScan::TypeNode m_padding;
};

template <typename Layout> void NameWalk<Layout>::BuildInitialValues()
{
    ValueGraph graph(*this);
    for (const auto& [node, valueIndex] : m_scan.m_aggregateConstants)
        InitialValueWalk<ValueGraph>(graph, valueIndex).Build(graph.NodeAt(node));
}

PublicNameScan::RecordPlace* PublicNameScan::RecordTable::Room(size_t count)
{
    if (m_capacity - m_size < count) {
        const size_t capacity = std::max(m_capacity * 2, m_size + count);
        auto places = std::make_unique_for_overwrite<RecordPlace[]>(capacity);
        if (m_size)
            std::memcpy(places.get(), m_places.get(), m_size * sizeof(RecordPlace));
        m_places = std::move(places);
        m_capacity = capacity;
    }
    return m_places.get() + m_size;
}

int PublicNameScan::Fail(const QString& message)
{
    m_errorString = message;
    return 1;
}

int PublicNameScan::ScanFile(Format format, const QString& path, NameQuery& query, QStringList* listed)
{
    query.Reset();
    m_errorString.clear();
    QString error;
    if (!ReadLibraryFileData(path, m_buffer, error))
        return Fail(error);
    return Scan(format, m_buffer, query, listed);
}

int PublicNameScan::ScanData(Format format, const QByteArray& data, NameQuery& query, QStringList* listed)
{
    query.Reset();
    m_errorString.clear();
    return Scan(format, data, query, listed);
}

template <typename Layout> int PublicNameScan::ScanAs(const QByteArray& data, NameQuery& query, QStringList* listed)
{
    return NameWalk<Layout>(*this, data, query, listed).Run();
}

std::unique_ptr<TLibraryReaderBase> PublicNameScan::FullReader(Format format, SymbolStore* owner)
{
    if (format == Format::Enhanced)
        return std::make_unique<TEnhancedQCLReader>(owner);
    return std::make_unique<TQclReader>(owner);
}

int PublicNameScan::Scan(Format format, const QByteArray& data, NameQuery& query, QStringList* listed)
{
    if (data.size() > MaxLibraryFileSize)
        return Fail(QString::fromLatin1(LoadFault::TooLarge));
    m_records.clear();
    m_aggregateDefinitions.clear();
    m_typedefDefinitions.clear();
    // Cleared only when used: clearing a hash table costs its bucket count even when it is empty.
    if (!m_consumed.empty())
        m_consumed.clear();
    if (!m_typedefs.empty())
        m_typedefs.clear();
    if (!m_aggregates.empty())
        m_aggregates.clear();
    if (!m_functionTypeIds.empty())
        m_functionTypeIds.clear();
    if (!m_functionEntries.empty())
        m_functionEntries.clear();
    m_nodes.clear();
    m_memberLinks.clear();
    m_aggregateConstants.clear();
    if (format == Format::Enhanced)
        return ScanAs<EnhancedLayout>(data, query, listed);
    return ScanAs<ClassicLayout>(data, query, listed);
}
