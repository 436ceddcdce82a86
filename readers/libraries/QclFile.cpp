#include "readers/libraries/QclFile.h"

#include "readers/libraries/AnsiText.h"
#include "readers/libraries/ByteCursor.h"
#include "readers/libraries/LibraryFileData.h"
#include "readers/libraries/LibraryRecordCodes.h"
#include "readers/libraries/QclFormat.h"

#include <new>

namespace {

bool magicMatches(const uint8_t magic[3], uint8_t mode)
{
    if (magic[0] != 'Q')
        return false;
    if (mode == qcl::ModeDebug)
        return magic[1] == 'D' && magic[2] == 'G';
    if (mode == qcl::ModeGeneralInfo)
        return (magic[1] == 'C' || magic[1] == 'D') && (magic[2] == 'L' || magic[2] == 'G');
    return magic[1] == 'C' && magic[2] == 'L';
}

bool readsSymbols(uint8_t mode)
{
    return mode == qcl::ModeAll || mode == qcl::ModeSymbolsOnly || mode == qcl::ModeSymbols || mode == qcl::ModeDebug
        || mode == qcl::ModeFileNames;
}

bool readsConstValues(uint8_t mode)
{
    return mode == qcl::ModeAll || mode == qcl::ModeConstValues || mode == qcl::ModeSymbols;
}

} // namespace

TQCLFile::TQCLFile(int32_t generation)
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
    m_data.clear();
}

int TQCLFile::Fail(const QString& message)
{
    m_errorString = message;
    return 1;
}

int TQCLFile::LoadFromFile(const QString& fileName, uint8_t mode)
{
    m_errorString.clear();
    QByteArray data;
    QString error;
    try {
        if (!ReadLibraryFileData(fileName, data, error))
            return Fail(error);
    } catch (const std::bad_alloc&) {
        return Fail(QStringLiteral("out of memory reading %1").arg(fileName));
    }
    return LoadFromData(data, mode);
}

int TQCLFile::LoadFromData(const QByteArray& data, uint8_t mode)
{
    m_errorString.clear();
    try {
        m_data.push_back(data);
        ByteCursor in(m_data.back().constData(), uint64_t(m_data.back().size()));
        auto text = [&in](std::string_view& out) { return in.zstring(out); };
        const QString truncatedText = QStringLiteral("file ends inside a text");

        uint8_t magic[3];
        in.read(magic, 3);
        if (!magicMatches(magic, mode))
            return Fail(QStringLiteral("not a classic compiled library"));
        Version = in.s32();
        if (Version == 0)
            return Fail(QStringLiteral("unsupported version 0"));
        const uint32_t generalInfoEnd = in.u32();
        const uint32_t symbolsEnd = in.u32();
        const uint32_t externsEnd = in.u32();
        const uint32_t constValuesEnd = in.u32();
        const uint32_t codeEnd = in.u32();
        for (uint32_t end : { generalInfoEnd, symbolsEnd, externsEnd, constValuesEnd }) {
            if (end > in.size())
                return Fail(QStringLiteral("section end beyond the end of the file"));
        }

        while (in.pos() < generalInfoEnd) {
            qcl::TGeneralInfoQcl& r = GeneralInfo.emplace_back();
            r.Kind = in.u8();
            r.Value = in.u32();
            if (!text(r.Text))
                return Fail(truncatedText);
        }

        if (readsSymbols(mode)) {
            in.seek(generalInfoEnd);
            while (in.pos() < symbolsEnd) {
                qcl::TSymbolQCLStruct& r = Symbols.emplace_back();
                r.Flags = in.u32();
                r.Kind = in.u8();
                r.TypeCode = in.u8();
                r.Alignment = in.u8();
                r.Space = in.u8();
                r.Index = in.u16();
                r.Extra1 = in.u16();
                r.Extra2 = in.u16();
                r.Size = in.u16();
                r.Address = in.s32();
                r.Owner = in.s32();
                if (!text(r.Name) || !text(r.Text2))
                    return Fail(truncatedText);
                if (mode == qcl::ModeFileNames && r.Kind != RecordKind::SourceFile && r.Kind != RecordKind::IncludeFile)
                    return 0;
            }
            while (in.pos() < externsEnd) {
                qcl::TExternStruct& r = Externs.emplace_back();
                r.TypeCode = in.u8();
                r.Unused = in.u8();
                r.Size = in.u16();
                r.FileIndex = in.u16();
                if (!text(r.Name) || !text(r.Text2))
                    return Fail(truncatedText);
            }
        }

        if (readsConstValues(mode)) {
            if (mode == qcl::ModeConstValues)
                in.seek(externsEnd);
            while (in.pos() < constValuesEnd) {
                qcl::TConstValQCLStruct& r = ConstValues.emplace_back();
                r.Kind = in.u8();
                in.read(r.Data.data(), r.Data.size());
                r.Reserved = in.u8();
            }
        }

        if (mode == qcl::ModeCode || mode == qcl::ModeDebug)
            in.seek(constValuesEnd);

        if (mode == qcl::ModeAll || mode == qcl::ModeCode || mode == qcl::ModeDebug) {
            // CodeEnd is never checked against the size, so the end of the data inside the section is an
            // error rather than the end of the loop.
            while (in.pos() < codeEnd) {
                if (in.atEnd())
                    return Fail(QStringLiteral("file ends inside the code section"));
                if (mode == qcl::ModeDebug) {
                    qcl::TDebugCodeStruct r;
                    for (uint8_t& b : r.Bytes)
                        b = in.u8();
                    for (uint16_t& w : r.Words)
                        w = in.u16();
                    Code.emplace_back(r);
                } else {
                    qcl::TCodeStruct r;
                    for (uint8_t& b : r.Bytes)
                        b = in.u8();
                    for (uint16_t& w : r.Words)
                        w = in.u16();
                    for (uint32_t& v : r.Values)
                        v = in.u32();
                    Code.emplace_back(r);
                }
            }
            if (mode != qcl::ModeDebug) {
                for (;;) {
                    std::string_view s;
                    if (!text(s))
                        return Fail(QStringLiteral("file ends inside the string table"));
                    if (s.empty())
                        break;
                    StringTable.append(ansiToQString(s));
                }
            }
            if (in.u32() != qcl::Terminator)
                return Fail(QStringLiteral("file does not end with its terminator"));
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return Fail(QStringLiteral("out of memory"));
    }
}
