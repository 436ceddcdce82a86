/*
 * Runs one file's walk and its main pass over the symbol records in the reader's order. Run reads
 * the header, makes the main pass, finishes the load and builds initial values. A corrupt-library
 * error keeps what was listed but becomes the scan's failure, while a failed load or rejected
 * externs also takes back this file's matches and listed names. MainPass goes record by record,
 * taking runs of plain variables through ReadPlainRun or, where lengths are guessed, through the
 * lane as records are read, and hands every other record to the rule for its kind.
 */
#include "readers/libraries/NameWalk.h"

namespace NameScan {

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
        // Called again so that the whole file is loaded even after a corruption error stopped the
        // pass; a load failure found there still empties the result.
        FinishLoad();
    } catch (const LoadFailed&) {
        fault = m_loadError;
        nothingListed = true;
    } catch (const ExternsRejected&) {
        fault = QString::fromLatin1(LibraryFault::FileIndex);
        nothingListed = true;
    }
    if (nothingListed)
        PublicNameScan::TakeBack(m_query, m_listed, listedBefore);
    if (!fault.isEmpty())
        return m_scan.Fail(fault);
    return 0;
}

template <typename Layout> void NameWalk<Layout>::MainPass()
{
    int64_t i = 0;
    for (;;) {
        // The fast run reads kinds straight from the data, so it is used only while no record is
        // marked consumed.
        if (m_scan.m_consumed.empty()) {
            i = ReadPlainRun(i);
            // Caught up with the records read where lengths are guessed: the lane takes the plain variables as
            // the next ones are read.
            if (uint64_t(i) == m_records.size() && m_guessPeriod != 0) {
                // While the lane is open, ParseNextSymbols hands plain variables to the pass as
                // each is read, until the file ends or the lane closes; the pass then resumes at
                // m_laneNext.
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
            // Constants and variables that are not plain go through ReadVariable, which may make
            // no symbol.
            if (kind != RecordKind::Variable || !ReadPlainVariable(i, isPublic))
                std::tie(made, isPublic) = ReadVariable(i);
            if (made && isPublic)
                List(at);
            // Only a record that made a symbol takes an entry of the symbol index, which owners
            // are checked against.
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
        // The rules leave i on the last record they read, so this steps to the next.
        ++i;
    }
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
    // The same steps ReadPlainRun takes, but through NewSymbol, which may read the rest of the
    // file and fail at the settled budget.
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
    // of work, the variable's symbol a symbol and another unit; records it passes over only their turn.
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
    // Stops at the first record it cannot take alone, leaving it to MainPass's general steps.
    while (uint64_t(i) < read) {
        const uint8_t* p = data + records[i].offset;
        if (const uint8_t kind = p[SymbolField::Kind]; kind != RecordKind::Variable) {
            // A kind the pass reads, or a turn that would pass the bound, goes back to MainPass,
            // where SpendWork can finish the load and settle the bound.
            if (!PassedOver(kind) || work + LibraryRules::WorkPerTurn > workBound)
                break;
            work += LibraryRules::WorkPerTurn;
            ++i;
            continue;
        }
        const Plain plain = PlainVariable(p, sourceFiles, bitDescriptors);
        if (plain == Plain::No)
            break;
        int64_t taken = 1;
        uint8_t descriptorKind = RecordKind::Descriptor;
        if (plain == Plain::WithBitDescriptor) {
            // The bit descriptor is not read yet; MainPass reads on for it.
            if (uint64_t(i) + 1 >= read)
                break;
            descriptorKind = data[records[i + 1].offset + SymbolField::Kind];
            if (Layout::Enhanced && descriptorKind == RecordKind::TypedefReference)
                break;
            taken = 2;
        }
        // Both budgets are checked before anything is noted, so a stopped record is taken whole by
        // MainPass, never half.
        if (work + TakeWork > workBound || symbols + 1 > symbolBound)
            break;
        NoteOwner(p, indexed);
        NoteBitDescriptor(descriptorKind);
        work += TakeWork;
        symbols += 1;
        if (le32(p + SymbolField::Flags) & SymbolFlag::Public)
            List(i);
        ++indexed;
        i += taken;
    }
    // Written back once, when the run stops; the loop reads none of these members meanwhile.
    m_workDone = work;
    m_symbolsMade = symbols;
    m_symbolIndexCount = indexed;
    return i;
}

// Run is instantiated for both the classic and the enhanced layout.
template int NameWalk<ClassicLayout>::Run();
template int NameWalk<EnhancedLayout>::Run();

} // namespace NameScan
