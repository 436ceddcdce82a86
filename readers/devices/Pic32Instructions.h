#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The MIPS32 instruction set of the PIC32 cores, as the compilers describe it.
namespace pic32 {

inline constexpr int kInstructionCount = 122;

enum OperandClass : std::int32_t {
    OperandAbsent = 0,
    OperandImmediate = 1,
    OperandRegister = 4,
};

enum OperandRole : std::uint8_t {
    RoleRd = 0,
    RoleRs,
    RoleRt,
    RoleSignedImm16,
    RoleUnsignedImm16,
    RoleOffset16,
    RoleBitPosition,
    RoleBitCount,
    RoleJumpTarget26,
    RoleCp0Select,
    RoleShiftAmount,
    RoleCode20,
    RoleSyncType,
    RoleBase,
    RoleCacheOp,
};

enum Flow : std::int32_t {
    FlowNone = 0,
    FlowJump = 1,
    FlowCall = 2,
    FlowBranch = 5,
};

struct OperandDesc
{
    bool present = false;
    bool optional = false;
    std::int32_t kind = OperandAbsent;
    std::uint8_t role = 0;
    // Lowest bit of the field in the instruction word, and its width in bits.
    std::uint8_t shift = 0;
    std::uint8_t width = 0;
};

struct InstrDesc
{
    std::string_view mnemonic;
    std::int32_t id = 0;
    std::int32_t format = 1;
    // The instruction word with its operand fields zero.
    std::uint32_t opcode = 0;
    std::int32_t memoryAccess = 0;
    std::array<OperandDesc, 4> operands {};
    std::int32_t flow = FlowNone;
};

extern const std::array<InstrDesc, kInstructionCount> Pic32Instructions;

} // namespace pic32
