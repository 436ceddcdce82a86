/*
 * Reads an ARM device's core kind and CCM range, and keeps the map of valid data addresses in step
 * with reservations made in the map's space. A size-only load skips the core decisions.
 */
#include "readers/devices/McuInfoARM.h"

#include "readers/devices/QlkText.h"

TMcuInfoARM::TMcuInfoARM()
{
    CoreKind = 1;
}

void TMcuInfoARM::ReserveAddress(int64_t addr)
{
    TMcuInfoAbstract::ReserveAddress(addr);
    // Only reservations in the map's space (3 with CCM, else 2) clear a map entry. For example,
    // 0x20000010 masks to index 0x10.
    if (SelectedSpace != MapSpace())
        return;
    const uint32_t index = MapIndex(addr);
    if (index < ValidMap.size())
        ValidMap.fill(index, index, 0);
}

void TMcuInfoARM::MarkValidAddresses(int32_t start, int32_t end)
{
    const int64_t first = MapIndex(start);
    const int64_t last = MapIndex(end);
    if (first < MinValidAddress)
        MinValidAddress = int32_t(first);
    ValidMap.markValid(first, last);
}

void TMcuInfoARM::ReadCore(const XmlNode& root, const XmlNode& deviceName)
{
    // The core decides only the instruction flags and the map, which a size-only load leaves out.
    if (SizesOnly()) {
        // The lookup stays, so a missing CORE ends a size-only load just as it ends a full one.
        root.child("CORE");
        return;
    }
    IsStDevice = deviceName.text().startsWith(QLatin1String("ST"));
    const QString core = asciiUpper(root.child("CORE").text());
    // Order matters: "4EF" is tested first, then '3', then '0'. A core string that contains both
    // '3' and '0' gives kind 1.
    if (core.contains(QLatin1String("4EF"))) {
        CoreKind = 2;
        InstructionFlags.supportRows(arm::kInstructionRowCount - 1);
    } else if (core.contains(QLatin1Char('3'))) {
        CoreKind = 1;
        InstructionFlags.supportRows(arm::kBaseRowLast);
    } else if (core.contains(QLatin1Char('0'))) {
        CoreKind = 0;
        InstructionFlags.applyCore0();
    } else {
        CoreKind = 1;
        InstructionFlags.supportRows(arm::kBaseRowLast);
    }
    // This line can only clear UseCcm; it never sets it.
    UseCcm = UseCcm && CoreKind == 2 && IsStDevice;
}

void TMcuInfoARM::ReadAfterRam(const XmlNode& root)
{
    if (const XmlNode ccm = root.childOptional("CCM"); !ccm.isNull()) {
        SelectSpace(3);
        AddArmRamRange(ccm);
    }
}
