#include "readers/libraries/QclFile.h"

#include "readers/libraries/LibraryBytes.h"

#include <new>

using namespace qcl;

namespace {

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
        if (!readLibraryFile(fileName, bytes, &message))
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
        ByteCursor in(data, size);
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
