#pragma once

#include "readers/libraries/LibraryRecordCodes.h"

#include <cstddef>
#include <cstdint>

// What the library readers and the public-name scan must agree on besides the record layouts: how a file's
// magic letters are checked, and the limits that keep a hostile file from making a reader recurse, loop or
// allocate without bound. The scan repeats the readers' rules for speed; it takes these from here.
namespace LibraryRules {

// Deepest nesting of type records the readers follow.
constexpr int MaxNesting = 256;

// Symbols and work one load may spend. Real libraries stay far below: every record yields about one symbol,
// and an initialised aggregate a few value elements per constant-value record.
constexpr uint64_t SymbolsPerRecord = 2;
constexpr uint64_t SymbolsPerConstValue = 8;
constexpr uint64_t BaseSymbols = 65536;
constexpr uint64_t WorkPerRecord = 64;
constexpr uint64_t BaseWork = uint64_t(1) << 20;
// What the main pass spends on each record it turns to, and on each symbol made, besides the symbol itself.
constexpr uint64_t WorkPerTurn = 1;
constexpr uint64_t WorkPerSymbol = 1;

constexpr uint64_t SymbolBudget(uint64_t symbolRecords, uint64_t externRecords, uint64_t constValueRecords)
{
    return SymbolsPerRecord * (symbolRecords + externRecords) + SymbolsPerConstValue * constValueRecords + BaseSymbols;
}
constexpr uint64_t WorkBudget(uint64_t symbolRecords, uint64_t externRecords, uint64_t constValueRecords)
{
    return WorkPerRecord * (symbolRecords + externRecords + constValueRecords) + BaseWork;
}

// One level deeper where the limit allows it (true); nesting is unchanged where it does not.
inline bool EnterNesting(int& nesting)
{
    if (nesting >= MaxNesting)
        return false;
    ++nesting;
    return true;
}

// Whether a file's first bytes are the format's magic for the load mode: the library's letters, the debug
// file's in the debug mode, and in the general-information mode either of the two last letters of each.
template <size_t N>
constexpr bool MagicMatches(const uint8_t* bytes, const char (&library)[N], const char (&debug)[N], uint8_t mode)
{
    for (size_t k = 0; k + 2 < N; ++k) {
        if (bytes[k] != uint8_t(library[k]))
            return false;
    }
    for (size_t k = N - 2; k < N; ++k) {
        const bool isLibrary = bytes[k] == uint8_t(library[k]);
        const bool isDebug = bytes[k] == uint8_t(debug[k]);
        if (mode == LoadMode::Debug ? !isDebug : mode == LoadMode::GeneralInfo ? !(isLibrary || isDebug) : !isLibrary)
            return false;
    }
    return true;
}

} // namespace LibraryRules
