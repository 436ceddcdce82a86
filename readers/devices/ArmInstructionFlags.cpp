/*
 * Keeps one device's supported and enabled flags over the shared ARM table: the constructor
 * enables each row's existing variants, supportRows() raises a prefix of rows, and applyCore0()
 * reduces the base set to 16-bit encodings.
 */
#include "readers/devices/ArmInstructionFlags.h"

ArmInstructionFlags::ArmInstructionFlags()
{
    for (int row = 0; row < arm::kInstructionRowCount; ++row) {
        const int n = arm::Instructions[row].variantCount();
        for (int v = 0; v < n; ++v)
            m_enabled[row][v] = 1;
    }
}

void ArmInstructionFlags::supportRows(int lastRow)
{
    for (int row = 0; row <= lastRow && row < arm::kInstructionRowCount; ++row)
        m_supported[row] = 1;
}

void ArmInstructionFlags::applyCore0()
{
    for (int row = 0; row <= arm::kBaseRowLast; ++row) {
        const auto& variants = arm::Instructions[row].variants;
        // A base row whose first encoding is not 16-bit is dropped; a kept row enables only its
        // 16-bit variants.
        if (variants[0].size != 1) {
            m_supported[row] = 0;
            continue;
        }
        m_supported[row] = 1;
        m_enabled[row][0] = 1;
        for (int v = 1; v < arm::kMaxVariants; ++v)
            m_enabled[row][v] = variants[v].size == 1 ? 1 : 0;
    }
    for (const char* name : { "CBNZ", "CBZ", "IT" })
        m_supported[arm::findRow(name)] = 0;
    for (const char* name : { "BL", "DMB", "DSB", "ISB", "MRS", "MSR" })
        m_supported[arm::findRow(name)] = 1;
    m_supported[arm::kBaseRowLast] = 1;
}
