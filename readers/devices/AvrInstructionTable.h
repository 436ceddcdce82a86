#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace avr {

// Where an operand's bits sit: its bits Position .. Position + Width - 1 are the instruction's
// bits Shift .. Shift + Width - 1 (bits 16 to 31 are the second instruction word).
struct FieldPart
{
    uint8_t Shift = 0;
    uint8_t Width = 0;
    uint8_t Position = 0;
};

enum OperandKind : uint8_t { Register = 0, Address = 1, CodeAddress = 2, Constant = 3, NoOperand = 4 };

// One row of the AVR instruction table. Which rows a device has is per device (TMcuInfoAvr keeps it);
// the table itself is constant.
struct InstrDesc
{
    const char* Mnemonic = "";
    const char* DisplayFormat = "";
    uint16_t Opcode = 0;
    uint8_t Flags = 0;
    std::array<FieldPart, 3> Operand1Field {};
    std::array<FieldPart, 3> Operand2Field {};
    uint8_t Operand1Kind = Register;
    uint8_t Operand2Kind = Register;
};

constexpr int InstructionCount = 137;

// Every row carries its mnemonic and flags. The encodings (opcode, display format, operand fields and
// kinds) are filled for the rows whose use is pinned down here and left zero elsewhere: nothing in
// the program reads them, only which rows a device has.
const std::array<InstrDesc, InstructionCount>& InstructionTable();

} // namespace avr
