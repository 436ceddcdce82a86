#pragma once

#include "readers/libraries/ConstValueRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string_view>
#include <vector>

// Record types of the enhanced format. The classic format has records of the same names with other
// layouts, hence the namespace. Texts are views into the file data that TEnhancedQCLFile keeps.
namespace eqcl {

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
    uint16_t Alignment16 = 0;
    uint32_t Address = 0;
    int32_t Owner = 0;
    uint32_t Size = 0;
    std::string_view Name;
    std::string_view Text2;
};

struct TExternStruct
{
    uint8_t TypeCode = 0;
    uint8_t Unused = 0;
    uint32_t Size = 0;
    uint32_t FileIndex = 0;
    std::string_view Name;
    std::string_view Text2;
};

using TConstValQCLStruct = ConstValueRecord;

} // namespace eqcl

// One .eqcl file loaded into lists of records. Only the sections up to the constant values are read:
// the code records, debug records and string table are never needed here, so load modes 0, 2 and 5,
// which read them, are refused.
class TEnhancedQCLFile
{
public:
    explicit TEnhancedQCLFile(int32_t generation);

    void Clear();
    // 0 = loaded, 1 = error (errorString() says why). Appends to the lists; records read before a
    // failure stay.
    int LoadFromFile(const QString& fileName, uint8_t mode);
    // The same over a file's bytes already in memory (the fuzz target and the benchmark use it); fileName
    // only names the file in FileName.
    int LoadFromData(const QByteArray& data, uint8_t mode, const QString& fileName = QString());
    void AddGeneralInfo(const eqcl::TGeneralInfoQcl& record) { GeneralInfo.push_back(record); }

    const QString& errorString() const { return m_errorString; }

    int32_t Version = 0;
    int32_t Generation;
    QString FileName;
    std::vector<eqcl::TSymbolQCLStruct> Symbols;
    std::vector<eqcl::TConstValQCLStruct> ConstValues;
    std::vector<eqcl::TExternStruct> Externs;
    std::vector<eqcl::TGeneralInfoQcl> GeneralInfo;
    QStringList StringTable;

private:
    int Fail(const QString& message);

    // The data of every load since Clear: the records' texts point into it.
    std::vector<QByteArray> m_data;
    QString m_errorString;
};
