#pragma once

#include <QRandomGenerator>
#include <bit>
#include <cstdint>
#include <memory>
#include <utility>

// A hash map of integer keys for the name scan's tables, which are filled for each file and emptied before
// the next: open addressing in one array, kept from file to file, so that adding allocates nothing once the
// array is large enough and emptying costs nothing (it starts a new generation). Keys come from the files, so
// the hash multiplier is random: a file cannot be made to put its keys in one run of slots.
template <typename Key, typename Value> class FlatIdMap
{
public:
    bool empty() const { return m_size == 0; }
    size_t size() const { return m_size; }

    void clear()
    {
        if (m_size == 0)
            return;
        m_size = 0;
        if (++m_generation == 0) {
            for (size_t i = 0; i < m_capacity; ++i)
                m_slots[i].generation = 0;
            m_generation = 1;
        }
    }

    // The value of key; nullptr for none.
    Value* find(Key key)
    {
        if (m_size == 0)
            return nullptr;
        for (size_t i = Home(key);; i = (i + 1) & (m_capacity - 1)) {
            Slot& s = m_slots[i];
            if (s.generation != m_generation)
                return nullptr;
            if (s.key == key)
                return &s.value;
        }
    }
    bool contains(Key key) { return find(key) != nullptr; }

    // The value of key, with value added where there was none, and whether it was added.
    std::pair<Value*, bool> try_emplace(Key key, const Value& value)
    {
        if ((m_size + 1) * 2 > m_capacity)
            Grow();
        for (size_t i = Home(key);; i = (i + 1) & (m_capacity - 1)) {
            Slot& s = m_slots[i];
            if (s.generation != m_generation) {
                s = { key, value, m_generation };
                ++m_size;
                return { &s.value, true };
            }
            if (s.key == key)
                return { &s.value, false };
        }
    }

private:
    struct Slot
    {
        Key key {};
        Value value {};
        // The slot is in use when this is the map's generation.
        uint32_t generation = 0;
    };

    size_t Home(Key key) const { return size_t((uint64_t(key) * m_multiplier) >> m_shift); }

    void Grow()
    {
        const size_t capacity = m_capacity == 0 ? 16 : m_capacity * 2;
        auto old = std::make_unique<Slot[]>(capacity);
        std::swap(old, m_slots);
        const size_t oldCapacity = std::exchange(m_capacity, capacity);
        m_shift = 64 - std::countr_zero(uint64_t(capacity));
        const uint32_t generation = std::exchange(m_generation, 1);
        m_size = 0;
        for (size_t i = 0; i < oldCapacity; ++i) {
            if (old[i].generation == generation)
                try_emplace(old[i].key, old[i].value);
        }
    }

    std::unique_ptr<Slot[]> m_slots;
    size_t m_capacity = 0;
    size_t m_size = 0;
    unsigned m_shift = 64;
    uint32_t m_generation = 1;
    const uint64_t m_multiplier = QRandomGenerator::system()->generate64() | 1;
};
