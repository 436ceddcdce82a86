#pragma once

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

// Architecture codes as the compilers give them (TCompilerArchitecture).
namespace DeviceArchitecture {
constexpr int None = 0;
constexpr int Pic = 1;
constexpr int DsPic = 2;
constexpr int Pic32 = 3;
constexpr int Arm = 4;
constexpr int Avr = 5;
constexpr int I8051 = 6;
constexpr int Orbit = 7;
constexpr int Ft90x = 8;
} // namespace DeviceArchitecture

// Reads the definition file qlkPath of device deviceName with the description class of the
// architecture and returns its program, data and EEPROM sizes; std::nullopt when the file does not
// exist (the search skips such a device). The load's own result is not consulted: a file with
// errors gives whatever its description holds afterwards. Architectures without a description
// class give 0, 0, 0.
std::optional<DeviceSizes> ReadDeviceSizes(int architecture, const QString& deviceName, const QString& qlkPath);

// The sum of Max - Min + 1 over the program-memory ranges, each bound on its low 32 bits, wrapping.
int32_t SumRomRanges(const TMcuInfoAbstract& info);
// Max - Min + 1 of the EEPROM on the low 32 bits when there is one, else 0.
int32_t EepromSize(const TMcuInfoAbstract& info);
