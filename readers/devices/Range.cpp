/*
 * Keeps the free-byte map of a data-memory range. SetRange fills the map, Reserve clears single
 * bytes, and FindFree either tests one address or searches for the first free aligned offset.
 */
#include "readers/devices/Range.h"

void TRamRange::SetRange(int64_t min, int64_t max)
{
    TRange::SetRange(min, max);
    m_freeMap.reset();
    if (max < min)
        return;
    // Only the map's reach matters, so a huge range costs no more than a small one.
    const uint64_t last = uint64_t(max) - uint64_t(min);
    // A range of 256 bytes or more fills the whole map; for example, Min 0x800 and Max 0x8FF give
    // last 255.
    if (last >= MapBits - 1) {
        m_freeMap.set();
        return;
    }
    for (uint64_t i = 0; i <= last; ++i)
        m_freeMap.set(size_t(i));
}

void TRamRange::Reserve(int64_t addr)
{
    // An address below Min wraps to a huge unsigned offset, so it is ignored like any address
    // beyond the map's reach.
    const uint32_t offset = Offset(addr);
    if (offset < MapBits)
        m_freeMap.reset(offset);
}

bool TRamRange::FindFree(int64_t& addr, int32_t align) const
{
    if (addr >= 0) {
        if (!Contains(addr))
            return false;
        const uint32_t offset = Offset(addr);
        return offset < MapBits && m_freeMap.test(offset);
    }
    int offset = 0;
    while (offset < MapBits) {
        if (m_freeMap.test(size_t(offset))) {
            addr = int64_t(uint64_t(GetMin()) + uint64_t(offset));
            return true;
        }
        ++offset;
        // With Align 2, a search that fails at offset 0 goes on at offset 2, so only even offsets
        // are tested.
        if (align > 1) {
            while (offset % align != 0 && offset < MapBits)
                ++offset;
        }
    }
    return false;
}
