#pragma once

#include "readers/libraries/LibraryFile.h"
#include "readers/libraries/QclFormat.h"

#include <array>
#include <variant>

// Record types of the classic format. The enhanced format has records of the same names with other
// layouts, hence the namespace.
namespace qcl {

using TGeneralInfoQcl = GeneralInfoRecord;
using TSymbolQCLStruct = SymbolRecord<uint16_t, int32_t>;
using TExternStruct = ExternRecord<uint16_t>;
using TConstValQCLStruct = ConstValueRecord;

// The fixed parts of a symbol record (24 bytes) and of an extern record (6 bytes).
inline void decodeSymbol(const uint8_t* p, TSymbolQCLStruct& r)
{
    DecodeSymbolHead(p, r);
    r.Size = le16(p + SizeField);
    r.Address = int32_t(le32(p + SymbolField::Address));
}
inline void decodeExtern(const uint8_t* p, TExternStruct& r)
{
    r.TypeCode = p[0];
    r.Unused = p[1];
    r.Size = le16(p + 2);
    r.FileIndex = le16(p + ExternFileIndexField);
}

// Code record of a library file: three bytes, four words, two 32-bit values.
struct TCodeStruct
{
    std::array<uint8_t, 3> Bytes {};
    std::array<uint16_t, 4> Words {};
    std::array<uint32_t, 2> Values {};
};

// Code record of a debug file: six bytes, three words.
struct TDebugCodeStruct
{
    std::array<uint8_t, 6> Bytes {};
    std::array<uint16_t, 3> Words {};
};

using CodeRecord = std::variant<TCodeStruct, TDebugCodeStruct>;

} // namespace qcl

// One .qcl file loaded into lists of records. Nothing here interprets the records; TQclReader does.
class TQCLFile : public LibraryFile
{
public:
    explicit TQCLFile(int32_t generation)
        : LibraryFile(generation)
    { }

    void Clear() override;

    std::vector<qcl::TSymbolQCLStruct> Symbols;
    std::vector<qcl::CodeRecord> Code;
    std::vector<qcl::TExternStruct> Externs;
    std::vector<qcl::TGeneralInfoQcl> GeneralInfo;

protected:
    int Parse(const QByteArray& data, uint8_t mode, const QString& fileName) override;
};
