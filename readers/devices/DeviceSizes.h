#pragma once

#include "model/CompilerInfo.h"

#include <QString>
#include <cstdint>
#include <optional>

class TMcuInfoAbstract;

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
std::optional<DeviceSizes> ReadDeviceSizes(int architecture, const QString& deviceName, const QString& qlkPath);

// The sum of Max - Min + 1 over the program-memory ranges, each bound on its low 32 bits, wrapping.
int32_t SumRomRanges(const TMcuInfoAbstract& info);
// Max - Min + 1 of the EEPROM on the low 32 bits when there is one, else 0.
int32_t EepromSize(const TMcuInfoAbstract& info);
