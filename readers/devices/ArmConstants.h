#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The ARM (Thumb, ARMv7-M) instruction tables that the ARM device description flags per core.
// The tables themselves are constant; what a device supports is kept per description
// (ArmInstructionFlags), so two descriptions never see each other's flags.
namespace arm {

inline constexpr int kInstructionRowCount = 301;
inline constexpr int kMaxVariants = 5;
// Rows 0 to 166 are the ARMv7-M base set (166 is an unnamed placeholder); the rest are the DSP and
// floating-point extensions.
inline constexpr int kBaseRowLast = 166;

struct InstrVariant
{
    // Halfwords of the encoding: 1 (16-bit) or 2 (32-bit); 0 marks a variant the row does not have.
    std::uint8_t size = 0;
    // The fixed bits of the encoding, operand fields zero; 0 where the table does not carry them.
    std::uint32_t opcode = 0;
};

struct InstrDesc
{
    std::string_view mnemonic;
    std::array<InstrVariant, kMaxVariants> variants {};

    constexpr int variantCount() const
    {
        int n = 0;
        while (n < kMaxVariants && variants[n].size != 0)
            ++n;
        return n;
    }
};

struct MnemRecord
{
    std::string_view mnemonic;
    std::int32_t firstRow = 0;
    std::int32_t lastRow = 0;
};

// The row code the compilers use: the row index below 256, then 4096 upward.
constexpr std::int32_t rowCode(int row)
{
    return row < 256 ? row : 4096 + (row - 256);
}

extern const std::array<std::string_view, 17> ConditionNames;
extern const std::array<InstrDesc, kInstructionRowCount> Instructions;
// One entry per run of equally named rows, in table order; the unnamed row has none.
extern const std::array<MnemRecord, 243> MnemonicIndex;

// The index of the first row named mnemonic, or -1.
int findRow(std::string_view mnemonic);

} // namespace arm
