#pragma once

#include "readers/devices/McuInfoAbstract.h"

#include <array>
#include <optional>
#include <vector>

// What the two 8-bit PIC descriptions (PIC10/12/16 and PIC18) share: presets from the file name,
// four data spaces each paired with a list of reserved ranges, the banks, the PIC range reader
// (both bounds optional), the debugger, BADRAM and EEPROM readers and the RAM allocator.
// Spaces: 0 general-purpose RAM, 1 special registers, 2 RX, 3 unused.
class TMcuInfoPIC : public TMcuInfoAbstract
{
public:
    // A BANK number above this is refused like a malformed one: banks index a list, and a number
    // from the file must not size it.
    static constexpr int32_t MaxBankNumber = 1023;

    TMcuInfoPIC();

    void Clear() final { ClearPic(); }
    // Families extend it with their own lists, then call this one.
    virtual void ClearPic();
    // The data-memory size in bytes that the search by memory compares (space 0 selected).
    virtual int32_t GetDataMemorySize() const = 0;
    // Places a variable in the current space. Addr < 0 asks for a free place; Size 0 asks for one
    // bit. Mode 1 keeps a block inside one bank, 2 (PIC18) also inside the access bank.
    // Results: 0 done, 1 a fixed block touches a reserved byte, 2 a fixed block ends beyond the
    // space, 3 no room.
    virtual int32_t AllocateRam(int32_t& addr, int32_t size, int32_t mode, int32_t& bitPos);

    void SelectSpace(uint8_t index);
    void SelectReservedList(uint8_t index);
    // The index of the first bank that contains addr, skipping numbers no BANK gave; -1 if none.
    int32_t FindBankIndex(int64_t addr) const;
    // The first range of the current reserved list that contains addr; -1 if none.
    int32_t FindReservedIndex(int64_t addr) const;
    // The first debugger-reserved range that contains addr, only in debugger mode; -1 otherwise.
    int32_t FindIcdReservedIndex(int64_t addr) const;

    uint8_t SelectedSpace = 0;
    uint8_t SelectedReservedList = 0;
    int32_t CallStackMax = 0;
    TArrRamRanges RamRanges;
    TArrRamRanges SfrRanges;
    TArrRamRanges Space3Ranges;
    TArrRamRanges RxRanges;
    // List i belongs to space i; list 0 holds the top-level BADRAM ranges.
    std::array<TArrRamRanges, 4> ReservedLists;
    TArrRamRanges* CurrentReserved = nullptr;
    // Indexed by bank number; numbers that no BANK element gave stay empty.
    std::vector<std::optional<TRamRange>> Banks;
    // The BADRAM children of ICD, kept whole.
    std::vector<TRange> IcdReserved;
    bool HasIcd = false;
    bool IsPic18 = false;
    // 0 ordinary core, 1 the name ends in a four-digit number (enhanced core), 2 PIC18.
    uint8_t CoreKind = 0;

protected:
    void PrepareLoad(const QString& fileName) override;
    // The PIC range reader: MIN_ADDR and MAX_ADDR are both optional; a missing or malformed bound
    // keeps what the caller preset. True when MAX_ADDR is there and valid.
    bool ReadPicRange(const XmlNode& node, int64_t& min, int64_t& max);
    // Reads a range element from [0, 0] and appends it to space, in 256-byte pieces with split.
    void AddPicRange(TArrRamRanges& space, const XmlNode& node, bool split);
    // The run of BANK elements that starts at first.
    void ReadBanks(const XmlNode& first);
    // The debugger data; countMalformed says whether a malformed number counts an error.
    void ReadIcd(const XmlNode& root, bool countMalformed);
    // The run of top-level BADRAM elements that starts at first, into reserved list 0.
    void ReadBadRam(const XmlNode& first);
    void ReadPicEeprom(const XmlNode& node);
    // The optional end of a file, each step on its own guard so that a fault costs only its element:
    // ICD (countMalformed as ReadIcd), the top-level BADRAM run (with space 0 selected first when
    // selectRamFirst), the family's own steps and EEPROM. A size-only load reads BADRAM and EEPROM.
    void ReadOptionalTail(const XmlNode& root, bool icdCountsMalformed, bool selectRamFirst);
    // A family's optional steps between BADRAM and EEPROM.
    virtual void ReadFamilyTail(const XmlNode& /*root*/) { }
    // Reads a number child, optional: a malformed number counts an error and leaves target.
    void ReadOptionalNumber(const XmlNode& parent, const char* name, int32_t& target);

    // The lowest free block of size bytes in the current space; -1 when there is none.
    int64_t FindFreeBlock(int32_t size, int32_t mode) const;
    // A family's further test of one byte of a candidate block.
    virtual bool ByteLeavesArea(int64_t /*cur*/, int32_t /*size*/, int32_t /*mode*/) const { return false; }
    // A family's further test of a block FindFreeBlock found.
    virtual bool FoundBlockRejected(int64_t /*addr*/, int32_t /*size*/) const { return false; }
};
