#pragma once

#include "model/CompilerInfo.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class TMcuInfoAbstract;
class XmlDocument;

// The three sizes, in bytes, that the search of devices by memory compares.
struct DeviceSizes
{
    int32_t program = 0;
    int32_t data = 0;
    int32_t eeprom = 0;

    bool operator==(const DeviceSizes&) const = default;
};

// Architecture codes (TCompilerArchitecture) by the names the size function's callers use.
namespace DeviceArchitecture {
constexpr int None = ArchitectureNone;
constexpr int Pic = ArchitecturePIC;
constexpr int DsPic = ArchitecturedsPIC;
constexpr int Pic32 = ArchitecturePIC32;
constexpr int Arm = ArchitectureARM;
constexpr int Avr = ArchitectureAVR;
constexpr int I8051 = Architecture8051;
constexpr int Orbit = ArchitectureORBIT;
constexpr int Ft90x = ArchitectureFT90x;
} // namespace DeviceArchitecture

// Reads the definition file qlkPath of device deviceName with the description class of the
// architecture (a TCompilerArchitecture code) and returns its program, data and EEPROM sizes; std::nullopt when the
// file does not exist (the search skips such a device). The load's own result is not consulted: a file with errors
// gives whatever its description holds afterwards. Architectures without a description class give 0, 0, 0.
// This one is the full load of the description, every list, map and table built.
std::optional<DeviceSizes> ReadDeviceSizesFullLoad(int architecture, const QString& deviceName, const QString& qlkPath);

// The same sizes, read file after file for one search: each file is read once into a buffer kept
// from file to file, and the description reads only what the sizes depend on. Gives exactly what
// ReadDeviceSizesFullLoad gives for every file, whole or damaged.
class DeviceSizeReader
{
public:
    // Files up to this size are read into the buffer; a larger one (no real definition is) is
    // handed to the full load, which has its own limit.
    static constexpr qint64 MaxBufferedFileSize = 1024 * 1024;

    DeviceSizeReader();
    ~DeviceSizeReader();
    DeviceSizeReader(const DeviceSizeReader&) = delete;
    DeviceSizeReader& operator=(const DeviceSizeReader&) = delete;

    std::optional<DeviceSizes> Read(int architecture, const QString& deviceName, const QString& qlkPath);

private:
    QByteArray m_buffer;
    std::unique_ptr<XmlDocument> m_document;
};

// One file with a reader of its own.
std::optional<DeviceSizes> ReadDeviceSizes(int architecture, const QString& deviceName, const QString& qlkPath);

// The sum of Max - Min + 1 over the program-memory ranges, each bound on its low 32 bits, wrapping.
int32_t SumRomRanges(const TMcuInfoAbstract& info);
// Max - Min + 1 of the EEPROM on the low 32 bits when there is one, else 0.
int32_t EepromSize(const TMcuInfoAbstract& info);
