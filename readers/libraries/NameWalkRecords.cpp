#include "readers/libraries/NameWalk.h"

#include <algorithm>
#include <type_traits>

namespace NameScan {

namespace {
// The constant values stored from start to end, the last one perhaps cut short.
uint64_t ValuesBetween(uint64_t start, uint64_t end)
{
    return start < end ? (end - start + ConstValueRecord::StoredSize - 1) / ConstValueRecord::StoredSize : 0;
}
} // namespace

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
    m_generalInfoEnd = generalInfoEnd;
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
template <bool RunKnown>
[[gnu::always_inline]] inline void NameWalk<Layout>::NoteRecord(const uint8_t* fixed, uint8_t kind, size_t inBatch)
{
    // Worked out only for the rare records that need it.
    const auto position = [&] { return int64_t(m_records.size() + inBatch); };
    if (!RunKnown && !m_sourceFilesKnown)
        NoteSourceFileRun(kind);
    if (kind == RecordKind::Aggregate)
        m_scan.m_aggregateDefinitions.Add(int32_t(le32(fixed + SymbolField::Address)), position());
    else if (Layout::Enhanced && kind == RecordKind::TypedefDefinition)
        m_scan.m_typedefDefinitions.Add(int32_t(le32(fixed + SymbolField::Owner)), position());
}

template <typename Layout>
template <bool RunKnown, bool Guessing>
[[gnu::always_inline]] inline bool NameWalk<Layout>::ReadRecord(const uint8_t* data, uint64_t size, uint64_t fastEnd,
    uint64_t& pos, size_t inBatch, PublicNameScan::RecordPlace& place, uint8_t& kind, uint32_t guessedLength)
{
    const uint8_t* fixed = data + pos;
    const auto offset = uint32_t(pos);
    uint32_t nameLength;
    // The common path on its own: one bound check, and the texts found in one look.
    if (pos < fastEnd) [[likely]] {
        kind = fixed[SymbolField::Kind];
        NoteRecord<RunKnown>(fixed, kind, inBatch);
        if (scanShortTexts(fixed + Layout::SymbolFixedSize, pos, nameLength)) [[likely]] {
            pos += Layout::SymbolFixedSize;
            place = { offset, nameLength };
            if (Guessing)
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
        NoteRecord<RunKnown>(fixed, kind, inBatch);
    }
    // A copy, so that pos can stay in a register on the common path.
    uint64_t at = pos + Layout::SymbolFixedSize;
    const bool read = scanTexts(data, size, at, nameLength);
    pos = at;
    if (!read)
        return false;
    place = { offset, nameLength };
    if (Guessing)
        pos = confirmed(pos, uint64_t(offset) + guessedLength, m_guessMisses);
    return true;
}

template <typename Layout> uint64_t NameWalk<Layout>::LikelyRecordStart(uint64_t from, uint64_t limit) const
{
    // Most named records end in two letters of their name and two zeros (their second text is empty), which the
    // fixed parts of records seldom hold. A wrong guess costs only the work of the chain started there.
    for (uint64_t at = from; at + 4 + TextsWindow <= limit; at += TextsWindow - 4) {
        const uint32_t zeros = zeroBytes(m_data + at);
        const uint32_t letters = nameBytes(m_data + at);
        const uint32_t ends = letters & letters >> 1 & zeros >> 2 & zeros >> 3;
        if (const uint32_t found = ends & 0x0FFFFFFFu)
            return at + unsigned(std::countr_zero(found)) + 4;
    }
    return from;
}

template <typename Layout>
size_t NameWalk<Layout>::FindRecords(uint64_t from, PublicNameScan::RecordPlace* out, uint64_t& end) const
{
    // Where each record ends is found from where the one before ends: a chain of steps, each waiting on the one
    // before. Chains started at once, each at a likely record start a span apart, overlap their waits. Each
    // chain is kept from where the one before it ends: a chain that started right, or met the records since,
    // holds that position.
    constexpr size_t Chains = 4;
    constexpr uint64_t Span = 1024;
    constexpr uint64_t Fixed = Layout::SymbolFixedSize;
    // A chain covers at most a span and a half (its start is guessed within half a span), and no record is
    // shorter than its fixed part and two empty texts.
    constexpr size_t PerChain = 3 * Span / 2 / (Fixed + 2) + 8;
    static_assert(Chains * PerChain <= FoundRoom);
    const uint8_t* data = m_data;
    // Records start below this, with their window there to read.
    const uint64_t stop = std::min<uint64_t>(m_symbolsEnd, FastEnd());
    end = from;
    if (from >= stop)
        return 0;

    // A step with every bound checked, into place; false where the data ends inside the record.
    const auto checkedStep = [&](uint64_t& at, PublicNameScan::RecordPlace& place) {
        uint64_t next = at + Fixed;
        uint32_t nameLength;
        if (!scanTexts(data, m_size, next, nameLength))
            return false;
        place = { uint32_t(at), nameLength };
        at = next;
        return true;
    };

    // One chain, near the end.
    if (stop - from <= Chains * Span + PerChain * (Fixed + TextsWindow)) {
        size_t count = 0;
        while (end < stop && count < FoundRoom && checkedStep(end, out[count]))
            ++count;
        return count;
    }

    uint64_t start[Chains];
    uint64_t pos[Chains];
    size_t found[Chains];
    PublicNameScan::RecordPlace places[Chains][PerChain];
    start[0] = from;
    for (size_t k = 1; k < Chains; ++k)
        start[k] = LikelyRecordStart(from + k * Span, from + k * Span + Span / 2);
    for (size_t k = 0; k < Chains; ++k)
        pos[k] = start[k];

    // All chains in step while the first has not reached the second's start. A step in the window moves less
    // than Fixed + TextsWindow, so no chain gets to stop within PerChain steps. Where a chain's texts do not
    // end within its window, the step of every chain is taken back and the chains go on one by one.
    size_t steps = 0;
    while (pos[0] < start[1] && steps < PerChain) {
        bool outside = false;
        for (size_t k = 0; k < Chains; ++k) {
            const uint32_t zeros = zeroBytes(data + pos[k] + Fixed);
            const uint32_t after = zeros & (zeros - 1);
            outside |= after == 0;
            places[k][steps] = { uint32_t(pos[k]), uint32_t(std::countr_zero(zeros)) };
            pos[k] += Fixed + 1 + uint64_t(std::countr_zero(after));
        }
        if (outside) [[unlikely]] {
            for (size_t k = 0; k < Chains; ++k)
                pos[k] = places[k][steps].offset;
            break;
        }
        ++steps;
    }
    for (size_t k = 0; k < Chains; ++k)
        found[k] = steps;
    // The chains before the last on to the next one's start, each step checked.
    for (size_t k = 0; k + 1 < Chains; ++k) {
        while (
            pos[k] < start[k + 1] && pos[k] < stop && found[k] < PerChain && checkedStep(pos[k], places[k][found[k]]))
            ++found[k];
    }

    // Each chain from where the one before it ended, up to where the next one starts, while they meet.
    const auto firstFrom = [&](size_t k, uint64_t position) {
        return size_t(std::partition_point(places[k], places[k] + found[k],
                          [position](const PublicNameScan::RecordPlace& p) { return p.offset < position; })
            - places[k]);
    };
    size_t count = 0;
    uint64_t at = from;
    for (size_t k = 0; k < Chains; ++k) {
        const size_t first = firstFrom(k, at);
        if ((first < found[k] ? places[k][first].offset : pos[k]) != at)
            break;
        // A record of more than half a span can carry the chain past the next one's start.
        const size_t last = k + 1 < Chains ? std::max(first, firstFrom(k, start[k + 1])) : found[k];
        std::copy(places[k] + first, places[k] + last, out + count);
        count += last - first;
        at = last < found[k] ? places[k][last].offset : pos[k];
        if (k + 1 < Chains && at < start[k + 1])
            break;
    }
    end = at;
    return count;
}

template <typename Layout>
template <bool RunKnown>
size_t NameWalk<Layout>::ReadFound(PublicNameScan::RecordPlace* out, size_t room)
{
    size_t read = 0;
    // Up to where the period is looked for again: a file that repeats a pattern is read in the lane.
    while (room - read >= FoundRoom && m_pos < m_symbolsEnd && (read == 0 || m_records.size() + read < m_nextTune)) {
        uint64_t end = m_pos;
        const size_t found = FindRecords(m_pos, out + read, end);
        if (found == 0) {
            // Near the end of the data, or cut off by it.
            read = ReadBatch<RunKnown, false>(out, read, read + 1);
            if (m_cut)
                break;
            continue;
        }
        for (size_t k = read; k < read + found; ++k) {
            const uint8_t* fixed = m_data + out[k].offset;
            NoteRecord<RunKnown>(fixed, fixed[SymbolField::Kind], k);
        }
        read += found;
        m_pos = end;
    }
    return read;
}

template <typename Layout>
template <bool RunKnown, bool Guessing>
size_t NameWalk<Layout>::ReadBatch(PublicNameScan::RecordPlace* out, size_t read, size_t count)
{
    const uint8_t* data = m_data;
    const uint64_t size = m_size;
    const uint64_t fastEnd = FastEnd();
    const uint64_t end = m_symbolsEnd;
    const ptrdiff_t period = m_guessPeriod;
    uint64_t pos = m_pos;
    while (read < count && pos < end) {
        uint8_t kind;
        const bool whole = ReadRecord<RunKnown, Guessing>(
            data, size, fastEnd, pos, read, out[read], kind, GuessedLength<Guessing>(out, ptrdiff_t(read), period));
        ++read;
        if (!whole) [[unlikely]] {
            m_cut = true;
            break;
        }
    }
    m_pos = pos;
    return read;
}

template <typename Layout> bool NameWalk<Layout>::ParseNextSymbols()
{
    if (m_pos >= m_symbolsEnd) {
        m_sourceFilesKnown = true;
        return false;
    }
    // A batch at a time, in loops of their own with their state in locals: the records stay in the cache until
    // the walk reaches them. Each loop is made for whether the run of source-file records is over.
    // Where lengths are guessed (the file repeats a pattern of records), the lane is open while the main pass
    // has caught up: it takes each plain variable as soon as it is read, overlapping its steps with reading.
    // Where the lane is not open, the slow path reads only a little ahead of what it needs, so that the lane
    // can open again soon. Without a guess, records are found a block at a time on several chains at once.
    constexpr size_t Batch = 64;
    constexpr size_t SlowBatch = 4;
    constexpr size_t FoundBatch = 4 * FoundRoom;
    const auto first = int64_t(m_records.size());
    // Calls the loop made for whether the run of source-file records is known.
    const auto inRun
        = [this](auto loop) { return m_sourceFilesKnown ? loop(std::true_type {}) : loop(std::false_type {}); };
    PublicNameScan::RecordPlace* out = nullptr;
    size_t inLane = 0;
    size_t read = 0;
    if (m_laneOpen) {
        out = m_records.Room(Batch);
        inLane = inRun([&](auto runKnown) { return ParseInLane<decltype(runKnown)::value>(out, first, Batch); });
        read = inLane;
    } else if (m_guessPeriod != 0) {
        out = m_records.Room(SlowBatch);
        read = inRun([&](auto runKnown) { return ReadBatch<decltype(runKnown)::value, true>(out, 0, SlowBatch); });
    } else {
        out = m_records.Room(FoundBatch);
        read = inRun([&](auto runKnown) { return ReadFound<decltype(runKnown)::value>(out, FoundBatch); });
    }
    m_records.Commit(read);
    if (m_records.size() >= m_nextTune)
        TuneGuess();
    // The budgets are at least this much per record read (the lane counted its own).
    m_symbolBound += LibraryRules::SymbolsPerRecord * (read - inLane);
    m_workBound += LibraryRules::WorkPerRecord * (read - inLane);
    if (m_cut)
        LoadFails(QString::fromLatin1(LoadFault::TruncatedText));
    return true;
}

template <typename Layout>
template <bool RunKnown>
[[gnu::noinline]] size_t NameWalk<Layout>::ParseInLane(PublicNameScan::RecordPlace* out, int64_t first, size_t count)
{
    // Few values live across the loop, so that all stay in registers: what the lane takes and what the
    // budgets allow follow from the records read and the variables taken.
    const uint64_t end = m_symbolsEnd;
    const uint8_t* data = m_data;
    const uint64_t size = m_size;
    const uint64_t fastEnd = FastEnd();
    uint64_t sourceFiles = m_sourceFiles;
    const bool bitDescriptors = BitDescriptorsRead();
    const ptrdiff_t period = m_guessPeriod;
    uint64_t pos = m_pos;
    size_t read = 0;
    size_t takes = 0;
    size_t passedOver = 0;
    // The bit variable that waits for the record after it is the record before the one read (out is inside the
    // table, so out[-1] is there when the first record of the batch is read).
    bool pending = m_lanePending;
    // Records read that the lane did not take where it closed.
    size_t left = 0;

    while (read < count && pos < end) {
        const uint8_t* fixed = data + pos;
        uint8_t kind;
        PublicNameScan::RecordPlace place;
        if (!ReadRecord<RunKnown, true>(
                data, size, fastEnd, pos, read, place, kind, GuessedLength<true>(out, ptrdiff_t(read), period))) {
            m_cut = true;
            break;
        }
        out[read] = place;
        ++read;
        if (!RunKnown && !m_sourceFilesKnown)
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
            if (kind != RecordKind::Variable && PassedOver(kind)) {
                ++passedOver;
                continue;
            }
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
    m_symbolBound += LibraryRules::SymbolsPerRecord * read;
    m_workBound += LibraryRules::WorkPerRecord * read;
    m_symbolsMade += takes;
    m_workDone += TakeWork * takes + LibraryRules::WorkPerTurn * passedOver;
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
    const size_t count = m_records.size();
    m_nextTune = count + Window;
    if (m_guessPeriod != 0 && misses * 8 <= Window)
        return;
    m_guessPeriod = 0;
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
        // The lane reads only with a guess; the main pass goes on where it stopped.
        m_laneOpen = false;
        m_nextTune = count + Window * m_guessBackoff;
        m_guessBackoff = std::min<uint32_t>(m_guessBackoff * 2, 64);
    } else {
        m_guessBackoff = 8;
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
    m_constValues = ValuesBetween(m_pos, m_constValuesEnd);
    m_loaded = true;

    // The reader's budgets, less what its extern symbols took before its main pass.
    const uint64_t records = m_records.size();
    m_symbolBound = LibraryRules::SymbolBudget(records, m_externs, m_constValues) - m_externs;
    m_workBound = LibraryRules::WorkBudget(records, m_externs, m_constValues) - m_externs;
    if (m_externs > 0 && largestFileIndex >= m_sourceFiles)
        throw ExternsRejected {};
    if (m_assumedConstValues && *m_assumedConstValues != m_constValues)
        throw ConstValuesMisjudged {};
}

template <typename Layout> uint64_t NameWalk<Layout>::ConstValuesForConstant()
{
    if (m_loaded || m_countConstValuesFirst) {
        FinishLoad();
        return m_constValues;
    }
    if (!m_assumedConstValues) {
        // The values start where the symbols and externs end, which is where the header says unless a
        // record runs past it.
        const uint64_t start = std::max({ m_generalInfoEnd, m_symbolsEnd, m_externsEnd });
        m_assumedConstValues = ValuesBetween(start, m_constValuesEnd);
    }
    return *m_assumedConstValues;
}

template void NameWalk<ClassicLayout>::ReadHead();
template void NameWalk<EnhancedLayout>::ReadHead();
template bool NameWalk<ClassicLayout>::ParseNextSymbols();
template bool NameWalk<EnhancedLayout>::ParseNextSymbols();
template void NameWalk<ClassicLayout>::FinishLoad();
template uint64_t NameWalk<ClassicLayout>::ConstValuesForConstant();
template uint64_t NameWalk<EnhancedLayout>::ConstValuesForConstant();
template void NameWalk<EnhancedLayout>::FinishLoad();

} // namespace NameScan
