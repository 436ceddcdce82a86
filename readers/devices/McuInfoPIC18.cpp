#include "readers/devices/McuInfoPIC18.h"

#include "readers/devices/QlkNumber.h"

int32_t TMcuInfoPIC18::GetDataMemorySize() const
{
    uint32_t size = 0;
    if (CurrentSpace) {
        for (const TRamRange& range : *CurrentSpace)
            size += range.Length32();
    }
    size -= uint32_t(DataSpaceEnd + 1) - uint32_t(GprEnd);
    // Only pieces below the special registers count, and each only when it ends above the one
    // before it, so a range listed twice is not taken off twice.
    int64_t prev = 0;
    for (const TRamRange& bad : ReservedLists[0]) {
        if (bad.GetMax() <= GprEnd && prev < bad.GetMax())
            size -= bad.Length32();
        prev = bad.GetMax();
    }
    return int32_t(size);
}

void TMcuInfoPIC18::ParseDocument(const XmlNode& root)
{
    HasIcd = false;
    // Any error the first section counts keeps the tail, and with it BADRAM and EEPROM, from being
    // read: a size-only load keeps every step that counts one, and leaves out only what they store.
    try {
        if (const XmlNode rom = root.childOptional("ROM"); !rom.isNull()) {
            ReadPic18RomRange(rom);
        } else if (const XmlNode ext = root.childOptional("EXT_ROM"); !ext.isNull()) {
            ReadPic18RomRange(ext);
        }
        if (const XmlNode ram = root.childOptional("RAM"); !ram.isNull()) {
            SelectSpace(0);
            AddPicRange(RamRanges, ram, true);
        }
        if (const XmlNode bank = root.childOptional("BANK"); !bank.isNull())
            ReadBanks(bank);
        if (const XmlNode gprEnd = root.childOptional("GPREND"); !gprEnd.isNull())
            ReadGprEnd(gprEnd);
        if (const XmlNode access = root.childOptional("ACCESSBANK"); !access.isNull())
            ReadAccessBank(access);
        if (const XmlNode rx = root.childOptional("RX"); !rx.isNull()) {
            CurrentSpace = &RxRanges;
            AddPicRange(RxRanges, rx, true);
        }
        ReadOptionalNumber(root.child("CALLSTACK"), "MAX", CallStackMax);
        if (const XmlNode ivt = root.childOptional("IVT"); !ivt.isNull()) {
            ReadInterrupts(ivt, "ADDRESS", "NAME");
            VectorSpacing = CheckVectorSpacing();
        }
        if (const XmlNode libraries = root.childOptional("LIBRARIES"); !libraries.isNull())
            ReadLibraries(libraries);
    } catch (const std::exception&) {
        IncErrorCount();
        return;
    }
    if (ErrorCount > 0) {
        IncErrorCount();
        return;
    }

    // The tail is read only from a file without faults, and nothing it finds makes the file wrong.
    ReadOptionalTail(root, false, true);
    ErrorCount = 0;
}

void TMcuInfoPIC18::ReadPic18RomRange(const XmlNode& node)
{
    int64_t min = 0;
    int64_t max = 0;
    ReadPicRange(node, min, max);
    Rom.emplace_back(min, max);
}

void TMcuInfoPIC18::ReadGprEnd(const XmlNode& node)
{
    if (const std::optional<int32_t> v = parseQlkInt32(node.textUtf8())) {
        GprEnd = *v;
    } else {
        IncErrorCount();
        GprEnd = DefaultGprEnd;
    }
    SfrRanges.emplace_back(GprEnd, DataSpaceEnd);
}

void TMcuInfoPIC18::ReadAccessBank(const XmlNode& node)
{
    const std::optional<int32_t> n = parseQlkInt32(node.textUtf8());
    if (!n) {
        IncErrorCount();
        return;
    }
    AccessLow.SetRange(0, int64_t(*n) - 1);
    AccessHigh.SetRange(int64_t(DataSpaceEnd) - (256 - int64_t(*n)) + 1, DataSpaceEnd);
}

bool TMcuInfoPIC18::ByteLeavesArea(int64_t cur, int32_t size, int32_t mode) const
{
    return size > 1 && mode == 2 && InAccessBank(cur - 1) && !InAccessBank(cur);
}

bool TMcuInfoPIC18::FoundBlockRejected(int64_t addr, int32_t size) const
{
    return addr + size - 1 >= GprEnd;
}
