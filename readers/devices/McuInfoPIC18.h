#pragma once

#include "readers/devices/McuInfoPIC.h"

// The description of a PIC18 device. Program memory is one range in bytes; the data space ends at
// 4095, with the special registers from GPREND up and the access bank at both ends.
class TMcuInfoPIC18 : public TMcuInfoPIC
{
public:
    static constexpr int32_t DataSpaceEnd = 4095;
    // The end of general-purpose RAM assumed when GPREND is not a number.
    static constexpr int32_t DefaultGprEnd = 0xF00;

    TMcuInfoPIC18() = default;

    // RAM, less the part of the 4 KB data space from GprEnd up, less the BADRAM pieces below GprEnd.
    int32_t GetDataMemorySize() const override;
    bool InAccessBank(int64_t addr) const { return AccessLow.Contains(addr) || AccessHigh.Contains(addr); }

    int32_t VectorSpacing = 0;
    int32_t GprEnd = 0;
    TRange AccessLow;
    TRange AccessHigh;

protected:
    void ParseDocument(const XmlNode& root) override;
    bool ByteLeavesArea(int64_t cur, int32_t size, int32_t mode) const override;
    bool FoundBlockRejected(int64_t addr, int32_t size) const override;

private:
    void ReadPic18RomRange(const XmlNode& node);
    void ReadGprEnd(const XmlNode& node);
    void ReadAccessBank(const XmlNode& node);
};
