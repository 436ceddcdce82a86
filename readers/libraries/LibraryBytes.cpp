/*
 * Loads a library file whole into a byte vector, decodes Windows-1252 text, and implements
 * ByteCursor's little-endian reads. Every multi-byte read goes through read(), so a field cut
 * short at the end of the data comes back zero-filled. The position stops at the size, which lets
 * loops over "position below end" finish on any input.
 */
#include "readers/libraries/LibraryBytes.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

bool readLibraryFile(const QString& path, std::vector<std::uint8_t>& bytes, QString* errorMessage)
{
    // Every failure also empties bytes, so the caller's vector never keeps part of a file.
    auto fail = [&](const QString& message) {
        if (errorMessage)
            *errorMessage = message;
        bytes.clear();
        return false;
    };
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("File not found: %1").arg(path));
    if (!info.isFile())
        return fail(QStringLiteral("Not a regular file: %1").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    const qint64 size = file.size();
    // A negative size is rejected along with one above the cap, and both are checked before resize
    // allocates anything.
    if (size < 0 || std::uint64_t(size) > kMaxLibraryFileSize)
        return fail(QStringLiteral("File too large: %1").arg(path));
    bytes.resize(std::size_t(size));
    qint64 done = 0;
    // read may return fewer bytes than asked, so the loop runs until the whole size is in. A
    // result of zero or below stops it, because otherwise a file that shrank while being read
    // would loop forever.
    while (done < size) {
        const qint64 got = file.read(reinterpret_cast<char*>(bytes.data()) + done, size - done);
        if (got <= 0)
            return fail(QStringLiteral("Cannot read %1").arg(path));
        done += got;
    }
    return true;
}

QString decodeAnsi(const std::uint8_t* data, std::size_t size)
{
    // The five bytes the code page leaves undefined keep their own value, as the platform's converter does.
    static constexpr char16_t kHighControls[32] = {
        0x20AC,
        0x0081,
        0x201A,
        0x0192,
        0x201E,
        0x2026,
        0x2020,
        0x2021,
        0x02C6,
        0x2030,
        0x0160,
        0x2039,
        0x0152,
        0x008D,
        0x017D,
        0x008F,
        0x0090,
        0x2018,
        0x2019,
        0x201C,
        0x201D,
        0x2022,
        0x2013,
        0x2014,
        0x02DC,
        0x2122,
        0x0161,
        0x203A,
        0x0153,
        0x009D,
        0x017E,
        0x0178,
    };
    QString text(qsizetype(size), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t c = data[i];
        // Bytes 0x80 to 0x9F are looked up in the table at c - 0x80 (0x85 gives index 5); every
        // other byte becomes the code point of the same value.
        out[i] = (c >= 0x80 && c < 0xA0) ? kHighControls[c - 0x80] : char16_t(c);
    }
    return text;
}

void ByteCursor::read(void* out, std::size_t n)
{
    // m_pos never passes m_size, because seek clamps and reads advance by at most what is left, so
    // this subtraction cannot wrap.
    const std::uint64_t available = m_size - m_pos;
    const std::size_t copied = std::size_t(std::min<std::uint64_t>(n, available));
    if (copied)
        std::memcpy(out, m_data + m_pos, copied);
    // With one byte left, a u32 copies that byte, zero-fills the other three and moves the
    // position by one, not four.
    if (copied < n)
        std::memset(static_cast<std::uint8_t*>(out) + copied, 0, n - copied);
    m_pos += copied;
}

std::uint8_t ByteCursor::u8()
{
    // At the end u8 gives 0 and leaves the position where it is.
    if (m_pos < m_size)
        return m_data[m_pos++];
    return 0;
}

std::uint16_t ByteCursor::u16()
{
    std::uint8_t b[2];
    read(b, 2);
    // Little-endian: the bytes 0x34, 0x12 give 0x1234.
    return std::uint16_t(b[0] | (b[1] << 8));
}

std::uint32_t ByteCursor::u32()
{
    std::uint8_t b[4];
    read(b, 4);
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
}

std::uint64_t ByteCursor::u64()
{
    // The low word comes first in the file, so 8 bytes of which only 5 remain give a high word
    // whose upper three bytes are zero.
    const std::uint64_t low = u32();
    const std::uint64_t high = u32();
    return low | (high << 32);
}

bool ByteCursor::zstringView(const std::uint8_t*& begin, std::size_t& length)
{
    const std::uint8_t* start = m_data + m_pos;
    const std::size_t left = std::size_t(m_size - m_pos);
    // With nothing left no search is made, and the text counts as unterminated.
    const void* zero = left ? std::memchr(start, 0, left) : nullptr;
    if (!zero) {
        // An unterminated text consumes the rest of the data, so a caller reading texts in a loop
        // reaches the end.
        m_pos = m_size;
        return false;
    }
    begin = start;
    length = std::size_t(static_cast<const std::uint8_t*>(zero) - start);
    // The terminator lies inside the data, so stepping over it (+1) keeps the position at or below
    // the size.
    m_pos += length + 1;
    return true;
}

bool ByteCursor::zstring(QString& out)
{
    const std::uint8_t* begin = nullptr;
    std::size_t length = 0;
    if (!zstringView(begin, length))
        return false;
    // A terminator right at the position gives an empty text without calling the decoder.
    out = length ? decodeAnsi(begin, length) : QString();
    return true;
}
