#include "readers/devices/DeviceSizes.h"

#include "readers/devices/McuInfo8051.h"

#include <QFileInfo>

namespace {

DeviceSizes sizesOf(const TMcuInfoAbstract& info, int32_t data)
{
    return DeviceSizes { SumRomRanges(info), data, EepromSize(info) };
}

DeviceSizes read8051(const QString& path)
{
    TMcuInfo8051 info;
    info.LoadFromFile(path);
    info.SelectSpace(1);
    return sizesOf(info, info.GetSpaceSize());
}

} // namespace

int32_t SumRomRanges(const TMcuInfoAbstract& info)
{
    uint32_t total = 0;
    for (const TRange& range : info.Rom)
        total += range.Length32();
    return int32_t(total);
}

int32_t EepromSize(const TMcuInfoAbstract& info)
{
    return info.HasEeprom ? int32_t(info.Eeprom.Length32()) : 0;
}

std::optional<DeviceSizes> ReadDeviceSizes(int architecture, const QString& deviceName, const QString& qlkPath)
{
    Q_UNUSED(deviceName);
    if (!QFileInfo(qlkPath).isFile())
        return std::nullopt;
    // One reader per architecture; each family's class, preparation and data-size call.
    switch (architecture) {
    case DeviceArchitecture::I8051:
        return read8051(qlkPath);
    default:
        // None and ORBIT have no description class. PIC (by the device name: PIC18 for names
        // starting "P18", else PIC16), PIC32, ARM and FT90x join here with their classes.
        return DeviceSizes {};
    }
}
