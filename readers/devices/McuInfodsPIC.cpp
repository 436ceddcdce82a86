/*
 * Reads a dsPIC or PIC24 device file into several data spaces, each paired with its own reserved
 * list, keeps a map of valid data addresses, and picks an instruction table by the family the file
 * name gives. PrepareLoad sets the family and resets the per-load state. ParseDocument then reads
 * ROM, the data spaces the family has, RX, SFR, the interrupts, FCY and the libraries, and after
 * them the debugger ranges, BADRAM, EEPROM and the errata. XRAM, YRAM and DMA ranges are marked
 * valid, and MarkReservedInvalid at the end clears the reserved ranges from the map; after that,
 * ReserveAddress keeps the map in step.
 */
#include "readers/devices/McuInfodsPIC.h"

#include "readers/devices/QlkNumber.h"

#include <algorithm>

TMcuInfodsPIC::TMcuInfodsPIC()
{
    // Each of the first OwnSpaces slots points at this object's own lists, so space i and reserved
    // list i belong together.
    for (size_t i = 0; i < OwnSpaces; ++i) {
        Spaces[i] = &m_spaces[i];
        ReservedLists[i] = &m_reserved[i];
    }
    // Built from Family's current value and no name; PrepareLoad replaces it once the file name is
    // known.
    m_instructions = dspic::AdaptInstructionTable(Family, QString());
}

void TMcuInfodsPIC::Clear()
{
    TMcuInfoAbstract::Clear();
    for (TArrRamRanges& reserved : m_reserved)
        reserved.clear();
    IcdReserved.clear();
}

void TMcuInfodsPIC::PrepareLoad(const QString& fileName)
{
    MinValidAddress = 2147483647;
    const QString name = UpperBaseName(fileName);
    // Only the first match counts, and it must start at the second character: "24" there gives
    // family 0, "33" there gives family 2, anything else family 1; the family decides whether YRAM
    // and DMA are read.
    if (name.indexOf(QLatin1String("24")) == 1)
        Family = 0;
    else if (name.indexOf(QLatin1String("33")) == 1)
        Family = 2;
    else
        Family = 1;
    if (!SizesOnly())
        m_instructions = dspic::AdaptInstructionTable(Family, name);
    // Nothing of an earlier load may survive into this one.
    ValidMap.clear();
    HasIcd = false;
    Fcy = 0;
    VectorSpacing = 0;
    HasPsvErrata = false;
}

void TMcuInfodsPIC::ReserveAddress(int64_t addr)
{
    TMcuInfoAbstract::ReserveAddress(addr);
    // Unlike PIC32, every space clears the reserved byte from the valid map, RX included.
    ValidMap.fill(addr, addr, 0);
}

void TMcuInfodsPIC::SelectSpace(int index)
{
    SelectedSpace = index;
    SelectReservedList(index);
    SetCurrentSpace(index);
}

void TMcuInfodsPIC::SelectReservedList(int index)
{
    SelectedReservedList = index;
    // The low seven bits choose the list; an index at or above SpaceCount leaves no current
    // reserved list.
    const int i = index & 0x7F;
    CurrentReserved = i < SpaceCount ? ReservedLists[size_t(i)] : nullptr;
}

void TMcuInfodsPIC::MergeSpaceIntoRam()
{
    TArrRamRanges& ram = m_spaces[0];
    if (!CurrentSpace || CurrentSpace == &ram || CurrentSpace->empty())
        return;
    TArrRamRanges& moved = *CurrentSpace;
    // When the moved list starts at or after the end of space 0 it is appended whole; otherwise
    // each range is inserted at its place.
    if (ram.empty() || ram.back().GetMax() <= moved.front().GetMin()) {
        ram.insert(ram.end(), moved.begin(), moved.end());
    } else {
        // Each range goes before the first one of space 0 that starts above it, so space 0 stays
        // in ascending order and equal starts keep their order.
        for (const TRamRange& range : moved) {
            const auto at = std::upper_bound(ram.begin(), ram.end(), range.GetMin(),
                [](int64_t min, const TRamRange& r) { return min < r.GetMin(); });
            ram.insert(at, range);
        }
    }
    // The moved space is emptied, so its ranges then live only in space 0.
    moved.clear();
}

bool TMcuInfodsPIC::MarkValidAddresses(int32_t start, int32_t end)
{
    if (start < MinValidAddress)
        MinValidAddress = start;
    ValidMap.markValid(start, end);
    return true;
}

void TMcuInfodsPIC::MarkReservedInvalid()
{
    // Covers every reserved list, BADRAM's list 2 included, which is why ParseDocument calls this
    // only after BADRAM is read.
    for (const TArrRamRanges* reserved : ReservedLists) {
        if (!reserved)
            continue;
        for (const TRamRange& range : *reserved)
            ValidMap.fill(range.GetMin(), range.GetMax(), 0);
    }
    if (IcdMode) {
        for (const TRange& range : IcdReserved)
            ValidMap.fill(range.GetMin(), range.GetMax(), 0);
    }
}

void TMcuInfodsPIC::ReadRamElement(const XmlNode& node, int space)
{
    SelectSpace(space);
    int64_t min = 0;
    int64_t max = 0;
    if (!AddRamRange(node, true, &min, &max) || SizesOnly())
        return;
    // Only space 0, XRAM (3), YRAM (4) and DMA (5) become valid; RX (1) and SFR (2) ranges are
    // stored without it.
    if (SelectedSpace == 0 || SelectedSpace == 3 || SelectedSpace == 4 || SelectedSpace == 5)
        MarkValidAddresses(int32_t(min), int32_t(max));
}

void TMcuInfodsPIC::ReadBadRam(const XmlNode& first)
{
    ForEachInRun(first, [this](const XmlNode& node) {
        // Each element reselects list 2 and points CurrentSpace at it, so BADRAM lands in the
        // reserved list, and CurrentSpace is left there after the run.
        SelectReservedList(2);
        CurrentSpace = CurrentReserved;
        int64_t min = 0;
        int64_t max = 0;
        ReadRange(node, min, max);
        SplitRamRange(*CurrentSpace, min, max, true);
    });
}

void TMcuInfodsPIC::ReadFcy(const XmlNode& fcy)
{
    const std::optional<int32_t> value = parseQlkInt32(fcy.textUtf8());
    // The throw reaches the catch in ParseDocument, which counts one error and ends the load
    // before ICD, BADRAM and EEPROM.
    if (!value)
        throw QlkError("FCY is not a number");
    SetFcy(*value);
}

void TMcuInfodsPIC::ParseDocument(const XmlNode& root)
{
    try {
        if (XmlNode rom = root.childOptional("ROM"); !rom.isNull())
            ReadRomRange(rom);
        if (XmlNode xram = root.childOptional("XRAM"); !xram.isNull())
            ReadRamElement(xram, 3);
        // YRAM is read only for families 1 and 2 and DMA only for 0 and 2, each under its own
        // guard so that a fault costs only that element.
        if (Family == 1 || Family == 2) {
            Guarded([&] {
                if (XmlNode yram = root.childOptional("YRAM"); !yram.isNull())
                    ReadRamElement(yram, 4);
            });
        }
        if (Family == 0 || Family == 2) {
            Guarded([&] {
                if (XmlNode dma = root.childOptional("DMA"); !dma.isNull())
                    ReadRamElement(dma, 5);
            });
        }
        // Of the rest of the main group only FCY can end the load early: every other step keeps its
        // errors to itself, and none holds a size.
        if (!SizesOnly()) {
            if (XmlNode rx = root.childOptional("RX"); !rx.isNull())
                ReadRamElement(rx, 1);
            if (XmlNode sfr = root.childOptional("SFR"); !sfr.isNull())
                ReadRamElement(sfr, 2);
            if (XmlNode ivt = root.childOptional("IVT"); !ivt.isNull()) {
                ReadInterrupts(ivt, "ADDRESS", "NAME");
                VectorSpacing = CheckVectorSpacing();
            }
            if (XmlNode aivt = root.childOptional("AIVT"); !aivt.isNull()) {
                ReadInterrupts(aivt, "ADDRESS", "NAME");
                VectorSpacing = CheckVectorSpacing();
            }
        }
        if (XmlNode fcy = root.childOptional("FCY"); !fcy.isNull())
            ReadFcy(fcy);
        if (XmlNode libraries = root.childOptional("LIBRARIES"); !libraries.isNull() && !SizesOnly())
            ReadLibraries(libraries);
    } catch (const std::exception&) {
        IncErrorCount();
        return;
    }

    if (!SizesOnly()) {
        Guarded([&] {
            if (XmlNode icd = root.childOptional("ICD"); !icd.isNull())
                HasIcd = ReadIcdElement(icd, IcdReserved);
        });
    }
    // The inner guard lets EEPROM be read after a BADRAM fault, while a fault in EEPROM skips the
    // errata and MarkReservedInvalid; a size-only load skips BADRAM and reads only EEPROM here.
    Guarded([&] {
        Guarded([&] {
            if (XmlNode badRam = root.childOptional("BADRAM"); !badRam.isNull() && !SizesOnly()) {
                SelectSpace(2);
                ReadBadRam(badRam);
            }
        });
        if (XmlNode eeprom = root.childOptional("EEPROM"); !eeprom.isNull())
            ReadEeprom(eeprom, true);
        if (SizesOnly())
            return;
        HasPsvErrata = false;
        if (XmlNode errata = root.childOptional("ERRATA"); !errata.isNull())
            HasPsvErrata = errata.text().compare(QLatin1String("PSV"), Qt::CaseInsensitive) == 0;
        MarkReservedInvalid();
    });
}
