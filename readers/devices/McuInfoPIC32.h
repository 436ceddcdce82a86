#pragma once

#include "readers/devices/McuInfoAbstract.h"
#include "readers/devices/ValidAddressMap.h"

#include <vector>

// Where the interrupt vectors of a PIC32 device start.
struct TPic32InterruptDesc
{
    int32_t VectorBase = int32_t(0x9FC01000u);
    int32_t VectorCount = 32;
    bool Enabled = true;
    int32_t Priorities = 7;
};

// The description of a PIC32 (MIPS32) device. Spaces: 0 RX, 1 SFR, 2 RAM (the data memory),
// 3 unused. Addresses are stored as the file gives them, on 32 bits, so KSEG addresses are negative.
class TMcuInfoPIC32 : public TMcuInfoAbstract
{
public:
    // The vector base used when the boot ROM ends below the default one.
    static constexpr int32_t FlashVectorBase = int32_t(0x9D000000u);

    TMcuInfoPIC32();

    bool LoadFromFile(const QString& fileName) override;
    void Clear() override;
    void ReserveAddress(int64_t addr) override;
    void SelectSpace(uint8_t index);

    static int64_t PhysicalAddress(int64_t addr) { return addr & 0x1FFFFFFF; }
    static int64_t Kseg1Address(int64_t addr) { return addr | 0xA0000000; }

    // Places a variable in the current space and gives its address as the core sees it (KSEG1
    // outside space 0). Addr < 0 asks for a free place; Size 0 asks for one bit. Results: 0 done,
    // 2 a fixed block ends beyond the space, 3 no room.
    int64_t AllocateRam(int64_t& addr, int32_t size, int32_t align, int32_t& bitPos);
    int64_t FindFreeBlock(int32_t size, int32_t align) const;
    // Marks addresses lo to hi valid, growing the map as needed; negative addresses are left out.
    int32_t MarkValid(int32_t lo, int32_t hi);

    ValidAddressMap ValidMap;
    int32_t MinValidAddress = 0x7FFFFFFF;
    uint8_t SelectedSpace = 0;
    TArrRamRanges RxRanges;
    TArrRamRanges SfrRanges;
    TArrRamRanges RamRanges;
    TArrRamRanges Space3Ranges;
    bool HasIcd = false;
    std::vector<TRange> IcdReserved;
    TPic32InterruptDesc InterruptDesc;
    // One range per BOOTROM element, each one past its MAX_ADDR.
    std::vector<TRange> BootRoms;
    bool IsMicroAptiv = false;

protected:
    void PrepareLoad(const QString& fileName) override;
    void ParseDocument(const XmlNode& root) override;

private:
    void AddPic32RamRange(const XmlNode& node);
    void ReadBootRoms(const XmlNode& first);
    void ReadSfr(const XmlNode& node);
    void ReadPic32Interrupts(const XmlNode& node);
};
