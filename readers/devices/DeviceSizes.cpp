#include "readers/devices/DeviceSizes.h"

#include "readers/devices/McuInfo8051.h"
#include "readers/devices/McuInfoARM.h"
#include "readers/devices/McuInfoAvr.h"
#include "readers/devices/McuInfoFT900.h"
#include "readers/devices/McuInfoPIC16.h"
#include "readers/devices/McuInfoPIC18.h"
#include "readers/devices/McuInfoPIC32.h"
#include "readers/devices/McuInfodsPIC.h"
#include "readers/devices/QlkText.h"

#include <memory>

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

DeviceSizes readAvr(const QString& path)
{
    TMcuInfoAvr info;
    info.LoadFromFile(path);
    info.SelectSpace(3);
    return sizesOf(info, info.GetSpaceSize());
}

// XRAM, YRAM and DMA are merged into space 0, which then holds the data memory.
DeviceSizes readDsPic(const QString& path)
{
    TMcuInfodsPIC info;
    info.LoadFromFile(path);
    for (int space : { 3, 4, 5 }) {
        info.SelectSpace(space);
        info.MergeSpaceIntoRam();
    }
    info.SelectSpace(0);
    return sizesOf(info, info.GetSpaceSize());
}

// PIC devices whose name begins with P18 are PIC18 devices, all others PIC10/12/16.
DeviceSizes readPic(const QString& deviceName, const QString& path)
{
    std::unique_ptr<TMcuInfoPIC> info;
    if (asciiUpper(deviceName).startsWith(QLatin1String("P18")))
        info = std::make_unique<TMcuInfoPIC18>();
    else
        info = std::make_unique<TMcuInfoPIC16>();
    info->LoadFromFile(path);
    info->SelectSpace(0);
    return sizesOf(*info, info->GetDataMemorySize());
}

// The families whose data memory is the space size of space 2 (RAM).
template <typename Info> DeviceSizes readRamSpace(const QString& path)
{
    Info info;
    info.LoadFromFile(path);
    info.SelectSpace(2);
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
    if (!TMcuInfoAbstract::IsExistingFile(qlkPath))
        return std::nullopt;
    // One reader per architecture; each family's class, preparation and data-size call.
    switch (architecture) {
    case DeviceArchitecture::DsPic:
        return readDsPic(qlkPath);
    case DeviceArchitecture::Avr:
        return readAvr(qlkPath);
    case DeviceArchitecture::I8051:
        return read8051(qlkPath);
    case DeviceArchitecture::Pic:
        return readPic(deviceName, qlkPath);
    case DeviceArchitecture::Pic32:
        return readRamSpace<TMcuInfoPIC32>(qlkPath);
    case DeviceArchitecture::Arm:
        return readRamSpace<TMcuInfoARM>(qlkPath);
    case DeviceArchitecture::Ft90x:
        return readRamSpace<TMcuInfoFT900>(qlkPath);
    default:
        // None and ORBIT have no description class.
        return DeviceSizes {};
    }
}
