// Loads arbitrary bytes as a device definition file of the PIC, PIC32, ARM or FT90x families: the
// first byte picks the family and the file name (the PIC presets and the PIC18 choice come from the
// name), the rest is the file.
#include "readers/devices/DeviceSizes.h"
#include "readers/devices/McuInfoARM.h"
#include "readers/devices/McuInfoFT900.h"
#include "readers/devices/McuInfoPIC32.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {

struct Target
{
    int architecture;
    const char* fileName;
};

constexpr Target Targets[] = {
    { DeviceArchitecture::Pic, "P16F877A.qlk" },
    { DeviceArchitecture::Pic, "P16F1829LIN.qlk" },
    { DeviceArchitecture::Pic, "P18F4550.qlk" },
    { DeviceArchitecture::Pic32, "P32MX795F512L.qlk" },
    { DeviceArchitecture::Arm, "STM32F407VG.qlk" },
    { DeviceArchitecture::Ft90x, "FT900.qlk" },
};
constexpr size_t TargetCount = sizeof(Targets) / sizeof(Targets[0]);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    if (size < 1 || !folder.isValid())
        return 0;
    const Target& target = Targets[data[0] % TargetCount];
    const QString path = folder.filePath(QString::fromLatin1(target.fileName));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    ReadDeviceSizes(target.architecture, QString::fromLatin1(target.fileName), path);
    if (data[0] & 0x80) {
        // Debugger mode takes the debugger's RAM out of the data memory and the valid-address maps.
        if (target.architecture == DeviceArchitecture::Pic32) {
            TMcuInfoPIC32 info;
            info.SetIcdMode(true);
            info.LoadFromFile(path);
        } else if (target.architecture == DeviceArchitecture::Arm) {
            TMcuInfoARM info;
            info.SetIcdMode(true);
            info.LoadFromFile(path);
            info.SelectSpace(2);
            info.ReserveAddress(0x20000100);
        } else if (target.architecture == DeviceArchitecture::Ft90x) {
            TMcuInfoFT900 info;
            info.SetIcdMode(true);
            info.LoadFromFile(path);
            info.SelectSpace(2);
            info.ReserveAddress(0x800000);
        }
    }
    return 0;
}
