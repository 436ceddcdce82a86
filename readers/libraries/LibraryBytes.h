#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Shared by the readers of both compiled-library formats (.qcl, .eqcl): loading a file whole,
// reading it with memory-stream semantics, and the one error every internal check raises.

// Real device definitions are well below a megabyte; the cap keeps a hostile file from making the
// readers allocate without bound.
inline constexpr std::uint64_t kMaxLibraryFileSize = 64ull * 1024 * 1024;

// A record, index, count or offset from a file that cannot be used as it stands. The loaders catch it
// and give their failure result; it never leaves a LoadFromFile.
class CorruptLibraryError : public std::runtime_error
{
public:
    explicit CorruptLibraryError(const std::string& message)
        : std::runtime_error(message)
    { }
};

// Reads the whole of a regular file of at most kMaxLibraryFileSize bytes. False (and a message) when the
// file is missing, not a regular file, too large or cannot be read whole.
bool readLibraryFile(const QString& path, std::vector<std::uint8_t>& bytes, QString* errorMessage = nullptr);

// Windows-1252 text as the compilers write it: Latin-1 except for the 0x80-0x9F block.
QString decodeAnsi(const std::uint8_t* data, std::size_t size);

// Reads little-endian fields from memory the way the compilers' own loaders read their files: a
// fixed-size field cut short by the end keeps zeros in its missing bytes, and the position never
// passes the end, so every "while position < end" loop over the data terminates.
class ByteCursor
{
public:
    ByteCursor(const std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    { }

    std::uint64_t pos() const { return m_pos; }
    std::uint64_t size() const { return m_size; }
    bool atEnd() const { return m_pos >= m_size; }
    void seek(std::uint64_t pos) { m_pos = pos < m_size ? pos : m_size; }

    // Copies up to n bytes and zero-fills what lies past the end.
    void read(void* out, std::size_t n);

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::int32_t s32() { return static_cast<std::int32_t>(u32()); }
    std::uint64_t u64();

    // Bytes up to the next zero byte, decoded as ANSI; the zero is consumed. False when the data ends
    // before the terminator (the position is then at the end).
    bool zstring(QString& out);
    // The same without decoding, for callers that only need to step over or compare the text.
    bool zstringView(const std::uint8_t*& begin, std::size_t& length);

private:
    const std::uint8_t* m_data;
    std::uint64_t m_size;
    std::uint64_t m_pos = 0;
};
