#include "readers/libraries/EnhancedQCLFile.h"

#include "readers/libraries/ByteCursor.h"
#include "readers/libraries/EnhancedQclFormat.h"
#include "readers/libraries/LibraryFileData.h"

#include <QFileInfo>

namespace {

bool magicMatches(const uint8_t magic[4], uint8_t mode)
{
    if (magic[0] != 'E' || magic[1] != 'Q')
        return false;
    if (mode == 5)
        return magic[2] == 'D' && magic[3] == 'G';
    if (mode == 6)
        return (magic[2] == 'C' || magic[2] == 'D') && (magic[3] == 'L' || magic[3] == 'G');
    return magic[2] == 'C' && magic[3] == 'L';
}

} // namespace

TEnhancedQCLFile::TEnhancedQCLFile(int32_t generation)
    : Generation(generation)
{ }

void TEnhancedQCLFile::Clear()
{
    Symbols.clear();
    ConstValues.clear();
    Externs.clear();
    GeneralInfo.clear();
    StringTable.clear();
    m_data.clear();
}

int TEnhancedQCLFile::Fail(const QString& message)
{
    m_errorString = message;
    return 1;
}

int TEnhancedQCLFile::LoadFromFile(const QString& fileName, uint8_t mode)
{
    m_errorString.clear();
    QByteArray data;
    QString error;
    if (!ReadLibraryFileData(fileName, data, error))
        return Fail(error);
    return LoadFromData(data, mode, fileName);
}

int TEnhancedQCLFile::LoadFromData(const QByteArray& data, uint8_t mode, const QString& fileName)
{
    m_errorString.clear();
    if (mode == 0 || mode == 2 || mode == 5)
        return Fail(QStringLiteral("load mode %1 is not supported").arg(mode));
    if (data.size() > MaxLibraryFileSize)
        return Fail(QStringLiteral("file too large"));
    m_data.push_back(data);
    ByteCursor in(m_data.back().constData(), uint64_t(m_data.back().size()));

    uint8_t magic[4];
    in.read(magic, 4);
    if (!magicMatches(magic, mode))
        return Fail(QStringLiteral("not an enhanced compiled library"));
    Version = in.s32();
    if (Version < eqcl::MinVersion)
        return Fail(QStringLiteral("unsupported version %1").arg(Version));
    const uint32_t generalInfoEnd = in.u32();
    const uint32_t symbolsEnd = in.u32();
    const uint32_t externsEnd = in.u32();
    const uint32_t constValuesEnd = in.u32();
    in.u32(); // the code section is never read here
    for (uint32_t end : { generalInfoEnd, symbolsEnd, externsEnd, constValuesEnd }) {
        if (end > in.size())
            return Fail(QStringLiteral("section end beyond the end of the file"));
    }

    auto truncatedText = [this] { return Fail(QStringLiteral("file ends inside a text")); };

    while (in.pos() < generalInfoEnd) {
        eqcl::TGeneralInfoQcl r;
        r.Kind = in.u8();
        if (eqcl::generalInfoHasValue(r.Kind))
            r.Value = in.u32();
        if (eqcl::generalInfoHasText(r.Kind) && !in.zstring(r.Text))
            return truncatedText();
        GeneralInfo.push_back(r);
    }
    if (mode == 6 || mode > 7) {
        FileName = QFileInfo(fileName).fileName();
        return 0;
    }

    if (mode == 1 || mode == 4 || mode == 7) {
        in.seek(generalInfoEnd);
        // Records take at least their fixed part and two terminators, so this stays within the file's size.
        if (in.pos() < symbolsEnd)
            Symbols.reserve(Symbols.size() + (symbolsEnd - in.pos()) / (eqcl::SymbolFixedSize + 2) + 1);
        while (in.pos() < symbolsEnd) {
            Symbols.emplace_back();
            eqcl::TSymbolQCLStruct& r = Symbols.back();
            r.Flags = in.u32();
            r.Kind = in.u8();
            r.TypeCode = in.u8();
            r.Alignment = in.u8();
            r.Space = in.u8();
            r.Index = in.u16();
            r.Extra1 = in.u16();
            r.Extra2 = in.u16();
            r.Alignment16 = in.u16();
            r.Address = in.u32();
            r.Owner = in.s32();
            r.Size = in.u32();
            if (!in.zstring(r.Name) || !in.zstring(r.Text2))
                return truncatedText();
            if (mode == 7 && r.Kind != 11 && r.Kind != 12)
                return 0;
        }
        while (in.pos() < externsEnd) {
            eqcl::TExternStruct r;
            r.TypeCode = in.u8();
            r.Unused = in.u8();
            r.Size = in.u32();
            r.FileIndex = in.u32();
            if (!in.zstring(r.Name) || !in.zstring(r.Text2))
                return truncatedText();
            Externs.push_back(r);
        }
    }

    if (mode == 3 || mode == 4) {
        if (mode == 3)
            in.seek(externsEnd);
        while (in.pos() < constValuesEnd) {
            eqcl::TConstValQCLStruct r;
            r.Kind = in.u8();
            in.read(r.Data.data(), r.Data.size());
            r.Reserved = in.u8();
            ConstValues.push_back(r);
        }
    }

    FileName = QFileInfo(fileName).fileName();
    return 0;
}
