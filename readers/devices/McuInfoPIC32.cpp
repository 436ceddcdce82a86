/*
 * Reads a PIC32 device file into four address spaces, keeps a map of valid data addresses, and
 * places variables in those spaces. ParseDocument reads ROM, the boot ROMs and RAM (all a
 * size-only load needs), then SFR, the debugger ranges, RX, the interrupts and the libraries,
 * selecting each space before adding to it. RAM ranges are marked valid, and each byte reserved
 * outside space 0 is cleared from ValidMap, so the map follows allocation. AllocateRam and
 * FindFreeBlock work on physical addresses with the KSEG bits masked off, and give KSEG1 addresses
 * back outside the RX space.
 */
#include "readers/devices/McuInfoPIC32.h"

#include "readers/devices/QlkText.h"

#include <algorithm>

TMcuInfoPIC32::TMcuInfoPIC32()
{
    Spaces[0] = &RxRanges;
    Spaces[1] = &SfrRanges;
    Spaces[2] = &RamRanges;
    Spaces[3] = &Space3Ranges;
}

void TMcuInfoPIC32::PrepareLoad(const QString& /*fileName*/)
{
    // Starts at the largest int32 so that the lo of the first MarkValid call becomes the minimum.
    MinValidAddress = 0x7FFFFFFF;
}

bool TMcuInfoPIC32::LoadFromFile(const QString& fileName)
{
    const bool result = TMcuInfoAbstract::LoadFromFile(fileName);
    if (IcdMode) {
        // The debugger's RAM is taken from the data memory before anything else is placed there.
        SelectSpace(2);
        // The span runs from the first range's Min to the last range's Max, so the ranges are
        // taken as ascending; an empty RAM space leaves the debugger ranges unplaced.
        if (CurrentSpace && !CurrentSpace->empty()) {
            const int64_t low = CurrentSpace->front().GetMin();
            const int64_t high = CurrentSpace->back().GetMax();
            int32_t bitPos = 0;
            // Only addresses inside the data memory can be taken, and a hostile range must not make
            // this a loop over gigabytes.
            int64_t budget = MaxPiecesPerLoad;
            for (const TRange& range : IcdReserved) {
                for (int64_t a = std::max({ range.GetMin(), low, int64_t(0) });
                     a <= std::min(range.GetMax(), high) && budget > 0; ++a, --budget) {
                    int64_t addr = a;
                    // A fixed address of size 1 reserves that one byte; the result is not checked,
                    // so a byte beyond the space is passed over quietly.
                    AllocateRam(addr, 1, 1, bitPos);
                }
            }
        }
    }
    return result;
}

void TMcuInfoPIC32::Clear()
{
    BootRoms.clear();
    IcdReserved.clear();
    TMcuInfoAbstract::Clear();
}

void TMcuInfoPIC32::ReserveAddress(int64_t addr)
{
    TMcuInfoAbstract::ReserveAddress(addr);
    // In the RX space (0), reserving a byte leaves ValidMap as it was; in any other space the byte
    // stops being a valid data address.
    if (SelectedSpace != 0)
        ValidMap.fill(addr, addr, 0);
}

void TMcuInfoPIC32::SelectSpace(uint8_t index)
{
    SelectedSpace = index;
    // SelectedSpace keeps the whole index while only its low seven bits pick the list, so 0x82
    // selects RAM yet fails the later tests SelectedSpace == 2.
    SetCurrentSpace(index & 0x7F);
}

void TMcuInfoPIC32::ParseDocument(const XmlNode& root)
{
    try {
        // Only fetched; nothing from DEVICE_NAME is kept.
        root.child("DEVICE_NAME");
        if (const XmlNode core = root.childOptional("CORE"); !core.isNull() && !SizesOnly()) {
            if (asciiUpper(core.text()).contains(QLatin1String("MICROAPTIV")))
                IsMicroAptiv = true;
        }
        ReadRomRange(root.child("ROM"));
        // BOOTROM is fetched even for a size-only load, and it is read before IVT because
        // ReadPic32Interrupts compares the vector base with the first boot ROM.
        const XmlNode bootRom = root.child("BOOTROM");
        if (!SizesOnly())
            ReadBootRoms(bootRom);
        const XmlNode ram = root.child("RAM");
        SelectSpace(2);
        AddPic32RamRange(ram);
        // Nothing after RAM holds a size, and PIC32 devices have no EEPROM.
        if (SizesOnly())
            return;
        const XmlNode sfr = root.child("SFR");
        SelectSpace(1);
        ReadSfr(sfr);
        // A fault here costs only the ICD element; RX, IVT and the libraries are still read.
        Guarded([&] {
            if (const XmlNode icd = root.childOptional("ICD"); !icd.isNull())
                HasIcd = ReadIcdElement(icd, IcdReserved);
        });
        const XmlNode rx = root.child("RX");
        SelectSpace(0);
        AddPic32RamRange(rx);
        if (const XmlNode ivt = root.childOptional("IVT"); !ivt.isNull())
            ReadPic32Interrupts(ivt);
        ReadLibraries(root.child("LIBRARIES"));
        // Debugger ranges leave the valid map only in debugger mode; LoadFromFile then reserves
        // them in RAM as well.
        if (IcdMode) {
            for (const TRange& range : IcdReserved)
                ValidMap.fill(range.GetMin(), range.GetMax(), 0);
        }
    } catch (const std::exception&) {
        IncErrorCount();
    }
}

void TMcuInfoPIC32::AddPic32RamRange(const XmlNode& node)
{
    int64_t min = 0;
    int64_t max = 0;
    // Only RAM (space 2) is marked valid; SFR and RX ranges are stored but never become valid
    // addresses.
    if (AddRamRange(node, true, &min, &max) && SelectedSpace == 2 && !SizesOnly())
        MarkValid(int32_t(min), int32_t(max));
}

void TMcuInfoPIC32::ReadBootRoms(const XmlNode& first)
{
    // Walks the run of sibling BOOTROM elements that starts at first, stepping over comments; any
    // other node ends the run.
    for (XmlNode node = first; !node.isNull(); node = node.nextSibling()) {
        if (node.raw().type() == pugi::node_comment)
            continue;
        if (!IsElementNamed(node, "BOOTROM"))
            break;
        int64_t min = 0;
        int64_t max = 0;
        ReadRange(node, min, max);
        BootRoms.emplace_back(min, max + 1);
    }
}

void TMcuInfoPIC32::ReadSfr(const XmlNode& node)
{
    // Every child is a range, whatever its kind: a comment here counts as a range without bounds.
    try {
        for (XmlNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
            AddPic32RamRange(child);
    } catch (const std::exception&) {
        IncErrorCount();
    }
}

void TMcuInfoPIC32::ReadPic32Interrupts(const XmlNode& node)
{
    ReadInterrupts(node, "VECTOR", "NAME");
    // A boot ROM too small to hold the default vectors puts them in flash.
    if (!BootRoms.empty() && PhysicalAddress(InterruptDesc.VectorBase) > BootRoms.front().GetMax())
        InterruptDesc.VectorBase = FlashVectorBase;
}

int32_t TMcuInfoPIC32::MarkValid(int32_t lo, int32_t hi)
{
    MinValidAddress = std::min(MinValidAddress, lo);
    ValidMap.markValid(lo, hi);
    return 1;
}

int64_t TMcuInfoPIC32::AllocateRam(int64_t& addr, int32_t size, int32_t align, int32_t& bitPos)
{
    if (!CurrentSpace || CurrentSpace->empty())
        return 3;
    // A positive addr is a fixed bit address and is returned untouched; 0 or a negative addr asks
    // for a free bit.
    if (size == 0) {
        if (addr > 0)
            return 0;
        // TakeBitByte is given the way to claim a new byte: one free byte with no alignment, whose
        // physical address is then reserved.
        const int64_t result = TakeBitByte(addr, [this](int64_t& byte) {
            int32_t unused = 0;
            const int64_t placed = AllocateRam(byte, 1, 0, unused);
            if (placed == 0)
                ReserveAddress(PhysicalAddress(byte));
            return placed;
        });
        if (result != 0)
            return result;
        if (SelectedSpace == 0) {
            // Bits of the RX space are counted within 32-bit words.
            addr = (BitByteAddress / 4) * 4;
            bitPos = int32_t((BitByteAddress % 4) * 8 + BitIndex);
        } else {
            addr = BitByteAddress;
            bitPos = BitIndex;
        }
        ++BitIndex;
        return 0;
    }
    if (addr >= 0) {
        // A fixed block is checked only against the end of the last range, by physical address;
        // bytes reserved inside it are not looked at.
        if (PhysicalAddress(addr + size - 1) > CurrentSpace->back().GetMax())
            return 2;
    } else {
        addr = FindFreeBlock(size, align);
        if (addr < 0)
            return 3;
    }
    const uint32_t first = uint32_t(PhysicalAddress(addr));
    const uint32_t last = uint32_t(PhysicalAddress(addr + size - 1));
    // Reserves each byte by physical address, so a KSEG1 address and a physical address of the
    // same byte reserve the same place.
    for (uint64_t a = first; a <= last; ++a)
        ReserveAddress(int64_t(a));
    return 0;
}

int64_t TMcuInfoPIC32::FindFreeBlock(int32_t size, int32_t align) const
{
    if (!CurrentSpace || CurrentSpace->empty())
        return -1;
    const TArrRamRanges& space = *CurrentSpace;
    // The range from index k upward that holds addr as a free byte, or -1.
    auto freeFrom = [&space](size_t k, int64_t addr) -> int64_t {
        for (size_t i = k; i < space.size(); ++i) {
            int64_t probe = addr;
            // Ranges are searched only from k upward, since candidates only grow; a negative addr
            // finds no range.
            if (addr >= 0 && space[i].FindFree(probe, -1))
                return int64_t(i);
        }
        return -1;
    };

    int64_t cur = -1;
    size_t k = 0;
    // The first candidate is the first free aligned byte FindFree reports, taking the ranges in
    // order.
    for (size_t i = 0; i < space.size(); ++i) {
        int64_t probe = -1;
        if (space[i].FindFree(probe, align)) {
            cur = probe;
            k = i;
            break;
        }
    }
    if (cur < 0)
        return -1;
    const int64_t lastMax = space.back().GetMax();
    while (cur <= lastMax) {
        const int64_t start = cur;
        bool found = true;
        // A block that would run past the last range ends the search: cur moves beyond lastMax and
        // no later start is tried.
        if (start + size - 1 > lastMax) {
            cur = lastMax + 1;
            found = false;
        } else {
            // Each byte must be free in some range at or after k, and k follows the bytes, so a
            // block may span adjacent ranges.
            for (int32_t j = 0; j < size; ++j) {
                cur = start + j;
                const int64_t holder = freeFrom(k, cur);
                if (holder < 0) {
                    found = false;
                    break;
                }
                k = size_t(holder);
            }
        }
        if (found)
            return SelectedSpace != 0 ? Kseg1Address(start) : start;
        int64_t next = cur + 1;
        // The next candidate is the first address after the failed byte that meets align and is
        // free; align 0 or 1 lets any address qualify. For example, size 8 with align 4 from
        // 0x100, with 0x103 taken, tries 0x104 next; when none is found, next passes lastMax and
        // the loop ends.
        for (; next <= lastMax; ++next) {
            if (align > 1 && next % align != 0)
                continue;
            const int64_t holder = freeFrom(k, next);
            if (holder >= 0) {
                k = size_t(holder);
                break;
            }
        }
        cur = next;
    }
    return -1;
}
