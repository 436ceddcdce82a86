#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

// The classic compiled-library file (.qcl). Its record classes share names with the enhanced format's
// but not their layouts, so they live in their own namespace.
namespace qcl {

inline constexpr char kMagicLibrary[3] = { 'Q', 'C', 'L' };
inline constexpr char kMagicDebug[3] = { 'Q', 'D', 'G' };
inline constexpr std::uint32_t kHeaderSize = 27;
inline constexpr std::uint32_t kTerminator = 0xFFFFFFFF;
inline constexpr std::uint32_t kSymbolFixedSize = 24;
inline constexpr std::uint32_t kExternFixedSize = 6;
inline constexpr std::uint32_t kConstValueSize = 6;
inline constexpr std::uint32_t kCodeRecordSize = 19;
inline constexpr std::uint32_t kDebugCodeRecordSize = 12;

// Versions from which the reader honours the bit descriptor of an sbit variable and the pointer flag.
inline constexpr std::int32_t kVersionSbitDescriptor = 1;
inline constexpr std::int32_t kVersionPointerFlag = 2;

// Load modes: which sections LoadFromFile reads.
enum LoadMode : std::uint8_t {
    ModeAll = 0,
    ModeSymbols = 1,
    ModeCode = 2,
    ModeConstValues = 3,
    ModeLibrary = 4, // general info, symbols, externs, constant values: the mode the program uses
    ModeDebug = 5,
    ModeGeneralInfo = 6,
    ModeFileNames = 7,
};

// Symbol record kinds.
namespace Kind {
inline constexpr std::uint8_t Variable = 0;
inline constexpr std::uint8_t Function = 1;
inline constexpr std::uint8_t Aggregate = 2;
inline constexpr std::uint8_t Member = 3;
inline constexpr std::uint8_t Descriptor = 4;
inline constexpr std::uint8_t Constant = 5;
inline constexpr std::uint8_t Typedef = 9;
inline constexpr std::uint8_t DescriptorAlt = 10;
inline constexpr std::uint8_t SourceFile = 11;
inline constexpr std::uint8_t IncludeFile = 12;
// Never stored: the reader marks records it has consumed out of order with it.
inline constexpr std::uint8_t Consumed = 18;
} // namespace Kind

// Bits of a symbol record's Flags.
namespace Flag {
inline constexpr std::uint32_t Volatile = 0x001;
inline constexpr std::uint32_t Public = 0x002;
inline constexpr std::uint32_t Pointer = 0x004;
inline constexpr std::uint32_t Static = 0x010;
inline constexpr std::uint32_t Const = 0x020;
inline constexpr std::uint32_t ScopeMask = 0x1C0;
inline constexpr std::uint32_t ScopeGlobal = 0x040;
inline constexpr std::uint32_t ScopeParameter = 0x080;
inline constexpr std::uint32_t ScopeLocal = 0x100;
inline constexpr std::uint32_t Bit9 = 0x200;
inline constexpr std::uint32_t ExternOwner = 0x400;
} // namespace Flag

// Constant-value record kinds.
namespace ConstKind {
inline constexpr std::uint8_t Bytes = 6;
inline constexpr std::uint8_t Address = 7;
inline constexpr std::uint8_t ShortBytes = 19;
inline constexpr std::uint8_t CopiedBytes = 21;
} // namespace ConstKind

struct TGeneralInfoQcl
{
    std::uint8_t Kind = 0;
    std::uint32_t Value = 0;
    QString Text;
};

struct TSymbolQCLStruct
{
    std::uint32_t Flags = 0;
    std::uint8_t Kind = 0;
    std::uint8_t TypeCode = 0;
    std::uint8_t Alignment = 0;
    std::uint8_t Space = 0;
    std::uint16_t Index = 0;
    std::uint16_t Extra1 = 0;
    std::uint16_t Extra2 = 0;
    std::uint16_t Size = 0;
    std::int32_t Address = 0;
    std::int32_t Owner = 0;
    QString Name;
    QString Text2;
};

struct TExternStruct
{
    std::uint8_t TypeCode = 0;
    std::uint8_t Reserved = 0;
    std::uint16_t Size = 0;
    std::uint16_t FileIndex = 0;
    QString Name;
    QString Text2;
};

// Byte 0 is the kind, Data holds bytes 1-4, Reserved byte 5.
struct TConstValQCLStruct
{
    std::uint8_t Kind = 0;
    std::array<std::uint8_t, 4> Data {};
    std::uint8_t Reserved = 0;

    std::int32_t DataValue() const
    {
        return static_cast<std::int32_t>(std::uint32_t(Data[0]) | (std::uint32_t(Data[1]) << 8)
            | (std::uint32_t(Data[2]) << 16) | (std::uint32_t(Data[3]) << 24));
    }
};

struct TCodeStruct
{
    std::array<std::uint8_t, 3> Bytes {};
    std::array<std::uint16_t, 4> Words {};
    std::array<std::uint32_t, 2> Values {};
};

struct TDebugCodeStruct
{
    std::array<std::uint8_t, 6> Bytes {};
    std::array<std::uint16_t, 3> Words {};
};

using TCodeRecord = std::variant<TCodeStruct, TDebugCodeStruct>;

} // namespace qcl

// One .qcl file loaded into record lists. Nothing here interprets the records; TQclReader does.
class TQCLFile
{
public:
    explicit TQCLFile(std::int32_t generation);

    // Appends the records of the sections that mode selects: 0 loaded, 1 error. Records read before an
    // error stay in the lists. The lists are not cleared first.
    int LoadFromFile(const QString& fileName, std::uint8_t mode);
    // The same over bytes already in memory; the fuzz target and the benchmarks use it directly.
    int LoadFromBytes(const std::uint8_t* data, std::size_t size, std::uint8_t mode);
    void Clear();

    QString errorString() const { return m_errorString; }

    std::int32_t Version = 0;
    std::int32_t Generation = 0;
    std::vector<qcl::TSymbolQCLStruct> Symbols;
    std::vector<qcl::TConstValQCLStruct> ConstValues;
    std::vector<qcl::TCodeRecord> Code;
    std::vector<qcl::TExternStruct> Externs;
    std::vector<qcl::TGeneralInfoQcl> GeneralInfo;
    QStringList StringTable;

private:
    int fail(const QString& message);

    QString m_errorString;
};
