/*
 * Loads a classic library file into record lists, section by section: header, general info,
 * symbols and externs, constant values, then code, string table and terminator. The mode decides
 * which sections are read, and modes that skip earlier sections seek to the end offset the header
 * gives for the section before. Parse returns 0 on success; each fault goes through Fail with a
 * message.
 */
#include "readers/libraries/QclFile.h"

#include "readers/libraries/AnsiText.h"
#include "readers/libraries/ByteCursor.h"
#include "readers/libraries/LibraryRecordCodes.h"
#include "readers/libraries/LibraryRules.h"
#include "readers/libraries/QclFormat.h"

void TQCLFile::Clear()
{
    LibraryFile::Clear();
    Symbols.clear();
    Code.clear();
    Externs.clear();
    GeneralInfo.clear();
}

int TQCLFile::Parse(const QByteArray& data, uint8_t mode, const QString&)
{
    ByteCursor in(data.constData(), uint64_t(data.size()));
    auto text = [&in](std::string_view& out) { return in.zstring(out); };
    const QString truncatedText = QString::fromLatin1(LoadFault::TruncatedText);

    // The first three bytes are checked against both the library and the debug magic, and the mode
    // decides which of them is accepted.
    uint8_t magic[sizeof qcl::MagicLibrary];
    in.read(magic, sizeof magic);
    if (!LibraryRules::MagicMatches(magic, qcl::MagicLibrary, qcl::MagicDebug, mode))
        return Fail(QString::fromLatin1(LoadFault::NotClassic));
    // Only version zero is refused here; any other value is stored.
    Version = in.s32();
    if (Version == 0)
        return Fail(QString::fromLatin1(LoadFault::UnsupportedVersion).arg(Version));
    // Each of the five end offsets is an absolute position in the data.
    const uint32_t generalInfoEnd = in.u32();
    const uint32_t symbolsEnd = in.u32();
    const uint32_t externsEnd = in.u32();
    const uint32_t constValuesEnd = in.u32();
    const uint32_t codeEnd = in.u32();
    // codeEnd is left out of this check, which is why the code loop tests for the end of the data.
    for (uint32_t end : { generalInfoEnd, symbolsEnd, externsEnd, constValuesEnd }) {
        if (end > in.size())
            return Fail(QString::fromLatin1(LoadFault::SectionEndBeyondFile));
    }

    // General info starts right after the header, with no seek.
    while (in.pos() < generalInfoEnd) {
        qcl::TGeneralInfoQcl& r = GeneralInfo.emplace_back();
        r.Kind = in.u8();
        r.Value = in.u32();
        if (!text(r.Text))
            return Fail(truncatedText);
    }

    if (LoadMode::readsSymbols(mode)) {
        // The seek makes symbols start at the header's offset, even when the general info records
        // stopped short of it or ran past it.
        in.seek(generalInfoEnd);
        while (in.pos() < symbolsEnd) {
            qcl::TSymbolQCLStruct& r = Symbols.emplace_back();
            uint8_t fixed[qcl::SymbolFixedSize];
            in.read(fixed, sizeof fixed);
            qcl::decodeSymbol(fixed, r);
            if (!text(r.Name) || !text(r.Text2))
                return Fail(truncatedText);
            // In FileNames mode, parsing succeeds at the first record that is neither a source nor
            // an include file; that record is still kept in Symbols.
            if (mode == LoadMode::FileNames && r.Kind != RecordKind::SourceFile && r.Kind != RecordKind::IncludeFile)
                return 0;
        }
        // Externs continue from where the symbols stopped, with no seek.
        while (in.pos() < externsEnd) {
            qcl::TExternStruct& r = Externs.emplace_back();
            uint8_t fixed[qcl::ExternFixedSize];
            in.read(fixed, sizeof fixed);
            qcl::decodeExtern(fixed, r);
            if (!text(r.Name) || !text(r.Text2))
                return Fail(truncatedText);
        }
    }

    if (LoadMode::readsConstValues(mode)) {
        // Only ConstValues mode seeks here; in other modes reading continues from where the
        // externs stopped.
        if (mode == LoadMode::ConstValues)
            in.seek(externsEnd);
        ReadConstValues(in, constValuesEnd);
    }

    // Code and Debug modes skip every earlier section.
    if (mode == LoadMode::Code || mode == LoadMode::Debug)
        in.seek(constValuesEnd);

    if (mode == LoadMode::All || mode == LoadMode::Code || mode == LoadMode::Debug) {
        // CodeEnd is never checked against the size, so the end of the data inside the section is an
        // error rather than the end of the loop.
        while (in.pos() < codeEnd) {
            if (in.atEnd())
                return Fail(QStringLiteral("file ends inside the code section"));
            // A debug record takes 6 bytes and 3 words, 12 bytes in all; a library code record
            // takes 3 bytes, 4 words and 2 values, 19 bytes in all.
            if (mode == LoadMode::Debug) {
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
        if (mode != LoadMode::Debug) {
            // The string table is a run of zero-terminated strings ended by an empty one; debug
            // files have none.
            for (;;) {
                std::string_view s;
                if (!text(s))
                    return Fail(QStringLiteral("file ends inside the string table"));
                if (s.empty())
                    break;
                StringTable.append(ansiToQString(s));
            }
        }
        // The four-byte terminator is required only in the modes that read code.
        if (in.u32() != qcl::Terminator)
            return Fail(QStringLiteral("file does not end with its terminator"));
    }
    return 0;
}
