#pragma once

#include <cstdint>

// Layout constants of the enhanced compiled-library file (.eqcl).
namespace eqcl {
constexpr char MagicLibrary[4] = { 'E', 'Q', 'C', 'L' };
constexpr char MagicDebug[4] = { 'E', 'Q', 'D', 'G' };
constexpr int32_t MinVersion = 2;
// From this version on the 16-bit alignment field replaces the 8-bit one.
constexpr int32_t Alignment16Version = 3;
constexpr uint32_t HeaderSize = 28;
constexpr uint32_t SymbolFixedSize = 28;
constexpr uint32_t ExternFixedSize = 10;
// Where a symbol record keeps its 16-bit alignment and its size, and an extern record its file index.
constexpr uint32_t Alignment16Field = 14;
constexpr uint32_t SizeField = 24;
constexpr uint32_t ExternFileIndexField = 6;
constexpr uint32_t NoAddress = 0xFFFFFFFF;
constexpr uint8_t NoAlignment8 = 0xFF;
constexpr uint16_t NoAlignment16 = 0xFFFF;

// General-information kinds that carry a 32-bit value and those that carry a text (kind 3 carries both).
constexpr bool generalInfoHasValue(uint8_t kind)
{
    switch (kind) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 8:
    case 9:
    case 63:
    case 64:
    case 65:
    case 66:
    case 67:
    case 90:
    case 91:
        return true;
    default:
        return false;
    }
}
constexpr bool generalInfoHasText(uint8_t kind)
{
    return kind <= 1 || kind == 3;
}
} // namespace eqcl
