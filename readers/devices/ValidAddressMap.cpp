/*
 * Keeps the run-length map of valid addresses. grow appends a zero run, fill rewrites a span and
 * merges equal neighbours, and at and count read the runs. A run list that is not empty always has
 * key 0, which at relies on when it steps back from upper_bound.
 */
#include "readers/devices/ValidAddressMap.h"

#include <algorithm>

uint8_t ValidAddressMap::at(int64_t index) const
{
    if (index < 0 || index >= m_size)
        return 0;
    auto it = m_runs.upper_bound(index);
    --it;
    return it->second;
}

void ValidAddressMap::grow(int64_t newSize)
{
    if (newSize <= m_size)
        return;
    // A zero run is added at the old end only when the last run is non-zero; otherwise the last
    // run just stretches to the new size.
    if (m_size == 0)
        m_runs[0] = 0;
    else if (std::prev(m_runs.end())->second != 0)
        m_runs[m_size] = 0;
    m_size = newSize;
}

void ValidAddressMap::fill(int64_t first, int64_t last, uint8_t value)
{
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, m_size - 1);
    if (first > last)
        return;
    // The value just past the span is read before erasing so it can be restored at last + 1. For
    // example, runs {0:0, 10:1} of size 20 with fill(5, 12, 0) end as {0:0, 13:1}.
    const uint8_t after = at(last + 1);
    const bool afterInside = last + 1 < m_size;
    // Drop the runs that start inside [first, last], then mark the new run and where the old
    // value resumes.
    m_runs.erase(m_runs.lower_bound(first), m_runs.upper_bound(last + 1));
    m_runs[first] = value;
    if (afterInside)
        m_runs[last + 1] = after;
    // Merge with equal neighbours so the run list stays minimal.
    auto it = m_runs.find(first);
    if (it != m_runs.begin() && std::prev(it)->second == value)
        it = m_runs.erase(it), --it;
    auto next = std::next(it);
    if (next != m_runs.end() && next->second == it->second)
        m_runs.erase(next);
}

void ValidAddressMap::clear()
{
    m_runs.clear();
    m_size = 0;
}

int64_t ValidAddressMap::count(uint8_t value) const
{
    int64_t total = 0;
    for (auto it = m_runs.begin(); it != m_runs.end(); ++it) {
        const auto next = std::next(it);
        const int64_t end = next == m_runs.end() ? m_size : next->first;
        if (it->second == value)
            total += end - it->first;
    }
    return total;
}
