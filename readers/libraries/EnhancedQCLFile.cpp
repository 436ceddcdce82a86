/*
 * Loads an enhanced library file held in memory. The header gives the magic, the version and the
 * section ends, and then the general-information, symbol, extern and constant-value sections are
 * each read up to their stored end. The load mode decides how far reading goes. Failures return
 * through Fail, and success returns 0 after FileName is set to the bare file name.
 */
#include "readers/libraries/EnhancedQCLFile.h"

#include "readers/libraries/ByteCursor.h"
#include "readers/libraries/EnhancedQclFormat.h"
#include "readers/libraries/LibraryRecordCodes.h"
#include "readers/libraries/LibraryRules.h"

#include <QFileInfo>

void TEnhancedQCLFile::Clear()
{
    LibraryFile::Clear();
    Symbols.clear();
    Externs.clear();
    GeneralInfo.clear();
}

int TEnhancedQCLFile::Parse(const QByteArray& data, uint8_t mode, const QString& fileName)
{
    // Modes that need the code, debug or string sections are refused before any byte is read.
    if (mode == LoadMode::All || mode == LoadMode::Code || mode == LoadMode::Debug)
        return Fail(QStringLiteral("load mode %1 is not supported").arg(mode));
    ByteCursor in(data.constData(), uint64_t(data.size()));

    uint8_t magic[sizeof eqcl::MagicLibrary];
    in.read(magic, sizeof magic);
    if (!LibraryRules::MagicMatches(magic, eqcl::MagicLibrary, eqcl::MagicDebug, mode))
        return Fail(QString::fromLatin1(LoadFault::NotEnhanced));
    Version = in.s32();
    if (Version < eqcl::MinVersion)
        return Fail(QString::fromLatin1(LoadFault::UnsupportedVersion).arg(Version));
    const uint32_t generalInfoEnd = in.u32();
    const uint32_t symbolsEnd = in.u32();
    const uint32_t externsEnd = in.u32();
    const uint32_t constValuesEnd = in.u32();
    in.u32(); // the code section is never read here
    // Checking each stored end against the file size keeps the section loops within the data.
    for (uint32_t end : { generalInfoEnd, symbolsEnd, externsEnd, constValuesEnd }) {
        if (end > in.size())
            return Fail(QString::fromLatin1(LoadFault::SectionEndBeyondFile));
    }

    auto truncatedText = [this] { return Fail(QString::fromLatin1(LoadFault::TruncatedText)); };

    while (in.pos() < generalInfoEnd) {
        eqcl::TGeneralInfoQcl r;
        r.Kind = in.u8();
        if (eqcl::generalInfoHasValue(r.Kind))
            r.Value = in.u32();
        if (eqcl::generalInfoHasText(r.Kind) && !in.zstring(r.Text))
            return truncatedText();
        GeneralInfo.push_back(r);
    }
    // General-info mode, and any mode numbered above FileNames, stops here with only the
    // general-information records.
    if (mode == LoadMode::GeneralInfo || mode > LoadMode::FileNames) {
        FileName = QFileInfo(fileName).fileName();
        return 0;
    }

    if (LoadMode::readsSymbols(mode)) {
        // The symbol section starts at its stored position even when the last general-information
        // record ran past generalInfoEnd.
        in.seek(generalInfoEnd);
        // Records take at least their fixed part and two terminators, so this stays within the file's size.
        if (in.pos() < symbolsEnd)
            Symbols.reserve(Symbols.size() + (symbolsEnd - in.pos()) / (eqcl::SymbolFixedSize + 2) + 1);
        while (in.pos() < symbolsEnd) {
            eqcl::TSymbolQCLStruct& r = Symbols.emplace_back();
            uint8_t fixed[eqcl::SymbolFixedSize];
            in.read(fixed, sizeof fixed);
            eqcl::decodeSymbol(fixed, r);
            if (!in.zstring(r.Name) || !in.zstring(r.Text2))
                return truncatedText();
            // In FileNames mode, reading stops at the first record that is neither a source nor an
            // include file. That record stays in Symbols, and externs and constant values are not
            // read.
            if (mode == LoadMode::FileNames && r.Kind != RecordKind::SourceFile && r.Kind != RecordKind::IncludeFile)
                return 0;
        }
        while (in.pos() < externsEnd) {
            eqcl::TExternStruct r;
            uint8_t fixed[eqcl::ExternFixedSize];
            in.read(fixed, sizeof fixed);
            eqcl::decodeExtern(fixed, r);
            if (!in.zstring(r.Name) || !in.zstring(r.Text2))
                return truncatedText();
            Externs.push_back(r);
        }
    }

    if (LoadMode::readsConstValues(mode)) {
        // In other modes the cursor stays where the extern loop left it.
        if (mode == LoadMode::ConstValues)
            in.seek(externsEnd);
        ReadConstValues(in, constValuesEnd);
    }

    FileName = QFileInfo(fileName).fileName();
    return 0;
}
