#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The FT90x instruction set as the compilers describe it.
namespace ft900 {

inline constexpr int kInstructionCount = 59;

struct InstrDesc
{
    std::string_view mnemonic;
    std::int32_t index = 0;
    std::int32_t format = 2;
    // The fixed bits of the instruction word.
    std::int32_t opcode = 0;
};

extern const std::array<InstrDesc, kInstructionCount> Instructions;

} // namespace ft900
