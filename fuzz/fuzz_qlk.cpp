// Loads arbitrary bytes as a device definition file of one family: the first byte picks the family
// and the file name (several families take presets from the name), the rest is the file.
#include "readers/devices/DeviceSizes.h"
#include "readers/devices/McuInfodsPIC.h"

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
    { DeviceArchitecture::I8051, "C8051F340.qlk" },
    { DeviceArchitecture::I8051, "AT89S8253.qlk" },
    { DeviceArchitecture::Avr, "ATMEGA328P.qlk" },
    { DeviceArchitecture::DsPic, "P24FJ128GA010.qlk" },
    { DeviceArchitecture::DsPic, "P30F4011.qlk" },
    { DeviceArchitecture::DsPic, "P33FJ256GP710.qlk" },
    { DeviceArchitecture::DsPic, "P33EP512MU810.qlk" },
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
    if (target.architecture == DeviceArchitecture::DsPic && (data[0] & 0x80)) {
        TMcuInfodsPIC info;
        info.SetIcdMode(true);
        info.LoadFromFile(path);
        info.SelectSpace(0);
        info.ReserveAddress(0x800);
        info.IsAddressFree(0x801);
    }
    return 0;
}
