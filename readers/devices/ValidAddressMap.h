#pragma once

#include <cstdint>
#include <map>

// A byte per data address (1 valid, 0 not), as a growing array would hold it, but stored as the
// runs of equal values: a file may name addresses up to 2^31 and nothing may cost memory per address.
class ValidAddressMap
{
public:
    // The number of entries: the array's length.
    int64_t size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // The entry at index; 0 outside the map.
    uint8_t at(int64_t index) const;
    // Grows to newSize entries; new entries are 0. A smaller size leaves the map unchanged.
    void grow(int64_t newSize);
    // Sets the entries from first to last that lie inside the map.
    void fill(int64_t first, int64_t last, uint8_t value);
    // Marks first to last valid, growing the map to last + 1 entries when it is shorter.
    void markValid(int64_t first, int64_t last)
    {
        grow(last + 1);
        fill(first, last, 1);
    }
    void clear();
    // How many entries hold value; for tests and checks.
    int64_t count(uint8_t value) const;

private:
    // Key: the first index of a run; value: the run's entry value. The run lasts until the next key
    // or the end of the map.
    std::map<int64_t, uint8_t> m_runs;
    int64_t m_size = 0;
};
