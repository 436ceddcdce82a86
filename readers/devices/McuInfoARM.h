#pragma once

#include "readers/devices/ArmInstructionFlags.h"
#include "readers/devices/McuInfoArmLike.h"

using TARMInterruptDesc = ArmLikeInterruptDesc;

// The description of an ARM (Cortex-M) device. The CORE element decides the core kind (0 Cortex-M0
// class, 1 M3 class, 2 M4 with FPU) and which instructions the device supports; the map of valid
// data addresses ignores the top four address bits, so aliases of one byte share an entry.
class TMcuInfoARM : public McuInfoArmLike
{
public:
    TMcuInfoARM();

    void ReserveAddress(int64_t addr) override;
    void MarkValidAddresses(int32_t start, int32_t end) override;

    // The map is built from CCM instead of RAM; only an ST device with an M4F core keeps it.
    bool UseCcm = false;
    // Per description, and kept across loads: a load only adds supported rows (core 0 aside).
    ArmInstructionFlags InstructionFlags;

protected:
    void ReadCore(const XmlNode& root, const XmlNode& deviceName) override;
    void ReadAfterRam(const XmlNode& root) override;
    uint8_t MapSpace() const override { return UseCcm ? 3 : 2; }

private:
    static uint32_t MapIndex(int64_t addr) { return uint32_t(addr) & 0x0FFFFFFF; }
};
