#pragma once

#include "readers/libraries/ByteCursor.h"

#include <array>
#include <cstdint>

// One 6-byte constant-value record; both compiled-library formats share this layout.
struct ConstValueRecord
{
    static constexpr int StoredSize = 6;

    uint8_t Kind = 0;
    std::array<uint8_t, 4> Data {};
    uint8_t Reserved = 0;

    int32_t DataValue() const { return static_cast<int32_t>(dataU32()); }
    uint32_t dataU32() const { return le32(Data.data()); }
};

// Kinds of constant-value records.
namespace ConstValueKind {
constexpr uint8_t Bytes4 = 6;
constexpr uint8_t SymbolAddress = 7;
constexpr uint8_t BytesN = 19;
constexpr uint8_t CopiedBytes = 21;
} // namespace ConstValueKind
