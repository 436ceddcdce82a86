#pragma once

#include "readers/devices/ArmConstants.h"

#include <array>
#include <cstdint>

// Which rows of the ARM instruction table one device supports, and which encodings of a row it
// may use. Starts as the stored table: nothing supported, every existing encoding enabled.
class ArmInstructionFlags
{
public:
    ArmInstructionFlags();

    // Raises the supported flag of rows 0 to lastRow; never lowers one.
    void supportRows(int lastRow);
    // Cortex-M0 class cores: only the 16-bit encodings of the base set, plus the few 32-bit
    // instructions those cores have.
    void applyCore0();

    bool isSupported(int row) const { return m_supported.at(row) != 0; }
    bool isEnabled(int row, int variant) const { return m_enabled.at(row).at(variant) != 0; }

private:
    std::array<std::uint8_t, arm::kInstructionRowCount> m_supported {};
    std::array<std::array<std::uint8_t, arm::kMaxVariants>, arm::kInstructionRowCount> m_enabled {};
};
