#include "readers/devices/DeviceSizes.h"

#include "model/XmlDocument.h"
#include "platform/WholeFile.h"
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

// The families whose data memory is the space size of one space.
template <typename Info, typename Load> DeviceSizes spaceSizes(int space, Load& load)
{
    Info info;
    load(info);
    info.SelectSpace(space);
    return sizesOf(info, info.GetSpaceSize());
}

// Each family's class, loaded by load, then its preparation and data-size call.
template <typename Load> DeviceSizes measure(int architecture, const QString& deviceName, Load&& load)
{
    switch (architecture) {
    case DeviceArchitecture::DsPic: {
        // XRAM, YRAM and DMA are merged into space 0, which then holds the data memory.
        TMcuInfodsPIC info;
        load(info);
        for (int space : { 3, 4, 5 }) {
            info.SelectSpace(space);
            info.MergeSpaceIntoRam();
        }
        info.SelectSpace(0);
        return sizesOf(info, info.GetSpaceSize());
    }
    case DeviceArchitecture::Avr:
        return spaceSizes<TMcuInfoAvr>(3, load);
    case DeviceArchitecture::I8051:
        return spaceSizes<TMcuInfo8051>(1, load);
    case DeviceArchitecture::Pic: {
        // PIC devices whose name begins with P18 are PIC18 devices, all others PIC10/12/16.
        std::unique_ptr<TMcuInfoPIC> info;
        if (asciiUpper(deviceName).startsWith(QLatin1String("P18")))
            info = std::make_unique<TMcuInfoPIC18>();
        else
            info = std::make_unique<TMcuInfoPIC16>();
        load(*info);
        info->SelectSpace(0);
        return sizesOf(*info, info->GetDataMemorySize());
    }
    case DeviceArchitecture::Pic32:
        return spaceSizes<TMcuInfoPIC32>(2, load);
    case DeviceArchitecture::Arm:
        return spaceSizes<TMcuInfoARM>(2, load);
    case DeviceArchitecture::Ft90x:
        return spaceSizes<TMcuInfoFT900>(2, load);
    default:
        // None and ORBIT have no description class.
        return DeviceSizes {};
    }
}

bool hasDescriptionClass(int architecture)
{
    switch (architecture) {
    case DeviceArchitecture::DsPic:
    case DeviceArchitecture::Avr:
    case DeviceArchitecture::I8051:
    case DeviceArchitecture::Pic:
    case DeviceArchitecture::Pic32:
    case DeviceArchitecture::Arm:
    case DeviceArchitecture::Ft90x:
        return true;
    default:
        return false;
    }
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

std::optional<DeviceSizes> ReadDeviceSizesFullLoad(int architecture, const QString& deviceName, const QString& qlkPath)
{
    if (!TMcuInfoAbstract::IsExistingFile(qlkPath))
        return std::nullopt;
    return measure(architecture, deviceName, [&](TMcuInfoAbstract& info) { info.LoadFromFile(qlkPath); });
}

DeviceSizeReader::DeviceSizeReader()
    : m_document(std::make_unique<XmlDocument>())
{ }

DeviceSizeReader::~DeviceSizeReader() = default;

std::optional<DeviceSizes> DeviceSizeReader::Read(int architecture, const QString& deviceName, const QString& qlkPath)
{
    if (!hasDescriptionClass(architecture))
        return ReadDeviceSizesFullLoad(architecture, deviceName, qlkPath);
    // Not there or not a regular file is what the existence test of a load says no to; anything else
    // unread is left to the full load.
    switch (ReadWholeFile(qlkPath, MaxBufferedFileSize, m_buffer)) {
    case WholeFileStatus::Missing:
    case WholeFileStatus::NotAFile:
        return std::nullopt;
    case WholeFileStatus::TooLarge:
    case WholeFileStatus::Failed:
        return ReadDeviceSizesFullLoad(architecture, deviceName, qlkPath);
    case WholeFileStatus::Read:
    case WholeFileStatus::Short:
        break;
    }
    return measure(architecture, deviceName,
        [&](TMcuInfoAbstract& info) { info.LoadSizesFromData(qlkPath, m_buffer, *m_document); });
}

std::optional<DeviceSizes> ReadDeviceSizes(int architecture, const QString& deviceName, const QString& qlkPath)
{
    DeviceSizeReader reader;
    return reader.Read(architecture, deviceName, qlkPath);
}
