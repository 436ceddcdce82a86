#include "readers/devices/DeviceSizes.h"

#include "model/XmlDocument.h"
#include "readers/devices/McuInfo8051.h"
#include "readers/devices/McuInfoARM.h"
#include "readers/devices/McuInfoAvr.h"
#include "readers/devices/McuInfoFT900.h"
#include "readers/devices/McuInfoPIC16.h"
#include "readers/devices/McuInfoPIC18.h"
#include "readers/devices/McuInfoPIC32.h"
#include "readers/devices/McuInfodsPIC.h"
#include "readers/devices/QlkText.h"

#include <QFile>
#include <QScopeGuard>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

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

enum class FileRead {
    Read,
    // Not there, or not a regular file: what the existence test of a load says no to.
    Missing,
    // Anything else; the full load decides what it makes of it.
    Unread,
};

// The whole regular file in buffer, found, checked and read through one descriptor: the path is
// looked up once, where a test for the file and then a load would look it up twice or more.
FileRead readWhole(const QString& path, QByteArray& buffer)
{
    if (path.isEmpty())
        return FileRead::Missing;
    // Without blocking: a pipe of the file's name is no file, and must not hold the search up.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? FileRead::Missing : FileRead::Unread;
    const auto closer = qScopeGuard([fd] { ::close(fd); });
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return FileRead::Unread;
    if (!S_ISREG(status.st_mode))
        return FileRead::Missing;
    if (status.st_size > DeviceSizeReader::MaxBufferedFileSize)
        return FileRead::Unread;
    buffer.resize(qsizetype(status.st_size));
    qsizetype got = 0;
    while (got < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + got, size_t(buffer.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FileRead::Unread;
        if (n == 0)
            break;
        got += qsizetype(n);
    }
    buffer.truncate(got);
    return FileRead::Read;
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
    switch (readWhole(qlkPath, m_buffer)) {
    case FileRead::Missing:
        return std::nullopt;
    case FileRead::Unread:
        return ReadDeviceSizesFullLoad(architecture, deviceName, qlkPath);
    case FileRead::Read:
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
