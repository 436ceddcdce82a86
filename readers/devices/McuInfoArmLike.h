#pragma once

#include "readers/devices/McuInfoAbstract.h"
#include "readers/devices/ValidAddressMap.h"

#include <array>
#include <vector>

// The interrupt-table descriptor of the ARM and FT90x devices.
struct ArmLikeInterruptDesc
{
    int32_t First = 0;
    int32_t EntrySize = 4;
    uint8_t Enabled = 1;
    int32_t Priorities = 7;
};

// What the ARM and FT90x descriptions share: 64-bit addresses, the element order, the reading
// routines and a map of valid data addresses. Spaces: 0 RX, 1 SFR, 2 RAM (the data memory), 3 CCM
// (ARM only), 4 unused. The families differ in their CORE/CCM handling and in how an address
// indexes the map.
class McuInfoArmLike : public TMcuInfoAbstract
{
public:
    McuInfoArmLike();

    void Clear() override;
    void SelectSpace(uint8_t index);

    // Entries of the map from start to end (as the family indexes addresses) become valid.
    virtual void MarkValidAddresses(int32_t start, int32_t end) = 0;
    // Only in debugger mode: the debugger's RAM leaves the map.
    void ApplyIcdReservations();

    ValidAddressMap ValidMap;
    int32_t MinValidAddress = 0x7FFFFFFF;
    uint8_t SelectedSpace = 0;
    std::array<TArrRamRanges, 5> SpaceRanges;
    bool HasIcd = false;
    std::vector<TRange> IcdReserved;
    ArmLikeInterruptDesc InterruptDesc;
    uint8_t CoreKind = 0;
    bool IsStDevice = false;

protected:
    void PrepareLoad(const QString& fileName) override;
    void ParseDocument(const XmlNode& root) override;
    // DEVICE_NAME has been found; a family reads its core description here.
    virtual void ReadCore(const XmlNode& root, const XmlNode& deviceName) = 0;
    // RAM has been read; a family reads further data spaces here.
    virtual void ReadAfterRam(const XmlNode& /*root*/) { }
    // The space whose ranges make the map.
    virtual uint8_t MapSpace() const { return 2; }

    void AddArmRamRange(const XmlNode& node);

private:
    void ReadSfr(const XmlNode& node);
};
