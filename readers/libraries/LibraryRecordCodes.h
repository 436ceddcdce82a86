#pragma once

#include <cstdint>

// Flag bits and record kinds of symbol records, common to both compiled-library formats
// (the classic format has no typedef references, typedef-reference flag or used-global records).
namespace SymbolFlag {
constexpr uint32_t Volatile = 0x001;
constexpr uint32_t Public = 0x002;
constexpr uint32_t Indirect = 0x004;
constexpr uint32_t Static = 0x010;
constexpr uint32_t Const = 0x020;
constexpr uint32_t ScopeMask = 0x1C0;
constexpr uint32_t ScopeGlobal = 0x040;
constexpr uint32_t ScopeParameter = 0x080;
constexpr uint32_t ScopeLocal = 0x100;
constexpr uint32_t Bit9 = 0x200;
constexpr uint32_t ExternOwner = 0x400;
constexpr uint32_t TypedefReference = 0x1000;
} // namespace SymbolFlag

namespace RecordKind {
constexpr uint8_t Variable = 0;
constexpr uint8_t Function = 1;
constexpr uint8_t Aggregate = 2;
constexpr uint8_t Member = 3;
constexpr uint8_t Descriptor = 4;
constexpr uint8_t Constant = 5;
constexpr uint8_t TypedefReference = 8;
constexpr uint8_t TypedefDefinition = 9;
constexpr uint8_t Descriptor2 = 10;
constexpr uint8_t SourceFile = 11;
constexpr uint8_t IncludeFile = 12;
constexpr uint8_t UsesGlobal = 13;
// Never stored: marks records already read out of order, so the main pass passes over them.
constexpr uint8_t Consumed = 18;
} // namespace RecordKind

// Load modes of both formats: which sections a file model reads.
namespace LoadMode {
constexpr uint8_t All = 0;
constexpr uint8_t SymbolsOnly = 1;
constexpr uint8_t Code = 2;
constexpr uint8_t ConstValues = 3;
// General information, symbols, externs and constant values: the mode the readers use.
constexpr uint8_t Symbols = 4;
constexpr uint8_t Debug = 5;
constexpr uint8_t GeneralInfo = 6;
constexpr uint8_t FileNames = 7;

constexpr bool readsSymbols(uint8_t mode)
{
    return mode == All || mode == SymbolsOnly || mode == Symbols || mode == Debug || mode == FileNames;
}
constexpr bool readsConstValues(uint8_t mode)
{
    return mode == All || mode == ConstValues || mode == Symbols;
}
} // namespace LoadMode
