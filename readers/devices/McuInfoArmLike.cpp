/*
 * Reads an ARM-like device description from an XML tree in a fixed element order: core, ROM, RAM,
 * then, unless only sizes are wanted, the family's extra spaces, SFR, the optional ICD block, RX,
 * the optional IVT and LIBRARIES. The SelectSpace call before each group of ranges decides which
 * list in SpaceRanges receives them. Only ranges added while SelectedSpace equals MapSpace also
 * mark the valid-address map. An exception from a required element counts one error and ends the
 * read.
 */
#include "readers/devices/McuInfoArmLike.h"

McuInfoArmLike::McuInfoArmLike()
{
    // Each space index points at its own list in SpaceRanges, so SetCurrentSpace(i) routes added
    // ranges there.
    for (size_t i = 0; i < SpaceRanges.size(); ++i)
        Spaces[i] = &SpaceRanges[i];
}

void McuInfoArmLike::PrepareLoad(const QString& /*fileName*/)
{
    MinValidAddress = 0x7FFFFFFF;
    // Each load describes one file, the map included.
    ValidMap.clear();
}

void McuInfoArmLike::Clear()
{
    IcdReserved.clear();
    HasIcd = false;
    TMcuInfoAbstract::Clear();
}

void McuInfoArmLike::SelectSpace(uint8_t index)
{
    SelectedSpace = index;
    // Only the low seven bits pick the list; SelectedSpace keeps the full byte, so an index with
    // bit 7 set never equals the default MapSpace of 2 and marks nothing.
    SetCurrentSpace(index & 0x7F);
}

void McuInfoArmLike::ApplyIcdReservations()
{
    if (!IcdMode)
        return;
    for (const TRange& range : IcdReserved)
        ValidMap.fill(uint32_t(range.GetMin()) & 0x0FFFFFFF, uint32_t(range.GetMax()) & 0x0FFFFFFF, 0);
}

void McuInfoArmLike::ParseDocument(const XmlNode& root)
{
    try {
        ReadCore(root, root.child("DEVICE_NAME"));
        ReadRomRange(root.child("ROM"), true);
        const XmlNode ram = root.child("RAM");
        SelectSpace(2);
        AddArmRamRange(ram);
        // Nothing after RAM holds a size, and these devices have no EEPROM.
        if (SizesOnly())
            return;
        ReadAfterRam(root);
        const XmlNode sfr = root.child("SFR");
        SelectSpace(1);
        ReadSfr(sfr);
        Guarded([&] {
            if (const XmlNode icd = root.childOptional("ICD"); !icd.isNull())
                HasIcd = ReadIcdElement(icd, IcdReserved, true);
        });
        const XmlNode rx = root.child("RX");
        SelectSpace(0);
        AddArmRamRange(rx);
        if (const XmlNode ivt = root.childOptional("IVT"); !ivt.isNull())
            ReadInterrupts(ivt, "VECTOR", "NAME");
        ReadLibraries(root.child("LIBRARIES"));
    } catch (const std::exception&) {
        IncErrorCount();
        return;
    }
    // Reached only when the whole read succeeded, so the map already holds the RAM ranges the
    // debugger's reservations are cleared from.
    ApplyIcdReservations();
}

void McuInfoArmLike::AddArmRamRange(const XmlNode& node)
{
    int64_t min = 0;
    int64_t max = 0;
    if (AddRamRange(node, true, &min, &max, true) && SelectedSpace == MapSpace() && !SizesOnly())
        MarkValidAddresses(int32_t(uint32_t(min)), int32_t(uint32_t(max)));
}

void McuInfoArmLike::ReadSfr(const XmlNode& node)
{
    try {
        ForEachElement(node, [this](const XmlNode& child) { AddArmRamRange(child); });
    } catch (const std::exception&) {
        IncErrorCount();
    }
}
