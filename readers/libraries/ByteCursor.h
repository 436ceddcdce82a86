#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

// Little-endian numbers at p.
inline uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Reads little-endian fields from a file held in memory. A field cut short by the end of the data reads
// its missing bytes as zero, and the position never moves past the end, so loops that test the position
// against a section end always finish.
class ByteCursor
{
public:
    ByteCursor(const char* data, uint64_t size)
        : m_data(data)
        , m_size(size)
    { }

    uint64_t pos() const { return m_pos; }
    uint64_t size() const { return m_size; }
    bool atEnd() const { return m_pos >= m_size; }
    void seek(uint64_t pos) { m_pos = pos < m_size ? pos : m_size; }

    void read(void* out, uint64_t n)
    {
        const uint64_t available = m_size - m_pos;
        const uint64_t taken = n < available ? n : available;
        if (taken)
            std::memcpy(out, m_data + m_pos, taken);
        if (taken < n)
            std::memset(static_cast<char*>(out) + taken, 0, n - taken);
        m_pos += taken;
    }

    uint8_t u8()
    {
        uint8_t v = 0;
        read(&v, 1);
        return v;
    }
    uint16_t u16()
    {
        uint8_t b[2];
        read(b, 2);
        return le16(b);
    }
    uint32_t u32()
    {
        uint8_t b[4];
        read(b, 4);
        return le32(b);
    }
    int32_t s32() { return static_cast<int32_t>(u32()); }

    // A zero-terminated text; false (position at the end) when the data ends before the terminator.
    bool zstring(std::string_view& out)
    {
        const char* start = m_data + m_pos;
        const void* zero = std::memchr(start, 0, m_size - m_pos);
        if (!zero) {
            m_pos = m_size;
            return false;
        }
        const auto len = uint64_t(static_cast<const char*>(zero) - start);
        out = std::string_view(start, len);
        m_pos += len + 1;
        return true;
    }

private:
    const char* m_data;
    uint64_t m_size;
    uint64_t m_pos = 0;
};
