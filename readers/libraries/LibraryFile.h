#pragma once

#include "readers/libraries/ByteCursor.h"
#include "readers/libraries/ConstValueRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string_view>
#include <vector>

// Why a file model gives up on a file's data; the public-name scan says the same.
namespace LoadFault {
constexpr const char* TooLarge = "file too large";
constexpr const char* NotEnhanced = "not an enhanced compiled library";
constexpr const char* NotClassic = "not a classic compiled library";
// Takes the version read.
constexpr const char* UnsupportedVersion = "unsupported version %1";
constexpr const char* SectionEndBeyondFile = "section end beyond the end of the file";
constexpr const char* TruncatedText = "file ends inside a text";
} // namespace LoadFault

// Records both formats lay out alike, but for the widths of some fields. Texts are views into the file
// data that the file model keeps.
struct GeneralInfoRecord
{
    uint8_t Kind = 0;
    uint32_t Value = 0;
    std::string_view Text;
};

template <typename SizeType, typename AddressType> struct SymbolRecord
{
    uint32_t Flags = 0;
    uint8_t Kind = 0;
    uint8_t TypeCode = 0;
    uint8_t Alignment = 0;
    uint8_t Space = 0;
    uint16_t Index = 0;
    uint16_t Extra1 = 0;
    uint16_t Extra2 = 0;
    SizeType Size = 0;
    AddressType Address = 0;
    int32_t Owner = 0;
    std::string_view Name;
    std::string_view Text2;
};

// Offsets of the symbol-record fields both formats keep at the same place; where the size (and, in the
// enhanced format, the 16-bit alignment) sits is the format's own.
namespace SymbolField {
constexpr uint32_t Flags = 0;
constexpr uint32_t Kind = 4;
constexpr uint32_t TypeCode = 5;
constexpr uint32_t Alignment = 6;
constexpr uint32_t Space = 7;
constexpr uint32_t Index = 8;
constexpr uint32_t Extra1 = 10;
constexpr uint32_t Extra2 = 12;
constexpr uint32_t Address = 16;
constexpr uint32_t Owner = 20;
} // namespace SymbolField

// The fields both formats keep alike.
template <typename Record> void DecodeSymbolHead(const uint8_t* p, Record& r)
{
    r.Flags = le32(p + SymbolField::Flags);
    r.Kind = p[SymbolField::Kind];
    r.TypeCode = p[SymbolField::TypeCode];
    r.Alignment = p[SymbolField::Alignment];
    r.Space = p[SymbolField::Space];
    r.Index = le16(p + SymbolField::Index);
    r.Extra1 = le16(p + SymbolField::Extra1);
    r.Extra2 = le16(p + SymbolField::Extra2);
    r.Owner = int32_t(le32(p + SymbolField::Owner));
}

template <typename Width> struct ExternRecord
{
    uint8_t TypeCode = 0;
    uint8_t Unused = 0;
    Width Size = 0;
    Width FileIndex = 0;
    std::string_view Name;
    std::string_view Text2;
};

// What the two compiled-library file models share: the header's version, the constant values, the
// string table, the data of the loads that the records' texts point into, and why the last load failed.
class LibraryFile
{
public:
    explicit LibraryFile(int32_t generation)
        : Generation(generation)
    { }
    virtual ~LibraryFile() = default;
    LibraryFile(const LibraryFile&) = delete;
    LibraryFile& operator=(const LibraryFile&) = delete;

    // Empties the record lists; Version and the load's file name keep their values.
    virtual void Clear();

    // 0 = loaded, 1 = error (errorString() says why). Appends to the lists; records read before a
    // failure stay.
    int LoadFromFile(const QString& fileName, uint8_t mode);
    // The same over a file's bytes already in memory; fileName only names the file where a model keeps it.
    int LoadFromData(const QByteArray& data, uint8_t mode, const QString& fileName = QString());

    const QString& errorString() const { return m_errorString; }

    int32_t Version = 0;
    int32_t Generation;
    std::vector<ConstValueRecord> ConstValues;
    QStringList StringTable;

protected:
    // Reads the sections of one file's data that the mode selects.
    virtual int Parse(const QByteArray& data, uint8_t mode, const QString& fileName) = 0;
    int Fail(const QString& message);
    // Reads constant-value records while the position is below end; a record cut short by the end of the
    // data keeps zero in its missing bytes.
    void ReadConstValues(ByteCursor& in, uint64_t end);

private:
    // The data of every load since Clear: the records' texts point into it.
    std::vector<QByteArray> m_data;
    QString m_errorString;
};
