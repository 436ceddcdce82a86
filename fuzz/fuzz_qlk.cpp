// Loads arbitrary bytes as the device definition file of one family: the first byte picks the family
// and the file name (several families take presets from the name, and the PIC18 choice comes from
// it), the rest is the file. The sizes the search reads must equal those of a full load, whatever
// the bytes; with the top bit of the first byte set, a full load in debugger mode follows.
#include "readers/devices/DeviceSizes.h"
#include "readers/devices/McuInfoARM.h"
#include "readers/devices/McuInfoFT900.h"
#include "readers/devices/McuInfoPIC32.h"
#include "readers/devices/McuInfodsPIC.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct Target
{
    int architecture;
    const char* fileName;
};

// The first byte of a seed picks its entry by its index modulo the table's length.
constexpr Target Targets[] = {
    { DeviceArchitecture::I8051, "C8051F340.qlk" },
    { DeviceArchitecture::I8051, "AT89S8253.qlk" },
    { DeviceArchitecture::Avr, "ATMEGA328P.qlk" },
    { DeviceArchitecture::DsPic, "P24FJ128GA010.qlk" },
    { DeviceArchitecture::DsPic, "P30F4011.qlk" },
    { DeviceArchitecture::DsPic, "P33FJ256GP710.qlk" },
    { DeviceArchitecture::DsPic, "P33EP512MU810.qlk" },
    { DeviceArchitecture::Pic, "P16F877A.qlk" },
    { DeviceArchitecture::Pic, "P16F1829LIN.qlk" },
    { DeviceArchitecture::Pic, "P18F4550.qlk" },
    { DeviceArchitecture::Pic32, "P32MX795F512L.qlk" },
    { DeviceArchitecture::Arm, "STM32F407VG.qlk" },
    { DeviceArchitecture::Ft90x, "FT900.qlk" },
};
constexpr size_t TargetCount = sizeof(Targets) / sizeof(Targets[0]);

// Debugger mode takes the debugger's RAM out of the data memory and the valid-address maps.
void loadInDebuggerMode(int architecture, const QString& path)
{
    switch (architecture) {
    case DeviceArchitecture::DsPic: {
        TMcuInfodsPIC info;
        info.SetIcdMode(true);
        info.LoadFromFile(path);
        info.SelectSpace(0);
        info.ReserveAddress(0x800);
        info.IsAddressFree(0x801);
        break;
    }
    case DeviceArchitecture::Pic32: {
        TMcuInfoPIC32 info;
        info.SetIcdMode(true);
        info.LoadFromFile(path);
        break;
    }
    case DeviceArchitecture::Arm: {
        TMcuInfoARM info;
        info.SetIcdMode(true);
        info.LoadFromFile(path);
        info.SelectSpace(2);
        info.ReserveAddress(0x20000100);
        break;
    }
    case DeviceArchitecture::Ft90x: {
        TMcuInfoFT900 info;
        info.SetIcdMode(true);
        info.LoadFromFile(path);
        info.SelectSpace(2);
        info.ReserveAddress(0x800000);
        break;
    }
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    static DeviceSizeReader reader;
    if (size < 1 || !folder.isValid())
        return 0;
    const Target& target = Targets[data[0] % TargetCount];
    const QString name = QString::fromLatin1(target.fileName);
    const QString path = folder.filePath(name);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    const std::optional<DeviceSizes> sizes = reader.Read(target.architecture, name, path);
    const std::optional<DeviceSizes> full = ReadDeviceSizesFullLoad(target.architecture, name, path);
    if (sizes != full) {
        std::fprintf(stderr, "%s: the size-only read gives %d, %d, %d; the full load %d, %d, %d\n", target.fileName,
            sizes ? sizes->program : -1, sizes ? sizes->data : -1, sizes ? sizes->eeprom : -1,
            full ? full->program : -1, full ? full->data : -1, full ? full->eeprom : -1);
        std::abort();
    }
    if (data[0] & 0x80)
        loadInDebuggerMode(target.architecture, path);
    return 0;
}
