#pragma once

#include "readers/devices/AvrInstructionTable.h"
#include "readers/devices/McuInfoAbstract.h"
#include "readers/devices/ValidAddressMap.h"

#include <bitset>

// The description of an AVR device. Spaces: 0 RX, 1 IO, 2 EIO, 3 RAM (the data memory), 4 unused.
// Program memory is given in words in the file and kept in bytes.
class TMcuInfoAvr : public TMcuInfoAbstract
{
public:
    TMcuInfoAvr();

    void ReserveAddress(int64_t addr) override;
    void SelectSpace(int index);
    const QStringList& GetCoreGroups() const { return CoreGroups; }
    // Marks Start to End valid, growing the map to End + 1 entries when needed. Always True.
    bool MarkValidAddresses(int32_t start, int32_t end);
    // The 1-based position of the first whole-word occurrence of word in text at or after startPos;
    // 0 when there is none. A word character is a letter, a digit or "_".
    static int FindWholeWord(const QString& word, const QString& text, bool caseSensitive, int startPos);
    static bool IsUnderscore(QChar c) { return c == u'_'; }
    // Whether the device has that row of the AVR instruction table (the table's Enabled column,
    // kept per device).
    bool IsInstructionEnabled(int row) const
    {
        return row >= 0 && row < avr::InstructionCount && m_enabled.test(size_t(row));
    }

    ValidAddressMap ValidMap;
    int32_t MinValidAddress = 2147483647;
    int SelectedSpace = 0;
    QStringList CoreGroups;
    std::bitset<256> InstructionSet;
    int32_t VectorSpacing = 0;
    bool IsXmega = false;
    bool HasMultiplier = false;
    bool IsSmallFlash = true;

protected:
    void PrepareLoad(const QString& fileName) override;
    void ParseDocument(const XmlNode& root) override;

private:
    void ReadWordRomRange(const XmlNode& node);
    void ReadRamElement(const XmlNode& node, int space);
    // False when a group is missing (one error counted).
    bool ReadCoreGroups(const XmlNode& internal);
    void BuildInstructionSet();
    void ApplyInstructionSet();

    std::array<TArrRamRanges, 5> m_spaces;
    std::bitset<avr::InstructionCount> m_enabled;
};
