#pragma once

#include "readers/devices/MappedMemory.h"
#include "readers/devices/McuInfoPIC.h"

#include <vector>

// The description of a PIC10, PIC12 or PIC16 device. Program memory is kept in pages of 2048
// words; every child of RAM is one data range.
class TMcuInfoPIC16 : public TMcuInfoPIC
{
public:
    static constexpr int64_t PageWords = 2048;

    TMcuInfoPIC16() = default;

    void ClearPic() override;
    // RAM pieces less the BADRAM pieces that lie wholly inside one of them.
    int32_t GetDataMemorySize() const override;

    int32_t VectorSpacing = 0;
    // One entry per MAPPEDMEMORY element.
    std::vector<TMappedMemorys> MappedMemories;

protected:
    void ParseDocument(const XmlNode& root) override;
    void ReadFamilyTail(const XmlNode& root) override;

private:
    void ReadRomPages(const XmlNode& node);
    void ReadRamList(const XmlNode& node);
    void ReadPic16Interrupts(const XmlNode& node);
    void ReadMappedMemory(const XmlNode& first);
};
