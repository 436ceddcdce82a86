#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

// One inclusive address range. Nothing keeps Min at or below Max: an inverted range from a
// malformed file is kept as read, and its length then comes out negative.
class TRange
{
public:
    TRange() = default;
    TRange(int64_t min, int64_t max)
        : m_min(min)
        , m_max(max)
    { }

    void SetRange(int64_t min, int64_t max)
    {
        m_min = min;
        m_max = max;
    }
    int64_t GetMin() const { return m_min; }
    int64_t GetMax() const { return m_max; }
    bool Contains(int64_t addr) const { return m_min <= addr && addr <= m_max; }

    // Max - Min + 1 on the low 32 bits with wrap-around, as every size the program reports.
    uint32_t Length32() const { return uint32_t(m_max) - uint32_t(m_min) + 1u; }

private:
    int64_t m_min = 0;
    int64_t m_max = 0;
};

// A range of data memory with a map of free bytes; only the first 256 bytes can be free, which is
// why data memory is kept in pieces of at most 256 bytes.
class TRamRange : public TRange
{
public:
    static constexpr int MapBits = 256;

    TRamRange() = default;
    TRamRange(int64_t min, int64_t max) { SetRange(min, max); }

    // Stores the bounds and marks free the bytes within reach of the map. The map is emptied first,
    // so a range that is set twice keeps no free byte of its former bounds.
    void SetRange(int64_t min, int64_t max);
    void Reserve(int64_t addr);
    // Addr not negative: whether that byte is free. Addr negative: searches the first free byte at an
    // offset (from Min) that is a multiple of Align and stores its address in Addr.
    bool FindFree(int64_t& addr, int32_t align) const;

    const std::bitset<MapBits>& FreeMap() const { return m_freeMap; }

private:
    // The offset of Addr from Min taken on the low 32 bits, unsigned.
    uint32_t Offset(int64_t addr) const { return uint32_t(uint64_t(addr) - uint64_t(GetMin())); }

    std::bitset<MapBits> m_freeMap;
};

using TArrRamRanges = std::vector<TRamRange>;
