#include "readers/libraries/QclFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <new>

using namespace qcl;

namespace {

// The compiled-library files of real devices are well below a megabyte; the cap keeps a hostile file
// from making the reader allocate without bound.
constexpr std::uint64_t kMaxFileSize = 64ull * 1024 * 1024;

bool readWholeFile(const QString& path, std::vector<std::uint8_t>& bytes, QString& message)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        message = QStringLiteral("File not found: %1").arg(path);
        return false;
    }
    if (!info.isFile()) {
        message = QStringLiteral("Not a regular file: %1").arg(path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        message = QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    const qint64 size = file.size();
    if (size < 0 || std::uint64_t(size) > kMaxFileSize) {
        message = QStringLiteral("File too large: %1").arg(path);
        return false;
    }
    bytes.resize(std::size_t(size));
    qint64 done = 0;
    while (done < size) {
        const qint64 got = file.read(reinterpret_cast<char*>(bytes.data()) + done, size - done);
        if (got <= 0) {
            message = QStringLiteral("Cannot read %1").arg(path);
            return false;
        }
        done += got;
    }
    return true;
}

// Windows-1252, as the compilers write their texts: Latin-1 except for the 0x80-0x9F block, whose five
// undefined bytes keep their own value as the platform's converter does.
QString decodeAnsi(const std::uint8_t* data, std::size_t size)
{
    static constexpr char16_t kHighBlock[32] = {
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
        out[i] = (c >= 0x80 && c < 0xA0) ? kHighBlock[c - 0x80] : char16_t(c);
    }
    return text;
}

// Memory-stream reads: a fixed-size field cut short by the end keeps zeros in its missing bytes and the
// position never passes the end, so every "while position < section end" loop terminates.
class Cursor
{
public:
    Cursor(const std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    { }

    std::uint64_t pos() const { return m_pos; }
    std::uint64_t size() const { return m_size; }
    bool atEnd() const { return m_pos >= m_size; }
    void seek(std::uint64_t pos) { m_pos = pos < m_size ? pos : m_size; }

    void read(void* out, std::size_t n)
    {
        const std::size_t copied = std::size_t(std::min<std::uint64_t>(n, m_size - m_pos));
        if (copied)
            std::memcpy(out, m_data + m_pos, copied);
        if (copied < n)
            std::memset(static_cast<std::uint8_t*>(out) + copied, 0, n - copied);
        m_pos += copied;
    }

    std::uint8_t u8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::uint16_t u16()
    {
        std::uint8_t b[2];
        read(b, 2);
        return std::uint16_t(b[0] | (b[1] << 8));
    }
    std::uint32_t u32()
    {
        std::uint8_t b[4];
        read(b, 4);
        return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16)
            | (std::uint32_t(b[3]) << 24);
    }
    std::int32_t s32() { return static_cast<std::int32_t>(u32()); }

    // Bytes up to the next zero, decoded; false when the data ends before the zero.
    bool zstring(QString& out)
    {
        const std::uint8_t* start = m_data + m_pos;
        const std::size_t left = std::size_t(m_size - m_pos);
        const void* zero = left ? std::memchr(start, 0, left) : nullptr;
        if (!zero) {
            m_pos = m_size;
            return false;
        }
        const std::size_t length = std::size_t(static_cast<const std::uint8_t*>(zero) - start);
        out = length ? decodeAnsi(start, length) : QString();
        m_pos += length + 1;
        return true;
    }

private:
    const std::uint8_t* m_data;
    std::uint64_t m_size;
    std::uint64_t m_pos = 0;
};

bool magicMatches(const std::uint8_t magic[3], std::uint8_t mode)
{
    if (magic[0] != 'Q')
        return false;
    switch (mode) {
    case ModeDebug:
        return magic[1] == kMagicDebug[1] && magic[2] == kMagicDebug[2];
    case ModeGeneralInfo:
        return (magic[1] == kMagicLibrary[1] || magic[1] == kMagicDebug[1])
            && (magic[2] == kMagicLibrary[2] || magic[2] == kMagicDebug[2]);
    default:
        return magic[1] == kMagicLibrary[1] && magic[2] == kMagicLibrary[2];
    }
}

} // namespace

TQCLFile::TQCLFile(std::int32_t generation)
    : Generation(generation)
{ }

void TQCLFile::Clear()
{
    Symbols.clear();
    ConstValues.clear();
    Code.clear();
    Externs.clear();
    GeneralInfo.clear();
    StringTable.clear();
}

int TQCLFile::fail(const QString& message)
{
    m_errorString = message;
    return 1;
}

int TQCLFile::LoadFromFile(const QString& fileName, std::uint8_t mode)
{
    std::vector<std::uint8_t> bytes;
    QString message;
    try {
        if (!readWholeFile(fileName, bytes, message))
            return fail(message);
    } catch (const std::bad_alloc&) {
        return fail(QStringLiteral("Out of memory reading %1").arg(fileName));
    }
    const int result = LoadFromBytes(bytes.data(), bytes.size(), mode);
    if (result != 0)
        m_errorString = QStringLiteral("%1: %2").arg(fileName, m_errorString);
    return result;
}

int TQCLFile::LoadFromBytes(const std::uint8_t* data, std::size_t size, std::uint8_t mode)
{
    m_errorString.clear();
    try {
        Cursor in(data, size);
        std::uint8_t magic[3];
        in.read(magic, 3);
        if (!magicMatches(magic, mode))
            return fail(QStringLiteral("Not a compiled library file"));
        Version = in.s32();
        if (Version == 0)
            return fail(QStringLiteral("Invalid format version 0"));
        const std::uint32_t generalInfoEnd = in.u32();
        const std::uint32_t symbolsEnd = in.u32();
        const std::uint32_t externsEnd = in.u32();
        const std::uint32_t constValuesEnd = in.u32();
        const std::uint32_t codeEnd = in.u32();
        for (std::uint32_t end : { generalInfoEnd, symbolsEnd, externsEnd, constValuesEnd }) {
            if (end > in.size())
                return fail(QStringLiteral("A section ends beyond the end of the file"));
        }
        const QString truncatedText = QStringLiteral("The file ends inside a text");

        while (in.pos() < generalInfoEnd) {
            TGeneralInfoQcl& info = GeneralInfo.emplace_back();
            info.Kind = in.u8();
            info.Value = in.u32();
            if (!in.zstring(info.Text))
                return fail(truncatedText);
        }

        if (mode == ModeAll || mode == ModeSymbols || mode == ModeLibrary || mode == ModeDebug
            || mode == ModeFileNames) {
            in.seek(generalInfoEnd);
            bool onlyFileNames = true;
            while (in.pos() < symbolsEnd) {
                TSymbolQCLStruct& symbol = Symbols.emplace_back();
                symbol.Flags = in.u32();
                symbol.Kind = in.u8();
                symbol.TypeCode = in.u8();
                symbol.Alignment = in.u8();
                symbol.Space = in.u8();
                symbol.Index = in.u16();
                symbol.Extra1 = in.u16();
                symbol.Extra2 = in.u16();
                symbol.Size = in.u16();
                symbol.Address = in.s32();
                symbol.Owner = in.s32();
                if (!in.zstring(symbol.Name) || !in.zstring(symbol.Text2))
                    return fail(truncatedText);
                if (mode == ModeFileNames && symbol.Kind != Kind::SourceFile && symbol.Kind != Kind::IncludeFile) {
                    onlyFileNames = false;
                    break;
                }
            }
            if (!onlyFileNames)
                return 0;
            while (in.pos() < externsEnd) {
                TExternStruct& item = Externs.emplace_back();
                item.TypeCode = in.u8();
                item.Reserved = in.u8();
                item.Size = in.u16();
                item.FileIndex = in.u16();
                if (!in.zstring(item.Name) || !in.zstring(item.Text2))
                    return fail(truncatedText);
            }
        }

        if (mode == ModeAll || mode == ModeConstValues || mode == ModeLibrary) {
            if (mode == ModeConstValues)
                in.seek(externsEnd);
            while (in.pos() < constValuesEnd) {
                TConstValQCLStruct& value = ConstValues.emplace_back();
                value.Kind = in.u8();
                in.read(value.Data.data(), value.Data.size());
                value.Reserved = in.u8();
            }
        }

        if (mode == ModeCode || mode == ModeDebug)
            in.seek(constValuesEnd);

        if (mode == ModeAll || mode == ModeCode || mode == ModeDebug) {
            // CodeEnd is never checked against the size, so running out of data here is an error
            // rather than the end of the section.
            while (in.pos() < codeEnd) {
                if (in.atEnd())
                    return fail(QStringLiteral("The file ends inside the code section"));
                if (mode == ModeDebug) {
                    TDebugCodeStruct record;
                    for (std::uint8_t& b : record.Bytes)
                        b = in.u8();
                    for (std::uint16_t& w : record.Words)
                        w = in.u16();
                    Code.emplace_back(record);
                } else {
                    TCodeStruct record;
                    for (std::uint8_t& b : record.Bytes)
                        b = in.u8();
                    for (std::uint16_t& w : record.Words)
                        w = in.u16();
                    for (std::uint32_t& v : record.Values)
                        v = in.u32();
                    Code.emplace_back(record);
                }
            }
            if (mode != ModeDebug) {
                for (;;) {
                    QString text;
                    if (!in.zstring(text))
                        return fail(QStringLiteral("The file ends inside the string table"));
                    if (text.isEmpty())
                        break;
                    StringTable.append(text);
                }
            }
            if (in.u32() != kTerminator)
                return fail(QStringLiteral("The file does not end with its terminator"));
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return fail(QStringLiteral("Out of memory"));
    } catch (const std::exception& e) {
        return fail(QString::fromStdString(e.what()));
    }
}
