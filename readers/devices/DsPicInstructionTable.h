#pragma once

#include <QString>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

namespace dspic {

// Where an operand's bits sit: its bits Position .. Position + Width - 1 are the instruction's bits
// Shift .. Shift + Width - 1.
struct FieldPart
{
    uint8_t Shift = 0;
    uint8_t Width = 0;
    uint8_t Position = 0;
};

struct OperandDesc
{
    uint8_t Present = 0;
    uint8_t Flag = 0;
    uint8_t OperandType = 0;
    std::array<FieldPart, 3> Parts {};
    // The addressing-mode bits of a register operand.
    FieldPart ModeBits {};
    int32_t MinValue = -1;
    int32_t MaxValue = -1;
    uint32_t SizeCode = 0;
};

struct InstrDesc
{
    const char* Mnemonic = "";
    int32_t RowIndex = 0;
    bool OnPic24 = true;
    const char* BitPattern = "";
    uint32_t Opcode = 0;
    std::array<OperandDesc, 5> Operands {};
};

struct MnemRecord
{
    const char* Mnemonic;
    int32_t FirstRow;
    int32_t LastRow;
};

constexpr int InstructionCount = 243;
constexpr int MnemonicCount = 92;
// Rows after this one exist only on the devices whose names contain "P33EP" or "P24EP".
constexpr int LastCommonRow = 218;

// The rows CP and CPB with a literal, and DO and REPEAT with a literal count: the ones a device adapts.
constexpr int RowCpLiteral = 77;
constexpr int RowCpbLiteral = 82;
constexpr int RowDoLiteral = 99;
constexpr int RowRepeatLiteral = 166;

// The constant tables. Every row carries its mnemonic, index and whether PIC24 devices have it; the
// encodings are filled for the rows pinned down here and left zero elsewhere (nothing in the program
// reads them).
const std::array<InstrDesc, InstructionCount>& InstructionTable();
const std::array<MnemRecord, MnemonicCount>& MnemonicTable();

// The instruction table as one device sees it: which rows it has, and the literal operands that
// differ between the EP devices and the others.
struct DeviceInstructionTable
{
    std::bitset<InstructionCount> Enabled;
    OperandDesc CpLiteral; // third operand of rows 77 and 82
    OperandDesc CountLiteral; // first operand of rows 99 and 166

    // The operand as this device reads it.
    OperandDesc Operand(int row, int index) const;
};

// Family: 0 PIC24, 1 dsPIC30, 2 dsPIC33. upperName: the device file's name without folder and
// extension, upper-cased.
DeviceInstructionTable AdaptInstructionTable(int family, const QString& upperName);

} // namespace dspic
