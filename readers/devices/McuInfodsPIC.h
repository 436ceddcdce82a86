#pragma once

#include "readers/devices/DsPicInstructionTable.h"
#include "readers/devices/McuInfoAbstract.h"
#include "readers/devices/ValidAddressMap.h"

// The description of a dsPIC30, dsPIC33 or PIC24 device; the family comes from the file name.
// Spaces: 0 the merged data memory (filled by MergeSpaceIntoRam), 1 RX, 2 SFR, 3 XRAM, 4 YRAM, 5 DMA,
// 6 unused. Each space has a companion list of reserved ranges; only that of space 2 is filled
// (BADRAM).
class TMcuInfodsPIC : public TMcuInfoAbstract
{
public:
    static constexpr int OwnSpaces = 7;

    TMcuInfodsPIC();

    void Clear() override;
    void ReserveAddress(int64_t addr) override;
    void SelectSpace(int index);
    void SelectReservedList(int index);
    // Moves the ranges of the current space into space 0, kept in ascending order of Min.
    void MergeSpaceIntoRam();
    bool MarkValidAddresses(int32_t start, int32_t end);
    void MarkReservedInvalid();
    void SetFcy(int32_t value) { Fcy = value; }
    // Whether the device has that row of the dsPIC instruction table, and its operands as adapted
    // to the device (kept per device).
    bool IsInstructionEnabled(int row) const
    {
        return row >= 0 && row < dspic::InstructionCount && m_instructions.Enabled.test(size_t(row));
    }
    const dspic::DeviceInstructionTable& Instructions() const { return m_instructions; }

    int32_t MinValidAddress = 2147483647;
    bool HasPsvErrata = false;
    ValidAddressMap ValidMap;
    int SelectedSpace = 0;
    TArrRamRanges* CurrentReserved = nullptr;
    int32_t VectorSpacing = 0;
    int SelectedReservedList = 0;
    std::vector<TRange> IcdReserved;
    std::array<TArrRamRanges*, SpaceCount> ReservedLists {};
    bool HasIcd = false;
    int32_t Fcy = 0;
    // 0 PIC24, 1 dsPIC30, 2 dsPIC33.
    int Family = 1;

protected:
    void PrepareLoad(const QString& fileName) override;
    void ParseDocument(const XmlNode& root) override;

private:
    void ReadRamElement(const XmlNode& node, int space);
    void ReadBadRam(const XmlNode& first);
    // An FCY text that is not a number raises: it ends the main group.
    void ReadFcy(const XmlNode& fcy);

    std::array<TArrRamRanges, OwnSpaces> m_spaces;
    std::array<TArrRamRanges, OwnSpaces> m_reserved;
    dspic::DeviceInstructionTable m_instructions;
};
