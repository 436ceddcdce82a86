#pragma once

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
    uint32_t dataU32() const
    {
        return uint32_t(Data[0]) | (uint32_t(Data[1]) << 8) | (uint32_t(Data[2]) << 16) | (uint32_t(Data[3]) << 24);
    }
};

// Kinds of constant-value records.
namespace ConstValueKind {
constexpr uint8_t Bytes4 = 6;
constexpr uint8_t SymbolAddress = 7;
constexpr uint8_t BytesN = 19;
constexpr uint8_t CopiedBytes = 21;
} // namespace ConstValueKind
