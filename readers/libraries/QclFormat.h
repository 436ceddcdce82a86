#pragma once

#include <cstdint>

// Layout constants of the classic compiled-library file (.qcl). Record kinds and flag bits shared with
// the enhanced format are in LibraryRecordCodes.h.
namespace qcl {
constexpr char MagicLibrary[3] = { 'Q', 'C', 'L' };
constexpr char MagicDebug[3] = { 'Q', 'D', 'G' };
constexpr uint32_t HeaderSize = 27;
constexpr uint32_t SymbolFixedSize = 24;
constexpr uint32_t ExternFixedSize = 6;
// Where a symbol record keeps its size, and an extern record its file index.
constexpr uint32_t SizeField = 14;
constexpr uint32_t ExternFileIndexField = 4;
constexpr uint32_t Terminator = 0xFFFFFFFF;
constexpr uint8_t NoAlignment = 0xFF;

// Versions from which the reader honours the bit descriptor of an sbit variable and the pointer flag.
constexpr int32_t SbitDescriptorVersion = 1;
constexpr int32_t PointerFlagVersion = 2;

} // namespace qcl
