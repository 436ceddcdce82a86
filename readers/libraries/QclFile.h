#pragma once

#include "readers/libraries/ConstValueRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

// Record types of the classic format. The enhanced format has records of the same names with other
// layouts, hence the namespace. Texts are views into the file data that TQCLFile keeps.
namespace qcl {

struct TGeneralInfoQcl
{
    uint8_t Kind = 0;
    uint32_t Value = 0;
    std::string_view Text;
};

struct TSymbolQCLStruct
{
    uint32_t Flags = 0;
    uint8_t Kind = 0;
    uint8_t TypeCode = 0;
    uint8_t Alignment = 0;
    uint8_t Space = 0;
    uint16_t Index = 0;
    uint16_t Extra1 = 0;
    uint16_t Extra2 = 0;
    uint16_t Size = 0;
    int32_t Address = 0;
    int32_t Owner = 0;
    std::string_view Name;
    std::string_view Text2;
};

struct TExternStruct
{
    uint8_t TypeCode = 0;
    uint8_t Unused = 0;
    uint16_t Size = 0;
    uint16_t FileIndex = 0;
    std::string_view Name;
    std::string_view Text2;
};

using TConstValQCLStruct = ConstValueRecord;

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
class TQCLFile
{
public:
    explicit TQCLFile(int32_t generation);

    void Clear();
    // 0 = loaded, 1 = error (errorString() says why). Appends the records of the sections that mode
    // selects; records read before a failure stay.
    int LoadFromFile(const QString& fileName, uint8_t mode);
    // The same over file contents already in memory (the fuzz target and benchmarks use it).
    int LoadFromData(const QByteArray& data, uint8_t mode);

    const QString& errorString() const { return m_errorString; }

    int32_t Version = 0;
    int32_t Generation;
    std::vector<qcl::TSymbolQCLStruct> Symbols;
    std::vector<qcl::TConstValQCLStruct> ConstValues;
    std::vector<qcl::CodeRecord> Code;
    std::vector<qcl::TExternStruct> Externs;
    std::vector<qcl::TGeneralInfoQcl> GeneralInfo;
    QStringList StringTable;

private:
    int Fail(const QString& message);

    // The data of every load since Clear: the records' texts point into it.
    std::vector<QByteArray> m_data;
    QString m_errorString;
};
