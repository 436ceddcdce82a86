#pragma once

#include "readers/libraries/EnhancedQclFormat.h"
#include "readers/libraries/LibraryFile.h"

// Record types of the enhanced format. The classic format has records of the same names with other
// layouts, hence the namespace.
namespace eqcl {

using TGeneralInfoQcl = GeneralInfoRecord;

struct TSymbolQCLStruct : SymbolRecord<uint32_t, uint32_t>
{
    uint16_t Alignment16 = 0;
};

using TExternStruct = ExternRecord<uint32_t>;
using TConstValQCLStruct = ConstValueRecord;

// The fixed parts of a symbol record (28 bytes) and of an extern record (10 bytes).
inline void decodeSymbol(const uint8_t* p, TSymbolQCLStruct& r)
{
    DecodeSymbolHead(p, r);
    r.Alignment16 = le16(p + Alignment16Field);
    r.Address = le32(p + SymbolField::Address);
    r.Size = le32(p + SizeField);
}
inline void decodeExtern(const uint8_t* p, TExternStruct& r)
{
    r.TypeCode = p[0];
    r.Unused = p[1];
    r.Size = le32(p + 2);
    r.FileIndex = le32(p + ExternFileIndexField);
}

} // namespace eqcl

// One .eqcl file loaded into lists of records. Only the sections up to the constant values are read:
// the code records, debug records and string table are never needed here, so load modes 0, 2 and 5,
// which read them, are refused.
class TEnhancedQCLFile : public LibraryFile
{
public:
    explicit TEnhancedQCLFile(int32_t generation)
        : LibraryFile(generation)
    { }

    void Clear() override;
    void AddGeneralInfo(const eqcl::TGeneralInfoQcl& record) { GeneralInfo.push_back(record); }

    QString FileName;
    std::vector<eqcl::TSymbolQCLStruct> Symbols;
    std::vector<eqcl::TExternStruct> Externs;
    std::vector<eqcl::TGeneralInfoQcl> GeneralInfo;

protected:
    int Parse(const QByteArray& data, uint8_t mode, const QString& fileName) override;
};
