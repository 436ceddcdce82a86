#pragma once

#include "readers/devices/McuInfoArmLike.h"

using TFT900InterruptDesc = ArmLikeInterruptDesc;

// The description of an FT90x device: the ARM reading without CORE and CCM. The map of valid data
// addresses is indexed by the address itself.
class TMcuInfoFT900 : public McuInfoArmLike
{
public:
    TMcuInfoFT900() = default;

    void ReserveAddress(int64_t addr) override;
    void MarkValidAddresses(int32_t start, int32_t end) override;

protected:
    void ReadCore(const XmlNode& root, const XmlNode& deviceName) override;
};
