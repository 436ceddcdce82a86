/*
 * Reads an 8051 device's definition into nine data spaces, each with its own bit-allocation
 * cursor. ParseDocument reads ROM and DATA first, then the other groups in a full load, then
 * EEPROM, then the external spaces in a full load. Each element goes through SelectSpace, which
 * moves the current space and its bit cursor together before the range is appended.
 */
#include "readers/devices/McuInfo8051.h"

TMcuInfo8051::TMcuInfo8051()
{
    // The value 8 means the current byte has no bit left, so the first bit request in any space
    // takes a new byte.
    SpaceBitIndex.fill(8);
    BitIndex = 8;
    for (int i = 0; i < SpaceCount; ++i)
        Spaces[size_t(i)] = &m_spaces[size_t(i)];
}

void TMcuInfo8051::Clear()
{
    TMcuInfoAbstract::Clear();
    SpaceBitIndex.fill(8);
    SpaceBitByteAddress.fill(0);
}

void TMcuInfo8051::SelectSpace(int index)
{
    SelectedSpace = index;
    SetCurrentSpace(index);
    // SpaceBitIndex has eight entries, so space 8, or any index outside 0..7, selects no bit
    // cursor.
    const bool hasCursor = index >= 0 && index < int(SpaceBitIndex.size());
    SelectedBitIndex = hasCursor ? &SpaceBitIndex[size_t(index)] : nullptr;
    SelectedBitByteAddress = hasCursor ? &SpaceBitByteAddress[size_t(index)] : nullptr;
}

void TMcuInfo8051::PrepareLoad(const QString& fileName)
{
    FileName = fileName;
    // Only a full load sets this flag. For example, "c8051f120.qlk" upper-cases to a name that
    // starts with C8051.
    IsC8051 = !SizesOnly() && UpperBaseName(fileName).startsWith(QLatin1String("C8051"));
}

void TMcuInfo8051::ReadSpaceElement(const XmlNode& node, int space)
{
    SelectSpace(space);
    // With skipInvalid false, a range that fails to read is still appended, with its unread bounds
    // left at 0.
    AddRamRange(node, false);
}

void TMcuInfo8051::ParseDocument(const XmlNode& root)
{
    try {
        if (XmlNode rom = root.childOptional("ROM"); !rom.isNull())
            ReadRomRange(rom);
        if (XmlNode data = root.childOptional("DATA"); !data.isNull())
            ForEachInRun(data, [this](const XmlNode& n) { ReadSpaceElement(n, 1); });
        // The rest of the main group holds no size, and its reading routines keep their errors to
        // themselves: it cannot keep the EEPROM from being read.
        if (!SizesOnly()) {
            if (XmlNode sfr = root.childOptional("SFR"); !sfr.isNull())
                ForEachInRun(sfr, [this](const XmlNode& n) { ReadSpaceElement(n, 3); });
            if (XmlNode bdata = root.childOptional("BDATA"); !bdata.isNull())
                ReadSpaceElement(bdata, 2);
            if (XmlNode rx = root.childOptional("RX"); !rx.isNull())
                ReadSpaceElement(rx, 0);
            if (XmlNode ivt = root.childOptional("IVT"); !ivt.isNull())
                ReadInterrupts(ivt, "ADDRESS", "DESC");
            if (XmlNode libraries = root.childOptional("LIBRARIES"); !libraries.isNull())
                ReadLibraries(libraries);
        }
    } catch (const std::exception&) {
        // An exception that escapes ROM, DATA or the full-load group ends the parse with one
        // counted error before EEPROM is read, and it does so in both load kinds.
        IncErrorCount();
        return;
    }

    Guarded([&] {
        // An exception here is not counted. Because ReadEeprom is called with false, HasEeprom is
        // set even when the bounds fail to read.
        if (XmlNode eeprom = root.childOptional("EEPROM"); !eeprom.isNull())
            ReadEeprom(eeprom, false);
    });
    if (SizesOnly())
        return;
    static constexpr struct
    {
        const char* name;
        int space;
    } tail[] = { { "IDATA", 4 }, { "EXDATA", 6 }, { "XDATA", 7 }, { "PDATA", 5 } };
    // Each external space is guarded on its own, so one bad element does not stop the ones after
    // it.
    for (const auto& step : tail) {
        Guarded([&] {
            if (XmlNode node = root.childOptional(step.name); !node.isNull())
                ReadSpaceElement(node, step.space);
        });
    }
}
